/*
 * Tests the shape painters and PathDraft by painting on small documents and comparing the
 * resulting pixels. A test usually paints with the function under test, reads the result back
 * through painted(), and checks it against literal counts, a predicate, or a second document drawn
 * with a simpler painter such as line() or polyline(). The parameterised suites feed tables of
 * cases through one test body. The PathDraft tests drive a begin, move, finish sequence first,
 * then check the draft's state and what render() paints. Comparing lists directly relies on
 * painted() giving points row by row, left to right.
 */
#include "document/PixelDocument.hpp"
#include "paint/FillSettings.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Painting.hpp"
#include "paint/PathDraft.hpp"
#include "paint/Shapes.hpp"
#include "paint/PaintTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace pixmoor;
using Points = std::vector<PixelPoint>;

namespace {

using pixmoor::support::document;

PixelDocument next320(int64_t size = 32)
{
    return document(TargetMode::next320, size, size);
}

using pixmoor::support::painted;

// The number of painted pixels in each row that has any, top to bottom.
std::vector<int64_t> rowCounts(const PixelDocument& d)
{
    // The map is keyed by y, so the counts come out top to bottom whatever order the points arrive
    // in. A row without paint gets no entry: paint on rows 3 and 5 alone gives two counts, so a
    // gap or an offset does not show here and needs bounds() or a full point list.
    std::map<int64_t, int64_t> rows;
    for (const PixelPoint& p : painted(d))
        ++rows[p.y];
    std::vector<int64_t> counts;
    for (const auto& [y, count] : rows)
        counts.push_back(count);
    return counts;
}

// The bounding box of the painted pixels as { left, top }, { right, bottom }.
std::pair<PixelPoint, PixelPoint> bounds(const PixelDocument& d)
{
    // Needs at least one painted pixel, because front() on an empty vector is undefined. Both
    // returned corners are inclusive: a single pixel at (4, 5) gives (4, 5) twice.
    const Points points = painted(d);
    PixelPoint lo = points.front(), hi = points.front();
    for (const PixelPoint& p : points) {
        lo = { std::min(lo.x, p.x), std::min(lo.y, p.y) };
        hi = { std::max(hi.x, p.x), std::max(hi.y, p.y) };
    }
    return { lo, hi };
}

using pixmoor::support::pixelAt;

Points filledEllipse(PixelPoint from, PixelPoint to)
{
    // The canvas is 32 by 32, so a box reaching outside 0 to 31 comes back clipped. Callers
    // compare the result with shapes drawn on a canvas of the same size.
    PixelDocument d = next320();
    ellipse(d, from, to, true, PaintSettings {}, FillSettings {});
    return painted(d);
}

} // namespace

// ---- Filled rectangle -----------------------------------------------------------

TEST(Shapes, FilledRectangleTakesAnyTwoCornersAndClips)
{
    PixelDocument a = next320(16), b = next320(16);
    filledRectangle(a, { 2, 5 }, { 4, 3 }, PaintSettings {}, FillSettings {});
    filledRectangle(b, { 4, 3 }, { 2, 5 }, PaintSettings {}, FillSettings {});
    EXPECT_EQ(painted(a), painted(b));
    EXPECT_EQ(rowCounts(a), (std::vector<int64_t> { 3, 3, 3 }));
    EXPECT_EQ(bounds(a), (std::pair<PixelPoint, PixelPoint> { { 2, 3 }, { 4, 5 } }));

    PixelDocument clipped = next320(16);
    // Of columns -5 to 1 and rows 14 to 40, a 16 by 16 canvas holds columns 0 and 1 and rows 14
    // and 15, which leaves four pixels.
    filledRectangle(clipped, { -5, 14 }, { 1, 40 }, PaintSettings {}, FillSettings {});
    EXPECT_EQ(painted(clipped), (Points { { 0, 14 }, { 1, 14 }, { 0, 15 }, { 1, 15 } }));

    PixelDocument outside = next320(16);
    // Keeping this handle lets the test check storage identity, which is stricter than equal
    // bytes: a call that clips to nothing must leave the document's pixel storage alone.
    const SharedBytes before = outside.pixels();
    filledRectangle(outside, { 16, 0 }, { 30, 5 }, PaintSettings {}, FillSettings {});
    // The extremes make a plain size calculation overflow: bottom minus top does not fit in
    // int64_t, nor does the width of INT64_MIN to -1 once 1 is added. Clipping has to come before
    // such arithmetic.
    filledRectangle(outside, { INT64_MIN, INT64_MIN }, { -1, INT64_MAX }, PaintSettings {}, FillSettings {});
    EXPECT_TRUE(outside.pixels().sharesStorageWith(before));
}

// ---- Ellipses and circles ----------------------------------------------------------

struct EllipseRow {
    // Becomes the test's name suffix, so GoogleTest needs it to be unique within the suite and
    // made of letters and digits, without spaces.
    const char* name;
    PixelPoint from, to;
    // Expected rowCounts() result, top to bottom.
    std::vector<int64_t> rows;
};

class FilledEllipse : public testing::TestWithParam<EllipseRow> { };

TEST_P(FilledEllipse, RowsAndCornersTheyLeaveOut)
{
    const EllipseRow& row = GetParam();
    PixelDocument d = next320();
    ellipse(d, row.from, row.to, true, PaintSettings {}, FillSettings {});
    EXPECT_EQ(rowCounts(d), row.rows);
    // The box is reached on all four sides, and the corners order does not matter.
    EXPECT_EQ(bounds(d),
        (std::pair<PixelPoint, PixelPoint> { { std::min(row.from.x, row.to.x), std::min(row.from.y, row.to.y) },
            { std::max(row.from.x, row.to.x), std::max(row.from.y, row.to.y) } }));
    EXPECT_EQ(painted(d), filledEllipse(row.to, row.from));
}

// The counts agree with testing pixel centres against an ellipse that fills the whole box. For
// Odd5x5 the half-axis is 2.5 and the top row lies 2 from the centre, so x may stray sqrt(6.25 -
// 4) = 1.5, which covers 3 pixels. For Even4x4 the centre falls between pixels: the top row lies
// 1.5 away, the limit is sqrt(4 - 2.25), about 1.32, and only the offsets -0.5 and 0.5 fit, giving
// 2.
INSTANTIATE_TEST_SUITE_P(Shapes, FilledEllipse,
    testing::Values(EllipseRow { "Odd5x5", { 0, 0 }, { 4, 4 }, { 3, 5, 5, 5, 3 } },
        EllipseRow { "Even4x4", { 0, 0 }, { 3, 3 }, { 2, 4, 4, 2 } },
        EllipseRow { "Wide8x4", { 0, 0 }, { 7, 3 }, { 6, 8, 8, 6 } },
        EllipseRow { "Tall3x7Reversed", { 12, 20 }, { 10, 14 }, { 1, 3, 3, 3, 3, 3, 1 } },
        EllipseRow { "Circle9", { 5, 5 }, { 13, 13 }, { 5, 7, 9, 9, 9, 9, 9, 7, 5 } }),
    [](const testing::TestParamInfo<EllipseRow>& info) { return std::string(info.param.name); });

TEST(Shapes, EllipseOutlineIsTheFilledShapeLessItsInterior)
{
    PixelDocument outline = next320();
    ellipse(outline, { 0, 0 }, { 4, 4 }, false, PaintSettings {}, FillSettings {});
    // The filled shape has 3 + 5 + 5 + 5 + 3 = 21 pixels. Dropping the 3 by 3 block from (1, 1) to
    // (3, 3) leaves the 12 outline pixels, still in scan order.
    Points expected;
    for (const PixelPoint& p : filledEllipse({ 0, 0 }, { 4, 4 }))
        if (p.x < 1 || p.x > 3 || p.y < 1 || p.y > 3)
            expected.push_back(p);
    EXPECT_EQ(painted(outline), expected);

    // A larger ring is closed: every outline pixel touches the outside, and
    // every filled pixel not on it has all four neighbours filled.
    PixelDocument ring = next320(), disc = next320();
    // The box stays clear of the canvas border, so a neighbour missing from the disc is truly
    // outside the ellipse and not merely clipped away.
    ellipse(ring, { 2, 3 }, { 27, 18 }, false, PaintSettings {}, FillSettings {});
    ellipse(disc, { 2, 3 }, { 27, 18 }, true, PaintSettings {}, FillSettings {});
    const Points ringPoints = painted(ring), discPoints = painted(disc);
    const std::set<PixelPoint> inDisc(discPoints.begin(), discPoints.end());
    const std::set<PixelPoint> onRing(ringPoints.begin(), ringPoints.end());
    for (const PixelPoint& p : discPoints) {
        // Only the four side neighbours count. A pixel whose sole gap is diagonal belongs to the
        // interior, which keeps the ring thin at its steps.
        const bool touchesOutside = !inDisc.contains({ p.x - 1, p.y }) || !inDisc.contains({ p.x + 1, p.y })
            || !inDisc.contains({ p.x, p.y - 1 }) || !inDisc.contains({ p.x, p.y + 1 });
        EXPECT_EQ(onRing.contains(p), touchesOutside) << p.x << "," << p.y;
    }
    // The loop visits disc pixels only, so a ring pixel lying outside the disc would go unnoticed
    // without this check. std::ranges::includes needs both ranges sorted alike, which the sets
    // provide.
    EXPECT_TRUE(std::ranges::includes(inDisc, onRing));
}

TEST(Shapes, EllipseAcrossTheCanvasBorderDrawsNoEdgeAlongIt)
{
    // The same ellipse on a larger canvas, moved into its middle, must look
    // the same through a window the size of the small canvas.
    const int64_t shift = 16;
    for (const bool filled : { false, true }) {
        // The window covers columns and rows 16 to 47 of the large canvas. The shifted ellipse
        // spans (7, 20) to (56, 66), so it is cut at row 63 there as well, but that cut lies below
        // the window and cannot affect the comparison.
        PixelDocument small = next320(32), large = next320(64);
        ellipse(small, { -9, 4 }, { 40, 50 }, filled, PaintSettings {}, FillSettings {});
        ellipse(
            large, { -9 + shift, 4 + shift }, { 40 + shift, 50 + shift }, filled, PaintSettings {}, FillSettings {});
        Points window;
        // Subtracting a constant shift keeps the scan order, so the window can be compared with
        // painted(small) as a list.
        for (const PixelPoint& p : painted(large))
            if (p.x >= shift && p.x < shift + 32 && p.y >= shift && p.y < shift + 32)
                window.push_back({ p.x - shift, p.y - shift });
        EXPECT_EQ(painted(small), window) << (filled ? "filled" : "outlined");
        // Guards against a match between two blank canvases.
        EXPECT_FALSE(painted(small).empty());
    }

    // A ring that encloses the whole canvas paints nothing; its disc paints all of it.
    PixelDocument enclosed = next320(16), covered = next320(16);
    ellipse(enclosed, { -100, -100 }, { 100, 100 }, false, PaintSettings {}, FillSettings {});
    ellipse(covered, { -100, -100 }, { 100, 100 }, true, PaintSettings {}, FillSettings {});
    EXPECT_TRUE(painted(enclosed).empty());
    EXPECT_EQ(painted(covered).size(), 16u * 16u);
}

TEST(Shapes, EllipseOnOneRowOrColumnIsALine)
{
    // The cases are a row given right to left, a column, a single point, and a row that starts off
    // the canvas, of which columns 0 to 3 remain. With no height or no width there is no interior,
    // so the outlined and filled forms must agree.
    for (const auto& [from, to] : std::vector<std::pair<PixelPoint, PixelPoint>> {
             { { 9, 4 }, { 2, 4 } }, { { 3, 1 }, { 3, 6 } }, { { 5, 5 }, { 5, 5 } }, { { -4, 2 }, { 3, 2 } } }) {
        PixelDocument outlined = next320(16), filled = next320(16), expected = next320(16);
        ellipse(outlined, from, to, false, PaintSettings {}, FillSettings {});
        ellipse(filled, from, to, true, PaintSettings {}, FillSettings {});
        line(expected, from, to, PaintSettings {});
        EXPECT_EQ(painted(outlined), painted(expected));
        EXPECT_EQ(painted(filled), painted(expected));
    }
}

TEST(Shapes, EllipseOutlineStampsInScanOrderWithCountingPhases)
{
    // Cycling steps one colour along the ramp per stamp, so each pixel's
    // colour tells its place in the painting order.
    PixelDocument d = next320(16);
    PaintSettings s;
    s.index = 1;
    s.paintMode = BrushPaintMode::cycle;
    s.colourRamps[0] = ColourRamp(0, 15, true);
    ellipse(d, { 0, 0 }, { 4, 4 }, false, s, FillSettings {});
    const Points outline = painted(d);
    ASSERT_EQ(outline.size(), 12u);
    // The k-th pixel in scan order must carry phase k. A pixel stamped twice, or a walk round the
    // ring instead of row by row, would shift the colours from that point on.
    for (size_t k = 0; k < outline.size(); ++k)
        EXPECT_EQ(pixelAt(d, outline[k]), s.cycled(1, int64_t(k), 256)) << k;
}

TEST(Shapes, EllipseOutlineWithAPixelEffectCoversTheRing)
{
    // Smear drags the colour under its first stamp round the ring: on a canvas
    // filled with one colour every ring pixel keeps that colour and nothing else changes.
    PixelDocument d = next320(16);
    filledRectangle(d, { 0, 0 }, { 15, 15 }, PaintSettings {}, FillSettings {});
    const SharedBytes before = d.pixels();
    PaintSettings s;
    // Differs from the colour the canvas was filled with, so painting the ring plainly with this
    // index would change the bytes and fail the test.
    s.index = 3;
    s.paintMode = BrushPaintMode::smear;
    ellipse(d, { 1, 2 }, { 12, 9 }, false, s, FillSettings {});
    EXPECT_EQ(d.pixels(), before);
}

struct CircleRow {
    const char* name;
    TargetMode mode;
    int64_t width;
    // Passed to document(). In the next640 rows it decides the aspect: with it a circle's box is
    // twice as wide in pixels as it is high, without it the box is square.
    bool halfWidth;
    PixelPoint centre, edge;
    PixelPoint from, to; // the ellipse's box
};

class Circle : public testing::TestWithParam<CircleRow> { };

TEST_P(Circle, IsTheEllipseWithTheScreensAspect)
{
    const CircleRow& row = GetParam();
    for (const bool filled : { false, true }) {
        PixelDocument d = document(row.mode, row.width, 32, row.halfWidth);
        // Copied while still blank, so both painters start from the same canvas and mode.
        PixelDocument expected = d;
        circle(d, row.centre, row.edge, filled, PaintSettings {}, FillSettings {});
        ellipse(expected, row.from, row.to, filled, PaintSettings {}, FillSettings {});
        EXPECT_EQ(painted(d), painted(expected));
        // Comparing with ellipse() alone would pass if both clipped alike, so the box itself is
        // checked too. This needs every case to lie wholly on its canvas.
        EXPECT_EQ(bounds(d), (std::pair { row.from, row.to }));
    }
}

// On square pixels the radius is the rounded distance: the edge (12, 12) is sqrt(8), about 2.83,
// from the centre, so the radius is 3 and the box runs from 7 to 13. On half-width pixels 3
// columns count as 1.5 rows, which rounds to a vertical radius of 2 and a horizontal one of 4,
// giving (6, 8) to (14, 12). Three rows up or down give 3 and 6, hence (4, 7) to (16, 13).
INSTANTIATE_TEST_SUITE_P(Shapes, Circle,
    testing::Values(
        CircleRow { "Spectrum", TargetMode::spectrum, 32, false, { 10, 10 }, { 13, 10 }, { 7, 7 }, { 13, 13 } },
        CircleRow {
            "SpectrumDiagonalEdge", TargetMode::spectrum, 32, false, { 10, 10 }, { 12, 12 }, { 7, 7 }, { 13, 13 } },
        CircleRow { "TimexHiRes", TargetMode::timexHiRes, 512, false, { 10, 10 }, { 13, 10 }, { 6, 8 }, { 14, 12 } },
        CircleRow {
            "TimexHiResVertical", TargetMode::timexHiRes, 512, false, { 10, 10 }, { 10, 13 }, { 4, 7 }, { 16, 13 } },
        CircleRow { "Next640HalfWidth", TargetMode::next640, 640, true, { 10, 10 }, { 13, 10 }, { 6, 8 }, { 14, 12 } },
        CircleRow {
            "Next640FullWidth", TargetMode::next640, 640, false, { 10, 10 }, { 13, 10 }, { 7, 7 }, { 13, 13 } }),
    [](const testing::TestParamInfo<CircleRow>& info) { return std::string(info.param.name); });

TEST(Shapes, SpectrumCircleRows)
{
    PixelDocument d = document(TargetMode::spectrum, 32, 32);
    // The Circle suite only compares circle() with ellipse(). These literal counts fix the shape
    // itself, a 7 by 7 box around (10, 10).
    circle(d, { 10, 10 }, { 13, 10 }, true, PaintSettings {}, FillSettings {});
    EXPECT_EQ(rowCounts(d), (std::vector<int64_t> { 3, 5, 7, 7, 7, 5, 3 }));
}

TEST(Shapes, FarPointsPaintNothingAndHugeShapesStayCheap)
{
    PixelDocument d = next320(16);
    const SharedBytes before = d.pixels();
    // Both coordinates sit at the ends of int64_t, so differences and squared distances from the
    // origin cannot be computed in that type. The painters have to turn such points away before
    // doing arithmetic on them.
    const PixelPoint far { INT64_MAX, INT64_MIN };
    ellipse(d, { 0, 0 }, far, true, PaintSettings {}, FillSettings {});
    circle(d, far, { 0, 0 }, true, PaintSettings {}, FillSettings {});
    curve(d, { 0, 0 }, far, { 5, 5 }, PaintSettings {});
    // Two corners and the edge between them lie on the canvas, yet nothing is painted: one corner
    // at row 2^30 makes polygon() refuse the whole shape rather than draw the near part.
    const Points farPolygon { { 0, 0 }, { 10, 0 }, { 5, int64_t(1) << 30 } };
    polygon(d, farPolygon, true, true, PaintSettings {}, FillSettings {});
    EXPECT_TRUE(d.pixels().sharesStorageWith(before));

    // A circle of radius 2^39 round the canvas fills it whole and outlines nothing on it.
    const int64_t r = int64_t(1) << 39;
    // The outline goes first because its check needs a blank canvas. After the filled circle
    // below, painted() would never be empty.
    circle(d, { 8, 8 }, { 8 + r, 8 }, false, PaintSettings {}, FillSettings {});
    EXPECT_TRUE(painted(d).empty());
    circle(d, { 8, 8 }, { 8 + r, 8 }, true, PaintSettings {}, FillSettings {});
    EXPECT_EQ(painted(d).size(), 16u * 16u);
}

// ---- Curves ------------------------------------------------------------------------

TEST(Shapes, CurveThroughOnePointPaintsOnePixel)
{
    PixelDocument d = next320(16);
    // With no distance between its points the curve still has to give one stamp, not none.
    curve(d, { 4, 5 }, { 4, 5 }, { 4, 5 }, PaintSettings {});
    EXPECT_EQ(painted(d), (Points { { 4, 5 } }));
}

TEST(Shapes, StraightCurveIsTheLine)
{
    PixelDocument d = next320(16), expected = next320(16);
    curve(d, { 1, 3 }, { 6, 3 }, { 11, 3 }, PaintSettings {});
    line(expected, { 1, 3 }, { 11, 3 }, PaintSettings {});
    EXPECT_EQ(painted(d), painted(expected));
}

TEST(Shapes, BentCurveIsAConnectedPathUpToItsApex)
{
    PixelDocument d = next320(32);
    // At the middle of this quadratic curve y is (0 + 2 * 20 + 0) / 4 = 10 and x is (0 + 2 * 10 +
    // 20) / 4 = 10, which is why (10, 10) is on the path and (10, 11) is not.
    curve(d, { 0, 0 }, { 10, 20 }, { 20, 0 }, PaintSettings {});
    const Points points = painted(d);
    const std::set<PixelPoint> set(points.begin(), points.end());
    EXPECT_TRUE(set.contains({ 0, 0 }));
    EXPECT_TRUE(set.contains({ 20, 0 }));
    EXPECT_TRUE(set.contains({ 10, 10 })); // the curve's apex is halfway to the control point
    EXPECT_FALSE(set.contains({ 10, 11 }));
    for (const PixelPoint& p : points) {
        EXPECT_TRUE(p.y >= 0 && p.y <= 10 && p.x >= 0 && p.x <= 20) << p.x << "," << p.y;
        // Every pixel but the two ends has an 8-neighbour in the path on each side.
        int64_t neighbours = 0;
        // The (dx || dy) term leaves out the pixel itself. The check below asks for at least this
        // many neighbours, not exactly, because a stepped path may touch itself at a corner.
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dx = -1; dx <= 1; ++dx)
                neighbours += (dx || dy) && set.contains({ p.x + dx, p.y + dy });
        const bool end = p == PixelPoint { 0, 0 } || p == PixelPoint { 20, 0 };
        EXPECT_GE(neighbours, end ? 1 : 2);
    }
}

TEST(Shapes, CurveSamplingIsCappedButStaysConnected)
{
    // The ends lie 100 000 pixels apart: 8193 samples joined by line walks.
    PixelDocument d = next320(16);
    curve(d, { -50000, 8 }, { 0, 8 }, { 50000, 8 }, PaintSettings {});
    // The samples lie about 100000 / 8192 = 12.2 pixels apart, so stamps alone would hit a
    // 16-pixel row only once or twice. A full row shows that the gaps are walked.
    EXPECT_EQ(rowCounts(d), (std::vector<int64_t> { 16 }));
}

// ---- Polylines and polygons -------------------------------------------------------

TEST(Shapes, ClosedPolylinePaintsEachCornerOnce)
{
    // Shading moves a colour one step each time it is painted.
    PixelDocument d = next320(16);
    PaintSettings s;
    s.index = 1;
    s.paintMode = BrushPaintMode::shade;
    s.colourRamps[0] = ColourRamp(0, 15, true);
    const Points triangle { { 0, 0 }, { 4, 0 }, { 4, 4 } };
    polyline(d, triangle, true, s);
    const Points points = painted(d);
    // Each of the three sides takes 4 steps, the diagonal included, so the closed path has 4 + 4 +
    // 4 = 12 distinct pixels.
    EXPECT_EQ(points.size(), 12u);
    // One shading step leaves colour 1. A corner painted both as the end of one side and the start
    // of the next, or the first corner painted again on closing, would have moved on a further
    // step.
    for (const PixelPoint& p : points)
        EXPECT_EQ(pixelAt(d, p), 1) << p.x << "," << p.y;
}

struct PolygonRow {
    const char* name;
    Points vertices;
    std::vector<int64_t> rows;
};

class FilledPolygon : public testing::TestWithParam<PolygonRow> { };

TEST_P(FilledPolygon, RowsOfTheInteriorAndOutline)
{
    const PolygonRow& row = GetParam();
    PixelDocument d = next320(16);
    polygon(d, row.vertices, true, true, PaintSettings {}, FillSettings {});
    EXPECT_EQ(rowCounts(d), row.rows);
}

// The counts include the outline, so both edges of a shape are inclusive: the rectangle from 0 to
// 6 is 7 wide. In the bow tie row 3 covers columns 0 to 3 and 5 to 8, which is 8 pixels, and row 4
// closes the gap for 9. The clipped box keeps columns 0 to 3 of rows 0 and 1.
INSTANTIATE_TEST_SUITE_P(Shapes, FilledPolygon,
    testing::Values(PolygonRow { "Triangle", { { 0, 0 }, { 4, 0 }, { 0, 4 } }, { 5, 4, 3, 2, 1 } },
        PolygonRow { "Rectangle", { { 0, 0 }, { 6, 0 }, { 6, 4 }, { 0, 4 } }, { 7, 7, 7, 7, 7 } },
        // A U whose gap (column 3, rows 0 to 3) stays empty by the even-odd rule.
        PolygonRow { "U", { { 0, 0 }, { 2, 0 }, { 2, 4 }, { 4, 4 }, { 4, 0 }, { 6, 0 }, { 6, 6 }, { 0, 6 } },
            { 6, 6, 6, 6, 7, 7, 7 } },
        // A self-crossing bow tie: a left and a right triangle meeting at (4, 4).
        PolygonRow { "BowTie", { { 0, 0 }, { 8, 8 }, { 8, 0 }, { 0, 8 } }, { 2, 4, 6, 8, 9, 8, 6, 4, 2 } },
        // Partly off the canvas: only the part on it is filled.
        PolygonRow { "Clipped", { { -4, -4 }, { 3, -4 }, { 3, 1 }, { -4, 1 } }, { 4, 4 } }),
    [](const testing::TestParamInfo<PolygonRow>& info) { return std::string(info.param.name); });

TEST(Shapes, FilledTrianglePixels)
{
    PixelDocument d = next320(16);
    const Points triangle { { 0, 0 }, { 4, 0 }, { 0, 4 } };
    polygon(d, triangle, true, true, PaintSettings {}, FillSettings {});
    EXPECT_EQ(painted(d).size(), 15u);
    EXPECT_EQ(pixelAt(d, { 0, 4 }), 7); // the bottom vertex comes from the outline
}

TEST(Shapes, PolygonOpenOrTooSmallIsAPolyline)
{
    const Points triangle { { 0, 0 }, { 6, 0 }, { 0, 6 } };
    const Points pair { { 1, 1 }, { 6, 4 } };
    struct Case {
        // A span does not own its points. It refers to triangle or pair, which outlive the loop.
        std::span<const PixelPoint> vertices;
        bool filled, closed;
    };
    // Filling needs the filled flag, the closed flag and at least three vertices. The first three
    // cases withhold a flag and the last has only two points.
    for (const Case& c : { Case { triangle, false, true }, Case { triangle, true, false },
             Case { triangle, false, false }, Case { pair, true, true } }) {
        PixelDocument d = next320(16), expected = next320(16);
        polygon(d, c.vertices, c.filled, c.closed, PaintSettings {}, FillSettings {});
        polyline(expected, c.vertices, c.closed, PaintSettings {});
        EXPECT_EQ(painted(d), painted(expected));
        EXPECT_FALSE(painted(d).empty());
    }
    PixelDocument none = next320(16);
    polygon(none, {}, true, true, PaintSettings {}, FillSettings {});
    EXPECT_TRUE(painted(none).empty());
}

// ---- Path drafts ---------------------------------------------------------------------

TEST(PathKind, RawValues)
{
    for (PathKind kind : PathKind::allCases())
        EXPECT_EQ(PathKind::fromRawValue(kind.rawValue()), kind);
    EXPECT_EQ(PathKind(PathKind::freehand).rawValue(), "freehand");
    // A string that names no kind gives nullopt, not some default kind.
    EXPECT_EQ(PathKind::fromRawValue("Polygon"), std::nullopt);
}

TEST(PathDraft, StartsEmpty)
{
    const PathDraft draft(PathKind::polygon);
    EXPECT_EQ(draft.kind, PathKind::polygon);
    EXPECT_TRUE(draft.vertices.empty());
    EXPECT_FALSE(draft.control || draft.drawing || draft.oldControl);
    // Set for a polygon draft too, although only curves use endpoints. needsCurveEndpoints()
    // therefore has to look at the kind as well, as the last two checks show.
    EXPECT_TRUE(draft.placingEndpoints);
    EXPECT_TRUE(draft.oldVertices.empty());
    EXPECT_FALSE(draft.canApply());
    EXPECT_FALSE(draft.needsCurveEndpoints());
    EXPECT_TRUE(PathDraft(PathKind::curve).needsCurveEndpoints());
}

TEST(PathDraft, PolygonCornersByDrags)
{
    PathDraft draft(PathKind::polygon);
    draft.begin({ 0, 0 });
    draft.finish(false);
    draft.begin({ 5, 0 });
    draft.begin({ 9, 9 }); // ignored while dragging
    // Drags the newest corner from (5, 0) to (5, 5). The ignored begin() has neither added a
    // corner nor moved this one.
    draft.move({ 5, 5 });
    EXPECT_FALSE(draft.canApply());
    draft.removeLastVertex(); // ignored while dragging
    draft.finish(false);
    EXPECT_EQ(draft.vertices, (Points { { 0, 0 }, { 5, 5 } }));
    EXPECT_FALSE(draft.canApply());

    // A third corner on an existing one is not a third distinct point.
    draft.begin({ 5, 5 });
    draft.finish(false);
    // The list now holds three entries but only two different points, so canApply() cannot go by
    // the size of the list.
    EXPECT_FALSE(draft.canApply());
    draft.removeLastVertex();
    draft.begin({ 0, 5 });
    EXPECT_FALSE(draft.canApply()); // never while dragging
    draft.finish(false);
    EXPECT_TRUE(draft.canApply());

    draft.removeLastVertex();
    EXPECT_EQ(draft.vertices, (Points { { 0, 0 }, { 5, 5 } }));
    // A cancelled drag takes its corner away again.
    draft.begin({ 3, 8 });
    draft.move({ 4, 8 });
    draft.finish(true);
    EXPECT_EQ(draft.vertices, (Points { { 0, 0 }, { 5, 5 } }));
    // The backup taken for a drag is dropped once the drag ends, so it cannot leak into a later
    // cancel.
    EXPECT_TRUE(draft.oldVertices.empty());

    draft.removeLastVertex();
    draft.removeLastVertex();
    draft.removeLastVertex(); // nothing left: ignored
    EXPECT_TRUE(draft.vertices.empty());
}

TEST(PathDraft, CurveEndpointsThenControl)
{
    PathDraft draft(PathKind::curve);
    draft.move({ 3, 3 }); // no drag: ignored
    draft.finish(false);
    EXPECT_TRUE(draft.vertices.empty());

    draft.begin({ 0, 0 });
    // The first drag places both ends at once: begin() puts them on the same point, and move()
    // then carries only the second.
    EXPECT_EQ(draft.vertices, (Points { { 0, 0 }, { 0, 0 } }));
    draft.move({ 10, 0 });
    EXPECT_EQ(draft.vertices, (Points { { 0, 0 }, { 10, 0 } }));
    // Until the curve is bent, the control point follows the midpoint of the ends, (0 + 10) / 2 =
    // 5, so the draft renders as a straight line.
    EXPECT_EQ(draft.control, (PixelPoint { 5, 0 }));
    EXPECT_FALSE(draft.canApply());
    draft.finish(false);
    EXPECT_FALSE(draft.needsCurveEndpoints());
    EXPECT_TRUE(draft.canApply());

    // A cancelled bending drag leaves the control point where it was.
    draft.begin({ 7, 9 });
    // With the ends in place, a new drag bends the curve: the control point jumps to the pointer
    // on begin(), before any move().
    EXPECT_EQ(draft.control, (PixelPoint { 7, 9 }));
    draft.move({ 6, 12 });
    draft.finish(true);
    EXPECT_EQ(draft.control, (PixelPoint { 5, 0 }));
    EXPECT_EQ(draft.vertices, (Points { { 0, 0 }, { 10, 0 } }));
    EXPECT_FALSE(draft.needsCurveEndpoints());

    // A finished one moves it and keeps the ends.
    draft.begin({ 5, 4 });
    draft.move({ 5, 8 });
    draft.finish(false);
    EXPECT_EQ(draft.control, (PixelPoint { 5, 8 }));
    EXPECT_EQ(draft.vertices, (Points { { 0, 0 }, { 10, 0 } }));

    PixelDocument d = next320(16), expected = next320(16);
    draft.render(d, false, PaintSettings {}, FillSettings {});
    // curve() takes the control point between the two ends, while the draft keeps it apart from
    // its vertices.
    curve(expected, { 0, 0 }, { 5, 8 }, { 10, 0 }, PaintSettings {});
    EXPECT_EQ(painted(d), painted(expected));
    EXPECT_FALSE(painted(d).empty());
}

TEST(PathDraft, CancelledFirstCurveDragLeavesNoEndpoints)
{
    PathDraft draft(PathKind::curve);
    draft.begin({ -3, 1 });
    draft.move({ -8, 6 });
    // x is (-3 - 8) / 2 = -11 / 2, which gives -5 where rounding down would give -6; y is (1 + 6)
    // / 2 = 3.
    EXPECT_EQ(draft.control, (PixelPoint { -5, 3 })); // halves truncate towards zero
    draft.finish(true);
    EXPECT_TRUE(draft.vertices.empty());
    EXPECT_FALSE(draft.control);
    EXPECT_TRUE(draft.needsCurveEndpoints());
    PixelDocument d = next320(16);
    draft.render(d, false, PaintSettings {}, FillSettings {});
    EXPECT_TRUE(painted(d).empty());
}

TEST(PathDraft, FreehandIsAnOpenLineWhileDraggedAndFilledAfter)
{
    PathDraft draft(PathKind::freehand);
    draft.begin({ 1, 1 });
    // The second (9, 1) repeats the last vertex and is dropped, so four moves add three vertices
    // to the starting one.
    for (const PixelPoint& p : Points { { 9, 1 }, { 9, 1 }, { 9, 9 }, { 1, 9 } })
        draft.move(p);
    EXPECT_EQ(draft.vertices, (Points { { 1, 1 }, { 9, 1 }, { 9, 9 }, { 1, 9 } }));

    PixelDocument dragging = next320(16), open = next320(16);
    draft.render(dragging, false, PaintSettings {}, FillSettings {});
    polyline(open, draft.vertices, false, PaintSettings {});
    EXPECT_EQ(painted(dragging), painted(open));

    draft.finish(false);
    EXPECT_TRUE(draft.canApply());
    PixelDocument done = next320(16);
    draft.render(done, false, PaintSettings {}, FillSettings {}); // filled whatever is asked
    // The parentheses make nine elements of value 9: the filled square covers rows and columns 1
    // to 9.
    EXPECT_EQ(rowCounts(done), std::vector<int64_t>(9, 9));

    // A new drag starts a new boundary.
    draft.begin({ 3, 3 });
    EXPECT_EQ(draft.vertices, (Points { { 3, 3 } }));
    draft.finish(true);
    // begin() had replaced the finished boundary with a single point, so cancelling has to bring
    // back the four earlier vertices.
    EXPECT_EQ(draft.vertices.size(), 4u);
}

TEST(PathDraft, PolygonRendersFilledOnlyWhenAskedAndClosedOnlyWhenIdle)
{
    PathDraft draft(PathKind::polygon);
    for (const PixelPoint& p : Points { { 0, 0 }, { 6, 0 }, { 6, 6 } }) {
        draft.begin(p);
        draft.finish(false);
    }
    const Points ring { { 0, 0 }, { 6, 0 }, { 6, 6 } };
    PixelDocument outlined = next320(16), closed = next320(16), filled = next320(16), triangle = next320(16);
    draft.render(outlined, false, PaintSettings {}, FillSettings {});
    polyline(closed, ring, true, PaintSettings {});
    EXPECT_EQ(painted(outlined), painted(closed));
    draft.render(filled, true, PaintSettings {}, FillSettings {});
    polygon(triangle, ring, true, true, PaintSettings {}, FillSettings {});
    EXPECT_EQ(painted(filled), painted(triangle));

    draft.begin({ 0, 6 });
    PixelDocument dragging = next320(16), open = next320(16);
    // Filling is asked for, but during a drag the corners are drawn as an open line, including the
    // one still being moved.
    draft.render(dragging, true, PaintSettings {}, FillSettings {});
    polyline(open, draft.vertices, false, PaintSettings {});
    EXPECT_EQ(painted(dragging), painted(open));
}
