/*
 * Checks the LDtk project that MapExport::ldtk writes by building small maps in memory, exporting
 * them and reading the first file back as JSON. Tests of refusals and file lists use the plain
 * result of exported, while tests of the content use project, which parses it. Many expected
 * numbers rest on one running uid count: tile sets first, then the level, then the layers from the
 * top, with entity and field uids taken when an item first needs them. Adding a tile set, layer or
 * item to a test therefore shifts the uids after it. Only the sample test writes to disk, and only
 * when its environment variable is set.
 */
#include "exports/LdtkExport.hpp"
#include "formats/project/ProjectPart.hpp"
#include "maps/ProjectMap.hpp"
#include "maps/TileProperty.hpp"
#include "BlankParts.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace pixmoor;
using nlohmann::json;
using Error = MapExport::ExportError;

namespace {

// Works on a copy, because the tests swap an item in a layer by reading it, changing the graphic
// and setting the whole item again.
MapItem ldtkWithGraphic(MapItem item, int64_t graphic)
{
    item.graphic = graphic;
    return item;
}

// Rotation is the one flip LDtk cannot show, so it comes last and is off by default. A tile number
// that TileEntry::make does not accept throws here, in value().
TileEntry ldtkEntry(int64_t tile, bool mirrorX = false, bool mirrorY = false, bool rotate = false)
{
    return TileEntry::make(tile, 0, mirrorX, mirrorY, rotate, false).value();
}

using pixmoor::support::part;

// A tiles4 part of 64 × 32 pixels: 8 columns and 4 rows of 8-pixel tiles.
ProjectPart tilePart()
{
    // Its 32 tiles are numbered 0 to 31 in rows of 8. Tile 13 is thus in column 5, row 1, and is
    // cut at 40, 8 in the picture.
    return part("Tiles", TargetMode::tiles4, 64, 32);
}

// A new map starts with a tiles layer of its own. It is removed so that layer index 0 is the first
// layer a test adds, and so that uids start with that layer.
ProjectMap emptyMap(std::string name, int64_t width, int64_t height)
{
    ProjectMap map(std::move(name), width, height, "Tiles", std::nullopt);
    map.layers.clear();
    return map;
}

// Items have pixel positions, so the layer has no cells and its size is 0 by 0.
MapLayer itemsLayer(std::string name, MapLayer::Kind kind, std::vector<MapItem> items)
{
    MapLayer layer(std::move(name), kind, 0, 0);
    layer.items = std::move(items);
    return layer;
}

// Numbered iids, so that a test can tell them apart.
MapExport::LdtkIidMaker counter()
{
    // The count lives in the returned function, so each export that asks for a new counter starts
    // again at "iid-0".
    return [next = 0]() mutable { return "iid-" + std::to_string(next++); };
}

// Hands back the refusal as it is, so that a test can look at the error; project below turns one
// into a test failure instead.
std::expected<std::vector<ExportFile>, Error> exported(
    const ProjectMap& map, const ProjectPart& tiles, const ProjectPart* sprites = nullptr)
{
    return MapExport::ldtk(map, tiles, sprites, counter());
}

// ADD_FAILURE is used because the ASSERT macros can only leave a function that returns nothing.
// After a refusal the caller goes on with a null document.
json project(const ProjectMap& map, const ProjectPart& tiles, const ProjectPart* sprites = nullptr)
{
    auto files = exported(map, tiles, sprites);
    if (!files) {
        ADD_FAILURE() << MapExport::description(files.error());
        return {};
    }
    return json::parse(files->front().data.begin(), files->front().data.end());
}

// The reference points into the given document, which must outlive it.
json& level(json& document)
{
    return document["levels"][0];
}

// Definitions keep their name under "identifier" and instances under "__identifier". The key can
// also be another text field, such as "__value".
std::vector<std::string> identifiers(const json& list, const char* key = "identifier")
{
    std::vector<std::string> out;
    for (const auto& element : list)
        out.push_back(element[key]);
    return out;
}

// The graphic comes before the position, here as in MapItem: 5, 20, 12 is graphic 5 at 20, 12.
MapItem item(std::string name, std::string type, int64_t graphic = 0, int64_t x = 0, int64_t y = 0,
    std::map<std::string, std::string> properties = {})
{
    return MapItem { std::move(name), std::move(type), graphic, x, y, std::move(properties) };
}

} // namespace

// The smallest usual export: a project file and one tile set picture. The uids run 1 for the tile
// set, 2 for the level and 3 for the layer, so the next free one is 4.
TEST(LdtkExport, OneTilesLayerOverATilePart)
{
    ProjectMap map("Level 1", 10, 6, "Tiles", std::nullopt);
    map.layers[0].name = "Ground";
    auto files = exported(map, tilePart());
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 2u);
    EXPECT_EQ((*files)[0].name, "Level 1.ldtk");
    EXPECT_EQ((*files)[1].name, "Tiles.png");
    EXPECT_EQ((*files)[1].data, MapExport::patternsPNG(tilePart().document));

    const std::string text((*files)[0].data.begin(), (*files)[0].data.end());
    auto document = json::parse(text);
    // Pretty-printed with sorted keys.
    EXPECT_EQ(text, document.dump(2));

    const json& tileset = document["defs"]["tilesets"][0];
    EXPECT_EQ(tileset["uid"], 1);
    EXPECT_EQ(tileset["__cWid"], 8);
    EXPECT_EQ(tileset["__cHei"], 4);
    EXPECT_EQ(tileset["tileGridSize"], 8);
    EXPECT_EQ(tileset["relPath"], "Tiles.png");
    EXPECT_EQ(tileset["identifier"], "Tiles");
    EXPECT_EQ(level(document)["uid"], 2);
    EXPECT_EQ(level(document)["identifier"], "Level_1");
    // Level sizes are in pixels: 10 by 6 cells of 8 pixels are 80 by 48.
    EXPECT_EQ(level(document)["pxWid"], 80);
    EXPECT_EQ(level(document)["pxHei"], 48);
    // The pivot has to be written with a decimal point, since a whole number would read back as
    // another JSON type.
    EXPECT_TRUE(level(document)["bgPivotX"].is_number_float());
    const json& layer = document["defs"]["layers"][0];
    EXPECT_EQ(layer["uid"], 3);
    EXPECT_EQ(layer["identifier"], "Ground");
    EXPECT_EQ(layer["type"], "Tiles");
    EXPECT_EQ(layer["tilesetDefUid"], 1);
    const json& instance = level(document)["layerInstances"][0];
    EXPECT_EQ(instance["__tilesetRelPath"], "Tiles.png");
    EXPECT_EQ(instance["layerDefUid"], 3);
    EXPECT_EQ(instance["levelId"], 2);
    // A layer without filled cells has an empty list, not null.
    EXPECT_EQ(instance["gridTiles"], json::array());
    EXPECT_EQ(document["nextUid"], 4);
    EXPECT_EQ(document["jsonVersion"], "1.5.3");
    EXPECT_EQ(document["defaultGridSize"], 8);

    // Every iid distinct: project, dummy world, level, layer.
    std::set<std::string> iids { document["iid"], document["dummyWorldIid"], level(document)["iid"], instance["iid"] };
    // A set drops duplicates, so four entries mean that no two iids are equal.
    EXPECT_EQ(iids.size(), 4u);
}

// The map keeps its bottom layer first and LDtk its top layer first, so definitions and instances
// are both reversed. C takes uid 3, B takes 4 and A takes 5.
TEST(LdtkExport, LayersTopFirstWithUidsInThatOrder)
{
    auto map = emptyMap("M", 2, 2);
    for (const char* name : { "A", "B", "C" })
        map.layers.emplace_back(name, MapLayer::Kind::tiles, 2, 2);
    auto document = project(map, tilePart());
    EXPECT_EQ(identifiers(document["defs"]["layers"]), (std::vector<std::string> { "C", "B", "A" }));
    EXPECT_EQ(
        identifiers(level(document)["layerInstances"], "__identifier"), (std::vector<std::string> { "C", "B", "A" }));
    EXPECT_EQ(document["defs"]["layers"][0]["uid"], 3);
    EXPECT_EQ(document["defs"]["layers"][2]["uid"], 5);
    EXPECT_EQ(document["nextUid"], 6);

    // No layers: only the tile set and the level.
    document = project(emptyMap("M", 2, 2), tilePart());
    EXPECT_EQ(document["defs"]["layers"], json::array());
    EXPECT_EQ(level(document)["layerInstances"], json::array());
    EXPECT_EQ(document["nextUid"], 3);
}

// The cells are set out of order but listed by cell number, row times width plus column: 0, then 1
// * 10 + 2 = 12, then 2 * 10 + 3 = 23. The flip value adds 1 for left to right and 2 for top to
// bottom, so a tile mirrored both ways has 3.
TEST(LdtkExport, GridTilesPlaceAndFlipTheirTiles)
{
    ProjectMap map("M", 10, 3, "Tiles", std::nullopt);
    map.setEntry(ldtkEntry(13), 0, 2, 1);
    map.setEntry(ldtkEntry(13, true, true), 0, 3, 2);
    map.setEntry(ldtkEntry(1, true), 0, 0, 0);
    auto document = project(map, tilePart());
    const json& tiles = level(document)["layerInstances"][0]["gridTiles"];
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0]["f"], 1);
    EXPECT_EQ(tiles[1], json::parse(R"({"px": [16, 8], "src": [40, 8], "t": 13, "d": [12], "a": 1, "f": 0})"));
    EXPECT_EQ(tiles[2]["f"], 3);
    EXPECT_EQ(tiles[2]["d"], json::array({ 23 }));
}

// Each case is a text, its fallback and the result. What a reader sees as one character, if not an
// ASCII letter, digit or underscore, becomes one underscore, however many bytes it has; a line
// break of two characters counts as one too. A leading digit gets an underscore in front, and a
// text that comes down to underscores alone gives way to the fallback.
TEST(LdtkExport, IdentifierRule)
{
    const std::vector<std::tuple<std::string, std::string, std::string>> cases {
        { "Level 1", "Level", "Level_1" },
        { "123", "Tiles", "_123" },
        { "\xC3\x89t\xC3\xA9 2", "Tiles", "_t__2" }, // Été 2
        { "a\r\nb", "X", "a_b" },
        { "a\nb", "X", "a_b" },
        { "Ete\xCC\x81", "X", "Et_" }, // a combining accent joins its letter
        { "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"
          "1",
            "X", "_1" }, // a thumb with its skin tone
        { "a\xFF", "X", "a_" },
        { "!?", "Tiles", "Tiles" },
        { "___", "v1", "v1" },
        { "", "Level", "Level" },
        { "7", "v7", "_7" },
        { "Walls_2", "Tiles", "Walls_2" },
    };
    for (const auto& [text, fallback, expected] : cases)
        EXPECT_EQ(MapExport::ldtkIdentifier(text, fallback), expected) << text;

    // Each call adds its result to the set, so the calls depend on those before them. Case matters
    // here, unlike in file names: "walls" is free although "Walls" is taken.
    std::set<std::string> used;
    EXPECT_EQ(MapExport::ldtkUniqueIdentifier("Walls", "Tiles", used), "Walls");
    EXPECT_EQ(MapExport::ldtkUniqueIdentifier("Walls", "Tiles", used), "Walls_2");
    EXPECT_EQ(MapExport::ldtkUniqueIdentifier("Walls", "Tiles", used), "Walls_3");
    EXPECT_EQ(MapExport::ldtkUniqueIdentifier("walls", "Tiles", used), "walls");
    used.insert("Tiles_2");
    EXPECT_EQ(MapExport::ldtkUniqueIdentifier("Tiles", "Tiles", used), "Tiles");
    // Appended to the base, never to an earlier attempt.
    EXPECT_EQ(MapExport::ldtkUniqueIdentifier("Tiles", "Tiles", used), "Tiles_3");
}

// Names are given out from the top layer down, so "a-b", added last, keeps "a_b" and "a b" gets
// the number. The two names made of signs alone fall back to "Tiles". The tile set is called
// "Tiles" as well, but that does not count against a layer.
TEST(LdtkExport, LayerIdentifiersAreUniqueAcrossTheMap)
{
    auto map = emptyMap("M", 2, 2);
    for (const char* name : { "Walls", "Walls", "Walls", "123", "!!", "--", "a b", "a-b" })
        map.layers.emplace_back(name, MapLayer::Kind::tiles, 2, 2);
    auto document = project(map, tilePart());
    EXPECT_EQ(identifiers(document["defs"]["layers"]),
        (std::vector<std::string> { "a_b", "a_b_2", "Tiles", "Tiles_2", "_123", "Walls", "Walls_2", "Walls_3" }));
}

// An IntGrid layer defines each value from 1 up to the largest in use, with gaps filled: the
// values 0, 2 and 5 need five definitions. Value n therefore sits at index n - 1 of the list.
TEST(LdtkExport, ValuesLayersBecomeIntGrids)
{
    auto map = emptyMap("M", 3, 1);
    map.layers.emplace_back("V", MapLayer::Kind::values, 3, 1);
    map.layers[0].values = std::vector<std::optional<int64_t>> { 0, 2, 5 };
    auto document = project(map, tilePart());
    const json& values = document["defs"]["layers"][0]["intGridValues"];
    EXPECT_EQ(document["defs"]["layers"][0]["type"], "IntGrid");
    EXPECT_EQ(level(document)["layerInstances"][0]["intGridCsv"], json::array({ 0, 2, 5 }));
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(identifiers(values), (std::vector<std::string> { "_1", "_2", "_3", "_4", "_5" }));
    EXPECT_EQ(values[0], json::parse(R"({"value": 1, "identifier": "_1", "color": "#E62828", "tile": null,
        "groupUid": 0})"));
    EXPECT_EQ(values[1]["color"], "#285AE6");

    // All zeros still define value 1.
    map.layers[0].values = std::vector<std::optional<int64_t>> { 0, 0, 0 };
    EXPECT_EQ(project(map, tilePart())["defs"]["layers"][0]["intGridValues"].size(), 1u);

    // The values as they are: IntGrid values 1 to the largest; 0 and values
    // below 0 have none, as the layer's note says.
    map.layers[0].values = std::vector<std::optional<int64_t>> { -2, 0, 300 };
    // Only the largest value sets the length of the list, so 300 gives 300 definitions and -2 adds
    // none, while the grid itself still holds -2.
    document = project(map, tilePart());
    EXPECT_EQ(level(document)["layerInstances"][0]["intGridCsv"], json::array({ -2, 0, 300 }));
    const json& wide = document["defs"]["layers"][0]["intGridValues"];
    ASSERT_EQ(wide.size(), 300u);
    EXPECT_EQ(wide[0]["value"], 1);
    EXPECT_EQ(wide[299]["value"], 300);
    EXPECT_EQ(wide[299]["identifier"], "_300");
    EXPECT_EQ(wide[299]["color"], "#E6D228");
    EXPECT_EQ(document["defs"]["layers"][0]["doc"],
        "Values as the map resolves them. 0 is an empty cell; values below 0 are written as they are and have no "
        "IntGrid value.");

    // A value no project could define an IntGrid value for is refused, naming
    // the layer; below the limit nothing is refused.
    map.layers[0].values = std::vector<std::optional<int64_t>> { 1000000000000, 9, -1000000000000 };
    // One definition is written for each value up to the largest, so a huge value must be refused
    // before the list is built. The error carries the largest value and the limit, and its column
    // and row stay 0.
    const auto refused = MapExport::ldtk(map, tilePart(), nullptr, counter());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
        (Error { Error::Kind::intGridTooLarge, 1000000000000, 0, 0, MapExport::ldtkMaxIntGridValue, "M", "V", {} }));
    EXPECT_EQ(MapExport::description(refused.error()),
        "The values of layer \"V\" in map \"M\" reach 1000000000000, more than an LDtk export defines (up to 65536).");
    // The limit itself is allowed; one more is the first value refused.
    map.layers[0].values = std::vector<std::optional<int64_t>> { MapExport::ldtkMaxIntGridValue + 1, 0, 0 };
    EXPECT_FALSE(MapExport::ldtk(map, tilePart(), nullptr, counter()));
}

// A choice property's labels are indexed by value. The empty label belongs to 0, which has no
// definition, 1 is "Wall", and value 4, past the last label, falls back to its number. A flag has
// the single label "On".
TEST(LdtkExport, IntGridValuesTakeThePropertyLabels)
{
    auto tiles = tilePart();
    tiles.properties = { TileProperty("solid", TileProperty::Kind::flag),
        TileProperty("ground", TileProperty::Kind::choice, { "", "Wall", "Deep water", "Deep-water" }) };
    auto map = emptyMap("M", 3, 1);
    map.layers.emplace_back("V", MapLayer::Kind::values, 3, 1);
    map.layers[0].property = "solid";
    map.layers[0].values = std::vector<std::optional<int64_t>> { 0, 1, 0 };
    EXPECT_EQ(
        identifiers(project(map, tiles)["defs"]["layers"][0]["intGridValues"]), std::vector<std::string> { "On" });

    // Two labels of one identifier are told apart within the layer.
    map.layers[0].property = "ground";
    map.layers[0].values = std::vector<std::optional<int64_t>> { 0, 4, 0 };
    EXPECT_EQ(identifiers(project(map, tiles)["defs"]["layers"][0]["intGridValues"]),
        (std::vector<std::string> { "Wall", "Deep_water", "Deep_water_2", "_4" }));

    // A property name the part does not have gives plain numbers.
    map.layers[0].property = "missing";
    // Index 1 is value 2, which would have been "Deep_water" had the property been found.
    EXPECT_EQ(project(map, tiles)["defs"]["layers"][0]["intGridValues"][1]["identifier"], "_2");
}

// Custom data is a JSON object written as a string inside the project. It holds only the
// properties the tile has a value for, so "zero" does not show, and a tile with none gets no
// entry.
TEST(LdtkExport, TileCustomDataFromProperties)
{
    auto tiles = tilePart();
    TileProperty solid("solid", TileProperty::Kind::flag);
    solid.setValue(1, { 3 });
    TileProperty zero("zero", TileProperty::Kind::number);
    tiles.properties = { solid, zero };
    auto document = project(emptyMap("M", 1, 1), tiles);
    EXPECT_EQ(
        document["defs"]["tilesets"][0]["customData"], json::parse(R"([{"tileId": 3, "data": "{\"solid\":1}"}])"));

    TileProperty kind("kind", TileProperty::Kind::number);
    kind.setValue(2, { 3, 40 });
    tiles.properties.push_back(kind);
    // The keys are sorted by name and not by the order of the properties: "kind" was added last
    // and comes first.
    EXPECT_EQ(
        MapExport::ldtkTileCustomData(3, tiles), json::parse(R"({"tileId": 3, "data": "{\"kind\":2,\"solid\":1}"})"));
    EXPECT_EQ(MapExport::ldtkTileCustomData(0, tiles), std::nullopt);
    // Tile 40 lies past the part's 32 tiles: no entry.
    EXPECT_EQ(project(emptyMap("M", 1, 1), tiles)["defs"]["tilesets"][0]["customData"].size(), 1u);

    // A name that is not text gives no entry rather than failing the export.
    tiles.properties[2].name = "\xFF";
    // Tile 3 still has a value for "solid", but the whole entry goes when one of its names cannot
    // be written.
    EXPECT_EQ(MapExport::ldtkTileCustomData(3, tiles), std::nullopt);
}

// ldtkRefusal counts rotated cells over all layers, hidden ones included, and its message changes
// from "1 cell is" to "2 cells are". A mirrored cell does not count.
TEST(LdtkExport, RefusesRotatedCells)
{
    ProjectMap map("Castle", 3, 1, "Tiles", std::nullopt);
    map.setEntry(ldtkEntry(1, true), 0, 0, 0); // flipped left to right only
    EXPECT_EQ(MapExport::ldtkRefusal(map), std::nullopt);

    map.layers.emplace_back("Hidden", MapLayer::Kind::tiles, 3, 1);
    map.layers[1].visible = false;
    map.setEntry(ldtkEntry(1, true, false, true), 1, 2, 0); // the diagonal flip rotates
    EXPECT_EQ(MapExport::ldtkRefusal(map),
        "Castle cannot be exported to LDtk. LDtk does not rotate tiles, and 1 cell is rotated.");
    map.setEntry(ldtkEntry(2, false, false, true), 0, 1, 0);
    EXPECT_EQ(MapExport::ldtkRefusal(map),
        "Castle cannot be exported to LDtk. LDtk does not rotate tiles, and 2 cells are rotated.");
    // The export itself does not look.
    EXPECT_TRUE(exported(map, tilePart()));
}

// A part gives no tile set if its mode is not made of tiles, as with a full spectrum screen, or if
// it has no palette and so no picture. Both end in the same error.
TEST(LdtkExport, TilePartWithoutPatterns)
{
    ProjectMap map("M", 2, 2, "Tiles", std::nullopt);
    EXPECT_EQ(exported(map, part("S", TargetMode::spectrum, 256, 192)).error(), Error::noTiles());
    auto noPicture = tilePart();
    noPicture.document.palette.clear();
    EXPECT_EQ(exported(map, noPicture).error(), Error::noTiles());

    // A width of 2^62 cells times 8 pixels does not fit in 64 bits. The height of 0 keeps the
    // number of cells at 0, so only the size in pixels can be what is refused.
    ProjectMap wide("M", int64_t(1) << 62, 0, "Tiles", std::nullopt);
    wide.layers.clear();
    EXPECT_EQ(exported(wide, tilePart()).error().kind, Error::Kind::mapTooLarge);
}

// Passing a sprite part is not enough: without a sprites layer there are two files and the level
// keeps uid 2. With such a layer the sprite set takes uid 2 and the level moves to 3.
TEST(LdtkExport, SpriteTileSetOnlyWhenASpritesLayerNeedsIt)
{
    const auto sprites = part("Sprites", TargetMode::sprites8, 64, 16);
    ProjectMap map("M", 2, 2, "Tiles", "Sprites");
    auto files = exported(map, tilePart(), &sprites);
    ASSERT_TRUE(files);
    EXPECT_EQ(files->size(), 2u);
    EXPECT_EQ(project(map, tilePart(), &sprites)["levels"][0]["uid"], 2);

    map.layers.push_back(itemsLayer("Actors", MapLayer::Kind::sprites, { item("a", "Enemy", 3, 4, 5) }));
    files = exported(map, tilePart(), &sprites);
    ASSERT_EQ(files->size(), 3u);
    EXPECT_EQ((*files)[2].name, "Sprites.png");
    auto document = project(map, tilePart(), &sprites);
    EXPECT_EQ(document["defs"]["tilesets"][1]["uid"], 2);
    EXPECT_EQ(document["defs"]["tilesets"][1]["tileGridSize"], 16);
    EXPECT_EQ(level(document)["uid"], 3);
    const json& actor = level(document)["layerInstances"][0]["entityInstances"][0];
    // The picture has four 16-pixel patterns in a row, so pattern 3 starts at 3 * 16 = 48.
    EXPECT_EQ(actor["__tile"], json::parse(R"({"tilesetUid": 2, "x": 48, "y": 0, "w": 16, "h": 16})"));
    EXPECT_EQ(actor["width"], 16);

    // A sprite part without a picture: no tile set, rectangles of the tile size.
    auto blank = sprites;
    // Clearing the palette takes the picture away but leaves the part in place, so the export must
    // go by the picture and not by whether a part was passed.
    blank.document.palette.clear();
    files = exported(map, tilePart(), &blank);
    EXPECT_EQ(files->size(), 2u);
    document = project(map, tilePart(), &blank);
    EXPECT_EQ(document["defs"]["tilesets"].size(), 1u);
    const json& definition = document["defs"]["entities"][0];
    EXPECT_EQ(definition["renderMode"], "Rectangle");
    EXPECT_EQ(definition["tilesetId"], nullptr);
    EXPECT_EQ(definition["tileRect"], nullptr);
    EXPECT_EQ(definition["width"], 8);
    EXPECT_EQ(level(document)["layerInstances"][0]["entityInstances"][0]["__tile"], nullptr);
    EXPECT_EQ(level(document)["layerInstances"][0]["entityInstances"][0]["height"], 8);
}

// A sprite part in a screen mode is cut at the tile size: its entities are
// that size, and their tiles are cells of that size.
TEST(LdtkEntities, SpritesTakeTheSizeTheirPartIsCutAt)
{
    // The cell size comes from the tile part here: 64 pixels cut at 8 make 8 columns, and graphic
    // 5 lies at 40, 0.
    const auto screen = part("Screen", TargetMode::nextLayer2, 64, 32);
    ProjectMap map("M", 4, 4, "Tiles", "Screen");
    map.layers.push_back(itemsLayer("Actors", MapLayer::Kind::sprites, { item("a", "Enemy", 5, 4, 5) }));
    auto document = project(map, tilePart(), &screen);
    const json& tileset = document["defs"]["tilesets"][1];
    EXPECT_EQ(tileset["tileGridSize"], 8);
    EXPECT_EQ(tileset["__cWid"], 8);
    const json& definition = document["defs"]["entities"][0];
    EXPECT_EQ(definition["width"], 8);
    EXPECT_EQ(definition["height"], 8);
    const json tile = json::parse(R"({"tilesetUid": 2, "x": 40, "y": 0, "w": 8, "h": 8})");
    EXPECT_EQ(definition["tileRect"], tile);
    const json& actor = level(document)["layerInstances"][0]["entityInstances"][0];
    EXPECT_EQ(actor["width"], 8);
    EXPECT_EQ(actor["height"], 8);
    EXPECT_EQ(actor["__tile"], tile);

    // Over 16-pixel tiles the same part is cut at 16.
    auto document16 = project(map, part("Tiles", TargetMode::sprites8, 64, 32), &screen);
    // Cut at 16 there are only 4 columns, so the same graphic 5 moves to column 1, row 1, at 16,
    // 16.
    EXPECT_EQ(document16["defs"]["entities"][0]["width"], 16);
    EXPECT_EQ(document16["defs"]["entities"][0]["tileRect"],
        json::parse(R"({"tilesetUid": 2, "x": 16, "y": 16, "w": 16, "h": 16})"));
}

// The map editor draws nothing for a tile or graphic past its part's
// patterns; in LDtk it would land on another tile set's tile, or none.
TEST(LdtkExport, RefusesTilesAndGraphicsPastTheirPatterns)
{
    // Objects are held against the 32 tiles and sprites against these 4 patterns. The map starts
    // with the last valid number of each, 31 and 3, and must pass.
    const auto sprites = part("Sprites", TargetMode::sprites8, 64, 16); // 4 patterns
    ProjectMap map("Level 1", 4, 2, "Tiles", "Sprites");
    map.layers[0].name = "Ground";
    map.setEntry(ldtkEntry(31), 0, 0, 0);
    map.layers.push_back(itemsLayer("Things", MapLayer::Kind::objects, { item("door", "Door", 31, 3, 4) }));
    map.layers.push_back(itemsLayer("Actors", MapLayer::Kind::sprites, { item("hero", "", 3, 5, 6) }));
    EXPECT_TRUE(exported(map, tilePart(), &sprites));

    // Two cells are past the end, and the one that comes first in the row is reported.
    map.setEntry(ldtkEntry(32), 0, 1, 1);
    map.setEntry(ldtkEntry(40), 0, 3, 1);
    auto refused = exported(map, tilePart(), &sprites);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Error::Kind::tilePastPatterns);
    EXPECT_EQ(MapExport::description(refused.error()),
        "Tile 32 at column 1, row 1 of layer \"Ground\" in map \"Level 1\" is past the tile part's 32 patterns.");
    // The cells are emptied again because the first problem ends the check; left in place, they
    // would hide the item errors tested next.
    map.setEntry(std::nullopt, 0, 1, 1);
    map.setEntry(std::nullopt, 0, 3, 1);

    // One number past the end and one below 0 must give the same refusal.
    for (int64_t graphic : { int64_t(32), int64_t(-1) }) {
        map.layers[1].items->set(0, ldtkWithGraphic(map.layers[1].items->at(0), graphic));
        refused = exported(map, tilePart(), &sprites);
        ASSERT_FALSE(refused) << graphic;
        EXPECT_EQ(refused.error().kind, Error::Kind::objectPastTiles);
        EXPECT_EQ(refused.error().item, "door");
    }
    // The object gets a valid tile again so that the check goes on to the sprites layer above it.
    map.layers[1].items->set(0, ldtkWithGraphic(map.layers[1].items->at(0), 0));

    // Pattern 4 is the first past the four patterns, numbered 0 to 3.
    map.layers[2].items->set(0, ldtkWithGraphic(map.layers[2].items->at(0), 4));
    refused = exported(map, tilePart(), &sprites);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Error::Kind::spritePastPatterns);
    EXPECT_EQ(refused.error().limit, 4);
    // Without a sprite tile set sprites are rectangles and show no pattern.
    EXPECT_TRUE(exported(map, tilePart()));
}

// File names must stay apart on disks that ignore case, so "set" becomes "set 2.png" beside
// "Set.png", and relPath must name the file as written. Identifiers do compare case, so "Set" and
// "set" both stay.
TEST(LdtkExport, FileNamesAreSafeAndUnique)
{
    auto tiles = part("Set", TargetMode::tiles4, 64, 32);
    auto sprites = part("set", TargetMode::sprites8, 32, 16);
    ProjectMap map("../Level/1", 2, 2, "Set", "set");
    // A sprites layer without items is enough for the sprite set to be written.
    map.layers.push_back(itemsLayer("Actors", MapLayer::Kind::sprites, {}));
    auto files = exported(map, tiles, &sprites);
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 3u);
    EXPECT_EQ((*files)[0].name, ".._Level_1.ldtk");
    EXPECT_EQ((*files)[1].name, "Set.png");
    EXPECT_EQ((*files)[2].name, "set 2.png");
    auto document = json::parse((*files)[0].data.begin(), (*files)[0].data.end());
    EXPECT_EQ(document["defs"]["tilesets"][0]["relPath"], "Set.png");
    EXPECT_EQ(document["defs"]["tilesets"][1]["relPath"], "set 2.png");
    // The top layer holds entities, which do not draw from a single tile set of the layer, so its
    // path is null.
    EXPECT_EQ(level(document)["layerInstances"][0]["__tilesetRelPath"], nullptr);
    // Two parts whose names make one identifier get two tile-set identifiers.
    EXPECT_EQ(identifiers(document["defs"]["tilesets"]), (std::vector<std::string> { "Set", "set" }));
    tiles.name = "My Set";
    sprites.name = "My-Set";
    files = exported(map, tiles, &sprites);
    // The two rules part ways here: the space and the hyphen are fine in file names, so neither
    // gets a number, but both become an underscore in identifiers, so the second one does.
    EXPECT_EQ((*files)[1].name, "My Set.png");
    EXPECT_EQ((*files)[2].name, "My-Set.png");
    document = project(map, tiles, &sprites);
    EXPECT_EQ(identifiers(document["defs"]["tilesets"]), (std::vector<std::string> { "My_Set", "My_Set_2" }));
}

// The bytes are not valid UTF-8 and JSON text has to be, so the export comes back with an error
// instead of files.
TEST(LdtkExport, NameThatIsNotTextIsRefused)
{
    ProjectMap map("M", 2, 2, "Tiles", std::nullopt);
    map.layers.push_back(itemsLayer("O", MapLayer::Kind::objects, { item("\xFF\xFE", "T") }));
    EXPECT_EQ(exported(map, tilePart()).error().kind, Error::Kind::unencodable);
}

// One item shows the whole count: tile set 1, level 2, layer 3, then the type 4 with its fields
// "name" 5 and "colour" 6, which leaves 7 as the next. Each field instance points to its
// definition through defUid.
TEST(LdtkEntities, DoorTakesUidsAfterItsLayer)
{
    auto map = emptyMap("M", 4, 4);
    map.layers.push_back(
        itemsLayer("Things", MapLayer::Kind::objects, { item("d", "Door", 0, 0, 0, { { "colour", "red" } }) }));
    auto document = project(map, tilePart());
    EXPECT_EQ(document["defs"]["tilesets"][0]["uid"], 1);
    EXPECT_EQ(level(document)["uid"], 2);
    EXPECT_EQ(document["defs"]["layers"][0]["uid"], 3);
    EXPECT_EQ(document["defs"]["layers"][0]["type"], "Entities");
    const json& door = document["defs"]["entities"][0];
    EXPECT_EQ(door["uid"], 4);
    EXPECT_EQ(door["identifier"], "Door");
    // The item's own name is written as a field too, ahead of its properties.
    EXPECT_EQ(door["fieldDefs"][0]["identifier"], "name");
    EXPECT_EQ(door["fieldDefs"][0]["uid"], 5);
    EXPECT_EQ(door["fieldDefs"][1]["identifier"], "colour");
    EXPECT_EQ(door["fieldDefs"][1]["uid"], 6);
    EXPECT_EQ(door["fieldDefs"][1], MapExport::ldtkFieldDefinition("colour", 6));
    EXPECT_TRUE(door["fillOpacity"].is_number_float());
    EXPECT_EQ(door["renderMode"], "Tile");
    EXPECT_EQ(door["tilesetId"], 1);
    EXPECT_EQ(document["nextUid"], 7);

    const json& instance = level(document)["layerInstances"][0]["entityInstances"][0];
    EXPECT_EQ(instance["defUid"], 4);
    EXPECT_EQ(instance["__identifier"], "Door");
    EXPECT_EQ(instance["fieldInstances"][1], json::parse(R"({"__identifier": "colour", "__type": "String",
        "__value": "red", "__tile": null, "defUid": 6,
        "realEditorValues": [{"id": "V_String", "params": ["red"]}]})"));
}

// Items of one type share a definition, which grows as later items bring new properties. The uids
// show the path: layer High 3, Enemy 4, "name" 5, "hp" 6, layer Low 7, then "speed" 8. A
// definition's field uids therefore need not follow each other.
TEST(LdtkEntities, TypesAreSharedAcrossLayers)
{
    auto map = emptyMap("M", 4, 4);
    map.layers.push_back(itemsLayer(
        "Low", MapLayer::Kind::objects, { item("b", "Enemy", 0, 0, 0, { { "hp", "3" }, { "speed", "1" } }) }));
    map.layers.push_back(
        itemsLayer("High", MapLayer::Kind::objects, { item("a", "Enemy", 0, 0, 0, { { "hp", "2" } }) }));
    auto document = project(map, tilePart());
    ASSERT_EQ(document["defs"]["entities"].size(), 1u);
    // High comes first: its item creates the type with name and hp; the
    // second item adds speed after Low's own uid.
    const json& enemy = document["defs"]["entities"][0];
    EXPECT_EQ(identifiers(enemy["fieldDefs"]), (std::vector<std::string> { "name", "hp", "speed" }));
    EXPECT_EQ(enemy["uid"], 4);
    EXPECT_EQ(document["defs"]["layers"][1]["uid"], 7);
    EXPECT_EQ(enemy["fieldDefs"][2]["uid"], 8);
    EXPECT_EQ(level(document)["layerInstances"][0]["entityInstances"][0]["defUid"], 4);
    EXPECT_EQ(level(document)["layerInstances"][1]["entityInstances"][0]["defUid"], 4);
    EXPECT_EQ(document["nextUid"], 9);
}

// An item without a type is filed under "Object" or "Sprite", depending on its layer's kind. Types
// are told apart by their exact text, so "Enemy" and "enemy" are two, and "Big Boss" and
// "Big-Boss" stay two although they make one identifier. Layers and entities share one set of
// identifiers.
TEST(LdtkEntities, TypeNamesAndIdentifiers)
{
    auto map = emptyMap("M", 4, 4);
    map.layers.push_back(itemsLayer("Actors", MapLayer::Kind::sprites, { item("s", "") }));
    map.layers.push_back(itemsLayer("Object", MapLayer::Kind::objects,
        { item("o", ""), item("e", "Enemy"), item("f", "enemy"), item("g", "Big Boss"), item("h", "Big-Boss") }));
    auto document = project(map, tilePart());
    EXPECT_EQ(identifiers(document["defs"]["entities"]),
        (std::vector<std::string> { "Object", "Enemy", "enemy", "Big_Boss", "Big_Boss_2", "Sprite" }));
    // The entity definition took Object before its layer.
    EXPECT_EQ(identifiers(document["defs"]["layers"]), (std::vector<std::string> { "Object_2", "Actors" }));
}

TEST(LdtkEntities, PositionsAndGrid)
{
    auto map = emptyMap("M", 4, 4);
    map.layers.push_back(
        itemsLayer("O", MapLayer::Kind::objects, { item("a", "T", 5, 20, 12), item("b", "T", 0, -3, 9) }));
    auto document = project(map, tilePart());
    const json& first = level(document)["layerInstances"][0]["entityInstances"][0];
    // The grid cell is the position divided by the tile size: 20 / 8 = 2 and 12 / 8 = 1. For the
    // second item, -3 gives column 0 and not a negative one.
    EXPECT_EQ(first["__grid"], json::array({ 2, 1 }));
    EXPECT_EQ(first["px"], json::array({ 20, 12 }));
    EXPECT_EQ(first["__worldX"], 20);
    EXPECT_EQ(first["__worldY"], 12);
    EXPECT_EQ(first["__pivot"], json::array({ 0, 0 }));
    EXPECT_EQ(first["width"], 8);
    EXPECT_EQ(first["__tile"], json::parse(R"({"tilesetUid": 1, "x": 40, "y": 0, "w": 8, "h": 8})"));
    // The definition shows the tile of the type's first item, graphic 5 at 40, 0, and not that of
    // the later item with graphic 0.
    EXPECT_EQ(document["defs"]["entities"][0]["tileRect"], first["__tile"]);
    const json& second = level(document)["layerInstances"][0]["entityInstances"][1];
    EXPECT_EQ(second["__grid"], json::array({ 0, 1 }));
    EXPECT_NE(first["iid"], second["iid"]);

    // The arguments are the graphic, the tile set's uid, the columns and the tile size.
    EXPECT_EQ(
        MapExport::ldtkTileRect(13, 1, 8, 8), json::parse(R"({"tilesetUid": 1, "x": 40, "y": 8, "w": 8, "h": 8})"));
    // Without columns, or far past the picture, nothing divides by zero or overflows.
    EXPECT_EQ(MapExport::ldtkTileRect(3, 1, 0, 8)["x"], 24);
    // With one column the row equals the graphic, and the row times 16 would overflow, so the
    // result stops at the largest number.
    EXPECT_EQ(MapExport::ldtkTileRect(INT64_MAX, 1, 1, 16)["y"], INT64_MAX);
}

// Properties are a sorted map, so fields follow the byte order of the keys and not the order
// written here: "2nd", "a", "b", then the accented letter, which has no ASCII form and falls back
// to "field". An item lists only the fields it has, while the definition collects those of both
// items.
TEST(LdtkEntities, FieldsInKeyOrderWithUniqueIdentifiers)
{
    auto map = emptyMap("M", 4, 4);
    map.layers.push_back(itemsLayer("O", MapLayer::Kind::objects,
        { item("door", "T", 0, 0, 0, { { "b", "2" }, { "a", "1" }, { "2nd", "x" }, { "\xC3\xA9", "y" } }),
            item("gate", "T", 0, 0, 0, { { "name", "kept" }, { "a b", "p" }, { "a-b", "q" } }) }));
    auto document = project(map, tilePart());
    const json& instances = level(document)["layerInstances"][0]["entityInstances"];
    EXPECT_EQ(identifiers(instances[0]["fieldInstances"], "__identifier"),
        (std::vector<std::string> { "name", "_2nd", "a", "b", "field" }));
    EXPECT_EQ(identifiers(instances[0]["fieldInstances"], "__value"),
        (std::vector<std::string> { "door", "x", "1", "2", "y" }));

    // A property called name keeps its value in a field of its own; two keys
    // of one identifier get two fields.
    EXPECT_EQ(identifiers(instances[1]["fieldInstances"], "__identifier"),
        (std::vector<std::string> { "name", "a_b", "a_b_2", "name_2" }));
    EXPECT_EQ(identifiers(instances[1]["fieldInstances"], "__value"),
        (std::vector<std::string> { "gate", "p", "q", "kept" }));
    const json& fields = document["defs"]["entities"][0]["fieldDefs"];
    EXPECT_EQ(identifiers(fields),
        (std::vector<std::string> { "name", "_2nd", "a", "b", "field", "a_b", "a_b_2", "name_2" }));
    // The fourth field of the gate is the eighth of the definition, so the two are matched by uid
    // and not by position.
    EXPECT_EQ(instances[1]["fieldInstances"][3]["defUid"], fields[7]["uid"]);
}

// Writes sample projects into the folder named by PIXMOOR_LDTK_SAMPLES, for the
// schema check (tests/exports/validate_ldtk.py); skipped without it.
TEST(LdtkSamples, WriteForSchemaCheck)
{
    // The variable is read at run time, so the samples can be asked for without building again.
    const char* folder = std::getenv("PIXMOOR_LDTK_SAMPLES");
    if (!folder)
        GTEST_SKIP() << "PIXMOOR_LDTK_SAMPLES is not set";

    auto tiles = tilePart();
    TileProperty solid("solid", TileProperty::Kind::flag);
    solid.setValue(1, { 1, 3 });
    TileProperty ground("ground", TileProperty::Kind::choice, { "", "Wall", "Deep water" });
    ground.setValue(2, { 2 });
    tiles.properties = { solid, ground };
    const auto sprites = part("Sprites", TargetMode::sprites8, 64, 32);
    const auto screenSprites = part("Screen", TargetMode::nextLayer2, 64, 32);

    // Combines the layer kinds, a mirrored cell, labelled and plain values, items with and without
    // a type, one outside the map and a property called "name", so that one file takes the schema
    // through these forms.
    ProjectMap every("Every kind", 6, 4, "Tiles", "Sprites");
    every.setEntry(ldtkEntry(3), 0, 0, 0);
    every.setEntry(ldtkEntry(5, true, true), 0, 5, 3);
    every.layers.emplace_back("Ground", MapLayer::Kind::values, 6, 4);
    every.layers[1].property = "ground";
    every.layers[1].values->at(2) = 2;
    // Values LDtk defines no IntGrid value for, and one past a byte.
    every.layers[1].values->at(3) = -2;
    every.layers[1].values->at(4) = 0;
    every.layers[1].values->at(5) = 300;
    every.layers.push_back(itemsLayer("Things", MapLayer::Kind::objects,
        { item("door", "Door", 4, 8, 8, { { "colour", "red" }, { "name", "front" } }), item("", "", 1, -3, 40) }));
    every.layers.push_back(itemsLayer("Actors", MapLayer::Kind::sprites,
        { item("hero", "", 2, 16, 0), item("foe", "Enemy", 7, 30, 12, { { "hp", "3" } }) }));
    every.layers.emplace_back("Flags", MapLayer::Kind::values, 6, 4);
    every.layers[4].property = "solid";

    // The copies differ only in name, and the name gives each sample a folder of its own; under
    // one name they would overwrite each other. What changes the output is the sprite part paired
    // with them below.
    auto rectangles = every;
    rectangles.name = "No sprite part";
    auto screen = every;
    screen.name = "Screen sprites";

    // Holds pointers only, so the maps and parts must live until the loop ends, as these locals
    // do.
    struct Sample {
        const ProjectMap* map;
        const ProjectPart* sprites;
    };
    // A single cell and no layers: the smallest project, with empty lists where the others have
    // content.
    const ProjectMap empty = emptyMap("Empty", 1, 1);
    for (const auto& [map, spritePart] : { Sample { &every, &sprites }, Sample { &rectangles, nullptr },
             Sample { &screen, &screenSprites }, Sample { &empty, nullptr } }) {
        // The samples take real UUIDs rather than the counter's short texts, as the schema check
        // reads them as a finished export.
        auto files = MapExport::ldtk(*map, tiles, spritePart, MapExport::randomIid);
        ASSERT_TRUE(files) << map->name;
        const auto subfolder = std::filesystem::path(folder) / map->name;
        // This does nothing when the folder is already there, so a second run writes over the
        // first.
        std::filesystem::create_directories(subfolder);
        for (const auto& file : *files) {
            // Binary mode keeps the PNG bytes as they are on platforms that would otherwise change
            // line ends.
            std::ofstream out(subfolder / file.name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(file.data.data()), std::streamsize(file.data.size()));
            ASSERT_TRUE(out.good()) << file.name;
        }
    }
}

// A UUID is 36 characters in groups of 8, 4, 4, 4 and 12 with hyphens between. Index 14 opens the
// third group and holds the version, 4 for a random one.
TEST(LdtkExport, RandomIidsAreDistinctUuids)
{
    const std::string first = MapExport::randomIid();
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(first[14], '4');
    EXPECT_NE(first, MapExport::randomIid());

    // An export given no maker of its own makes them.
    auto files = MapExport::ldtk(emptyMap("M", 1, 1), tilePart(), nullptr, {});
    ASSERT_TRUE(files);
    auto document = json::parse(files->front().data.begin(), files->front().data.end());
    EXPECT_EQ(document["iid"].get<std::string>().size(), 36u);
    EXPECT_NE(document["iid"], document["dummyWorldIid"]);
}
