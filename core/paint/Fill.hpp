#pragma once

#include "document/PixelDocument.hpp"

#include <span>
#include <vector>

namespace pixmoor {

struct PaintSettings;
struct FillSettings;

// Flood fill: the 4-connected region of equal stored pixel bytes around `at`,
// painted by fillPixels.
void fill(PixelDocument& document, PixelPoint at, const PaintSettings& settings, const FillSettings& fill);
// That region in breadth-first order (left, right, up, down); empty off the canvas.
std::vector<PixelPoint> floodRegion(const PixelDocument& document, PixelPoint at);
// Paints a set of pixels (any order, repeats and off-canvas points allowed) row
// by row with a one-pixel brush.
void fillPixels(PixelDocument& document, std::span<const PixelPoint> points, const PaintSettings& settings,
    const FillSettings& fill);

} // namespace pixmoor
