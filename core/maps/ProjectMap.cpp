/*
 * Builds a tile map, measures it, reads and writes single cells, and converts it to and from keyed
 * JSON. The constructor and the JSON reader both store a size as given, so the methods that
 * multiply width by height guard against overflow themselves. Cell access goes through cellIndex,
 * which turns a column and row into a place in the layer's own list. Both JSON writers share one
 * template.
 */
#include "maps/ProjectMap.hpp"

#include "maps/MapJson.hpp"

namespace pixmoor {

ProjectMap::ProjectMap(std::string name, int64_t width, int64_t height, std::optional<std::string> tilePart,
    std::optional<std::string> spritePart)
    : name(std::move(name))
    , width(width)
    , height(height)
    , tilePart(std::move(tilePart))
    , spritePart(std::move(spritePart))
{
    layers.emplace_back("Tiles", MapLayer::Kind::tiles, width, height);
}

std::string description(const MapSizeError& error)
{
    return "A map of " + std::to_string(error.width) + " × " + std::to_string(error.height)
        + " cells is too large to hold in memory.";
}

std::optional<int64_t> ProjectMap::cellCount() const
{
    int64_t count = 0;
    // Signs are tested before multiplying because two negatives would give a believable count: -2
    // × -3 is 6.
    if (width < 1 || height < 1 || __builtin_mul_overflow(width, height, &count))
        return std::nullopt;
    return count;
}

std::expected<size_t, MapSizeError> ProjectMap::storageCells(int64_t width, int64_t height)
{
    if (width < 1 || height < 1)
        return 0;
    int64_t count = 0;
    // The bound is inclusive: 8192 × 8192 is exactly maxCells and passes, 8193 × 8192 is refused.
    // When the product overflows, count holds a wrapped number, so the overflow test must come
    // first.
    if (__builtin_mul_overflow(width, height, &count) || count > maxCells)
        return std::unexpected(MapSizeError { width, height });
    return static_cast<size_t>(count);
}

std::expected<size_t, MapSizeError> ProjectMap::storageCells() const
{
    return storageCells(width, height);
}

bool ProjectMap::isValid() const
{
    // maxCells plays no part here: a map of 100000 × 100000 cells without layers is valid, yet
    // storageCells refuses it.
    auto count = cellCount();
    if (!count)
        return false;
    for (const auto& layer : layers)
        if (!layer.holdsStorageOfKind(*count))
            return false;
    return true;
}

std::optional<size_t> ProjectMap::cellIndex(int64_t column, int64_t row, size_t count) const
{
    if (column < 0 || row < 0 || column >= width || row >= height)
        return std::nullopt;
    // An invalid map may have any size; keep the index arithmetic from overflowing.
    int64_t index = 0;
    if (__builtin_mul_overflow(row, width, &index) || __builtin_add_overflow(index, column, &index))
        return std::nullopt;
    // The list may be shorter than width × height in an invalid map. With width 10, column 3 of
    // row 2 is element 23, which a list of 20 cells does not have.
    if (static_cast<uint64_t>(index) >= count)
        return std::nullopt;
    return static_cast<size_t>(index);
}

std::optional<TileEntry> ProjectMap::entry(int64_t layer, int64_t column, int64_t row) const
{
    if (column < 0 || row < 0 || column >= width || row >= height)
        return std::nullopt;
    if (layer < 0 || static_cast<uint64_t>(layer) >= layers.size())
        return std::nullopt;
    const auto& cells = layers[static_cast<size_t>(layer)].cells;
    if (!cells)
        return std::nullopt;
    auto index = cellIndex(column, row, cells->size());
    if (!index)
        return std::nullopt;
    // An empty cell gives none too, so callers cannot tell it from a place outside the map.
    return (*cells)[*index];
}

void ProjectMap::setEntry(std::optional<TileEntry> entry, int64_t layer, int64_t column, int64_t row)
{
    if (column < 0 || row < 0 || column >= width || row >= height)
        return;
    if (layer < 0 || static_cast<uint64_t>(layer) >= layers.size())
        return;
    auto& cells = layers[static_cast<size_t>(layer)].cells;
    if (!cells)
        return;
    // The list never grows here: a write past its end is dropped without notice.
    if (auto index = cellIndex(column, row, cells->size()))
        (*cells)[*index] = entry;
}

namespace {

// ordered_json keeps keys as they are inserted, so moving a statement in this body changes the
// order of the written text.
template <class Json> Json mapJson(const ProjectMap& map)
{
    Json json = Json::object();
    json["name"] = map.name;
    json["width"] = map.width;
    json["height"] = map.height;
    mapjson::putIfPresent(json, "tilePart", map.tilePart);
    mapjson::putIfPresent(json, "spritePart", map.spritePart);
    json["layers"] = map.layers;
    // The target is written as its raw value, so it needs a conversion that the other optional
    // keys do without.
    if (map.target)
        json["target"] = std::string(map.target->rawValue());
    mapjson::putIfPresent(json, "tiles512", map.tiles512);
    mapjson::putIfPresent(json, "tilemapColumns", map.tilemapColumns);
    return json;
}

} // namespace

void to_json(nlohmann::json& json, const ProjectMap& map)
{
    json = mapJson<nlohmann::json>(map);
}

void to_json(nlohmann::ordered_json& json, const ProjectMap& map)
{
    json = mapJson<nlohmann::ordered_json>(map);
}

void from_json(const nlohmann::json& json, ProjectMap& map)
{
    // Filled apart from the caller's map, so a key that fails to read midway leaves that map as it
    // was.
    ProjectMap result;
    result.name = json::stringAt(json, "name");
    // Any size reads as stored (isValid reports zero and negative ones); what
    // allocates by the size checks it where it does (storageCells).
    result.width = json::integerAt(json, "width");
    result.height = json::integerAt(json, "height");
    result.tilePart = mapjson::readIfPresent(json, "tilePart", json::string);
    result.spritePart = mapjson::readIfPresent(json, "spritePart", json::string);
    result.layers = json::arrayOf<MapLayer>(json::required(json, "layers"));
    result.target = mapjson::readIfPresent(json, "target", json::decodeValue<MapTarget>);
    result.tiles512 = mapjson::readIfPresent(json, "tiles512", json::boolean);
    // Kept as stored, 0 and negative counts included (a hand-edited file may hold them).
    result.tilemapColumns = mapjson::readIfPresent(
        json, "tilemapColumns", [](const nlohmann::json& value) { return json::integer(value); });
    map = std::move(result);
}

} // namespace pixmoor
