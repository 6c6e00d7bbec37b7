/*
 * Checks how a canvas is scaled and placed in a view, and how positions in the view lead back to
 * canvas pixels. CanvasZoom supplies the numbers: a fitting scale, the list of steps, the step
 * next to a scale, and the offset that goes with a change of scale. CanvasViewport turns a format,
 * a view size, a scale and an offset into an origin, and pixel() and visibleRegion() work
 * backwards from that origin. A scale is view points per pixel row; on half-width canvases a pixel
 * is half as wide as it is high.
 */
#include "document/CanvasViewport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace pixmoor;

namespace {

const CanvasFormat spectrum { TargetMode::spectrum, 256, 192, false };
// Half-width although its flag is false, so the mode alone decides here. In next640 the flag
// decides, as the two next640 rows of the fit table show.
const CanvasFormat hiRes { TargetMode::timexHiRes, 512, 192, false };
const CanvasFormat halfWide { TargetMode::next640, 640, 256, true };

// A copy as a vector, to compare with the lists made for a canvas. The two iterators come from
// separate calls, so steps() has to refer to the same storage each time.
std::vector<double> fixedSteps()
{
    return { CanvasZoom::steps().begin(), CanvasZoom::steps().end() };
}

} // namespace

struct ZoomFitCase {
    const char* name;
    CanvasFormat canvas;
    double width;
    double height;
    // Expected scale, compared exactly: whole numbers and 0.5, 0.25 and 0.125 have exact binary
    // values.
    double scale;
};

// GoogleTest finds this through the argument's type, so a failing row shows its name rather than
// its raw bytes.
void PrintTo(const ZoomFitCase& row, std::ostream* out)
{
    *out << row.name;
}

class CanvasZoomFit : public testing::TestWithParam<ZoomFitCase> { };

TEST_P(CanvasZoomFit, PicksTheWholeOrFractionalStep)
{
    const ZoomFitCase& row = GetParam();
    EXPECT_EQ(CanvasZoom::fit(row.canvas, row.width, row.height), row.scale);
    // The fitted viewport uses that scale with the canvas centred.
    const CanvasViewport viewport = CanvasViewport::fitted(row.canvas, row.width, row.height);
    EXPECT_EQ(viewport.verticalScale, row.scale);
    // A NaN width makes originX NaN too, and NaN equals nothing, so the margin checks below could
    // not pass.
    if (std::isnan(row.width))
        return;
    // Equal margins on both sides. The origin is negative when the canvas is the larger: for
    // emptyView 256 × 0.125 is 32 points wide, the origin is -16, and -16 × 2 + 32 gives the
    // view's 0.
    EXPECT_DOUBLE_EQ(viewport.originX * 2 + viewport.canvasWidth(), row.width);
    EXPECT_DOUBLE_EQ(viewport.originY * 2 + viewport.canvasHeight(), row.height);
}

// The limiting side sets the scale, which is then rounded down. At full width next640 gets
// min(1000 / 640, 700 / 256) = 1.56, so 1; at half width it gets min(1000 / 320, 2.73), so 2. The
// sprite's 700 / 16 = 43.75 gives 43, which is not a fixed step. Below 1 the result is a half,
// quarter or eighth: 100 / 256 = 0.39 gives 0.25. Views with no usable size get the smallest step.
INSTANTIATE_TEST_SUITE_P(Table, CanvasZoomFit,
    testing::Values(ZoomFitCase { "spectrum", spectrum, 1000, 700, 3 },
        // s = min(1000 / 256, 700 / 192) = 3.65: half-width canvases take even scales.
        ZoomFitCase { "timexHiRes", hiRes, 1000, 700, 2 }, ZoomFitCase { "next640HalfWidth", halfWide, 1000, 700, 2 },
        ZoomFitCase { "next640FullWidth", CanvasFormat { TargetMode::next640, 640, 256, false }, 1000, 700, 1 },
        // s = 1.82 has no even whole part: the half scale.
        ZoomFitCase { "timexHiResLowView", hiRes, 1000, 350, 0.5 },
        ZoomFitCase { "spectrumSmallView", spectrum, 100, 100, 0.25 },
        ZoomFitCase { "sprite", CanvasFormat { TargetMode::sprites8, 16, 16, false }, 1000, 700, 43 },
        ZoomFitCase {
            "largeCanvasEighth", CanvasFormat { TargetMode::nextLayer2, 4096, 4096, false }, 1000, 700, 0.125 },
        ZoomFitCase { "largeCanvasHalf", CanvasFormat { TargetMode::nextLayer2, 1024, 1024, false }, 1000, 700, 0.5 },
        ZoomFitCase { "largeCanvasQuarter", CanvasFormat { TargetMode::spectrum, 2048, 2048, false }, 1000, 700, 0.25 },
        ZoomFitCase { "emptyView", spectrum, 0, 0, 0.125 }, ZoomFitCase { "negativeView", spectrum, -10, 700, 0.125 },
        ZoomFitCase { "nanView", spectrum, std::nan(""), 700, 0.125 }));

TEST(CanvasZoom, StepListsPerCanvas)
{
    EXPECT_EQ(CanvasZoom::steps().size(), 17u);
    EXPECT_EQ(CanvasZoom::range().lowerBound, 0.125);
    EXPECT_EQ(CanvasZoom::range().upperBound, 128);
    // A fit of 3 is a fixed step already and must not be listed twice.
    EXPECT_EQ(CanvasZoom::steps(spectrum, 3), fixedSteps());
    // A fit between two steps goes in at its sorted place, here between 4 and 6, because stepping
    // relies on the order.
    const std::vector<double> withFive = CanvasZoom::steps(spectrum, 5);
    ASSERT_EQ(withFive.size(), 18u);
    EXPECT_EQ(withFive[6], 4);
    EXPECT_EQ(withFive[7], 5);
    EXPECT_EQ(withFive[8], 6);
    // Half-width canvases leave out 1 and 3; an odd fit still joins the list.
    EXPECT_EQ(CanvasZoom::steps(hiRes, 2),
        (std::vector<double> { 0.125, 0.25, 0.5, 2, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128 }));
    EXPECT_EQ(CanvasZoom::steps(halfWide, 0.5).size(), 15u);
    // A fit above the largest fixed step is kept as the last entry, although it lies outside
    // range().
    const std::vector<double> past = CanvasZoom::steps(spectrum, 200);
    EXPECT_EQ(past.back(), 200);
    // A view that reports no usable fit offers the fixed steps alone.
    for (double fit : { std::nan(""), std::numeric_limits<double>::infinity(), 0.0, -2.0 })
        EXPECT_EQ(CanvasZoom::steps(spectrum, fit), fixedSteps()) << fit;
}

TEST(CanvasZoom, SteppingSkipsAScaleAHairOffAStep)
{
    const auto steps = CanvasZoom::steps();
    // A scale within a hair of a step counts as being on it. Without that tolerance,
    // stepBefore(3.0002) would give 3 and the zoom would hardly move.
    EXPECT_EQ(CanvasZoom::stepAfter(3.0002, steps), 4);
    EXPECT_EQ(CanvasZoom::stepAfter(3, steps), 4);
    EXPECT_EQ(CanvasZoom::stepAfter(2.5, steps), 3);
    // No step lies beyond either end, and an empty list has none at all; the result is then empty
    // rather than the scale passed in.
    EXPECT_EQ(CanvasZoom::stepAfter(128, steps), std::nullopt);
    EXPECT_EQ(CanvasZoom::stepBefore(0.125, steps), std::nullopt);
    EXPECT_EQ(CanvasZoom::stepBefore(3.0002, steps), 2);
    // A scale past the end of the list can still step back onto it.
    EXPECT_EQ(CanvasZoom::stepBefore(200, steps), 128);
    EXPECT_EQ(CanvasZoom::stepAfter(1, {}), std::nullopt);
    EXPECT_EQ(CanvasZoom::stepBefore(1, {}), std::nullopt);
}

TEST(CanvasZoom, NearestStepIsClosestByRatio)
{
    const auto steps = CanvasZoom::steps();
    // By difference 5 lies midway between 4 and 6; by ratio 6 / 5 = 1.2 beats 5 / 4 = 1.25.
    // Likewise 10 goes to 12, not 8.
    EXPECT_EQ(CanvasZoom::nearest(5, steps), 6);
    EXPECT_EQ(CanvasZoom::nearest(10, steps), 12);
    EXPECT_EQ(CanvasZoom::nearest(0.1, steps), 0.125);
    EXPECT_EQ(CanvasZoom::nearest(1000, steps), 128);
    EXPECT_EQ(CanvasZoom::nearest(3, steps), 3);
    // sqrt(2 × 4) is as far from 2 as from 4 by ratio: the earlier step wins.
    const std::vector<double> pair { 2, 8 };
    // 4 / 2 and 8 / 4 are both 2, so this is a tie.
    EXPECT_EQ(CanvasZoom::nearest(4, pair), 2);
    // With no steps to choose from, the scale comes back unchanged.
    EXPECT_EQ(CanvasZoom::nearest(5, std::vector<double> {}), 5);
}

struct ZoomRatioCase {
    double scale;
    const char* text;
};

class CanvasZoomRatio : public testing::TestWithParam<ZoomRatioCase> { };

TEST_P(CanvasZoomRatio, RoundsToWholeNumbers)
{
    EXPECT_EQ(CanvasZoom::ratio(GetParam().scale), GetParam().text);
}

// From 1 up the scale itself is rounded, halves upwards: 2.5 gives 3:1. Below 1 its reciprocal is
// rounded: 1 / 0.4 = 2.5 gives 1:3, and 1 / 0.999 gives 1:1.
INSTANTIATE_TEST_SUITE_P(Table, CanvasZoomRatio,
    testing::Values(ZoomRatioCase { 1, "1:1" }, ZoomRatioCase { 2, "2:1" }, ZoomRatioCase { 0.5, "1:2" },
        ZoomRatioCase { 0.125, "1:8" }, ZoomRatioCase { 1.5, "2:1" }, ZoomRatioCase { 2.5, "3:1" },
        ZoomRatioCase { 0.3, "1:3" }, ZoomRatioCase { 0.4, "1:3" }, ZoomRatioCase { 128, "128:1" },
        ZoomRatioCase { 0.999, "1:1" }));

TEST(CanvasViewport, ScaledMovesTheCentredCanvasByTheOffset)
{
    const CanvasViewport viewport = CanvasViewport::scaled(hiRes, 1000, 700, 4, 10, -20);
    // Half of the vertical scale, so 512 pixels take 1024 points while 192 rows take 768.
    EXPECT_EQ(viewport.horizontalScale(), 2);
    EXPECT_EQ(viewport.canvasWidth(), 1024);
    EXPECT_EQ(viewport.canvasHeight(), 768);
    // The offset is added to the centred origin: 10 - 12 = -2 across and -20 - 34 = -54 down.
    EXPECT_EQ(viewport.originX, 10 + (1000 - 1024) / 2.0);
    EXPECT_EQ(viewport.originY, -20 + (700 - 768) / 2.0);
    EXPECT_EQ(viewport, CanvasViewport::scaled(hiRes, 1000, 700, 4, 10, -20));
    EXPECT_NE(viewport, CanvasViewport::scaled(hiRes, 1000, 700, 4, 10, -21));
}

TEST(CanvasViewport, OverviewShowsTheWholeCanvasUnrounded)
{
    const CanvasViewport viewport = CanvasViewport::overview(spectrum, 200, 200);
    // The width limits: 200 / 256 = 0.78125, kept as it is where fit() would drop to 0.5. The 192
    // rows then take 150 points, which leaves 25 above and below.
    EXPECT_DOUBLE_EQ(viewport.verticalScale, 200.0 / 256);
    EXPECT_DOUBLE_EQ(viewport.originX, 0);
    EXPECT_DOUBLE_EQ(viewport.originY, (200 - 150) / 2.0);
    EXPECT_EQ(viewport.visibleRegion(), (PixelRegion { 0, 0, 256, 192 }));
    // 512 half-width pixels need 256 points at scale 1.
    EXPECT_EQ(CanvasViewport::overview(hiRes, 256, 1000).verticalScale, 1);
    // An empty view still gets a small positive scale, so dividing by the scale stays possible.
    EXPECT_EQ(CanvasViewport::overview(spectrum, 0, 0).verticalScale, 0.001);
}

struct ZoomDetailCase {
    const char* name;
    CanvasFormat canvas;
    // The scale asked for; 64 bits wide so that a row can pass the extreme value.
    int64_t scale;
    // The scale expected: held to 2 to 32, then lowered to an even number on half-width canvases,
    // so 5 becomes 4.
    double used;
};

void PrintTo(const ZoomDetailCase& row, std::ostream* out)
{
    *out << row.name;
}

class CanvasViewportDetail : public testing::TestWithParam<ZoomDetailCase> { };

TEST_P(CanvasViewportDetail, CentresThePixelAtALimitedScale)
{
    const ZoomDetailCase& row = GetParam();
    const PixelPoint centre { 10, 7 };
    const CanvasViewport viewport = CanvasViewport::detail(row.canvas, 200, 100, row.scale, centre);
    EXPECT_EQ(viewport.verticalScale, row.used);
    // The middle of the view lies in the middle of the centre pixel.
    const double a = row.canvas.pixelAspect();
    // For hiRes at scale 2 a pixel is 1 point wide, so the middle of pixel 10 is 10.5 points into
    // the canvas and originX is 89.5.
    EXPECT_DOUBLE_EQ(viewport.originX + (10 + 0.5) * a * row.used, 100);
    EXPECT_DOUBLE_EQ(viewport.originY + (7 + 0.5) * row.used, 50);
    EXPECT_EQ(viewport.pixel(100, 50, false), centre);
}

INSTANTIATE_TEST_SUITE_P(Table, CanvasViewportDetail,
    testing::Values(ZoomDetailCase { "one", spectrum, 1, 2 }, ZoomDetailCase { "three", spectrum, 3, 3 },
        ZoomDetailCase { "threeHalfWidth", hiRes, 3, 2 }, ZoomDetailCase { "fiveHalfWidth", halfWide, 5, 4 },
        ZoomDetailCase { "hundred", spectrum, 100, 32 }, ZoomDetailCase { "negative", spectrum, -7, 2 },
        ZoomDetailCase { "extreme", spectrum, std::numeric_limits<int64_t>::max(), 32 }));

TEST(CanvasViewport, PixelUnderAViewPosition)
{
    // 2 points a pixel, canvas at (100, 50); half-width pixels are 1 point wide.
    const CanvasViewport viewport { spectrum, 1000, 700, 2, 100, 50 };
    EXPECT_EQ(viewport.pixel(100, 50, false), (PixelPoint { 0, 0 }));
    // Positions round down: 3.9 / 2 = 1.95 is column 1 and 1.9 / 2 = 0.95 is row 0.
    EXPECT_EQ(viewport.pixel(103.9, 51.9, false), (PixelPoint { 1, 0 }));
    EXPECT_EQ(viewport.pixel(100 + 511.9, 50 + 383.9, false), (PixelPoint { 255, 191 }));
    // Just left of the canvas is -0.05 pixels, which rounding towards zero would wrongly count as
    // column 0.
    EXPECT_EQ(viewport.pixel(99.9, 60, false), std::nullopt);
    // The far edges are outside: (612 - 100) / 2 = 256 and (434 - 50) / 2 = 192 are one past the
    // last column and row.
    EXPECT_EQ(viewport.pixel(612, 60, false), std::nullopt);
    EXPECT_EQ(viewport.pixel(200, 434, false), std::nullopt);
    // With true, a position outside is moved to the nearest edge pixel, each axis on its own: the
    // column becomes 0 while the row stays (60 - 50) / 2 = 5.
    EXPECT_EQ(viewport.pixel(99.9, 60, true), (PixelPoint { 0, 5 }));
    // Far beyond the range of an integer, so the limits must apply before the conversion, which is
    // undefined for such values.
    EXPECT_EQ(viewport.pixel(-1e300, 1e300, true), (PixelPoint { 0, 191 }));
    EXPECT_EQ(viewport.pixel(1e300, -1e300, true), (PixelPoint { 255, 0 }));
    EXPECT_EQ(viewport.pixel(1e300, 60, false), std::nullopt);
    const CanvasViewport half { hiRes, 1000, 700, 2, 0, 0 };
    EXPECT_EQ(half.pixel(3.5, 3.5, false), (PixelPoint { 3, 1 }));
}

TEST(CanvasViewport, VisibleRegionIsThePixelsInTheView)
{
    // Canvas larger than the view, scrolled so that pixel (10.5, 20.25) is at the corner.
    const CanvasViewport inside { spectrum, 100, 60, 4, -42, -81 };
    // The start rounds down and the end up, so partly shown pixels count: (100 + 42) / 4 = 35.5
    // ends at 36, and (60 + 81) / 4 = 35.25 also ends at 36.
    EXPECT_EQ(inside.visibleRegion(), (PixelRegion { 10, 20, 36 - 10, 36 - 20 }));
    // Scrolled fully off to the left, above, right and below.
    EXPECT_EQ(CanvasViewport({ spectrum, 100, 60, 2, -600, 0 }).visibleRegion().width, 0);
    // The canvas is 384 points high and ends at -116, above the view; the size must come out as 0,
    // not negative.
    EXPECT_EQ(CanvasViewport({ spectrum, 100, 60, 2, 0, -500 }).visibleRegion().height, 0);
    EXPECT_EQ(CanvasViewport({ spectrum, 100, 60, 2, 200, 0 }).visibleRegion().width, 0);
    EXPECT_EQ(CanvasViewport({ spectrum, 100, 60, 2, 0, 100 }).visibleRegion().height, 0);
    // Half-width pixels: 1 point wide at scale 2.
    EXPECT_EQ(CanvasViewport({ hiRes, 100, 60, 2, 0, 0 }).visibleRegion(), (PixelRegion { 0, 0, 100, 30 }));
}

TEST(CanvasZoom, AnchoredOffsetKeepsThePointUnderTheAnchor)
{
    for (const CanvasFormat& canvas : { spectrum, hiRes }) {
        const double anchorX = 321.5, anchorY = 123.25;
        const CanvasViewport before = CanvasViewport::scaled(canvas, 1000, 700, 2, 30, -12);
        // Goes from scale 2 to 6 with the old offset (30, -12). For spectrum the origin is 274, so
        // the anchor lies (321.5 - 274) / 2 = 23.75 pixels in. At scale 6 the origin must be 321.5
        // - 142.5 = 179; the centred one is -268, so offset.x is 447.
        const ViewOffset offset = CanvasZoom::anchoredOffset(canvas, 1000, 700, 2, 6, 30, -12, anchorX, anchorY);
        const CanvasViewport after = CanvasViewport::scaled(canvas, 1000, 700, 6, offset.x, offset.y);
        EXPECT_DOUBLE_EQ(
            (anchorX - before.originX) / before.horizontalScale(), (anchorX - after.originX) / after.horizontalScale());
        EXPECT_DOUBLE_EQ(
            (anchorY - before.originY) / before.verticalScale, (anchorY - after.originY) / after.verticalScale);
    }
    // Zooming around the view centre of a centred canvas keeps it centred.
    EXPECT_EQ(CanvasZoom::anchoredOffset(spectrum, 1000, 700, 2, 8, 0, 0, 500, 350), (ViewOffset { 0, 0 }));
}

TEST(CanvasZoom, ClampedOffsetLimitsTheCentreToHalfTheCanvas)
{
    // At scale 2 the canvas is 512 by 384 points, so the offset is held to ±256 and ±192.
    EXPECT_EQ(CanvasZoom::clampedOffset(spectrum, 1000, 700, 2, 1000, -1000), (ViewOffset { 256, -192 }));
    // The tiny view gives the same limits: they follow the canvas's size in points, not the
    // view's.
    EXPECT_EQ(CanvasZoom::clampedOffset(hiRes, 10, 10, 2, -1000, 1000), (ViewOffset { -256, 192 }));
    EXPECT_EQ(CanvasZoom::clampedOffset(spectrum, 1000, 700, 2, 12.5, -3), (ViewOffset { 12.5, -3 }));
}
