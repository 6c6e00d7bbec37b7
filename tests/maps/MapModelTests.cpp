/*
 * Checks the map model from a single packed tile cell up to a whole map written to JSON and read
 * back. Cells pack into 24-bit integers, layers hold optional lists of cells, values or items, and
 * a map's validity depends on its size and on each layer holding the right list with the right
 * length. Reading and validity are separate steps: the reader refuses text of the wrong shape,
 * while isValid() judges the sizes and storage that were read. The tests share no state, and the
 * table-driven ones build a fresh map for each row. Small helpers near the top turn text or
 * hand-made JSON into maps or failures.
 */
#include "document/Json.hpp"
#include "maps/ProjectMap.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <unordered_set>

using namespace pixmoor;
using Json = nlohmann::json;

namespace {

// The failure a map's JSON text raises inside the reader, with its context text.
JsonDecodeFailure readFailure(const Json& value)
{
    // Goes through decodeValue, which throws the whole failure, because decodeJson hands back just
    // the JsonError and the context text would be lost.
    try {
        json::decodeValue<ProjectMap>(value);
    } catch (const JsonDecodeFailure& failure) {
        return failure;
    }
    // Reached when nothing was thrown. ADD_FAILURE marks the test as failed but carries on, which
    // a helper with a return value needs, since the fatal gtest macros work only in functions
    // returning void.
    ADD_FAILURE() << "the map was read";
    return {};
}

// The string_view parameter keeps a literal as text to be parsed. A Json value built from the same
// literal would instead be one JSON string.
std::expected<ProjectMap, JsonError> fromText(std::string_view text)
{
    return decodeJson<ProjectMap>(text);
}

// Wraps any JSON as the cell list of a 1 × 1 map with one tiles layer. The list is not compared
// with the size, so callers can pass bad cells, or a longer list if they also change the width.
Json mapWithCells(Json cells)
{
    return Json { { "name", "M" }, { "width", 1 }, { "height", 1 },
        { "layers",
            Json::array({ Json { { "name", "T" }, { "kind", "tiles" }, { "visible", true }, { "locked", false },
                { "cells", std::move(cells) } } }) } };
}

} // namespace

// ---- Tile entries ----------------------------------------------------------

TEST(TileEntry, PacksEachFieldIntoItsOwnBits)
{
    // Tile 5 fills the low 16 bits, palette offset 3 starts at bit 16 and sets bits 16 and 17,
    // mirrorY is bit 21 and belowULA is bit 23. The clear bits 20 and 22 belong to mirrorX and
    // rotate.
    auto entry = TileEntry::make(5, 3, false, true, false, true);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->packed(), 0xA30005); // bits 0, 2, 16, 17, 21, 23
    auto back = TileEntry::fromPacked(0xA30005);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *entry);
    EXPECT_EQ(back->tile(), 5);
    EXPECT_EQ(back->paletteOffset(), 3);
    EXPECT_FALSE(back->mirrorX());
    EXPECT_TRUE(back->mirrorY());
    EXPECT_FALSE(back->rotate());
    EXPECT_TRUE(back->belowULA());
}

TEST(TileEntry, LargestPackedCellRoundTrips)
{
    // 16777215 is 2^24 - 1, so all 24 bits are set and each field must come back at its maximum.
    auto entry = TileEntry::fromPacked(16777215);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->tile(), 65535);
    EXPECT_EQ(entry->paletteOffset(), 15);
    EXPECT_TRUE(entry->mirrorX() && entry->mirrorY() && entry->rotate() && entry->belowULA());
    EXPECT_EQ(entry->packed(), 16777215);
    EXPECT_EQ(TileEntry::make(65535, 15, true, true, true, true), *entry);

    // Packed 0 is a real entry for tile 0 with no flags. It differs from an empty cell, which is a
    // missing entry and is stored as null.
    auto zero = TileEntry::fromPacked(0);
    ASSERT_TRUE(zero);
    EXPECT_EQ(*zero, TileEntry());
    EXPECT_EQ(zero->tile(), 0);
    EXPECT_FALSE(zero->mirrorX() || zero->mirrorY() || zero->rotate() || zero->belowULA());
}

TEST(TileEntry, PackedIntegersOutsideTwentyFourBitsAreRefused)
{
    struct Case {
        int64_t packed;
        const char* text;
    };
    // Masking to 24 bits would hide these: 16777216 would become 0, and -1 would become 16777215,
    // the largest legal entry. The error has to keep the full 64-bit value so that its text names
    // the number that was given.
    for (auto c : { Case { 16777216, "tile entry 16777216 out of range" }, Case { -3, "tile entry -3 out of range" },
             Case { -1, "tile entry -1 out of range" },
             Case { std::numeric_limits<int64_t>::min(), "tile entry -9223372036854775808 out of range" } }) {
        auto entry = TileEntry::fromPacked(c.packed);
        ASSERT_FALSE(entry) << c.packed;
        EXPECT_EQ(entry.error().value, c.packed);
        EXPECT_EQ(description(entry.error()), c.text);
    }
}

TEST(TileEntry, FieldsThatDoNotFitTheirBitsAreRefusedWhenMade)
{
    // 65536 is one past the 16 bits of the tile number.
    EXPECT_FALSE(TileEntry::make(65536));
    EXPECT_FALSE(TileEntry::make(-1));
    // An offset of 16 shifted to bit 16 would land on bit 20, the mirrorX flag, so it has to be
    // refused and not packed.
    EXPECT_FALSE(TileEntry::make(0, 16));
    EXPECT_FALSE(TileEntry::make(0, -1));
    EXPECT_TRUE(TileEntry::make(65535, 15));

    auto entry = *TileEntry::make(7, 2, true);
    // The with... calls return a changed copy or nothing and leave the entry itself alone, which
    // is why the later comparisons still start from tile 7, offset 2, mirrored.
    EXPECT_FALSE(entry.withTile(65536));
    EXPECT_FALSE(entry.withPaletteOffset(16));
    // A refused change leaves nothing half-applied; an accepted one keeps the other fields.
    EXPECT_EQ(entry.withTile(9), TileEntry::make(9, 2, true));
    EXPECT_EQ(entry.withPaletteOffset(15), TileEntry::make(7, 15, true));

    // Unlike the with... calls, the flag setters change the entry in place. They return no result
    // to test, as a flag fits its bit whatever its value.
    entry.setRotate(true);
    entry.setMirrorX(false);
    // Tile 7, offset 2 at bit 16 and rotate at bit 22 give 7 + 131072 + 4194304 = 4325383; the
    // mirrorX bit set by make is gone again.
    EXPECT_EQ(entry.packed(), 7 | 2 << 16 | 1 << 22);
}

TEST(TileEntry, EqualEntriesHashAlike)
{
    // The two equal entries must collapse into one, which needs equal hashes as well as equality.
    // The mirrored entry differs by one flag and stays separate, leaving two.
    std::unordered_set<TileEntry> set { *TileEntry::make(1), *TileEntry::make(1), *TileEntry::make(1, 0, true) };
    EXPECT_EQ(set.size(), 2u);
}

// ---- Validity -----------------------------------------------------------------

namespace {

// Bit flags for which optional lists a layer gets. The enum is unscoped so that a table row can
// write cells | values and store the result as a plain unsigned.
enum Storage : unsigned { noStorage = 0, cells = 1, values = 2, items = 4 };

struct ValidityCase {
    // Becomes part of the gtest test name, so it must be unique in the table and use just letters
    // and digits.
    const char* name;
    MapLayer::Kind kind;
    unsigned storage;
    int64_t count; // entries of cells or values
    bool valid;
};

// Fills the fields one by one, because the MapLayer constructor gives a layer exactly the storage
// of its kind and could not produce the wrong combinations the table needs.
MapLayer layerWith(MapLayer::Kind kind, unsigned storage, int64_t count)
{
    MapLayer layer;
    layer.name = "L";
    layer.kind = kind;
    if (storage & cells)
        layer.cells.emplace(static_cast<size_t>(count));
    if (storage & values)
        layer.values.emplace(static_cast<size_t>(count));
    // The item list is created empty and takes no notice of count: items are not tied to the
    // number of cells.
    if (storage & items)
        layer.items.emplace();
    return layer;
}

class MapValidity : public testing::TestWithParam<ValidityCase> { };

} // namespace

TEST_P(MapValidity, EachKindHoldsExactlyItsOwnStorage)
{
    auto c = GetParam();
    // 3 × 2 makes 6 the one correct length for cells and values in the table.
    ProjectMap map("M", 3, 2, "Tiles", std::nullopt);
    // Replaces the tiles layer that the constructor adds, so the layer under test is the map's
    // sole layer at first.
    map.layers = { layerWith(c.kind, c.storage, c.count) };
    EXPECT_EQ(map.isValid(), c.valid);
    // A valid first layer does not hide a broken second one.
    map.layers.insert(map.layers.begin(), MapLayer("Base", MapLayer::Kind::tiles, 3, 2));
    EXPECT_EQ(map.isValid(), c.valid);
}

// Each kind is tried with its own list, without it, and with lists of other kinds. A wrong extra
// list makes the layer invalid even when the right one is complete, as in tilesAlsoValues with 6
// of each.
INSTANTIATE_TEST_SUITE_P(Table, MapValidity,
    testing::Values(ValidityCase { "tilesWithCells", MapLayer::Kind::tiles, cells, 6, true },
        ValidityCase { "tilesShortCells", MapLayer::Kind::tiles, cells, 5, false },
        ValidityCase { "tilesLongCells", MapLayer::Kind::tiles, cells, 7, false },
        ValidityCase { "tilesWithoutCells", MapLayer::Kind::tiles, noStorage, 0, false },
        ValidityCase { "tilesAlsoValues", MapLayer::Kind::tiles, cells | values, 6, false },
        ValidityCase { "tilesAlsoItems", MapLayer::Kind::tiles, cells | items, 6, false },
        ValidityCase { "tilesWithValues", MapLayer::Kind::tiles, values, 6, false },
        ValidityCase { "valuesWithValues", MapLayer::Kind::values, values, 6, true },
        ValidityCase { "valuesShort", MapLayer::Kind::values, values, 5, false },
        ValidityCase { "valuesAlsoCells", MapLayer::Kind::values, values | cells, 6, false },
        ValidityCase { "valuesAlsoItems", MapLayer::Kind::values, values | items, 6, false },
        ValidityCase { "valuesWithCells", MapLayer::Kind::values, cells, 6, false },
        ValidityCase { "objectsWithItems", MapLayer::Kind::objects, items, 0, true },
        ValidityCase { "objectsWithoutItems", MapLayer::Kind::objects, noStorage, 0, false },
        ValidityCase { "objectsAlsoCells", MapLayer::Kind::objects, items | cells, 6, false },
        ValidityCase { "objectsAlsoValues", MapLayer::Kind::objects, items | values, 6, false },
        ValidityCase { "spritesWithItems", MapLayer::Kind::sprites, items, 0, true },
        ValidityCase { "spritesWithoutItems", MapLayer::Kind::sprites, noStorage, 0, false },
        ValidityCase { "spritesAlsoCells", MapLayer::Kind::sprites, items | cells, 6, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProjectMap, SizesBelowOneOrPastSixtyFourBitsAreInvalid)
{
    ProjectMap map;
    map.name = "M";
    // Both sides have to be tested on their own: -3 × -2 gives 6, a positive product from an
    // impossible size.
    struct Size {
        int64_t width, height;
        bool valid;
    };
    // 2^32, the smallest power of two whose square no longer fits in 64 bits.
    constexpr int64_t big = int64_t(1) << 32;
    // A stored map keeps its size: the new-map sheet's 1024 is no limit here.
    for (auto s : { Size { 1, 1, true }, Size { 1024, 1024, true }, Size { 0, 5, false }, Size { 5, 0, false },
             Size { -3, -2, false }, Size { 2000, 1, true }, Size { 1, 1025, true },
             // 2^32 × 2^32 wraps to 0 in 64 bits and would match an empty list.
             Size { big, big, false }, Size { std::numeric_limits<int64_t>::max(), 2, false } }) {
        map.width = s.width;
        map.height = s.height;
        // The layers are removed first so that this check judges the size alone; the list from the
        // previous round would otherwise decide the result.
        map.layers.clear();
        EXPECT_EQ(map.isValid(), s.valid) << s.width << " x " << s.height << " without layers";
        // An empty tiles layer never matches: no valid size has zero cells, and
        // no product may wrap around to zero.
        map.layers = { MapLayer("T", MapLayer::Kind::tiles, 0, 0) };
        EXPECT_FALSE(map.isValid()) << s.width << " x " << s.height << " with an empty tiles layer";
    }
}

TEST(ProjectMap, TilemapColumnsOfAnyValueKeepTheMapValid)
{
    ProjectMap map("M", 2, 2, std::nullopt, std::nullopt);
    // With no stored column count the map answers 40. Once a value is set, it is returned
    // unchanged, even zero or a negative one.
    EXPECT_EQ(map.tilemapColumnCount(), 40);
    for (int64_t columns : { int64_t(40), int64_t(80), int64_t(1), int64_t(0), int64_t(-40), int64_t(1025),
             std::numeric_limits<int64_t>::max() }) {
        map.tilemapColumns = columns;
        EXPECT_TRUE(map.isValid()) << columns;
        EXPECT_EQ(map.tilemapColumnCount(), columns);
    }
}

TEST(ProjectMap, StorageBeyondMemoryIsRefusedWithAClearError)
{
    EXPECT_EQ(ProjectMap::storageCells(2000, 3), size_t(6000));
    // A side of zero or below counts as no cells and is not an error; the error is kept for sizes
    // that are too large.
    EXPECT_EQ(ProjectMap::storageCells(0, 5), size_t(0));
    EXPECT_EQ(ProjectMap::storageCells(-4, 5), size_t(0));
    // 8192 × 8192, or 67108864 cells, is still accepted, while one more column in the next cases
    // is refused.
    EXPECT_EQ(ProjectMap::storageCells(8192, 8192), size_t(8192) * 8192);
    // The last two products would wrap in 64 bits: 2^32 × 2^32 to 0, and the largest value × 2 to
    // -2. Either could slip under a limit tested after multiplying.
    for (auto [width, height] : { std::pair { int64_t(8193), int64_t(8192) }, { int64_t(1) << 32, int64_t(1) << 32 },
             { std::numeric_limits<int64_t>::max(), int64_t(2) } }) {
        auto cells = ProjectMap::storageCells(width, height);
        ASSERT_FALSE(cells) << width << " x " << height;
        EXPECT_EQ(cells.error(), (MapSizeError { width, height }));
    }
    EXPECT_EQ(
        description(MapSizeError { 100000, 100000 }), "A map of 100000 × 100000 cells is too large to hold in memory.");

    // A new layer of such a size is refused instead of failing an allocation;
    // item layers hold no cells and are always made.
    EXPECT_EQ(MapLayer::make("V", MapLayer::Kind::values, 100000, 100000).error(), (MapSizeError { 100000, 100000 }));
    EXPECT_TRUE(MapLayer::make("O", MapLayer::Kind::objects, 100000, 100000));
    auto layer = MapLayer::make("T", MapLayer::Kind::tiles, 2000, 2);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->cells->size(), 4000u);
}

TEST(ProjectMap, NewMapHasOneEmptyTilesLayer)
{
    ProjectMap map("Level", 4, 3, "Tiles", std::nullopt);
    ASSERT_EQ(map.layers.size(), 1u);
    const auto& layer = map.layers[0];
    EXPECT_EQ(layer.name, "Tiles");
    EXPECT_EQ(layer.kind, MapLayer::Kind::tiles);
    EXPECT_TRUE(layer.visible);
    EXPECT_FALSE(layer.locked);
    ASSERT_TRUE(layer.cells);
    EXPECT_EQ(layer.cells->size(), 12u);
    // all_of is also true for an empty list, so the size check before it is what proves there are
    // 12 empty cells.
    EXPECT_TRUE(std::ranges::all_of(*layer.cells, [](const auto& cell) { return !cell; }));
    EXPECT_FALSE(layer.values || layer.items || layer.property || layer.source);
    EXPECT_EQ(map.tilePart, "Tiles");
    EXPECT_FALSE(map.spritePart || map.target || map.tiles512 || map.tilemapColumns);
    EXPECT_TRUE(map.isValid());
}

TEST(MapLayer, NewLayerHoldsExactlyTheStorageOfItsKind)
{
    MapLayer values("Values", MapLayer::Kind::values, 10, 8);
    ASSERT_TRUE(values.values);
    EXPECT_EQ(values.values->size(), 80u);
    EXPECT_FALSE(values.cells || values.items || values.property || values.source);
    // The argument is the number of cells the map expects, here 10 × 8.
    EXPECT_TRUE(values.holdsStorageOfKind(80));

    MapLayer sprites("Sprites", MapLayer::Kind::sprites, 10, 8);
    ASSERT_TRUE(sprites.items);
    // An item layer holds a list that exists but is empty. A missing list would make the layer
    // invalid.
    EXPECT_TRUE(sprites.items->empty());
    EXPECT_FALSE(sprites.cells || sprites.values);

    // A size outside the contract gives no cells instead of a wrapped-around count.
    MapLayer huge("T", MapLayer::Kind::tiles, int64_t(1) << 32, int64_t(1) << 32);
    EXPECT_TRUE(huge.cells->empty());
    EXPECT_TRUE(MapLayer("T", MapLayer::Kind::tiles, -3, 4).cells->empty());
}

// ---- Cell access ----------------------------------------------------------------

TEST(ProjectMap, CellAccessIsRowMajorAndIgnoresCellsOutsideTheMap)
{
    // Layer 0 is the tiles layer made by the constructor and layer 1 is the values layer added
    // next.
    ProjectMap map("M", 3, 2, std::nullopt, std::nullopt);
    map.layers.push_back(MapLayer("V", MapLayer::Kind::values, 3, 2));
    auto entry = *TileEntry::make(9, 1);

    // Column 2 of row 1 in a map 3 wide is index 2 + 1 × 3 = 5, the last cell.
    map.setEntry(entry, 0, 2, 1);
    EXPECT_EQ(map.entry(0, 2, 1), entry);
    EXPECT_EQ((*map.layers[0].cells)[5], entry); // c + r × width
    // Column 3 of row 0 would give index 3, which lies inside the list but is the first cell of
    // row 1. Column and row must therefore be checked before the index is formed.
    EXPECT_FALSE(map.entry(0, 3, 0)); // column == width
    EXPECT_FALSE(map.entry(0, 0, -1));
    EXPECT_FALSE(map.entry(1, 0, 0)); // a values layer has no cells
    EXPECT_FALSE(map.entry(7, 0, 0)); // no such layer

    // A full copy, so the comparison after the four refused writes covers every layer and not just
    // the cells aimed at.
    auto before = map;
    map.setEntry(entry, 0, -1, 0);
    map.setEntry(entry, 0, 0, 2);
    map.setEntry(entry, 1, 0, 0);
    map.setEntry(entry, 9, 0, 0);
    EXPECT_EQ(map, before);

    map.setEntry(std::nullopt, 0, 2, 1);
    EXPECT_FALSE(map.entry(0, 2, 1));
}

TEST(ProjectMap, CellAccessOnAShortCellListStaysInsideTheList)
{
    ProjectMap map("M", 3, 2, std::nullopt, std::nullopt);
    // The map still claims 3 × 2 cells but the list has 4. Cell (2, 1) is inside the map, yet its
    // index 5 is past the list's end, so the list length needs its own check.
    map.layers[0].cells->resize(4);
    EXPECT_FALSE(map.isValid());
    EXPECT_FALSE(map.entry(0, 2, 1));
    // The write is dropped; it must not grow the list to make room.
    map.setEntry(TileEntry(), 0, 2, 1);
    EXPECT_EQ(map.layers[0].cells->size(), 4u);
}

// ---- Stored form ----------------------------------------------------------------

TEST(ProjectMapJson, FullMapRoundTripsWithItsStoredKeys)
{
    ProjectMap map("Level 1", 2, 1, "Tiles", "Sprites");
    map.target = MapTarget::layer2;
    map.tiles512 = false;
    map.tilemapColumns = 80;
    map.setEntry(*TileEntry::make(5, 3, false, true, false, true), 0, 1, 0);
    MapLayer values("Solid", MapLayer::Kind::values, 2, 1);
    (*values.values)[0] = -7;
    values.property = "solid";
    values.source = "Tiles";
    values.locked = true;
    map.layers.push_back(values);
    MapLayer sprites("Sprites", MapLayer::Kind::sprites, 2, 1);
    sprites.visible = false;
    // The empty hp value must survive as an empty string and not be left out.
    sprites.items->push_back(MapItem { "Hero", "player", 3, -4, 20, { { "speed", "2" }, { "hp", "" } } });
    map.layers.push_back(sprites);

    Json stored = map;
    // 10682373 is 0xA30005, the packed form of the entry set above; the untouched first cell is
    // written as null.
    EXPECT_EQ(stored["layers"][0]["cells"], Json::parse("[null, 10682373]"));
    EXPECT_EQ(stored["layers"][1]["values"], Json::parse("[-7, null]"));
    EXPECT_EQ(stored["target"], "layer2");
    EXPECT_EQ(stored["tiles512"], false);
    EXPECT_EQ(stored["layers"][2]["items"][0],
        Json::parse(R"({"name":"Hero","type":"player","graphic":3,"x":-4,"y":20,"properties":{"hp":"","speed":"2"}})"));
    EXPECT_FALSE(stored["layers"][0].contains("values"));
    EXPECT_FALSE(stored["layers"][0].contains("property"));

    auto text = stored.dump();
    // Reads from raw bytes, a different input form from the text and Json used elsewhere. The span
    // does not own them, so text has to stay alive during the call.
    auto read = decodeJson<ProjectMap>(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, map);
}

TEST(ProjectMapJson, AbsentOptionalFieldsAreNeitherWrittenNorRequired)
{
    ProjectMap map("M", 1, 1, std::nullopt, std::nullopt);
    Json stored = map;
    for (auto key : { "tilePart", "spritePart", "target", "tiles512", "tilemapColumns" })
        EXPECT_FALSE(stored.contains(key)) << key;
    // Name, width, height and layers are the four keys left when no optional field is set.
    EXPECT_EQ(stored.size(), 4u);

    // A null optional field reads like an absent one, and an unknown key is skipped.
    auto read = fromText(R"({"name":"M","width":1,"height":1,"layers":[],"tilePart":null,"extra":{"ignored":true}})");
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->tilePart);
    EXPECT_TRUE(read->layers.empty());
    EXPECT_TRUE(read->isValid());
}

TEST(ProjectMapJson, ReadingTestsOnlyShapesSoInvalidMapsStillRead)
{
    // Invalid in two ways: the size is not positive, and an objects layer carries cells without
    // items. Every field has the right type, though, so the text is read.
    auto read = fromText(R"({"name":"M","width":0,"height":-4,"layers":[
        {"name":"O","kind":"objects","visible":true,"locked":false,"cells":[1, null]}]})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->width, 0);
    EXPECT_FALSE(read->isValid());
}

TEST(ProjectMapJson, TileCellsOutsideThePackedRangeNameTheIntegerRead)
{
    struct Case {
        // Held as Json and not int64_t, because 18446744073709551615 is 2^64 - 1 and fits only an
        // unsigned 64-bit integer. Squeezed into a signed one it would be reported as -1.
        Json cell;
        const char* text;
    };
    for (const auto& c :
        { Case { 16777216, "tile entry 16777216 out of range" }, Case { -3, "tile entry -3 out of range" },
            Case { Json::parse("18446744073709551615"), "tile entry 18446744073709551615 out of range" } }) {
        auto value = mapWithCells(Json::array({ c.cell }));
        auto failure = readFailure(value);
        EXPECT_EQ(failure.error, JsonError::dataCorrupted);
        EXPECT_EQ(failure.context, c.text);
        // The same input through decodeJson must give the same error code, without the context
        // text.
        EXPECT_EQ(decodeJson<ProjectMap>(value).error(), JsonError::dataCorrupted);
    }
    auto read = decodeJson<ProjectMap>(mapWithCells(Json::parse("[null]")));
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->entry(0, 0, 0));
    EXPECT_EQ(decodeJson<ProjectMap>(mapWithCells(Json::parse("[16777215]")))->entry(0, 0, 0),
        TileEntry::fromPacked(16777215).value());
}

TEST(ProjectMapJson, AnyStoredSizeIsReadAndKept)
{
    // Reading allocates only by the lists in the text, so a size on its own costs nothing.
    auto huge = fromText(R"({"name":"M","width":1000000,"height":1000000,"layers":[]})");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->width, 1000000);
    // Valid and storable are different questions: the size is legal, yet storageCells() refuses
    // its 10^12 cells. Code that allocates by size has to ask storageCells() as well.
    EXPECT_TRUE(huge->isValid());
    EXPECT_FALSE(huge->storageCells());
    EXPECT_EQ(fromText(R"({"name":"M","width":1,"height":4294967296,"layers":[]})")->height, 4294967296);

    // A map 2000 cells wide with its full row of cells is a valid map.
    Json wide = mapWithCells(Json::array());
    // The width must grow together with the cell list, as the helper builds a map one cell wide.
    wide["width"] = 2000;
    wide["layers"][0]["cells"] = Json(std::vector<Json>(2000, nullptr));
    // Index 1999 is the last column of the single row, so reading it back shows that the whole
    // list was kept.
    wide["layers"][0]["cells"][1999] = 7;
    auto map = decodeJson<ProjectMap>(wide);
    ASSERT_TRUE(map);
    EXPECT_TRUE(map->isValid());
    EXPECT_EQ(map->entry(0, 1999, 0), TileEntry::fromPacked(7).value());
}

TEST(ProjectMapJson, TilemapColumnsAreKeptAsStored)
{
    // Pastes the number in as raw text, so that forms such as 40.0 reach the parser exactly as
    // written.
    auto withColumns = [](const char* columns) {
        return fromText(
            std::string(R"({"name":"M","width":1,"height":1,"layers":[],"tilemapColumns":)") + columns + "}");
    };
    EXPECT_EQ(withColumns("40")->tilemapColumns, 40);
    EXPECT_EQ(withColumns("1024")->tilemapColumns, 1024);
    EXPECT_EQ(withColumns("0")->tilemapColumns, 0);
    EXPECT_EQ(withColumns("-80")->tilemapColumns, -80);
    EXPECT_EQ(withColumns("144115188075855872")->tilemapColumns, 144115188075855872);
    // A decimal point makes the number a float in JSON, so it has the wrong type even though its
    // value is whole. The next number is an integer but too big for int64_t, which counts as bad
    // data instead.
    EXPECT_EQ(withColumns("40.0").error(), JsonError::typeMismatch);
    EXPECT_EQ(withColumns("18446744073709551615").error(), JsonError::dataCorrupted);
}

TEST(ProjectMapJson, KeysAreWrittenInTheirStoredOrder)
{
    ProjectMap map("Level", 2, 1, "Tiles", "Sprites");
    // Index 1 is the second column of the only row, which gives [null,3] in the expected text.
    map.layers[0].cells->at(1) = TileEntry::make(3);
    map.layers.push_back(MapLayer("Values", MapLayer::Kind::values, 2, 1));
    map.layers.back().property = "solid";
    map.layers.back().source = "Tiles";
    map.layers.push_back(MapLayer("Objects", MapLayer::Kind::objects, 2, 1));
    map.layers.back().items->push_back(MapItem { "Door", "exit", 4, 8, 16, { { "to", "Level 2" } } });
    map.target = MapTarget::tilemap;
    map.tiles512 = true;
    map.tilemapColumns = 80;

    // ordered_json keeps keys in the order they are added, so this pins the order the writer uses.
    // Plain Json sorts its keys and would hide a change of order.
    EXPECT_EQ(nlohmann::ordered_json(map).dump(),
        R"({"name":"Level","width":2,"height":1,"tilePart":"Tiles","spritePart":"Sprites","layers":[)"
        R"({"name":"Tiles","kind":"tiles","visible":true,"locked":false,"cells":[null,3]},)"
        R"({"name":"Values","kind":"values","visible":true,"locked":false,"values":[null,null],"property":"solid","source":"Tiles"},)"
        R"({"name":"Objects","kind":"objects","visible":true,"locked":false,"items":[)"
        R"({"name":"Door","type":"exit","graphic":4,"x":8,"y":16,"properties":{"to":"Level 2"}}]}],)"
        R"("target":"tilemap","tiles512":true,"tilemapColumns":80})");
    // The ordered text reads back to the same map.
    EXPECT_EQ(decodeJson<ProjectMap>(std::string_view(nlohmann::ordered_json(map).dump())), map);
}

struct BadMap {
    const char* name;
    const char* text;
    JsonError error;
};

class ProjectMapBadJson : public testing::TestWithParam<BadMap> { };

TEST_P(ProjectMapBadJson, FailsWithTheDecoderError)
{
    // error() may be called only on a failed result, so every row of the table must hold text that
    // the reader refuses.
    EXPECT_EQ(fromText(GetParam().text).error(), GetParam().error);
}

// The rows separate three kinds of failure after syntax: a missing key, a value of the wrong type,
// and a string that names no known case. Raw names are case-sensitive, so kind "Tiles" is bad
// data. Numbers and booleans do not stand in for each other: tiles512 as 1 and a cell value of
// true are both type mismatches.
INSTANTIATE_TEST_SUITE_P(Table, ProjectMapBadJson,
    testing::Values(BadMap { "notJson", R"({"name":)", JsonError::syntax },
        BadMap { "noName", R"({"width":1,"height":1,"layers":[]})", JsonError::keyNotFound },
        BadMap { "noLayers", R"({"name":"M","width":1,"height":1})", JsonError::keyNotFound },
        BadMap { "stringWidth", R"({"name":"M","width":"1","height":1,"layers":[]})", JsonError::typeMismatch },
        BadMap { "floatHeight", R"({"name":"M","width":1,"height":1.5,"layers":[]})", JsonError::typeMismatch },
        BadMap { "layersObject", R"({"name":"M","width":1,"height":1,"layers":{}})", JsonError::typeMismatch },
        BadMap { "unknownTarget", R"({"name":"M","width":1,"height":1,"layers":[],"target":"ula"})",
            JsonError::dataCorrupted },
        BadMap { "tiles512Number", R"({"name":"M","width":1,"height":1,"layers":[],"tiles512":1})",
            JsonError::typeMismatch },
        BadMap { "layerWithoutVisible",
            R"({"name":"M","width":1,"height":1,"layers":[{"name":"T","kind":"tiles","locked":false}]})",
            JsonError::keyNotFound },
        BadMap { "unknownKind",
            R"({"name":"M","width":1,"height":1,"layers":[{"name":"T","kind":"Tiles","visible":true,"locked":false}]})",
            JsonError::dataCorrupted },
        BadMap { "cellAsString",
            R"({"name":"M","width":1,"height":1,"layers":[{"name":"T","kind":"tiles","visible":true,"locked":false,"cells":["1"]}]})",
            JsonError::typeMismatch },
        BadMap { "valueAsBoolean",
            R"({"name":"M","width":1,"height":1,"layers":[{"name":"V","kind":"values","visible":true,"locked":false,"values":[true]}]})",
            JsonError::typeMismatch },
        BadMap { "itemWithoutType",
            R"({"name":"M","width":1,"height":1,"layers":[{"name":"O","kind":"objects","visible":true,"locked":false,"items":[{"name":"a","graphic":0,"x":0,"y":0,"properties":{}}]}]})",
            JsonError::keyNotFound },
        BadMap { "itemPropertyNumber",
            R"({"name":"M","width":1,"height":1,"layers":[{"name":"O","kind":"objects","visible":true,"locked":false,"items":[{"name":"a","type":"","graphic":0,"x":0,"y":0,"properties":{"hp":3}}]}]})",
            JsonError::typeMismatch }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Enumerations ----------------------------------------------------------------

TEST(MapEnumerations, RawValuesTitlesAndOrder)
{
    std::vector<std::string_view> kinds;
    for (auto kind : MapLayer::Kind::allCases())
        kinds.push_back(kind.rawValue());
    // The order matters as well as the names, since the vectors are compared element by element.
    EXPECT_EQ(kinds, (std::vector<std::string_view> { "tiles", "values", "objects", "sprites" }));
    EXPECT_EQ(MapLayer::Kind::fromRawValue("sprites"), MapLayer::Kind::sprites);
    EXPECT_FALSE(MapLayer::Kind::fromRawValue("Sprites"));

    ASSERT_EQ(MapTarget::allCases().size(), 2u);
    EXPECT_EQ(MapTarget::allCases()[0], MapTarget::tilemap);
    EXPECT_EQ(MapTarget(MapTarget::tilemap).title(), "Next Tilemap");
    EXPECT_EQ(MapTarget(MapTarget::layer2).title(), "Layer 2");
    EXPECT_EQ(MapTarget::fromRawValue("layer2"), MapTarget::layer2);
    // "Layer 2" is the title shown for this target, not its raw value, so it must not be accepted
    // as stored text.
    EXPECT_FALSE(MapTarget::fromRawValue("Layer 2"));
    // Of the three modes tried, tiles4 leads to the tilemap target and the other two to layer2.
    EXPECT_EQ(MapTarget::following(TargetMode::tiles4), MapTarget::tilemap);
    EXPECT_EQ(MapTarget::following(TargetMode::sprites4), MapTarget::layer2);
    EXPECT_EQ(MapTarget::following(TargetMode::spectrum), MapTarget::layer2);
}
