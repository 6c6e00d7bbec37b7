#include "editor/SavedBrush.hpp"

#include "document/Json.hpp"
#include "document/JsonWriter.hpp"

#include <algorithm>
#include <set>

namespace pixmoor {

namespace {

// The id in its 36-character form, which is all the file holds.
std::optional<QUuid> idFromText(const std::string& text)
{
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(QLatin1StringView(text.data(), qsizetype(text.size())));
    if (id.isNull() && text != "00000000-0000-0000-0000-000000000000")
        return std::nullopt;
    return id;
}

SavedBrush fromJson(const nlohmann::json& value)
{
    json::expectObject(value);
    SavedBrush saved;
    const auto id = idFromText(json::stringAt(value, "id"));
    if (!id)
        json::fail(JsonError::dataCorrupted, "id");
    saved.id = *id;
    saved.name = json::stringAt(value, "name");
    saved.brush = json::decodeValue<PixelBrush>(json::required(value, "brush"));
    return saved;
}

// The bytes of each element of the JSON array that is the whole text, found
// by matching brackets outside strings; nullopt when the text is not wrapped
// in one array. The split needs no more than that: each element is then
// parsed strictly on its own, and when every element parses the whole text is
// the array of them.
std::optional<std::vector<std::span<const uint8_t>>> arrayElements(std::span<const uint8_t> bytes)
{
    const auto isSpace = [](uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t end = bytes.size();
    while (end > 0 && isSpace(bytes[end - 1]))
        --end;
    size_t at = 0;
    while (at < end && isSpace(bytes[at]))
        ++at;
    if (end - at < 2 || bytes[at] != '[' || bytes[end - 1] != ']')
        return std::nullopt;
    const size_t close = end - 1;
    std::vector<std::span<const uint8_t>> elements;
    size_t start = at + 1;
    // An empty array holds no element; otherwise every element, even an empty
    // one (which then fails to parse), is handed on.
    if (std::all_of(bytes.begin() + ptrdiff_t(start), bytes.begin() + ptrdiff_t(close), isSpace))
        return elements;
    int64_t depth = 0;
    bool inString = false;
    for (size_t i = start; i < close; ++i) {
        const uint8_t c = bytes[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == ',' && depth == 0) {
            elements.push_back(bytes.subspan(start, i - start));
            start = i + 1;
        }
    }
    elements.push_back(bytes.subspan(start, close - start));
    return elements;
}

} // namespace

std::string description(BrushListError error, std::string_view fileName)
{
    const std::string file = "“" + std::string(fileName) + "”";
    switch (error) {
    case BrushListError::tooLarge:
        return "The file " + file + " is larger than " + std::to_string(maxBrushListBytes >> 20) + " MB.";
    case BrushListError::malformed: return "The file " + file + " is not in the correct format.";
    case BrushListError::invalidBrush: return "The file " + file + " holds a brush that is not valid.";
    case BrushListError::repeatedID: return "The file " + file + " holds two brushes with the same id.";
    }
    return "The file " + file + " could not be read.";
}

std::expected<std::vector<SavedBrush>, BrushListError> decodeBrushList(std::span<const uint8_t> bytes)
{
    if (int64_t(bytes.size()) > maxBrushListBytes)
        return std::unexpected(BrushListError::tooLarge);
    // One brush's JSON tree at a time: the tree of a whole list of large
    // brushes would take many times the text.
    const auto elements = arrayElements(bytes);
    if (!elements)
        return std::unexpected(BrushListError::malformed);
    std::vector<SavedBrush> brushes;
    brushes.reserve(elements->size());
    try {
        for (const std::span<const uint8_t> element : *elements) {
            const auto value = json::parse(element);
            if (!value)
                return std::unexpected(BrushListError::malformed);
            brushes.push_back(fromJson(*value));
        }
    } catch (const JsonDecodeFailure&) {
        return std::unexpected(BrushListError::malformed);
    } catch (const nlohmann::json::exception&) {
        return std::unexpected(BrushListError::malformed);
    }
    std::set<QUuid> ids;
    for (const SavedBrush& saved : brushes) {
        if (!saved.brush.isValid())
            return std::unexpected(BrushListError::invalidBrush);
        ids.insert(saved.id);
    }
    if (ids.size() < brushes.size())
        return std::unexpected(BrushListError::repeatedID);
    return brushes;
}

namespace {

void writeBytes(json::Writer& out, const std::vector<uint8_t>& bytes)
{
    out.beginArray();
    for (const uint8_t byte : bytes)
        out.integer(byte);
    out.endArray();
}

void writeFlags(json::Writer& out, const std::vector<uint8_t>& flags)
{
    out.beginArray();
    for (const uint8_t flag : flags)
        out.boolean(flag != 0);
    out.endArray();
}

// What to_json makes of the brush, keys sorted, written in place: a brush's
// pixels and masks are a value each, never held as one.
void writeBrush(json::Writer& out, const PixelBrush& brush)
{
    out.beginObject();
    if (brush.anchor) {
        out.key("anchor");
        out.beginObject();
        out.member("x", brush.anchor->x);
        out.member("y", brush.anchor->y);
        out.endObject();
    }
    out.key("attributes");
    writeBytes(out, brush.attributes);
    out.member("height", brush.height);
    if (brush.mask) {
        out.key("mask");
        writeFlags(out, *brush.mask);
    }
    out.member("mode", brush.mode.rawValue());
    out.key("palette");
    out.beginArray();
    for (const NextColour& colour : brush.palette) {
        out.beginObject();
        out.member("blue", int64_t(colour.blue()));
        out.member("green", int64_t(colour.green()));
        out.member("red", int64_t(colour.red()));
        out.endObject();
    }
    out.endArray();
    out.key("pixels");
    writeBytes(out, brush.pixels);
    if (brush.transparencyMask) {
        out.key("transparencyMask");
        writeFlags(out, *brush.transparencyMask);
    }
    if (brush.transparentIndex)
        out.member("transparentIndex", int64_t(*brush.transparentIndex));
    out.member("width", brush.width);
    out.endObject();
}

} // namespace

std::expected<std::string, BrushListError> encodeBrushList(const std::vector<SavedBrush>& brushes)
{
    // The compact array, written a value at a time: nothing of a brush is
    // held but its text, and a list over the limit stops at the brush that
    // passes it.
    json::Writer out;
    out.beginArray();
    for (const SavedBrush& saved : brushes) {
        out.beginObject();
        out.key("brush");
        writeBrush(out, saved.brush);
        out.member("id", saved.id.toString(QUuid::WithoutBraces).toStdString());
        out.member("name", saved.name);
        out.endObject();
        if (int64_t(out.size()) + 1 > maxBrushListBytes)
            return std::unexpected(BrushListError::tooLarge);
    }
    out.endArray();
    const auto text = out.text();
    return std::string(text.begin(), text.end());
}

} // namespace pixmoor
