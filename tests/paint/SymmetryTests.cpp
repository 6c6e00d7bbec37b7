#include "document/PixelDocument.hpp"
#include "paint/BrushFootprint.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Painting.hpp"
#include "paint/Symmetry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <span>
#include <string>

using namespace pixmoor;
using Points = std::vector<PixelPoint>;

namespace {

const CanvasFormat spectrum256 { TargetMode::spectrum, 256, 192, false };

SymmetrySettings symmetry(SymmetryMode mode, int64_t segments = 6, std::optional<double> cx = std::nullopt,
    std::optional<double> cy = std::nullopt)
{
    SymmetrySettings s;
    s.mode = mode;
    s.segments = segments;
    s.centreX = cx;
    s.centreY = cy;
    return s;
}

} // namespace

TEST(SymmetryMode, RawValuesAreTheShownTexts)
{
    std::vector<std::string_view> raw;
    for (SymmetryMode mode : symmetry_mode::allCases) {
        raw.push_back(symmetry_mode::rawValue(mode));
        EXPECT_EQ(symmetry_mode::fromRawValue(raw.back()), mode);
    }
    EXPECT_EQ(raw, (std::vector<std::string_view> { "Off", "Left / right", "Top / bottom", "Both axes", "Radial" }));
    EXPECT_EQ(symmetry_mode::fromRawValue("off"), std::nullopt);
    EXPECT_EQ(symmetry_mode::fromRawValue("Left/right"), std::nullopt);
}

TEST(SymmetrySettings, DefaultsAndCentre)
{
    SymmetrySettings s;
    EXPECT_EQ(s.mode, SymmetryMode::off);
    EXPECT_EQ(s.segments, 6);
    EXPECT_EQ(s.centre(spectrum256), (std::pair { 127.5, 95.5 }));
    s.centreX = 10.25;
    EXPECT_EQ(s.centre(spectrum256), (std::pair { 10.25, 95.5 }));
    EXPECT_EQ(s.points({ 3, 4 }, spectrum256), (Points { { 3, 4 } }));
    EXPECT_EQ(s.pixels({ 3, 4 }, spectrum256), (Points { { 3, 4 } }));
    EXPECT_EQ(SymmetrySettings {}, symmetry(SymmetryMode::off));
    EXPECT_NE(SymmetrySettings {}, s);
}

struct PointsCase {
    const char* name;
    SymmetrySettings settings;
    CanvasFormat format;
    PixelPoint point;
    Points expected;
};

class SymmetryPoints : public testing::TestWithParam<PointsCase> { };

TEST_P(SymmetryPoints, CopiesOfAPoint)
{
    const PointsCase& c = GetParam();
    EXPECT_EQ(c.settings.points(c.point, c.format), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, SymmetryPoints,
    testing::Values(PointsCase { "LeftRight", symmetry(SymmetryMode::leftRight), spectrum256, { 10, 20 },
                        { { 10, 20 }, { 245, 20 } } },
        PointsCase {
            "TopBottom", symmetry(SymmetryMode::topBottom), spectrum256, { 10, 20 }, { { 10, 20 }, { 10, 171 } } },
        PointsCase { "BothAxes", symmetry(SymmetryMode::both), spectrum256, { 10, 20 },
            { { 10, 20 }, { 245, 20 }, { 10, 171 }, { 245, 171 } } },
        // 2 × 100.25 - 10 = 190.5, rounded away from zero.
        PointsCase { "HalfRoundsAway", symmetry(SymmetryMode::leftRight, 6, 100.25), spectrum256, { 10, 20 },
            { { 10, 20 }, { 191, 20 } } },
        PointsCase {
            "OnTheAxisOnce", symmetry(SymmetryMode::leftRight, 6, 100.0), spectrum256, { 100, 20 }, { { 100, 20 } } },
        PointsCase { "BothAtTheCentreOnce", symmetry(SymmetryMode::both, 6, 50.0, 60.0), spectrum256, { 50, 60 },
            { { 50, 60 } } },
        PointsCase { "RadialFour", symmetry(SymmetryMode::radial, 4), spectrum256, { 137, 95 },
            { { 137, 95 }, { 128, 105 }, { 118, 96 }, { 127, 86 } } },
        // Segments below 2 count as 2: one copy turned half a turn.
        PointsCase { "RadialOneIsTwo", symmetry(SymmetryMode::radial, 1, 100.0, 100.0), spectrum256, { 110, 103 },
            { { 110, 103 }, { 90, 97 } } },
        PointsCase { "RadialAtTheCentreOnce", symmetry(SymmetryMode::radial, 16, 100.0, 100.0), spectrum256,
            { 100, 100 }, { { 100, 100 } } },
        // Half-width pixels: horizontal offsets are halved before turning and
        // doubled after, so a quarter turn maps 20 pixels across to 10 down.
        PointsCase { "TimexHiResAspect", symmetry(SymmetryMode::radial, 4, 100.0, 100.0),
            { TargetMode::timexHiRes, 512, 192, false }, { 120, 100 },
            { { 120, 100 }, { 100, 110 }, { 80, 100 }, { 100, 90 } } },
        PointsCase { "Next640HalfWidthAspect", symmetry(SymmetryMode::radial, 4, 100.0, 100.0),
            { TargetMode::next640, 640, 256, true }, { 120, 100 },
            { { 120, 100 }, { 100, 110 }, { 80, 100 }, { 100, 90 } } },
        PointsCase { "Next640FullWidth", symmetry(SymmetryMode::radial, 4, 100.0, 100.0),
            { TargetMode::next640, 640, 256, false }, { 120, 100 },
            { { 120, 100 }, { 100, 120 }, { 80, 100 }, { 100, 80 } } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SymmetrySettings, SegmentsAreClampedToTwoAndSixteen)
{
    const PixelPoint p { 140, 37 }; // no copy of it coincides with another
    EXPECT_EQ(symmetry(SymmetryMode::radial, 1).points(p, spectrum256).size(), 2u);
    EXPECT_EQ(symmetry(SymmetryMode::radial, -5).points(p, spectrum256).size(), 2u);
    EXPECT_EQ(symmetry(SymmetryMode::radial, 16).points(p, spectrum256).size(), 16u);
    EXPECT_EQ(symmetry(SymmetryMode::radial, 99).points(p, spectrum256),
        symmetry(SymmetryMode::radial, 16).points(p, spectrum256));
}

TEST(SymmetrySettings, RadialHoleFiller)
{
    const SymmetrySettings s = symmetry(SymmetryMode::radial, 3);
    const Points points = s.points({ 140, 100 }, spectrum256);
    const Points pixels = s.pixels({ 140, 100 }, spectrum256);
    ASSERT_EQ(pixels.size(), points.size() + 1);
    EXPECT_TRUE(std::equal(points.begin(), points.end(), pixels.begin()));
    EXPECT_EQ(pixels.back(), (PixelPoint { 125, 83 }));
}

TEST(SymmetrySettings, PixelsBeginWithThePointsAndHaveNoRepeats)
{
    const CanvasFormat hiRes { TargetMode::timexHiRes, 512, 192, false };
    for (int64_t segments = 2; segments <= 16; ++segments) {
        const SymmetrySettings s = symmetry(SymmetryMode::radial, segments);
        for (const CanvasFormat& format : { spectrum256, hiRes }) {
            for (PixelPoint p :
                { PixelPoint { 0, 0 }, PixelPoint { 127, 95 }, PixelPoint { 140, 100 }, PixelPoint { 300, -7 } }) {
                const Points points = s.points(p, format);
                const Points pixels = s.pixels(p, format);
                ASSERT_FALSE(points.empty());
                EXPECT_EQ(points.front(), p);
                EXPECT_TRUE(std::equal(points.begin(), points.end(), pixels.begin()));
                EXPECT_EQ(std::set<PixelPoint>(pixels.begin(), pixels.end()).size(), pixels.size());
            }
        }
    }
}

// A rotated solid disc must come out solid: the hole fillers close the gaps
// that rounding the rotated pixel centres leaves.
TEST(SymmetrySettings, RadialCopiesOfASolidDiscHaveNoHoles)
{
    const double cx = 128, cy = 96;
    const int64_t r = 12, dx0 = 50; // a disc of radius 12 centred 50 pixels right of the centre
    for (int64_t segments : { 3, 5, 7, 8, 16 }) {
        const SymmetrySettings s = symmetry(SymmetryMode::radial, segments, cx, cy);
        std::set<PixelPoint> painted;
        for (int64_t y = -r; y <= r; ++y)
            for (int64_t x = -r; x <= r; ++x)
                if (x * x + y * y <= r * r)
                    for (PixelPoint p : s.pixels({ int64_t(cx) + dx0 + x, int64_t(cy) + y }, spectrum256))
                        painted.insert(p);
        // Every pixel well inside each turned copy of the disc is painted.
        for (int64_t k = 1; k < segments; ++k) {
            const double angle = double(k) * 2 * 3.141592653589793 / double(segments);
            const double ox = cx + dx0 * std::cos(angle), oy = cy + dx0 * std::sin(angle);
            int64_t holes = 0;
            for (int64_t y = -r; y <= r; ++y)
                for (int64_t x = -r; x <= r; ++x)
                    if (x * x + y * y <= (r - 2) * (r - 2)
                        && !painted.contains({ int64_t(std::round(ox)) + x, int64_t(std::round(oy)) + y }))
                        ++holes;
            EXPECT_EQ(holes, 0) << segments << " segments, copy " << k;
        }
    }
}

TEST(SymmetrySettings, PixelPairs)
{
    const PixelPoint p { 10, 20 }, q { 8, 21 };
    EXPECT_EQ(symmetry(SymmetryMode::off).pixelPairs(p, q, spectrum256), (std::vector<SymmetryPair> { { p, q } }));
    EXPECT_EQ(symmetry(SymmetryMode::both).pixelPairs(p, q, spectrum256),
        (std::vector<SymmetryPair> { { { 10, 20 }, { 8, 21 } }, { { 245, 20 }, { 247, 21 } },
            { { 10, 171 }, { 8, 170 } }, { { 245, 171 }, { 247, 170 } } }));
    // A target's source is shifted by the target's own rounding offset:
    // 2 × 100.25 - 10 = 190.5 becomes 191, so the source 2 × 100.25 - 8 = 192.5
    // moves by the same half pixel to 193.
    EXPECT_EQ(symmetry(SymmetryMode::leftRight, 6, 100.25).pixelPairs(p, q, spectrum256),
        (std::vector<SymmetryPair> { { { 10, 20 }, { 8, 21 } }, { { 191, 20 }, { 193, 21 } } }));

    // Radial: the targets are exactly the pixels of p; each source is the
    // previous point under the same rotation.
    const SymmetrySettings radial = symmetry(SymmetryMode::radial, 4);
    const auto pairs = radial.pixelPairs({ 137, 95 }, { 135, 95 }, spectrum256);
    Points targets;
    for (const SymmetryPair& pair : pairs)
        targets.push_back(pair.target);
    EXPECT_EQ(targets, radial.pixels({ 137, 95 }, spectrum256));
    EXPECT_EQ(pairs[2], (SymmetryPair { { 118, 96 }, { 120, 96 } })); // half a turn
    EXPECT_EQ(pairs[1], (SymmetryPair { { 128, 105 }, { 128, 103 } })); // a quarter turn

    // Three segments: the hole filler (125, 83) is a target too.
    const SymmetrySettings three = symmetry(SymmetryMode::radial, 3);
    const auto threePairs = three.pixelPairs({ 140, 100 }, { 140, 100 }, spectrum256);
    ASSERT_EQ(threePairs.size(), three.pixels({ 140, 100 }, spectrum256).size());
    EXPECT_EQ(threePairs.back().target, (PixelPoint { 125, 83 }));
}

TEST(SymmetrySettings, FarAndNonFiniteCentresGiveFarCopies)
{
    const SymmetrySettings nan = symmetry(SymmetryMode::both, 6, std::nan(""), 1e300);
    const Points copies = nan.pixels({ 5, 5 }, spectrum256);
    ASSERT_FALSE(copies.empty());
    EXPECT_EQ(copies.front(), (PixelPoint { 5, 5 }));
    for (size_t i = 1; i < copies.size(); ++i)
        EXPECT_FALSE(copies[i].x >= 0 && copies[i].x < 256 && copies[i].y >= 0 && copies[i].y < 192);
    EXPECT_EQ(roundToPixel(2.5), 3);
    EXPECT_EQ(roundToPixel(-2.5), -3);
}

// writePixel with symmetry writes the pixel and every copy that lies on the
// canvas; an off-canvas pixel still paints its copies.
TEST(SymmetryPainting, WritePixelPaintsEveryCopyOnTheCanvas)
{
    for (SymmetryMode mode : symmetry_mode::allCases) {
        PixelDocument document(TargetMode::next320);
        PaintSettings settings;
        settings.index = 9;
        settings.symmetry = symmetry(mode, 7);
        writePixel(document, 30, 40, settings);
        std::set<PixelPoint> expected;
        for (PixelPoint p : settings.symmetry.pixels({ 30, 40 }, document.format))
            if (document.contains(p))
                expected.insert(p);
        std::set<PixelPoint> painted;
        for (int64_t i = 0; i < int64_t(document.pixels().size()); ++i)
            if (document.pixels()[size_t(i)] == 9)
                painted.insert({ i % 320, i / 320 });
        EXPECT_EQ(painted, expected) << symmetry_mode::rawValue(mode);
    }

    PixelDocument document(TargetMode::next320);
    PaintSettings settings;
    settings.symmetry = symmetry(SymmetryMode::leftRight, 6, 2.0);
    settings.brushSize = 3; // the stamp at (0, 5) reaches x = -1, whose mirror is x = 5
    paint(document, { 0, 5 }, settings);
    for (int64_t y = 4; y <= 6; ++y) {
        EXPECT_EQ(document.colourIndex({ 5, y }), 7);
        EXPECT_EQ(document.colourIndex({ 6, y }), 0);
    }
}

// Painting finds the copies of a whole stamp at once; they must be exactly the
// pixels of every stamp pixel's own copies.
// The stamp's copies are found row by row over each turned stamp, not pixel
// by pixel; they must be exactly the pixels that each stamp pixel's own copies
// give. Whole-number and quarter centres put turned-back positions exactly
// between two stamp pixels (on every column through the centre at 60°, or
// everywhere at 90° and 180°), where only exact copies count.
TEST(SymmetryCopier, StampCopiesAreTheUnionOfEachPixelsCopies)
{
    const CanvasFormat hiRes { TargetMode::timexHiRes, 512, 192, false };
    const CanvasFormat next640 { TargetMode::next640, 640, 256, true };
    // Plain brushes, and a stamp with gaps in its rows (which takes the pixel walk).
    const Points scattered { { -3, 0 }, { 3, 0 }, { 0, -2 }, { 0, 2 }, { 1, 2 }, { -1, 1 } };
    const std::vector<std::pair<std::string, std::span<const PixelPoint>>> stamps {
        { "dot", BrushFootprint::offsets(1, false) }, { "round 6", BrushFootprint::offsets(6, true) },
        { "square 9", BrushFootprint::offsets(9, false) }, { "round 17", BrushFootprint::offsets(17, true) },
        { "round 32", BrushFootprint::offsets(32, true) }, { "scattered", scattered }
    };
    for (const CanvasFormat& format : { spectrum256, hiRes, next640 }) {
        for (SymmetryMode mode : symmetry_mode::allCases) {
            for (int64_t segments : { 2, 3, 4, 5, 6, 7, 12, 16 }) {
                for (auto centre : { std::pair { std::optional<double>(), std::optional<double>() },
                         std::pair { std::optional(100.5), std::optional(77.25) },
                         std::pair { std::optional(100.0), std::optional(77.0) },
                         std::pair { std::optional(100.25), std::optional(76.75) },
                         std::pair { std::optional(100.5), std::optional(77.0) } }) {
                    const SymmetrySettings s = symmetry(mode, segments, centre.first, centre.second);
                    const SymmetryCopier copier(s, format);
                    for (const auto& [name, offsets] : stamps) {
                        for (const PixelPoint point : { PixelPoint { 150, 40 }, PixelPoint { 101, 76 } }) {
                            Points stamp;
                            copier.appendStampPixels(point, offsets, stamp);
                            std::set<PixelPoint> expected;
                            for (PixelPoint o : offsets)
                                for (PixelPoint p : s.pixels({ point.x + o.x, point.y + o.y }, format))
                                    expected.insert(p);
                            ASSERT_EQ(std::set<PixelPoint>(stamp.begin(), stamp.end()), expected)
                                << format.mode.rawValue() << " " << symmetry_mode::rawValue(mode) << " " << segments
                                << " segments, centre " << centre.first.value_or(-1) << ", " << name << " at "
                                << point.x << "," << point.y;
                        }
                    }
                    if (mode != SymmetryMode::radial)
                        break;
                }
            }
        }
    }
}

namespace {

struct StampCase {
    std::string name;
    CanvasFormat format;
    int64_t segments;
    std::optional<double> centreX, centreY;
    int64_t brushSize;
    bool round;
    PixelPoint point;
};

} // namespace

// With an even number of segments and a centre on a pixel or between pixels,
// a rotation's copies are found by reflecting those of the rotation half a
// turn before it, unless one of its decisions lies near a tie; copies far from
// the origin are rounded one at a time. Either way the stamp's copies must be
// exactly those of its pixels.
TEST(SymmetryCopier, HalfTurnedAndFarStampCopiesAreTheUnionOfEachPixelsCopies)
{
    const CanvasFormat next320 { TargetMode::next320, 320, 256, false };
    const CanvasFormat hiRes { TargetMode::timexHiRes, 512, 192, false };
    const std::vector<StampCase> cases {
        { "canvas centre", next320, 16, std::nullopt, std::nullopt, 32, true, { 250, 60 } },
        { "whole centre, wide pixels", hiRes, 8, 200.0, 90.0, 17, true, { 230, 50 } },
        // Every exact copy at a quarter turn lies on a pixel corner: no reflection.
        { "corner ties", next320, 16, 100.5, 77.0, 12, true, { 130, 90 } },
        { "centre off the canvas", next320, 16, -900.5, 1200.0, 9, false, { 40, 200 } },
        { "one pixel", next320, 14, 160.0, 128.5, 1, false, { 171, 100 } },
        { "far stamp", next320, 12, 1048576.0, -1048576.0, 20, true, { int64_t(3) << 31, -(int64_t(3) << 31) } },
    };
    for (const StampCase& c : cases) {
        const SymmetrySettings s = symmetry(SymmetryMode::radial, c.segments, c.centreX, c.centreY);
        const auto offsets = BrushFootprint::offsets(c.brushSize, c.round);
        Points stamp;
        SymmetryCopier(s, c.format).appendStampPixels(c.point, offsets, stamp);
        std::set<PixelPoint> expected;
        for (PixelPoint o : offsets)
            for (PixelPoint p : s.pixels({ c.point.x + o.x, c.point.y + o.y }, c.format))
                expected.insert(p);
        EXPECT_EQ(std::set<PixelPoint>(stamp.begin(), stamp.end()), expected) << c.name;
    }
}

// Painting a radial stamp writes the copies as row runs: the canvas shows
// exactly the copies that lie on it, in the attribute and nibble modes too
// (whose cells take the colour), with the stamp half off the canvas.
TEST(SymmetryPainting, RadialStampPaintsEveryCopyOnTheCanvas)
{
    for (TargetMode mode : { TargetMode::next320, TargetMode::spectrum, TargetMode::sprites4 }) {
        PixelDocument document(mode);
        const CanvasFormat format = document.format;
        PaintSettings settings;
        settings.brushSize = 12;
        settings.roundBrush = true;
        settings.index = 1;
        settings.ink = 1;
        settings.symmetry = symmetry(SymmetryMode::radial, 7, double(format.width) * 0.4, double(format.height) * 0.6);
        const PixelPoint point { 2, format.height / 3 };
        paint(document, point, settings);
        std::set<PixelPoint> expected;
        for (PixelPoint o : BrushFootprint::offsets(12, true))
            for (PixelPoint p : settings.symmetry.pixels({ point.x + o.x, point.y + o.y }, format))
                if (document.contains(p))
                    expected.insert(p);
        std::set<PixelPoint> painted;
        for (int64_t y = 0; y < format.height; ++y)
            for (int64_t x = 0; x < format.width; ++x)
                if (document.pixels()[size_t(y * format.width + x)] != 0)
                    painted.insert({ x, y });
        EXPECT_EQ(painted, expected) << mode.rawValue();
    }
}

// Centres come from stored options, so any double may arrive. Each is held
// within 2^20 pixels of the origin (NaN at 2^20), where the copies of canvas
// pixels all land off the canvas: a NaN, infinite or absurd centre paints the
// pixels alone, never throws and never allocates by the centre's distance.
TEST(SymmetrySettings, NonFiniteAndAbsurdCentresPaintNoCopies)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    SymmetrySettings s = symmetry(SymmetryMode::radial, 6, nan, 40.0);
    EXPECT_EQ(s.centre(spectrum256), (std::pair { 1048576.0, 40.0 }));
    s.centreY = -inf;
    EXPECT_EQ(s.centre(spectrum256), (std::pair { 1048576.0, -1048576.0 }));
    s.centreX = -1e300;
    EXPECT_EQ(s.centre(spectrum256), (std::pair { -1048576.0, -1048576.0 }));

    PixelDocument plain(TargetMode::next320);
    PaintSettings lone;
    lone.brushSize = 32;
    lone.roundBrush = true;
    paint(plain, { 100, 100 }, lone);
    for (SymmetryMode mode : symmetry_mode::allCases) {
        for (double c : { nan, inf, -inf, 1e300, -1e300, 1e18, std::numeric_limits<double>::max() }) {
            PixelDocument document(TargetMode::next320);
            PaintSettings settings = lone;
            settings.symmetry = symmetry(mode, 16, c, c);
            EXPECT_NO_THROW(paint(document, { 100, 100 }, settings));
            EXPECT_EQ(document.pixels(), plain.pixels()) << symmetry_mode::rawValue(mode) << " " << c;
            settings.paintMode = BrushPaintMode::shade;
            EXPECT_NO_THROW(paint(document, { 100, 100 }, settings));
            settings.paintMode = BrushPaintMode::smear;
            EXPECT_NO_THROW(paint(document, { 101, 100 }, settings, 1, PixelPoint { 100, 100 }));
        }
    }
}

// Repainting a pixel looks its writers up copy by copy: each copy's pixels
// together are the point's pixels, every pixel whose copy lands on a target
// lies in that copy's source box around the target and is found among the
// target's sources (each once, all of them landing there), and a copy's
// pixels in a region are those of the copy that lie there. Checked over a
// block of points for whole, half and quarter centres, wide pixels, and a
// centre far off the canvas.
TEST(SymmetryCopier, EachCopyAndItsSourcesAcrossTheCopies)
{
    const CanvasFormat next320 { TargetMode::next320, 320, 256, false };
    const CanvasFormat hiRes { TargetMode::timexHiRes, 512, 192, false };
    for (const CanvasFormat& format : { next320, hiRes }) {
        for (SymmetryMode mode : symmetry_mode::allCases) {
            for (int64_t segments : { 3, 4, 6, 7, 16 }) {
                for (auto centre : { std::pair { std::optional<double>(), std::optional<double>() },
                         std::pair { std::optional(100.5), std::optional(77.25) },
                         std::pair { std::optional(100.0), std::optional(77.0) },
                         std::pair { std::optional(-900.25), std::optional(40.75) } }) {
                    const SymmetrySettings s = symmetry(mode, segments, centre.first, centre.second);
                    const SymmetryCopier copier(s, format);
                    for (int64_t y = 60; y < 84; ++y)
                        for (int64_t x = 90; x < 114; ++x) {
                            const PixelPoint point { x, y };
                            std::set<PixelPoint> all;
                            for (int64_t k = 0; k < copier.copyCount(); ++k) {
                                Points copy;
                                const PixelRegion everywhere { -(int64_t(1) << 30), -(int64_t(1) << 30),
                                    int64_t(1) << 31, int64_t(1) << 31 };
                                copier.visitCopyIn(point, k, everywhere, [](PixelPoint) { return true; },
                                    [&](PixelPoint p) { copy.push_back(p); });
                                const PixelRegion region { x - 40, y - 30, 70, 50 };
                                Points inRegion, expectedIn;
                                copier.visitCopyIn(point, k, region, [](PixelPoint) { return true; },
                                    [&](PixelPoint p) { inRegion.push_back(p); });
                                std::ranges::copy_if(copy, std::back_inserter(expectedIn),
                                    [&](PixelPoint p) { return region.contains(p); });
                                ASSERT_EQ(std::set<PixelPoint>(inRegion.begin(), inRegion.end()),
                                    std::set<PixelPoint>(expectedIn.begin(), expectedIn.end()));
                                for (const PixelPoint& target : copy) {
                                    all.insert(target);
                                    ASSERT_TRUE(copier.sourceBox(k, { target.x, target.y, 1, 1 }).contains(point))
                                        << symmetry_mode::rawValue(mode) << " copy " << k << " of " << x << "," << y
                                        << " at " << target.x << "," << target.y;
                                    // The sources found for the target: the point among them, and
                                    // only pixels whose copy lands there.
                                    Points sources;
                                    copier.visitSourcesOf(k, target, [](PixelPoint) { return true; },
                                        [&](PixelPoint source) { sources.push_back(source); });
                                    ASSERT_TRUE(std::ranges::count(sources, point) == 1)
                                        << symmetry_mode::rawValue(mode) << " copy " << k << " of " << x << "," << y
                                        << " at " << target.x << "," << target.y;
                                    for (const PixelPoint& source : sources) {
                                        bool lands = false;
                                        copier.visitCopyIn(source, k, { target.x, target.y, 1, 1 },
                                            [](PixelPoint) { return true; }, [&](PixelPoint) { lands = true; });
                                        ASSERT_TRUE(lands) << "copy " << k << " of " << source.x << "," << source.y;
                                    }
                                }
                            }
                            const Points pixels = s.pixels(point, format);
                            ASSERT_EQ(all, std::set<PixelPoint>(pixels.begin(), pixels.end()))
                                << format.mode.rawValue() << " " << symmetry_mode::rawValue(mode) << " " << segments
                                << " segments, " << x << "," << y;
                        }
                    if (mode != SymmetryMode::radial)
                        break;
                }
            }
        }
    }
}
