/*
 * Checks edge smoothing from geometry down to stored palette indices. Strokes and shapes first
 * become a CoverageMask, which keeps one bit for each sample point hit inside a pixel; covered
 * lists its pixels with a coverage from 0 to 1, and paintCovered turns each into an index by
 * mixing the paint colour over the one already there. Two further groups hold shortcuts to the
 * plain way of working: path reduction, whole or growing, against its rule or a single pass, and
 * repainting only changed pixels against painting the whole mask on the baseline.
 */
#include "document/PixelDocument.hpp"
#include "paint/Antialiasing.hpp"
#include "paint/FillSettings.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Painting.hpp"
#include "paint/Shapes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

using namespace pixmoor;

namespace {

PaintSettings antialiased(AntialiasLevel level, int64_t size = 1, bool round = false)
{
    PaintSettings s;
    s.antialias = level;
    s.brushSize = size;
    s.roundBrush = round;
    return s;
}

// A next320 document whose palette is all white but for the given entries,
// with nothing transparent.
PixelDocument paletteDocument(std::initializer_list<std::pair<uint8_t, NextColour>> entries, int64_t size = 16)
{
    // Blank pixels hold index 0, so entry 0 is the colour that paint is mixed over. Transparency
    // is cleared below because paint over a transparent pixel is not mixed but written whole from
    // half coverage up.
    PixelDocument d = PixelDocument::blank(TargetMode::next320, size, size, false);
    d.palette.assign(256, NextColour(7, 7, 7));
    for (const auto& [index, colour] : entries)
        d.palette[index] = colour;
    d.transparentValue.reset();
    d.transparentIndex.reset();
    return d;
}

// 32 × 32: black 0, greys 1...7, white 9 (and white elsewhere).
PixelDocument greyDocument()
{
    PixelDocument d = paletteDocument({ { 0, NextColour(0, 0, 0) }, { 9, NextColour(7, 7, 7) } }, 32);
    for (uint8_t i = 1; i < 8; ++i)
        d.palette[i] = NextColour(i, i, i);
    return d;
}

uint8_t stored(const PixelDocument& d, int64_t x, int64_t y)
{
    return d.pixels()[size_t(y * d.width() + x)];
}

std::set<PixelPoint> pixelsOf(const CoverageMask& mask)
{
    std::set<PixelPoint> points;
    mask.forEach([&](PixelPoint p, uint16_t) { points.insert(p); });
    return points;
}

} // namespace

TEST(AntialiasLevel, RawValuesAndSampleGrid)
{
    EXPECT_FALSE(AntialiasLevel::fromRawValue("low"));
    EXPECT_EQ(AntialiasLevel::fromRawValue("Low"), AntialiasLevel::low);
    EXPECT_EQ(AntialiasLevel(AntialiasLevel::none).sampleOffsets(), (std::vector<SampleOffset> { { 0.5, 0.5 } }));
    EXPECT_EQ(AntialiasLevel(AntialiasLevel::low).sampleOffsets(),
        (std::vector<SampleOffset> { { 0.25, 0.25 }, { 0.75, 0.25 }, { 0.25, 0.75 }, { 0.75, 0.75 } }));
    // High is a 4 by 4 grid of cell centres, 0.25 apart from 0.125 on, with x running fastest:
    // sample 1 is one step right of the first, and sample 15 is the far corner.
    const auto high = AntialiasLevel(AntialiasLevel::high).sampleOffsets();
    ASSERT_EQ(high.size(), 16u);
    EXPECT_EQ(high[1], (SampleOffset { 0.375, 0.125 }));
    EXPECT_EQ(high[15], (SampleOffset { 0.875, 0.875 }));
}

TEST(CoverageMask, DotsFollowTheBrushCentre)
{
    CoverageMask odd(AntialiasLevel::high);
    // An odd brush is centred on the middle of the pixel, here (5.5, 5.5), and size 1 fills it
    // exactly.
    odd.addStroke(PixelPoint { 5, 5 }, PixelPoint { 5, 5 }, 1, false);
    EXPECT_EQ(pixelsOf(odd), (std::set<PixelPoint> { { 5, 5 } }));
    EXPECT_EQ(odd.coverage({ 5, 5 }), 1.0);

    CoverageMask even(AntialiasLevel::high);
    // An even brush is centred on the pixel's top left corner, (5, 5), so size 2 spans 4 to 6 both
    // ways and fills four whole pixels. It stays square though round is asked for.
    even.addStroke(PixelPoint { 5, 5 }, PixelPoint { 5, 5 }, 2, true);
    EXPECT_EQ(pixelsOf(even), (std::set<PixelPoint> { { 4, 4 }, { 5, 4 }, { 4, 5 }, { 5, 5 } }));
    for (const PixelPoint& p : pixelsOf(even))
        EXPECT_EQ(even.coverage(p), 1.0);
}

TEST(CoverageMask, SizesAreClampedAndSmallRoundBrushesAreSquare)
{
    auto stroke = [](int64_t size, bool round) {
        CoverageMask m(AntialiasLevel::high);
        m.addStroke(StrokePoint { 3.3, 4.1 }, StrokePoint { 11.7, 8.2 }, size, round);
        return m;
    };
    EXPECT_EQ(stroke(0, false), stroke(1, false));
    EXPECT_EQ(stroke(-4, true), stroke(1, false));
    EXPECT_EQ(stroke(40, true), stroke(32, true));
    EXPECT_EQ(stroke(2, true), stroke(2, false));
    EXPECT_NE(stroke(5, true), stroke(5, false));
}

TEST(CoverageMask, LongStrokeMatchesTheWholeBoxScan)
{
    // The row runs worked out for speed must not lose any pixel the plain
    // definition (every pixel of the box) covers.
    for (const bool round : { false, true }) {
        CoverageMask fast(AntialiasLevel::high);
        fast.addStroke(StrokePoint { 0.5, 0.5 }, StrokePoint { 40.2, 17.9 }, 5, round);
        CoverageMask plain(AntialiasLevel::high);
        const double r = 2.5;
        // Squared distance from a sample to the nearest point of the segment, which spans 40.2 -
        // 0.5 = 39.7 across and 17.9 - 0.5 = 17.4 down. Clamping u to 0 to 1 makes samples beyond
        // an end measure to that end, which gives the round caps.
        auto dist2 = [](double px, double py) {
            const double dx = 39.7, dy = 17.4, L = dx * dx + dy * dy;
            const double u = std::clamp(((px - 0.5) * dx + (py - 0.5) * dy) / L, 0.0, 1.0);
            const double ex = px - (0.5 + u * dx), ey = py - (0.5 + u * dy);
            return ex * ex + ey * ey;
        };
        if (round) {
            plain.add({ -3, -3 }, { 44, 21 }, [&](double x, double y) { return dist2(x, y) <= r * r; });
            EXPECT_EQ(fast, plain);
        } else {
            // Square: every covered sample lies within r√2 of the segment.
            std::set<PixelPoint> near;
            // A 5 wide square reaches 2.5 * √2, about 3.54, at its corners, so this mask covers
            // more than the square brush does. Only one direction can be checked, and the count
            // below keeps an almost empty mask from passing.
            plain.add({ -5, -5 }, { 46, 23 }, [&](double x, double y) { return dist2(x, y) <= 2 * r * r; });
            const auto all = pixelsOf(plain);
            for (const PixelPoint& p : pixelsOf(fast))
                EXPECT_TRUE(all.contains(p));
            EXPECT_GT(fast.pixelCount(), 200);
        }
    }
}

TEST(CoverageMask, StrokeCoverageOfPaths)
{
    const PaintSettings s = antialiased(AntialiasLevel::low, 3, true);
    EXPECT_TRUE(strokeCoverage({}, true, s).empty());
    const std::vector<PixelPoint> one { { 4, 4 } };
    CoverageMask dot(AntialiasLevel::low);
    dot.addStroke(PixelPoint { 4, 4 }, PixelPoint { 4, 4 }, 3, true);
    EXPECT_EQ(strokeCoverage(one, true, s), dot);
    const std::vector<PixelPoint> two { { 1, 1 }, { 9, 5 } };
    EXPECT_EQ(strokeCoverage(two, true, s), strokeCoverage(two, false, s));
    CoverageMask stamps(AntialiasLevel::low);
    stamps.addStroke(PixelPoint { 1, 1 }, PixelPoint { 1, 1 }, 3, true);
    stamps.addStroke(PixelPoint { 9, 5 }, PixelPoint { 9, 5 }, 3, true);
    EXPECT_EQ(stampCoverage(two, s), stamps);
}

TEST(CoverageMask, CoveredPixelsAreSortedByRowsThenColumns)
{
    CoverageMask m(AntialiasLevel::low);
    // The low level has four samples per pixel, so two set bits give 2 / 4 = 0.5 and one gives
    // 0.25. A pixel with no bits set must not be listed.
    m.insert({ 17, 3 }, 0b0011);
    m.insert({ -2, 3 }, 0b1111);
    m.insert({ 5, -20 }, 0b0001);
    m.insert({ 5, 3 }, 0);
    EXPECT_EQ(m.covered(9),
        (std::vector<CoveredPixel> { { { 5, -20 }, 9, 0.25 }, { { -2, 3 }, 9, 1.0 }, { { 17, 3 }, 9, 0.5 } }));
}

// In the loop example the ends coincide, so plain distances count first: (6, 1) lies √37, about
// 6.08, away and splits the path. In the first half (3, 0) is then 3 / √37, about 0.49, from the
// line to (6, 1), within 0.75, and is dropped.
TEST(CoverageMask, Simplified)
{
    using Points = std::vector<PixelPoint>;
    EXPECT_EQ(CoverageMask::simplified(Points {}, 0.75), Points {});
    EXPECT_EQ(CoverageMask::simplified(Points { { 1, 1 }, { 5, 9 } }, 0.75), (Points { { 1, 1 }, { 5, 9 } }));
    EXPECT_EQ(CoverageMask::simplified(Points { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 5, 5 } }, 0.75),
        (Points { { 0, 0 }, { 5, 5 } }));
    // First and last equal: distances from that point; the farthest splits.
    EXPECT_EQ(CoverageMask::simplified(Points { { 0, 0 }, { 3, 0 }, { 6, 1 }, { 0, 0 } }, 0.75),
        (Points { { 0, 0 }, { 6, 1 }, { 0, 0 } }));
    // A corner is kept.
    EXPECT_EQ(CoverageMask::simplified(Points { { 0, 0 }, { 5, 0 }, { 10, 0 }, { 10, 5 }, { 10, 10 } }, 0.75),
        (Points { { 0, 0 }, { 10, 0 }, { 10, 10 } }));
}

TEST(CoverageMask, SimplifyingAVeryLongStrokeNeedsNoDeepStack)
{
    // A zigzag whose every point is kept and whose first interior point is
    // always the farthest: a recursive reduction would nest once per point.
    std::vector<PixelPoint> points;
    for (int64_t i = 0; i < 30000; ++i)
        points.push_back({ i, (i % 2) * 3 });
    EXPECT_EQ(CoverageMask::simplified(points, 0.75), points);
}

// The reduction as its rule reads: recursive, each point's distance to the
// line through the range's ends worked out in doubles, the first farthest one
// splitting.
std::vector<PixelPoint> simplifiedByTheRule(std::span<const PixelPoint> points, double tolerance)
{
    if (points.size() < 3)
        return { points.begin(), points.end() };
    const PixelPoint a = points.front(), b = points.back();
    const double abx = double(b.x) - double(a.x), aby = double(b.y) - double(a.y);
    const double ab = std::hypot(abx, aby);
    // Starting below 0 lets the first interior point replace it even at distance 0, so at ends up
    // on an interior point and both halves are shorter than the range.
    double farthest = -1;
    size_t at = 0;
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        const double px = double(points[i].x) - double(a.x), py = double(points[i].y) - double(a.y);
        // Equal ends leave no line to measure to and would divide by zero, so the distance to that
        // point is used.
        const double d = ab == 0 ? std::hypot(px, py) : std::abs(aby * px - abx * py) / ab;
        // Strictly greater keeps the first of equal distances, and that choice decides which
        // points survive further down.
        if (d > farthest) {
            farthest = d;
            at = i;
        }
    }
    if (farthest <= tolerance)
        return { a, b };
    std::vector<PixelPoint> result = simplifiedByTheRule(points.first(at + 1), tolerance);
    // The split point ends the first half and starts the second, so one copy is removed.
    result.pop_back();
    const std::vector<PixelPoint> rest = simplifiedByTheRule(points.subspan(at), tolerance);
    result.insert(result.end(), rest.begin(), rest.end());
    return result;
}

// Walks of pixel steps with many equal distances (ties go to the first
// point), loops back to the start, and points far beyond any canvas.
TEST(CoverageMask, SimplifiedKeepsThePointsTheRuleKeeps)
{
    uint64_t state = 7;
    auto next = [&](int64_t count) {
        // A fixed start state makes the walks the same on each run. The upper bits are used
        // because the low bits of such a generator repeat after short cycles.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return int64_t((state >> 33) % uint64_t(count));
    };
    for (int walk = 0; walk < 300; ++walk) {
        std::vector<PixelPoint> points { { next(64), next(64) } };
        const int64_t count = 2 + next(400);
        // In walks 0, 10, 20 and so on, about one sideways step in twenty is scaled to 2 to the
        // power 40, where products of two lengths may no longer be exact in a double.
        const int64_t reach = walk % 10 == 0 ? int64_t(1) << 40 : 1;
        for (int64_t i = 1; i < count; ++i) {
            const PixelPoint p = points.back();
            // Going back to the first point makes ranges whose two ends are equal, which take the
            // other distance rule.
            if (next(50) == 0)
                points.push_back(points.front());
            else
                points.push_back({ p.x + (next(3) - 1) * (next(20) == 0 ? reach : 1), p.y + next(3) - 1 });
        }
        // At tolerance 0 a point is dropped only when its distance comes out as exactly 0, so even
        // a small difference in rounding could show.
        for (const double tolerance : { 0.0, 0.75, 2.5 })
            ASSERT_EQ(CoverageMask::simplified(points, tolerance), simplifiedByTheRule(points, tolerance))
                << "walk " << walk << ", tolerance " << tolerance;
    }
}

TEST(Antialiases, WhichActionsAntialias)
{
    const PixelDocument next = PixelDocument::blank(TargetMode::next320, 16, 16, false);
    PaintSettings s = antialiased(AntialiasLevel::low);
    EXPECT_TRUE(antialiasesStroke(next, s));
    EXPECT_FALSE(antialiasesStroke(PixelDocument::blank(TargetMode::spectrum, 16, 16, false), s));
    EXPECT_FALSE(antialiasesFill(PixelDocument::blank(TargetMode::timexHiRes, 16, 16, false), s));
    EXPECT_FALSE(antialiasesStroke(next, antialiased(AntialiasLevel::none)));
    // The three checks differ: shade mode turns off the general one but not fills, while a custom
    // brush turns off strokes but not the general one.
    s.paintMode = BrushPaintMode::shade;
    EXPECT_FALSE(antialiases(next, s));
    EXPECT_TRUE(antialiasesFill(next, s));
    s.paintMode = BrushPaintMode::opaque;
    s.customBrush = PixelBrush {};
    EXPECT_TRUE(antialiases(next, s));
    EXPECT_FALSE(antialiasesStroke(next, s));
    s.erasing = true;
    EXPECT_FALSE(antialiasesFill(next, s));
}

TEST(PaintCovered, LevelNoneWritesTheIndexPlainly)
{
    // The palette is all one white, so a search for the nearest colour could not tell 9 from 0.
    // The index has to be written as given.
    PixelDocument d = paletteDocument({});
    const PaintSettings s = antialiased(AntialiasLevel::none, 3);
    const std::vector<PixelPoint> path { { 2, 2 }, { 12, 7 } };
    const CoverageMask mask = strokeCoverage(path, false, s);
    for (const CoveredPixel& p : mask.covered(9))
        EXPECT_EQ(p.coverage, 1.0);
    paintCovered(d, mask.covered(9), s);
    for (int64_t y = 0; y < 16; ++y)
        for (int64_t x = 0; x < 16; ++x)
            EXPECT_EQ(stored(d, x, y), mask.samples({ x, y }) ? 9 : 0);
}

struct TransparencyCase {
    double coverage;
    uint8_t expected;
};

class CoveredTransparency : public testing::TestWithParam<TransparencyCase> { };

TEST_P(CoveredTransparency, HalfCoverageOrMorePaintsTheFullColour)
{
    PixelDocument d = paletteDocument({ { 0, NextColour(0, 0, 0) }, { 9, NextColour(7, 0, 0) } });
    // Blank pixels hold 0, so they are now transparent and offer no colour to mix with: 0.49 keeps
    // 0 and 0.5 writes 9. Over an opaque pixel half coverage can also keep the old index, as in
    // TiesKeepTheEarlierChoice.
    d.transparentIndex = 0;
    const std::vector<CoveredPixel> pixels { { { 3, 3 }, 9, GetParam().coverage } };
    paintCovered(d, pixels, PaintSettings {});
    EXPECT_EQ(stored(d, 3, 3), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, CoveredTransparency,
    testing::Values(TransparencyCase { 0.5, 9 }, TransparencyCase { 0.49, 0 }, TransparencyCase { 1.0, 9 },
        TransparencyCase { 0.0, 0 }));

TEST(PaintCovered, BlendsTowardsTheNearestCandidate)
{
    // Half red over black: (3.5, 0, 0). Index 4 (3, 0, 0) is the nearest.
    PixelDocument d
        = paletteDocument({ { 0, NextColour(0, 0, 0) }, { 9, NextColour(7, 0, 0) }, { 4, NextColour(3, 0, 0) } });
    PaintSettings s;
    s.colourRamps.clear();
    // At 0.9 the aim is (6.3, 0, 0), 0.7 from the paint colour and 3.3 from index 4, so the paint
    // colour wins.
    const std::vector<CoveredPixel> pixels { { { 1, 1 }, 9, 0.5 }, { { 2, 1 }, 9, 0.9 } };
    paintCovered(d, pixels, s);
    EXPECT_EQ(stored(d, 1, 1), 4);
    EXPECT_EQ(stored(d, 2, 1), 9);
}

TEST(PaintCovered, TiesKeepTheEarlierChoice)
{
    // Half (6, 0, 0) over black aims at (3, 0, 0): the old colour and the paint
    // colour are equally far, so the old colour stays.
    PixelDocument d = paletteDocument({ { 0, NextColour(0, 0, 0) }, { 5, NextColour(6, 0, 0) } });
    PaintSettings s;
    s.colourRamps.clear();
    paintCovered(d, std::vector<CoveredPixel> { { { 1, 1 }, 5, 0.5 } }, s);
    EXPECT_EQ(stored(d, 1, 1), 0);
    // Two nearer candidates at equal distance: the earlier index wins.
    PixelDocument e = paletteDocument({ { 0, NextColour(0, 0, 0) }, { 5, NextColour(6, 0, 0) },
        { 2, NextColour(3, 1, 0) }, { 3, NextColour(3, 0, 1) } });
    // The aim is again (3, 0, 0): indices 2 and 3 are each 1 away, the old and the paint colour 3.
    paintCovered(e, std::vector<CoveredPixel> { { { 1, 1 }, 5, 0.5 } }, s);
    EXPECT_EQ(stored(e, 1, 1), 2);
}

TEST(PaintCovered, RampColoursComeFirst)
{
    // The ramp 8...9 holds the paint colour: only its colours are candidates,
    // so the half-way colour 4 of the palette is not chosen.
    PixelDocument d
        = paletteDocument({ { 0, NextColour(0, 0, 0) }, { 9, NextColour(7, 0, 0) }, { 4, NextColour(3, 0, 0) } });
    PaintSettings s;
    // Index 8 is white, about 10.5 from the aim of (3.5, 0, 0), and index 9 is 3.5 away, so 9 is
    // the nearer of the two.
    s.colourRamps = { ColourRamp { 8, 9, true } };
    paintCovered(d, std::vector<CoveredPixel> { { { 1, 1 }, 9, 0.5 } }, s);
    EXPECT_EQ(stored(d, 1, 1), 9);
    s.colourRamps.clear();
    paintCovered(d, std::vector<CoveredPixel> { { { 2, 1 }, 9, 0.5 } }, s);
    EXPECT_EQ(stored(d, 2, 1), 4);
}

TEST(PaintCovered, Sprites4PaperOnlyChangesCellBytesOnly)
{
    PixelDocument d = PixelDocument::blank(TargetMode::sprites4, 32, 32, false);
    const SharedBytes pixelsBefore = d.pixels();
    PaintSettings s = antialiased(AntialiasLevel::high, 3, true);
    s.writeInk = false;
    s.writePaper = true;
    // The high four bits, 3, are the cell's value and the low four, 5, the pixel's. With only
    // paper written, 3 goes to the touched cells and the pixel bytes stay as they were.
    s.index = 0x35;
    const std::vector<PixelPoint> path { { 2, 2 }, { 28, 20 } };
    paintCovered(d, strokeCoverage(path, false, s).covered(s.index), s);
    EXPECT_EQ(d.pixels(), pixelsBefore);
    EXPECT_EQ(d.attributes()[size_t(d.format.cellIndex({ 2, 2 }))], 3);
    EXPECT_EQ(d.attributes()[size_t(d.format.cellIndex({ 28, 20 }))], 3);
}

TEST(PaintCovered, SymmetryCopiesArePaintedOnce)
{
    PixelDocument d
        = paletteDocument({ { 0, NextColour(0, 0, 0) }, { 9, NextColour(7, 0, 0) }, { 4, NextColour(3, 0, 0) } });
    PaintSettings s;
    s.colourRamps.clear();
    // In a 16 wide document x 1 mirrors to 15 - 1 = 14, and both copies aim at half red over
    // black, index 4.
    s.symmetry.mode = SymmetryMode::leftRight;
    paintCovered(d, std::vector<CoveredPixel> { { { 1, 1 }, 9, 0.5 } }, s);
    EXPECT_EQ(stored(d, 1, 1), 4);
    EXPECT_EQ(stored(d, 14, 1), 4);
}

TEST(AntialiasedPainting, LinesBlendTheirEdges)
{
    PixelDocument d = greyDocument();
    PaintSettings s = antialiased(AntialiasLevel::high, 3, true);
    s.index = 9;
    s.colourRamps.clear();
    line(d, { 2, 3 }, { 29, 17 }, s);
    std::set<uint8_t> seen;
    for (uint8_t v : d.pixels())
        seen.insert(v);
    EXPECT_TRUE(seen.contains(9));
    EXPECT_GE(seen.size(), 4u); // black, white and greys between
    // The plain line leaves only the two colours.
    PixelDocument plain = paletteDocument({}, 32);
    // Stored indices are counted here and not colours, as the palette is all white; 0 and the
    // paint index are the two.
    line(plain, { 2, 3 }, { 29, 17 }, antialiased(AntialiasLevel::none, 3, true));
    std::set<uint8_t> plainSeen(plain.pixels().begin(), plain.pixels().end());
    EXPECT_EQ(plainSeen.size(), 2u);
}

TEST(AntialiasedPainting, StrokesFromFarAwayPaintTheirPartOnTheCanvas)
{
    PixelDocument d = paletteDocument({}, 32);
    PaintSettings s = antialiased(AntialiasLevel::high, 2);
    s.index = 9;
    // Size 2 on row 16 is centred on the edge between two rows, so it fills rows 15 and 16 whole
    // and leaves 17 alone. The ends lie a million pixels off, yet the part in view must have no
    // gaps.
    line(d, { -1000000, 16 }, { 1000000, 16 }, s);
    for (int64_t x = 0; x < 32; ++x) {
        EXPECT_EQ(stored(d, x, 15), 9);
        EXPECT_EQ(stored(d, x, 16), 9);
        EXPECT_EQ(stored(d, x, 17), 0);
    }
}

TEST(AntialiasedPainting, FilledEllipseIsSolidInsideWithBlendedEdge)
{
    PixelDocument d = greyDocument();
    PaintSettings s = antialiased(AntialiasLevel::high);
    s.index = 9;
    s.colourRamps.clear();
    // The box from (4, 4) to (24, 20) has its middle at (14, 12), so (x, y) pairs with (28 - x, 24
    // - y), as (4, 12) does with (24, 12). Samples placed off centre would break the match.
    ellipse(d, { 4, 4 }, { 24, 20 }, true, s, FillSettings {});
    EXPECT_EQ(stored(d, 14, 12), 9);
    EXPECT_EQ(stored(d, 0, 0), 0);
    std::set<uint8_t> seen(d.pixels().begin(), d.pixels().end());
    EXPECT_GE(seen.size(), 4u);
    // The shape is symmetric about its centre.
    for (int64_t y = 4; y <= 20; ++y)
        for (int64_t x = 4; x <= 24; ++x)
            EXPECT_EQ(stored(d, x, y), stored(d, 28 - x, 24 - y)) << x << "," << y;
}

TEST(AntialiasedPainting, FilledPolygonCoversHalfPixelsAlongItsEdges)
{
    // Paint (6, 6, 6) over black gives exactly 3 at half coverage, and 1.5 at a quarter, which is
    // nearer to 1 than to 0 or 3.
    PixelDocument d = paletteDocument({ { 0, NextColour(0, 0, 0) }, { 9, NextColour(6, 6, 6) },
                                          { 3, NextColour(3, 3, 3) }, { 1, NextColour(1, 1, 1) } },
        16);
    PaintSettings s = antialiased(AntialiasLevel::high);
    s.index = 9;
    s.colourRamps.clear();
    // The corners sit at 2.5 and 8.5. Column 2 is covered from 2.5 to 3, half its width, while
    // column 9 starts beyond 8.5 and stays blank.
    const std::vector<PixelPoint> square { { 2, 2 }, { 8, 2 }, { 8, 8 }, { 2, 8 } };
    polygon(d, square, true, true, s, FillSettings {});
    // Vertices move to pixel centres: the border pixels are half covered, the
    // corners a quarter, the inside fully.
    EXPECT_EQ(stored(d, 5, 5), 9);
    EXPECT_EQ(stored(d, 2, 5), 3);
    EXPECT_EQ(stored(d, 8, 5), 3);
    EXPECT_EQ(stored(d, 2, 2), 1);
    EXPECT_EQ(stored(d, 9, 5), 0);
}

TEST(AntialiasedPainting, EllipseOutlineAndCurveUseCoverage)
{
    PixelDocument d = greyDocument();
    PaintSettings s = antialiased(AntialiasLevel::high, 1);
    s.index = 9;
    s.colourRamps.clear();
    ellipse(d, { 2, 2 }, { 20, 14 }, false, s, FillSettings {});
    std::set<uint8_t> outline(d.pixels().begin(), d.pixels().end());
    EXPECT_GE(outline.size(), 3u);
    EXPECT_EQ(stored(d, 11, 8), 0); // the middle stays empty

    PixelDocument c = greyDocument();
    curve(c, { 1, 30 }, { 16, -10 }, { 30, 30 }, s);
    std::set<uint8_t> curveColours(c.pixels().begin(), c.pixels().end());
    EXPECT_GE(curveColours.size(), 3u);
}

namespace {

// A random walk of pixel steps with returns to earlier points: the kind of
// path a stroke's stamps make, with many equally far points.
std::vector<PixelPoint> wanderingPath(uint64_t seed, size_t count)
{
    uint64_t state = seed;
    auto next = [&](int64_t n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return int64_t((state >> 33) % uint64_t(n));
    };
    std::vector<PixelPoint> points { { 50, 50 } };
    int64_t dx = 1, dy = 0;
    while (points.size() < count) {
        // The direction is redrawn about once in eight steps, so straight runs form, and (0, 0)
        // may come up, which repeats the same point.
        if (next(8) == 0)
            dx = next(3) - 1, dy = next(3) - 1;
        if (next(100) == 0)
            points.push_back(points[size_t(next(int64_t(points.size())))]);
        else
            points.push_back({ points.back().x + dx, points.back().y + dy });
    }
    return points;
}

} // namespace

// A path reduced again and again as it grows keeps exactly the points that
// reducing it once keeps; a shorter path starts over.
TEST(GrowingPathReduction, KeepsWhatReducingTheWholePathKeeps)
{
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        const std::vector<PixelPoint> path = wanderingPath(seed, 1500);
        // One object serves the whole growth, so what it keeps from a shorter prefix must not
        // spoil a longer one.
        GrowingPathReduction reduction(0.75);
        for (size_t end = 1; end <= path.size(); end += 1 + seed % 13) {
            const std::span<const PixelPoint> grown(path.data(), end);
            ASSERT_EQ(reduction.simplified(grown), CoverageMask::simplified(grown, 0.75)) << seed << ": " << end;
        }
        // This path is much shorter than the one just fed in and has other points, so no result
        // from before may carry over.
        const std::vector<PixelPoint> other = wanderingPath(seed + 100, 300);
        EXPECT_EQ(reduction.simplified(other), CoverageMask::simplified(other, 0.75));
    }
}

// Paths whose points lie at equal distances from many lines (zigzags, runs
// back and forth along a line, square spirals, points on a circle) and one
// long walk: the point that splits each range is the first of the farthest,
// as reducing the whole path once finds it.
TEST(GrowingPathReduction, KeepsTheFirstOfEquallyFarPoints)
{
    std::vector<std::pair<std::string, std::vector<PixelPoint>>> paths;
    std::vector<PixelPoint> zigzag, line, spiral, circle;
    for (int64_t i = 0; i < 900; ++i) {
        // The zigzag holds each height for three points: 0, 0, 0, 2, 2, 2. The line runs from x 0
        // to 199, then back from 200 to 1, at one y. The circle covers 900 / 40 = 22.5 radians,
        // about three and a half turns.
        zigzag.push_back({ i, (i / 3) % 2 * 2 });
        line.push_back({ (i / 200) % 2 == 0 ? i % 200 : 200 - i % 200, 7 });
        circle.push_back({ int64_t(std::lround(300 * std::cos(double(i) / 40))), int64_t(std::lround(300 * std::sin(double(i) / 40))) });
    }
    PixelPoint at { 0, 0 };
    // Leg n takes n steps along each of four sides and comes back to its start: leg 1 gives (1,
    // 0), (1, 1), (0, 1), (0, 0). The second condition of the inner loop cuts the last leg off at
    // 900 points.
    for (int64_t leg = 1; spiral.size() < 900; ++leg)
        for (int64_t step = 0; step < leg * 4 && spiral.size() < 900; ++step) {
            const int64_t side = step / leg;
            at = { at.x + (side == 0) - (side == 2), at.y + (side == 1) - (side == 3) };
            spiral.push_back(at);
        }
    paths.push_back({ "zigzag", zigzag });
    paths.push_back({ "line", line });
    paths.push_back({ "spiral", spiral });
    paths.push_back({ "circle", circle });
    paths.push_back({ "long walk", wanderingPath(7, 6000) });
    for (const auto& [name, path] : paths) {
        GrowingPathReduction reduction(0.75);
        for (size_t end = 1; end <= path.size(); end += 1 + end / 40) {
            const std::span<const PixelPoint> grown(path.data(), end);
            ASSERT_EQ(reduction.simplified(grown), CoverageMask::simplified(grown, 0.75)) << name << ": " << end;
        }
    }
}

namespace {

struct RepaintCase {
    std::string name;
    TargetMode mode;
    SymmetrySettings symmetry;
    bool writePaper = true;
    bool halfWidth = false;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of raw bytes, so
// it has to stay in the namespace of RepaintCase.
void PrintTo(const RepaintCase& c, std::ostream* os)
{
    *os << c.name;
}

// Strokes through the symmetry centre, where copies pile onto one another.
CoverageMask strokesThroughCentre(size_t count, AntialiasLevel level)
{
    CoverageMask mask(level);
    const PixelPoint ends[] { { 20, 20 }, { 44, 40 }, { 30, 50 }, { 33, 31 }, { 10, 45 }, { 50, 12 }, { 31, 30 } };
    // The count is of points, so there are count - 1 strokes, and it may be at most 7. Widths grow
    // from 3, and even i is round. A smaller count gives the first strokes of a larger one.
    for (size_t i = 1; i < count; ++i)
        mask.addStroke(ends[i - 1], ends[i], int64_t(2 + i), i % 2 == 0);
    return mask;
}

} // namespace

class RepaintCoveredPixels : public ::testing::TestWithParam<RepaintCase> { };

// Repainting the pixels whose copies changed gives what painting the whole
// new mask on the baseline gives, where copies blend over one another, with
// strokes both added and taken away.
TEST_P(RepaintCoveredPixels, GivesWhatPaintingTheWholeMaskGives)
{
    const RepaintCase& c = GetParam();
    PixelDocument baseline = PixelDocument::blank(c.mode, 64, 64, c.halfWidth);
    std::vector<uint8_t> pixels(baseline.frame().pixels.size());
    // A varied background makes mixing over the wrong old colour visible. Modes that store nibbles
    // take 0 to 15. Some pixels start on the transparent index 3: with 256 values, pixel 37 is 259
    // % 256 = 3.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t((i * 7 + i / 64) % (c.mode.storesNibbles() ? 16 : 256));
    baseline.frame().pixels.assign(std::move(pixels));
    baseline.transparentIndex = 3;
    PaintSettings settings = antialiased(AntialiasLevel::high);
    settings.index = 0x2B;
    settings.symmetry = c.symmetry;
    settings.writePaper = c.writePaper;

    // Going from 4 points to 7 adds strokes, and from 7 to 3 takes them away.
    for (const auto& [before, after] : { std::pair { 4, 7 }, std::pair { 7, 3 } }) {
        const CoverageMask old = strokesThroughCentre(size_t(before), settings.antialias);
        const CoverageMask now = strokesThroughCentre(size_t(after), settings.antialias);
        PixelDocument document = baseline;
        paintCovered(document, old.covered(settings.index), settings);
        std::vector<CoveredPixel> changed;
        // Both masks are walked: a pixel taken away is only in the old one, an added pixel only in
        // the new one. A pixel in both with different samples is listed twice, so the repaint must
        // cope with repeats.
        for (const CoverageMask* m : { &old, &now })
            m->forEach([&](PixelPoint p, uint16_t) {
                if (old.samples(p) != now.samples(p))
                    changed.push_back({ p, settings.index, now.coverage(p) });
            });
        // Painting stores only an index, so the colour underneath cannot be worked back from
        // document; the baseline supplies it.
        ASSERT_TRUE(repaintCoveredCopies(document, baseline, now, settings.index, changed, settings));
        PixelDocument whole = baseline;
        paintCovered(whole, now.covered(settings.index), settings);
        EXPECT_EQ(document, whole) << before << " strokes, then " << after;
    }
}

// After the mode come the centre's x and y and the number of radial copies; {} leaves out the axis
// the mode does not use. The two flags are writePaper and halfWidth. The returned name becomes
// part of the test's name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Antialiasing, RepaintCoveredPixels,
    ::testing::Values(RepaintCase { "Plain", TargetMode::next320, {} },
        RepaintCase { "BothAxesOnAPixel", TargetMode::next320, { SymmetryMode::both, 32.0, 31.0, 6 } },
        RepaintCase { "Radial16", TargetMode::next320, { SymmetryMode::radial, 32.5, 31.25, 16 } },
        RepaintCase { "Radial7HalfWide", TargetMode::next640, { SymmetryMode::radial, 30.75, 33.5, 7 }, true, true },
        RepaintCase { "Radial16CentreOffCanvas", TargetMode::next320, { SymmetryMode::radial, 70.25, -3.5, 16 } },
        RepaintCase { "TopBottomHalfWide", TargetMode::next640, { SymmetryMode::topBottom, {}, 29.5, 6 }, true, true },
        RepaintCase { "Radial5Banks", TargetMode::sprites4, { SymmetryMode::radial, 31.5, 31.5, 5 } },
        RepaintCase { "LeftRightBanksKept", TargetMode::tiles4, { SymmetryMode::leftRight, 30.5, {}, 6 }, false }),
    [](const ::testing::TestParamInfo<RepaintCase>& info) { return info.param.name; });
