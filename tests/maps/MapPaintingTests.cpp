#include "maps/MapPainting.hpp"
#include "maps/ProjectMap.hpp"
#include "maps/MapsTestSupport.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace pixmoor;

namespace {

using pixmoor::support::tile;

// The tile numbers of a layer, row by row; -1 for an empty cell.
std::vector<int64_t> tiles(const ProjectMap& map, int64_t layer = 0)
{
    std::vector<int64_t> result;
    for (int64_t row = 0; row < map.height; ++row)
        for (int64_t column = 0; column < map.width; ++column) {
            auto entry = map.entry(layer, column, row);
            result.push_back(entry ? entry->tile() : -1);
        }
    return result;
}

ProjectMap emptyMap(int64_t width, int64_t height)
{
    return ProjectMap("M", width, height, "T", std::nullopt);
}

TileBrush brush2x2()
{
    return TileBrush::make(2, 2, { tile(1), tile(2), tile(3), tile(4) }).value();
}

} // namespace

TEST(MapStamp, ClipsAtEveryEdgeAndSkipsHoles)
{
    auto map = emptyMap(3, 3);
    stamp(map, brush2x2(), 0, -1, -1);
    EXPECT_EQ(tiles(map), (std::vector<int64_t> { 4, -1, -1, -1, -1, -1, -1, -1, -1 }));
    stamp(map, brush2x2(), 0, 2, 2);
    EXPECT_EQ(tiles(map), (std::vector<int64_t> { 4, -1, -1, -1, -1, -1, -1, -1, 1 }));

    // A hole leaves the cell under it.
    auto holed = TileBrush::make(2, 1, { tile(5), std::nullopt }).value();
    stamp(map, holed, 0, -1, 0);
    stamp(map, holed, 0, 0, 0);
    EXPECT_EQ(tiles(map)[0], 5);
    EXPECT_EQ(tiles(map)[1], -1);

    // Far-off positions and layers that name nothing change nothing.
    const auto before = map;
    for (int64_t far : { std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max() - 1 })
        stamp(map, brush2x2(), 0, far, far);
    stamp(map, brush2x2(), 7, 0, 0);
    stamp(map, brush2x2(), -1, 0, 0);
    EXPECT_EQ(map, before);
}

TEST(MapFill, RepeatsTheBrushFromTheRegionsCorner)
{
    auto map = emptyMap(6, 3);
    auto ab = TileBrush::make(2, 1, { tile(1), tile(2) }).value();
    fill(map, MapRegion::from({ 1, 1 }, { 4, 2 }), ab, 0);
    EXPECT_EQ(tiles(map), (std::vector<int64_t> { -1, -1, -1, -1, -1, -1, -1, 1, 2, 1, 2, -1, -1, 1, 2, 1, 2, -1 }));
    fill(map, MapRegion { 2, 0, 3, 1 }, ab, 0);
    const auto top = tiles(map);
    EXPECT_EQ(std::vector<int64_t>(top.begin(), top.begin() + 6), (std::vector<int64_t> { -1, -1, 1, 2, 1, -1 }));
    // A region starting left of the map keeps the brush anchored at its corner.
    auto row = emptyMap(3, 1);
    fill(row, MapRegion { -1, 0, 4, 1 }, ab, 0);
    EXPECT_EQ(tiles(row), (std::vector<int64_t> { 2, 1, 2 }));
    const auto before = row;
    fill(row, MapRegion { 0, 0, 0, 5 }, ab, 0);
    fill(row, MapRegion { std::numeric_limits<int64_t>::min(), 0, std::numeric_limits<int64_t>::max(), 1 }, ab, 0);
    EXPECT_EQ(row, before);
}

TEST(MapFloodFill, FillsTheConnectedEqualArea)
{
    auto map = emptyMap(4, 3);
    // A wall of tile 7 down column 2, with one mirrored 7 at its foot.
    map.setEntry(tile(7), 0, 2, 0);
    map.setEntry(tile(7), 0, 2, 1);
    map.setEntry(TileEntry::make(7, 0, true).value(), 0, 2, 2);
    floodFill(map, 0, 0, 0, TileBrush(tile(1)));
    EXPECT_EQ(tiles(map), (std::vector<int64_t> { 1, 1, 7, -1, 1, 1, 7, -1, 1, 1, 7, -1 }));

    // Started on tile 7 it does not spread into the mirrored 7.
    floodFill(map, 0, 2, 0, TileBrush(tile(9)));
    EXPECT_EQ(tiles(map), (std::vector<int64_t> { 1, 1, 9, -1, 1, 1, 9, -1, 1, 1, 7, -1 }));

    // Outside the map, on a layer without cells or naming no layer: nothing changes.
    map.layers.push_back(MapLayer("V", MapLayer::Kind::values, 4, 3));
    const auto before = map;
    floodFill(map, 0, -1, 0, TileBrush(tile(3)));
    floodFill(map, 0, 4, 0, TileBrush(tile(3)));
    floodFill(map, 1, 0, 0, TileBrush(tile(3)));
    floodFill(map, 5, 0, 0, TileBrush(tile(3)));
    EXPECT_EQ(map, before);

    // Filling with what is already there ends and changes nothing.
    floodFill(map, 0, 0, 0, TileBrush(tile(1)));
    EXPECT_EQ(map, before);
}

// On a map of many leaves, with walls and holes: the one-tile fill (written a
// run at a time) matches a plain search cell by cell, and a copy taken
// before keeps its cells.
TEST(MapFloodFill, LargeAreasMatchACellByCellSearch)
{
    const int64_t width = 203, height = 150;
    auto map = emptyMap(width, height);
    for (int64_t row = 0; row < height; ++row)
        for (int64_t column = 0; column < width; ++column)
            if ((column * 7 + row * 3) % 29 == 0 || (column == 100 && row < 140) || (row == 75 && column > 20))
                map.setEntry(tile(4), 0, column, row);
    const auto before = map;
    floodFill(map, 0, 1, 1, TileBrush(tile(2)));

    // The reference: a plain search over the copy.
    std::vector<int> reached(size_t(width * height), 0);
    std::vector<std::pair<int64_t, int64_t>> open { { 1, 1 } };
    while (!open.empty()) {
        const auto [column, row] = open.back();
        open.pop_back();
        if (column < 0 || row < 0 || column >= width || row >= height || reached[size_t(column + row * width)]
            || before.entry(0, column, row).has_value())
            continue;
        reached[size_t(column + row * width)] = 1;
        open.insert(open.end(), { { column + 1, row }, { column - 1, row }, { column, row + 1 }, { column, row - 1 } });
    }
    for (int64_t row = 0; row < height; ++row)
        for (int64_t column = 0; column < width; ++column) {
            const auto expected = reached[size_t(column + row * width)] ? tile(2) : before.entry(0, column, row);
            ASSERT_EQ(map.entry(0, column, row), expected) << column << ", " << row;
            ASSERT_EQ(before.entry(0, column, row).has_value(), (column * 7 + row * 3) % 29 == 0
                    || (column == 100 && row < 140) || (row == 75 && column > 20));
        }
}

TEST(MapFloodFill, BrushWrapsFromTheStartCellInBothDirections)
{
    auto map = emptyMap(7, 7);
    floodFill(map, 0, 3, 3, brush2x2());
    // Top-left entry where both distances from the start are even; the
    // bottom-right one at (2, 2), one step up and left (mathematical modulo).
    EXPECT_EQ(map.entry(0, 3, 3), tile(1));
    EXPECT_EQ(map.entry(0, 5, 3), tile(1));
    EXPECT_EQ(map.entry(0, 1, 5), tile(1));
    EXPECT_EQ(map.entry(0, 2, 2), tile(4));
    EXPECT_EQ(map.entry(0, 0, 0), tile(4));
    EXPECT_EQ(map.entry(0, 4, 3), tile(2));
    EXPECT_EQ(map.entry(0, 3, 4), tile(3));
    EXPECT_EQ(map.entry(0, 2, 3), tile(2));

    // Cells under a hole keep their content but still belong to the area.
    auto holes = emptyMap(3, 1);
    floodFill(holes, 0, 0, 0, TileBrush::make(2, 1, { tile(6), std::nullopt }).value());
    EXPECT_EQ(tiles(holes), (std::vector<int64_t> { 6, -1, 6 }));
}

TEST(MapErase, EmptiesOnlyCellsInsideTheMap)
{
    auto map = emptyMap(3, 2);
    fill(map, MapRegion { 0, 0, 3, 2 }, TileBrush(tile(2)), 0);
    erase(map, MapRegion { 1, 1, 10, 10 }, 0);
    EXPECT_EQ(tiles(map), (std::vector<int64_t> { 2, 2, 2, 2, -1, -1 }));
}

TEST(MapCopy, GivesHolesOutsideTheMapAndOnLayersWithoutCells)
{
    auto map = emptyMap(3, 2);
    map.setEntry(tile(8), 0, 0, 0);
    auto copied = brush(map, MapRegion::from({ -1, 0 }, { 0, 0 }), 0);
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->entries(), (std::vector<std::optional<TileEntry>> { std::nullopt, tile(8) }));

    map.layers.push_back(MapLayer("V", MapLayer::Kind::values, 3, 2));
    auto fromValues = brush(map, MapRegion { 0, 0, 2, 2 }, 1);
    ASSERT_TRUE(fromValues);
    EXPECT_EQ(fromValues->entries(), std::vector<std::optional<TileEntry>>(4));

    EXPECT_FALSE(brush(map, MapRegion { 0, 0, 0, 3 }, 0));
    EXPECT_FALSE(brush(map, MapRegion { 0, 0, 1 << 20, 1 << 20 }, 0));
}
