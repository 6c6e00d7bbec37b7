// The "pixmoor-map" JSON export: a map with what a game needs of its tile part
// (tile size, tile properties, metatiles), cells spelled out as objects and
// values layers as their resolved values.
#include "exports/MapExport.hpp"

#include "formats/project/ProjectPart.hpp"
#include "maps/MapCells.hpp"
#include "maps/MapRules.hpp"
#include "maps/ProjectMap.hpp"
#include "maps/ValueLayers.hpp"

#include <nlohmann/json.hpp>

namespace pixmoor {

namespace {

nlohmann::json entryJson(const std::optional<TileEntry>& entry)
{
    if (!entry)
        return nullptr;
    return {
        { "tile", entry->tile() },
        { "paletteOffset", entry->paletteOffset() },
        { "mirrorX", entry->mirrorX() },
        { "mirrorY", entry->mirrorY() },
        { "rotate", entry->rotate() },
        { "belowULA", entry->belowULA() },
    };
}

nlohmann::json entriesJson(std::span<const std::optional<TileEntry>> entries)
{
    auto array = nlohmann::json::array();
    for (const auto& entry : entries)
        array.push_back(entryJson(entry));
    return array;
}

std::expected<nlohmann::json, MapSizeError> layerJson(
    const ProjectMap& map, size_t index, std::span<const TileProperty> properties)
{
    const MapLayer& layer = map.layers[index];
    nlohmann::json json {
        { "name", layer.name },
        { "kind", std::string(layer.kind.rawValue()) },
        { "visible", layer.visible },
        { "locked", layer.locked },
    };
    if (layer.kind == MapLayer::Kind::tiles) {
        auto count = map.storageCells();
        if (!count)
            return std::unexpected(count.error());
        if (const auto* cells = mapcells::cellsOf(map, int64_t(index)))
            json["tiles"] = entriesJson(cells->vector());
        else
            json["tiles"] = std::vector<nlohmann::json>(*count, nullptr);
    }
    if (layer.kind == MapLayer::Kind::values) {
        auto resolved = resolvedValues(map, int64_t(index), properties);
        if (!resolved)
            return std::unexpected(resolved.error());
        json["values"] = std::move(*resolved);
        if (layer.property)
            json["property"] = *layer.property;
    }
    if (layer.items)
        json["items"] = *layer.items;
    return json;
}

} // namespace

std::expected<std::vector<uint8_t>, MapExport::ExportError> MapExport::pixmoorJSON(
    const ProjectMap& map, const ProjectPart& tiles)
{
    const PixelDocument& document = tiles.document;
    const int64_t tileSize = document.format.mode.patternSize().value_or(8);
    const int64_t tileCount = (document.format.width / tileSize) * (document.format.height / tileSize);

    nlohmann::json json {
        { "format", "pixmoor-map" },
        { "version", 1 },
        { "name", map.name },
        { "width", map.width },
        { "height", map.height },
        { "tileWidth", tileSize },
        { "tileHeight", tileSize },
        { "target", std::string(MapRules::target(map, &document).rawValue()) },
        { "tiles512", map.tiles512.value_or(false) },
    };
    if (map.tilePart)
        json["tilePart"] = *map.tilePart;
    if (map.spritePart)
        json["spritePart"] = *map.spritePart;

    auto layers = nlohmann::json::array();
    for (size_t index = 0; index < map.layers.size(); ++index) {
        auto layer = layerJson(map, index, tiles.properties);
        if (!layer)
            return std::unexpected(ExportError { ExportError::Kind::mapTooLarge, 0, map.width, map.height, 0 });
        layers.push_back(std::move(*layer));
    }
    json["layers"] = std::move(layers);

    auto properties = nlohmann::json::array();
    for (const auto& property : tiles.properties) {
        std::vector<int64_t> values(size_t(std::max<int64_t>(tileCount, 0)));
        for (size_t tile = 0; tile < values.size(); ++tile)
            values[tile] = property.value(int64_t(tile));
        nlohmann::json entry {
            { "name", property.name },
            { "kind", std::string(property.kind.rawValue()) },
            { "values", std::move(values) },
        };
        if (property.kind == TileProperty::Kind::choice)
            entry["choices"] = property.choices;
        properties.push_back(std::move(entry));
    }
    json["tileProperties"] = std::move(properties);

    auto metatiles = nlohmann::json::array();
    for (const auto& metatile : tiles.metatiles)
        metatiles.push_back({
            { "name", metatile.name },
            { "width", metatile.width },
            { "height", metatile.height },
            { "tiles", entriesJson(metatile.entries) },
        });
    json["metatiles"] = std::move(metatiles);

    try {
        const std::string text = json.dump(2);
        return std::vector<uint8_t>(text.begin(), text.end());
    } catch (const nlohmann::json::exception&) {
        return std::unexpected(ExportError { ExportError::Kind::unencodable, 0, 0, 0, 0 });
    }
}

} // namespace pixmoor
