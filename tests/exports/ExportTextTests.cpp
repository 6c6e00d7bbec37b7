// The text of the Tiled and LDtk exports, written a value at a time rather
// than built as a document: it must read as the JSON library would have
// written it, and a long export tells its progress and stops when asked.
#include "BlankParts.hpp"
#include "exports/JsonText.hpp"
#include "exports/LdtkExport.hpp"
#include "exports/TiledExport.hpp"
#include "formats/project/ProjectPart.hpp"
#include "maps/ProjectMap.hpp"
#include "maps/TileProperty.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stop_token>

using namespace pixmoor;

namespace {

using pixmoor::support::part;

// The parameter of the tests below, so that each runs once for either format.
enum class TextFormat { tiled, ldtk };

// Gives both exports one signature, without a sprite part. The LDtk iids are counted from "iid-0"
// in each call, so repeated exports of one map do not differ by random text.
std::expected<std::vector<ExportFile>, MapExport::ExportError> exportText(TextFormat format, const ProjectMap& map,
    const ProjectPart& tiles, const MapExport::ExportProgress& progress = {}, std::stop_token stop = {})
{
    if (format == TextFormat::tiled)
        return MapExport::tiled(map, tiles, nullptr, progress, stop);
    return MapExport::ldtk(
        map, tiles, nullptr, [next = 0]() mutable { return "iid-" + std::to_string(next++); }, progress, stop);
}

// A map of `width` × `height` cells: a tiles layer with every third cell
// empty and some cells mirrored, an empty tiles layer, a values layer with a
// property behind it and a few painted values, and an objects layer.
ProjectMap textMap(int64_t width, int64_t height)
{
    ProjectMap map("Text", width, height, "Tiles", std::nullopt);
    // Column 5, row 2 shows the pattern: the sum 7 is not a multiple of 3, so the cell is filled,
    // with tile 37 % 32 = 5, mirrored both ways. The remainder keeps tiles within the 32 patterns
    // of textTiles, and nothing is rotated.
    for (int64_t row = 0; row < height; ++row)
        for (int64_t column = 0; column < width; ++column)
            if ((column + row) % 3 != 0)
                map.setEntry(TileEntry::make((column * 7 + row) % 32, 0, column % 4 == 1, row % 5 == 2, false, false),
                    0, column, row);
    map.layers.emplace_back("Empty", MapLayer::Kind::tiles, width, height);
    map.layers.emplace_back("Solid", MapLayer::Kind::values, width, height);
    map.layers.back().property = "solid";
    map.layers.back().source = "Tiles";
    // Cells 0, 5, 10 and 15 get the values 0, 1, 2 and 3, and so on; the cells between keep what
    // the layer started with.
    for (int64_t cell = 0; cell < width * height; cell += 5)
        (*map.layers.back().values)[size_t(cell)] = cell % 4;
    MapLayer objects("Things", MapLayer::Kind::objects, 0, 0);
    objects.items = std::vector<MapItem> { MapItem { "Door", "door", 3, 16, 8, { { "to", "Cave" } } } };
    map.layers.push_back(std::move(objects));
    return map;
}

// 64 by 32 pixels make 32 patterns of 8 pixels, the number textMap wraps its tiles at. Tiles 3 and
// 5 carry the value 1 for "solid".
ProjectPart textTiles()
{
    ProjectPart tiles = part("Tiles", TargetMode::tiles4, 64, 32);
    tiles.properties = { TileProperty("solid", TileProperty::Kind::flag) };
    tiles.properties[0].setValue(1, std::vector<int64_t> { 3, 5 });
    return tiles;
}

class ExportText : public ::testing::TestWithParam<TextFormat> { };

TEST_P(ExportText, ReadsAsTheJsonLibraryWritesIt)
{
    // In the 1 by 1 map the only cell is empty, which tests lists without entries; the larger maps
    // test separators and many rows.
    for (const auto& [width, height] : { std::pair<int64_t, int64_t>(1, 1), { 7, 5 }, { 90, 70 } }) {
        SCOPED_TRACE(std::to_string(width) + " × " + std::to_string(height));
        const ProjectMap map = textMap(width, height);
        const auto files = exportText(GetParam(), map, textTiles());
        ASSERT_TRUE(files) << MapExport::description(files.error());
        const std::string text(files->front().data.begin(), files->front().data.end());
        const auto document = nlohmann::json::parse(text);
        // Parsing and dumping again gives the library's own layout, with sorted keys and an indent
        // of 2, so the comparison covers every byte and not only the values.
        EXPECT_EQ(text, document.dump(2));

        if (GetParam() == TextFormat::tiled) {
            const auto& layers = document["layers"];
            ASSERT_EQ(layers.size(), 4u);
            // The first, second and last cells. The minimum keeps the second inside a map of one
            // cell.
            for (int64_t cell : { int64_t(0), std::min<int64_t>(1, width * height - 1), width * height - 1 }) {
                const auto entry = map.entry(0, cell % width, cell / width);
                // Gid 0 means an empty cell in Tiled, so tile numbers are shifted up by one before
                // the flip flags are added.
                uint32_t gid = entry ? uint32_t(entry->tile() + 1) : 0;
                if (entry && entry->mirrorX())
                    gid |= MapExport::tiledHorizontalFlag;
                if (entry && entry->mirrorY())
                    gid |= MapExport::tiledVerticalFlag;
                EXPECT_EQ(layers[0]["data"][size_t(cell)], gid) << cell;
                EXPECT_EQ(layers[1]["data"][size_t(cell)], 0) << cell;
            }
            EXPECT_EQ(layers[2]["data"].size(), size_t(width * height));
        } else {
            const auto& instances = document["levels"][0]["layerInstances"];
            ASSERT_EQ(instances.size(), 4u);
            // Top layer first: objects, values, the empty tiles layer, the tiles.
            const auto& tiles = instances[3]["gridTiles"];
            // LDtk lists filled cells only, where Tiled writes a number for each cell. Of the 35
            // cells in the 7 by 5 map, 12 are empty and 23 are listed.
            size_t filled = 0;
            for (int64_t cell = 0; cell < width * height; ++cell)
                filled += map.entry(0, cell % width, cell / width).has_value();
            ASSERT_EQ(tiles.size(), filled);
            EXPECT_EQ(instances[2]["gridTiles"], nlohmann::json::array());
            EXPECT_EQ(instances[1]["intGridCsv"].size(), size_t(width * height));
            // The 1 by 1 map has no filled cell, and an empty list has no last element to read.
            if (filled > 0) {
                const auto& last = tiles.back();
                // The cell number leads back to the map. In the 7 by 5 map it is 34, column 6 and
                // row 4, drawn at 48, 32. Its tile 14 is cut from column 6, row 1 of the picture,
                // at 48, 8.
                const int64_t at = last["d"][0];
                const auto entry = *map.entry(0, at % width, at / width);
                EXPECT_EQ(last["px"], nlohmann::json::array({ at % width * 8, at / width * 8 }));
                EXPECT_EQ(last["src"], nlohmann::json::array({ entry.tile() % 8 * 8, entry.tile() / 8 * 8 }));
                EXPECT_EQ(last["t"], entry.tile());
                EXPECT_EQ(last["f"], (entry.mirrorX() ? 1 : 0) + (entry.mirrorY() ? 2 : 0));
                EXPECT_EQ(last["a"], 1);
            }
        }
    }
}

TEST_P(ExportText, TellsItsProgressAndStopsWhenAsked)
{
    // 60,000 cells are enough work for progress to be told many times over.
    const ProjectMap map = textMap(300, 200);
    std::vector<double> told;
    const auto files = exportText(GetParam(), map, textTiles(), [&](double done) { told.push_back(done); });
    ASSERT_TRUE(files);
    ASSERT_GE(told.size(), 10u);
    EXPECT_TRUE(std::ranges::is_sorted(told));
    EXPECT_GT(told.back(), 0.9);
    EXPECT_LE(told.back(), 1.0);

    // Stopped at the first word of progress: no files.
    std::stop_source stop;
    // The stop is asked for from inside the progress call, on the exporting thread. A few more
    // calls may come before the export notices, so the test allows up to three in all.
    int calls = 0;
    const auto stopped = exportText(
        GetParam(), map, textTiles(),
        [&](double) {
            ++calls;
            stop.request_stop();
        },
        stop.get_token());
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().kind, MapExport::ExportError::Kind::cancelled);
    EXPECT_EQ(MapExport::description(stopped.error()), "The export was cancelled.");
    EXPECT_LT(calls, 4);
}

// The lambda gives each run a readable suffix in place of the parameter's index.
INSTANTIATE_TEST_SUITE_P(Formats, ExportText, ::testing::Values(TextFormat::tiled, TextFormat::ldtk),
    [](const auto& info) { return info.param == TextFormat::tiled ? "Tiled" : "LDtk"; });

} // namespace
