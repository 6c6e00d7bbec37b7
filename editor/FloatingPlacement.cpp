/*
 * Works out where a floating paste or stamp may be placed. stampRange treats both axes alike,
 * using the step from placementStep, and clamped holds a point inside the result.
 */
#include "editor/FloatingPlacement.hpp"

#include "paint/PixelBrush.hpp"

#include <algorithm>

namespace pixmoor {

PixelPoint placementStep(TargetMode mode)
{
    return mode.usesAttributes() ? PixelPoint { mode.cellWidth(), mode.cellHeight() } : PixelPoint { 1, 1 };
}

PixelPoint StampRange::clamped(PixelPoint point) const
{
    return { std::clamp(point.x, lowest.x, highest.x), std::clamp(point.y, lowest.y, highest.y) };
}

StampRange stampRange(const PixelBrush& brush, const CanvasFormat& format)
{
    const PixelPoint step = placementStep(format.mode);
    const PixelPoint handle = brush.handle();
    // Sizes are at least 1, so the divisions need no rounding towards minus infinity.
    const auto axis = [](int64_t a, int64_t size, int64_t canvas, int64_t d) {
        // With handle 8, brush 16, canvas 256 and step 8 this gives 8 − 8 × 1 = 0 and 8 + 8 × 31 +
        // 7 = 263; the final d − 1 admits every point within the last step.
        return std::pair { a - d * ((size - 1) / d), a + d * ((canvas - 1) / d) + d - 1 };
    };
    const auto [lowestX, highestX] = axis(handle.x, brush.width, format.width, step.x);
    const auto [lowestY, highestY] = axis(handle.y, brush.height, format.height, step.y);
    return { { lowestX, lowestY }, { highestX, highestY } };
}

} // namespace pixmoor
