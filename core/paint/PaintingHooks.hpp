#pragma once

#include "document/PixelPoint.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace pixmoor {

struct PixelDocument;
struct PaintSettings;

// The places where the painting entry (paint, line and polyline)
// hands work to the specialised painters: perspective stamps, pixel effects,
// custom brushes and antialiased strokes. paint() tries them in that order,
// each only when its own condition holds (see Painting.cpp). Each returns
// whether it painted; false lets the caller go on as if it were absent, which
// for paint() ends in the plain brush.
namespace painting_hooks {

// A custom brush laid on the perspective plane (not erasing, perspective
// enabled, a custom brush set): painted with partial coverage when the settings
// antialias, else projected, resampled and painted again without perspective.
bool paintPerspectiveStamp(PixelDocument& document, PixelPoint point, const PaintSettings& settings, int64_t phase,
    std::optional<PixelPoint> from);

// The pixel effects smear, blend and smooth (not erasing, paintMode a pixel
// effect): the effect does all the work of the stamp.
bool paintPixelEffect(
    PixelDocument& document, PixelPoint point, const PaintSettings& settings, std::optional<PixelPoint> from);

// A custom brush stamp (not erasing, a custom brush set), centred at the point,
// with the settings' symmetry and no previous point.
bool paintCustomBrush(PixelDocument& document, PixelPoint point, const PaintSettings& settings, int64_t phase);

// A line or polyline with partial coverage, when the settings antialias strokes.
// `vertices` is the path (closed when `closed`), `stamps` the spaced stamp
// points that the plain painting would use: with a stamp spacing below 2 the
// path is stroked, else a stamp is covered at each stamp point.
bool paintAntialiasedStroke(PixelDocument& document, std::span<const PixelPoint> vertices, bool closed,
    std::span<const PixelPoint> stamps, const PaintSettings& settings);

} // namespace painting_hooks

} // namespace pixmoor
