#include "paint/PerspectiveGuide.hpp"

#include "paint/PerspectiveProjection.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace pixmoor {

std::vector<ViewSegment> perspectiveGuideSegments(const PerspectiveSettings& perspective, const CanvasFormat& format,
    const ViewRect& canvas, double horizontalScale, double verticalScale, double ratio, const ViewRect& near)
{
    std::vector<ViewSegment> segments;
    const std::optional<PerspectiveFrame> frame = PerspectiveFrame::make(perspective, format);
    if (!frame)
        return segments;
    const double pw = horizontalScale, ph = verticalScale;
    const double spacing = double(perspective.gridSpacing);
    const auto view = [&](PlanePoint p) { return ViewPoint { canvas.left() + p.x * pw, canvas.top() + p.y * ph }; };
    for (const auto& [from, to] : gridLines(perspective, format)) {
        const ViewPoint start = view(from), end = view(to);
        const std::optional<std::pair<double, double>> span = spanWithin(start, end, near);
        if (!span || !(span->second > span->first))
            continue;
        const auto [enter, leave] = *span;
        const auto along = [&](double s) {
            return PlanePoint { from.x + (to.x - from.x) * s, from.y + (to.y - from.y) * s };
        };
        const auto add = [&](double s0, double s1) { segments.push_back({ view(along(s0)), view(along(s1)) }); };
        // Device pixels along the segment.
        const double directionX = (end.x - start.x) * ratio, directionY = (end.y - start.y) * ratio;
        const double length = std::hypot(directionX, directionY);
        // Which family the segment belongs to: a line of constant plane y
        // (its neighbours one spacing up and down) or of constant x.
        const std::optional<PlanePoint> q1 = frame->unproject(along(0.25)), q3 = frame->unproject(along(0.75));
        if (!(length > 0) || !q1 || !q3) {
            add(enter, leave);
            continue;
        }
        const double unitX = directionX / length, unitY = directionY / length;
        const bool constantY = std::abs(q3->x - q1->x) >= std::abs(q3->y - q1->y);
        const double stepX = constantY ? 0 : spacing, stepY = constantY ? spacing : 0;
        // Whether the nearer neighbour at `s` along the segment is far enough
        // across it; a point that cannot be mapped (at the near plane, where
        // lines stand far apart) counts as clear.
        const auto clear = [&](double s) {
            const PlanePoint p = along(s);
            const std::optional<PlanePoint> q = frame->unproject(p);
            if (!q)
                return true;
            double gap = std::numeric_limits<double>::infinity();
            for (const double sign : { -1.0, 1.0 }) {
                const std::optional<PlanePoint> n = frame->project({ q->x + sign * stepX, q->y + sign * stepY });
                if (!n)
                    continue;
                const double dx = (n->x - p.x) * pw * ratio, dy = (n->y - p.y) * ph * ratio;
                gap = std::min(gap, std::abs(dx * unitY - dy * unitX));
            }
            return gap >= perspectiveMergeGap;
        };
        // Samples along the segment; between two that differ, the change is
        // found by halving (lines come closer steadily with depth, so a
        // segment has at most a few such changes).
        constexpr int samples = 16;
        bool previous = clear(enter);
        double previousAt = enter, runStart = enter;
        for (int i = 1; i <= samples; ++i) {
            const double at = enter + (leave - enter) * double(i) / samples;
            const bool now = clear(at);
            if (now != previous) {
                double low = previousAt, high = at;
                for (int k = 0; k < 24; ++k) {
                    const double middle = (low + high) / 2;
                    (clear(middle) == previous ? low : high) = middle;
                }
                if (previous)
                    add(runStart, low);
                else
                    runStart = high;
            }
            previous = now;
            previousAt = at;
        }
        if (previous)
            add(runStart, leave);
    }
    return segments;
}

} // namespace pixmoor
