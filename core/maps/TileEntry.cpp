/*
 * Converts tile cells to and from JSON, one at a time or as a list in which null marks an empty
 * cell. The writer emits the packed integer, and the reader passes that integer through
 * TileEntry::fromPacked, so an entry read here has been range-checked. Failures carry the
 * offending number in their text.
 */
#include "maps/TileEntry.hpp"

#include "maps/MapLayer.hpp"

#include "document/Json.hpp"

namespace pixmoor {

std::string description(const TileEntryOutOfRange& error)
{
    return "tile entry " + std::to_string(error.value) + " out of range";
}

void to_json(nlohmann::json& json, const TileEntry& entry)
{
    json = entry.packed();
}

void from_json(const nlohmann::json& json, TileEntry& entry)
{
    // The comparison is made while the value is still unsigned, since fromPacked takes an int64.
    // 16777216 stops here and 16777215 goes on; a negative integer is not unsigned and skips this
    // branch.
    if (json.is_number_unsigned()) {
        // Above the int64 range the integer cannot be a cell either; name it as read.
        uint64_t value = json.get<uint64_t>();
        if (value > static_cast<uint64_t>(TileEntry::maxPacked))
            json::fail(JsonError::dataCorrupted, "tile entry " + std::to_string(value) + " out of range");
    }
    auto read = TileEntry::fromPacked(json::integer(json));
    if (!read)
        json::fail(JsonError::dataCorrupted, description(read.error()));
    entry = *read;
}

template <class Json, class Cells> Json tileCellsJson(const Cells& cells)
{
    // Freed without the library's destructor should memory run out.
    json::BasicOwned<Json> array(Json::array());
    for (const auto& cell : cells) {
        if (cell)
            array.push_back(cell->packed());
        else
            array.push_back(nullptr);
    }
    return Json(std::move(static_cast<Json&>(array)));
}

// The template's body lives in this source file, so other source files can link only to the
// combinations instantiated here. A new JSON type or cell container needs its own line.
template nlohmann::json tileCellsJson<nlohmann::json>(const std::vector<std::optional<TileEntry>>&);
template nlohmann::ordered_json tileCellsJson<nlohmann::ordered_json>(const std::vector<std::optional<TileEntry>>&);
template nlohmann::json tileCellsJson<nlohmann::json>(const MapCellList&);
template nlohmann::ordered_json tileCellsJson<nlohmann::ordered_json>(const MapCellList&);

std::vector<std::optional<TileEntry>> tileCellsFromJson(const nlohmann::json& json)
{
    json::expectArray(json);
    std::vector<std::optional<TileEntry>> cells;
    cells.reserve(json.size());
    for (const auto& element : json) {
        if (element.is_null())
            cells.push_back(std::nullopt);
        else
            cells.push_back(json::decodeValue<TileEntry>(element));
    }
    return cells;
}

} // namespace pixmoor
