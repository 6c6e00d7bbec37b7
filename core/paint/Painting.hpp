#pragma once

#include "document/PixelDocument.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pixmoor {

struct PaintSettings;

// Beyond 2^40 pixels from the canvas no brush pixel and no symmetry copy can
// land on it: painting drops such points before any arithmetic that could
// overflow.
constexpr bool isFarFromCanvas(PixelPoint p)
{
    constexpr int64_t far = int64_t(1) << 40;
    return p.x > far || p.x < -far || p.y > far || p.y < -far;
}
// Line walks visit every pixel between their ends, so their ends are held to a
// tighter bound (a million pixels off the canvas is still far more than any
// pointer reaches): beyond it a line or outline paints nothing rather than
// walking, and storing, billions of points.
constexpr bool isBeyondWalkLimit(PixelPoint p)
{
    constexpr int64_t limit = int64_t(1) << 20;
    return p.x > limit || p.x < -limit || p.y > limit || p.y < -limit;
}

// Point painting. Every tool ends in paint() and every pixel write in
// writePixel(); the settings are declared in paint/PaintSettings.hpp. Points off
// the canvas are skipped and painting never fails. Each call is one operation:
// it detaches the current frame's buffers at most once.

// Paints the brush once at `point`: a perspective stamp, a pixel effect, a
// custom brush or the plain brush, the first that applies. `phase` numbers the
// stamps of a stroke from 0; `from` is the previous stamp point.
void paint(PixelDocument& document, PixelPoint point, const PaintSettings& settings, int64_t phase = 0,
    std::optional<PixelPoint> from = std::nullopt);
// One pixel, and its attribute or palette-offset cell, by the rules of the mode,
// followed by its symmetry copies.
void writePixel(PixelDocument& document, int64_t x, int64_t y, const PaintSettings& settings);
// Steps colours one place along their ramps: each listed pixel (attribute
// modes: each cell's INK or PAPER) at most once per call.
void shadePixels(PixelDocument& document, std::span<const PixelPoint> points, const PaintSettings& settings);
// A stamp at every stampSpacing-th point of the line.
void line(PixelDocument& document, PixelPoint from, PixelPoint to, const PaintSettings& settings);
// The integer line walk from `from` to `to`, keeping the start and every
// spacing-th point after it. Ends more than 2^20 pixels out give the start alone
// (and lines and outlines through them paint nothing).
std::vector<PixelPoint> linePoints(PixelPoint from, PixelPoint to, int64_t spacing);
// The outline through (x0, y0), (x1, y0), (x1, y1), (x0, y1).
void rectangle(PixelDocument& document, PixelPoint from, PixelPoint to, const PaintSettings& settings);
// Stamps along the line walks between the points; the spacing counter runs on
// across corners.
void polyline(PixelDocument& document, std::span<const PixelPoint> points, bool closed, const PaintSettings& settings);
// Zero pixels; cells of INK 7 on PAPER 0 (palette offset 0 in sprites4 and tiles4).
void clear(PixelDocument& document);
// The eyedropper: the settings with the colour under `at`; none off the canvas.
std::optional<PaintSettings> sampledSettings(
    const PixelDocument& document, PixelPoint at, const PaintSettings& preserving);

} // namespace pixmoor
