/*
 * Checks the map view's arithmetic on plain numbers, maps and documents, with no widget or window:
 * pointer hits, screen frame lines, tile counts, exposed cells, palette layout and drags, layer
 * row order and zoom steps. Tests with many inputs hold them in a table of structs and loop over
 * it, and SCOPED_TRACE tells which row failed. The tests share no state, so their order doesn't
 * matter.
 */
#include "app/maps/MapViewGeometry.hpp"

#include "formats/project/ProjectPart.hpp"

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

using namespace mapview;

struct HitCase {
    const char* name;
    QPointF location;
    int64_t cell;
    double scale;
    CanvasHit hit;
};

TEST(MapViewGeometry, PointerLocationsGiveCellsAndMapPixels)
{
    // The cell is location / (cell × scale) and the pixel is location / scale, both rounded down:
    // 50 / 24 gives column 2 and 50 / 3 gives pixel 16. Rounding toward zero would put -0.5 in
    // column 0 instead of -1, so a pointer just left of the map would hit its first column.
    const std::vector<HitCase> cases {
        { "8-pixel tiles at scale 3", { 50, 10 }, 8, 3, { 2, 0, { 16, 3 } } },
        { "16-pixel sprites at scale 2", { 50, 10 }, 16, 2, { 1, 0, { 25, 5 } } },
        { "left of and above the map", { -0.5, -30 }, 8, 3, { -1, -2, { -1, -10 } } },
        { "past the edge, not clamped", { 24 * 100 + 1, 0 }, 8, 3, { 100, 0, { 800, 0 } } },
        { "a fractional scale", { 10, 10 }, 8, 1.5, { 0, 0, { 6, 6 } } },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(canvasHit(row.location, row.cell, row.scale), row.hit);
    }
}

struct FrameCase {
    const char* name;
    int64_t width;
    int64_t height;
    std::optional<int64_t> columns;
    FrameLines lines;
};

TEST(MapViewGeometry, ScreenFrameLinesStepByTheTilemapWidth)
{
    // Rows step by 32 whatever the column count. A line falls on the far edge only when the size
    // is an exact multiple: 80 columns by 40 end with a line at 80, while 79 end at 40.
    const std::vector<FrameCase> cases {
        { "80 × 64 by 40", 80, 64, 40, { { 0, 40, 80 }, { 0, 32, 64 } } },
        { "absent is 40", 79, 31, std::nullopt, { { 0, 40 }, { 0 } } },
        { "80 columns", 100, 40, 80, { { 0, 80 }, { 0, 32 } } },
        // A hand-edited 0 or a negative count must not loop: drawn as 40.
        { "zero", 80, 32, 0, { { 0, 40, 80 }, { 0, 32 } } },
        { "negative", 80, 32, -7, { { 0, 40, 80 }, { 0, 32 } } },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(screenFrameLines(row.width, row.height, row.columns), row.lines);
    }
}

TEST(MapViewGeometry, PlacedTilesCountTheFirstTilesLayer)
{
    ProjectMap map("Map", 4, 2, "Tiles", std::nullopt);
    map.layers.insert(map.layers.begin(), MapLayer("Values", MapLayer::Kind::values, 4, 2));
    map.layers.emplace_back("Second", MapLayer::Kind::tiles, 4, 2);
    // A hidden layer still counts. The values layer in front moved it to index 1.
    map.layers[1].visible = false;
    map.setEntry(*TileEntry::make(1, 0), 1, 0, 0);
    // Tile number 0 is a placed tile, not an empty cell, so it counts.
    map.setEntry(*TileEntry::make(0, 0), 1, 3, 1);
    map.setEntry(*TileEntry::make(2, 0), 2, 2, 1);
    EXPECT_EQ(placedTiles(map), 2);
    map.layers.erase(map.layers.begin() + 1, map.layers.end());
    EXPECT_EQ(placedTiles(map), 0);
}

TEST(MapViewGeometry, VisibleCellsCoverTheExposedSpan)
{
    using Span = std::pair<int64_t, int64_t>;
    // The result is a half-open range, its end being the last touched cell plus one: 100 / 24
    // rounds down to 4, giving 5. A span ending on a cell boundary takes in one cell more, so 48
    // to 72 gives 2 to 4. Both ends are clamped to the count, and a span wholly before the map
    // comes out empty.
    EXPECT_EQ(visibleCells(0, 100, 24, 1024), Span(0, 5));
    EXPECT_EQ(visibleCells(48, 24, 24, 1024), Span(2, 4));
    EXPECT_EQ(visibleCells(24 * 1020, 1000, 24, 1024), Span(1020, 1024));
    EXPECT_EQ(visibleCells(-50, 10, 24, 10), Span(0, 0));
}

TEST(MapViewGeometry, PaletteCellsMagnifyToFit)
{
    ProjectPart tiles;
    tiles.document = PixelDocument::blank(TargetMode::tiles4, 128, 64, false);
    EXPECT_EQ(paletteGeometry(tiles.document), (PaletteGeometry { 8, 16, 8, 8 }));
    tiles.document = PixelDocument::blank(TargetMode::sprites8, 64, 64, false);
    // A 16-pixel cell at 48 points is magnified three times.
    EXPECT_EQ(paletteGeometry(tiles.document), (PaletteGeometry { 16, 4, 4, 48 }));
    tiles.document = PixelDocument::blank(TargetMode::tiles4, 512, 8, false);
    EXPECT_EQ(paletteGeometry(tiles.document).cellPoints, 8);
}

struct DragCase {
    const char* name;
    QPointF from;
    QPointF to;
    PaletteRect rect;
};

TEST(MapViewGeometry, PaletteDragsChooseClampedRectangles)
{
    const PaletteGeometry geometry { 8, 16, 8, 8 };
    const std::vector<DragCase> cases {
        { "(1,1) to (3,2)", { 9, 9 }, { 27, 20 }, { 1, 1, 3, 2 } },
        { "backwards", { 27, 20 }, { 9, 9 }, { 1, 1, 3, 2 } },
        { "a click", { 12, 3 }, { 12, 3 }, { 1, 0, 1, 1 } },
        { "beyond the right edge", { 120, 0 }, { 900, 3 }, { 15, 0, 1, 1 } },
        { "above and left", { 20, 20 }, { -40, -40 }, { 0, 0, 3, 3 } },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(paletteRect(geometry, row.from, row.to), row.rect);
    }
    // Numbers run row by row, each row × 16 + column: 1 × 16 + 1 = 17.
    EXPECT_EQ(patternNumbers({ 1, 1, 3, 2 }, 16), (std::vector<int64_t> { 17, 18, 19, 33, 34, 35 }));
}

TEST(MapViewGeometry, LayerRowsListTheLastLayerFirstAndMoveByLayerIndex)
{
    EXPECT_EQ(displayedLayers(3), (std::vector<int64_t> { 2, 1, 0 }));
    EXPECT_TRUE(displayedLayers(0).empty());
    // Layers A, B, C shown as C, B, A.
    EXPECT_EQ(layerMove({ 2 }, 0, 3), (LayerMove { { 0 }, 3 }));
    // With three layers, row r is layer 2 - r, but a drop position is a gap between rows, so gap g
    // becomes 3 - g. Dropping row 0 at gap 2 therefore moves layer 2 to gap 1.
    EXPECT_EQ(layerMove({ 0 }, 3, 3), (LayerMove { { 2 }, 0 }));
    EXPECT_EQ(layerMove({ 0 }, 2, 3), (LayerMove { { 2 }, 1 }));
}

TEST(MapViewGeometry, ZoomStepsThroughTheFixedList)
{
    struct Case {
        double scale;
        double in;
        double out;
    };
    // A scale between steps goes to the neighbouring step. One beyond the end of the list stays as
    // it is when pushed further: 20 stays 20 on zooming in, and returns to 12 on zooming out.
    for (Case row : { Case { 3, 4, 2 }, Case { 5, 6, 4 }, Case { 12, 12, 8 }, Case { 1, 2, 1 }, Case { 0.5, 1, 0.5 },
             Case { 20, 20, 12 } }) {
        SCOPED_TRACE(row.scale);
        EXPECT_EQ(zoomedIn(row.scale), row.in);
        EXPECT_EQ(zoomedOut(row.scale), row.out);
    }
}

} // namespace
} // namespace pixmoor
