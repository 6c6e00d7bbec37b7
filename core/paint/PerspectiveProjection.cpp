/*
 * Maps points between a tilted plane and the canvas, and uses that mapping to lay grid lines and
 * brushes in perspective. A frame built from the settings holds the plane's axes, its distance and
 * the canvas centre; projecting divides by depth, and unprojecting solves the same equations
 * backwards. Brush work goes through one shared step that bounds the projected brush in a canvas
 * box, after which a sampler leads from canvas positions back to brush pixels. Settings, points or
 * brushes that cannot be shown give an empty result.
 */
#include "paint/PerspectiveProjection.hpp"

#include "paint/PixelBrush.hpp"
#include "paint/Resampler.hpp"

#include <algorithm>
#include <cmath>

namespace pixmoor {

namespace {

// Projection scales by focalLength / z: a point at depth 512 appears at full size, one at 1024 at
// half size.
constexpr double focalLength = 512;
constexpr double pi = 3.141592653589793;

bool finite(PlanePoint p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

std::optional<PerspectiveFrame> PerspectiveFrame::make(const PerspectiveSettings& settings, const CanvasFormat& format)
{
    if (!settings.isValid())
        return std::nullopt;
    const double pitch = settings.pitch * pi / 180, yaw = settings.yaw * pi / 180, roll = settings.roll * pi / 180;
    const double sp = std::sin(pitch), cp = std::cos(pitch);
    const double sy = std::sin(yaw), cy = std::cos(yaw);
    const double sr = std::sin(roll), cr = std::cos(roll);
    PerspectiveFrame frame;
    // The first two columns of roll × yaw × pitch (about z, y and x).
    frame.ux = cy * cr, frame.uy = cy * sr, frame.uz = -sy;
    frame.vx = sp * sy * cr - cp * sr, frame.vy = sp * sy * sr + cp * cr, frame.vz = sp * cy;
    // At a depth setting of 0 the plane's origin sits at the focal length and so appears at full
    // size.
    frame.distance = settings.depth + focalLength;
    frame.centre = settings.centre(format);
    frame.aspect = format.pixelAspect();
    return frame;
}

// The plane's origin lands on the centre. Across, the result is also divided by the pixel aspect:
// with an aspect of 2, a plane offset of 10 at full size covers 5 canvas pixels.
std::optional<PlanePoint> PerspectiveFrame::project(PlanePoint point) const
{
    if (!finite(point))
        return std::nullopt;
    const double z = depthAt(point);
    // Written as a negated comparison so that a NaN depth is refused too.
    if (!(z >= perspectiveNearDepth))
        return std::nullopt;
    const PlanePoint canvas { centre.x + (point.x * ux + point.y * vx) * focalLength / z / aspect,
        centre.y + (point.x * uy + point.y * vy) * focalLength / z };
    if (!finite(canvas))
        return std::nullopt;
    return canvas;
}

std::optional<PlanePoint> PerspectiveFrame::unproject(PlanePoint canvas) const
{
    if (!finite(canvas))
        return std::nullopt;
    // Solves project() for the plane point: a 2 × 2 linear system.
    const double sx = (canvas.x - centre.x) * aspect, sy = canvas.y - centre.y;
    // Multiplying project() out by the depth gives a0·x + b0·y = distance·sx and a1·x + b1·y =
    // distance·sy, which Cramer's rule solves below. With no rotation and a distance of 512, a0
    // and b1 are 512 and the others 0, so the plane point is simply (sx, sy).
    const double a0 = focalLength * ux - sx * uz, b0 = focalLength * vx - sx * vz;
    const double a1 = focalLength * uy - sy * uz, b1 = focalLength * vy - sy * vz;
    const double det = a0 * b1 - b0 * a1;
    // The determinant vanishes where the line of sight runs parallel to the plane, as on the
    // horizon, and no single plane point answers.
    if (!(std::abs(det) > 1e-8))
        return std::nullopt;
    const PlanePoint point { distance * (sx * b1 - sy * b0) / det, distance * (sy * a0 - sx * a1) / det };
    // The equations also have solutions behind the viewer; the depth test drops those, so that
    // what unproject() returns is a point project() accepts by depth.
    if (!finite(point) || !(depthAt(point) >= perspectiveNearDepth))
        return std::nullopt;
    return point;
}

// Builds a new frame on each call; code that maps many points should make one frame and reuse it,
// as gridLines() does.
std::optional<PlanePoint> project(const PerspectiveSettings& settings, PlanePoint point, const CanvasFormat& format)
{
    const auto frame = PerspectiveFrame::make(settings, format);
    return frame ? frame->project(point) : std::nullopt;
}

std::optional<PlanePoint> unproject(const PerspectiveSettings& settings, PlanePoint canvas, const CanvasFormat& format)
{
    const auto frame = PerspectiveFrame::make(settings, format);
    return frame ? frame->unproject(canvas) : std::nullopt;
}

std::vector<std::pair<PlanePoint, PlanePoint>> gridLines(
    const PerspectiveSettings& settings, const CanvasFormat& format)
{
    std::vector<std::pair<PlanePoint, PlanePoint>> lines;
    if (!settings.enabled || !settings.showGrid)
        return lines;
    const auto frame = PerspectiveFrame::make(settings, format);
    if (!frame)
        return lines;
    // The grid reaches four times the larger of the half width and the height;
    // isValid() bounds the spacing to 1 … 256 and the canvas is at most 4096, so
    // the line count stays small.
    const int64_t extent = 4 * std::max(format.width / 2, format.height);
    const int64_t g = settings.gridSpacing;
    // A 256 × 192 canvas has an extent of 768; with a spacing of 16, n is 48, which makes 97 lines
    // in each direction.
    const int64_t n = extent / g;
    const double e = double(extent);
    lines.reserve(size_t(std::max<int64_t>(0, 2 * (2 * n + 1))));
    auto add = [&](PlanePoint s0, PlanePoint s1) {
        const double z0 = frame->depthAt(s0), z1 = frame->depthAt(s1);
        if (z0 < perspectiveNearDepth && z1 < perspectiveNearDepth)
            return;
        // Moves the end behind the near plane just in front of it.
        auto clipped = [&](PlanePoint from, PlanePoint to, double zFrom, double zTo) {
            // Depth changes linearly along a plane line, so t is exact up to rounding. The small
            // margin keeps the moved end from rounding to just below the near depth, where
            // project() would refuse it and the whole line would be lost. The divisor is not zero,
            // since the two ends lie on opposite sides of the near depth.
            const double t = (perspectiveNearDepth + 0.000001 - zFrom) / (zTo - zFrom);
            return PlanePoint { from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t };
        };
        if (z0 < perspectiveNearDepth)
            s0 = clipped(s0, s1, z0, z1);
        else if (z1 < perspectiveNearDepth)
            s1 = clipped(s0, s1, z0, z1);
        const auto p0 = frame->project(s0), p1 = frame->project(s1);
        if (p0 && p1)
            lines.emplace_back(*p0, *p1);
    };
    // Counting from -n to n keeps the grid symmetrical, with one line of each direction through
    // the plane's origin.
    for (int64_t i = -n; i <= n; ++i) {
        const double t = double(i * g);
        add({ -e, t }, { e, t });
        add({ t, -e }, { t, e });
    }
    return lines;
}

namespace {

// The brush pixel a canvas position shows: the position mapped back onto the
// plane, measured in brush pixels from the handle pixel's centre.
struct PlaneSampler {
    PerspectiveFrame frame;
    double fx, fy; // the plane point under the stamp
    double s, a; // brush scale and pixel aspect
    double hx, hy; // the handle
    double w, h; // the brush size

    std::optional<PixelPoint> operator()(double x, double y) const
    {
        const auto q = frame.unproject({ x, y });
        if (!q)
            return std::nullopt;
        // The plane point under the stamp gives (hx + 0.5, hy + 0.5), the middle of the handle
        // pixel. At scale 2 and aspect 1, moving 2 units along the plane moves one brush pixel.
        const double bx = (q->x - fx) / (a * s) + hx + 0.5, by = (q->y - fy) / s + hy + 0.5;
        // The upper bounds are exclusive, so flooring cannot give an index equal to the width or
        // height.
        if (!(bx >= 0 && bx < w && by >= 0 && by < h))
            return std::nullopt;
        return PixelPoint { int64_t(std::floor(bx)), int64_t(std::floor(by)) };
    }
};

// Where a projected brush falls on the canvas: a box with whole-pixel edges, and the sampler that
// tells which brush pixel shows at a position inside it.
struct PlaneBox {
    PixelPoint origin;
    int64_t width = 0;
    int64_t height = 0;
    PlaneSampler sampler;
};

std::optional<PlaneBox> planeBox(
    const PixelBrush& brush, PixelPoint at, const CanvasFormat& format, const PerspectiveSettings& settings)
{
    constexpr int64_t stampLimit = 16384;
    if (!brush.isValid() || !brush.isCompatible(format.mode) || at.x < -stampLimit || at.x > stampLimit
        || at.y < -stampLimit || at.y > stampLimit)
        return std::nullopt;
    const auto frame = PerspectiveFrame::make(settings, format);
    if (!frame)
        return std::nullopt;
    // The half pixel aims at the centre of the stamped pixel, not its top-left corner.
    const auto under = frame->unproject({ double(at.x) + 0.5, double(at.y) + 0.5 });
    if (!under)
        return std::nullopt;
    const double fx = under->x, fy = under->y;
    const double s = settings.brushScale, a = frame->aspect;
    const PixelPoint handle = brush.handle();
    const double hx = double(handle.x), hy = double(handle.y);
    const double w = double(brush.width), h = double(brush.height);

    // The brush rectangle on the plane: a brush pixel is s·a wide and s high,
    // the handle pixel's centre on the point under the stamp.
    const double left = fx + s * a * (-0.5 - hx), right = fx + s * a * (w - hx - 0.5);
    const double top = fy + s * (-0.5 - hy), bottom = fy + s * (h - hy - 0.5);
    // Straight edges stay straight in projection while all the corners are in front of the near
    // plane, so the four corners alone bound the brush. That is why one corner that cannot be
    // projected rejects the whole stamp.
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (const PlanePoint corner : { PlanePoint { left, top }, PlanePoint { right, top }, PlanePoint { left, bottom },
             PlanePoint { right, bottom } }) {
        const auto p = frame->project(corner);
        if (!p)
            return std::nullopt;
        minX = std::min(minX, p->x), maxX = std::max(maxX, p->x);
        minY = std::min(minY, p->y), maxY = std::max(maxY, p->y);
    }

    // The box, snapped outwards to the cells of the brush's mode.
    const bool cells = brush.mode.usesAttributes();
    const double cw = cells ? double(brush.mode.cellWidth()) : 1;
    const double ch = cells ? double(brush.mode.cellHeight()) : 1;
    // The tolerance absorbs rounding noise: with cells 8 wide, a minX of 7.999999999 snaps to 8
    // rather than to 0, and a maxX of 16.000000001 to 16 rather than to 24.
    const double x0 = cw * std::floor((minX + 1e-8) / cw), y0 = ch * std::floor((minY + 1e-8) / ch);
    const double x1 = cw * std::ceil((maxX - 1e-8) / cw), y1 = ch * std::ceil((maxY - 1e-8) / ch);
    constexpr double boxLimit = 32768, sideLimit = 640;
    for (double v : { x0, y0, x1, y1 })
        if (!(std::abs(v) <= boxLimit))
            return std::nullopt;
    const double boxWidth = x1 - x0, boxHeight = y1 - y0;
    // The side limit bounds the memory and time of the sampling that follows; an empty box is
    // refused as well.
    if (!(boxWidth >= 1 && boxWidth <= sideLimit && boxHeight >= 1 && boxHeight <= sideLimit))
        return std::nullopt;
    // The edges are whole numbers within the limits by now, so these conversions lose nothing.
    return PlaneBox { { int64_t(x0), int64_t(y0) }, int64_t(boxWidth), int64_t(boxHeight),
        PlaneSampler { *frame, fx, fy, s, a, hx, hy, w, h } };
}

} // namespace

// Samples nothing itself: the caller gets the box and the sampler and can look up the positions it
// needs.
std::optional<ProjectedBrush> projectedBrush(
    const PixelBrush& brush, PixelPoint at, const CanvasFormat& format, const PerspectiveSettings& settings)
{
    auto box = planeBox(brush, at, format, settings);
    if (!box)
        return std::nullopt;
    return ProjectedBrush { box->origin, box->width, box->height, box->sampler };
}

std::optional<PixelBrush> projected(const PixelBrush& brush, PixelPoint at, const CanvasFormat& format,
    const PerspectiveSettings& settings, std::stop_token stop)
{
    const auto box = planeBox(brush, at, format, settings);
    if (!box)
        return std::nullopt;
    // Stamped at `at`, the anchor puts the brush's top-left pixel on the box's
    // origin (cell-aligned in the attribute modes, as stamping wants).
    return resampled(brush, box->width, box->height, { at.x - box->origin.x, at.y - box->origin.y }, box->origin,
        box->sampler, std::move(stop));
}

// Tests several positions in each pixel of the box and records the brush pixel each one hits, for
// partial coverage. A requested stop gives the same empty result as a brush that cannot be shown.
std::optional<ProjectedSamples> projectedSamples(const PixelBrush& brush, PixelPoint at, const CanvasFormat& format,
    const PerspectiveSettings& settings, AntialiasLevel level, std::stop_token stop)
{
    const auto box = planeBox(brush, at, format, settings);
    if (!box)
        return std::nullopt;
    const std::vector<SampleOffset> offsets = level.sampleOffsets();
    ProjectedSamples result;
    result.origin = box->origin;
    result.width = box->width;
    result.height = box->height;
    result.perPixel = int64_t(offsets.size());
    // At most 640 × 640 × 16 entries of 4 bytes.
    result.samples.resize(size_t(box->width * box->height * result.perPixel));
    // Samples are stored row by row, pixel by pixel, with a pixel's samples together: sample k of
    // column c in row r is at (r × width + c) × perPixel + k. With width 10 and 4 samples, row 2,
    // column 3, sample 1 is entry 93.
    uint32_t* out = result.samples.data();
    for (int64_t r = 0; r < box->height; ++r) {
        // Checked once a row, so a stop waits for one row of samples at most.
        if (stop.stop_requested())
            return std::nullopt;
        const double y = double(box->origin.y + r);
        for (int64_t c = 0; c < box->width; ++c) {
            const double x = double(box->origin.x + c);
            for (const SampleOffset& o : offsets) {
                // A miss is stored as well, because skipping it would shift the samples after it
                // out of place.
                const auto hit = box->sampler(x + o.x, y + o.y);
                *out++ = hit ? ProjectedSamples::pack(*hit) : ProjectedSamples::none;
            }
        }
    }
    return result;
}

} // namespace pixmoor
