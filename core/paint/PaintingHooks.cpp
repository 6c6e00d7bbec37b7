#include "paint/PaintingHooks.hpp"

#include "document/PixelDocument.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/PixelEffects.hpp"

namespace pixmoor::painting_hooks {

// Perspective brushes are not painted yet: such stamps fall through to the
// next case (a custom brush stamp, else the plain brush).
bool paintPerspectiveStamp(PixelDocument&, PixelPoint, const PaintSettings&, int64_t, std::optional<PixelPoint>)
{
    return false;
}

// Pixel effects: the effect is the whole stamp.
bool paintPixelEffect(
    PixelDocument& document, PixelPoint point, const PaintSettings& settings, std::optional<PixelPoint> from)
{
    applyPixelEffect(document, point, settings, from);
    return true;
}

// Custom brush stamps are not painted yet: the plain brush paints instead.
bool paintCustomBrush(PixelDocument&, PixelPoint, const PaintSettings&, int64_t)
{
    return false;
}

// Antialiased strokes are not painted yet: lines are stamped point by point.
bool paintAntialiasedStroke(
    PixelDocument&, std::span<const PixelPoint>, bool, std::span<const PixelPoint>, const PaintSettings&)
{
    return false;
}

} // namespace pixmoor::painting_hooks
