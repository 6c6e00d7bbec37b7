/*
 * Turns the user's last New Document decision into JSON bytes for the settings and back, and
 * decides whether a decision can become a document. Reading is strict: load() takes the bytes from
 * the settings, fromStored() checks them field by field with storedFormat() and storedSize(), and
 * isUsable() then judges the combination. A refusal travels up as an empty optional until load()
 * replaces it with defaultChoice(). Writing goes through save() and stored(), which don't call
 * isUsable(), so an unusable choice is turned away only when it is read again.
 */
#include "app/shell/NewDocumentChoice.hpp"

#include "document/Json.hpp"

#include <QByteArray>
#include <QSettings>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace pixmoor {

namespace {

// The machine that shows a mode first, or the Next when none lists it.
Machine machineShowing(TargetMode mode)
{
    return Machine::firstDisplaying(mode).value_or(Machine::next);
}

// A size within the canvas limits; anything else (wrong type, out of range,
// fractional) is refused here rather than narrowed.
std::optional<int64_t> storedSize(const nlohmann::json& value)
{
    if (!value.is_number_integer())
        return std::nullopt;
    // Parsed numbers without a minus sign are held as unsigned. They are compared as uint64_t,
    // because 2^63 cast to int64_t first would turn negative and pass the test against the
    // maximum.
    if (value.is_number_unsigned()) {
        const uint64_t size = value.get<uint64_t>();
        if (size > uint64_t(CanvasFormat::maxSize))
            return std::nullopt;
        return int64_t(size);
    }
    const int64_t size = value.get<int64_t>();
    if (size < CanvasFormat::minSize || size > CanvasFormat::maxSize)
        return std::nullopt;
    return size;
}

// All four keys must be there with the right type. An unknown mode name or a halfWidth of 1
// refuses the whole format instead of filling in a default.
std::optional<CanvasFormat> storedFormat(const nlohmann::json& format)
{
    if (!format.is_object())
        return std::nullopt;
    const auto mode = format.find("mode");
    const auto width = format.find("width");
    const auto height = format.find("height");
    const auto halfWidth = format.find("halfWidth");
    if (mode == format.end() || width == format.end() || height == format.end() || halfWidth == format.end())
        return std::nullopt;
    if (!mode->is_string() || !halfWidth->is_boolean())
        return std::nullopt;
    // get_ref() throws when the type doesn't match, so the is_string() test has to come first.
    const auto targetMode = TargetMode::fromRawValue(mode->get_ref<const std::string&>());
    const auto w = storedSize(*width);
    const auto h = storedSize(*height);
    if (!targetMode || !w || !h)
        return std::nullopt;
    return CanvasFormat(*targetMode, *w, *h, halfWidth->get<bool>());
}

} // namespace

const NewDocumentChoice& NewDocumentChoice::defaultChoice()
{
    static const NewDocumentChoice choice = [] {
        NewDocumentChoice made;
        made.format = CanvasFormat::make(TargetMode::spectrum, std::nullopt, std::nullopt, true);
        made.machine = machineShowing(made.format.mode);
        return made;
    }();
    return choice;
}

bool NewDocumentChoice::isUsable() const
{
    const TargetMode mode = format.mode;
    if (!format.isValid() || mode == TargetMode::nextLayer2)
        return false;
    // Machine and mode can each be known and still not belong together, which only this test finds
    // out.
    const auto modes = machine.modes();
    if (std::find(modes.begin(), modes.end(), mode) == modes.end())
        return false;
    if (palette) {
        if (!mode.hasEditablePalette())
            return false;
        if (int64_t(palette->colours.size()) != mode.colourCount())
            return false;
    }
    // NewDocumentForm::choice() decides the same question with usesAttributes() and
    // offersULAPlus(). The two have to agree, or the sheet could derive a choice that is refused
    // here.
    if (ulaPlus) {
        if (mode != TargetMode::spectrum && mode != TargetMode::timexHiColour)
            return false;
        if (machine == Machine::timex)
            return false;
    }
    return true;
}

std::vector<uint8_t> NewDocumentChoice::stored() const
{
    // Mode and machine are kept by raw value, the text that fromRawValue() looks up again, so
    // changing a raw value makes choices already stored under it unreadable.
    nlohmann::json value = {
        { "format",
            { { "mode", std::string(format.mode.rawValue()) }, { "width", format.width }, { "height", format.height },
                { "halfWidth", format.halfWidth } } },
        { "ulaPlus", ulaPlus },
        { "machine", std::string(machine.rawValue()) },
    };
    if (palette) {
        if (auto bytes = palette->written()) {
            const QByteArray raw(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
            // JSON strings hold text, so the binary palette file goes in as Base64. Every 3 bytes
            // become 4 characters, which fits the factor of 2 in maxStoredSize.
            value["palette"] = raw.toBase64().toStdString();
        }
    }
    const std::string text = value.dump();
    return { text.begin(), text.end() };
}

std::optional<NewDocumentChoice> NewDocumentChoice::fromStored(std::span<const uint8_t> bytes)
{
    if (bytes.size() > maxStoredSize)
        return std::nullopt;
    const auto parsed = json::parse(bytes); // nesting bounded
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const nlohmann::json& value = *parsed;

    const auto format = value.find("format");
    const auto ulaPlus = value.find("ulaPlus");
    if (format == value.end() || ulaPlus == value.end() || !ulaPlus->is_boolean())
        return std::nullopt;
    NewDocumentChoice choice;
    // The format is read before the machine, because a missing machine is derived from its mode.
    const auto storedCanvas = storedFormat(*format);
    if (!storedCanvas)
        return std::nullopt;
    choice.format = *storedCanvas;
    choice.ulaPlus = ulaPlus->get<bool>();

    if (const auto machine = value.find("machine"); machine != value.end()) {
        if (!machine->is_string())
            return std::nullopt;
        const auto known = Machine::fromRawValue(machine->get_ref<const std::string&>());
        if (!known)
            return std::nullopt;
        choice.machine = *known;
    } else {
        choice.machine = machineShowing(choice.format.mode);
    }

    if (const auto palette = value.find("palette"); palette != value.end()) {
        if (!palette->is_string())
            return std::nullopt;
        const std::string& text = palette->get_ref<const std::string&>();
        // fromRawData() borrows the characters of the JSON string, so `parsed` has to stay alive
        // during the decoding. Text that isn't Base64 refuses the whole choice, unlike well-formed
        // Base64 of some other file.
        const auto decoded = QByteArray::fromBase64Encoding(
            QByteArray::fromRawData(text.data(), qsizetype(text.size())), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        // Bytes that are no palette file lose only the palette.
        const auto* data = reinterpret_cast<const uint8_t*>(decoded.decoded.constData());
        if (auto read = PixmoorPalette::read({ data, size_t(decoded.decoded.size()) }))
            choice.palette = std::move(*read);
    }

    // A palette that was read well but has the wrong number of colours for the mode costs the
    // whole choice here, not just the palette.
    if (!choice.isUsable())
        return std::nullopt;
    return choice;
}

void NewDocumentChoice::save(QSettings& settings) const
{
    const std::vector<uint8_t> bytes = stored();
    // The value has to be a QByteArray, since load() ignores other types.
    settings.setValue(
        QString::fromLatin1(key), QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

NewDocumentChoice NewDocumentChoice::load(QSettings& settings)
{
    // A missing key gives an invalid QVariant, so a first start leaves by the same type test as a
    // value of the wrong kind.
    const QVariant value = settings.value(QString::fromLatin1(key));
    // Only a data value counts; a text or number stored there is ignored.
    if (value.typeId() != QMetaType::QByteArray)
        return defaultChoice();
    const QByteArray bytes = value.toByteArray();
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    return fromStored({ data, size_t(bytes.size()) }).value_or(defaultChoice());
}

} // namespace pixmoor
