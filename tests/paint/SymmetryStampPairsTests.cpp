#include "document/CanvasFormat.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Symmetry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

using namespace pixmoor;

namespace {

// The first pair of each target inside `region`, in list order: what the
// pixel effects use.
std::vector<SymmetryPair> firstOfEachTarget(const std::vector<SymmetryPair>& pairs, const PixelRegion& region)
{
    std::vector<SymmetryPair> first;
    std::set<std::pair<int64_t, int64_t>> seen;
    for (const SymmetryPair& p : pairs)
        if (region.contains(p.target) && seen.insert({ p.target.x, p.target.y }).second)
            first.push_back(p);
    return first;
}

std::vector<SymmetryPair> sortedByTarget(std::vector<SymmetryPair> pairs)
{
    std::ranges::sort(pairs, {}, [](const SymmetryPair& p) { return std::pair(p.target.y, p.target.x); });
    return pairs;
}

} // namespace

// The stamp-wide pairs are the per-point pairs' first pair of each target
// inside the region: radial copies with any segment count, centre and pixel
// aspect, stamps near the centre, where copies overlap and turned pixels land
// between two sources, and regions that cut the copies (a canvas, or a part of
// one), or hold none of them.
TEST(SymmetryStampPairs, AreThePerPointPairsFirstOfEachTarget)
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
        PixelRegion region { 0, 0, format.width, format.height };
        if (trial % 4 == 1) // a part of the canvas, which may miss every copy
            region = { point.x + int64_t(random() % 61) - 30, point.y + int64_t(random() % 61) - 30,
                int64_t(random() % 50), int64_t(random() % 50) };

        const SymmetryCopier copier(symmetry, format);
        std::vector<SymmetryPair> expected, stamped;
        for (const PixelPoint& o : offsets)
            copier.appendPairs({ point.x + o.x, point.y + o.y }, { from.x + o.x, from.y + o.y }, expected);
        copier.appendStampPairs(point, from, offsets, region, stamped);
        ASSERT_EQ(sortedByTarget(stamped), sortedByTarget(firstOfEachTarget(expected, region)))
            << "trial " << trial << ", " << symmetry.segments << " segments, size " << brush.brushSize;
    }
}
