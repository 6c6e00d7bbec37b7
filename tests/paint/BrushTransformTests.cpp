/*
 * Checks how a captured brush is resized, rotated, sheared and bent, and how a lasso outline
 * becomes a pickup mask. Small brushes with numbered pixels go through transformed, so each output
 * pixel can be traced to its source by value. The resampler beneath it is also called directly
 * with hand-written samplers, which map an output position to a source pixel or to nothing.
 * Failure of any kind, whether bad sizes, bad numbers, a damaged brush or a stop request, comes
 * back as an empty result and not as a partial brush.
 */
#include "paint/BrushTransform.hpp"
#include "paint/Resampler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stop_token>

using namespace pixmoor;

namespace {

// A brush of the mode with pixel values f(x, y) and attribute cells of 7.
template <typename F> PixelBrush makeBrush(TargetMode mode, int64_t width, int64_t height, F value)
{
    PixelBrush b;
    b.mode = mode;
    b.width = width;
    b.height = height;
    // One entry for each colour the mode has; they are all the same colour, so tests that use this
    // palette rely on indices alone.
    b.palette.assign(size_t(mode.colourCount()), NextColour(1, 2, 3));
    // Rows are the outer loop because pixels are stored row by row, the layout that at() reads
    // back.
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x)
            b.pixels.push_back(value(x, y));
    // A Spectrum cell covers 8 × 8 pixels, in the other attribute modes used with this helper 8 ×
    // 1. A Spectrum brush of 16 × 8 thus gets 2 × 1 = 2 cells. Division rounds down, so a width of
    // 12 yields a single cell column.
    if (mode.usesAttributes())
        b.attributes.assign(size_t(width / 8 * (height / (mode == TargetMode::spectrum ? 8 : 1))), 7);
    return b;
}

// Counting starts at 1 so that 0 stays free to mark empty output in small brushes. A 4 × 2 brush
// holds 1 to 8. Values wrap beyond 255, so in a 16 × 16 brush the last pixel is 0 again.
PixelBrush numbered(TargetMode mode, int64_t width, int64_t height)
{
    return makeBrush(mode, width, height, [&](int64_t x, int64_t y) { return uint8_t(y * width + x + 1); });
}

// There is no bounds check: x and y must lie inside the brush, so tests assert the output size
// before they use this.
uint8_t at(const PixelBrush& b, int64_t x, int64_t y)
{
    return b.pixels[size_t(y * b.width + x)];
}

// Width and height stay at their default of 8 × 8, which matters only if the kind is resize.
BrushTransform kindWith(BrushTransformKind kind, double angle, double amount)
{
    BrushTransform t;
    t.kind = kind;
    t.angle = angle;
    t.amount = amount;
    return t;
}

} // namespace

TEST(BrushTransformKind, RawValuesInPanelOrder)
{
    const auto cases = BrushTransformKind::allCases();
    ASSERT_EQ(cases.size(), 6u);
    EXPECT_EQ(cases[0].rawValue(), "Resize / stretch");
    EXPECT_EQ(cases[5].rawValue(), "Bend vertical");
    for (BrushTransformKind kind : cases)
        EXPECT_EQ(BrushTransformKind::fromRawValue(kind.rawValue()), kind);
    // The raw values are the labels themselves, such as "Bend vertical", so a plain lower-case
    // word finds nothing.
    EXPECT_FALSE(BrushTransformKind::fromRawValue("rotate"));
    EXPECT_EQ(BrushPickupShape::fromRawValue("Freeform"), BrushPickupShape::freeform);
    EXPECT_FALSE(BrushPickupShape::fromRawValue("freeform"));
    EXPECT_EQ(BrushTransform(), (BrushTransform { BrushTransformKind::resize, 8, 8, 0, 0 }));
}

struct DimensionCase {
    const char* name;
    TargetMode mode;
    int64_t sourceWidth, sourceHeight;
    int64_t value;
    bool horizontal, keep;
    int64_t width, height; // expected transform sizes, starting from 8 × 8
};

class SetDimension : public testing::TestWithParam<DimensionCase> { };

// The transform starts at its default of 8 × 8, so an expected 8 on a side means that side was
// left alone, or landed on 8 as the smallest Spectrum step.
TEST_P(SetDimension, HoldsStepsLimitsAndProportions)
{
    const DimensionCase& c = GetParam();
    BrushTransform t;
    t.setDimension(c.value, c.horizontal,
        makeBrush(c.mode, c.sourceWidth, c.sourceHeight, [](auto, auto) { return uint8_t(0); }), c.keep);
    EXPECT_EQ(t.width, c.width);
    EXPECT_EQ(t.height, c.height);
}

// In the proportion rows the other side follows the source: 64 × 8 / 16 = 32. For the 4 × 400
// source a width of 20 would need a height of 2000, so the width drops to the largest one that
// fits, 640 / 100 = 6 rounded down, giving 600. The 12-pixel Spectrum source is not a whole number
// of cells wide, and the request is then ignored.
INSTANTIATE_TEST_SUITE_P(Examples, SetDimension,
    testing::Values(
        DimensionCase { "SpectrumWidthRoundsUpToCell", TargetMode::spectrum, 16, 16, 13, true, false, 16, 8 },
        DimensionCase { "SpectrumHeightZeroIsStep", TargetMode::spectrum, 16, 16, 0, false, false, 8, 8 },
        DimensionCase { "OtherHeightZeroIsOne", TargetMode::next320, 16, 16, 0, false, false, 8, 1 },
        DimensionCase { "CappedAt640", TargetMode::next320, 16, 16, 700, true, false, 640, 8 },
        DimensionCase { "KeepsProportions", TargetMode::next320, 16, 8, 64, true, true, 64, 32 },
        DimensionCase { "CappedSoOtherSideFits", TargetMode::next320, 4, 400, 20, true, true, 6, 600 },
        DimensionCase { "InvalidSourceChangesNothing", TargetMode::spectrum, 12, 8, 64, true, false, 8, 8 }),
    [](const auto& info) { return std::string(info.param.name); });

// Each kind looks only at its own parameter: rotation by 0 ignores the amount, and a shear of 0
// ignores the angle. Such a request must return an equal brush, not a resampled copy with other
// fields altered.
TEST(BrushTransformed, NoChangeGivesTheBrushItself)
{
    const PixelBrush b = numbered(TargetMode::next320, 4, 2);
    EXPECT_EQ(transformed(b, kindWith(BrushTransformKind::rotate, 0, 0.5)), b);
    EXPECT_EQ(transformed(b, kindWith(BrushTransformKind::shearHorizontal, 30, 0)), b);
    BrushTransform same;
    same.width = 4;
    same.height = 2;
    EXPECT_EQ(transformed(b, same), b);
}

TEST(BrushTransformed, RotateQuarterTurnSwapsSidesAndFollowsAnchor)
{
    const PixelBrush b = numbered(TargetMode::next320, 4, 2);
    // The last argument overrides the pixel proportions of the mode, and 1.0 means square pixels.
    // Output pixel (0, 0) shows source (0, 1), whose value is 1 × 4 + 0 + 1 = 5.
    const auto r = transformed(b, kindWith(BrushTransformKind::rotate, 90, 0), 1.0);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->width, 2);
    ASSERT_EQ(r->height, 4);
    // Clockwise on screen: output (c, r) shows source (r, 1 - c).
    for (int64_t y = 0; y < 4; ++y)
        for (int64_t x = 0; x < 2; ++x)
            EXPECT_EQ(at(*r, x, y), at(b, y, 1 - x)) << x << "," << y;
    // The handle (2, 1) lands on (0, 2).
    EXPECT_EQ(r->anchor, (PixelPoint { 0, 2 }));
    EXPECT_TRUE(r->isValid());
}

TEST(BrushTransformed, HalfWidthPixelsRotateTheShownShape)
{
    const PixelBrush hiRes = numbered(TargetMode::timexHiRes, 4, 2);
    // Its pixels are half as wide as tall: 4 × 2 shows as a square.
    const auto own = transformed(makeBrush(TargetMode::timexHiRes, 4, 2, [](auto x, auto) { return uint8_t(x % 2); }),
        kindWith(BrushTransformKind::rotate, 90, 0));
    ASSERT_TRUE(own);
    // With the mode's own proportions the brush looks 2 × 2 units large, and a square turned by 90
    // degrees needs the same box, so it stays 4 × 2.
    EXPECT_EQ(own->width, 4);
    EXPECT_EQ(own->height, 2);
    const auto square
        = transformed(makeBrush(TargetMode::timexHiRes, 4, 2, [](auto x, auto) { return uint8_t(x % 2); }),
            kindWith(BrushTransformKind::rotate, 90, 0), 1.0);
    ASSERT_TRUE(square);
    // Treated as square pixels, the same brush is an oblong and its width becomes the old height.
    // Proportions of 0.75 are refused outright.
    EXPECT_EQ(square->width, 2);
    EXPECT_FALSE(transformed(numbered(TargetMode::next320, 4, 2), kindWith(BrushTransformKind::rotate, 90, 0), 0.75));
    (void)hiRes;
}

TEST(BrushTransformed, ResizeDoublesEveryPixel)
{
    const PixelBrush b = numbered(TargetMode::next320, 3, 3);
    BrushTransform t;
    t.width = 6;
    t.height = 6;
    const auto r = transformed(b, t);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->width, 6);
    for (int64_t y = 0; y < 6; ++y)
        for (int64_t x = 0; x < 6; ++x)
            EXPECT_EQ(at(*r, x, y), at(b, x / 2, y / 2));
    // Enlarging leaves no gaps, so all 6 × 6 = 36 output pixels are inside the mask.
    EXPECT_EQ(r->mask, std::vector<uint8_t>(36, 1));
}

TEST(BrushTransformed, ImpossibleRequestsGiveNothing)
{
    const PixelBrush b = numbered(TargetMode::next320, 4, 4);
    BrushTransform big;
    big.width = 641;
    EXPECT_FALSE(transformed(b, big));
    EXPECT_FALSE(transformed(b, kindWith(BrushTransformKind::rotate, 361, 0)));
    EXPECT_FALSE(transformed(b, kindWith(BrushTransformKind::shearVertical, 0, NAN)));
    EXPECT_FALSE(transformed(b, kindWith(BrushTransformKind::bendHorizontal, 0, 1.5)));
    // A shear of a 640-wide brush needs a wider box than a brush may have.
    EXPECT_FALSE(
        transformed(numbered(TargetMode::next320, 640, 8), kindWith(BrushTransformKind::shearHorizontal, 0, 1)));
    // One pixel short of 4 × 4, so the brush no longer matches its own size and must be refused
    // before any pixel is read.
    PixelBrush broken = b;
    broken.pixels.pop_back();
    EXPECT_FALSE(transformed(broken, kindWith(BrushTransformKind::rotate, 45, 0)));
}

TEST(BrushTransformed, ShearAndBendKeepTheirRowsOrColumns)
{
    const PixelBrush b = numbered(TargetMode::next320, 8, 8);
    // The box grows by the shift alone: 8 + 0.5 × 8 = 12 columns, with the rows unchanged.
    const auto sheared = transformed(b, kindWith(BrushTransformKind::shearHorizontal, 0, 0.5));
    ASSERT_TRUE(sheared);
    EXPECT_EQ(sheared->width, 12);
    EXPECT_EQ(sheared->height, 8);
    // A negative amount bends the other way but still widens the box, again to 8 + 0.5 × 8 = 12,
    // this time in height.
    const auto bent = transformed(b, kindWith(BrushTransformKind::bendVertical, 0, -0.5));
    ASSERT_TRUE(bent);
    EXPECT_EQ(bent->width, 8);
    EXPECT_EQ(bent->height, 12);
}

TEST(BrushTransformed, StoppedTokenGivesNothing)
{
    std::stop_source source;
    source.request_stop();
    const PixelBrush b = numbered(TargetMode::next320, 16, 16);
    EXPECT_FALSE(transformed(b, kindWith(BrushTransformKind::rotate, 30, 0), std::nullopt, source.get_token()));
    // Sampler positions are fractional, so they are floored to the pixel that contains them.
    const BrushSampler identity = [](double x, double y) {
        return std::optional(PixelPoint { int64_t(std::floor(x)), int64_t(std::floor(y)) });
    };
    // The same call without a token succeeds first, which proves that the token alone causes the
    // refusal after it.
    EXPECT_TRUE(resampled(b, 16, 16, { 8, 8 }, { 0, 0 }, identity));
    EXPECT_FALSE(resampled(b, 16, 16, { 8, 8 }, { 0, 0 }, identity, source.get_token()));
}

TEST(Resampler, AttributeCellsVoteAndForeignPixelsTakeTheNearerColour)
{
    // Two cells: INK red on black PAPER, then black INK on red PAPER, all ink bits.
    PixelBrush b = makeBrush(TargetMode::spectrum, 16, 8, [](auto, auto) { return uint8_t(1); });
    // The low three bits are INK and the next three PAPER: 0x02 is INK 2 on PAPER 0, and 0x10 is
    // INK 0 on PAPER 2.
    b.attributes = { 0x02, 0x10 };
    BrushTransform t;
    t.width = 8;
    t.height = 8;
    // Squeezing 16 columns into 8 takes four output columns from each cell, so each casts 4 × 8 =
    // 32 votes.
    const auto r = transformed(b, t);
    ASSERT_TRUE(r);
    // Equal votes: the first voted cell byte wins. Pixels of the other cell
    // showed black, which is now the PAPER: their bit turns to 0.
    EXPECT_EQ(r->attributes, std::vector<uint8_t> { 0x02 });
    for (int64_t y = 0; y < 8; ++y)
        for (int64_t x = 0; x < 8; ++x)
            EXPECT_EQ(at(*r, x, y), x < 4 ? 1 : 0) << x << "," << y;
}

TEST(Resampler, OpaquePixelsOutvoteTransparentOnes)
{
    // The left cell is all transparent paper (weight 1 each), the right one
    // opaque ink: squeezed into one cell, the right cell's byte wins.
    PixelBrush b = makeBrush(TargetMode::spectrum, 16, 8, [](auto x, auto) { return uint8_t(x >= 8); });
    b.attributes = { 0x38, 0x05 };
    // Without this the vote would be a 32 to 32 tie, which the left cell wins as the first one
    // voted. The expected 0x05 therefore comes from the heavier weight of opaque pixels.
    b.transparentIndex = 0;
    BrushTransform t;
    t.width = 8;
    t.height = 8;
    const auto r = transformed(b, t);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->attributes, std::vector<uint8_t> { 0x05 });
}

TEST(Resampler, EmptyOutputPixelsAreTransparentAndOutsideTheMask)
{
    const PixelBrush b = numbered(TargetMode::next320, 2, 2);
    // Nothing is returned to the right of x = 2, which leaves the third output column without a
    // source pixel.
    const BrushSampler left = [](double x, double y) -> std::optional<PixelPoint> {
        if (x > 2)
            return std::nullopt;
        return PixelPoint { int64_t(x), int64_t(y) };
    };
    const auto r = resampled(b, 3, 2, { 0, 0 }, { 0, 0 }, left);
    ASSERT_TRUE(r);
    // The two masks are opposites here: an empty pixel is 0 in the mask but 1 in the transparency
    // mask, and its stored index is 0.
    EXPECT_EQ(r->mask, (std::vector<uint8_t> { 1, 1, 0, 1, 1, 0 }));
    EXPECT_EQ(r->transparencyMask, (std::vector<uint8_t> { 0, 0, 1, 0, 0, 1 }));
    EXPECT_EQ(r->pixels, (std::vector<uint8_t> { 1, 2, 0, 3, 4, 0 }));
    EXPECT_FALSE(resampled(b, 0, 2, { 0, 0 }, { 0, 0 }, left));
    EXPECT_FALSE(resampled(b, 3, 2, { 16385, 0 }, { 0, 0 }, left));
}

TEST(BrushPickupMask, TriangleCoversInsideAndOutline)
{
    const std::vector<PixelPoint> triangle { { 0, 0 }, { 8, 0 }, { 0, 8 } };
    // The region is 9 wide and high because the vertices at 8 belong to the shape. Pixels on the
    // slanted edge, where x + y is exactly 8, count as covered.
    const auto mask = BrushPickupMask::pixels(triangle, { 0, 0, 9, 9 });
    ASSERT_TRUE(mask);
    for (int64_t y = 0; y < 9; ++y)
        for (int64_t x = 0; x < 9; ++x)
            EXPECT_EQ((*mask)[size_t(y * 9 + x)], x + y <= 8 ? 1 : 0) << x << "," << y;
}

TEST(BrushPickupMask, DegenerateOutlines)
{
    // Collinear points: only the traced line.
    const std::vector<PixelPoint> line { { 0, 0 }, { 2, 0 }, { 4, 0 } };
    const auto mask = BrushPickupMask::pixels(line, { 0, 0, 5, 2 });
    ASSERT_TRUE(mask);
    EXPECT_EQ(*mask, (std::vector<uint8_t> { 1, 1, 1, 1, 1, 0, 0, 0, 0, 0 }));
    // Three points but only two different ones, which is too few for an outline, unlike the three
    // distinct points on a line above.
    const std::vector<PixelPoint> two { { 0, 0 }, { 4, 0 }, { 0, 0 } };
    EXPECT_FALSE(BrushPickupMask::pixels(two, { 0, 0, 5, 2 }));
    EXPECT_FALSE(BrushPickupMask::pixels(line, { 0, 0, 641, 2 }));
    EXPECT_FALSE(BrushPickupMask::pixels(line, { 10, 10, 5, 5 }));
    // A far-off vertex is not walked, the rest of the lasso still counts.
    const std::vector<PixelPoint> far { { 0, 0 }, { 4, 0 }, { 4, int64_t(1) << 40 } };
    // The last vertex lies about 1.1 trillion rows down, so tracing that edge pixel by pixel would
    // not end in reasonable time.
    EXPECT_TRUE(BrushPickupMask::pixels(far, { 0, 0, 5, 5 }));
}
