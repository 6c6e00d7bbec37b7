#pragma once

#include "document/CanvasFormat.hpp"
#include "document/PixelPoint.hpp"

namespace pixmoor {

struct PixelBrush;

// The steps a floating paste or stamp moves by in a document of `mode`: whole
// attribute cells across in spectrum and timexHiColour, down in spectrum; single
// pixels elsewhere.
PixelPoint placementStep(TargetMode mode);

// The stamp points (the brush's handle) at which part of a brush stays on the
// canvas: its top-left corner on a placement step between the first step at
// which one column (row) of the brush still lies on the canvas and the last step
// inside the canvas. With w the brush width, W the canvas width, a the handle's
// column and d the horizontal step: a − d × ((w − 1) / d) ... a + d × ((W − 1) / d) + d − 1;
// rows likewise.
struct StampRange {
    PixelPoint lowest;
    PixelPoint highest;

    // x first, then y.
    PixelPoint clamped(PixelPoint point) const;
};

// For a valid brush (sides 1...640) on a valid canvas.
StampRange stampRange(const PixelBrush& brush, const CanvasFormat& format);

} // namespace pixmoor
