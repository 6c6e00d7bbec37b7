/*
 * Turns a grid's spacing in document pixels into rectangles of whole device pixels.
 * gridLineBoxes() leads: it takes the picture's edges from pictureOnDevice(), the lines from
 * gridLinePlaces() and each axis's strength from gridLineFade(). Thinning and edge rounding each
 * have one function that every step shares, which keeps lines, fades and picture edges in
 * agreement. Nothing is kept between calls.
 */
#include "paint/GridGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace pixmoor {

int64_t gridThinning(int64_t spacing, double scale)
{
    // Written as a negation so that a NaN scale also ends here.
    if (spacing <= 0 || !(scale > 0))
        return 1;
    if (double(spacing) * scale >= minimumGridGap)
        return 1;
    int64_t every = 2;
    // No canvas is wide enough for a second line 8192 pixels on: the doubling stops there.
    while (double(spacing * every) * scale < minimumGridGap && spacing * every < 8192)
        every *= 2;
    return every;
}

GridLinePlaces gridLinePlaces(const CanvasViewport& viewport, const PixelRegion& visible, int64_t firstX, int64_t stepX,
    int64_t firstY, int64_t stepY)
{
    stepX *= gridThinning(stepX, viewport.horizontalScale());
    stepY *= gridThinning(stepY, viewport.verticalScale);
    // The first grid line at or after `from`, rounding the distance up to whole steps: from 10,
    // first 4, step 8 gives 4 + 13 / 8 * 8 = 12.
    const auto firstLine = [](int64_t from, int64_t first, int64_t step) {
        return from <= first ? first : first + (from - first + step - 1) / step * step;
    };
    const auto places = [&firstLine](int64_t from, int64_t to, int64_t first, int64_t step) {
        std::vector<int64_t> lines;
        // Thinning leaves a zero or negative step as it is; it must stop here, before the division
        // and the loop that relies on growing lines.
        if (step <= 0)
            return lines;
        for (int64_t line = firstLine(from, first, step); line <= to; line += step)
            lines.push_back(line);
        return lines;
    };
    return { places(visible.x, std::min(viewport.canvas.width, visible.x + visible.width), firstX, stepX),
        places(visible.y, std::min(viewport.canvas.height, visible.y + visible.height), firstY, stepY) };
}

double gridLineFade(double pitch)
{
    if (!(pitch > gridVanishingPitch))
        return 0;
    // Linear between the two limits: a pitch of 5 gives (5 - 2) / (8 - 2) = 0.5.
    return std::min(1.0, (pitch - gridVanishingPitch) / (gridFullPitch - gridVanishingPitch));
}

double firstPixelAfter(double edge)
{
    // Pixel n has its centre at n + 0.5, so the smallest n with n + 0.5 >= edge is wanted: 2.5
    // gives 2, 2.6 gives 3.
    return std::ceil(edge - 0.5);
}

ViewRect pictureOnDevice(const ViewRect& rect, double ratio)
{
    // Both edges are rounded, not the size, so the result matches the pixels shown even when
    // `rect` starts at a fraction.
    const double left = firstPixelAfter(rect.left() * ratio), right = firstPixelAfter(rect.right() * ratio);
    const double top = firstPixelAfter(rect.top() * ratio), bottom = firstPixelAfter(rect.bottom() * ratio);
    return { left / ratio, top / ratio, (right - left) / ratio, (bottom - top) / ratio };
}

GridLineBoxes gridLineBoxes(const ViewRect& rect, const CanvasViewport& viewport, const PixelRegion& visible,
    int64_t firstX, int64_t stepX, int64_t firstY, int64_t stepY, double width, double ratio)
{
    const double pw = viewport.horizontalScale(), ph = viewport.verticalScale;
    const double nominal = width * ratio;
    const double thickness = std::max(1.0, std::round(nominal));
    GridLineBoxes boxes;
    // A 1 point line at ratio 1.5 is 1.5 pixels, drawn 2 wide at coverage 0.75.
    boxes.coverage = std::min(1.0, nominal / thickness);
    // Device pixels between the drawn lines of each axis.
    boxes.columnFade = gridLineFade(double(stepX * gridThinning(stepX, pw)) * pw * ratio);
    boxes.rowFade = gridLineFade(double(stepY * gridThinning(stepY, ph)) * ph * ratio);
    const ViewRect picture = pictureOnDevice(rect, ratio);
    const double left = picture.left() * ratio, right = picture.right() * ratio;
    const double top = picture.top() * ratio, bottom = picture.bottom() * ratio;
    // std::clamp in `place` needs low <= high - thickness, which this ensures. Coverage and fades
    // are already set.
    if (right - left < thickness || bottom - top < thickness)
        return boxes;
    // The device pixels a line at view coordinate v covers start here: around
    // the first device pixel after the edge, kept inside the picture (the
    // lines at its right and bottom edges fall just beyond it).
    const auto place = [&](double v, double low, double high) {
        return std::clamp(firstPixelAfter(v * ratio) - std::floor(thickness / 2), low, high - thickness);
    };
    // Line ends round like the picture's edges, so lines stop exactly where the visible document
    // pixels do.
    const double spanTop = std::max(top, firstPixelAfter((rect.top() + double(visible.y) * ph) * ratio));
    const double spanBottom
        = std::min(bottom, firstPixelAfter((rect.top() + double(visible.y + visible.height) * ph) * ratio));
    const double spanLeft = std::max(left, firstPixelAfter((rect.left() + double(visible.x) * pw) * ratio));
    const double spanRight
        = std::min(right, firstPixelAfter((rect.left() + double(visible.x + visible.width) * pw) * ratio));

    // The steps go in unthinned, as gridLinePlaces() thins them itself.
    const GridLinePlaces places = gridLinePlaces(viewport, visible, firstX, stepX, firstY, stepY);
    if (spanBottom > spanTop)
        for (const int64_t c : places.columns)
            boxes.columns.push_back({ place(rect.left() + double(c) * pw, left, right) / ratio, spanTop / ratio,
                thickness / ratio, (spanBottom - spanTop) / ratio });
    if (spanRight > spanLeft)
        for (const int64_t r : places.rows)
            boxes.rows.push_back({ spanLeft / ratio, place(rect.top() + double(r) * ph, top, bottom) / ratio,
                (spanRight - spanLeft) / ratio, thickness / ratio });
    return boxes;
}

} // namespace pixmoor
