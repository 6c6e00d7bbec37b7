/*
 * Checks which limits of the Next a map breaks, as reported by MapRules::breaches, and how a
 * breach becomes an export refusal. Helpers build maps that sit exactly at a limit or just past
 * it, and the tests compare the messages and the cells or items they name. Tile limits apply when
 * the target is the tilemap, which is either set on the map or derived from its tile part; sprite
 * limits depend on the sprite part's mode. Either part may be null.
 */
#include "document/PixelDocument.hpp"
#include "maps/MapRules.hpp"
#include "maps/ProjectMap.hpp"
#include "maps/MapsTestSupport.hpp"

#include <gtest/gtest.h>

using namespace pixmoor;

namespace {

using pixmoor::support::tile;

// A one-row map whose cells hold the given tiles.
ProjectMap rowOf(std::vector<int64_t> tiles)
{
    // The map is as wide as the list is long, so a tile's position in the list is its column.
    ProjectMap map("Level 1", int64_t(tiles.size()), 1, "T", std::nullopt);
    for (size_t i = 0; i < tiles.size(); ++i)
        map.setEntry(tile(tiles[i]), 0, int64_t(i), 0);
    return map;
}

// Both ends are included: range(0, 299) gives 300 numbers.
std::vector<int64_t> range(int64_t first, int64_t last)
{
    std::vector<int64_t> result;
    for (int64_t t = first; t <= last; ++t)
        result.push_back(t);
    return result;
}

// The objects layer holds 200 items, more than the sprite limit, so counting objects as sprites
// would show up as a breach. The sprites are in layer 2, the first number in each item reference
// the tests expect.
ProjectMap withSprites(int64_t count, int64_t graphic = 0)
{
    ProjectMap map("Level 1", 4, 4, "T", "S");
    map.layers.emplace_back("Objects", MapLayer::Kind::objects, 4, 4);
    *map.layers[1].items = MapItemList(std::vector<MapItem>(200));
    map.layers.emplace_back("Sprites", MapLayer::Kind::sprites, 4, 4);
    *map.layers[2].items = MapItemList(std::vector<MapItem>(size_t(count), MapItem { "s", "", graphic, 0, 0, {} }));
    return map;
}

const PixelDocument tiles4(TargetMode::tiles4);
const PixelDocument sprites4(TargetMode::sprites4);
const PixelDocument sprites8(TargetMode::sprites8);

} // namespace

TEST(MapRules, TargetFollowsTheTilePartUnlessSet)
{
    ProjectMap map("M", 1, 1, "T", std::nullopt);
    EXPECT_EQ(MapRules::target(map, &tiles4), MapTarget::tilemap);
    EXPECT_EQ(MapRules::target(map, &sprites4), MapTarget::layer2);
    // Without a tile part the target falls back to layer 2.
    EXPECT_EQ(MapRules::target(map, nullptr), MapTarget::layer2);
    map.target = MapTarget::tilemap;
    EXPECT_EQ(MapRules::target(map, &sprites4), MapTarget::tilemap);
}

TEST(MapRules, PixelFormatOnlyForAnExplicitTilemapTarget)
{
    auto map = rowOf({ 1, 2 });
    // With no target set, the sprites4 part makes this a layer 2 map, so the tilemap's pixel
    // format is not required.
    EXPECT_TRUE(MapRules::breaches(map, &sprites4, nullptr).empty());
    map.target = MapTarget::tilemap;
    auto found = MapRules::breaches(map, &sprites4, nullptr);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].message,
        "The Next tilemap draws 8 × 8 tiles at 4 bits; " + std::string(TargetMode(TargetMode::sprites4).title())
            + " is not.");
}

TEST(MapRules, ThreeHundredDistinctTiles)
{
    auto map = rowOf(range(0, 299));
    std::vector<MapCell> past;
    // Tile numbers equal columns here, so the 44 cells from column 256 to 299 break both the limit
    // on different tiles and the limit on tile numbers.
    for (int64_t column = 256; column < 300; ++column)
        past.push_back({ 0, column, 0 });
    auto found = MapRules::breaches(map, &tiles4, nullptr);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], (MapBreach { "The map uses 300 different tiles; the Next tilemap holds 256.", past, {} }));
    EXPECT_EQ(
        found[1], (MapBreach { "Tiles numbered 256 and above are past the Next tilemap's 256 tiles.", past, {} }));
    // The larger tile set lifts both limits, and 300 patterns with the default tilemap still fit
    // in bank 5.
    map.tiles512 = true;
    EXPECT_TRUE(MapRules::breaches(map, &tiles4, nullptr).empty());
}

TEST(MapRules, RanksCountFirstAppearancesAndRepeats)
{
    // Tile 400 met first has rank 0: numbered, never overflow.
    auto first = rowOf({ 400, 1 });
    auto found = MapRules::breaches(first, &tiles4, nullptr);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].cells, (std::vector<MapCell> { { 0, 0, 0 } }));

    // Every cell of a tile first met after the limit overflows, wherever it lies,
    // and a hidden layer counts.
    auto tiles = range(0, 256);
    // Tile 256 is the 257th different tile, so its rank is past the limit; this second copy lands
    // in column 257.
    tiles.push_back(256);
    auto repeated = rowOf(tiles);
    repeated.layers.emplace_back("Hidden", MapLayer::Kind::tiles, repeated.width, 1);
    repeated.layers[1].visible = false;
    repeated.setEntry(tile(256), 1, 0, 0);
    found = MapRules::breaches(repeated, &tiles4, nullptr);
    // The same cells also break the limit on tile numbers, so more than one breach may come back;
    // the count of different tiles is reported first.
    ASSERT_GE(found.size(), 1u);
    EXPECT_EQ(found[0].message, "The map uses 257 different tiles; the Next tilemap holds 256.");
    // A cell is given as layer, column, row, and the lower layer's cells come first.
    EXPECT_EQ(found[0].cells, (std::vector<MapCell> { { 0, 256, 0 }, { 0, 257, 0 }, { 1, 0, 0 } }));
}

TEST(MapRules, BankFiveHoldsPatternsAndTilemap)
{
    // Patterns up to the highest tile number take 32 bytes each and a tilemap cell takes 2: 432 ×
    // 32 + 40 × 32 × 2 = 16384, an exact fit.
    auto map = rowOf({ 431 });
    map.tiles512 = true;
    EXPECT_TRUE(MapRules::breaches(map, &tiles4, nullptr).empty());
    map = rowOf({ 447 });
    map.tiles512 = true;
    auto found = MapRules::breaches(map, &tiles4, nullptr);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(
        found[0], (MapBreach { "Tiles 0 to 447 and a 40 × 32 map take 16896 bytes; bank 5 holds 16384.", {}, {} }));

    // Eighty columns double the tilemap to 5120 bytes, which leaves room for exactly 352 patterns.
    map = rowOf({ 351 });
    map.tiles512 = true;
    map.tilemapColumns = 80;
    EXPECT_TRUE(MapRules::breaches(map, &tiles4, nullptr).empty());
    // One more pattern brings the sum to 16416 bytes, 32 too many.
    map.setEntry(tile(352), 0, 0, 0);
    EXPECT_EQ(MapRules::breaches(map, &tiles4, nullptr).size(), 1u);

    // No tile met, no bank 5 test, whatever the columns.
    ProjectMap empty("M", 2, 2, "T", std::nullopt);
    empty.target = MapTarget::tilemap;
    // These columns alone would take 300 × 32 × 2 = 19200 bytes, so a test made without any tile
    // would report a breach.
    empty.tilemapColumns = 300;
    EXPECT_TRUE(MapRules::breaches(empty, nullptr, nullptr).empty());

    // Stored column counts of any size give a plain sum, never an overflow.
    map = rowOf({ 0 });
    // An empty message means no breach is expected. For the largest count the sum is 32 + 64 ×
    // 9223372036854775807, which needs more than 64 bits; zero and negative counts stay under the
    // limit.
    for (auto [columns, message] : { std::pair { int64_t(0), "" },
             { std::numeric_limits<int64_t>::max(),
                 "Tiles 0 to 0 and a 9223372036854775807 × 32 map take 590295810358705651680 bytes; bank 5 holds "
                 "16384." },
             { int64_t(-5), "" } }) {
        map.tilemapColumns = columns;
        found = MapRules::breaches(map, &tiles4, nullptr);
        if (*message == 0)
            EXPECT_TRUE(found.empty()) << columns;
        else {
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].message, message);
        }
    }
}

TEST(MapRules, SpriteCountAndPatterns)
{
    auto map = withSprites(130);
    auto found = MapRules::breaches(map, nullptr, nullptr);
    ASSERT_EQ(found.size(), 1u);
    // The first 128 sprites are accepted; the breach names those after them by layer and index.
    EXPECT_EQ(
        found[0], (MapBreach { "The map places 130 sprites; the Next shows 128.", {}, { { 2, 128 }, { 2, 129 } } }));
    // The refusal puts the map's name before the breach's message; at exactly 128 sprites there is
    // none.
    EXPECT_EQ(MapRules::exportRefusal(map, nullptr, nullptr),
        "Level 1 cannot be exported. The map places 130 sprites; the Next shows 128.");
    EXPECT_EQ(MapRules::exportRefusal(withSprites(128), nullptr, nullptr), std::nullopt);

    // An 8-bit pattern of 16 × 16 pixels takes 256 bytes, so 64 fit in 16 KB and number 63 is the
    // last.
    EXPECT_TRUE(MapRules::breaches(withSprites(1, 63), nullptr, &sprites8).empty());
    found = MapRules::breaches(withSprites(2, 64), nullptr, &sprites8);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0],
        (MapBreach { "Sprite patterns numbered 64 and above are past the 64 8-bit patterns that fit in 16 KB.", {},
            { { 2, 0 }, { 2, 1 } } }));
    // At 4 bits the same pattern takes 128 bytes, which doubles the limit to 128.
    found = MapRules::breaches(withSprites(1, 128), nullptr, &sprites4);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(
        found[0].message, "Sprite patterns numbered 128 and above are past the 128 4-bit patterns that fit in 16 KB.");
    // An 8 × 8 pattern at 4 bits takes 32 bytes, so 512 fit and number 511 is the last.
    EXPECT_TRUE(MapRules::breaches(withSprites(1, 511), nullptr, &tiles4).empty());
    EXPECT_EQ(MapRules::breaches(withSprites(1, 512), nullptr, &tiles4).size(), 1u);
    // A sprite part without patterns is not tested.
    const PixelDocument screen(TargetMode::next320);
    EXPECT_TRUE(MapRules::breaches(withSprites(1, 100000), nullptr, &screen).empty());
}
