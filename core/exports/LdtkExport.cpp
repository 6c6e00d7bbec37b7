// The LDtk project: tile sets, the level and its layers. Items become entities
// in LdtkEntities.cpp. Every uid comes from one counter, in the order tile
// sets, level, then each layer (top layer first) followed by the entity and
// field definitions its items create.
#include "exports/LdtkExport.hpp"

#include "exports/LdtkEntityText.hpp"

#include "document/Json.hpp"
#include "document/JsonWriter.hpp"
#include "document/TextCharacters.hpp"
#include "exports/ExportNames.hpp"
#include "exports/JsonText.hpp"
#include "formats/project/ProjectPart.hpp"
#include "maps/MapCells.hpp"
#include "maps/ProjectMap.hpp"
#include "maps/TileProperty.hpp"
#include "maps/ValueLayers.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <random>

namespace pixmoor {

namespace {

using Json = nlohmann::json;

constexpr auto array = [] { return Json::array(); };

// What a values layer's definition tells the level designer of the cells that
// no IntGrid value names.
constexpr std::string_view intGridNote
    = "Values as the map resolves them. 0 is an empty cell; values below 0 are written as they are and have no "
      "IntGrid value.";

// Eight bytes hold "#", six digits and the closing zero. The bytes 190, 74, 47 give "#BE4A2F".
std::string colourText(const std::array<uint8_t, 3>& colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour[0], colour[1], colour[2]);
    return text;
}

// Serves as the layer's type in the text and as the fallback when its name gives no identifier.
// The return after the switch is for a kind that no case names.
std::string_view typeName(MapLayer::Kind kind)
{
    switch (kind) {
    case MapLayer::Kind::values: return "IntGrid";
    case MapLayer::Kind::tiles: return "Tiles";
    case MapLayer::Kind::objects:
    case MapLayer::Kind::sprites: return "Entities";
    }
    return "Tiles";
}

// Used both when the values cannot be resolved and when the size in cells or pixels does not fit;
// it carries the map's size for the message.
MapExport::ExportError tooLarge(const ProjectMap& map)
{
    return { MapExport::ExportError::Kind::mapTooLarge, 0, map.width, map.height, 0 };
}

// The layer's definition and instance without what its kind fills in.
struct LdtkLayer {
    // Goes to the project's "defs"; the instance refers to it by uid.
    Json definition;
    // Goes to the level's "layerInstances".
    Json instance;
};

// Makes both halves with their lists empty; ldtk() then fills in the IntGrid values and marks the
// lists that are written later. The tile set's uid and path are given together for a tiles layer
// and are both absent for other kinds. Takes one iid for the instance, so the order of the calls
// decides which layer gets which.
LdtkLayer layerJson(const ProjectMap& map, const MapLayer& layer, int64_t uid, int64_t levelUid,
    std::string_view identifier, int64_t tileSize, std::optional<int64_t> tilesetUid,
    std::optional<std::string> tilesetPath, MapExport::LdtkState& state)
{
    const std::string type(typeName(layer.kind));
    // One value for both halves, so that the definition and the instance name the same tile set,
    // or both name none.
    const Json tileset = tilesetUid ? Json(*tilesetUid) : Json(nullptr);
    LdtkLayer out;
    out.definition = {
        { "__type", type },
        { "identifier", identifier },
        { "type", type },
        { "uid", uid },
        { "doc", nullptr },
        { "uiColor", nullptr },
        { "gridSize", tileSize },
        { "guideGridWid", 0 },
        { "guideGridHei", 0 },
        { "displayOpacity", 1 },
        { "inactiveOpacity", 1 },
        { "hideInList", false },
        { "hideFieldsWhenInactive", true },
        { "canSelectWhenInactive", true },
        { "renderInWorldView", true },
        { "pxOffsetX", 0 },
        { "pxOffsetY", 0 },
        { "parallaxFactorX", 0 },
        { "parallaxFactorY", 0 },
        { "parallaxScaling", true },
        { "requiredTags", array() },
        { "excludedTags", array() },
        { "autoTilesKilledByOtherLayerUid", nullptr },
        { "uiFilterTags", array() },
        { "useAsyncRender", false },
        { "intGridValues", array() },
        { "intGridValuesGroups", array() },
        { "autoRuleGroups", array() },
        { "autoSourceLayerDefUid", nullptr },
        { "tilesetDefUid", tileset },
        { "tilePivotX", 0 },
        { "tilePivotY", 0 },
        { "biomeFieldUid", nullptr },
    };
    out.instance = {
        { "__identifier", identifier },
        { "__type", type },
        { "__cWid", map.width },
        { "__cHei", map.height },
        { "__gridSize", tileSize },
        { "__opacity", 1 },
        { "__pxTotalOffsetX", 0 },
        { "__pxTotalOffsetY", 0 },
        { "__tilesetDefUid", tileset },
        { "__tilesetRelPath", tilesetPath ? Json(*tilesetPath) : Json(nullptr) },
        { "iid", state.iid() },
        { "levelId", levelUid },
        { "layerDefUid", uid },
        { "pxOffsetX", 0 },
        { "pxOffsetY", 0 },
        { "visible", layer.visible },
        { "optionalRules", array() },
        { "seed", 0 },
        { "overrideTilesetUid", nullptr },
        { "intGridCsv", array() },
        { "autoLayerTiles", array() },
        { "gridTiles", array() },
        { "entityInstances", array() },
    };
    return out;
}

// The resolved values of a values layer ("intGridCsv") and its IntGrid values.
std::expected<std::pair<std::vector<int64_t>, Json>, MapExport::ExportError> intGrid(
    const ProjectMap& map, size_t index, std::span<const TileProperty> properties)
{
    const MapLayer& layer = map.layers[index];
    // The resolved values are what the text gets, not the numbers stored in the layer. A failure
    // here ends the whole export as a map that is too large.
    auto resolved = resolvedValues(map, int64_t(index), properties);
    if (!resolved)
        return std::unexpected(tooLarge(map));
    // The values as they are; IntGrid values 1 to the largest, at least 1.
    int64_t largest = 1;
    // Cells 0, 3 and -2 give a largest value of 3, so 1, 2 and 3 are all defined, though no cell
    // holds 1 or 2. A layer with nothing above 0 still defines the value 1.
    for (const int64_t value : *resolved)
        largest = std::max(largest, value);
    // Comes before the loop that makes an object for each value up to the largest, so that a
    // single huge cell cannot make it build a list without bound.
    if (largest > MapExport::ldtkMaxIntGridValue)
        return std::unexpected(MapExport::ExportError { MapExport::ExportError::Kind::intGridTooLarge, largest, 0, 0,
            MapExport::ldtkMaxIntGridValue, map.name, layer.name, {} });

    // Stays null when the layer names no property or names one that is not among those given; the
    // values are then labelled with their numbers.
    const TileProperty* source = nullptr;
    if (layer.property) {
        const auto found = std::ranges::find(properties, *layer.property, &TileProperty::name);
        if (found != properties.end())
            source = &*found;
    }
    // Two labels may give one identifier ("a b", "a-b"): they are told apart
    // within the layer.
    std::set<std::string> identifiers;
    Json values = array();
    // A label "3" becomes the identifier "_3", since an identifier does not start with a digit.
    // The fallback "v3" is for a label that is empty or has no ASCII letter or digit at all.
    for (int64_t value = 1; value <= largest; ++value) {
        const std::string number = std::to_string(value);
        std::string fallback = "v";
        fallback += number;
        const std::string label = source ? source->label(value) : number;
        // Colours go round: value 1 has the first one, and the value just past the end of the list
        // has the first one again.
        values.push_back({
            { "value", value },
            { "identifier", MapExport::ldtkUniqueIdentifier(label, fallback, identifiers) },
            { "color", colourText(MapExport::valueColours[size_t(value - 1) % MapExport::valueColours.size()]) },
            { "tile", nullptr },
            { "groupUid", 0 },
        });
    }
    return std::pair { std::move(*resolved), std::move(values) };
}

// The top-left pixel of a tile in its tile set's picture. A graphic far
// outside any picture must not overflow; it is refused before export, but
// this stays safe for any number.
std::pair<int64_t, int64_t> tileOriginOf(int64_t tile, int64_t columns, int64_t cellSize)
{
    // The divisor below is thus never 0. Without columns the tiles count as one endless row: x
    // grows with the tile and y stays 0.
    const int64_t k = std::max<int64_t>(columns, 1);
    const auto scaled = [&](int64_t cells) {
        int64_t out = 0;
        // On overflow the result stops at the limit on the side of the true product: the largest
        // number when both factors have the same sign, else the smallest.
        if (__builtin_mul_overflow(cells, cellSize, &out))
            return (cells < 0) == (cellSize < 0) ? std::numeric_limits<int64_t>::max()
                                                 : std::numeric_limits<int64_t>::min();
        return out;
    };
    // Tile 10 in a picture of 4 columns with cells of 16 pixels is in column 2 of row 2, so its
    // origin is 32, 32.
    return { scaled(columns < 1 ? tile : tile % k), scaled(columns < 1 ? 0 : tile / k) };
}

// The filled cells of a tiles layer.
size_t filledCells(const MapCellList* cells)
{
    // Only sizes the text's reserve in ldtk(). A layer without a cell list counts as having none
    // filled.
    size_t count = 0;
    if (cells)
        cells->forEachLeaf([&](const auto& leaf) {
            count += size_t(std::ranges::count_if(leaf, [](const auto& entry) { return entry.has_value(); }));
        });
    return count;
}

// "gridTiles" of a tiles layer: an object a filled cell (keys a, d, f, px,
// src, t); false when it was stopped.
bool writeGridTiles(json::Writer& out, const MapCellList* cells, int64_t width, const MapExport::LdtkTileset& tileset,
    int64_t tileSize, jsontext::Pace& pace)
{
    // The walk over the leaves has no way out from inside, so after a stop this flag makes the
    // callback return at once for each leaf still to come.
    bool going = true;
    const auto pair = [&](int64_t a, int64_t b) {
        out.beginArray();
        out.integer(a);
        out.integer(b);
        out.endArray();
    };
    out.beginArray();
    if (cells) {
        size_t at = 0;
        cells->forEachLeaf([&](const auto& leaf) {
            if (!going)
                return;
            for (const auto& entry : leaf) {
                // Counts empty cells too, so it is the cell's number in the map, row by row. In a
                // map 5 cells wide, cell 7 is in column 2 of row 1.
                const size_t index = at++;
                // step() returns false only at the element where it looks at the stop and true
                // again right after it. Combining it with the old flag keeps that one false;
                // calling step() first keeps the count right.
                going = pace.step() && going;
                if (!entry)
                    continue;
                const int64_t column = int64_t(index) % width;
                const int64_t row = int64_t(index) / width;
                const auto [sourceX, sourceY] = tileOriginOf(entry->tile(), tileset.columns, tileSize);
                out.beginObject();
                out.member("a", int64_t(1));
                out.key("d");
                out.beginArray();
                out.integer(int64_t(index));
                out.endArray();
                // Bit 0 mirrors left to right and bit 1 top to bottom, so both together give 3. A
                // rotation is not expressed here; ldtkRefusal() is what reports cells that have
                // one.
                out.member("f", int64_t((entry->mirrorX() ? 1 : 0) + (entry->mirrorY() ? 2 : 0)));
                out.key("px");
                // ldtk() has already multiplied the map's full width and height by the tile size
                // without overflow, and these products are smaller.
                pair(column * tileSize, row * tileSize);
                out.key("src");
                pair(sourceX, sourceY);
                out.member("t", entry->tile());
                out.endObject();
            }
        });
    }
    // Closed after a stop as well, but the caller then drops the text.
    out.endArray();
    return going;
}

// Writes the object `held` member by member in its (sorted) order; where
// `splice` writes a member's value itself (it returns true, or false to stop
// the text), that value is not the one held.
template <class Splice> bool writeMembers(json::Writer& out, const Json& held, Splice splice)
{
    out.beginObject();
    for (const auto& [key, value] : held.items()) {
        out.key(key);
        // The key is already written, so a splice that returns true must have written exactly one
        // value. An empty result means it wrote nothing and the held value follows. False leaves
        // the object open, so the text is of no use after it.
        const std::optional<bool> spliced = splice(key);
        if (!spliced)
            out.value(value);
        else if (!*spliced)
            return false;
    }
    out.endObject();
    return true;
}

Json header()
{
    return {
        { "fileType", "LDtk Project JSON" },
        { "app", "LDtk" },
        { "appVersion", MapExport::ldtkVersion },
        { "appAuthor", "Sebastien 'deepnight' Benard" },
        { "doc", "https://ldtk.io/json" },
        { "schema", "https://ldtk.io/files/JSON_SCHEMA.json" },
        { "url", "https://ldtk.io" },
    };
}

} // namespace

// Gives a version 4 UUID: 32 hexadecimal digits in groups of 8, 4, 4, 4 and 12. ldtk() uses it
// when the caller gives no maker.
std::string MapExport::randomIid()
{
    std::random_device device;
    std::uniform_int_distribution<int> nibble(0, 15);
    std::string out;
    for (int i = 0; i < 32; ++i) {
        int value = nibble(device);
        if (i == 12)
            value = 4;
        // The first digit of the fourth group carries the UUID variant in its top two bits, so it
        // is one of 8, 9, a and b. A drawn 6 keeps its low bits, 2, and becomes a.
        if (i == 16)
            value = 8 | (value & 3);
        // The position counts digits, not characters, so the hyphens already written do not shift
        // it.
        if (i == 8 || i == 12 || i == 16 || i == 20)
            out += '-';
        out += "0123456789abcdef"[value];
    }
    return out;
}

// "Cave 2" gives "Cave_2" and "2nd" gives "_2nd". The fallback is taken without being cleaned, so
// it has to be a valid identifier itself, apart from a leading digit.
std::string MapExport::ldtkIdentifier(std::string_view text, std::string_view fallback)
{
    std::string out;
    out.reserve(text.size());
    // One "_" for each character that is not a lone ASCII letter or digit: an
    // accented letter, however it is written, or a carriage return with its
    // line feed.
    for (std::string_view character : textCharacters(text)) {
        const char c = character[0];
        const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        // The length is checked as well as the first byte: a plain "e" followed by a combining
        // accent is one character that starts with a letter, and must still become "_".
        out += character.size() == 1 && letterOrDigit ? c : '_';
    }
    if (std::ranges::all_of(out, [](char c) { return c == '_'; }))
        out = std::string(fallback);
    // Comes after the fallback is chosen, so that a fallback starting with a digit gets its "_" as
    // well.
    if (!out.empty() && out[0] >= '0' && out[0] <= '9')
        out.insert(out.begin(), '_');
    return out;
}

std::string MapExport::ldtkUniqueIdentifier(
    std::string_view text, std::string_view fallback, std::set<std::string>& used)
{
    // The name is cleaned before it is compared, because different texts can meet only afterwards:
    // "a b" and "a-b" both give "a_b", and the second becomes "a_b_2". Letter case counts, unlike
    // in ExportNameSet. Each caller chooses the set, and with it the range in which the identifier
    // is unique.
    const std::string base = ldtkIdentifier(text, fallback);
    std::string candidate = base;
    for (int64_t number = 2; used.contains(candidate); ++number)
        candidate = base + "_" + std::to_string(number);
    used.insert(candidate);
    return candidate;
}

std::pair<int64_t, int64_t> MapExport::ldtkTileOrigin(int64_t tile, int64_t columns, int64_t cellSize)
{
    return tileOriginOf(tile, columns, cellSize);
}

nlohmann::json MapExport::ldtkTileRect(int64_t tile, int64_t tilesetUid, int64_t columns, int64_t cellSize)
{
    const auto [x, y] = tileOriginOf(tile, columns, cellSize);
    return {
        { "tilesetUid", tilesetUid },
        { "x", x },
        { "y", y },
        { "w", cellSize },
        { "h", cellSize },
    };
}

// A value of 0 counts as not set, so a tile whose properties are all 0 has no entry.
std::optional<nlohmann::json> MapExport::ldtkTileCustomData(int64_t tile, const ProjectPart& part)
{
    Json data = Json::object();
    for (const auto& property : part.properties)
        if (const int64_t value = property.value(tile); value != 0)
            data[property.name] = value;
    if (data.empty())
        return std::nullopt;
    // The custom data is a string that itself holds JSON, such as {"solid":1}. Dumping throws on a
    // property name that is not valid UTF-8, and the tile then goes without an entry.
    try {
        return Json { { "tileId", tile }, { "data", data.dump() } };
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

MapExport::LdtkTileset MapExport::ldtkTilesetDefinition(const ProjectPart& part, std::string_view fileName,
    int64_t fallbackCellSize, int64_t& nextUid, std::set<std::string>& tilesetIdentifiers)
{
    const PixelDocument& document = part.document;
    LdtkTileset out;
    out.cellSize = document.format.mode.patternSize().value_or(fallbackCellSize);
    // Kept apart from the cell size that is written, only so that the divisions below never divide
    // by 0.
    const int64_t cell = std::max<int64_t>(out.cellSize, 1);
    // Only whole cells count: a picture of 130 by 40 pixels with cells of 16 has 8 columns and 2
    // rows, so 16 tiles.
    out.columns = std::max<int64_t>(document.format.width, 0) / cell;
    const int64_t rows = std::max<int64_t>(document.format.height, 0) / cell;
    out.tileCount = out.columns * rows;
    // Advances the caller's counter, so the order in which tile sets are made decides their uids.
    out.uid = nextUid++;

    // Only tiles that some property gives a value can have custom data.
    size_t valued = 0;
    // The longest list of values bounds the loop below. With 256 tiles and lists of 10 and 40
    // values, only tiles 0 to 39 are looked at.
    for (const auto& property : part.properties)
        valued = std::max(valued, property.values.size());
    Json customData = array();
    for (int64_t tile = 0; tile < std::min(out.tileCount, int64_t(valued)); ++tile)
        if (auto entry = ldtkTileCustomData(tile, part))
            customData.push_back(std::move(*entry));

    // "relPath" is the bare file name, which works because the pictures are returned as files of
    // the same export. It has to be the name that was claimed, not the part's own.
    out.definition = {
        { "__cWid", out.columns },
        { "__cHei", rows },
        // Two parts whose names give one identifier are told apart.
        { "identifier", ldtkUniqueIdentifier(part.name, "Tiles", tilesetIdentifiers) },
        { "uid", out.uid },
        { "relPath", fileName },
        { "embedAtlas", nullptr },
        { "pxWid", document.format.width },
        { "pxHei", document.format.height },
        { "tileGridSize", out.cellSize },
        { "spacing", 0 },
        { "padding", 0 },
        { "tags", array() },
        { "tagsSourceEnumUid", nullptr },
        { "enumTags", array() },
        { "customData", std::move(customData) },
        { "savedSelections", array() },
        { "cachedPixelData", nullptr },
    };
    return out;
}

// Returns the sentence to show the user, or nothing when no tile is rotated. It counts the cells
// of all tiles layers, so the message gives the total for the map.
std::optional<std::string> MapExport::ldtkRefusal(const ProjectMap& map)
{
    int64_t rotated = 0;
    for (size_t index = 0; index < map.layers.size(); ++index) {
        if (map.layers[index].kind != MapLayer::Kind::tiles)
            continue;
        if (const auto* cells = mapcells::cellsOf(map, int64_t(index)))
            cells->forEachLeaf([&](const auto& leaf) {
                // Empty cells hold no entry, so the entry is tested before its rotation is read.
                rotated += std::ranges::count_if(leaf, [](const auto& entry) { return entry && entry->rotate(); });
            });
    }
    if (rotated == 0)
        return std::nullopt;
    return map.name + " cannot be exported to LDtk. LDtk does not rotate tiles, and " + std::to_string(rotated)
        + (rotated == 1 ? " cell is rotated." : " cells are rotated.");
}

// Works in two passes. The first goes through the layers from the top, takes the uids and
// identifiers and builds the JSON without its long lists. The second writes that JSON and puts
// each list in its place. Nothing after the first pass may take a uid, because the definitions and
// "nextUid" are settled by then. Any failure or stop returns an error and no files.
std::expected<std::vector<ExportFile>, MapExport::ExportError> MapExport::ldtk(const ProjectMap& map,
    const ProjectPart& tiles, const ProjectPart* sprites, const LdtkIidMaker& iid, const ExportProgress& progress,
    std::stop_token stop)
{
    // Asked before the pictures are encoded, so that an export stopped at once does no work.
    if (stop.stop_requested())
        return std::unexpected(ExportError { ExportError::Kind::cancelled, 0, 0, 0, 0 });
    const auto patternSize = tiles.document.format.mode.patternSize();
    if (!patternSize)
        return std::unexpected(ExportError::noTiles());
    const int64_t tileSize = *patternSize;
    // Later lines read storageCells() without a test and multiply cells by the tile size; both
    // rest on this check having passed.
    int64_t pixelWidth = 0, pixelHeight = 0;
    if (!map.storageCells() || __builtin_mul_overflow(map.width, tileSize, &pixelWidth)
        || __builtin_mul_overflow(map.height, tileSize, &pixelHeight))
        return std::unexpected(tooLarge(map));
    auto tilePicture = patternsPNG(tiles.document);
    if (!tilePicture)
        return std::unexpected(ExportError::noTiles());

    // One set for all files, so a sprite part named like the tile part gets " 2" on its picture.
    // The project text is files[0], filled at the very end, and the tile picture is files[1];
    // later lines rely on both places.
    ExportNameSet names;
    std::vector<ExportFile> files;
    files.push_back({ names.claim(map.name, ".ldtk", "Map"), {} });
    files.push_back({ names.claim(tiles.name, ".png", "Tiles"), std::move(*tilePicture) });

    LdtkState state;
    // Without a maker of its own the export makes random UUIDs.
    state.iid = iid ? iid : LdtkIidMaker(randomIid);
    std::set<std::string> tilesetIdentifiers;
    const LdtkTileset tileSet
        = ldtkTilesetDefinition(tiles, files[1].name, tileSize, state.nextUid, tilesetIdentifiers);
    Json tilesets = Json::array({ tileSet.definition });

    // Stays empty without a sprite part, without a sprites layer, or when the picture cannot be
    // made. Sprite entities are then written without a tile and drawn as rectangles.
    std::optional<LdtkTileset> spriteSet;
    const bool hasSpritesLayer
        = std::ranges::any_of(map.layers, [](const MapLayer& layer) { return layer.kind == MapLayer::Kind::sprites; });
    if (sprites && hasSpritesLayer) {
        if (auto picture = patternsPNG(sprites->document)) {
            files.push_back({ names.claim(sprites->name, ".png", "Sprites"), std::move(*picture) });
            // Its name is read from the file just added, because claim() may have changed it.
            // Sharing the counter and the identifier set with the first tile set keeps the two
            // apart.
            spriteSet = ldtkTilesetDefinition(*sprites, files.back().name, tileSize, state.nextUid, tilesetIdentifiers);
            tilesets.push_back(spriteSet->definition);
        }
    }

    // A tile or graphic past its set's patterns would show another set's
    // tile, or none, where the map editor shows nothing.
    if (auto checked
        = checkPatterns(map, tileSet.tileCount, spriteSet ? std::optional(spriteSet->tileCount) : std::nullopt);
        !checked)
        return std::unexpected(checked.error());

    // The cells of the tiles and values layers and the entities of the items
    // are written straight into the text, as the lists of their layer
    // instances. First every layer's definition and instance is made without
    // them, and every item's entity type and fields registered, so that the
    // uids and identifiers come in the order of the layers, top layer first;
    // the lists follow as the text is written.
    size_t listed = 0;
    // Only these lists call step(), so items are left out of the total. For 10000 elements,
    // progress is told at 4096 and 8192, as about 0.41 and 0.82.
    for (const MapLayer& layer : map.layers)
        if (layer.kind == MapLayer::Kind::tiles || layer.kind == MapLayer::Kind::values)
            listed += *map.storageCells();
    jsontext::Pace pace(listed, progress, stop);
    struct Lists {
        // The layer's place in the map, needed because this list runs the other way round.
        size_t index = 0;
        // Filled for a values layer only, and held from the first pass until the text is written.
        std::vector<int64_t> values;
        // Kept so that an item is written with the same tile set and sizes as it was registered
        // with.
        LdtkEntityLayer entityLayer;
    };
    // By layer instance, top layer first.
    std::vector<Lists> lists;
    lists.reserve(map.layers.size());

    const int64_t levelUid = state.takeUid();
    Json layerDefinitions = array();
    Json layerInstances = array();
    // Tests before it counts down, as the index has no sign: three layers give 2, 1, 0, and a map
    // without layers never enters the loop.
    for (size_t index = map.layers.size(); index-- > 0;) {
        const MapLayer& layer = map.layers[index];
        const int64_t uid = state.takeUid();
        // One entry for each turn, as with the instance pushed at the end, so the same position in
        // both lists means the same layer.
        Lists& made = lists.emplace_back();
        made.index = index;
        Json intGridValues = array();
        switch (layer.kind) {
        case MapLayer::Kind::values: {
            auto grid = intGrid(map, index, tiles.properties);
            if (!grid)
                return std::unexpected(grid.error());
            made.values = std::move(grid->first);
            intGridValues = std::move(grid->second);
            break;
        }
        case MapLayer::Kind::tiles: break;
        case MapLayer::Kind::objects:
        case MapLayer::Kind::sprites: {
            LdtkEntityLayer& entityLayer = made.entityLayer;
            // Objects show tiles of the tile part; the lines below change the tile set to the
            // sprite part's for a sprites layer, or to none when there is no such set.
            entityLayer = { layer.kind, tileSet, tileSize, tileSize };
            if (layer.kind == MapLayer::Kind::sprites) {
                entityLayer.tileset = spriteSet;
                // The entities are the size the sprite part is cut at.
                if (spriteSet)
                    entityLayer.entitySize = spriteSet->cellSize;
            }
            // Called for what it leaves in the state; the entity it returns is not needed yet. The
            // first item of a type decides how its definition looks, so the order of the items
            // matters.
            if (layer.items)
                layer.items->forEachChunk([&](std::span<const MapItem> chunk) {
                    for (const MapItem& item : chunk)
                        ldtkEntityType(item, entityLayer, state);
                });
            break;
        }
        }
        // After the entities, so that an entity definition takes a name first.
        const std::string identifier = ldtkUniqueIdentifier(layer.name, typeName(layer.kind), state.identifiers);
        const bool tilesLayer = layer.kind == MapLayer::Kind::tiles;
        // The path is the claimed file name, the same one the tile set's definition holds.
        auto layerMade = layerJson(map, layer, uid, levelUid, identifier, tileSize,
            tilesLayer ? std::optional(tileSet.uid) : std::nullopt,
            tilesLayer ? std::optional(files[1].name) : std::nullopt, state);
        if (layer.kind == MapLayer::Kind::values)
            layerMade.definition["doc"] = intGridNote;
        layerMade.definition["intGridValues"] = std::move(intGridValues);
        // Written in their place as the text is.
        layerMade.instance["intGridCsv"] = nullptr;
        // The keys have to stay even though their values are not used: writeMembers() goes through
        // the keys of the held object, and a list whose key is missing would never be written.
        layerMade.instance["gridTiles"] = nullptr;
        layerMade.instance["entityInstances"] = nullptr;
        layerDefinitions.push_back(std::move(layerMade.definition));
        layerInstances.push_back(std::move(layerMade.instance));
    }

    // "layerInstances" is null for the same reason as the lists above: the key marks the place
    // where the instances are written. The identifier needs no set of used ones, as the export has
    // a single level.
    Json level {
        { "identifier", ldtkIdentifier(map.name, "Level") },
        { "iid", state.iid() },
        { "uid", levelUid },
        { "worldX", 0 },
        { "worldY", 0 },
        { "worldDepth", 0 },
        { "pxWid", pixelWidth },
        { "pxHei", pixelHeight },
        { "__bgColor", "#000000" },
        { "bgColor", "#000000" },
        { "useAutoIdentifier", false },
        { "bgRelPath", nullptr },
        { "bgPos", nullptr },
        { "bgPivotX", 0.5 },
        { "bgPivotY", 0.5 },
        { "__smartColor", "#7F7F7F" },
        { "__bgPos", nullptr },
        { "externalRelPath", nullptr },
        { "fieldInstances", array() },
        { "layerInstances", nullptr },
        { "__neighbours", array() },
    };
    // Moves the entity definitions out of the state, so it must come after every item has been
    // registered. Writing an item later only looks its type up and no longer adds to this list.
    Json definitions {
        { "layers", std::move(layerDefinitions) },
        { "entities", std::move(state.entities) },
        { "tilesets", std::move(tilesets) },
        { "enums", array() },
        { "externalEnums", array() },
        { "levelFields", array() },
    };
    // "nextUid" is read here, after the last uid was taken, so it lies past all of them. "levels"
    // is null until the writing below puts the level in its place.
    Json project {
        { "__header__", header() },
        { "iid", state.iid() },
        { "jsonVersion", ldtkVersion },
        { "appBuildId", 473702 },
        { "nextUid", state.nextUid },
        { "identifierStyle", "Free" },
        { "toc", array() },
        { "worldLayout", "Free" },
        { "worldGridWidth", pixelWidth },
        { "worldGridHeight", pixelHeight },
        { "defaultLevelWidth", pixelWidth },
        { "defaultLevelHeight", pixelHeight },
        { "defaultPivotX", 0 },
        { "defaultPivotY", 0 },
        { "defaultGridSize", tileSize },
        { "defaultEntityWidth", tileSize },
        { "defaultEntityHeight", tileSize },
        { "bgColor", "#40465B" },
        { "defaultLevelBgColor", "#000000" },
        { "minifyJson", false },
        { "externalLevels", false },
        { "exportTiled", false },
        { "simplifiedExport", false },
        { "imageExportMode", "None" },
        { "exportLevelBg", true },
        { "pngFilePattern", nullptr },
        { "backupOnSave", false },
        { "backupLimit", 10 },
        { "backupRelPath", nullptr },
        { "levelNamePattern", "%world_Level_%idx" },
        { "tutorialDesc", nullptr },
        { "customCommands", array() },
        { "flags", array() },
        { "defs", std::move(definitions) },
        { "levels", nullptr },
        { "worlds", array() },
        { "dummyWorldIid", state.iid() },
    };

    // Everything but the lists is written as held, keys sorted, and freed
    // without the library's destructor, which needs memory to free.
    const json::Owned projectValue(std::move(project));
    const json::Owned levelValue(std::move(level));
    const json::Owned instanceValues(std::move(layerInstances));
    json::Writer out(json::Writer::Layout::pretty);
    // About the bytes the lists take, set aside once so that the text is
    // never moved as it grows: a value's line, a filled cell's object at the
    // depth of its list (about 340), an item's entity with its name.
    size_t estimate = 0;
    // Only a reserve: a wrong guess costs memory or a move of the text, never its content. A
    // hundred filled cells set aside 40000 bytes.
    for (size_t index = 0; index < map.layers.size(); ++index) {
        const MapLayer& layer = map.layers[index];
        if (layer.kind == MapLayer::Kind::values)
            estimate += *map.storageCells() * 16;
        else if (layer.kind == MapLayer::Kind::tiles)
            estimate += filledCells(mapcells::cellsOf(map, int64_t(index))) * 400;
        else if (layer.items)
            estimate += layer.items->size() * 1024;
    }
    out.reserve(estimate);
    // Writes one layer instance. All three lists are present for every kind of layer; those that
    // do not belong to its kind come out as empty arrays.
    const auto writeLists = [&](const Json& instance, const Lists& made) {
        const MapLayer& layer = map.layers[made.index];
        return writeMembers(out, instance, [&](std::string_view key) -> std::optional<bool> {
            if (key == "intGridCsv") {
                // For layers of other kinds there are no values, and the array is empty. A stop
                // leaves it open, which does no harm because the text is then dropped.
                out.beginArray();
                for (const int64_t value : made.values) {
                    out.integer(value);
                    if (!pace.step())
                        return false;
                }
                out.endArray();
                return true;
            }
            if (key == "gridTiles") {
                if (layer.kind != MapLayer::Kind::tiles) {
                    out.beginArray();
                    out.endArray();
                    return true;
                }
                // The returned bool becomes a result that is present even when false, so a stop
                // ends the text and is not taken for "write the held value".
                return writeGridTiles(
                    out, mapcells::cellsOf(map, int64_t(made.index)), map.width, tileSet, tileSize, pace);
            }
            if (key == "entityInstances") {
                out.beginArray();
                // Items do not call step(), so a stop asked for during this loop is noticed by a
                // later list or by the check after the writing.
                if (layer.kind == MapLayer::Kind::objects || layer.kind == MapLayer::Kind::sprites) {
                    if (layer.items)
                        layer.items->forEachChunk([&](std::span<const MapItem> chunk) {
                            for (const MapItem& item : chunk)
                                writeLdtkEntity(out, item, made.entityLayer, state);
                        });
                }
                out.endArray();
                return true;
            }
            return std::nullopt;
        });
    };
    // A text that cannot be encoded as JSON shows up as an exception while it is written, and is
    // returned as an error of its own kind.
    try {
        // The calls are nested as the text is: project, level, layer instance. A false from the
        // innermost one passes through each of them and ends the writing.
        const bool written = writeMembers(out, projectValue, [&](std::string_view key) -> std::optional<bool> {
            if (key != "levels")
                return std::nullopt;
            out.beginArray();
            const bool levelWritten
                = writeMembers(out, levelValue, [&](std::string_view levelKey) -> std::optional<bool> {
                      if (levelKey != "layerInstances")
                          return std::nullopt;
                      out.beginArray();
                      // Instances and lists were filled in the same turns of the layer loop, so
                      // one position serves both.
                      for (size_t at = 0; at < lists.size(); ++at)
                          if (!writeLists(instanceValues[at], lists[at]))
                              return false;
                      out.endArray();
                      return true;
                  });
            // Closed whether or not the level was finished; the result below tells which it was.
            out.endArray();
            return levelWritten;
        });
        // The stop is asked for once more, because step() looks only at every 4096th element: a
        // small map can be written to its end without ever looking.
        if (!written || stop.stop_requested())
            return std::unexpected(ExportError { ExportError::Kind::cancelled, 0, 0, 0, 0 });
        // Set last, so the project file has its text only once all of it was written.
        files[0].data = out.takeText();
    } catch (const Json::exception&) {
        return std::unexpected(ExportError { ExportError::Kind::unencodable, 0, 0, 0, 0 });
    }
    return files;
}

} // namespace pixmoor
