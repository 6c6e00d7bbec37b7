#include "paint/GridGeometry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace pixmoor;

namespace {

// One grid over a canvas in a view: its lines' boxes lie on whole device
// pixels, each `thickness` wide, at the device pixel that shows the document
// pixel edge, inside the picture, and columns look like rows.
struct GridBoxCase {
    const char* name;
    CanvasFormat format;
    double scale; // view points a pixel, vertically
    double originX;
    double originY;
    double viewWidth;
    double viewHeight;
    double ratio; // device pixels a point
    double width; // the line's width in points
    int64_t stepX;
    int64_t stepY;
    double thickness; // device pixels
    double coverage;
    double columnFade;
    double rowFade;
};

bool whole(double value)
{
    return std::abs(value - std::round(value)) < 1e-9;
}

// The device pixel that shows a document pixel edge at device coordinate
// `edge`: the first whose centre lies at or after it.
double deviceColumnAt(double edge)
{
    double d = std::floor(edge) - 2;
    while (d + 0.5 < edge)
        ++d;
    return d;
}

class GridLineBoxesOnDevicePixels : public ::testing::TestWithParam<GridBoxCase> { };

TEST_P(GridLineBoxesOnDevicePixels, EveryLineOnWholeDevicePixelsAtItsEdge)
{
    const GridBoxCase& row = GetParam();
    const CanvasViewport viewport { row.format, row.viewWidth, row.viewHeight, row.scale, row.originX, row.originY };
    const ViewRect rect { row.originX, row.originY, viewport.canvasWidth(), viewport.canvasHeight() };
    const PixelRegion visible = viewport.visibleRegion();
    const double r = row.ratio;
    const GridLineBoxes boxes = gridLineBoxes(rect, viewport, visible, 0, row.stepX, 0, row.stepY, row.width, r);
    EXPECT_DOUBLE_EQ(boxes.coverage, row.coverage) << row.name;
    EXPECT_DOUBLE_EQ(boxes.columnFade, row.columnFade) << row.name;
    EXPECT_DOUBLE_EQ(boxes.rowFade, row.rowFade) << row.name;

    const GridLinePlaces places = gridLinePlaces(viewport, visible, 0, row.stepX, 0, row.stepY);
    ASSERT_EQ(boxes.columns.size(), places.columns.size()) << row.name;
    ASSERT_EQ(boxes.rows.size(), places.rows.size()) << row.name;
    ASSERT_FALSE(boxes.columns.empty()) << row.name;
    ASSERT_FALSE(boxes.rows.empty()) << row.name;

    const ViewRect picture = pictureOnDevice(rect, r);
    const double pictureLeft = deviceColumnAt(rect.left() * r), pictureRight = deviceColumnAt(rect.right() * r);
    const double pictureTop = deviceColumnAt(rect.top() * r), pictureBottom = deviceColumnAt(rect.bottom() * r);
    EXPECT_DOUBLE_EQ(picture.left() * r, pictureLeft) << row.name;
    EXPECT_NEAR(picture.right() * r, pictureRight, 1e-9) << row.name;
    EXPECT_DOUBLE_EQ(picture.top() * r, pictureTop) << row.name;
    EXPECT_NEAR(picture.bottom() * r, pictureBottom, 1e-9) << row.name;

    const auto onDevice = [&](const ViewRect& box) {
        return whole(box.x * r) && whole(box.y * r) && whole(box.width * r) && whole(box.height * r);
    };
    const auto inside = [&](const ViewRect& box) {
        return box.left() * r >= pictureLeft - 1e-9 && box.right() * r <= pictureRight + 1e-9
            && box.top() * r >= pictureTop - 1e-9 && box.bottom() * r <= pictureBottom + 1e-9;
    };
    // Each line across its axis: where it starts and how thick it is, in
    // device pixels, against where its document pixel edge shows.
    const double half = std::floor(row.thickness / 2);
    const auto expectAxis = [&](const std::vector<ViewRect>& lines, const std::vector<int64_t>& at, bool columns) {
        const double origin = columns ? rect.left() : rect.top();
        const double scale = columns ? viewport.horizontalScale() : viewport.verticalScale;
        const double low = columns ? pictureLeft : pictureTop, high = columns ? pictureRight : pictureBottom;
        for (size_t i = 0; i < lines.size(); ++i) {
            const ViewRect& box = lines[i];
            const char* axis = columns ? " column " : " row ";
            EXPECT_TRUE(onDevice(box)) << row.name << axis << at[i];
            EXPECT_TRUE(inside(box)) << row.name << axis << at[i];
            EXPECT_NEAR((columns ? box.width : box.height) * r, row.thickness, 1e-9) << row.name << axis << at[i];
            // At the edge's device pixel, centred, unless the picture's edge stops it.
            const double edge = deviceColumnAt((origin + double(at[i]) * scale) * r) - half;
            EXPECT_NEAR((columns ? box.x : box.y) * r, std::clamp(edge, low, high - row.thickness), 1e-9)
                << row.name << axis << at[i];
        }
    };
    expectAxis(boxes.columns, places.columns, true);
    expectAxis(boxes.rows, places.rows, false);
}

// A repaint of part of the view gives the same lines there as the whole view.
TEST_P(GridLineBoxesOnDevicePixels, ARepaintDrawsTheWholeViewsLinesThere)
{
    const GridBoxCase& row = GetParam();
    const CanvasViewport viewport { row.format, row.viewWidth, row.viewHeight, row.scale, row.originX, row.originY };
    const ViewRect rect { row.originX, row.originY, viewport.canvasWidth(), viewport.canvasHeight() };
    const PixelRegion visible = viewport.visibleRegion();
    const PixelRegion part { visible.x + visible.width / 3, visible.y + visible.height / 4, visible.width / 3,
        visible.height / 2 };
    const GridLineBoxes whole = gridLineBoxes(rect, viewport, visible, 0, row.stepX, 0, row.stepY, row.width, row.ratio);
    const GridLineBoxes some = gridLineBoxes(rect, viewport, part, 0, row.stepX, 0, row.stepY, row.width, row.ratio);
    ASSERT_FALSE(some.columns.empty()) << row.name;
    ASSERT_FALSE(some.rows.empty()) << row.name;
    for (const ViewRect& box : some.columns)
        EXPECT_TRUE(std::any_of(whole.columns.begin(), whole.columns.end(), [&](const ViewRect& line) {
            return line.x == box.x && line.width == box.width && line.top() <= box.top() && line.bottom() >= box.bottom();
        })) << row.name << " column at " << box.x;
    for (const ViewRect& box : some.rows)
        EXPECT_TRUE(std::any_of(whole.rows.begin(), whole.rows.end(), [&](const ViewRect& line) {
            return line.y == box.y && line.height == box.height && line.left() <= box.left()
                && line.right() >= box.right();
        })) << row.name << " row at " << box.y;
}

const CanvasFormat ula { TargetMode::spectrum, 256, 192, false };

INSTANTIATE_TEST_SUITE_P(Grids, GridLineBoxesOnDevicePixels,
    ::testing::Values(
        GridBoxCase { "ulaCellsAtOne", ula, 1, 10, 10, 276, 212, 1, 0.5, 8, 8, 1, 0.5, 1, 1 },
        GridBoxCase { "ulaCellsAtOneHalfPointOrigin", ula, 1, 10.5, 10.5, 277, 213, 1, 0.5, 8, 8, 1, 0.5, 1, 1 },
        GridBoxCase { "ulaCellsAtThreeHalfPointOrigin", ula, 3, 10.5, 10.5, 789, 597, 1, 0.5, 8, 8, 1, 0.5, 1, 1 },
        GridBoxCase { "ulaCellsOnARetinaScreen", ula, 2, 5, 5, 522, 394, 2, 0.5, 8, 8, 1, 1, 1, 1 },
        GridBoxCase { "ulaCellsAtAThirdMoreDevicePixels", ula, 1, 7.25, 3.5, 280, 210, 1.5, 0.5, 8, 8, 1, 0.75, 1, 1 },
        GridBoxCase { "thickLinesAtThreeDevicePixels", ula, 4, 3, 3, 1030, 774, 3, 1, 8, 8, 3, 1, 1, 1 },
        GridBoxCase { "pixelGridAtFour", ula, 4, 20, 20, 400, 300, 1, 0.5, 1, 1, 1, 0.5, 1.0 / 3, 1.0 / 3 },
        // Hi-Colour cells of 8 × 1 at 1:1: columns every 8 pixels at full
        // strength, the rows thinned to every 4th and a third as strong.
        GridBoxCase { "hiColourCellsAtOne", CanvasFormat { TargetMode::timexHiColour, 256, 192, false }, 1, 0, 0, 256,
            192, 1, 0.5, 8, 1, 1, 0.5, 1, 1.0 / 3 },
        GridBoxCase { "halfWidthPixelsAtTwo", CanvasFormat { TargetMode::next640, 640, 256, true }, 2, 0.5, 1, 641,
            513, 1, 0.5, 8, 8, 1, 0.5, 1, 1 },
        GridBoxCase { "thinnedAtAnEighth", CanvasFormat { TargetMode::next320, 4096, 4096, false }, 0.125, 4, 4, 520,
            520, 1, 0.5, 8, 8, 1, 0.5, 1.0 / 3, 1.0 / 3 }),
    [](const ::testing::TestParamInfo<GridBoxCase>& info) { return std::string(info.param.name); });

// A picture narrower or shorter than one line's device pixels has no lines.
TEST(GridLineBoxes, NoneOnAPictureThinnerThanALine)
{
    const CanvasFormat tiny { TargetMode::next320, 2, 64, false };
    const CanvasViewport viewport { tiny, 100, 100, 0.25, 10, 10 };
    const ViewRect rect { 10, 10, viewport.canvasWidth(), viewport.canvasHeight() };
    const GridLineBoxes boxes = gridLineBoxes(rect, viewport, viewport.visibleRegion(), 0, 1, 0, 1, 2, 2);
    EXPECT_TRUE(boxes.columns.empty());
    EXPECT_TRUE(boxes.rows.empty());
}

} // namespace
