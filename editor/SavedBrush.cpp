#include "editor/SavedBrush.hpp"

#include "document/Json.hpp"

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

nlohmann::json toJson(const SavedBrush& saved)
{
    return nlohmann::json { { "id", saved.id.toString(QUuid::WithoutBraces).toStdString() }, { "name", saved.name },
        { "brush", saved.brush } };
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
    const auto value = json::parse(bytes);
    if (!value || !value->is_array())
        return std::unexpected(BrushListError::malformed);
    std::vector<SavedBrush> brushes;
    brushes.reserve(value->size());
    try {
        for (const nlohmann::json& element : *value)
            brushes.push_back(fromJson(element));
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

std::expected<std::string, BrushListError> encodeBrushList(const std::vector<SavedBrush>& brushes)
{
    // The compact array, one brush at a time: only one brush's JSON tree is
    // held at once, and a list over the limit stops at the brush that passes it.
    std::string text = "[";
    for (const SavedBrush& saved : brushes) {
        if (text.size() > 1)
            text += ',';
        text += toJson(saved).dump();
        if (int64_t(text.size()) + 1 > maxBrushListBytes)
            return std::unexpected(BrushListError::tooLarge);
    }
    text += ']';
    return text;
}

} // namespace pixmoor
