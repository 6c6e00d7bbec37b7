#pragma once

#include "document/CanvasFormat.hpp"
#include "document/PixelPoint.hpp"
#include "document/PixelRegion.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pixmoor {

// Where a canvas lies in a view measured in points. One pixel covers
// horizontalScale() × verticalScale points, the horizontal side scaled by the
// canvas's pixel aspect (0.5 for half-width canvases).
struct CanvasViewport {
    CanvasFormat canvas;
    double viewWidth = 0;
    double viewHeight = 0;
    // View points per pixel, vertically.
    double verticalScale = 1;
    // View position of the canvas's top-left corner.
    double originX = 0;
    double originY = 0;

    // The fitting zoom step, canvas centred.
    static CanvasViewport fitted(const CanvasFormat& canvas, double width, double height);
    // The given scale, centred and then moved by the offset: the offset is the
    // canvas's displacement from the centred position.
    static CanvasViewport scaled(
        const CanvasFormat& canvas, double width, double height, double scale, double offsetX, double offsetY);
    // The largest scale that shows the whole canvas (not a zoom step, never below 0.001), centred.
    static CanvasViewport overview(const CanvasFormat& canvas, double width, double height);
    // A magnifier: an integer scale of 2 to 32 (even on a half-width canvas) with
    // the middle of the centre pixel in the middle of the view.
    static CanvasViewport detail(
        const CanvasFormat& canvas, double width, double height, int64_t scale, PixelPoint centre);

    double horizontalScale() const { return canvas.pixelAspect() * verticalScale; }
    double canvasWidth() const { return horizontalScale() * double(canvas.width); }
    double canvasHeight() const { return verticalScale * double(canvas.height); }

    // The canvas pixels that show in the view, partly or whole; empty when the
    // canvas lies outside it.
    PixelRegion visibleRegion() const;
    // The pixel under a view position. Unclamped it is none off the canvas;
    // clamped it is the nearest edge pixel and never none.
    std::optional<PixelPoint> pixel(double x, double y, bool clamped) const;

    friend bool operator==(const CanvasViewport&, const CanvasViewport&) = default;
};

// A displacement of the canvas in view points.
struct ViewOffset {
    double x = 0;
    double y = 0;

    friend bool operator==(const ViewOffset&, const ViewOffset&) = default;
};

// A closed range of scales.
struct ScaleRange {
    double lowerBound = 0;
    double upperBound = 0;

    constexpr bool contains(double scale) const { return scale >= lowerBound && scale <= upperBound; }
    constexpr double clamped(double scale) const
    {
        return scale < lowerBound ? lowerBound : (scale > upperBound ? upperBound : scale);
    }
};

// The zoom policy of the canvas. Scales are view points per pixel, vertically.
namespace CanvasZoom {

inline constexpr std::array<double, 17> stepList { 0.125, 0.25, 0.5, 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96,
    128 };

// The fixed zoom steps, ascending.
constexpr std::span<const double> steps()
{
    return stepList;
}
constexpr ScaleRange range()
{
    return { 0.125, 128 };
}

// The zoom that shows the whole canvas: the whole fitting scale (even on a
// half-width canvas), else the largest of 0.5, 0.25 and 0.125 that fits, and
// 0.125 for an empty view.
double fit(const CanvasFormat& canvas, double width, double height);
// The steps a canvas offers (1 and 3 only on full-width canvases) with the fit
// scale among them, ascending, without duplicates.
std::vector<double> steps(const CanvasFormat& canvas, double fit);
// The next larger step (by more than a hair), or none past the last.
std::optional<double> stepAfter(double current, std::span<const double> steps);
// The next smaller step (by more than a hair), or none before the first.
std::optional<double> stepBefore(double current, std::span<const double> steps);
// The step closest by ratio, the earlier one on a tie; the scale itself for no steps.
double nearest(double scale, std::span<const double> steps);
// The offset that keeps the canvas position under the anchor (view points)
// where it is when the scale changes from scale to newScale.
ViewOffset anchoredOffset(const CanvasFormat& canvas, double width, double height, double scale, double newScale,
    double offsetX, double offsetY, double anchorX, double anchorY);
// The offset limited so that the canvas centre stays within half the canvas
// size of the view centre.
ViewOffset clampedOffset(
    const CanvasFormat& canvas, double width, double height, double scale, double offsetX, double offsetY);
// The zoom text: "2:1" for 2, "1:2" for 0.5, rounded to whole numbers.
std::string ratio(double scale);

} // namespace CanvasZoom

} // namespace pixmoor
