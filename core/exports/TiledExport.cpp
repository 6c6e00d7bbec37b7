// The Tiled map export: one .tmj JSON map whose tile sets are the tile part,
// the sprite part and a strip of coloured squares for the values, each a PNG
// picture beside the map.
#include "exports/TiledExport.hpp"

#include "exports/ExportNames.hpp"
#include "exports/ExportPNG.hpp"
#include "exports/JsonText.hpp"
#include "formats/png/PixmoorPNGChunks.hpp"
#include "formats/project/ProjectPart.hpp"
#include "maps/MapCells.hpp"
#include "maps/ProjectMap.hpp"
#include "maps/ValueLayers.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <limits>

namespace pixmoor {

namespace {

using Json = nlohmann::json;
using Error = MapExport::ExportError;

int64_t saturatedSum(int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}

uint32_t gidOf(const TileEntry& entry)
{
    // The flag bits of each orientation, worked out once: a map holds
    // millions of cells and eight orientations.
    static const std::array<uint32_t, 8> bits = [] {
        std::array<uint32_t, 8> out {};
        for (const TileOrientation orientation : TileOrientation::allCases()) {
            const MapExport::TiledFlags flags = MapExport::tiledFlags(orientation);
            out[size_t(orientation.rawValue())] = (flags.horizontal ? MapExport::tiledHorizontalFlag : 0u)
                | (flags.vertical ? MapExport::tiledVerticalFlag : 0u)
                | (flags.diagonal ? MapExport::tiledDiagonalFlag : 0u);
        }
        return out;
    }();
    return uint32_t(entry.tile() + 1) | bits[size_t(entry.orientation().rawValue()) & 7];
}

Json layerStart(const MapLayer& layer, size_t index)
{
    Json json {
        { "id", int64_t(index) + 1 },
        { "name", layer.name },
        { "visible", layer.visible },
        { "opacity", 1 },
        { "x", 0 },
        { "y", 0 },
    };
    if (layer.locked)
        json["locked"] = true;
    return json;
}

// What the layers need to know of the tile sets.
struct Sets {
    int64_t tileSize = 0;
    // The sprite set's firstgid; none without a sprite set.
    std::optional<int64_t> spriteFirstgid;
    // The size of a sprite object.
    int64_t spriteSize = 0;
    // The firstgid of the values (V).
    int64_t valueFirstgid = 0;
};

Json objectOf(const MapItem& item, int64_t id, int64_t size, std::optional<int64_t> gidBase)
{
    Json json {
        { "id", id },
        { "name", item.name },
        { "type", item.type },
        { "x", item.x },
        // Tiled places a tile object by its bottom-left corner.
        { "y", saturatedSum(item.y, size) },
        { "width", size },
        { "height", size },
        { "rotation", 0 },
        { "visible", true },
    };
    if (gidBase)
        json["gid"] = uint32_t(*gidBase + item.graphic);
    if (!item.properties.empty()) {
        auto properties = Json::array();
        for (const auto& [key, value] : item.properties)
            properties.push_back({ { "name", key }, { "type", "string" }, { "value", value } });
        json["properties"] = std::move(properties);
    }
    return json;
}

} // namespace

MapExport::TiledFlags MapExport::tiledFlags(TileOrientation orientation)
{
    for (int combination = 0; combination < 8; ++combination) {
        const TiledFlags flags { (combination & 4) != 0, (combination & 2) != 0, (combination & 1) != 0 };
        const TileOrientation drawn
            = TileOrientation(flags.diagonal ? TileOrientation::flipDiagonal : TileOrientation::normal)
                  .then(flags.horizontal ? TileOrientation::flipHorizontal : TileOrientation::normal)
                  .then(flags.vertical ? TileOrientation::flipVertical : TileOrientation::normal);
        if (drawn == orientation)
            return flags;
    }
    return {};
}

std::pair<nlohmann::json, int64_t> MapExport::tiledTileset(
    const ProjectPart& part, const std::string& image, int64_t firstgid, int64_t fallbackSize)
{
    const PixelDocument& document = part.document;
    const int64_t cell = document.format.mode.patternSize().value_or(fallbackSize);
    const int64_t columns = cell > 0 ? std::max<int64_t>(document.format.width, 0) / cell : 0;
    const int64_t count = patternCount(document, cell);
    Json json {
        { "firstgid", firstgid },
        { "name", part.name },
        { "image", image },
        { "imagewidth", document.format.width },
        { "imageheight", document.format.height },
        { "tilewidth", cell },
        { "tileheight", cell },
        { "columns", columns },
        { "tilecount", count },
        { "margin", 0 },
        { "spacing", 0 },
    };
    // Only the tiles some property gives a value other than 0; a property's
    // list is never longer than maxPatterns, so tiles past the longest list
    // hold nothing.
    size_t longest = 0;
    for (const auto& property : part.properties)
        longest = std::max(longest, property.values.size());
    auto tiles = Json::array();
    for (int64_t tile = 0; tile < std::min<int64_t>(count, int64_t(longest)); ++tile) {
        auto properties = Json::array();
        for (const auto& property : part.properties)
            if (const int64_t value = property.value(tile); value != 0)
                properties.push_back({ { "name", property.name }, { "type", "int" }, { "value", value } });
        if (!properties.empty())
            tiles.push_back({ { "id", tile }, { "properties", std::move(properties) } });
    }
    if (!tiles.empty())
        json["tiles"] = std::move(tiles);
    return { std::move(json), count };
}

std::optional<std::vector<uint8_t>> MapExport::valueStripPNG(int64_t count, int64_t cell)
{
    using namespace PixmoorPNG;
    if (count < 1 || cell < 1 || count > maxValueStripWidth / cell)
        return std::nullopt;
    const int64_t width = count * cell;

    auto out = exportpng::start(width, cell, 6);
    // sRGB, perceptual intent.
    appendChunk("sRGB", std::vector<uint8_t> { 0 }, out);

    std::vector<uint8_t> row;
    row.reserve(size_t(width) * 4 + 1);
    row.push_back(0);
    for (int64_t square = 0; square < count; ++square) {
        const auto& colour = valueColours[size_t(square % 8)];
        for (int64_t x = 0; x < cell; ++x)
            row.insert(row.end(), { colour[0], colour[1], colour[2], 255 });
    }
    std::vector<uint8_t> rows;
    rows.reserve(row.size() * size_t(cell));
    for (int64_t y = 0; y < cell; ++y)
        rows.insert(rows.end(), row.begin(), row.end());
    return exportpng::finish(std::move(out), rows);
}

std::expected<std::vector<ExportFile>, MapExport::ExportError> MapExport::tiled(const ProjectMap& map,
    const ProjectPart& tiles, const ProjectPart* sprites, const ExportProgress& progress, std::stop_token stop)
{
    if (stop.stop_requested())
        return std::unexpected(Error { Error::Kind::cancelled, 0, 0, 0, 0, {}, {}, {} });
    Sets sets;
    const auto tileSize = tiles.document.format.mode.patternSize();
    if (!tileSize)
        return std::unexpected(Error::noTiles());
    sets.tileSize = *tileSize;
    auto tilePicture = patternsPNG(tiles.document);
    if (!tilePicture)
        return std::unexpected(Error::noTiles());

    // Names in the order of the files; each later one steps around the earlier.
    ExportNameSet names;
    const std::string mapName = names.claim(map.name, ".tmj", "Map");
    std::vector<ExportFile> pictures;
    auto tilesets = Json::array();

    pictures.push_back({ names.claim(tiles.name, ".png", "Tiles"), std::move(*tilePicture) });
    auto [tileSet, tileCount] = tiledTileset(tiles, pictures.back().name, 1, sets.tileSize);
    tilesets.push_back(std::move(tileSet));
    int64_t nextFirstgid = 1 + tileCount;

    const bool spriteLayers
        = std::ranges::any_of(map.layers, [](const MapLayer& layer) { return layer.kind == MapLayer::Kind::sprites; });
    sets.spriteSize = sprites ? sprites->document.format.mode.patternSize().value_or(sets.tileSize) : sets.tileSize;
    std::optional<int64_t> spriteCount;
    if (sprites && spriteLayers) {
        if (auto picture = patternsPNG(sprites->document)) {
            pictures.push_back({ names.claim(sprites->name, ".png", "Sprites"), std::move(*picture) });
            auto [spriteSet, count] = tiledTileset(*sprites, pictures.back().name, nextFirstgid, sets.tileSize);
            tilesets.push_back(std::move(spriteSet));
            sets.spriteFirstgid = nextFirstgid;
            spriteCount = count;
            nextFirstgid += count;
        }
    }
    sets.valueFirstgid = nextFirstgid;

    // A gid that lands in another set, or in none, would draw what the map
    // editor does not.
    if (auto checked = checkPatterns(map, tileCount, spriteCount); !checked)
        return std::unexpected(checked.error());

    // Resolved values of every values layer, by layer index.
    std::vector<std::vector<int64_t>> values(map.layers.size());
    int64_t largest = 0;
    for (size_t index = 0; index < map.layers.size(); ++index) {
        if (map.layers[index].kind != MapLayer::Kind::values)
            continue;
        auto resolved = resolvedValues(map, int64_t(index), tiles.properties);
        if (!resolved)
            return std::unexpected(Error { Error::Kind::mapTooLarge, 0, map.width, map.height, 0, {}, {}, {} });
        for (int64_t value : *resolved)
            largest = std::max(largest, value);
        values[index] = std::move(*resolved);
    }
    if (largest > 0) {
        // A values layer pointing past its picture would show other tiles or
        // Tiled's marker of a missing one: refused rather than left unshown.
        const int64_t limit = std::min(maxValueStripWidth / sets.tileSize, tiledMaxGid - sets.valueFirstgid + 1);
        auto strip = largest <= limit ? valueStripPNG(largest, sets.tileSize) : std::nullopt;
        if (!strip)
            return std::unexpected(Error { Error::Kind::valuesTooLarge, largest, 0, 0, limit, map.name, {}, {} });
        pictures.push_back({ names.claim("Values", ".png"), std::move(*strip) });
        tilesets.push_back({
            { "firstgid", sets.valueFirstgid },
            { "name", "Values" },
            { "image", pictures.back().name },
            { "imagewidth", largest * sets.tileSize },
            { "imageheight", sets.tileSize },
            { "tilewidth", sets.tileSize },
            { "tileheight", sets.tileSize },
            { "columns", largest },
            { "tilecount", largest },
            { "margin", 0 },
            { "spacing", 0 },
        });
    }

    auto cellCount = map.storageCells();
    if (!cellCount)
        return std::unexpected(Error { Error::Kind::mapTooLarge, 0, map.width, map.height, 0, {}, {}, {} });
    // The cells of the tiles and values layers are written straight into the
    // text, a number a cell.
    size_t listed = 0;
    for (const MapLayer& layer : map.layers)
        if (layer.kind == MapLayer::Kind::tiles || layer.kind == MapLayer::Kind::values)
            listed += *cellCount;
    jsontext::Pace pace(listed, progress, stop);
    jsontext::SplicedText text;
    // About the bytes of one element: indentation, digits, comma, line break.
    const size_t elementBytes = 20;
    auto layers = Json::array();
    int64_t nextObject = 1;
    for (size_t index = 0; index < map.layers.size(); ++index) {
        const MapLayer& layer = map.layers[index];
        Json json = layerStart(layer, index);
        switch (layer.kind) {
        case MapLayer::Kind::tiles: {
            const MapCellList* cells = mapcells::cellsOf(map, int64_t(index));
            const size_t count = *cellCount;
            json["type"] = "tilelayer";
            json["width"] = map.width;
            json["height"] = map.height;
            json["data"] = text.placeholder(
                [cells, count, &pace](jsontext::Output& out, int indent) {
                    jsontext::NumberList list(out, indent);
                    bool going = true;
                    if (cells)
                        cells->forEachLeaf([&](const auto& leaf) {
                            if (!going)
                                return;
                            for (const auto& entry : leaf) {
                                list.next(entry ? gidOf(*entry) : 0u);
                                going = going && pace.step();
                            }
                        });
                    else
                        for (size_t at = 0; at < count && going; ++at) {
                            list.next(0u);
                            going = pace.step();
                        }
                    list.finish();
                    return going && !pace.stopped();
                },
                count * elementBytes);
            break;
        }
        case MapLayer::Kind::values: {
            const std::vector<int64_t>* resolved = &values[index];
            const int64_t firstgid = sets.valueFirstgid;
            json["type"] = "tilelayer";
            json["class"] = "values";
            json["width"] = map.width;
            json["height"] = map.height;
            json["data"] = text.placeholder(
                [resolved, firstgid, &pace](jsontext::Output& out, int indent) {
                    jsontext::NumberList list(out, indent);
                    for (const int64_t value : *resolved) {
                        list.next(value >= 1 ? uint32_t(value + firstgid - 1) : 0u);
                        if (!pace.step())
                            return false;
                    }
                    list.finish();
                    return true;
                },
                resolved->size() * elementBytes);
            if (layer.property)
                json["properties"]
                    = Json::array({ { { "name", "property" }, { "type", "string" }, { "value", *layer.property } } });
            break;
        }
        case MapLayer::Kind::objects:
        case MapLayer::Kind::sprites: {
            const bool sprite = layer.kind == MapLayer::Kind::sprites;
            const int64_t size = sprite ? sets.spriteSize : sets.tileSize;
            const std::optional<int64_t> base = sprite ? sets.spriteFirstgid : std::optional<int64_t>(1);
            auto objects = Json::array();
            if (layer.items)
                for (const MapItem& item : *layer.items)
                    objects.push_back(objectOf(item, nextObject++, size, base));
            json["type"] = "objectgroup";
            // Tiled keeps the items' order, the last on top, as the map draws them
            // ("topdown" would sort them by y).
            json["draworder"] = "index";
            json["objects"] = std::move(objects);
            break;
        }
        }
        layers.push_back(std::move(json));
    }

    const Json document {
        { "type", "map" },
        { "version", "1.10" },
        { "tiledversion", "1.11.0" },
        { "orientation", "orthogonal" },
        { "renderorder", "right-down" },
        { "infinite", false },
        { "compressionlevel", -1 },
        { "width", map.width },
        { "height", map.height },
        { "tilewidth", sets.tileSize },
        { "tileheight", sets.tileSize },
        { "nextlayerid", int64_t(map.layers.size()) + 1 },
        { "nextobjectid", nextObject },
        { "tilesets", std::move(tilesets) },
        { "layers", std::move(layers) },
    };

    std::vector<ExportFile> files;
    try {
        auto bytes = text.dump(document);
        if (!bytes || stop.stop_requested())
            return std::unexpected(Error { Error::Kind::cancelled, 0, 0, 0, 0, {}, {}, {} });
        files.push_back({ mapName, std::move(*bytes) });
    } catch (const nlohmann::json::exception&) {
        return std::unexpected(Error { Error::Kind::unencodable, 0, 0, 0, 0, {}, {}, {} });
    }
    for (auto& picture : pictures)
        files.push_back(std::move(picture));
    return files;
}

} // namespace pixmoor
