/*
 * Checks how the cells of a values layer turn into numbers. A painted cell gives its own value; an
 * unpainted one takes the entry that the layer's named property lists for the tile at the same
 * place in the source layer; failing both, the result is 0. The tests build a small map, paint or
 * fill it, then read it back through value and resolvedValues or compare it with an earlier copy.
 */
#include "maps/ProjectMap.hpp"
#include "maps/TileProperty.hpp"
#include "maps/ValueLayers.hpp"
#include "maps/MapsTestSupport.hpp"

#include <gtest/gtest.h>

using namespace pixmoor;

namespace {

using pixmoor::support::tile;

// A map of one tiles layer "Ground" and a values layer "V" over it.
ProjectMap valuesMap(int64_t width, int64_t height)
{
    // The constructor already provides layer 0, so the values layer added below is index 1, the
    // index the tests pass.
    ProjectMap map("M", width, height, "T", std::nullopt);
    map.layers[0].name = "Ground";
    map.layers.emplace_back("V", MapLayer::Kind::values, width, height);
    return map;
}

TileProperty flagWithValues(std::string name, std::vector<int64_t> values)
{
    TileProperty property(std::move(name), TileProperty::Kind::flag);
    property.values = std::move(values);
    return property;
}

} // namespace

TEST(ValueLayers, PaintedCellsThenTheTilePropertyThenZero)
{
    auto map = valuesMap(2, 2);
    // Cells run row by row, so in a 2 by 2 map index 1 is x 1, y 0. An empty optional means
    // unpainted.
    map.layers[1].values = std::vector<std::optional<int64_t>> { std::nullopt, 3, std::nullopt, std::nullopt };
    EXPECT_EQ(resolvedValues(map, 1, {}), (std::vector<int64_t> { 0, 3, 0, 0 }));

    map.layers[1].property = "solid";
    map.setEntry(tile(3), 0, 0, 0);
    map.setEntry(tile(7), 0, 0, 1);
    // The tile number picks the entry, so tile 3 reads the fourth one, 1. The second list has a 1
    // for tile 7, so a lookup that went on to it would give 1 there.
    const std::vector<TileProperty> properties { flagWithValues("solid", { 0, 0, 0, 1 }),
        flagWithValues("solid", { 1, 1, 1, 1, 1, 1, 1, 1 }) };
    EXPECT_EQ(value(map, 1, 0, 0, properties), (ResolvedValue { 1, false }));
    // Tile 7 lies past the first property's list (the second of the same name is ignored).
    EXPECT_EQ(value(map, 1, 0, 1, properties), (ResolvedValue { 0, false }));
    // An empty tiles cell.
    EXPECT_EQ(value(map, 1, 1, 1, properties), (ResolvedValue { 0, false }));

    paintValue(map, 5, 1, MapRegion { 0, 0, 1, 1 });
    EXPECT_EQ(value(map, 1, 0, 0, properties), (ResolvedValue { 5, true }));
    paintValue(map, std::nullopt, 1, MapRegion { 0, 0, 1, 1 });
    EXPECT_EQ(value(map, 1, 0, 0, properties), (ResolvedValue { 1, false }));
    EXPECT_EQ(resolvedValues(map, 1, properties), (std::vector<int64_t> { 1, 3, 0, 0 }));

    // Outside the map, or on a layer without values: 0, not painted.
    EXPECT_EQ(value(map, 1, 2, 0, properties), ResolvedValue {});
    EXPECT_EQ(value(map, 1, 0, -1, properties), ResolvedValue {});
    EXPECT_EQ(value(map, 0, 0, 0, properties), ResolvedValue {});
    EXPECT_EQ(resolvedValues(map, 0, properties), std::vector<int64_t>(4, 0));
}

TEST(ValueLayers, SourceLayerByNameElseTheFirstTilesLayer)
{
    ProjectMap map("M", 1, 1, std::nullopt, std::nullopt);
    map.layers.clear();
    map.layers.emplace_back("Detail", MapLayer::Kind::values, 1, 1);
    map.layers.emplace_back("Ground", MapLayer::Kind::tiles, 1, 1);
    map.layers.emplace_back("Detail", MapLayer::Kind::tiles, 1, 1);
    map.layers.emplace_back("V", MapLayer::Kind::values, 1, 1);
    // Values layer 0 has this name too but cannot be a source, so the match is the tiles layer at
    // 2.
    map.layers[3].source = "Detail";
    EXPECT_EQ(sourceLayer(map, 3), 2);
    map.layers[3].source = "Nowhere";
    EXPECT_EQ(sourceLayer(map, 3), 1);
    map.layers[3].source.reset();
    EXPECT_EQ(sourceLayer(map, 3), 1);

    ProjectMap noTiles("M", 1, 1, std::nullopt, std::nullopt);
    noTiles.layers = { MapLayer("V", MapLayer::Kind::values, 1, 1) };
    noTiles.layers[0].property = "solid";
    EXPECT_EQ(sourceLayer(noTiles, 0), std::nullopt);
    EXPECT_EQ(resolvedValues(noTiles, 0, std::vector { flagWithValues("solid", { 1 }) }), std::vector<int64_t> { 0 });
}

TEST(ValueLayers, PaintingClipsToTheMap)
{
    auto map = valuesMap(3, 1);
    // A region is x, y, width, height: from x -2 a width of 3 covers -2, -1 and 0, and only 0 is
    // on the map.
    paintValue(map, 4, 1, MapRegion { -2, 0, 3, 1 });
    EXPECT_EQ(resolvedValues(map, 1, {}), (std::vector<int64_t> { 4, 0, 0 }));
    const auto before = map;
    // These three calls change nothing: a width of 0, a start just past the right edge, and a
    // layer that holds tiles.
    paintValue(map, 4, 1, MapRegion { 1, 0, 0, 1 });
    paintValue(map, 4, 1, MapRegion { 3, 0, 5, 1 });
    paintValue(map, 4, 0, MapRegion { 0, 0, 3, 1 });
    EXPECT_EQ(map, before);
}

TEST(ValueLayers, FloodFillComparesResolvedValuesFromBeforeTheFill)
{
    auto map = valuesMap(3, 1);
    map.layers[1].values = std::vector<std::optional<int64_t>> { 1, 1, 2 };
    auto fromStart = map;
    floodFillValue(fromStart, 9, 1, 0, 0, {});
    EXPECT_EQ(*fromStart.layers[1].values, (std::vector<std::optional<int64_t>> { 9, 9, 2 }));
    auto fromEnd = map;
    floodFillValue(fromEnd, 9, 1, 2, 0, {});
    EXPECT_EQ(*fromEnd.layers[1].values, (std::vector<std::optional<int64_t>> { 1, 1, 9 }));

    // Unpainted cells resolving to the start's value join the area, and every
    // cell of it becomes painted even with the value it already had.
    auto mixed = valuesMap(3, 1);
    mixed.layers[1].property = "solid";
    mixed.setEntry(tile(1), 0, 1, 0);
    // Cell 1 is unpainted, but tile 1 gives it 1, so it joins and becomes painted. Cell 2 has no
    // tile, resolves to 0 and stays out.
    mixed.layers[1].values = std::vector<std::optional<int64_t>> { 1, std::nullopt, std::nullopt };
    const std::vector properties { flagWithValues("solid", { 0, 1 }) };
    floodFillValue(mixed, 1, 1, 0, 0, properties);
    EXPECT_EQ(*mixed.layers[1].values, (std::vector<std::optional<int64_t>> { 1, 1, std::nullopt }));

    const auto before = map;
    floodFillValue(map, 9, 1, 3, 0, {});
    floodFillValue(map, 9, 0, 0, 0, {});
    EXPECT_EQ(map, before);
}

TEST(ValueLayers, EmptyAndOversizedMaps)
{
    ProjectMap empty("M", 0, 4, std::nullopt, std::nullopt);
    EXPECT_EQ(resolvedValues(empty, 0, {}), std::vector<int64_t>());
    ProjectMap huge("M", 1000000, 1000000, std::nullopt, std::nullopt);
    huge.layers = { MapLayer("O", MapLayer::Kind::objects, 1, 1) };
    // The error carries the map's own size, even though the layer is 1 by 1 and holds objects.
    EXPECT_EQ(resolvedValues(huge, 0, {}).error(), (MapSizeError { 1000000, 1000000 }));
}
