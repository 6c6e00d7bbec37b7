#include "paint/PerspectiveGuide.hpp"

#include "paint/PerspectiveProjection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace pixmoor;

namespace {

// The guide grid of a plane over a 320 × 256 canvas in a view, at a scale and
// a device pixel ratio.
struct GuideCase {
    const char* name;
    double pitch;
    double yaw;
    int64_t spacing;
    double scale;
    double ratio;
    bool endsShort; // some lines end inside the view, short of its edge
    bool thinned; // some lines end short or are left out
};

const CanvasFormat guideCanvas { TargetMode::next320, 320, 256, false };

struct GuideView {
    PerspectiveSettings settings;
    ViewRect canvas;
    ViewRect near;
    double scale = 1;
    double ratio = 1;

    explicit GuideView(const GuideCase& row)
        : canvas { 10, 10, 320 * row.scale, 256 * row.scale }
        , near { 8, 8, 320 * row.scale + 4, 256 * row.scale + 4 }
        , scale(row.scale)
        , ratio(row.ratio)
    {
        settings.enabled = true;
        settings.showGrid = true;
        settings.pitch = row.pitch;
        settings.yaw = row.yaw;
        settings.gridSpacing = row.spacing;
    }

    std::vector<ViewSegment> segments(double atRatio) const
    {
        return perspectiveGuideSegments(settings, guideCanvas, canvas, scale, scale, atRatio, near);
    }
    ViewPoint view(PlanePoint p) const { return { canvas.x + p.x * scale, canvas.y + p.y * scale }; }
    PlanePoint onCanvas(ViewPoint p) const { return { (p.x - canvas.x) / scale, (p.y - canvas.y) / scale }; }

    // Device pixels across the segment's line from `at` (on it) to the nearer
    // neighbouring line of its family; infinity where `at` maps to no plane point.
    double neighbourGap(const ViewSegment& segment, ViewPoint at) const
    {
        const PerspectiveFrame frame = *PerspectiveFrame::make(settings, guideCanvas);
        const auto a = frame.unproject(onCanvas(segment.from)), b = frame.unproject(onCanvas(segment.to));
        const auto q = frame.unproject(onCanvas(at));
        if (!a || !b || !q)
            return std::numeric_limits<double>::infinity();
        const double step = double(settings.gridSpacing);
        const bool constantY = std::abs(b->x - a->x) >= std::abs(b->y - a->y);
        const double dx = segment.to.x - segment.from.x, dy = segment.to.y - segment.from.y;
        const double length = std::hypot(dx, dy);
        double gap = std::numeric_limits<double>::infinity();
        for (const double sign : { -1.0, 1.0 }) {
            const PlanePoint next = constantY ? PlanePoint { q->x, q->y + sign * step }
                                              : PlanePoint { q->x + sign * step, q->y };
            if (const auto n = frame.project(next)) {
                const ViewPoint v = view(*n);
                gap = std::min(gap, std::abs((v.x - at.x) * dy - (v.y - at.y) * dx) / length * ratio);
            }
        }
        return gap;
    }
};

bool onEdgeOf(ViewPoint p, const ViewRect& r)
{
    constexpr double e = 1e-6;
    return std::abs(p.x - r.left()) < e || std::abs(p.x - r.right()) < e || std::abs(p.y - r.top()) < e
        || std::abs(p.y - r.bottom()) < e;
}

double distanceToLine(ViewPoint p, ViewPoint a, ViewPoint b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    return std::abs((p.x - a.x) * dy - (p.y - a.y) * dx) / std::hypot(dx, dy);
}

double drawnLength(const std::vector<ViewSegment>& segments)
{
    double total = 0;
    for (const ViewSegment& s : segments)
        total += std::hypot(s.to.x - s.from.x, s.to.y - s.from.y);
    return total;
}

class PerspectiveGuide : public ::testing::TestWithParam<GuideCase> { };

// Every drawn piece lies on a grid line inside the area looked at, its
// neighbours at least perspectiveMergeGap device pixels away all along it; a
// line that ends short of the area's edge ends where its neighbour comes
// within that gap.
TEST_P(PerspectiveGuide, DrawsOnlyWhereNeighboursStandApart)
{
    const GuideCase& row = GetParam();
    const GuideView guide(row);
    const std::vector<ViewSegment> segments = guide.segments(row.ratio);
    const auto lines = gridLines(guide.settings, guideCanvas);
    ASSERT_FALSE(segments.empty()) << row.name;
    int64_t stopped = 0;
    for (const ViewSegment& s : segments) {
        for (const ViewPoint end : { s.from, s.to }) {
            EXPECT_GE(end.x, guide.near.left() - 1e-6) << row.name;
            EXPECT_LE(end.x, guide.near.right() + 1e-6) << row.name;
            EXPECT_GE(end.y, guide.near.top() - 1e-6) << row.name;
            EXPECT_LE(end.y, guide.near.bottom() + 1e-6) << row.name;
        }
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const auto& l) {
            const ViewPoint a = guide.view(l.first), b = guide.view(l.second);
            return distanceToLine(s.from, a, b) < 1e-6 && distanceToLine(s.to, a, b) < 1e-6;
        });
        ASSERT_NE(line, lines.end()) << row.name << ": a piece off every grid line";
        for (int k = 1; k < 8; ++k) {
            const double t = double(k) / 8;
            const ViewPoint at { s.from.x + (s.to.x - s.from.x) * t, s.from.y + (s.to.y - s.from.y) * t };
            EXPECT_GE(guide.neighbourGap(s, at), perspectiveMergeGap - 1e-6) << row.name;
        }
        for (const ViewPoint end : { s.from, s.to }) {
            const ViewPoint a = guide.view(line->first), b = guide.view(line->second);
            const bool lineEnd = std::hypot(end.x - a.x, end.y - a.y) < 1e-6 || std::hypot(end.x - b.x, end.y - b.y) < 1e-6;
            if (onEdgeOf(end, guide.near) || lineEnd)
                continue;
            ++stopped;
            EXPECT_NEAR(guide.neighbourGap(s, end), perspectiveMergeGap, 0.01) << row.name;
        }
    }
    if (row.endsShort)
        EXPECT_GT(stopped, 0) << row.name;
    else
        EXPECT_EQ(stopped, 0) << row.name;
}

// On a screen of more device pixels a point, lines stand further apart in
// device pixels, so they run on further towards the horizon.
TEST_P(PerspectiveGuide, RunsFurtherOnDenserScreens)
{
    const GuideCase& row = GetParam();
    const GuideView guide(row);
    const double here = drawnLength(guide.segments(row.ratio));
    const double denser = drawnLength(guide.segments(row.ratio * 2));
    if (row.thinned)
        EXPECT_GT(denser, here) << row.name;
    else
        EXPECT_NEAR(denser, here, 1e-6) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Planes, PerspectiveGuide,
    ::testing::Values(GuideCase { "faceOn", 0, 0, 32, 1, 1, false, false },
        GuideCase { "moderate", 50, 0, 32, 2, 1, false, false },
        // The horizon below the canvas: the lines across crowd towards it and
        // the nearest of them are left out whole.
        GuideCase { "steep", 70, 0, 16, 2, 1, false, true },
        GuideCase { "steepOnARetinaScreen", 70, 0, 16, 1, 2, false, true },
        // The horizon on the canvas: the lines towards the vanishing point end short of it.
        GuideCase { "horizonOnTheCanvas", 80, 0, 16, 2, 1, true, true },
        GuideCase { "horizonOnTheCanvasTurned", 82, 25, 16, 1.5, 1, true, true },
        GuideCase { "steepTurned", 75, 30, 8, 2, 1, true, true },
        GuideCase { "leaningSideways", 0, 72, 16, 1.5, 1, true, true }),
    [](const ::testing::TestParamInfo<GuideCase>& info) { return std::string(info.param.name); });

// Nothing without the grid, and nothing for settings that place no plane.
TEST(PerspectiveGuide, NoneWithoutAGridOrAPlane)
{
    GuideView guide(GuideCase { "off", 30, 0, 16, 1, 1, false, false });
    guide.settings.showGrid = false;
    EXPECT_TRUE(guide.segments(1).empty());
    guide.settings.showGrid = true;
    guide.settings.gridSpacing = 0;
    EXPECT_TRUE(guide.segments(1).empty());
}

} // namespace
