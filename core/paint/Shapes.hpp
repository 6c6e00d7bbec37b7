#pragma once

#include "document/PixelDocument.hpp"

#include <span>

namespace pixmoor {

struct PaintSettings;
struct FillSettings;

// The drawn shapes of the painting tools, on the current frame of the current
// asset. Outlines are stamped with the brush through paint(); filled areas go
// to fillPixels() with the fill settings as given, so every fill style applies.
// The open and closed polyline and the outlined rectangle are in Painting.hpp.
// Shapes through points more than 2^40 pixels off the canvas paint nothing.

// The box between two opposite corners, clipped to the canvas, filled row by row.
// No outline.
void filledRectangle(
    PixelDocument& document, PixelPoint from, PixelPoint to, const PaintSettings& settings, const FillSettings& fill);

// The ellipse inscribed in the box between two opposite corners: the pixels
// (x, y) of the box with ((x - cx) / rx)² + ((y - cy) / ry)² ≤ 1, where (cx, cy)
// is the box's middle and rx, ry half its width and height in pixels. Outlined,
// the inside pixels with a 4-neighbour outside are stamped in scan order (the
// pixel effects are dragged round the ring instead). A box one pixel high or
// wide is the line between the corners.
void ellipse(PixelDocument& document, PixelPoint from, PixelPoint to, bool filled, const PaintSettings& settings,
    const FillSettings& fill);

// The ellipse round `centre` that looks round on screen: the vertical radius is
// the distance to `edge` measured in screen units (x scaled by the pixel
// aspect), the horizontal one that radius in pixels of the mode.
void circle(PixelDocument& document, PixelPoint centre, PixelPoint edge, bool filled, const PaintSettings& settings,
    const FillSettings& fill);

// The quadratic Bézier curve from `from` bent towards `control` and ending at
// `to`, sampled at most 8193 times and painted as an open polyline.
void curve(PixelDocument& document, PixelPoint from, PixelPoint control, PixelPoint to, const PaintSettings& settings);

// The polygon through the vertices. Filled (closed, at least 3 vertices): the
// even-odd interior of each row together with the outline's line walks, each
// pixel filled once. Otherwise the polyline through the vertices.
void polygon(PixelDocument& document, std::span<const PixelPoint> vertices, bool filled, bool closed,
    const PaintSettings& settings, const FillSettings& fill);

} // namespace pixmoor
