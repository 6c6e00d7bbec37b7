/*
 * Computes where a canvas lands in a view and which zoom scales it can take, with horizontal sizes
 * scaled by the pixel aspect. The factories pick a scale and, except for the magnifier, share one
 * centring helper; visibleRegion() and pixel() invert that mapping from points back to pixels. The
 * zoom functions keep no state: steps() merges in the scale from fit(), and stepAfter() and
 * stepBefore() rely on its ascending order. anchoredOffset() and clampedOffset() work on the
 * offset that scaled() adds to the centred position.
 */
#include "document/CanvasViewport.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pixmoor {

namespace {

// The exact comparison holds because pixelAspect() returns the literals 0.5 or 1.0, never a
// computed value.
bool isHalfWidth(const CanvasFormat& canvas)
{
    return canvas.pixelAspect() == 0.5;
}

// A view coordinate in pixels limited to lo … hi. Comparing before converting
// keeps far-off or non-finite values from overflowing the integer.
int64_t limited(double value, int64_t lo, int64_t hi)
{
    // Written as a negation so that NaN, which fails every comparison, ends at lo.
    if (!(value > double(lo)))
        return lo;
    if (value >= double(hi))
        return hi;
    return int64_t(value);
}

CanvasViewport centred(const CanvasFormat& canvas, double width, double height, double scale)
{
    // The origin goes negative when the canvas is larger than the view: 256 pixels at scale 4 in
    // 800 points start at (800 - 1024) / 2 = -112.
    const double aspect = canvas.pixelAspect();
    return { canvas, width, height, scale, (width - scale * double(canvas.width) * aspect) / 2,
        (height - scale * double(canvas.height)) / 2 };
}

} // namespace

CanvasViewport CanvasViewport::fitted(const CanvasFormat& canvas, double width, double height)
{
    return centred(canvas, width, height, CanvasZoom::fit(canvas, width, height));
}

CanvasViewport CanvasViewport::scaled(
    const CanvasFormat& canvas, double width, double height, double scale, double offsetX, double offsetY)
{
    CanvasViewport viewport = centred(canvas, width, height, scale);
    viewport.originX += offsetX;
    viewport.originY += offsetY;
    return viewport;
}

CanvasViewport CanvasViewport::overview(const CanvasFormat& canvas, double width, double height)
{
    const double aspect = canvas.pixelAspect();
    // The lower limit keeps the scale above zero for an empty view, since visibleRegion() and
    // pixel() divide by it.
    const double scale
        = std::max(std::min(height / double(canvas.height), width / (aspect * double(canvas.width))), 0.001);
    return centred(canvas, width, height, scale);
}

CanvasViewport CanvasViewport::detail(
    const CanvasFormat& canvas, double width, double height, int64_t scale, PixelPoint centre)
{
    const double aspect = canvas.pixelAspect();
    int64_t n = scale;
    // An even scale makes each half-width column a whole number of points: 7 becomes 6, and 1
    // becomes 0, which the next step raises to 2.
    if (isHalfWidth(canvas))
        n = n / 2 * 2;
    n = n < 3 ? 2 : std::min<int64_t>(n, 32);
    const double s = double(n);
    return { canvas, width, height, s, width / 2 - aspect * (double(centre.x) + 0.5) * s,
        height / 2 - (double(centre.y) + 0.5) * s };
}

PixelRegion CanvasViewport::visibleRegion() const
{
    const double columnWidth = horizontalScale();
    const double s = verticalScale;
    // Rounding down at the start and up at the end keeps partly shown pixels. With origin -112,
    // scale 4 and a view of 800, columns 28 up to 228 show.
    const int64_t x0 = limited(std::floor(-originX / columnWidth), 0, canvas.width);
    const int64_t y0 = limited(std::floor(-originY / s), 0, canvas.height);
    const int64_t x1 = limited(std::ceil((viewWidth - originX) / columnWidth), 0, canvas.width);
    const int64_t y1 = limited(std::ceil((viewHeight - originY) / s), 0, canvas.height);
    return { x0, y0, std::max<int64_t>(x1 - x0, 0), std::max<int64_t>(y1 - y0, 0) };
}

std::optional<PixelPoint> CanvasViewport::pixel(double x, double y, bool clamped) const
{
    const double px = std::floor((x - originX) / horizontalScale());
    const double py = std::floor((y - originY) / verticalScale);
    if (clamped)
        return PixelPoint { limited(px, 0, canvas.width - 1), limited(py, 0, canvas.height - 1) };
    // The negated test also turns NaN into none, and what passes is small enough to convert.
    if (!(px >= 0 && px < double(canvas.width) && py >= 0 && py < double(canvas.height)))
        return std::nullopt;
    return PixelPoint { int64_t(px), int64_t(py) };
}

namespace CanvasZoom {

double fit(const CanvasFormat& canvas, double width, double height)
{
    const double s = std::min(width / (canvas.pixelAspect() * double(canvas.width)), height / double(canvas.height));
    if (!std::isfinite(s) || s <= 0)
        return 0.125;
    // A half-width canvas rounds down to an even scale, so 1.5 gives 0 and falls through to 0.5,
    // where a full-width one gives 1.
    const double m = isHalfWidth(canvas) ? std::floor(s / 2) * 2 : std::floor(s);
    if (m >= 1)
        return m;
    if (s >= 0.5)
        return 0.5;
    if (s >= 0.25)
        return 0.25;
    return 0.125;
}

std::vector<double> steps(const CanvasFormat& canvas, double fit)
{
    std::vector<double> list;
    const bool halfWidth = isHalfWidth(canvas);
    for (double step : stepList)
        if (!halfWidth || step < 1 || std::fmod(step, 2) == 0)
            list.push_back(step);
    // A fit that is no scale at all (a view not laid out yet) is left out:
    // sorting needs numbers.
    if (std::isfinite(fit) && fit > 0)
        list.push_back(fit);
    std::ranges::sort(list);
    // A fit equal to a fixed step, such as 4, now stands next to it, and unique() removes only
    // neighbours.
    const auto [first, last] = std::ranges::unique(list);
    list.erase(first, last);
    return list;
}

std::optional<double> stepAfter(double current, std::span<const double> steps)
{
    // The margin absorbs rounding: a current scale of 3.9999 counts as 4 and moves on to 6.
    for (double step : steps)
        if (step > current * 1.0001)
            return step;
    return std::nullopt;
}

std::optional<double> stepBefore(double current, std::span<const double> steps)
{
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        if (*it < current * 0.9999)
            return *it;
    return std::nullopt;
}

double nearest(double scale, std::span<const double> steps)
{
    if (steps.empty())
        return scale;
    double best = steps.front();
    // Logarithms compare ratios, not differences: between 2 and 8, a scale of 4.5 goes to 8 (1.78
    // times away) and not to 2 (2.25 times). The scale must be positive.
    double bestDistance = std::abs(std::log(best / scale));
    for (double step : steps.subspan(1)) {
        const double distance = std::abs(std::log(step / scale));
        if (distance < bestDistance) {
            best = step;
            bestDistance = distance;
        }
    }
    return best;
}

ViewOffset anchoredOffset(const CanvasFormat& canvas, double width, double height, double scale, double newScale,
    double offsetX, double offsetY, double anchorX, double anchorY)
{
    const double a = canvas.pixelAspect();
    const double w = double(canvas.width);
    const double h = double(canvas.height);
    // The same origin that scaled() computes; the two must agree or the anchor drifts.
    const double originX = offsetX + (width - scale * w * a) / 2;
    const double originY = offsetY + (height - scale * h) / 2;
    // The canvas position (in pixels) under the anchor stays under it.
    const double cx = (anchorX - originX) / (scale * a);
    const double cy = (anchorY - originY) / scale;
    const double newOriginX = anchorX - newScale * a * cx;
    const double newOriginY = anchorY - newScale * cy;
    // Taking off the new centred origin turns the position back into an offset. For 100 pixels in
    // 800 points, going from scale 2 to 4 around 500 moves the origin from 300 to 100; centred it
    // would be 200, so the offset is -100.
    return { newOriginX - (width - newScale * w * a) / 2, newOriginY - (height - newScale * h) / 2 };
}

ViewOffset clampedOffset(
    const CanvasFormat& canvas, double /*width*/, double /*height*/, double scale, double offsetX, double offsetY)
{
    // The view size plays no part: 256 full-width pixels at scale 4 may move 512 points either
    // way.
    const double limitX = scale * canvas.pixelAspect() * double(canvas.width) / 2;
    const double limitY = scale * double(canvas.height) / 2;
    return { std::max(-limitX, std::min(offsetX, limitX)), std::max(-limitY, std::min(offsetY, limitY)) };
}

std::string ratio(double scale)
{
    // "%.0f" of an already rounded value: halves go away from zero, and no
    // scale overflows an integer conversion.
    char text[400];
    // Below 1 the reciprocal is rounded: 0.4 gives 2.5 and so "1:3".
    if (scale >= 1)
        std::snprintf(text, sizeof text, "%.0f:1", std::round(scale));
    else
        std::snprintf(text, sizeof text, "1:%.0f", std::round(1 / scale));
    return text;
}

} // namespace CanvasZoom

} // namespace pixmoor
