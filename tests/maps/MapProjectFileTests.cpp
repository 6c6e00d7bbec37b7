// Maps inside a project file: what a stored map may hold and how its JSON is laid out.
#include "maps/MapsTestSupport.hpp"
#include "maps/ValueLayers.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace pixmoor;

namespace {

using support::encodedWith;
using support::entryText;

} // namespace

TEST(MapInProjectFile, WideMapsAndAnyTilemapColumnCountOpen)
{
    for (auto [width, columns] : { std::pair { int64_t(2000), std::optional<int64_t>() }, { int64_t(3), int64_t(0) },
             { int64_t(3), int64_t(-8) }, { int64_t(2500), int64_t(100000) } }) {
        ProjectMap map("Level", width, 2, "Tiles", std::nullopt);
        map.tilemapColumns = columns;
        map.setEntry(TileEntry::make(1), 0, width - 1, 1);
        auto bytes = encodedWith(map);
        ASSERT_TRUE(bytes);
        auto reopened = Project::decoded(*bytes, "Level");
        ASSERT_TRUE(reopened) << width << " wide, columns " << columns.value_or(40);
        ASSERT_EQ(reopened->maps().size(), 1u);
        EXPECT_EQ(reopened->maps()[0], map);
    }
}

TEST(MapInProjectFile, MapJsonKeepsTheStoredKeyOrder)
{
    ProjectMap map("Level", 1, 1, "Tiles", std::nullopt);
    map.tiles512 = false;
    auto bytes = encodedWith(map);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(entryText(*bytes, "maps/Level.json"),
        R"({"name":"Level","width":1,"height":1,"tilePart":"Tiles","layers":[)"
        R"({"name":"Tiles","kind":"tiles","visible":true,"locked":false,"cells":[null]}],"tiles512":false})");
    // The manifest stays sorted.
    const std::string manifest = entryText(*bytes, "project.json");
    EXPECT_LT(manifest.find("\"format\""), manifest.find("\"maps\""));
    EXPECT_LT(manifest.find("\"maps\""), manifest.find("\"parts\""));
}

namespace {

struct BoundaryCase {
    const char* name;
    int64_t value;
    // The form a layer that holds it, and small values besides, takes.
    MapValueList::Form form;
};

std::ostream& operator<<(std::ostream& out, const BoundaryCase& row)
{
    return out << row.name;
}

const BoundaryCase boundaryCases[] {
    { "Largest2Byte", 32767, MapValueList::Form::narrow },
    { "Smallest2Byte", -32767, MapValueList::Form::narrow },
    { "Past2Byte", 32768, MapValueList::Form::middle },
    { "Below2Byte", -32768, MapValueList::Form::middle },
    { "Largest4Byte", INT32_MAX, MapValueList::Form::middle },
    { "Smallest4Byte", -INT32_MAX, MapValueList::Form::middle },
    { "Lowest32Bit", INT32_MIN, MapValueList::Form::wide },
    { "Past32Bit", int64_t(INT32_MAX) + 1, MapValueList::Form::wide },
    { "Largest64Bit", INT64_MAX, MapValueList::Form::wide },
    { "Lowest64Bit", INT64_MIN, MapValueList::Form::wide },
};

class ValuesAtBoundaries : public ::testing::TestWithParam<BoundaryCase> { };

// A value at each edge of a form, painted among small values and unpainted
// cells in a layer of many leaves: read back, painted over, saved and
// opened again, every cell is what it was, and the layer holds the
// narrowest form its values fit.
TEST_P(ValuesAtBoundaries, AreReadPaintedSavedAndReadBackEqual)
{
    const BoundaryCase& row = GetParam();
    ProjectMap map("Level", 300, 3, "Tiles", std::nullopt);
    map.layers.emplace_back("V", MapLayer::Kind::values, 300, 3);
    paintValue(map, 5, 1, { 0, 0, 300, 1 });
    paintValue(map, -7, 1, { 10, 1, 140, 1 });
    EXPECT_EQ(map.layers[1].values->form(), MapValueList::Form::narrow);

    paintValue(map, row.value, 1, { 150, 1, 1, 1 });
    paintValue(map, row.value, 1, { 64, 2, 128, 1 }); // whole leaves of it
    EXPECT_EQ(map.layers[1].values->form(), row.form);
    EXPECT_EQ(value(map, 1, 150, 1, {}), (ResolvedValue { row.value, true }));
    EXPECT_EQ(value(map, 1, 64 + 127, 2, {}), (ResolvedValue { row.value, true }));
    EXPECT_EQ(value(map, 1, 149, 1, {}), (ResolvedValue { -7, true }));
    EXPECT_EQ(value(map, 1, 299, 1, {}), (ResolvedValue { 0, false }));
    EXPECT_EQ(value(map, 1, 5, 0, {}), (ResolvedValue { 5, true }));
    // A fill from the painted cell takes it alone; the wider form stays.
    floodFillValue(map, 1, 1, 150, 1, {});
    EXPECT_EQ(value(map, 1, 150, 1, {}), (ResolvedValue { 1, true }));
    floodFillValue(map, row.value, 1, 150, 1, {});
    EXPECT_EQ(map.layers[1].values->form(), row.form);

    const auto expected = map.layers[1].values->vector();
    auto bytes = encodedWith(map);
    ASSERT_TRUE(bytes);
    const std::string text = entryText(*bytes, "maps/Level.json");
    EXPECT_NE(text.find("," + std::to_string(row.value) + ","), std::string::npos);
    auto reopened = Project::decoded(*bytes, "Level");
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->maps().size(), 1u);
    const ProjectMap& read = reopened->maps()[0];
    EXPECT_EQ(read, map);
    ASSERT_TRUE(read.layers[1].values);
    EXPECT_EQ(read.layers[1].values->vector(), expected);
    EXPECT_EQ(read.layers[1].values->form(), row.form);
    // Saved again, the text is the same, byte for byte.
    auto again = encodedWith(read);
    ASSERT_TRUE(again);
    EXPECT_EQ(entryText(*again, "maps/Level.json"), text);
}

// Rows that come back further down a layer are read as one set of leaves
// shared across the layer (and with a layer like it): painted after opening,
// only the painted cell changes, and saved and opened again the map is the
// painted one. Cells in 2 and 4 bytes, values in 2, 4 and 8.
TEST(MapInProjectFile, RowsThatComeBackArePaintedApartAndSavedWhole)
{
    for (const int64_t scale : { int64_t(1), int64_t(100'000), int64_t(1) << 40 }) {
        SCOPED_TRACE(scale);
        constexpr int64_t width = 128, height = 6;
        ProjectMap map("Level", width, height, "Tiles", std::nullopt);
        map.layers.emplace_back("V", MapLayer::Kind::values, width, height);
        map.layers.emplace_back("W", MapLayer::Kind::values, width, height);
        for (int64_t row = 0; row < height; ++row)
            for (int64_t column = 0; column < width; ++column) {
                const int64_t pattern = row % 2 ? column % 7 : column % 10 + 20;
                map.setEntry(TileEntry::make(pattern, scale > 1 ? 1 : 0), 0, column, row);
                for (int64_t layer : { 1, 2 })
                    paintValue(map, pattern * scale, layer, { column, row, 1, 1 });
            }
        auto bytes = encodedWith(map);
        ASSERT_TRUE(bytes);
        auto reopened = Project::decoded(*bytes, "Level");
        ASSERT_TRUE(reopened);
        ProjectMap read = reopened->maps()[0];
        ASSERT_EQ(read, map);

        // Painted apart: row 4 (as rows 0 and 2) and layer 2 (as layer 1).
        read.setEntry(TileEntry::make(3), 0, 5, 4);
        paintValue(read, -9, 1, { 5, 4, 1, 1 });
        ProjectMap expected = map;
        expected.setEntry(TileEntry::make(3), 0, 5, 4);
        paintValue(expected, -9, 1, { 5, 4, 1, 1 });
        EXPECT_EQ(read, expected);
        EXPECT_EQ(value(read, 1, 5, 0, {}), (ResolvedValue { 25 * scale, true }));
        EXPECT_EQ(value(read, 2, 5, 4, {}), (ResolvedValue { 25 * scale, true }));

        auto again = encodedWith(read);
        ASSERT_TRUE(again);
        auto reread = Project::decoded(*again, "Level");
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->maps()[0], expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, ValuesAtBoundaries, ::testing::ValuesIn(boundaryCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
