#include "document/CanvasFormat.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Symmetry.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace pixmoor;

namespace {

// The first pair of each target, in list order: what the pixel effects use.
std::vector<SymmetryPair> firstOfEachTarget(const std::vector<SymmetryPair>& pairs)
{
    std::vector<SymmetryPair> first;
    std::set<std::pair<int64_t, int64_t>> seen;
    for (const SymmetryPair& p : pairs)
        if (seen.insert({ p.target.x, p.target.y }).second)
            first.push_back(p);
    return first;
}

} // namespace

// The stamp-wide pairs give the per-point pairs' first pair of each target, in
// the same order: radial copies with any segment count, centre and pixel
// aspect, and stamps near the centre, where copies overlap and turned pixels
// land between two sources.
TEST(SymmetryStampPairs, AreThePerPointPairsInOrder)
{
    std::mt19937 random(11);
    const CanvasFormat formats[] = { CanvasFormat(TargetMode::next320, 320, 256, false),
        CanvasFormat(TargetMode::next640, 640, 256, true), CanvasFormat(TargetMode::spectrum, 256, 192, true) };
    for (int trial = 0; trial < 400; ++trial) {
        const CanvasFormat& format = formats[size_t(trial) % 3];
        SymmetrySettings symmetry;
        symmetry.mode = trial % 9 == 0 ? SymmetryMode::both : SymmetryMode::radial;
        symmetry.segments = int64_t(random() % 18);
        if (trial % 2)
            symmetry.centreX = double(random() % 640) / 2;
        if (trial % 3)
            symmetry.centreY = double(random() % 512) / 4;
        PaintSettings brush;
        brush.brushSize = int64_t(1 + random() % 32);
        brush.roundBrush = random() % 2;
        std::vector<PixelPoint> offsets(brush.footprint().begin(), brush.footprint().end());
        if (trial % 5 == 0) // a ragged custom shape
            std::erase_if(offsets, [&](const PixelPoint&) { return random() % 3 == 0; });
        const auto [cx, cy] = symmetry.centre(format);
        const PixelPoint point { int64_t(cx) + int64_t(random() % 41) - 20, int64_t(cy) + int64_t(random() % 41) - 20 };
        const PixelPoint from { point.x + int64_t(random() % 9) - 4, point.y + int64_t(random() % 9) - 4 };

        const SymmetryCopier copier(symmetry, format);
        std::vector<SymmetryPair> expected, stamped;
        for (const PixelPoint& o : offsets)
            copier.appendPairs({ point.x + o.x, point.y + o.y }, { from.x + o.x, from.y + o.y }, expected);
        copier.appendStampPairs(point, from, offsets, stamped);
        // Only repeats are left out, so every stamped pair is listed per point.
        ASSERT_LE(stamped.size(), expected.size());
        ASSERT_EQ(firstOfEachTarget(stamped), firstOfEachTarget(expected))
            << "trial " << trial << ", " << symmetry.segments << " segments, size " << brush.brushSize;
    }
}
