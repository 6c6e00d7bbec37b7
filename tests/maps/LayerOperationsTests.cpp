/*
 * Pins down how layers and items of a ProjectMap are edited, named and hit-tested. Each test
 * builds a small map, applies the operations, and compares names, indices or the whole map. Layers
 * and items are addressed by position, with later positions lying on top, so an insertion or
 * removal shifts what follows. Indices that fit nothing are tried throughout: they must leave the
 * map as it was or give an empty result.
 */
#include "maps/LayerOperations.hpp"
#include "maps/ProjectMap.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace pixmoor;

namespace {

// The constructor already puts one layer in the map, so it is cleared to leave exactly the given
// names, first name at index 0.
ProjectMap mapWithLayers(std::vector<std::string> names)
{
    ProjectMap map("M", 2, 2, std::nullopt, std::nullopt);
    map.layers.clear();
    for (auto& name : names)
        map.layers.emplace_back(std::move(name), MapLayer::Kind::objects, 2, 2);
    return map;
}

std::vector<std::string> layerNames(const ProjectMap& map)
{
    std::vector<std::string> names;
    for (const auto& layer : map.layers)
        names.push_back(layer.name);
    return names;
}

MapItem itemAt(std::string name, int64_t x, int64_t y)
{
    MapItem item;
    item.name = std::move(name);
    item.x = x;
    item.y = y;
    return item;
}

} // namespace

// The destination is a gap between layers, numbered before anything is taken out. With A B C D,
// moving { 0, 2 } to 4 leaves B D and puts A C after them, in their old order.
struct MoveCase {
    const char* name;
    std::set<int64_t> from;
    // From 0, below the first layer, to the layer count, above the last; for a single layer n,
    // both n and n + 1 leave it in place.
    int64_t to;
    std::vector<std::string> expected;
};

class MoveLayers : public testing::TestWithParam<MoveCase> { };

TEST_P(MoveLayers, MovesInFrontOfTheDestination)
{
    auto map = mapWithLayers({ "A", "B", "C", "D" });
    moveLayers(map, GetParam().from, GetParam().to);
    EXPECT_EQ(layerNames(map), GetParam().expected);
}

// One bad offset or destination cancels the whole move: { -1, 2 } to 0 does not even bring C to
// the front.
INSTANTIATE_TEST_SUITE_P(Table, MoveLayers,
    testing::Values(MoveCase { "zeroAndTwoToTop", { 0, 2 }, 4, { "B", "D", "A", "C" } },
        MoveCase { "lastToBottom", { 3 }, 0, { "D", "A", "B", "C" } },
        MoveCase { "ontoItself", { 1 }, 1, { "A", "B", "C", "D" } },
        MoveCase { "justAboveItself", { 1 }, 2, { "A", "B", "C", "D" } },
        MoveCase { "firstUpOne", { 0 }, 2, { "B", "A", "C", "D" } },
        MoveCase { "empty", {}, 2, { "A", "B", "C", "D" } },
        MoveCase { "destinationPastTheTop", { 0 }, 5, { "A", "B", "C", "D" } },
        MoveCase { "offsetPastTheTop", { 4 }, 0, { "A", "B", "C", "D" } },
        MoveCase { "negativeOffset", { -1, 2 }, 0, { "A", "B", "C", "D" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayerOperations, AddAndRemoveLayers)
{
    ProjectMap map("M", 10, 8, std::nullopt, std::nullopt);
    // Index 1, because the constructor made layer 0.
    EXPECT_EQ(addLayer(map, MapLayer::Kind::values, "Values"), 1);
    ASSERT_EQ(map.layers.size(), 2u);
    // One empty value for each of the 10 × 8 cells.
    EXPECT_EQ(map.layers[1].values, std::vector<std::optional<int64_t>>(80));
    EXPECT_FALSE(map.layers[1].property || map.layers[1].source || map.layers[1].cells);
    EXPECT_EQ(addLayer(map, MapLayer::Kind::sprites, "Sprites"), 2);
    EXPECT_EQ(map.layers[2].items, std::vector<MapItem>());
    EXPECT_TRUE(map.isValid());

    removeLayer(map, 0);
    EXPECT_EQ(layerNames(map), (std::vector<std::string> { "Values", "Sprites" }));
    // With two layers left, 2 is just past the end; neither this nor -1 removes anything.
    removeLayer(map, 2);
    removeLayer(map, -1);
    EXPECT_EQ(map.layers.size(), 2u);
    removeLayer(map, 1);
    // Index 0 is valid here, but it is the last layer left, and a map keeps at least one.
    removeLayer(map, 0);
    EXPECT_EQ(layerNames(map), (std::vector<std::string> { "Values" }));

    // A stored map far larger than memory gets item layers but no cell layers.
    ProjectMap huge("H", 1000000, 1000000, std::nullopt, std::nullopt);
    huge.layers.clear();
    // A tile layer would need 10^12 cells; the error carries the size asked for, and no half-made
    // layer stays behind.
    EXPECT_EQ(addLayer(huge, MapLayer::Kind::tiles, "Tiles").error(), (MapSizeError { 1000000, 1000000 }));
    EXPECT_TRUE(huge.layers.empty());
    EXPECT_EQ(addLayer(huge, MapLayer::Kind::objects, "Objects"), 0);
}

TEST(LayerOperations, FreeNamesAppendANumberToTheUnchangedBase)
{
    EXPECT_EQ(unusedLayerName(mapWithLayers({ "Tiles", "Tiles 2" }), "Tiles"), "Tiles 3");
    EXPECT_EQ(unusedLayerName(mapWithLayers({ "Tiles 2" }), "Tiles"), "Tiles");
    // The lowest free number is used, so gaps are filled before the sequence grows.
    EXPECT_EQ(unusedLayerName(mapWithLayers({ "Tiles", "Tiles 3" }), "Tiles"), "Tiles 2");
    EXPECT_EQ(unusedLayerName(mapWithLayers({ "tiles" }), "Tiles"), "Tiles");
    EXPECT_EQ(unusedLayerName(mapWithLayers({}), "Tiles"), "Tiles");

    auto map = mapWithLayers({ "Objects", "Sprites" });
    // The item sits in the second layer: item names are looked up across the map, not per layer.
    map.layers[1].items->push_back(itemAt("Object", 0, 0));
    EXPECT_EQ(unusedItemName(map, "Object"), "Object 2");
    EXPECT_EQ(unusedItemName(map, "Sprite"), "Sprite");
}

// Only names spelled as a free name is (the base, or the base, a space and a
// number from 2 without leading zeros) take one; the first free one is given,
// however many items the map holds.
TEST(LayerOperations, FreeItemNamesSkipOnlyNamesSpelledAsOne)
{
    const struct {
        std::vector<std::string> names;
        const char* expected;
    } rows[] {
        { {}, "Object" },
        { { "Object 2" }, "Object" },
        { { "Object", "Object 2", "Object 4" }, "Object 3" },
        { { "Object", "Object 02", "Object 2x", "Object  2", "Object 2 ", "Objects", "object 2" }, "Object 2" },
        { { "Object", "Object 1", "Object 0", "Object -2", "Object +2" }, "Object 2" },
        { { "Object", "Object 3", "Object 2" }, "Object 4" },
        { { "Object", "Object 2", "Object 99999999999999999999999", "Object 18446744073709551617" }, "Object 3" },
    };
    for (const auto& row : rows) {
        auto map = mapWithLayers({ "Objects", "Sprites" });
        // Alternates between the two layers, so in the third row "Object 2" is in one and "Object"
        // and "Object 4" are in the other, and 3 is found only by looking at both.
        for (size_t i = 0; i < row.names.size(); ++i)
            map.layers[i % 2].items->push_back(itemAt(row.names[i], 0, 0));
        EXPECT_EQ(unusedItemName(map, "Object"), row.expected) << ::testing::PrintToString(row.names);
    }
    // Every number up to the item count taken: the next one.
    auto full = mapWithLayers({ "Objects" });
    full.layers[0].items->push_back(itemAt("Object", 0, 0));
    // The base and 2 to 1000 make 1000 items. As n items take at most n names, a free one exists
    // by number n + 1.
    for (int number = 2; number <= 1000; ++number)
        full.layers[0].items->push_back(itemAt("Object " + std::to_string(number), 0, 0));
    EXPECT_EQ(unusedItemName(full, "Object"), "Object 1001");
}

TEST(LayerOperations, ItemsAreAddedReplacedAndRemovedByIndex)
{
    ProjectMap map("M", 2, 2, std::nullopt, std::nullopt);
    map.layers.emplace_back("Objects", MapLayer::Kind::objects, 2, 2);
    // Layer 0 holds no items and layer 9 does not exist; both give no index.
    EXPECT_FALSE(addItem(map, itemAt("a", 0, 0), 0));
    EXPECT_FALSE(addItem(map, itemAt("a", 0, 0), 9));
    // The result is the new item's index, so 0 here is a success, unlike the empty results above.
    EXPECT_EQ(addItem(map, itemAt("a", 0, 0), 1), 0);
    EXPECT_EQ(addItem(map, itemAt("b", 4, 4), 1), 1);

    // Comparing with a full copy shows that the refused calls below touch nothing at all, not just
    // the item list.
    const auto before = map;
    setItem(map, itemAt("z", 0, 0), -1, 1);
    setItem(map, itemAt("z", 0, 0), 2, 1);
    removeItem(map, 2, 1);
    removeItem(map, 0, 0);
    EXPECT_EQ(map, before);

    setItem(map, itemAt("c", 1, 1), 1, 1);
    EXPECT_EQ(map.layers[1].items->at(1).name, "c");
    // Removing item 0 moves "c" down from index 1, so indices held from before are stale.
    removeItem(map, 0, 1);
    ASSERT_EQ(map.layers[1].items->size(), 1u);
    EXPECT_EQ(map.layers[1].items->at(0).name, "c");
}

TEST(LayerOperations, ACopysItemsAreSharedUntilEitherChangesThem)
{
    // An undo snapshot, or the map as last saved, is such a copy: it holds
    // no items of its own, and a change to either side leaves the other.
    ProjectMap map("M", 2, 2, std::nullopt, std::nullopt);
    map.layers.emplace_back("Objects", MapLayer::Kind::objects, 2, 2);
    for (const char* name : { "a", "b", "c" })
        (void)addItem(map, itemAt(name, 0, 0), 1);
    const ProjectMap copy = map;
    // Tells whether two maps share one item store, which comparing contents cannot show.
    const auto items = [](const ProjectMap& of) { return of.layers[1].items->identity(); };
    EXPECT_EQ(items(map), items(copy));
    EXPECT_EQ(map, copy);

    (void)addItem(map, itemAt("d", 8, 8), 1);
    setItem(map, itemAt("z", 1, 1), 0, 1);
    EXPECT_NE(items(map), items(copy));
    ASSERT_EQ(copy.layers[1].items->size(), 3u);
    EXPECT_EQ(copy.layers[1].items->at(0).name, "a");
    EXPECT_EQ(map.layers[1].items->at(0).name, "z");

    ProjectMap second = map;
    // Takes off "d", leaving z, b, c; putting "a" back at index 0 below then gives the same items
    // as the first copy, in a separate store.
    removeItem(second, 3, 1);
    EXPECT_EQ(map.layers[1].items->size(), 4u);
    EXPECT_EQ(second.layers[1].items->size(), 3u);
    // Equal items are equal whether shared or each side's own.
    setItem(second, itemAt("a", 0, 0), 0, 1);
    EXPECT_NE(items(second), items(copy));
    EXPECT_EQ(second, copy);
}

TEST(LayerOperations, HitTestTakesTheTopmostBoxWithItsLeftAndTopEdges)
{
    ProjectMap map("M", 2, 2, std::nullopt, std::nullopt);
    map.layers.emplace_back("Objects", MapLayer::Kind::objects, 2, 2);
    map.layers[1].items = { itemAt("first", 0, 0), itemAt("second", 4, 4) };
    // With size 8 the boxes cover 0 to 7 and 4 to 11 on both axes; (5, 5) is in both, and the
    // later item wins.
    EXPECT_EQ(item(map, 5, 5, 1, 8), 1);
    EXPECT_EQ(item(map, 2, 2, 1, 8), 0);
    EXPECT_EQ(item(map, 0, 0, 1, 8), 0);
    EXPECT_EQ(item(map, 7, 7, 1, 8), 1);
    // Just past the right edge of the first box and above the second.
    EXPECT_EQ(item(map, 8, 0, 1, 8), std::nullopt);
    EXPECT_EQ(item(map, 11, 11, 1, 8), 1);
    // The right and bottom edges are outside: 4 + 8 = 12 is the first coordinate not covered.
    EXPECT_EQ(item(map, 12, 12, 1, 8), std::nullopt);
    EXPECT_EQ(item(map, -1, 0, 1, 8), std::nullopt);
    EXPECT_EQ(item(map, 0, 0, 0, 8), std::nullopt);

    // Differences past 64 bits are outside every box.
    map.layers[1].items = { itemAt("far", std::numeric_limits<int64_t>::min(), 0) };
    // The distance is 2^64 - 1, which wrapped to signed 64 bits would be -1, so it must not be
    // taken by plain subtraction.
    EXPECT_EQ(item(map, std::numeric_limits<int64_t>::max(), 0, 1, 16), std::nullopt);
}
