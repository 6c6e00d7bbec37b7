#include "paint/PaintingHooks.hpp"

#include "document/PixelDocument.hpp"
#include "paint/Antialiasing.hpp"
#include "paint/BrushStamp.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/PixelEffects.hpp"

namespace pixmoor::painting_hooks {

// A perspective stamp is the custom-brush stamp with the settings' symmetry:
// the stamp lays the brush on the plane first (with partial coverage when the
// settings antialias) and paints the projected brush as the flat stamp does,
// pixel effects included. A stamp the plane cannot show paints nothing.
bool paintPerspectiveStamp(PixelDocument& document, PixelPoint point, const PaintSettings& settings, int64_t phase,
    std::optional<PixelPoint> from)
{
    stamp(document, *settings.customBrush, point, settings.symmetry, &settings, phase, from);
    return true;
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

// Antialiased strokes: the path swept by the brush, or with a spacing of 2 or
// more a dot at every stamp point, painted with partial coverage.
bool paintAntialiasedStroke(PixelDocument& document, std::span<const PixelPoint> vertices, bool closed,
    std::span<const PixelPoint> stamps, const PaintSettings& settings)
{
    if (!antialiasesStroke(document, settings))
        return false;
    const CoverageMask mask = settings.stampSpacing < 2
        ? strokeCoverage(vertices, closed, settings, coverageBounds(document, settings))
        : stampCoverage(stamps, settings, coverageBounds(document, settings));
    paintCovered(document, mask.covered(settings.index), settings);
    return true;
}

} // namespace pixmoor::painting_hooks
