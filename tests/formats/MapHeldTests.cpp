// What a map holds as its text is read: its layers and items decoded as each
// ends, counted at what backs them (a run of equal rows held once), and what
// is free asked again as the map grows, so that a map stops before it takes
// what other programs took meanwhile.

#include "Sanitizers.hpp"
#include "formats/project/ProjectJson.hpp"
#include "formats/project/ProjectManifest.hpp"
#include "maps/MapLayer.hpp"
#include "maps/ProjectMap.hpp"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pixmoor::mapHeld {

constexpr uint64_t MiB = uint64_t(1) << 20;

std::string mapWith(int64_t side, const std::string& layers)
{
    return R"({"name": "M", "width": )" + std::to_string(side) + R"(, "height": )" + std::to_string(side)
        + R"(, "layers": [)" + layers + "]}";
}

std::string repeated(const std::string& element, uint64_t count)
{
    std::string text;
    for (uint64_t i = 0; i < count; ++i)
        text += (i ? "," : "") + element;
    return text;
}

std::string layerOf(const std::string& kind, const std::string& key, const std::string& list)
{
    return R"({"name": "L", "kind": ")" + kind + R"(", "visible": true, "locked": false, ")" + key + R"(": [)" + list
        + "]}";
}

std::string itemNamed(uint64_t i)
{
    // Names and types longer than a string holds in place, and a property.
    return R"({"name": "An item of the map numbered )" + std::to_string(i)
        + R"(", "type": "a type of some length", "graphic": 3, "x": 1, "y": 2, "properties": {"hit points of it": "a value of some length"}})";
}

projectJson::Read readMap(const std::string& text, const MemoryGauge* gauge = nullptr)
{
    SpanStream in(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    return projectJson::read(in, projectJson::Shape::map, { .gauge = gauge });
}

// Two reads of one map's text that differ only in how it arrived: the same
// verdict and, where it fits, the same cost and the same map (or none from
// either). Whether a map was decoded.
bool expectSameRead(projectJson::Read& a, projectJson::Read& b)
{
    EXPECT_EQ(a.verdict, b.verdict);
    if (a.verdict != b.verdict || a.verdict != projectJson::Verdict::fits)
        return false;
    EXPECT_EQ(a.spent, b.spent);
    EXPECT_EQ(a.held, b.held);
    const auto fromA = projectManifest::decodedMap(a);
    const auto fromB = projectManifest::decodedMap(b);
    EXPECT_EQ(fromA.has_value(), fromB.has_value());
    if (fromA && fromB) {
        EXPECT_EQ(*fromA, *fromB);
    }
    return fromA.has_value();
}

struct HeldCase {
    const char* name;
    std::function<std::string()> text;
};

std::ostream& operator<<(std::ostream& out, const HeldCase& row)
{
    return out << row.name;
}

const HeldCase heldCases[] {
    { "ManyEmptyLayers", [] { return mapWith(1, repeated(layerOf("objects", "items", ""), 100'000)); } },
    { "ManyItems",
        [] {
            std::string items;
            for (uint64_t i = 0; i < 100'000; ++i)
                items += (i ? "," : "") + itemNamed(i);
            return mapWith(1, layerOf("objects", "items", items));
        } },
    // Each layer's one item in a chunk with room for it alone.
    { "ManyLayersOfOneItem",
        [] {
            std::string layers;
            for (uint64_t i = 0; i < 20'000; ++i)
                layers += (i ? "," : "") + layerOf("objects", "items", itemNamed(i));
            return mapWith(1, layers);
        } },
    { "LayersOfPaintedCells",
        [] {
            std::string cells;
            for (int i = 0; i < 512 * 512; ++i)
                cells += (i ? "," : "") + std::to_string(i % 251 + (i % 3 == 0 ? 65536 : 0));
            return mapWith(512, repeated(layerOf("tiles", "cells", cells), 4));
        } },
    { "LayersOfValuesPastTwoBytes",
        [] {
            std::string values;
            for (int i = 0; i < 512 * 512; ++i)
                values += (i ? "," : "") + std::to_string(i % 251 + (i % 3 == 0 ? 100'000 : 0));
            return mapWith(512, repeated(layerOf("values", "values", values), 4));
        } },
    { "LayersOfValuesPastFourBytes",
        [] {
            std::string values;
            for (int64_t i = 0; i < 512 * 512; ++i)
                values += (i ? "," : "") + (i % 5 == 0 ? std::string("null") : std::to_string((i % 251) << 33));
            return mapWith(512, repeated(layerOf("values", "values", values), 4));
        } },
};

class MapHeld : public ::testing::TestWithParam<HeldCase> { };

// What the reader counts a map at is what the allocator gave it, within a
// small factor either way: never the half or the fifth of it.
TEST_P(MapHeld, IsCountedAtWhatBacksIt)
{
    if (!PIXMOOR_MEASURES_MEMORY)
        GTEST_SKIP() << "a sanitizer's allocator counts its own";
    const std::string text = GetParam().text();
    // Small blocks from the heap, large ones mapped apart.
    const auto allocated = [] {
        const auto info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    malloc_trim(0);
    const size_t before = allocated();
    const auto read = readMap(text);
    const size_t after = allocated();
    ASSERT_EQ(read.verdict, projectJson::Verdict::fits);
    ASSERT_FALSE(read.undecodable);
    ASSERT_GT(after, before);
    const double real = double(after - before);
    EXPECT_GT(double(read.held), real * 0.7) << "held " << read.held << ", allocated " << real;
    EXPECT_LT(double(read.held), real * 1.5) << "held " << read.held << ", allocated " << real;
}

INSTANTIATE_TEST_SUITE_P(
    Maps, MapHeld, ::testing::ValuesIn(heldCases), [](const auto& info) { return std::string(info.param.name); });

// A layer of equal rows holds one leaf of them: its count is its slots, a
// small part of what the budget (which counts every leaf) spends on it.
TEST(MapHeld, RepeatedRowsAreHeldOnce)
{
    const std::string text = mapWith(1024, repeated(layerOf("tiles", "cells", repeated("7", 1024 * 1024)), 4));
    auto read = readMap(text);
    ASSERT_EQ(read.verdict, projectJson::Verdict::fits);
    const auto map = projectManifest::decodedMap(read);
    ASSERT_TRUE(map);
    ASSERT_EQ(map->layers.size(), 4u);
    EXPECT_EQ(map->entry(3, 1023, 1023), TileEntry::fromPacked(7));
    EXPECT_LT(read.held * 10, read.spent) << "held " << read.held << ", budget spent " << read.spent;
    EXPECT_LT(read.held, 4 * 16384 * 24) << "a slot a leaf, and little more";
}

// A crafted values layer as large as a map holds of 8192 × 1700 cells whose
// leaves each differ from the one before (digits in a run of 63, some 150 KB
// as a project file) and one value past 2 bytes (past 4): it holds 4 bytes a
// cell, not 16 (8 bytes), and each of its 63 different leaves once, a few
// MiB (60 MB held leaf by leaf in 4 bytes a cell, 120 MB in 8, 220 MB in 16).
struct NarrowestCase {
    const char* name;
    int64_t first;
    MapValueList::Form form;
};

std::ostream& operator<<(std::ostream& out, const NarrowestCase& row)
{
    return out << row.name;
}

class ValuesPast : public ::testing::TestWithParam<NarrowestCase> { };

TEST_P(ValuesPast, HoldTheirNarrowestWiderFormAndEachLeafOnce)
{
    const NarrowestCase& row = GetParam();
    const int64_t width = 8192, height = 1700;
    std::string text = R"({"name": "M", "width": 8192, "height": 1700, "layers": [)"
                       R"({"name": "V", "kind": "values", "visible": true, "locked": false, "values": [)"
        + std::to_string(row.first);
    text.reserve(size_t(width * height) * 2 + 256);
    for (int64_t i = 1; i < width * height; ++i) {
        text += ',';
        text += char('0' + i % 63 % 10);
    }
    text += "]}]}";
    const auto allocated = [] {
        const auto info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    malloc_trim(0);
    const size_t before = allocated();
    {
        auto read = readMap(text);
        ASSERT_EQ(read.verdict, projectJson::Verdict::fits);
        const auto map = projectManifest::decodedMap(read);
        ASSERT_TRUE(map);
        const size_t after = allocated();
        const MapValueList& values = *map->layers[0].values;
        EXPECT_EQ(values.form(), row.form);
        EXPECT_EQ(values[0], row.first);
        EXPECT_EQ(values[size_t(width * height - 1)], (width * height - 1) % 63 % 10);
        if (PIXMOOR_MEASURES_MEMORY) {
            EXPECT_LT(after - before, 8 * MiB) << "allocated " << (after - before) / MiB << " MiB";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Bytes, ValuesPast,
    ::testing::Values(NarrowestCase { "Two", 40'000, MapValueList::Form::middle },
        NarrowestCase { "Four", int64_t(1) << 40, MapValueList::Form::wide }),
    [](const auto& info) { return std::string(info.param.name); });

// A values layer of 4096 × 4096 cells, one value past 4 bytes and every
// leaf of 64 different from every other (a number of its own and 0s, some
// 810 KB as a project file): it holds some 8.6 bytes a cell, its values in
// 8 and which are painted in a word a leaf, not 16 bytes a cell (270 MiB),
// and the reader counts it at that.
TEST(MapHeld, ValuesPastFourBytesHoldEightBytesACell)
{
    if (!PIXMOOR_MEASURES_MEMORY)
        GTEST_SKIP() << "a sanitizer's allocator counts its own";
    const int64_t side = 4096;
    const uint64_t cells = uint64_t(side * side), leaves = cells / 64;
    const int64_t first = int64_t(1) << 40;
    std::string text = mapWith(side, "");
    text.resize(text.size() - 2);
    text += R"({"name": "V", "kind": "values", "visible": true, "locked": false, "values": [)";
    text.reserve(cells * 2 + leaves * 8 + 256);
    for (uint64_t leaf = 0; leaf < leaves; ++leaf) {
        text += leaf ? "," + std::to_string(leaf) : std::to_string(first);
        for (int i = 1; i < 64; ++i)
            text += ",0";
    }
    text += "]}]}";
    const auto allocated = [] {
        const auto info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    malloc_trim(0);
    const size_t before = allocated();
    auto read = readMap(text);
    ASSERT_EQ(read.verdict, projectJson::Verdict::fits);
    const auto map = projectManifest::decodedMap(read);
    ASSERT_TRUE(map);
    const double real = double(allocated() - before);
    const MapValueList& values = *map->layers[0].values;
    EXPECT_EQ(values.form(), MapValueList::Form::wide);
    EXPECT_EQ(values[0], first);
    EXPECT_EQ(values[64 * 4095], 4095);
    EXPECT_EQ(values[cells - 1], 0);
    EXPECT_GT(real / double(cells), 8.0);
    EXPECT_LT(real / double(cells), 9.0) << "allocated " << real / MiB << " MiB";
    EXPECT_GT(double(read.held), real * 0.9) << "held " << read.held << ", allocated " << real;
    EXPECT_LT(double(read.held), real * 1.1) << "held " << read.held << ", allocated " << real;
}

// A gauge whose figure falls each time it is asked, as when other programs
// take memory while the map is read.
class FallingGauge final : public MemoryGauge {
public:
    FallingGauge(uint64_t first, uint64_t fall)
        : m_left(first)
        , m_fall(fall)
    {
    }
    std::optional<uint64_t> left() const override
    {
        ++asked;
        const uint64_t now = m_left;
        m_left -= std::min(m_left, m_fall);
        return now;
    }
    mutable int asked = 0;

private:
    mutable uint64_t m_left;
    uint64_t m_fall;
};

struct GaugeCase {
    const char* name;
    uint64_t first, fall;
    bool fits;
    // The looks at least: as the map grows, each after a quarter of what was
    // left (4 MiB at least).
    int asked;
};

std::ostream& operator<<(std::ostream& out, const GaugeCase& row)
{
    return out << row.name;
}

class MapGauge : public ::testing::TestWithParam<GaugeCase> { };

// A map of 150,000 items (held in chunks): enough memory that stays
// opens it, looked at again as it grows; memory that others take meanwhile
// stops it, though what was free at first would have held it; none free
// stops it at once. A refusal names what the map had and what it could have.
TEST_P(MapGauge, IsAskedAgainAsTheMapGrows)
{
    const GaugeCase& row = GetParam();
    static const std::string text = [] {
        std::string items;
        for (uint64_t i = 0; i < 150'000; ++i)
            items += (i ? "," : "") + itemNamed(i);
        return mapWith(1, layerOf("objects", "items", items) + "," + layerOf("objects", "items", ""));
    }();
    const FallingGauge gauge(row.first, row.fall);
    const auto read = readMap(text, &gauge);
    EXPECT_GE(gauge.asked, row.asked);
    if (row.fits) {
        ASSERT_EQ(read.verdict, projectJson::Verdict::fits);
        EXPECT_EQ(read.layers.size(), 2u);
        EXPECT_EQ(read.layers[0].items->size(), 150'000u);
        return;
    }
    ASSERT_EQ(read.verdict, projectJson::Verdict::memoryShort);
    EXPECT_GT(read.needed, read.available);
    EXPECT_LE(read.available, row.first);
    EXPECT_TRUE(read.layers.empty());
}

INSTANTIATE_TEST_SUITE_P(Gauges, MapGauge,
    ::testing::Values(GaugeCase { "enoughThatStays", 128 * MiB, 0, true, 2 },
        GaugeCase { "takenByOthersMeanwhile", 128 * MiB, 64 * MiB, false, 3 },
        GaugeCase { "noneFree", 0, 0, false, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace pixmoor::mapHeld

namespace pixmoor::mapHeld {

projectJson::Read readCounted(const std::string& text, uint64_t layers, uint64_t items, uint64_t properties)
{
    SpanStream in(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    return projectJson::read(
        in, projectJson::Shape::map, { .layers = layers, .items = items, .itemProperties = properties });
}

// Layers, items and item properties are counted as they arrive, and the map
// refused as soon as one count passes its bound: a few megabytes of deflated
// text could otherwise ask for tens of millions of them.
TEST(MapCounts, EachIsRefusedAsSoonAsItPassesItsBound)
{
    using Verdict = projectJson::Verdict;
    std::string items;
    for (uint64_t i = 0; i < 5; ++i)
        items += (i ? "," : "") + itemNamed(i); // one property each
    const std::string text = mapWith(1,
        repeated(layerOf("objects", "items", ""), 2) + "," + layerOf("sprites", "items", items) + ","
            + layerOf("objects", "items", items));
    const auto whole = readCounted(text, UINT64_MAX, UINT64_MAX, UINT64_MAX);
    ASSERT_EQ(whole.verdict, Verdict::fits);
    EXPECT_EQ(whole.layerCount, 4u);
    EXPECT_EQ(whole.itemCount, 10u);
    EXPECT_EQ(whole.itemPropertyCount, 10u);
    EXPECT_EQ(readCounted(text, 4, 10, 10).verdict, Verdict::fits);
    EXPECT_EQ(readCounted(text, 3, 10, 10).verdict, Verdict::tooManyLayers);
    EXPECT_EQ(readCounted(text, 4, 9, 10).verdict, Verdict::tooManyItems);
    EXPECT_EQ(readCounted(text, 4, 10, 9).verdict, Verdict::tooManyItemProperties);
    // The first to pass is named: a layer's items before the layers after it.
    EXPECT_EQ(readCounted(text, 3, 0, 0).verdict, Verdict::tooManyItems);
}

// Where a map's value is a string, number, true, false or null, a list or
// object is refused as it opens (the decoder would refuse it after it was
// built); a key no decoder reads is passed over, in an item as in a layer.
TEST(MapCounts, ContainersWhereValuesStandAreRefusedUnknownKeysPassedOver)
{
    using Verdict = projectJson::Verdict;
    const auto withItem = [](const std::string& item) { return mapWith(1, layerOf("objects", "items", item)); };
    for (const std::string& text : std::vector<std::string> {
             withItem(R"({"name": [1], "type": "", "graphic": 0, "x": 0, "y": 0, "properties": {}})"),
             withItem(R"({"name": "A", "type": "", "graphic": 0, "x": {}, "y": 0, "properties": {}})"),
             withItem(R"({"name": "A", "type": "", "graphic": 0, "x": 0, "y": 0, "properties": {"k": ["v"]}})"),
             withItem(R"([])"),
             mapWith(1, R"({"name": {"a": 1}, "kind": "objects", "visible": true, "locked": false, "items": []})"),
             R"({"name": "M", "width": [1], "height": 1, "layers": []})",
         }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(readCounted(text, 10, 10, 10).verdict, Verdict::notJson);
    }
    // An item's key of no row: its list of a hundred thousand numbers is
    // passed over, not built, and the item opens as it would without it.
    std::string extra = R"({"name": "A", "extra": [)" + repeated("1", 100'000)
        + R"(], "type": "", "graphic": 0, "x": 0, "y": 0, "properties": {"k": "v"}})";
    auto read = readCounted(withItem(extra), 10, 10, 10);
    ASSERT_EQ(read.verdict, Verdict::fits);
    EXPECT_LT(read.held, 64u * 1024) << "the list was built";
    const auto map = projectManifest::decodedMap(read);
    ASSERT_TRUE(map);
    ASSERT_EQ(map->layers.at(0).items->size(), 1u);
    EXPECT_EQ(map->layers[0].items->front().properties.at("k"), "v");
}

} // namespace pixmoor::mapHeld

namespace pixmoor::mapHeld {

// A layer's list written without spaces, where runs of one element are taken
// at once, reads as the same list written with a space after each comma,
// whose elements are taken one by one: the same cells, the same budget
// spent, the same memory held, the same refusal past the declared cells.
TEST(MapRuns, ReadAsTheSameElementsOneByOne)
{
    const auto runs = [](std::initializer_list<std::pair<const char*, int>> parts, const char* separator) {
        std::string list;
        for (const auto& [element, count] : parts)
            for (int i = 0; i < count; ++i)
                list += (list.empty() ? "" : separator) + std::string(element);
        return list;
    };
    struct Case {
        const char* name;
        const char* kind;
        const char* key;
        std::initializer_list<std::pair<const char*, int>> parts;
    };
    const Case cases[] {
        { "EmptyCellsAcrossLeaves", "tiles", "cells", { { "null", 1000 }, { "0", 24 } } },
        { "RunsOfMixedLengths", "tiles", "cells",
            { { "5", 70 }, { "null", 3 }, { "7", 64 }, { "65537", 130 }, { "12", 1 }, { "7", 756 } } },
        { "ValuesLayer", "values", "values", { { "null", 200 }, { "40000", 65 }, { "3", 700 }, { "-3", 59 } } },
        { "PastTheDeclaredCells", "tiles", "cells", { { "0", 1025 } } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto read = [&](const char* separator) {
            return readMap(mapWith(32, layerOf(test.kind, test.key, runs(test.parts, separator))));
        };
        auto runsRead = read(",");
        auto oneByOne = read(", ");
        const bool decoded = expectSameRead(runsRead, oneByOne);
        EXPECT_TRUE(decoded || runsRead.verdict != projectJson::Verdict::fits);
    }
    EXPECT_EQ(readMap(mapWith(32, layerOf("tiles", "cells", runs({ { "0", 1025 } }, ",")))).verdict,
        projectJson::Verdict::notJson);
}

} // namespace pixmoor::mapHeld

namespace pixmoor::mapHeld {

// The text handed over a byte at a time: no element of a layer's list has
// arrived whole with what ends it, and the list is read a character at a
// time.
class BytewiseStream final : public ByteStream {
public:
    explicit BytewiseStream(std::string_view text)
        : m_text(text)
    {
    }

    size_t read(std::span<uint8_t> out) override
    {
        if (out.empty() || m_at == m_text.size())
            return 0;
        out[0] = static_cast<uint8_t>(m_text[m_at++]);
        return 1;
    }

private:
    std::string_view m_text;
    size_t m_at = 0;
};

struct ListCase {
    const char* kind;
    const char* key;
    const char* list;
};

std::ostream& operator<<(std::ostream& out, const ListCase& row)
{
    return out << row.kind << " [" << row.list << "]";
}

class MapListElements : public testing::TestWithParam<ListCase> { };

// A layer's list read whole (its elements taken where each has arrived with
// what ends it) reads as the same list read a character at a time: the same
// verdict, cells, budget and memory, for elements of every form JSON has and
// a layer refuses or takes.
TEST_P(MapListElements, ReadAsTheyAreReadACharacterAtATime)
{
    const ListCase& row = GetParam();
    const std::string text = mapWith(32, layerOf(row.kind, row.key, row.list));
    SpanStream whole(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    BytewiseStream bytewise(text);
    auto quick = projectJson::read(whole, projectJson::Shape::map, {});
    auto slow = projectJson::read(bytewise, projectJson::Shape::map, {});
    expectSameRead(quick, slow);
}

INSTANTIATE_TEST_SUITE_P(Table, MapListElements,
    testing::Values(ListCase { "tiles", "cells", "null,7,0,65537,null,null,3" },
        ListCase { "tiles", "cells", "5,5,5,5,5" }, ListCase { "tiles", "cells", "5,5,55,5,5,555" },
        ListCase { "tiles", "cells", "55,5,5,null,null,nul" }, ListCase { "tiles", "cells", "null,null,nulll" },
        ListCase { "tiles", "cells", "null1,2" }, ListCase { "tiles", "cells", "01,2" },
        ListCase { "tiles", "cells", "0,0,00" }, ListCase { "tiles", "cells", "1.5,2" },
        ListCase { "tiles", "cells", "1e3,2" }, ListCase { "tiles", "cells", "7 ,7, 7,7" },
        ListCase { "tiles", "cells", "-1,2" }, ListCase { "tiles", "cells", "7,-,7" },
        ListCase { "tiles", "cells", "7,--7" }, ListCase { "tiles", "cells", "7,,7" },
        ListCase { "tiles", "cells", "7,7," }, ListCase { "tiles", "cells", "\"7\",7" },
        ListCase { "values", "values", "-3,-3,-3,0,-0,40000,null,-32768" }, ListCase { "values", "values", "-01,2" },
        ListCase { "values", "values", "123456789012345678,-123456789012345678" },
        ListCase { "values", "values", "1234567890123456789,-1234567890123456789" },
        ListCase { "values", "values", "9223372036854775807,-9223372036854775808" },
        ListCase { "values", "values", "9223372036854775808" },
        ListCase { "values", "values", "12345678901234567890" }));

} // namespace pixmoor::mapHeld
