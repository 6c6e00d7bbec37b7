// The Tiled map export: one .tmj JSON map whose tile sets are the tile part,
// the sprite part and a strip of coloured squares for the values, each a PNG
// picture beside the map.
#include "exports/TiledExport.hpp"

#include "document/Json.hpp"
#include "document/JsonWriter.hpp"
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

// Gives the bottom edge of an object: y 40 with size 16 becomes 56, and a y near the largest
// number stops there instead of overflowing, which is undefined for signed numbers.
int64_t saturatedSum(int64_t a, int64_t b)
{
    int64_t sum = 0;
    // A sum can only overflow when both numbers have the same sign, so the sign of `b` alone tells
    // which end was passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}

// Tiled keeps gid 0 for an empty cell, and the tile part's set starts at 1, so tile 4 becomes 5
// with its flags in the high bits. tiled() must go on giving that set firstgid 1, and
// checkPatterns() must have run so that the number lies within the set.
uint32_t gidOf(const TileEntry& entry)
{
    // The flag bits of each orientation, worked out once: a map holds
    // millions of cells and eight orientations.
    static const std::array<uint32_t, 8> bits = [] {
        std::array<uint32_t, 8> out {};
        for (const TileOrientation orientation : TileOrientation::allCases()) {
            const MapExport::TiledFlags flags = MapExport::tiledFlags(orientation);
            // The slot is the orientation's raw value, the same number the lookup below uses.
            out[size_t(orientation.rawValue())] = (flags.horizontal ? MapExport::tiledHorizontalFlag : 0u)
                | (flags.vertical ? MapExport::tiledVerticalFlag : 0u)
                | (flags.diagonal ? MapExport::tiledDiagonalFlag : 0u);
        }
        return out;
    }();
    return uint32_t(entry.tile() + 1) | bits[size_t(entry.orientation().rawValue()) & 7];
}

// What the layers need to know of the tile sets.
struct Sets {
    // The side of the tile part's square patterns in pixels; it is also the map's grid and the
    // side of a value square.
    int64_t tileSize = 0;
    // The sprite set's firstgid; none without a sprite set.
    std::optional<int64_t> spriteFirstgid;
    // The size of a sprite object.
    int64_t spriteSize = 0;
    // The firstgid of the values (V).
    int64_t valueFirstgid = 0;
};

// An item as a Tiled object, keys sorted.
void writeObject(json::Writer& out, const MapItem& item, int64_t id, int64_t size, std::optional<int64_t> gidBase)
{
    // Writes one map item; `gidBase` is the firstgid of the set it draws from. The caller hands
    // out `id` and has to keep it unique in the map.
    out.beginObject();
    // Without a base there is no picture to point at, so the object goes out without a gid and
    // Tiled shows a plain rectangle of the same size. With base 257, graphic 3 becomes gid 260;
    // checkPatterns() has then already confirmed that the graphic lies in the set.
    if (gidBase) {
        out.key("gid");
        out.unsignedInteger(uint32_t(*gidBase + item.graphic));
    }
    out.member("height", size);
    out.member("id", id);
    out.member("name", item.name);
    if (!item.properties.empty()) {
        out.key("properties");
        out.beginArray();
        for (const auto& [key, value] : item.properties) {
            out.beginObject();
            out.member("name", key);
            out.member("type", "string");
            out.member("value", value);
            out.endObject();
        }
        out.endArray();
    }
    out.member("rotation", int64_t(0));
    out.member("type", item.type);
    out.member("visible", true);
    out.member("width", size);
    out.member("x", item.x);
    // Tiled places a tile object by its bottom-left corner.
    out.member("y", saturatedSum(item.y, size));
    out.endObject();
}

} // namespace

// Finds the flags by trying all eight combinations rather than by a table. Tiled applies the
// diagonal flip first, then the horizontal, then the vertical one, and the chain below has to keep
// that order, since changing it gives other turns. A quarter turn clockwise is found at
// combination 5: diagonal, then horizontal.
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

// Returns the pattern count beside the JSON because the caller needs it to place the next set's
// firstgid right after this one. `fallbackSize` cuts the picture when the part's mode has no
// pattern size of its own.
std::pair<nlohmann::json, int64_t> MapExport::tiledTileset(
    const ProjectPart& part, const std::string& image, int64_t firstgid, int64_t fallbackSize)
{
    const PixelDocument& document = part.document;
    const int64_t cell = document.format.mode.patternSize().value_or(fallbackSize);
    // Whole columns only, as in patternCount(): a width of 130 with cell 8 gives 16. The check on
    // `cell` prevents a division by zero.
    const int64_t columns = cell > 0 ? std::max<int64_t>(document.format.width, 0) / cell : 0;
    const int64_t count = patternCount(document, cell);
    // Each inner pair starts with a string, which is what makes the JSON library read the list as
    // an object. Margin and spacing are 0 because the patterns lie edge to edge in the picture.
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
    // Stops at the shorter of the two: with 256 tiles and a longest list of 40, only tiles 0 to 39
    // are looked at, and a list longer than the set adds no ids the set lacks.
    for (int64_t tile = 0; tile < std::min<int64_t>(count, int64_t(longest)); ++tile) {
        auto properties = Json::array();
        for (const auto& property : part.properties)
            if (const int64_t value = property.value(tile); value != 0)
                properties.push_back({ { "name", property.name }, { "type", "int" }, { "value", value } });
        if (!properties.empty())
            tiles.push_back({ { "id", tile }, { "properties", std::move(properties) } });
    }
    // The key is left out when no tile has a value to tell.
    if (!tiles.empty())
        json["tiles"] = std::move(tiles);
    return { std::move(json), count };
}

// Draws `count` squares side by side, one square high. The square at position 0 stands for value
// 1, and the eight colours repeat, so values 1 and 9 look the same.
std::optional<std::vector<uint8_t>> MapExport::valueStripPNG(int64_t count, int64_t cell)
{
    using namespace PixmoorPNG;
    // Compares by division, so the product below is known to fit before it is worked out.
    if (count < 1 || cell < 1 || count > maxValueStripWidth / cell)
        return std::nullopt;
    const int64_t width = count * cell;

    // Colour type 6 is red, green, blue and alpha, hence four bytes a pixel below.
    auto out = exportpng::start(width, cell, 6);
    // sRGB, perceptual intent.
    appendChunk("sRGB", std::vector<uint8_t> { 0 }, out);

    // All pixel rows of the strip are alike, so one is built, with its leading filter byte 0, and
    // then repeated `cell` times.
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

// Works in three stages. The tile sets come first, since the layers need their firstgids: with 256
// tiles and 64 sprites, tiles take gids 1 to 256, sprites 257 to 320, and values start at 321.
// Then the map is checked against those sets, and only then is the text written, layer by layer.
// The result holds the map file first and its pictures after it; any refusal returns no files at
// all.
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
    // Each tile set, freed without the library's destructor.
    std::vector<json::Owned> tilesets;

    // The picture goes into the list before its set is described, because the set takes its image
    // name from pictures.back(): the claimed name, which may differ from the part's own.
    pictures.push_back({ names.claim(tiles.name, ".png", "Tiles"), std::move(*tilePicture) });
    auto [tileSet, tileCount] = tiledTileset(tiles, pictures.back().name, 1, sets.tileSize);
    tilesets.emplace_back(std::move(tileSet));
    int64_t nextFirstgid = 1 + tileCount;

    // The sprite set and its picture are added only when some layer can use them.
    const bool spriteLayers
        = std::ranges::any_of(map.layers, [](const MapLayer& layer) { return layer.kind == MapLayer::Kind::sprites; });
    // Set even when there is no sprite set, since sprite items are still written as rectangles of
    // this size.
    sets.spriteSize = sprites ? sprites->document.format.mode.patternSize().value_or(sets.tileSize) : sets.tileSize;
    std::optional<int64_t> spriteCount;
    if (sprites && spriteLayers) {
        // When the sprite part gives no picture, both the firstgid and the count stay empty:
        // checkPatterns() then passes over the sprites layers, and their items are written without
        // gids.
        if (auto picture = patternsPNG(sprites->document)) {
            pictures.push_back({ names.claim(sprites->name, ".png", "Sprites"), std::move(*picture) });
            auto [spriteSet, count] = tiledTileset(*sprites, pictures.back().name, nextFirstgid, sets.tileSize);
            tilesets.emplace_back(std::move(spriteSet));
            sets.spriteFirstgid = nextFirstgid;
            spriteCount = count;
            nextFirstgid += count;
        }
    }
    // The first number no set has taken, whether or not a sprite set was added.
    sets.valueFirstgid = nextFirstgid;

    // A gid that lands in another set, or in none, would draw what the map
    // editor does not.
    if (auto checked = checkPatterns(map, tileCount, spriteCount); !checked)
        return std::unexpected(checked.error());

    // Resolved values of every values layer, by layer index.
    std::vector<std::vector<int64_t>> values(map.layers.size());
    // Starting at 0 means that layers holding only zeros or negative values ask for no strip.
    int64_t largest = 0;
    for (size_t index = 0; index < map.layers.size(); ++index) {
        if (map.layers[index].kind != MapLayer::Kind::values)
            continue;
        auto resolved = resolvedValues(map, int64_t(index), tiles.properties);
        if (!resolved)
            return std::unexpected(Error { Error::Kind::mapTooLarge, 0, map.width, map.height, 0, {}, {}, {} });
        for (int64_t value : *resolved)
            largest = std::max(largest, value);
        // Kept for the writing below, so each layer is resolved just once.
        values[index] = std::move(*resolved);
    }
    if (largest > 0) {
        // A values layer pointing past its picture would show other tiles or
        // Tiled's marker of a missing one: refused rather than left unshown.
        const int64_t limit = std::min(maxValueStripWidth / sets.tileSize, tiledMaxGid - sets.valueFirstgid + 1);
        // The limit is the smaller of two bounds: the squares that fit the widest strip, and the
        // gids left from valueFirstgid up to the largest one, both ends included. If the largest
        // gid were 1000 and the values began at 321, 680 values would fit.
        auto strip = largest <= limit ? valueStripPNG(largest, sets.tileSize) : std::nullopt;
        if (!strip)
            return std::unexpected(Error { Error::Kind::valuesTooLarge, largest, 0, 0, limit, map.name, {}, {} });
        pictures.push_back({ names.claim("Values", ".png"), std::move(*strip) });
        // The reference stays valid only until the vector grows again, so no further set may be
        // added while it is being filled.
        json::Owned& valueSet = tilesets.emplace_back(Json::object());
        // The strip is a single row, so the columns and the tile count both equal the largest
        // value.
        valueSet["firstgid"] = sets.valueFirstgid;
        valueSet["name"] = "Values";
        valueSet["image"] = pictures.back().name;
        valueSet["imagewidth"] = largest * sets.tileSize;
        valueSet["imageheight"] = sets.tileSize;
        valueSet["tilewidth"] = sets.tileSize;
        valueSet["tileheight"] = sets.tileSize;
        valueSet["columns"] = largest;
        valueSet["tilecount"] = largest;
        valueSet["margin"] = 0;
        valueSet["spacing"] = 0;
    }

    auto cellCount = map.storageCells();
    if (!cellCount)
        return std::unexpected(Error { Error::Kind::mapTooLarge, 0, map.width, map.height, 0, {}, {}, {} });
    // The cells of the tiles and values layers and the items are written
    // straight into the text, a number a cell and an object an item.
    size_t listed = 0;
    int64_t itemCount = 0;
    // Adds up the work ahead: one number for each cell of each tiles or values layer, and the
    // items of the other layers apart, as they take far more text each.
    for (const MapLayer& layer : map.layers) {
        if (layer.kind == MapLayer::Kind::tiles || layer.kind == MapLayer::Kind::values)
            listed += *cellCount;
        else if (layer.items)
            itemCount += int64_t(layer.items->size());
    }
    // Knows the number of cells in total; the loops below call step() once a cell and stop when it
    // returns false. Items are not part of this count.
    jsontext::Pace pace(listed, progress, stop);
    json::Writer out(json::Writer::Layout::pretty);
    // About the bytes of one element (indentation, digits, comma, line
    // break), set aside once.
    const size_t elementBytes = 20;
    // A tiles layer of 64 × 32 sets aside 2048 × 20 = 40,960 bytes.
    out.reserve(listed * elementBytes + size_t(itemCount) * 256);

    // One layer's keys, sorted, with `content` written between "class" and
    // "draworder" and the rest of its keys ("data", or "objects" with
    // "draworder"): what is the same for every layer is written here.
    const auto writeLayer
        = [&](const MapLayer& layer, size_t index, const char* type, auto&& early, auto&& middle, auto&& late) {
              out.beginObject();
              // The three callbacks follow the sorted order of keys: early() writes those before
              // "id", middle() those between "name" and "opacity", late() those between "opacity"
              // and "type". When early() returns false the object stays open, so the caller must
              // give up the text.
              if (!early())
                  return false;
              // Layer ids start at 1 and follow the map's order, which is why "nextlayerid" below
              // is the number of layers plus 1.
              out.member("id", int64_t(index) + 1);
              if (layer.locked)
                  out.member("locked", true);
              out.member("name", layer.name);
              middle();
              out.member("opacity", int64_t(1));
              late();
              out.member("type", type);
              out.member("visible", layer.visible);
              return true;
          };
    // writeLayer() leaves the object open, so the keys that sort after "visible" go here. It
    // serves the two kinds of cell layers; object groups close themselves.
    const auto cellsEnd = [&] {
        out.member("width", map.width);
        out.member("x", int64_t(0));
        out.member("y", int64_t(0));
        out.endObject();
    };

    std::vector<ExportFile> files;
    try {
        out.beginObject();
        out.member("compressionlevel", int64_t(-1));
        out.member("height", map.height);
        out.member("infinite", false);
        out.key("layers");
        out.beginArray();
        // Runs on across all layers, because an object id has to be unique in the whole map; its
        // final value becomes "nextobjectid".
        int64_t nextObject = 1;
        for (size_t index = 0; index < map.layers.size(); ++index) {
            const MapLayer& layer = map.layers[index];
            bool going = true;
            switch (layer.kind) {
            case MapLayer::Kind::tiles: {
                const MapCellList* cells = mapcells::cellsOf(map, int64_t(index));
                going = writeLayer(
                    layer, index, "tilelayer",
                    [&] {
                        out.key("data");
                        out.beginArray();
                        if (cells) {
                            cells->forEachLeaf([&](const auto& leaf) {
                                // The walk over the leaves goes on after a stop, so the remaining
                                // ones are left at once here.
                                if (!going)
                                    return;
                                for (const auto& entry : leaf) {
                                    out.unsignedInteger(entry ? gidOf(*entry) : 0u);
                                    // Once `going` is false it stays false, as step() is no longer
                                    // called; the few cells left in this leaf are still written,
                                    // into a text that is then dropped.
                                    going = going && pace.step();
                                }
                            });
                        } else {
                            // A layer without cells still needs its full list, because Tiled
                            // expects width × height numbers.
                            for (size_t at = 0; at < *cellCount && going; ++at) {
                                out.unsignedInteger(0u);
                                going = pace.step();
                            }
                        }
                        out.endArray();
                        if (going)
                            out.member("height", map.height);
                        return going;
                    },
                    [] {}, [] {});
                break;
            }
            case MapLayer::Kind::values: {
                const int64_t firstgid = sets.valueFirstgid;
                going = writeLayer(
                    layer, index, "tilelayer",
                    [&] {
                        out.member("class", "values");
                        out.key("data");
                        out.beginArray();
                        for (const int64_t value : values[index]) {
                            // Value 3 with firstgid 321 becomes gid 323, the third square of the
                            // strip. Zero and negative values become 0, an empty cell. The limit
                            // checked earlier keeps the sum within the gids Tiled can hold.
                            out.unsignedInteger(value >= 1 ? uint32_t(value + firstgid - 1) : 0u);
                            if (!pace.step())
                                return false;
                        }
                        out.endArray();
                        out.member("height", map.height);
                        return true;
                    },
                    [] {},
                    [&] {
                        // Passes on the name of the tile property the layer is tied to as a custom
                        // property, which Tiled keeps with the layer; a layer without one gets no
                        // list.
                        if (!layer.property)
                            return;
                        out.key("properties");
                        out.beginArray();
                        out.beginObject();
                        out.member("name", "property");
                        out.member("type", "string");
                        out.member("value", *layer.property);
                        out.endObject();
                        out.endArray();
                    });
                break;
            }
            case MapLayer::Kind::objects:
            case MapLayer::Kind::sprites: {
                const bool sprite = layer.kind == MapLayer::Kind::sprites;
                const int64_t size = sprite ? sets.spriteSize : sets.tileSize;
                // Objects draw from the tile part's set, whose firstgid is 1; sprites use their
                // own set and have no base when that set was not made.
                const std::optional<int64_t> base = sprite ? sets.spriteFirstgid : std::optional<int64_t>(1);
                going = writeLayer(
                    layer, index, "objectgroup",
                    [&] {
                        // Tiled keeps the items' order, the last on top, as
                        // the map draws them ("topdown" would sort them by y).
                        out.member("draworder", "index");
                        return true;
                    },
                    [&] {
                        out.key("objects");
                        out.beginArray();
                        if (layer.items)
                            layer.items->forEachChunk(
                                [&out, &nextObject, size, base](std::span<const MapItem> chunk) {
                                    for (const MapItem& item : chunk)
                                        writeObject(out, item, nextObject++, size, base);
                                });
                        out.endArray();
                    },
                    [] {});
                // An object group has no "width" of its own, so it ends here rather than through
                // cellsEnd().
                if (going) {
                    out.member("x", int64_t(0));
                    out.member("y", int64_t(0));
                    out.endObject();
                }
                break;
            }
            }
            // Comes before cellsEnd() because a stopped layer may lack some of its keys. It runs
            // after each layer, so it also covers object groups, which call no step() of their
            // own.
            if (!going || pace.stopped())
                return std::unexpected(Error { Error::Kind::cancelled, 0, 0, 0, 0, {}, {}, {} });
            if (layer.kind == MapLayer::Kind::tiles || layer.kind == MapLayer::Kind::values)
                cellsEnd();
        }
        out.endArray();
        out.member("nextlayerid", int64_t(map.layers.size()) + 1);
        out.member("nextobjectid", nextObject);
        out.member("orientation", "orthogonal");
        out.member("renderorder", "right-down");
        out.member("tiledversion", "1.11.0");
        out.member("tileheight", sets.tileSize);
        out.key("tilesets");
        out.beginArray();
        // The sets were added in order of rising firstgid. Readers find a gid's set as the last
        // one whose firstgid is not above it, so this order should be kept.
        for (const json::Owned& tileset : tilesets)
            out.value(tileset);
        out.endArray();
        out.member("tilewidth", sets.tileSize);
        out.member("type", "map");
        out.member("version", "1.10");
        out.member("width", map.width);
        out.endObject();
        // The last point at which a stop is noticed; from here on the files are returned.
        if (stop.stop_requested())
            return std::unexpected(Error { Error::Kind::cancelled, 0, 0, 0, 0, {}, {}, {} });
        files.push_back({ mapName, out.takeText() });
    } catch (const nlohmann::json::exception&) {
        return std::unexpected(Error { Error::Kind::unencodable, 0, 0, 0, 0, {}, {}, {} });
    }
    // The pictures follow in the order their names were claimed, which are the names the tile sets
    // refer to.
    for (auto& picture : pictures)
        files.push_back(std::move(picture));
    return files;
}

} // namespace pixmoor
