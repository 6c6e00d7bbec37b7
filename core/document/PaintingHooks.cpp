#include "document/PaintingHooks.hpp"

#include "document/PaintSettings.hpp"
#include "document/PixelDocument.hpp"

namespace pixmoor::painting_hooks {

// Perspective brushes are not painted yet: such stamps fall through to the
// next case (a custom brush stamp, else the plain brush).
bool paintPerspectiveStamp(PixelDocument&, PixelPoint, const PaintSettings&, int64_t, std::optional<PixelPoint>)
{
    return false;
}

// Pixel effects: the call of PixelDocument::applyPixelEffect(point, settings,
// from) belongs here, returning true. Until then the stamp falls through to the
// custom brush or the plain brush.
bool paintPixelEffect(PixelDocument&, PixelPoint, const PaintSettings&, std::optional<PixelPoint>)
{
    return false;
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
