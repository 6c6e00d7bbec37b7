// A values layer's list in each of its forms (2, 4 and 8 bytes a value):
// whichever way its elements come in (grown as a reader grows it, pushed,
// filled in runs, written over a kept copy, resized), it holds what came in,
// painted and unpainted cells apart, and a project file that holds it opens
// as it was.
#include "maps/MapsTestSupport.hpp"
#include "maps/ProjectMap.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace pixmoor::valueLists {

using Values = std::vector<std::optional<int64_t>>;
using Form = MapValueList::Form;

constexpr int64_t width = 439, height = 3;
// 20 whole leaves of 64 and part of one.
constexpr size_t count = size_t(width * height);
constexpr int64_t past32 = int64_t(1) << 40;

struct ListCase {
    const char* name;
    Form form;
    // The element at an index.
    std::function<std::optional<int64_t>(size_t)> element;
};

std::ostream& operator<<(std::ostream& out, const ListCase& row)
{
    return out << row.name;
}

Values elementsOf(const ListCase& row)
{
    Values values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = row.element(i);
    return values;
}

// Which of six leaves the element's leaf is: leaves that come back next to
// each other and further on, 0 and 1 side by side both ways.
size_t leafPattern(size_t i)
{
    constexpr size_t order[] { 0, 1, 0, 2, 1, 1, 3, 0, 4, 2, 5 };
    return order[i / 64 % std::size(order)];
}

const ListCase listCases[] {
    { "NarrowPaintedAndUnpainted", Form::narrow,
        [](size_t i) { return i % 5 == 0 ? std::nullopt : std::optional<int64_t>(int64_t(i % 61) - 30); } },
    { "NarrowAllUnpainted", Form::narrow, [](size_t) { return std::nullopt; } },
    { "MiddlePaintedAndUnpainted", Form::middle,
        [](size_t i) {
            return i % 7 == 0 ? std::nullopt : std::optional<int64_t>(int64_t(i * 40'009 % 2'000'000) - 1'000'000);
        } },
    { "MiddleLeavesRepeated", Form::middle,
        [](size_t i) {
            const size_t leaf = leafPattern(i);
            return leaf == 1 ? std::nullopt : std::optional<int64_t>(int64_t(leaf * 70'000 + i % 64));
        } },
    { "WideAllPainted", Form::wide,
        [](size_t i) {
            return i == 3 ? INT64_MIN : i == 4 ? INT64_MAX : int64_t(i) * int64_t(0x1'0000'0001) - past32;
        } },
    // Painted 0s beside unpainted cells, and the lowest value beside them.
    { "WidePaintedAndUnpainted", Form::wide,
        [](size_t i) {
            switch (i % 6) {
            case 0: return std::optional<int64_t>();
            case 1: return std::optional<int64_t>(0);
            case 2: return std::optional<int64_t>(INT64_MIN);
            case 3: return std::optional<int64_t>(-1);
            default: return std::optional<int64_t>(int64_t(i) << 33);
            }
        } },
    // Whole leaves of painted 0s and of unpainted cells (the same numbers,
    // apart only in which are painted), each coming back.
    { "WideLeavesRepeated", Form::wide,
        [](size_t i) {
            switch (leafPattern(i)) {
            case 0: return std::optional<int64_t>();
            case 1: return std::optional<int64_t>(0);
            case 2: return std::optional<int64_t>(past32 + int64_t(i % 64));
            case 3: return i % 2 ? std::optional<int64_t>() : std::optional<int64_t>(-past32);
            default: return std::optional<int64_t>(int64_t(i % 64));
            }
        } },
    // Runs of 150 (two whole leaves and part of a third, then across the
    // edges of leaves) of unpainted cells, painted 0s and a value past 4
    // bytes in turn.
    { "WideRunsAcrossLeaves", Form::wide,
        [](size_t i) {
            switch (i / 150 % 3) {
            case 0: return std::optional<int64_t>();
            case 1: return std::optional<int64_t>(0);
            default: return std::optional<int64_t>(past32 + int64_t(i / 150));
            }
        } },
    // Small values, and one past 4 bytes as the very last element.
    { "WideLast", Form::wide,
        [](size_t i) {
            return i + 1 == count ? std::optional<int64_t>(-past32)
                : i % 3 == 0      ? std::nullopt
                                  : std::optional<int64_t>(int64_t(i % 9));
        } },
};

// The list holds exactly `expected`, read each way a reader reads it.
void expectHolds(const MapValueList& list, const Values& expected)
{
    ASSERT_EQ(list.size(), expected.size());
    EXPECT_EQ(list.vector(), expected);
    EXPECT_TRUE(list == expected);
    for (size_t i = 0; i < expected.size(); ++i)
        if (list[i] != expected[i]) {
            ADD_FAILURE() << "element " << i;
            break;
        }
    Values leaves;
    list.forEachLeaf([&](std::span<const std::optional<int64_t>> leaf) {
        EXPECT_LE(leaf.size(), MapValueList::leafSize);
        leaves.insert(leaves.end(), leaf.begin(), leaf.end());
    });
    EXPECT_EQ(leaves, expected);
}

class ValueLists : public ::testing::TestWithParam<ListCase> { };

TEST_P(ValueLists, HoldWhatComesInEveryWay)
{
    const ListCase& row = GetParam();
    const Values expected = elementsOf(row);

    const MapValueList grown(expected);
    EXPECT_EQ(grown.form(), row.form);
    expectHolds(grown, expected);

    MapValueList pushed;
    for (const auto& element : expected)
        pushed.push_back(element);
    EXPECT_EQ(pushed.form(), row.form);
    EXPECT_EQ(pushed, grown);

    // Runs of equal elements filled at once, as a reader takes them.
    MapValueList::Grower grower;
    for (size_t first = 0; first < count;) {
        size_t last = first + 1;
        while (last < count && expected[last] == expected[first])
            ++last;
        grower.fill(expected[first], last - first);
        first = last;
    }
    const MapValueList filled = grower.finish();
    EXPECT_EQ(filled.form(), row.form);
    EXPECT_EQ(filled, grown);
    expectHolds(filled, expected);

    // Moved to the widest form and back to its own values: the same elements.
    MapValueList widened = grown;
    widened[7] = past32;
    widened[7] = expected[7];
    EXPECT_EQ(widened.form(), Form::wide);
    EXPECT_EQ(widened, grown);
    expectHolds(widened, expected);
}

// Written over while a copy is kept (an undo step): cells painted, painted
// 0 and unpainted, one by one and in whole leaves; the copy keeps what it
// had and shares every leaf the writes left alone.
TEST_P(ValueLists, AreWrittenApartFromAKeptCopy)
{
    const ListCase& row = GetParam();
    const Values before = elementsOf(row);
    const MapValueList kept(before);
    MapValueList written = kept;
    Values expected = before;
    const auto write = [&](size_t first, size_t last, std::optional<int64_t> value) {
        written.assign(first, last, value);
        for (size_t i = first; i < std::min(last, count); ++i)
            expected[i] = value;
    };
    const std::optional<int64_t> own = row.element(1);
    written[70] = own;
    expected[70] = own;
    write(200, 203, std::nullopt);
    write(250, 260, 0);
    write(300, 520, own); // whole leaves 5 and 6 and parts of two more
    write(640, 768, std::nullopt);
    write(1270, 5000, 0); // past the end: clipped
    EXPECT_EQ(written.form(), row.form);
    expectHolds(written, expected);
    expectHolds(kept, before);
    for (size_t leaf = 0; leaf * 64 < count; ++leaf) {
        const bool touched = leaf == 1 || leaf == 3 || (leaf >= 4 && leaf <= 8) || leaf == 10 || leaf == 11
            || leaf == 19 || leaf == 20;
        if (!touched) {
            EXPECT_TRUE(written.sharesLeafWith(kept, leaf * 64)) << "leaf " << leaf;
        }
    }

    // Cut short and grown again, with unpainted cells.
    written.resize(100);
    expected.resize(100);
    expectHolds(written, expected);
    written.resize(count);
    expected.resize(count);
    expectHolds(written, expected);
    expectHolds(kept, before);
}

// Saved in a project file and opened again: the same layer in the same form,
// and saved again, the same text byte for byte.
TEST_P(ValueLists, RoundTripThroughAProjectFile)
{
    const ListCase& row = GetParam();
    const Values expected = elementsOf(row);
    ProjectMap map("Level", width, height, "Tiles", std::nullopt);
    map.layers.emplace_back("V", MapLayer::Kind::values, width, height);
    map.layers.emplace_back("W", MapLayer::Kind::values, width, height);
    map.layers[1].values = MapValueList(expected);
    map.layers[2].values = MapValueList(expected);
    auto bytes = support::encodedWith(map);
    ASSERT_TRUE(bytes);
    auto reopened = Project::decoded(*bytes, "Level");
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->maps().size(), 1u);
    const ProjectMap& read = reopened->maps()[0];
    EXPECT_EQ(read, map);
    for (const size_t layer : { 1, 2 }) {
        ASSERT_TRUE(read.layers[layer].values);
        EXPECT_EQ(read.layers[layer].values->form(), row.form);
        expectHolds(*read.layers[layer].values, expected);
    }
    auto again = support::encodedWith(read);
    ASSERT_TRUE(again);
    EXPECT_EQ(support::entryText(*again, "maps/Level.json"), support::entryText(*bytes, "maps/Level.json"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ValueLists, ::testing::ValuesIn(listCases), [](const auto& info) { return std::string(info.param.name); });

} // namespace pixmoor::valueLists
