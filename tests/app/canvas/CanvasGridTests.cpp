#include "app/canvas/CanvasTestSupport.hpp"
#include "app/canvas/CanvasView.hpp"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pixmoor {
namespace {

using canvas_testing::blank;
using canvas_testing::makeEditor;
using canvas_testing::render;

// A shown canvas view of a blank document with the given grids, grabbed as the
// user sees it, once with the grids and once without.
struct GridShots {
    QImage withGrid;
    QImage without;
    QRect drawn; // the picture's device pixels inside the view
    double scale = 0;
};

GridShots shootGrid(TargetMode mode, int64_t width, int64_t height, QSize viewSize, std::optional<double> zoom,
    const std::function<void(DrawingGrid&)>& grids)
{
    auto editor = makeEditor(blank(mode, width, height));
    editor->setZoomScale(zoom);
    DrawingHelpers helpers = DrawingHelpers::forMode(mode);
    helpers.grid.showPixels = helpers.grid.showAttributes = helpers.grid.showCustom = false;
    editor->setDrawingHelpers(helpers);
    CanvasView view(editor, CanvasRole::canvas);
    view.resize(viewSize);
    view.show();
    view.refresh();
    QApplication::processEvents();
    GridShots shots;
    shots.scale = view.shownScale();
    shots.without = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    grids(helpers.grid);
    editor->setDrawingHelpers(helpers);
    view.refresh();
    shots.withGrid = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    shots.drawn = view.drawingRect().toAlignedRect().intersected(shots.withGrid.rect()).adjusted(1, 1, -1, -1);
    return shots;
}

// How far a grid moves the picture's colours: per pixel the largest change
// of a channel, over the picture.
struct GridChange {
    double mean = 0; // mean change, 0 … 255
    double strongShare = 0; // share of pixels changed by more than strongChange
    double visibleShare = 0; // share of pixels changed at all (by more than 2)
    int largest = 0;
};
constexpr int strongChange = 24;

GridChange measure(const GridShots& shots)
{
    GridChange change;
    int64_t total = 0, strong = 0, visible = 0, count = 0;
    for (int y = shots.drawn.top(); y <= shots.drawn.bottom(); ++y)
        for (int x = shots.drawn.left(); x <= shots.drawn.right(); ++x) {
            const QRgb a = shots.withGrid.pixel(x, y), b = shots.without.pixel(x, y);
            const int moved = std::max(
                { std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)) });
            total += moved;
            strong += moved > strongChange;
            visible += moved > 2;
            change.largest = std::max(change.largest, moved);
            ++count;
        }
    if (count > 0) {
        change.mean = double(total) / double(count);
        change.strongShare = double(strong) / double(count);
        change.visibleShare = double(visible) / double(count);
    }
    return change;
}

// Zoomed out, a grid is a light guide over the picture, not a mesh: it moves
// the picture's colours little on average and no pixel by much, yet it is
// still there. Before, a whole HD Spectrum screen at Fit carried grey 51 to
// 72 lines every 4 device pixels over its black, and Hi-Colour at 1:1 a hatch
// of two-pixel rows every 4th row.
struct CalmGridCase {
    const char* name;
    TargetMode::Value mode;
    int64_t width;
    int64_t height;
    QSize view;
    std::optional<double> zoom; // none: Fit
    double scale; // the scale the view shows
    bool attributes; // the attribute grid, else the 8 × 8 drawing grid
    double meanAtMost;
    double strongShareAtMost;
};

class CanvasViewCalmGrid : public ::testing::TestWithParam<CalmGridCase> { };

TEST_P(CanvasViewCalmGrid, MovesThePicturesColoursLittle)
{
    const CalmGridCase& row = GetParam();
    const GridShots shots = shootGrid(row.mode, row.width, row.height, row.view, row.zoom, [&](DrawingGrid& grid) {
        if (row.attributes) {
            grid.showAttributes = true;
        } else {
            grid.showCustom = true;
            grid.spacingX = grid.spacingY = 8;
        }
    });
    ASSERT_EQ(shots.scale, row.scale) << row.name;
    ASSERT_GT(shots.drawn.width() * shots.drawn.height(), 10000) << row.name;
    const GridChange change = measure(shots);
    EXPECT_LE(change.mean, row.meanAtMost) << row.name;
    EXPECT_LE(change.strongShare, row.strongShareAtMost) << row.name;
    // Still a guide: a good part of the picture carries a line, each seen.
    EXPECT_GE(change.visibleShare, 0.1) << row.name;
    EXPECT_GE(change.largest, 10) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Grids, CanvasViewCalmGrid,
    ::testing::Values(
        // A whole HD Spectrum screen at Fit: 1:2 in a large window, 1:4 and 1:8 in smaller ones.
        CalmGridCase {
            "hdSpectrumFitAtHalf", TargetMode::spectrum, 1920, 1080, QSize(1600, 900), std::nullopt, 0.5, true, 10, 0 },
        CalmGridCase { "hdSpectrumFitAtQuarter", TargetMode::spectrum, 1920, 1080, QSize(800, 450), std::nullopt, 0.25,
            true, 10, 0 },
        CalmGridCase {
            "hdSpectrumAtEighth", TargetMode::spectrum, 1920, 1080, QSize(400, 300), 0.125, 0.125, true, 10, 0 },
        // Cells 8 × 1: crisp columns every 8 pixels at full strength (an eighth
        // of the picture), faint rows every 4th.
        CalmGridCase {
            "hiColourAtOne", TargetMode::timexHiColour, 256, 192, QSize(300, 240), 1.0, 1.0, true, 12, 0.13 },
        CalmGridCase {
            "nextDrawingGridAtHalf", TargetMode::next320, 1024, 768, QSize(600, 450), 0.5, 0.5, false, 10, 0 }),
    [](const ::testing::TestParamInfo<CalmGridCase>& info) { return std::string(info.param.name); });

// The strength of a grid's lines against how far apart they stand on the
// screen: none where one-pixel lines would leave a pixel between them, full
// from 8 device pixels, rising steadily between.
TEST(CanvasRenderer, GridLinesFadeAsTheyCloseIn)
{
    EXPECT_EQ(gridLineFade(1), 0);
    EXPECT_EQ(gridLineFade(gridVanishingPitch), 0);
    EXPECT_EQ(gridLineFade(gridFullPitch), 1);
    EXPECT_EQ(gridLineFade(64), 1);
    EXPECT_EQ(gridLineFade(0), 0);
    double previous = 0;
    for (double pitch = 2.25; pitch <= 8; pitch += 0.25) {
        EXPECT_GT(gridLineFade(pitch), previous) << pitch;
        previous = gridLineFade(pitch);
    }
    // Lines of a thinned grid stand 4 to 8 device pixels apart: at 4 they are
    // a third as strong as at 8.
    EXPECT_NEAR(gridLineFade(minimumGridGap), 1.0 / 3, 1e-9);
}

// ---- One line, one look ----------------------------------------------------------------------

// A grid line's cross-section in a picture: how many neighbouring device
// pixels it lights and how strongly the brightest of them.
struct Section {
    int width = 0;
    int peak = 0;
};

// Walks `count` pixels from `from` in steps of `step` and measures the first
// lit run (green above the background's).
Section section(const QImage& shot, QPoint from, QPoint step, int count, int background)
{
    Section found;
    bool inRun = false;
    for (int i = 0; i < count; ++i) {
        const QPoint at = from + step * i;
        const int green = qGreen(shot.pixel(at));
        if (green > background) {
            inRun = true;
            ++found.width;
            found.peak = std::max(found.peak, green);
        } else if (inRun) {
            break;
        }
    }
    return found;
}

// Vertical and horizontal lines of a grid look alike: both as wide (one
// device pixel on a screen of one device pixel a point) and as strong, at
// whole and half-point origins and on half-width pixels. At 1:1 the ULA grid
// used to draw crisp one-pixel columns and blurred two-pixel rows.
struct LineLookCase {
    const char* name;
    TargetMode::Value mode;
    bool halfWidth;
    double scale;
    double originShift; // added to the view size: a half-point origin when odd
    bool attributes; // else the 8 × 8 drawing grid
};

class CanvasRendererLineLook : public ::testing::TestWithParam<LineLookCase> { };

TEST_P(CanvasRendererLineLook, ColumnsAndRowsAlike)
{
    const LineLookCase& row = GetParam();
    const TargetMode mode(row.mode);
    const int64_t width = row.halfWidth ? 128 : 64, height = 64;
    PixelDocument document = blank(mode, width, height, row.halfWidth);
    auto editor = makeEditor(document);
    DrawingHelpers helpers = DrawingHelpers::forMode(mode);
    helpers.grid.showPixels = false;
    helpers.grid.showAttributes = row.attributes;
    helpers.grid.showCustom = !row.attributes;
    helpers.grid.spacingX = helpers.grid.spacingY = 8;
    helpers.grid.originX = helpers.grid.originY = 0;
    editor->setDrawingHelpers(helpers);
    const double pw = row.scale * document.format.pixelAspect(), ph = row.scale;
    const double viewWidth = double(width) * pw + 20 + row.originShift;
    const double viewHeight = double(height) * ph + 20 + row.originShift;
    const CanvasViewport viewport = CanvasViewport::scaled(document.format, viewWidth, viewHeight, row.scale, 0, 0);
    const QImage shot = render(*editor, CanvasRole::canvas, viewport);
    // Across the vertical line at the left edge of the cell column 2, half way
    // down cell row 1; and across the horizontal line at the top of cell row
    // 2, half way along cell column 1.
    const int background = qGreen(render(*makeEditor(document), CanvasRole::canvas, viewport)
                                      .pixel(int(viewport.originX + 12 * pw), int(viewport.originY + 12 * ph)));
    const auto x = [&](double column) { return int(viewport.originX + column * pw); };
    const auto y = [&](double line) { return int(viewport.originY + line * ph); };
    const Section column = section(shot, QPoint(x(16) - 3, y(12)), QPoint(1, 0), 7, background);
    const Section line = section(shot, QPoint(x(12), y(16) - 3), QPoint(0, 1), 7, background);
    EXPECT_EQ(column.width, 1) << row.name;
    EXPECT_EQ(line.width, 1) << row.name;
    EXPECT_EQ(column.peak, line.peak) << row.name;
    EXPECT_GT(column.peak, background) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Grids, CanvasRendererLineLook,
    ::testing::Values(LineLookCase { "ulaAtOne", TargetMode::spectrum, false, 1, 0, true },
        LineLookCase { "ulaAtOneHalfPointOrigin", TargetMode::spectrum, false, 1, 1, true },
        LineLookCase { "ulaAtThreeHalfPointOrigin", TargetMode::spectrum, false, 3, 1, true },
        LineLookCase { "ulaAtTwo", TargetMode::spectrum, false, 2, 0, true },
        LineLookCase { "next640HalfWidthAtTwo", TargetMode::next640, true, 2, 1, false },
        LineLookCase { "next320AtOne", TargetMode::next320, false, 1, 1, false }),
    [](const ::testing::TestParamInfo<LineLookCase>& info) { return std::string(info.param.name); });

// ---- The perspective grid at the horizon ----------------------------------------------------

// A plane tilted nearly edge-on: its grid lines crowd towards the horizon.
// Before, they merged there into a solid orange band that hid the picture;
// now each line ends where its neighbour comes within perspectiveMergeGap
// device pixels, so no stretch of the picture is covered.
struct HorizonCase {
    const char* name;
    double pitch;
    double yaw;
    int64_t spacing;
};

class CanvasRendererPerspectiveHorizon : public ::testing::TestWithParam<HorizonCase> { };

TEST_P(CanvasRendererPerspectiveHorizon, LeavesNoBandAtTheHorizon)
{
    const HorizonCase& row = GetParam();
    const PixelDocument document = blank(TargetMode::next320, 320, 256);
    auto editor = makeEditor(document);
    DrawingHelpers helpers = DrawingHelpers::forMode(TargetMode::next320);
    helpers.grid.showPixels = helpers.grid.showAttributes = helpers.grid.showCustom = false;
    editor->setDrawingHelpers(helpers);
    const CanvasViewport viewport = CanvasViewport::scaled(document.format, 660, 532, 2, 0, 0);
    const QImage bare = render(*editor, CanvasRole::canvas, viewport);
    PaintSettings settings = editor->settings();
    settings.perspective.enabled = true;
    settings.perspective.showGrid = true;
    settings.perspective.pitch = row.pitch;
    settings.perspective.yaw = row.yaw;
    settings.perspective.gridSpacing = row.spacing;
    editor->setSettings(settings);
    const QImage shot = render(*editor, CanvasRole::canvas, viewport);
    // In every block of 6 × 6 device pixels of the picture: how strongly the
    // grid tints it, against a solid band of the grid's colour (orange at
    // half strength over black: 127 in the red). Separate lines at least
    // perspectiveMergeGap device pixels apart, even two families crossing,
    // tint a block less than half as much as a band.
    const QRect picture = QRectF(viewport.originX, viewport.originY, viewport.canvasWidth(), viewport.canvasHeight())
                              .toAlignedRect()
                              .adjusted(1, 1, -1, -1);
    constexpr int block = 6;
    constexpr double band = 127;
    double densest = 0;
    int64_t tinted = 0;
    for (int top = picture.top(); top + block <= picture.bottom(); top += block)
        for (int left = picture.left(); left + block <= picture.right(); left += block) {
            double tint = 0;
            for (int y = top; y < top + block; ++y)
                for (int x = left; x < left + block; ++x) {
                    const int change = std::abs(qRed(shot.pixel(x, y)) - qRed(bare.pixel(x, y)));
                    tint += change;
                    tinted += change > 0;
                }
            densest = std::max(densest, tint / (block * block) / band);
        }
    EXPECT_LE(densest, 0.5) << row.name;
    EXPECT_GT(tinted, 2000) << row.name << ": the grid is still drawn";
}

INSTANTIATE_TEST_SUITE_P(Planes, CanvasRendererPerspectiveHorizon,
    ::testing::Values(HorizonCase { "steep", 70, 0, 16 }, HorizonCase { "steepTurned", 75, 30, 8 },
        HorizonCase { "moderate", 50, 0, 32 }),
    [](const ::testing::TestParamInfo<HorizonCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pixmoor
