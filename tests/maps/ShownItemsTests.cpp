#include "maps/MapItem.hpp"
#include "maps/ShownItems.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <stop_token>

using namespace pixmoor;

namespace {

MapItem placed(int64_t x, int64_t y, int64_t graphic, std::string name = "")
{
    return MapItem { std::move(name), "", graphic, x, y, {} };
}

std::vector<MapItem> repeated(std::vector<MapItem> block, size_t times)
{
    std::vector<MapItem> items;
    for (size_t i = 0; i < times; ++i)
        items.insert(items.end(), block.begin(), block.end());
    return items;
}

std::vector<MapItem> joined(std::vector<std::vector<MapItem>> parts)
{
    std::vector<MapItem> items;
    for (auto& part : parts)
        items.insert(items.end(), part.begin(), part.end());
    return items;
}

std::vector<uint32_t> every(const std::vector<MapItem>& items)
{
    std::vector<uint32_t> indices(items.size());
    std::iota(indices.begin(), indices.end(), uint32_t(0));
    return indices;
}

constexpr size_t hiding = ShownItems::hidingBlends;

struct ShownCase {
    const char* name;
    std::vector<MapItem> items;
    double scale;
    bool opaque;
    std::optional<size_t> selected;
    // Indices that must be drawn, and how many are drawn in all.
    std::vector<uint32_t> kept;
    size_t drawn;
};

void PrintTo(const ShownCase& row, std::ostream* out)
{
    *out << row.name;
}

class Shown : public ::testing::TestWithParam<ShownCase> { };

// Items of 8-pixel boxes on a map of 64 × 64 pixels, graphics below 64
// with patterns.
TEST_P(Shown, KeepsWhatChangesThePicture)
{
    const ShownCase& row = GetParam();
    const auto drawn = ShownItems::shown(row.items, every(row.items), ShownItems::Area { 0, 0, 64, 64 },
        ShownItems::Look { 8, row.scale, row.opaque, 64, row.selected });
    EXPECT_EQ(drawn.size(), row.drawn);
    EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end()));
    for (uint32_t index : row.kept)
        EXPECT_TRUE(std::binary_search(drawn.begin(), drawn.end(), index)) << index;
}

INSTANTIATE_TEST_SUITE_P(Items, Shown,
    ::testing::Values(
        // A stack: the last item covers the box, and the outlines of the
        // last hidingBlends cover what the box leaves.
        ShownCase { "AStackOfOneLook", repeated({ placed(0, 0, 1) }, 5000), 3, true, std::nullopt, { 4999 }, hiding },
        ShownCase { "AStackAtScaleOne", repeated({ placed(0, 0, 1) }, 5000), 1, true, std::nullopt, { 4999 }, hiding },
        // Names, types and properties draw nothing; looks in turn cover
        // each other all the same.
        ShownCase { "AStackOfNamesAndLooks",
            joined({ repeated({ placed(0, 0, 1, "a"), placed(0, 0, 2, "b") }, 3000) }), 2, true, std::nullopt, {},
            hiding },
        ShownCase { "BelowTheHidingCount", repeated({ placed(0, 0, 1) }, hiding), 3, true, std::nullopt, {}, hiding },
        // The selected item is drawn, and its outline counts for nothing.
        ShownCase { "TheSelectedItemAmidTheStack", repeated({ placed(0, 0, 1) }, 6001), 3, true, 3000,
            { 3000, 6000 }, hiding + 1 },
        // Grey squares and a layer at half opacity only blend: the last
        // hidingBlends hide what is under them.
        ShownCase { "GreySquares", repeated({ placed(0, 0, 64), placed(0, 0, -1) }, 3000), 3, true, std::nullopt,
            { 5999 }, hiding },
        ShownCase { "HalfOpacity", repeated({ placed(0, 0, 1) }, 3000), 3, false, std::nullopt, { 2999 }, hiding },
        // An item a pixel to the side is not covered where it reaches past
        // the stack: it is kept however many items cover the rest.
        ShownCase { "AnItemReachingPastTheStack",
            joined({ { placed(1, 0, 1) }, repeated({ placed(0, 0, 1) }, 3000) }), 3, true, std::nullopt, { 0 },
            hiding + 1 },
        // The stack's right edge runs down the first column of the points of
        // the next map pixels, which the later items' left edges blend over
        // too: at a scale of one their top edges blend the same points.
        ShownCase { "EdgesMeetingOnePixelApart",
            joined({ repeated({ placed(0, 0, 1) }, 100), repeated({ placed(8, 0, 1), placed(0, 8, 1) }, 100) }), 1,
            true, std::nullopt, {}, 2 * hiding + 1 },
        ShownCase { "ItemsApart",
            [] {
                std::vector<MapItem> items;
                for (int64_t i = 0; i < 49; ++i)
                    items.push_back(placed(i % 7 * 9, i / 7 * 9, 1));
                return items;
            }(),
            3, true, std::nullopt, { 0, 48 }, 49 },
        // Out of the area: never drawn.
        ShownCase { "OutsideTheArea", repeated({ placed(100, 100, 1) }, 10), 3, true, std::nullopt, {}, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST(ShownItems, ItemsAtEveryPlaceInTurnKeepTheLastOfEachPlace)
{
    // 85 items at each pixel of a 32 × 24 map, the places taken in turn, as
    // no run or repeated block finds: what the last turn covers hides the
    // turns before.
    std::vector<MapItem> items;
    for (int64_t turn = 0; turn < 85; ++turn)
        for (int64_t place = 0; place < 32 * 24; ++place)
            items.push_back(placed(place % 32, place / 32, (turn + place) % 64));
    const auto drawn = ShownItems::shown(
        items, every(items), ShownItems::Area { 0, 0, 32, 24 }, ShownItems::Look { 8, 3, true, 64, std::nullopt });
    EXPECT_LT(drawn.size(), 4u * 32 * 24);
    EXPECT_TRUE(std::binary_search(drawn.begin(), drawn.end(), uint32_t(items.size() - 1)));
}

TEST(ShownItems, StopsWhenAsked)
{
    std::stop_source stop;
    stop.request_stop();
    const auto items = repeated({ placed(0, 0, 1) }, 100);
    EXPECT_TRUE(ShownItems::shown(items, every(items), ShownItems::Area { 0, 0, 64, 64 }, ShownItems::Look {},
        stop.get_token())
                    .empty());
    EXPECT_EQ(ShownItems::Grid::make(items, 8, ShownItems::Area { 0, 0, 64, 64 }, stop.get_token()).size(), 0u);
    EXPECT_TRUE(ShownItems::shown(items, {}, ShownItems::Area { 0, 0, 64, 64 }, ShownItems::Look {}).empty());
    EXPECT_TRUE(ShownItems::shown(items, every(items), ShownItems::Area { 0, 0, 0, 64 }, ShownItems::Look {}).empty());
}

// The grid finds exactly the items whose box and outline, widened, meet an
// area: beside a look at every item, for random items and areas, on a small
// map and on one so wide that its cells are wider than 64 pixels.
TEST(ShownItems, TheGridFindsTheItemsMeetingAnArea)
{
    std::mt19937 random(5);
    for (const int64_t side : { int64_t(300), int64_t(1) << 23 }) {
        std::vector<MapItem> items;
        const auto position = [&] { return int64_t(random() % uint64_t(side + 40)) - 20; };
        for (int i = 0; i < 4000; ++i)
            items.push_back(placed(position(), position(), 1));
        // Far out of the map: never found.
        items.push_back(placed(std::numeric_limits<int64_t>::min(), 0, 1));
        items.push_back(placed(std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max(), 1));
        const ShownItems::Area bounds { 0, 0, side, side };
        const auto grid = ShownItems::Grid::make(items, 16, bounds);
        for (int look = 0; look < 50; ++look) {
            const int64_t left = position(), top = position();
            const ShownItems::Area area { left, top, left + int64_t(random() % 200), top + int64_t(random() % 200) };
            const int64_t margin = int64_t(random() % 4);
            std::vector<uint32_t> expected;
            for (uint32_t index = 0; index < items.size(); ++index) {
                const MapItem& item = items[index];
                const bool inBounds
                    = item.x < side && item.y < side && item.x > -17 && item.y > -17;
                if (inBounds && !area.empty() && item.x > area.left - 17 - margin && item.x < area.right + margin
                    && item.y > area.top - 17 - margin && item.y < area.bottom + margin)
                    expected.push_back(index);
            }
            EXPECT_EQ(grid.meeting(area, margin), expected) << side << " " << left << " " << top;
        }
    }
}

// A grid made from the grid before an edit finds what a grid made afresh
// finds, for edits of every kind, anywhere in the list, in a row; edits of
// more items than it is given to follow are left to a new grid.
TEST(ShownItems, AGridFollowsAnEdit)
{
    std::mt19937 random(17);
    const auto position = [&] { return int64_t(random() % 700) - 20; };
    std::vector<MapItem> start;
    for (int i = 0; i < 3000; ++i)
        start.push_back(placed(position(), position(), 1));
    const ShownItems::Area bounds { 0, 0, 640, 640 };
    MapItemList items(start);
    ShownItems::Grid grid = ShownItems::Grid::make(items, 8, bounds);
    for (int step = 0; step < 300; ++step) {
        const MapItemList was = items;
        const size_t at = random() % (items.size() + 1);
        switch (step % 4) {
        case 0: items.insert(at, placed(position(), position(), 2)); break;
        case 1: items.erase(std::min(at, items.size() - 1)); break;
        case 2: items.set(std::min(at, items.size() - 1), placed(position(), position(), 3)); break;
        case 3: items.push_back(placed(position(), position(), 4)); break;
        }
        auto edited = ShownItems::Grid::edited(grid, was, items);
        ASSERT_TRUE(edited) << step;
        const auto fresh = ShownItems::Grid::make(items, 8, bounds);
        ASSERT_EQ(edited->size(), fresh.size()) << step;
        for (int look = 0; look < 5; ++look) {
            const int64_t left = position(), top = position();
            const ShownItems::Area area { left, top, left + int64_t(random() % 300), top + int64_t(random() % 300) };
            ASSERT_EQ(edited->meeting(area, 1), fresh.meeting(area, 1)) << step;
        }
        grid = std::move(*edited);
    }
    MapItemList emptied = items;
    emptied.clear();
    EXPECT_FALSE(ShownItems::Grid::edited(grid, items, emptied, 100));
    const auto none = ShownItems::Grid::edited(grid, items, emptied, items.size());
    ASSERT_TRUE(none);
    EXPECT_EQ(none->size(), 0u);
}
