#include "paint/PaintingHooks.hpp"

#include "document/PixelDocument.hpp"
#include "paint/BrushStamp.hpp"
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

// A custom brush stamp with the settings' own symmetry; a brush that cannot
// paint this document paints nothing (never the plain brush).
bool paintCustomBrush(PixelDocument& document, PixelPoint point, const PaintSettings& settings, int64_t phase)
{
    stamp(document, *settings.customBrush, point, settings.symmetry, &settings, phase);
    return true;
}

// Antialiased strokes are not painted yet: lines are stamped point by point.
bool paintAntialiasedStroke(
    PixelDocument&, std::span<const PixelPoint>, bool, std::span<const PixelPoint>, const PaintSettings&)
{
    return false;
}

} // namespace pixmoor::painting_hooks
