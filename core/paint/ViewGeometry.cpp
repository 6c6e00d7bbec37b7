/*
 * Clips a line to a rectangle and lays out the dashes needed there. dashesWithin turns the
 * parameters from spanWithin into a range of dash numbers, then measures each dash from the line's
 * own start.
 */
#include "paint/ViewGeometry.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pixmoor {

std::optional<std::pair<double, double>> spanWithin(ViewPoint from, ViewPoint to, const ViewRect& clip)
{
    // Liang and Barsky's clipping: each edge narrows the range of parameters.
    const double dx = to.x - from.x, dy = to.y - from.y;
    double low = 0, high = 1;
    const auto limit = [&](double p, double q) {
        // A line parallel to this edge has no crossing to divide for, so it passes only when it
        // lies on the inner side or on the edge.
        if (p == 0)
            return q >= 0;
        const double t = q / p;
        if (p < 0)
            low = std::max(low, t);
        else
            high = std::min(high, t);
        return low <= high;
    };
    if (!limit(-dx, from.x - clip.left()) || !limit(dx, clip.right() - from.x) || !limit(-dy, from.y - clip.top())
        || !limit(dy, clip.bottom() - from.y))
        return std::nullopt;
    return std::pair { low, high };
}

std::vector<ViewSegment> dashesWithin(ViewPoint from, ViewPoint to, const ViewRect& clip, double dash, double gap)
{
    std::vector<ViewSegment> dashes;
    const std::optional<std::pair<double, double>> span = spanWithin(from, to, clip);
    if (!span || !(dash > 0) || !(gap >= 0))
        return dashes;
    const auto [low, high] = *span;
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double length = std::hypot(dx, dy);
    if (!(length > 0))
        return dashes;
    const double ux = dx / length, uy = dy / length;
    const double period = dash + gap;
    const int64_t first = int64_t(std::floor(low * length / period));
    const int64_t last = int64_t(std::floor(high * length / period));
    for (int64_t k = first; k <= last; ++k) {
        const double start = double(k) * period;
        const double end = std::min(start + dash, length);
        // At length 12 and period 6, number 2 starts right at the end and would be empty.
        if (end <= start)
            break;
        dashes.push_back({ { from.x + ux * start, from.y + uy * start }, { from.x + ux * end, from.y + uy * end } });
    }
    return dashes;
}

} // namespace pixmoor
