/*
 * Checks that coverage kept up to date while a path is edited equals coverage worked out from
 * nothing. SegmentCoverage is given one path after another; after each, its mask is compared with
 * a fresh CoverageMask, and the pixels it reports with the difference between the last two masks.
 * The repaint tests then pass the reported pixels to repaintCovered and expect the same document
 * as painting the whole new stroke on the baseline. The order of paths matters, since each report
 * is relative to the path assigned before it.
 */
#include "document/PixelDocument.hpp"
#include "paint/Antialiasing.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/SegmentCoverage.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace pixmoor;

namespace {

using Path = std::vector<CoverageSegment>;

// Every segment added to a fresh mask: what a path's coverage must be.
CoverageMask freshMask(const Path& path, AntialiasLevel level, bool round, const PixelRegion& clip)
{
    // Level, brush shape and clip must be those given to the SegmentCoverage under test, or the
    // two masks differ for reasons that have nothing to do with editing.
    CoverageMask mask(level);
    mask.clip(clip);
    for (const CoverageSegment& s : path)
        mask.addStroke(s.from, s.to, s.size, round);
    return mask;
}

std::map<PixelPoint, uint16_t> entriesOf(const CoverageMask& mask)
{
    // Keyed by point, so two masks can be compared whatever order forEach visits them in.
    std::map<PixelPoint, uint16_t> entries;
    mask.forEach([&](PixelPoint p, uint16_t bits) { entries[p] = bits; });
    return entries;
}

// The pixels whose sub-samples differ between the two masks, with their coverage in `after`.
std::map<PixelPoint, double> differences(const CoverageMask& before, const CoverageMask& after)
{
    // Copies are needed because the lookup in the loop below inserts a zero for a pixel that was
    // not covered before, which makes a newly covered pixel count as changed.
    std::map<PixelPoint, uint16_t> old = entriesOf(before), now = entriesOf(after);
    std::map<PixelPoint, double> changed;
    for (const auto& [p, bits] : now)
        if (old[p] != bits)
            changed[p] = after.coverage(p);
    // Pixels that lost their coverage altogether are absent from the new mask. They are listed
    // with coverage 0, which tells a repaint to bring the baseline back.
    for (const auto& [p, bits] : old)
        if (!now.contains(p))
            changed[p] = 0;
    return changed;
}

// Assigns every path in turn and checks after each that the mask is the fresh
// one and that exactly the pixels that changed are reported.
void checkSequence(SegmentCoverage& coverage, const std::vector<Path>& steps, AntialiasLevel level, bool round,
    const PixelRegion& clip)
{
    // Starts empty, so the coverage passed in must be new, with no path assigned yet. The first
    // step then has to report each covered pixel.
    CoverageMask before(level);
    for (size_t i = 0; i < steps.size(); ++i) {
        const CoverageMask expected = freshMask(steps[i], level, round, clip);
        const std::vector<CoveredPixel> changed = coverage.assign(steps[i], 5);
        ASSERT_EQ(coverage.mask(), expected) << "step " << i;
        std::map<PixelPoint, double> reported;
        for (const CoveredPixel& p : changed) {
            EXPECT_EQ(p.index, 5);
            // emplace refuses a point that is already there, so this catches a pixel listed twice,
            // even with equal coverage.
            EXPECT_TRUE(reported.emplace(p.point, p.coverage).second) << "reported twice at step " << i;
        }
        // Compares in both directions: a changed pixel left out fails, and so does an unchanged
        // one reported. A pixel whose sub-samples moved but whose coverage stayed the same still
        // has to appear.
        ASSERT_EQ(reported, differences(before, expected)) << "step " << i;
        before = expected;
    }
}

// The defaults suit most rows: the clip runs from -1000 to 999 on both axes, far beyond the
// segments used here.
struct SequenceCase {
    std::string name;
    std::vector<Path> steps;
    AntialiasLevel level = AntialiasLevel::low;
    bool round = true;
    PixelRegion clip { -1000, -1000, 2000, 2000 };
    int64_t keptBytes = SegmentCoverage::defaultKeptBytes;
};

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the case.
void PrintTo(const SequenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class SegmentCoverageSequences : public testing::TestWithParam<SequenceCase> { };

TEST_P(SegmentCoverageSequences, MaskIsTheFreshOneAndChangesAreReported)
{
    const SequenceCase& c = GetParam();
    SegmentCoverage coverage(c.level, c.round, c.clip, c.keptBytes);
    checkSequence(coverage, c.steps, c.level, c.round, c.clip);
}

// a, b and c join end to end, and bc is the shortcut that skips the corner at 21, 30. wide starts
// at that corner with a thicker brush, and dot has no length but lies near the join of a and b, so
// it overlaps them.
const CoverageSegment a { { 2, 2 }, { 20, 3 }, 3 };
const CoverageSegment b { { 20, 3 }, { 21, 30 }, 3 };
const CoverageSegment c { { 21, 30 }, { 5, 28 }, 3 };
const CoverageSegment bc { { 20, 3 }, { 5, 28 }, 3 };
const CoverageSegment wide { { 21, 30 }, { 40, 31 }, 7 };
const CoverageSegment dot { { 19, 4 }, { 19, 4 }, 2 };

// In "ClippedAtTheEdge" segment c runs at y 28 to 30, well below a clip that ends at y 15.
// Assigning it alone therefore empties the mask, and the pixels of a and b inside the clip are
// reported with coverage 0.
INSTANTIATE_TEST_SUITE_P(SegmentCoverage, SegmentCoverageSequences,
    testing::Values(SequenceCase { "Grows", { { a }, { a, b }, { a, b, c }, { a, b, c, wide } } },
        // The reduced path drops a point and takes it back: the middle changes, the ends stay.
        SequenceCase { "ReducedAgain", { { a, b, c }, { a, bc }, { a, b, c }, { a, bc, wide } } },
        SequenceCase { "RepeatsAndOverlaps", { { a, a, b, dot }, { a, b }, { b, dot }, { dot } } },
        SequenceCase { "EmptiedAndRefilled", { { a, b, c }, {}, { c } } },
        SequenceCase { "SquareBrushHighLevel", { { a, b }, { b, c }, { a, b, c } }, AntialiasLevel::high, false },
        // Only pixels inside the clip are recorded, also for kept segments.
        SequenceCase {
            "ClippedAtTheEdge", { { a, b }, { c }, { a, b, c } }, AntialiasLevel::low, true, { 0, 0, 16, 16 } },
        // Nothing kept beyond the path: segments that come back are worked out again.
        SequenceCase { "KeepsNothingUnused", { { a, b, c }, { wide }, { a, b, c, wide } }, AntialiasLevel::low, true,
            { -1000, -1000, 2000, 2000 }, 0 }),
    [](const testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

// Random edits of a path over a small area, so segments overlap, repeat and come back.
TEST(SegmentCoverage, RandomEditsMatchTheFreshMask)
{
    std::mt19937 random(29);
    auto point = [&] { return PixelPoint { int64_t(random() % 48), int64_t(random() % 40) }; };
    std::vector<Path> steps;
    Path path;
    for (int step = 0; step < 60; ++step) {
        // Half of the edits append, a quarter erase and a quarter replace, so the path tends to
        // grow but also changes in the middle.
        switch (random() % 4) {
        case 0:
        case 1: {
            // Continues from the last end like a drawn stroke; an empty path starts anywhere.
            const PixelPoint from = path.empty() ? point() : path.back().to;
            path.push_back({ from, random() % 5 == 0 ? from : point(), int64_t(1 + random() % 6) });
            break;
        }
        case 2:
            // The check also guards the remainder, which cannot be taken by a size of zero. An
            // edit skipped here repeats the path, and then no pixel may be reported.
            if (!path.empty())
                path.erase(path.begin() + ptrdiff_t(random() % path.size()));
            break;
        default:
            if (!path.empty())
                path[random() % path.size()] = { point(), point(), int64_t(1 + random() % 6) };
        }
        steps.push_back(path);
    }
    // The results must not depend on how much is kept, so the same steps run with the default
    // limit and with a small one that forces segments out.
    for (const int64_t kept : { SegmentCoverage::defaultKeptBytes, int64_t(4096) }) {
        SegmentCoverage coverage(AntialiasLevel::high, true, { 0, 0, 48, 40 }, kept);
        checkSequence(coverage, steps, AntialiasLevel::high, true, { 0, 0, 48, 40 });
        if (kept < SegmentCoverage::defaultKeptBytes) {
            EXPECT_LT(coverage.keptSegments(), 40u);
        }
    }
}

TEST(SegmentCoverage, KeptSegmentsOutliveThePathUpToTheLimit)
{
    SegmentCoverage kept(AntialiasLevel::low, true, { 0, 0, 64, 64 });
    kept.assign(Path { a, b, c }, 1);
    kept.assign(Path { wide }, 1);
    // The three segments that left the path are still held beside the one now on it.
    EXPECT_EQ(kept.keptSegments(), 4u);

    SegmentCoverage trimmed(AntialiasLevel::low, true, { 0, 0, 64, 64 }, 0);
    trimmed.assign(Path { a, b, c }, 1);
    trimmed.assign(Path { wide }, 1);
    // Even a limit of 0 bytes leaves the segment on the current path, since the limit is for those
    // that left it.
    EXPECT_EQ(trimmed.keptSegments(), 1u);
}

// A frame with a few colours and a transparent pixel, so repainted pixels have different bytes to go back to.
PixelDocument patterned(PixelDocument d)
{
    uint8_t* pixels = d.frame().pixels.mutableData();
    // Values stay within 0 to 5, starting 0, 1, 2, 4, 5, 1, so they also fit the modes that store
    // a nibble for each pixel.
    for (size_t i = 0; i < d.frame().pixels.size(); ++i)
        pixels[i] = uint8_t((i * 7 / 5) % 6);
    d.transparentIndex = 0;
    return d;
}

// adjust may be left empty, and it is tested before the call because calling an empty
// std::function throws.
struct CoverageRepaintCase {
    std::string name;
    PixelDocument baseline;
    std::function<void(PaintSettings&)> adjust;
};

void PrintTo(const CoverageRepaintCase& c, std::ostream* os)
{
    *os << c.name;
}

class RepaintCovered : public testing::TestWithParam<CoverageRepaintCase> { };

// Repainting the changed pixels of a painted stroke gives what painting the
// new stroke on the baseline gives.
TEST_P(RepaintCovered, ChangedPixelsGiveTheNewStrokeOnTheBaseline)
{
    const CoverageRepaintCase& rc = GetParam();
    PaintSettings settings;
    settings.antialias = AntialiasLevel::high;
    settings.index = 0x23;
    settings.roundBrush = true;
    if (rc.adjust)
        rc.adjust(settings);
    ASSERT_TRUE(paintsCoveredPixelsApart(rc.baseline, settings));
    // Taken after adjust has run, so the bounds belong to the settings that are painted with.
    const PixelRegion clip = coverageBounds(rc.baseline, settings);
    SegmentCoverage coverage(settings.antialias, true, clip);

    // The empty path in the middle must bring the document back to the baseline, and the last step
    // then paints on it again.
    const std::vector<Path> steps { { a, b }, { a, bc, wide }, { dot, c }, {}, { a, b, c } };
    PixelDocument document = rc.baseline;
    for (size_t i = 0; i < steps.size(); ++i) {
        const std::vector<CoveredPixel> changed = coverage.assign(steps[i], settings.index);
        // The document carries on from step to step, while the expected one starts from the
        // baseline each time. A pixel left over from an earlier stroke would therefore show up
        // here.
        ASSERT_TRUE(repaintCovered(document, rc.baseline, changed, settings));
        PixelDocument expected = rc.baseline;
        paintCovered(expected, freshMask(steps[i], settings.antialias, true, clip).covered(settings.index), settings);
        ASSERT_EQ(document, expected) << "step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(PaintCovered, RepaintCovered,
    testing::Values(CoverageRepaintCase { "Next320", patterned(PixelDocument::blank(TargetMode::next320, 48, 40, false)) },
        CoverageRepaintCase { "Next640HalfWidth", patterned(PixelDocument::blank(TargetMode::next640, 48, 40, true)) },
        CoverageRepaintCase { "LoRes16", patterned(PixelDocument::blank(TargetMode::loRes16, 48, 40, false)) },
        // Without PAPER written the cells keep their banks, which the pixels read.
        CoverageRepaintCase { "Sprites4InkOnly", patterned(PixelDocument::blank(TargetMode::sprites4, 48, 48, false)),
            [](PaintSettings& s) { s.writePaper = false; } }),
    [](const testing::TestParamInfo<CoverageRepaintCase>& info) { return info.param.name; });

TEST(PaintCovered, WhichSettingsPaintPixelsApart)
{
    const PixelDocument next(TargetMode::next320);
    const PixelDocument sprites = PixelDocument::blank(TargetMode::sprites4, 16, 16, false);
    const PixelDocument tiles = PixelDocument::blank(TargetMode::tiles4, 8, 8, false);
    PaintSettings plain;
    PaintSettings mirrored;
    mirrored.symmetry.mode = SymmetryMode::leftRight;
    PaintSettings inkOnly;
    inkOnly.writePaper = false;
    // Pixels can be painted apart when none affects another. Mirrored copies break that, and so
    // does writing PAPER in sprites4 and tiles4, where a cell's bank is shared by its pixels; with
    // ink alone the banks stay put.
    EXPECT_TRUE(paintsCoveredPixelsApart(next, plain));
    EXPECT_FALSE(paintsCoveredPixelsApart(next, mirrored));
    EXPECT_FALSE(paintsCoveredPixelsApart(sprites, plain));
    EXPECT_FALSE(paintsCoveredPixelsApart(tiles, plain));
    EXPECT_TRUE(paintsCoveredPixelsApart(sprites, inkOnly));
    EXPECT_TRUE(paintsCoveredPixelsApart(tiles, inkOnly));
}

TEST(PaintCovered, RepaintRefusesFramesOfAnotherSize)
{
    const PixelDocument baseline = PixelDocument::blank(TargetMode::next320, 32, 32, false);
    PixelDocument other = PixelDocument::blank(TargetMode::next320, 32, 16, false);
    const PixelDocument before = other;
    // The pixel lies inside both frames, so it is the difference in height that causes the
    // refusal.
    const std::vector<CoveredPixel> pixels { { { 1, 1 }, 9, 1.0 } };
    EXPECT_FALSE(repaintCovered(other, baseline, pixels, PaintSettings {}));
    EXPECT_EQ(other, before);
}

} // namespace
