/*
 * Checks the export of a map to Tiled: a JSON map file followed by the PNG pictures of its tile
 * sets. Most tests build parts and layers, call MapExport::tiled, then parse the first file and
 * decode or name the others. The recurring subject is the numbering of gids: the tile part starts
 * at 1, the sprite part follows when it is used, and the strip of coloured value squares comes
 * last, so each set's start depends on the pattern counts before it. Refusals are checked by
 * changing one map step by step, so the order of those changes matters.
 */
#include "exports/TiledExport.hpp"
#include "formats/project/ProjectPart.hpp"
#include "maps/ProjectMap.hpp"
#include "BlankParts.hpp"

#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace pixmoor;
using Json = nlohmann::json;
using Error = MapExport::ExportError;

namespace {

// Works on its own copy of the item, so the caller must store the result back into the layer.
MapItem tiledWithGraphic(MapItem item, int64_t graphic)
{
    item.graphic = graphic;
    return item;
}

using pixmoor::support::part;

TileEntry turned(int64_t tile, TileOrientation orientation = TileOrientation::normal)
{
    TileEntry result = TileEntry::make(tile).value();
    result.setOrientation(orientation);
    return result;
}

// The map is expected to be the first file, before any picture. An empty list or malformed JSON
// throws and so fails the test.
Json mapJson(const std::vector<ExportFile>& files)
{
    return Json::parse(files.at(0).data.begin(), files.at(0).data.end());
}

std::vector<std::string> names(const std::vector<ExportFile>& files)
{
    std::vector<std::string> result;
    for (const auto& file : files)
        result.push_back(file.name);
    return result;
}

// The result of the load is not looked at here: a failed one leaves a null image of size 0 by 0,
// which the callers' size checks catch.
QImage decoded(const ExportFile& file)
{
    QImage image;
    image.loadFromData(file.data.data(), int(file.data.size()), "PNG");
    return image;
}

// The size is 0 by 0 because these layers hold items placed by pixel, not cells.
MapLayer itemLayer(std::string name, MapLayer::Kind kind, std::vector<MapItem> items)
{
    MapLayer layer(std::move(name), kind, 0, 0);
    layer.items = std::move(items);
    return layer;
}

} // namespace

TEST(TiledFlags, EveryOrientation)
{
    using O = TileOrientation;
    using F = MapExport::TiledFlags;
    // The flags stand in the order diagonal, horizontal, vertical. Tiled applies the diagonal swap
    // first, so a quarter turn to the right is that swap followed by a horizontal flip.
    for (auto [orientation, flags] : std::initializer_list<std::pair<O, F>> {
             { O::normal, { false, false, false } },
             { O::rotate90, { true, true, false } },
             { O::rotate180, { false, true, true } },
             { O::rotate270, { true, false, true } },
             { O::flipHorizontal, { false, true, false } },
             { O::flipVertical, { false, false, true } },
             { O::flipDiagonal, { true, false, false } },
             { O::flipAntiDiagonal, { true, true, true } },
         })
        EXPECT_EQ(MapExport::tiledFlags(orientation), flags) << orientation.title();
}

TEST(TiledExport, RotatedCellAndTileSet)
{
    ProjectMap map("Level", 4, 3, "Tiles", std::nullopt);
    map.setEntry(turned(5, TileOrientation::rotate90), 0, 2, 1);
    const auto files = MapExport::tiled(map, part("Tiles", TargetMode::tiles4, 128, 64), nullptr);
    ASSERT_TRUE(files);
    EXPECT_EQ(names(*files), (std::vector<std::string> { "Level.tmj", "Tiles.png" }));
    const Json json = mapJson(*files);

    const Json& set = json["tilesets"].at(0);
    EXPECT_EQ(set["firstgid"], 1);
    EXPECT_EQ(set["columns"], 16);
    // 128 by 64 pixels in 8 by 8 tiles is 16 columns and 8 rows.
    EXPECT_EQ(set["tilecount"], 128);
    EXPECT_EQ(set["tilewidth"], 8);
    EXPECT_EQ(set["image"], "Tiles.png");
    EXPECT_FALSE(set.contains("tiles"));

    std::vector<uint32_t> data(12, 0);
    // Column 2 of row 1 in a map 4 wide is cell 1 * 4 + 2 = 6. Tile 5 becomes gid 6 because gid 0
    // means empty, and the quarter turn sets 0x80000000 (horizontal) and 0x20000000 (diagonal).
    data[6] = 6u | 0xA0000000u;
    EXPECT_EQ(json["layers"][0]["data"].get<std::vector<uint32_t>>(), data);
    EXPECT_EQ(json["layers"][0]["type"], "tilelayer");
    EXPECT_EQ(json["tilewidth"], 8);
    EXPECT_EQ(json["version"], "1.10");
    EXPECT_EQ(json["tiledversion"], "1.11.0");
    EXPECT_EQ(json["nextlayerid"], 2);
    EXPECT_EQ(json["nextobjectid"], 1);
    EXPECT_EQ(decoded(files->at(1)).size(), QSize(128, 64));

    // Sorted keys, pretty-printed.
    const std::string text(files->at(0).data.begin(), files->at(0).data.end());
    EXPECT_LT(text.find("\"compressionlevel\""), text.find("\"height\""));
    EXPECT_NE(text.find("\n  \"infinite\": false"), std::string::npos);

    map.setEntry(turned(5, TileOrientation::flipAntiDiagonal), 0, 0, 0);
    map.setEntry(turned(5, TileOrientation::rotate180), 0, 1, 0);
    const Json flipped = mapJson(*MapExport::tiled(map, part("Tiles", TargetMode::tiles4, 128, 64), nullptr));
    // The antidiagonal flip sets all three flag bits, and the half turn below sets just horizontal
    // and vertical, 0x80000000 + 0x40000000.
    EXPECT_EQ(flipped["layers"][0]["data"][0], 6u | 0xE0000000u);
    EXPECT_EQ(flipped["layers"][0]["data"][1], 6u | 0xC0000000u);
}

TEST(TiledExport, FirstgidsValuesAndTheValueStrip)
{
    // The three values set below are 2, 3 and 0, and the fourth cell stays empty, so the highest
    // value is 3 and the strip needs three squares.
    ProjectMap map("Map", 2, 2, "Tiles", "Sprites");
    map.layers.push_back(itemLayer("Sprites", MapLayer::Kind::sprites, { { "s", "", 1, 0, 0, {} } }));
    map.layers.push_back(MapLayer("Values", MapLayer::Kind::values, 2, 2));
    (*map.layers[2].values)[0] = 2;
    (*map.layers[2].values)[1] = 3;
    (*map.layers[2].values)[2] = 0;
    const auto tiles = part("Tiles", TargetMode::sprites8, 80, 64); // 5 × 4 = 20 patterns
    const auto sprites = part("Sprites", TargetMode::sprites4, 64, 48); // 4 × 3 = 12 patterns
    const auto files = MapExport::tiled(map, tiles, &sprites);
    ASSERT_TRUE(files);
    EXPECT_EQ(names(*files), (std::vector<std::string> { "Map.tmj", "Tiles.png", "Sprites.png", "Values.png" }));
    const Json json = mapJson(*files);
    const Json& sets = json["tilesets"];
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[0]["firstgid"], 1);
    // Each set starts where the one before it ends: 1 + 20 = 21 for the sprites, 21 + 12 = 33 for
    // the values.
    EXPECT_EQ(sets[1]["firstgid"], 21);
    EXPECT_EQ(sets[1]["tilecount"], 12);
    EXPECT_EQ(sets[2]["firstgid"], 33);
    EXPECT_EQ(sets[2], Json::parse(R"({"firstgid": 33, "name": "Values", "image": "Values.png", "imagewidth": 48,
        "imageheight": 16, "tilewidth": 16, "tileheight": 16, "columns": 3, "tilecount": 3, "margin": 0,
        "spacing": 0})"));
    const Json& values = json["layers"][2];
    // Square 0 of the strip stands for value 1, so value v becomes gid 33 + v - 1: 2 gives 34 and
    // 3 gives 35. Both 0 and an empty cell write gid 0.
    EXPECT_EQ(values["data"].get<std::vector<uint32_t>>(), (std::vector<uint32_t> { 34, 35, 0, 0 }));
    EXPECT_EQ(values["class"], "values");
    EXPECT_FALSE(values.contains("properties"));
    // Graphic 1 counts from the sprite set's start: 21 + 1 = 22.
    EXPECT_EQ(json["layers"][1]["objects"][0]["gid"], 22);

    const QImage strip = decoded(files->at(3));
    ASSERT_EQ(strip.size(), QSize(48, 16));
    for (int square = 0; square < 3; ++square) {
        const auto& colour = MapExport::valueColours[size_t(square)];
        // The sample point lies inside the 16 by 16 square, clear of its edges, and the first
        // colour belongs to value 1.
        EXPECT_EQ(strip.pixel(square * 16 + 7, 9), qRgb(colour[0], colour[1], colour[2])) << square;
    }

    // Without a sprites layer there is no sprite set: V follows the tile part.
    map.layers.erase(map.layers.begin() + 1);
    map.layers[1].property = "solid";
    // The sprite part is still passed in, so it is the missing layer that drops its set. The value
    // set moves from 33 to 21, and value 2 becomes gid 22.
    const Json without = mapJson(*MapExport::tiled(map, tiles, &sprites));
    EXPECT_EQ(without["tilesets"].size(), 2u);
    EXPECT_EQ(without["tilesets"][1]["firstgid"], 21);
    EXPECT_EQ(without["layers"][1]["data"][0], 22);
    EXPECT_EQ(without["layers"][1]["properties"],
        Json::parse(R"([{"name": "property", "type": "string", "value": "solid"}])"));

    // All values 0: no value set and no strip, zeros written.
    map.layers[1].values->assign(0, map.layers[1].values->size(), 0);
    const auto zeros = MapExport::tiled(map, tiles, &sprites);
    EXPECT_EQ(names(*zeros), (std::vector<std::string> { "Map.tmj", "Tiles.png" }));
    EXPECT_EQ(mapJson(*zeros)["layers"][1]["data"].get<std::vector<uint32_t>>(), std::vector<uint32_t>(4, 0));
}

TEST(TiledExport, ObjectsAndSprites)
{
    ProjectMap map("Map", 4, 4, "Tiles", std::nullopt);
    map.layers[0].locked = true;
    // The numbers of an item are its graphic, x and y. The door's properties are given as b, a to
    // show that the export sorts them.
    map.layers.push_back(itemLayer("Things", MapLayer::Kind::objects,
        { { "door", "exit", 4, 8, 0, { { "b", "2" }, { "a", "1" } } }, { "key", "", 0, 0, 0, {} },
            { "key", "", 1, 0, 0, {} } }));
    map.layers.push_back(itemLayer("Enemies", MapLayer::Kind::sprites, { { "bat", "", 3, 5, 6, {} } }));
    map.layers.back().visible = false;
    map.layers.push_back(itemLayer("More", MapLayer::Kind::objects, { { "a", "", 0, 0, 0, {} } }));
    const auto tiles = part("Tiles", TargetMode::sprites8, 64, 32);

    // No sprite part: sprites take the tile size and carry no gid.
    const Json json = mapJson(*MapExport::tiled(map, tiles, nullptr));
    EXPECT_EQ(json["layers"][0]["locked"], true);
    // The locked key is written for a locked layer and left out otherwise.
    EXPECT_FALSE(json["layers"][1].contains("locked"));
    EXPECT_EQ(json["layers"][2]["visible"], false);
    EXPECT_EQ(json["layers"][2]["id"], 3);
    const Json& door = json["layers"][1]["objects"][0];
    // Tiled places an object that shows a tile by its bottom left corner, so y is 0 + 16, the
    // item's top plus the tile height. Graphic 4 becomes gid 5.
    EXPECT_EQ(door, Json::parse(R"({"id": 1, "name": "door", "type": "exit", "x": 8, "y": 16, "width": 16,
        "height": 16, "rotation": 0, "visible": true, "gid": 5, "properties": [
        {"name": "a", "type": "string", "value": "1"}, {"name": "b", "type": "string", "value": "2"}]})"));
    EXPECT_FALSE(json["layers"][1]["objects"][1].contains("properties"));
    const Json& bat = json["layers"][2]["objects"][0];
    // Object ids run on through all layers: the three things take 1 to 3, the bat 4 and the item
    // of the last layer 5, which leaves 6 as the next free id.
    EXPECT_EQ(bat["id"], 4);
    EXPECT_EQ(bat["y"], 6 + 16);
    EXPECT_EQ(bat["width"], 16);
    EXPECT_FALSE(bat.contains("gid"));
    EXPECT_EQ(json["layers"][3]["objects"][0]["id"], 5);
    EXPECT_EQ(json["nextobjectid"], 6);
    EXPECT_EQ(json["layers"][2]["draworder"], "index");

    // A tiles4 sprite part whose picture cannot be made: its set is left out,
    // its objects still move down by its own size, without a gid.
    auto sprites = part("Sprites", TargetMode::tiles4, 32, 32);
    // An empty palette is what makes the picture fail. For the sprite part this is tolerated,
    // whereas a tile part in the same state stops the whole export.
    sprites.document.palette.clear();
    const auto files = MapExport::tiled(map, tiles, &sprites);
    ASSERT_TRUE(files);
    EXPECT_EQ(files->size(), 2u);
    const Json unpictured = mapJson(*files)["layers"][2]["objects"][0];
    // The height added is now the sprite part's own 8, not the 16 of the tile part.
    EXPECT_EQ(unpictured["y"], 6 + 8);
    EXPECT_EQ(unpictured["height"], 8);
    EXPECT_FALSE(unpictured.contains("gid"));
}

TEST(TiledExport, TilePropertiesAndEmptyMaps)
{
    auto tiles = part("Tiles", TargetMode::tiles4, 32, 8);
    TileProperty solid("solid", TileProperty::Kind::flag);
    solid.values = { 0, 1, 0, 0 };
    TileProperty zero("zero", TileProperty::Kind::number);
    zero.values = { 0, 0, 0 };
    TileProperty kind("kind", TileProperty::Kind::choice, { "a", "b", "c" });
    kind.values = { 0, 2, 0, 1, 7 }; // the fifth value lies past the part's four patterns
    tiles.properties = { solid, zero, kind };

    ProjectMap map("Empty", 1, 1, "Tiles", std::nullopt);
    map.layers.clear();
    const auto files = MapExport::tiled(map, tiles, nullptr);
    ASSERT_TRUE(files);
    EXPECT_EQ(files->size(), 2u);
    const Json json = mapJson(*files);
    EXPECT_EQ(json["layers"], Json::array());
    EXPECT_EQ(json["nextlayerid"], 1);
    EXPECT_EQ(json["nextobjectid"], 1);
    // Tiles are listed by their index within the set, not by gid, and only when some property is
    // not 0. Tiles 0 and 2 are therefore missing, as is the property zero, and the fifth value of
    // kind is dropped. The properties of a tile keep the part's order instead of being sorted.
    EXPECT_EQ(json["tilesets"][0]["tiles"], Json::parse(R"([
        {"id": 1, "properties": [{"name": "solid", "type": "int", "value": 1}, {"name": "kind", "type": "int", "value": 2}]},
        {"id": 3, "properties": [{"name": "kind", "type": "int", "value": 1}]}])"));
}

TEST(TiledExport, RefusesWhatItCannotShow)
{
    ProjectMap map("Level 1", 2, 1, "Tiles", std::nullopt);
    // A nextLayer2 picture is a whole screen without tile patterns, so there is nothing to build a
    // tile set from.
    EXPECT_EQ(
        MapExport::tiled(map, part("Screen", TargetMode::nextLayer2, 256, 192), nullptr).error(), Error::noTiles());
    auto unpictured = part("Tiles", TargetMode::tiles4, 16, 8);
    unpictured.document.palette.clear();
    EXPECT_EQ(MapExport::tiled(map, unpictured, nullptr).error(), Error::noTiles());

    // Tile 2 of a part of two patterns would land in the next set, or in none.
    const auto tiles = part("Tiles", TargetMode::tiles4, 16, 8);
    map.setEntry(turned(1), 0, 0, 0);
    EXPECT_TRUE(MapExport::tiled(map, tiles, nullptr));
    map.setEntry(turned(2), 0, 1, 0);
    // The limit here is the number of patterns, 2, so the last tile allowed is 1. The tilemap
    // export's range error gives the highest tile instead.
    EXPECT_EQ(MapExport::tiled(map, tiles, nullptr).error(),
        (Error { Error::Kind::tilePastPatterns, 2, 1, 0, 2, "Level 1", "Tiles", {} }));
    // Puts the cell back in range, so that the refusals below come from the layers added next and
    // not from this tile.
    map.setEntry(turned(1), 0, 1, 0);

    // Sprite graphics past the sprite part's patterns.
    const auto sprites = part("Sprites", TargetMode::sprites8, 32, 16);
    map.layers.push_back(itemLayer("Enemies", MapLayer::Kind::sprites, { { "bat", "", 2, 0, 0, {} } }));
    EXPECT_EQ(MapExport::tiled(map, tiles, &sprites).error().kind, Error::Kind::spritePastPatterns);
    map.layers.back().items->set(0, tiledWithGraphic(map.layers.back().items->at(0), 1));
    EXPECT_TRUE(MapExport::tiled(map, tiles, &sprites));

    // Values whose picture cannot be made are refused rather than written
    // pointing at a set that is not there, or past the gids.
    map.layers.push_back(MapLayer("Values", MapLayer::Kind::values, 2, 1));
    (*map.layers.back().values)[0] = int64_t(1) << 40;
    const auto refused = MapExport::tiled(map, tiles, &sprites);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Error::Kind::valuesTooLarge);
    // Each square is as wide as a tile, 8 pixels here, so the highest value is the widest strip
    // divided by 8. Larger tiles lower this limit.
    EXPECT_EQ(refused.error().limit, MapExport::maxValueStripWidth / 8);
    EXPECT_EQ(MapExport::description(refused.error()),
        "The values of map \"Level 1\" reach 1099511627776, more than the exported values picture can show (up to "
        "131072).");
    (*map.layers.back().values)[0] = MapExport::maxValueStripWidth / 8;
    // The limit itself is still accepted. The direct calls below show that one square more gives
    // no picture, and neither does a strip of no squares.
    EXPECT_TRUE(MapExport::tiled(map, tiles, &sprites));
    EXPECT_EQ(MapExport::valueStripPNG(MapExport::maxValueStripWidth / 8 + 1, 8), std::nullopt);
    EXPECT_EQ(MapExport::valueStripPNG(0, 8), std::nullopt);

    // A name that is not UTF-8 cannot be written into the map.
    (*map.layers.back().values)[0] = 1;
    // The value was set back to 1 just before, which leaves the name as the one thing to refuse.
    map.layers[0].name = "\xff";
    EXPECT_EQ(MapExport::tiled(map, tiles, &sprites).error().kind, Error::Kind::unencodable);
}

TEST(TiledExport, FileNamesAreSafeAndUnique)
{
    ProjectMap map("../Level", 1, 1, "Values", "Values");
    // A sprites layer without items is enough to bring in the sprite set.
    map.layers.push_back(itemLayer("S", MapLayer::Kind::sprites, {}));
    map.layers.push_back(MapLayer("V", MapLayer::Kind::values, 1, 1));
    (*map.layers.back().values)[0] = 1;
    const auto tiles = part("Values", TargetMode::tiles4, 8, 8);
    const auto sprites = part("values", TargetMode::sprites8, 16, 16);
    const auto files = MapExport::tiled(map, tiles, &sprites);
    ASSERT_TRUE(files);
    // The slash becomes an underscore, so the name cannot point into another folder. Names are
    // compared without regard to case, because some file systems treat Values.png and values.png
    // as one file: the sprite picture takes the number 2, and the strip, finding both "Values" and
    // "Values 2" in use, takes 3.
    EXPECT_EQ(
        names(*files), (std::vector<std::string> { ".._Level.tmj", "Values.png", "values 2.png", "Values 3.png" }));
    const Json json = mapJson(*files);
    // The map must refer to the names after numbering, or Tiled would load the wrong picture for a
    // set.
    EXPECT_EQ(json["tilesets"][0]["image"], "Values.png");
    EXPECT_EQ(json["tilesets"][1]["image"], "values 2.png");
    EXPECT_EQ(json["tilesets"][2]["image"], "Values 3.png");
    EXPECT_EQ(json["tilesets"][1]["name"], "values"); // the set keeps the part's own name
}
