/*
 * Converts the program's palettes to and from their JSON file, tests them against the validity
 * rules and rescales colour levels between channel depths. Reading goes from bytes to JSON, then
 * to a FileForm that checks shape only, then to a PixmoorPalette that must pass validationError().
 * Writing runs the same test first, so both directions obey one set of rules. Decoding signals
 * failure by exceptions, which read() turns into PaletteReadingError values. The level conversions
 * build on narrow() and widen(), which rgbBytes() and fitted() apply channel by channel.
 */
#include "formats/palettes/PixmoorPalette.hpp"

#include "document/Json.hpp"

#include <algorithm>
#include <cmath>

namespace pixmoor {

namespace {

constexpr bool isDepth(int64_t bits)
{
    return bits >= 1 && bits <= 8;
}

// The depth must already have passed isDepth(), because a negative or very large shift count is
// undefined. With 3 bits the limit is 1 << 3 = 8, so levels 0 to 7 pass.
constexpr bool isLevel(int64_t level, int64_t bits)
{
    return level >= 0 && level < (int64_t(1) << bits);
}

// The file's form before any meaning is given to it. A colour entry that is not
// a triple is remembered, not refused, because the version check comes first.
struct FileForm {
    std::string format;
    int64_t version = 0;
    std::string name;
    PixmoorPalette::Bits bits;
    std::vector<PixmoorPalette::Colour> colours;
    // Cleared by a colour entry that does not have exactly three levels. Such an entry is left out
    // of `colours`, so positions there match the file's colour indices only while this stays true.
    bool everyColourIsATriple = true;
    std::map<std::string, std::vector<int64_t>> flags;
    std::optional<std::string> target;
};

std::vector<int64_t> integers(const nlohmann::json& value)
{
    json::expectArray(value);
    std::vector<int64_t> result;
    result.reserve(value.size());
    for (const auto& element : value)
        result.push_back(json::integer(element));
    return result;
}

// Throws JsonDecodeFailure (or a nlohmann exception) on any shape or type error.
FileForm decodeFileForm(const nlohmann::json& root)
{
    FileForm form;
    form.format = json::stringAt(root, "format");
    form.version = json::integerAt(root, "version");
    form.name = json::stringAt(root, "name");

    const auto& bits = json::required(root, "bits");
    form.bits.red = json::integerAt(bits, "red");
    form.bits.green = json::integerAt(bits, "green");
    form.bits.blue = json::integerAt(bits, "blue");

    const auto& colours = json::required(root, "colours");
    json::expectArray(colours);
    // The reservation stops at 257 entries, so an oversized array in the file cannot claim a large
    // block up front. It limits no content: further colours are still appended, and
    // validationError() reports their real count.
    form.colours.reserve(std::min<size_t>(colours.size(), size_t(PixmoorPalette::maxColourCount) + 1));
    for (const auto& element : colours) {
        const std::vector<int64_t> levels = integers(element);
        if (levels.size() != 3) {
            form.everyColourIsATriple = false;
            continue;
        }
        form.colours.push_back({ levels[0], levels[1], levels[2] });
    }

    if (const auto* flags = json::optional(root, "flags")) {
        json::expectObject(*flags);
        for (const auto& [flagName, indices] : flags->items())
            form.flags.emplace(flagName, integers(indices));
    }
    if (const auto* target = json::optional(root, "target"))
        form.target = json::string(*target);
    return form;
}

} // namespace

std::string PaletteReadingError::description() const
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a new Kind. The limits in the sentences are plain text and must be kept in step with
    // maxColourCount, maxFileSize and isDepth().
    switch (kind) {
    case Kind::newerVersion: return "The palette was saved by a newer Pixmoor (format " + std::to_string(number) + ").";
    case Kind::colourCount: return "The palette has " + std::to_string(number) + " colours; 1 to 256 are allowed.";
    case Kind::componentOutOfRange: return "Colour " + std::to_string(number) + " is outside the palette's bit depth.";
    case Kind::flagOutOfRange:
        return "The " + flag + " flag names colour " + std::to_string(number) + ", which the palette does not have.";
    case Kind::notAPalette: return "The file is not a Pixmoor palette.";
    case Kind::invalidBits: return "The palette's bit depths must be 1 to 8 per channel.";
    case Kind::tooLong: return "Its file would be longer than a palette file may be (1 MiB): give it a shorter name.";
    }
    return {};
}

std::string description(const PaletteReadingError& error)
{
    return error.description();
}

std::optional<PaletteReadingError> PixmoorPalette::validationError() const
{
    // Depths come first because isLevel() shifts by them. The count follows, since it bounds both
    // the colour loop and the flag index test.
    if (!isDepth(bits.red) || !isDepth(bits.green) || !isDepth(bits.blue))
        return ReadingError::invalidBits();
    const int64_t count = int64_t(colours.size());
    if (count < 1 || count > maxColourCount)
        return ReadingError::colourCount(count);
    for (int64_t i = 0; i < count; ++i) {
        const Colour& c = colours[size_t(i)];
        if (!isLevel(c.red, bits.red) || !isLevel(c.green, bits.green) || !isLevel(c.blue, bits.blue))
            return ReadingError::componentOutOfRange(i);
    }
    // std::map iterates flags in ascending name order, as the rule requires.
    for (const auto& [flagName, indices] : flags)
        for (int64_t index : indices)
            if (index < 0 || index >= count)
                return ReadingError::flagOutOfRange(flagName, index);
    return std::nullopt;
}

std::expected<std::vector<uint8_t>, PaletteReadingError> PixmoorPalette::written() const
{
    if (auto error = validationError())
        return std::unexpected(std::move(*error));

    // Built in place, and freed without the library's destructor: running
    // out of memory here is a refusal, never the end of the program.
    json::Owned root(nlohmann::json::object());
    root["format"] = formatName;
    root["version"] = formatVersion;
    root["name"] = name;
    nlohmann::json& depths = root["bits"];
    depths = nlohmann::json::object();
    depths["red"] = bits.red;
    depths["green"] = bits.green;
    depths["blue"] = bits.blue;
    nlohmann::json& levels = root["colours"];
    levels = nlohmann::json::array();
    // Working on the underlying array allows one reservation for all the colours. The same is done
    // for each triple and each flag list below.
    auto& levelList = levels.get_ref<nlohmann::json::array_t&>();
    levelList.reserve(colours.size());
    for (const Colour& c : colours) {
        nlohmann::json& level = levelList.emplace_back(nlohmann::json::array());
        auto& components = level.get_ref<nlohmann::json::array_t&>();
        components.reserve(3);
        components.emplace_back(c.red);
        components.emplace_back(c.green);
        components.emplace_back(c.blue);
    }
    // Without flags the key is left out, and decodeFileForm() then leaves the map empty, so the
    // palette reads back equal. A flag with an empty index list is still written.
    if (!flags.empty()) {
        nlohmann::json& flagLists = root["flags"];
        flagLists = nlohmann::json::object();
        for (const auto& [flagName, indices] : flags) {
            nlohmann::json& list = flagLists[flagName];
            list = nlohmann::json::array();
            auto& elements = list.get_ref<nlohmann::json::array_t&>();
            elements.reserve(indices.size());
            for (const int64_t index : indices)
                elements.emplace_back(index);
        }
    }
    if (target)
        root["target"] = *target;

    // Keys come out sorted (nlohmann's default object is an ordered map). Names
    // are UTF-8 throughout the program; should one not be, its bad bytes become
    // U+FFFD rather than making the writer fail.
    const std::string text = root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    // What is written must read again: read() refuses a longer file.
    if (text.size() > maxFileSize)
        return std::unexpected(ReadingError::tooLong());
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::expected<PixmoorPalette, PaletteReadingError> PixmoorPalette::read(std::span<const uint8_t> bytes)
{
    if (bytes.size() > maxFileSize)
        return std::unexpected(ReadingError::notAPalette());
    const auto root = json::parse(bytes);
    if (!root)
        return std::unexpected(ReadingError::notAPalette());

    FileForm form;
    try {
        form = decodeFileForm(*root);
    } catch (const JsonDecodeFailure&) {
        return std::unexpected(ReadingError::notAPalette());
    } catch (const nlohmann::json::exception&) {
        return std::unexpected(ReadingError::notAPalette());
    }

    if (form.format != formatName)
        return std::unexpected(ReadingError::notAPalette());
    // The version is tested before the triples and the validity rules, so a version 2 file with
    // four levels per colour is reported as newer, not as no palette at all.
    if (form.version > formatVersion)
        return std::unexpected(ReadingError::newerVersion(form.version));
    if (!form.everyColourIsATriple)
        return std::unexpected(ReadingError::notAPalette());

    PixmoorPalette palette { std::move(form.name), form.bits, std::move(form.colours), std::move(form.flags),
        std::move(form.target) };
    if (auto error = palette.validationError())
        return std::unexpected(std::move(*error));
    return palette;
}

int64_t PixmoorPalette::narrow(int64_t level, int64_t from, int64_t to)
{
    if (!isDepth(from) || !isDepth(to) || to >= from)
        return level;
    // Scaling by the largest level of each depth maps full brightness to full brightness. From 8
    // to 3 bits, 255 gives 255 × 7 / 255 = 7, and 128 gives about 3.51, which rounds to 4.
    const double maxTo = double((int64_t(1) << to) - 1);
    const double maxFrom = double((int64_t(1) << from) - 1);
    // |result| <= |level| × 127 / 255, so the rounded value always fits.
    return int64_t(std::round(double(level) * maxTo / maxFrom));
}

uint8_t PixmoorPalette::widen(int64_t level, int64_t bits)
{
    // Refused before the loop: with 0 bits it would never advance.
    if (!isDepth(bits))
        return 0;
    // Clamping happens before the unsigned cast, as a negative level would otherwise wrap to a
    // huge value.
    const uint32_t value = uint32_t(std::clamp<int64_t>(level, 0, (int64_t(1) << bits) - 1));
    uint32_t result = value;
    int64_t filled = bits;
    // Copies of the level are appended until at least 8 bits are filled, and the surplus low bits
    // are then shifted out. For 3-bit 5 the result goes 5, 45, 365 with 9 bits filled, and 365 >>
    // 1 is 182. Eight-bit levels skip the loop and stay as they are.
    while (filled < 8) {
        result = (result << bits) | value;
        filled += bits;
    }
    return uint8_t(result >> (filled - 8));
}

// The order must stay that of `colours`, since writeGpl() labels each line with its position here.
std::vector<std::array<uint8_t, 3>> PixmoorPalette::rgbBytes() const
{
    std::vector<std::array<uint8_t, 3>> result;
    result.reserve(colours.size());
    for (const Colour& c : colours)
        result.push_back({ widen(c.red, bits.red), widen(c.green, bits.green), widen(c.blue, bits.blue) });
    return result;
}

PixmoorPalette PixmoorPalette::fitted(Bits to) const
{
    PixmoorPalette result = *this;
    // Each channel takes the smaller depth on its own: bits 2, 8, 3 fitted to 3, 3, 3 become 2, 3,
    // 3.
    result.bits = { std::min(bits.red, to.red), std::min(bits.green, to.green), std::min(bits.blue, to.blue) };
    for (Colour& c : result.colours) {
        // The plain `bits` is this palette's original depth, the one the copied levels are still
        // in. Colours that become equal are not merged, so the count stays the same and flag
        // indices still name the same entries.
        c.red = narrow(c.red, bits.red, result.bits.red);
        c.green = narrow(c.green, bits.green, result.bits.green);
        c.blue = narrow(c.blue, bits.blue, result.bits.blue);
    }
    return result;
}

std::vector<NextColour> PixmoorPalette::nextColours(const PixmoorPalette& palette)
{
    std::vector<NextColour> result;
    result.reserve(palette.colours.size());
    // Levels are passed on without rescaling, so a deeper palette has to go through fitted() first
    // to keep its proportions.
    for (const Colour& c : palette.colours)
        result.emplace_back(c.red, c.green, c.blue);
    return result;
}

} // namespace pixmoor
