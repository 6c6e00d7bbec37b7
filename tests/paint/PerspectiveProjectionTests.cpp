/*
 * Checks the mapping between canvas pixels and a tilted drawing plane, and how brushes and a grid
 * land on that plane. The settings give the plane its angles, depth and centre; project carries a
 * plane point to the canvas and unproject carries it back, so the round-trip tests chain the two
 * and expect the starting point again. projectedBrush answers with a box on the canvas and a
 * sampler that turns a canvas position into a brush pixel or nothing. Refused input comes back as
 * an empty optional or an empty list, and the tests probe the limits on both sides.
 */
#include "paint/PerspectiveProjection.hpp"

#include "paint/PixelBrush.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pixmoor;

namespace {

const CanvasFormat spectrum { TargetMode::spectrum, 256, 192, false };
const CanvasFormat layer2 { TargetMode::nextLayer2, 256, 192, false };
const CanvasFormat hiRes { TargetMode::timexHiRes, 512, 192, false };

// A valid brush of one colour; attribute modes get one byte a cell.
PixelBrush makeBrush(TargetMode mode, int64_t width, int64_t height)
{
    // Width and height must be whole multiples of the cell size in attribute modes, or the
    // divisions below drop the remainder and the cell count no longer fits. Colour 1 is used
    // because it is in range even where a pixel is a single bit.
    PixelBrush brush;
    brush.mode = mode;
    brush.width = width;
    brush.height = height;
    brush.pixels.assign(size_t(width * height), 1);
    if (mode.usesAttributes())
        brush.attributes.assign(size_t(width / mode.cellWidth() * (height / mode.cellHeight())), 7);
    brush.palette.assign(size_t(mode.colourCount()), NextColour {});
    return brush;
}

PerspectiveSettings enabled()
{
    PerspectiveSettings settings;
    settings.enabled = true;
    return settings;
}

// How many box pixels show some brush pixel at their centres.
int64_t coveredPixels(const ProjectedBrush& projected)
{
    // Pixels are sampled at their centres, hence the 0.5. The test is whether the optional holds a
    // value, so a hit on brush pixel (0, 0) counts too. Only the box is scanned; pixels outside it
    // are not noticed.
    int64_t count = 0;
    for (int64_t y = 0; y < projected.height; ++y)
        for (int64_t x = 0; x < projected.width; ++x)
            if (projected.sampler(double(projected.origin.x + x) + 0.5, double(projected.origin.y + y) + 0.5))
                ++count;
    return count;
}

} // namespace

TEST(PerspectiveProjection, DefaultPlaneIsTheCanvasAtItsAspect)
{
    for (const CanvasFormat& format : { spectrum, hiRes }) {
        const PerspectiveSettings settings;
        const double a = format.pixelAspect();
        const PlanePoint centre = settings.centre(format);
        // The last point lies outside the canvas on purpose: the mapping is not limited to visible
        // pixels.
        for (const PlanePoint canvas : { PlanePoint { 0, 0 }, PlanePoint { 17.5, 3.25 }, PlanePoint { -40, 300 } }) {
            const auto plane = unproject(settings, canvas, format);
            ASSERT_TRUE(plane);
            // Only x is scaled by the pixel aspect. Where pixels are half as wide as they are
            // high, 10 canvas pixels from the centre are 5 plane units, while y stays one to one.
            EXPECT_NEAR(plane->x, (canvas.x - centre.x) * a, 1e-9);
            EXPECT_NEAR(plane->y, canvas.y - centre.y, 1e-9);
            const auto back = project(settings, *plane, format);
            ASSERT_TRUE(back);
            EXPECT_NEAR(back->x, canvas.x, 1e-9);
            EXPECT_NEAR(back->y, canvas.y, 1e-9);
        }
    }
}

TEST(PerspectiveProjection, TiltedPlaneRoundTrips)
{
    PerspectiveSettings settings;
    // centreY is left unset and falls back to the middle of the canvas, 192 / 2 = 96, which is why
    // the plane's origin is expected at (40, 96) further down.
    settings.pitch = 35, settings.yaw = -20, settings.roll = 10, settings.depth = 200, settings.centreX = 40;
    for (const PlanePoint plane : { PlanePoint { 0, 0 }, PlanePoint { 30, -12 }, PlanePoint { -100, 50 } }) {
        const auto canvas = project(settings, plane, layer2);
        ASSERT_TRUE(canvas);
        const auto back = unproject(settings, *canvas, layer2);
        ASSERT_TRUE(back);
        // The tolerance is wider than for the default plane, because three rotations and a
        // perspective divide add rounding in both directions.
        EXPECT_NEAR(back->x, plane.x, 1e-6);
        EXPECT_NEAR(back->y, plane.y, 1e-6);
    }
    // The plane's origin lies on the centre.
    EXPECT_EQ(project(settings, { 0, 0 }, layer2), (PlanePoint { 40, 96 }));
    // Non-finite points map nowhere.
    EXPECT_FALSE(project(settings, { std::nan(""), 0 }, layer2));
    EXPECT_FALSE(unproject(settings, { 0, INFINITY }, layer2));
}

TEST(PerspectiveProjection, EdgeOnPlaneShowsNothing)
{
    PerspectiveSettings settings = enabled();
    // At 90 degrees the plane is seen exactly from its edge, so a canvas point has no usable place
    // on it. The cosine of 90 degrees is not exactly zero in floating point, so a plain comparison
    // with zero would not catch this.
    settings.pitch = 90;
    for (const PlanePoint canvas : { PlanePoint { 128.5, 96.5 }, PlanePoint { 0.5, 0.5 }, PlanePoint { 200, 10 } })
        EXPECT_FALSE(unproject(settings, canvas, layer2)) << canvas.x << "," << canvas.y;
    EXPECT_FALSE(projectedBrush(makeBrush(TargetMode::nextLayer2, 4, 4), { 128, 96 }, layer2, settings));
}

TEST(PerspectiveProjection, BrushKeepsItsSizeOnTheDefaultPlane)
{
    const PerspectiveSettings settings = enabled();
    const auto plain = projectedBrush(makeBrush(TargetMode::nextLayer2, 4, 3), { 50, 60 }, layer2, settings);
    ASSERT_TRUE(plain);
    // Handle (2, 1) on the stamp pixel.
    EXPECT_EQ(plain->origin, (PixelPoint { 48, 59 }));
    EXPECT_EQ(plain->width, 4);
    EXPECT_EQ(plain->height, 3);
    // The sampler takes canvas coordinates, not box coordinates: 50 - 48 = 2 and 60 - 59 = 1 give
    // the brush pixel.
    EXPECT_EQ(plain->sampler(50.5, 60.5), (PixelPoint { 2, 1 }));
    EXPECT_EQ(plain->sampler(48.5, 59.5), (PixelPoint { 0, 0 }));
    // One pixel left of the box, so the sampler must answer with nothing rather than clamp to the
    // edge.
    EXPECT_EQ(plain->sampler(47.5, 59.5), std::nullopt);
    EXPECT_EQ(coveredPixels(*plain), 12);

    // Half-width pixels: a brush pixel is half as wide on the plane, as wide on the canvas.
    const auto half = projectedBrush(makeBrush(TargetMode::timexHiRes, 8, 2), { 100, 20 }, hiRes, settings);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->width, 8);
    EXPECT_EQ(half->height, 2);

    // A Spectrum brush snaps its box outwards to whole 8 × 8 cells.
    const auto cells = projectedBrush(makeBrush(TargetMode::spectrum, 8, 8), { 13, 13 }, spectrum, settings);
    ASSERT_TRUE(cells);
    // The handle is (4, 4), so the brush covers 9 to 16 on both axes. That touches the cells
    // starting at 8 and 16, which makes the box 16 wide from 8. The brush itself is not moved: 64
    // of the 256 box pixels are covered.
    EXPECT_EQ(cells->origin, (PixelPoint { 8, 8 }));
    EXPECT_EQ(cells->width, 16);
    EXPECT_EQ(cells->height, 16);
    EXPECT_EQ(coveredPixels(*cells), 64);
}

TEST(PerspectiveProjection, NearPlaneDrawsTheBrushLarger)
{
    PerspectiveSettings settings = enabled();
    settings.depth = -384; // distance 128: four times nearer than the reference
    const auto near = projectedBrush(makeBrush(TargetMode::nextLayer2, 4, 4), { 100, 80 }, layer2, settings);
    ASSERT_TRUE(near);
    // The count is exact only if each brush edge belongs to one side. With brush pixel (2, 2)
    // centred on canvas (100.5, 80.5), the left edge is 100.5 - 2.5 × 4 = 90.5, a pixel centre
    // that counts, while the right edge at 106.5 does not.
    EXPECT_EQ(coveredPixels(*near), 16 * 16);
    // Each brush pixel covers a 4 × 4 block: brush pixel (0, 0) from canvas (90, 70).
    EXPECT_EQ(near->sampler(100.5, 80.5), (PixelPoint { 2, 2 }));
    for (int64_t dy = 0; dy < 4; ++dy)
        for (int64_t dx = 0; dx < 4; ++dx)
            EXPECT_EQ(near->sampler(90.5 + dx, 70.5 + dy), (PixelPoint { 0, 0 }));
    // Farther away it shrinks: distance 1024 halves it.
    settings.depth = 512;
    const auto far = projectedBrush(makeBrush(TargetMode::nextLayer2, 8, 8), { 100, 80 }, layer2, settings);
    ASSERT_TRUE(far);
    EXPECT_EQ(coveredPixels(*far), 4 * 4);
}

TEST(PerspectiveProjection, RefusesStampsAndBrushesOutsideItsLimits)
{
    const PerspectiveSettings settings = enabled();
    const PixelBrush brush = makeBrush(TargetMode::nextLayer2, 2, 2);
    // Both limits are inclusive and apply to each coordinate by itself. The stamp may lie far
    // outside the 256 × 192 canvas and still give a result.
    EXPECT_TRUE(projectedBrush(brush, { 16384, -16384 }, layer2, settings));
    EXPECT_FALSE(projectedBrush(brush, { 16385, 0 }, layer2, settings));
    EXPECT_FALSE(projectedBrush(brush, { 0, -16385 }, layer2, settings));
    // A brush of another mode's cells, and an invalid brush.
    EXPECT_FALSE(projectedBrush(makeBrush(TargetMode::spectrum, 8, 8), { 10, 10 }, layer2, settings));
    PixelBrush broken = brush;
    // Three pixel values are left for a 2 × 2 brush, so its size and data disagree.
    broken.pixels.pop_back();
    EXPECT_FALSE(projectedBrush(broken, { 10, 10 }, layer2, settings));
    // A box over 640 pixels a side: 200 brush pixels at scale 4.
    PerspectiveSettings large = settings;
    // The width on the canvas decides, not the brush's own: 200 × 4 = 800 is refused, 159 × 4 =
    // 636 passes.
    large.brushScale = 4;
    EXPECT_FALSE(projectedBrush(makeBrush(TargetMode::nextLayer2, 200, 1), { 10, 10 }, layer2, large));
    EXPECT_TRUE(projectedBrush(makeBrush(TargetMode::nextLayer2, 159, 1), { 10, 10 }, layer2, large));
}

// One row of the table: a label for test output and a single change that spoils otherwise valid
// settings. The plain function pointer accepts only lambdas without captures.
struct PerspectiveInvalidCase {
    const char* name;
    void (*change)(PerspectiveSettings&);
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type. Without it a failing row would be printed as raw bytes.
void PrintTo(const PerspectiveInvalidCase& row, std::ostream* out)
{
    *out << row.name;
}

class PerspectiveInvalidSettings : public testing::TestWithParam<PerspectiveInvalidCase> { };

TEST_P(PerspectiveInvalidSettings, ProjectNothing)
{
    // Perspective is switched on first, so that an empty grid or brush comes from the bad value
    // and not from the feature being off.
    PerspectiveSettings settings = enabled();
    GetParam().change(settings);
    EXPECT_FALSE(settings.isValid());
    EXPECT_FALSE(project(settings, { 0, 0 }, layer2));
    EXPECT_FALSE(unproject(settings, { 10, 10 }, layer2));
    EXPECT_TRUE(gridLines(settings, layer2).empty());
    EXPECT_FALSE(projectedBrush(makeBrush(TargetMode::nextLayer2, 2, 2), { 10, 10 }, layer2, settings));
}

// Most numbers sit just past a limit that BoundsThemselvesAreValid accepts, such as 180.5 against
// 180 or 257 against 256; change both places together. The NaN rows matter because NaN compares
// false with any bound, so a check for "too small or too large" would let it pass.
INSTANTIATE_TEST_SUITE_P(Table, PerspectiveInvalidSettings,
    testing::Values(PerspectiveInvalidCase { "pitch180_5", [](PerspectiveSettings& s) { s.pitch = 180.5; } },
        PerspectiveInvalidCase { "yawNaN", [](PerspectiveSettings& s) { s.yaw = std::nan(""); } },
        PerspectiveInvalidCase { "rollInfinite", [](PerspectiveSettings& s) { s.roll = -INFINITY; } },
        PerspectiveInvalidCase { "depth2048_5", [](PerspectiveSettings& s) { s.depth = 2048.5; } },
        PerspectiveInvalidCase { "depthBelow", [](PerspectiveSettings& s) { s.depth = -384.5; } },
        PerspectiveInvalidCase { "scale0_1", [](PerspectiveSettings& s) { s.brushScale = 0.1; } },
        PerspectiveInvalidCase { "scaleNaN", [](PerspectiveSettings& s) { s.brushScale = std::nan(""); } },
        PerspectiveInvalidCase { "centre20000", [](PerspectiveSettings& s) { s.centreX = 20000; } },
        PerspectiveInvalidCase { "centreNaN", [](PerspectiveSettings& s) { s.centreY = std::nan(""); } },
        PerspectiveInvalidCase { "spacing0", [](PerspectiveSettings& s) { s.gridSpacing = 0; } },
        PerspectiveInvalidCase { "spacing257", [](PerspectiveSettings& s) { s.gridSpacing = 257; } }));

TEST(PerspectiveProjection, BoundsThemselvesAreValid)
{
    PerspectiveSettings settings = enabled();
    // Two rounds are needed because depth, scale and spacing each have a lower and an upper limit,
    // and one object can hold only one of them at a time.
    settings.pitch = 180, settings.yaw = -180, settings.roll = 180, settings.depth = -384, settings.brushScale = 8;
    settings.centreX = -16384, settings.centreY = 16384, settings.gridSpacing = 256;
    EXPECT_TRUE(settings.isValid());
    settings.depth = 2048, settings.brushScale = 0.125, settings.gridSpacing = 1;
    EXPECT_TRUE(settings.isValid());
}

TEST(PerspectiveProjection, GridLinesCountAndClipping)
{
    PerspectiveSettings settings = enabled();
    // E = 4 × max(128, 192) = 768; t runs over -768 … 768 in steps of 32: 49 values.
    const auto flat = gridLines(settings, layer2);
    ASSERT_EQ(flat.size(), 98u);
    // The first pair: the line y = -768, then the line x = -768, on the canvas at scale 1.
    EXPECT_EQ(flat[0].first, (PlanePoint { 128 - 768, 96 - 768 }));
    EXPECT_EQ(flat[0].second, (PlanePoint { 128 + 768, 96 - 768 }));
    EXPECT_EQ(flat[1].first, (PlanePoint { 128 - 768, 96 - 768 }));
    EXPECT_EQ(flat[1].second, (PlanePoint { 128 - 768, 96 + 768 }));
    // 1536 / 256 + 1 = 7 values of t, with two lines each.
    settings.gridSpacing = 256;
    EXPECT_EQ(gridLines(settings, layer2).size(), 14u); // t = -768, -512, … 768
    // A tilted plane: lines crossing the near plane are cut short, lines
    // wholly behind it dropped; every end stays finite.
    settings.gridSpacing = 32;
    settings.pitch = 80;
    const auto tilted = gridLines(settings, layer2);
    EXPECT_LT(tilted.size(), 98u);
    EXPECT_GT(tilted.size(), 0u);
    // Cutting has to come before the perspective divide: a point at the viewer's own distance
    // would divide by zero.
    for (const auto& [a, b] : tilted)
        EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y));
    // Off when perspective or the grid is off.
    settings.showGrid = false;
    EXPECT_TRUE(gridLines(settings, layer2).empty());
    // The grid is switched on again so that the next check depends on enabled alone.
    settings.showGrid = true;
    settings.enabled = false;
    EXPECT_TRUE(gridLines(settings, layer2).empty());
}
