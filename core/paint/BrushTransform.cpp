// Brush transforms (resize, rotate, shear, bend) through the resampler, the
// transform sizes, and the lasso pickup mask.
#include "paint/BrushTransform.hpp"

#include "paint/Painting.hpp"
#include "paint/Resampler.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <set>

namespace pixmoor {

namespace {

constexpr int64_t maxSide = PixelBrush::maxSide;
constexpr int64_t anchorLimit = PixelBrush::anchorLimit;

// Size steps of a brush mode: whole cells on the axes that have them.
int64_t widthStep(TargetMode mode)
{
    return mode.usesAttributes() ? 8 : 1;
}
int64_t heightStep(TargetMode mode)
{
    // Only spectrum steps in height as well; the other attribute modes step in width alone.
    return mode == TargetMode::spectrum ? 8 : 1;
}

// `value` held to step...640 and rounded up to a multiple of the step.
int64_t stepped(int64_t value, int64_t step)
{
    // A value of 13 with step 8 becomes 16. As 640 is itself a multiple of 8, rounding up after
    // the clamp cannot pass the limit.
    const int64_t held = std::clamp<int64_t>(value, step, maxSide);
    return (held + step - 1) / step * step;
}

// The geometry of one transform: the base size W0 × H0, the source size
// w × h, and the forward and inverse maps between source and output positions.
struct Geometry {
    BrushTransformKind kind;
    // W0 and H0 differ from w and h only for a resize; the other kinds work on the source size.
    double w, h, W0, H0, aspect, cosine, sine, amount;

    std::pair<double, double> forward(double x, double y) const
    {
        const double cx = W0 / 2, cy = H0 / 2, k = amount;
        switch (kind) {
        case BrushTransformKind::resize: return { x * W0 / w, y * H0 / h };
        case BrushTransformKind::rotate: {
            // Columns are scaled to row units before turning about the brush centre and scaled
            // back after, so the shape keeps its displayed proportions. With aspect 0.5 and 90
            // degrees, a point 4 columns right of the centre ends 2 rows below it.
            const double dx = aspect * (x - cx), dy = y - cy;
            return { cx + (cosine * dx - sine * dy) / aspect, cy + sine * dx + cosine * dy };
        }
        // The shift grows evenly from the top edge: with k = 0.5 and W0 = 16 the bottom edge moves
        // 8 pixels and the top none.
        case BrushTransformKind::shearHorizontal: return { x + k * W0 * y / H0, y };
        case BrushTransformKind::shearVertical: return { x, y + k * H0 * x / W0 };
        // The shift is a parabola, zero at the top and bottom edges and k × W0 at half height,
        // where 4 × 0.5 × 0.5 = 1.
        case BrushTransformKind::bendHorizontal: return { x + 4 * k * W0 * (y / H0) * (1 - y / H0), y };
        case BrushTransformKind::bendVertical: return { x, y + 4 * k * H0 * (x / W0) * (1 - x / W0) };
        }
        return { x, y };
    }

    // Must undo forward() exactly, since the box and anchor come from one and the pixels from the
    // other. A shear or bend leaves the coordinate its shift depends on unchanged, so the same
    // shift can be subtracted; the rotation swaps the signs of its sine terms.
    std::pair<double, double> inverse(double X, double Y) const
    {
        const double cx = W0 / 2, cy = H0 / 2, k = amount;
        switch (kind) {
        case BrushTransformKind::resize: return { X * w / W0, Y * h / H0 };
        case BrushTransformKind::rotate: {
            const double dX = aspect * (X - cx), dY = Y - cy;
            return { cx + (cosine * dX + sine * dY) / aspect, cy - sine * dX + cosine * dY };
        }
        case BrushTransformKind::shearHorizontal: return { X - k * W0 * Y / H0, Y };
        case BrushTransformKind::shearVertical: return { X, Y - k * H0 * X / W0 };
        case BrushTransformKind::bendHorizontal: return { X - 4 * k * W0 * (Y / H0) * (1 - Y / H0), Y };
        case BrushTransformKind::bendVertical: return { X, Y - 4 * k * H0 * (X / W0) * (1 - X / W0) };
        }
        return { X, Y };
    }
};

} // namespace

void BrushTransform::setDimension(int64_t value, bool horizontal, const PixelBrush& source, bool keepProportions)
{
    if (!source.isValid())
        return;
    // `e` is the step of the edited side and `g` that of the other; below, `l` and `m` are the
    // source lengths in the same order.
    const int64_t e = horizontal ? widthStep(source.mode) : heightStep(source.mode);
    const int64_t g = horizontal ? heightStep(source.mode) : widthStep(source.mode);
    int64_t& edited = horizontal ? width : height;
    int64_t& other = horizontal ? height : width;
    if (!keepProportions) {
        edited = stepped(value, e);
        return;
    }
    const int64_t l = horizontal ? source.width : source.height;
    const int64_t m = horizontal ? source.height : source.width;
    // The largest edited size that keeps the other side within 640.
    const int64_t r = e * (l * maxSide / m / e);
    // For a 16 × 64 source without cell steps, asking for width 300 gives r = 160, so the width
    // stops at 160 and the height becomes 640. The clamp keeps r at one step or more.
    const int64_t t = std::min(stepped(value, e), std::clamp<int64_t>(r, e, maxSide));
    edited = t;
    other = stepped(int64_t(std::round(double(m) * double(t) / double(l))), g);
}

std::optional<PixelBrush> transformed(
    const PixelBrush& brush, const BrushTransform& transform, std::optional<double> aspect, std::stop_token stop)
{
    if (!brush.isValid())
        return std::nullopt;
    // The finite tests are needed because a comparison with NaN is false and would let it through
    // the range tests.
    if (!std::isfinite(transform.angle) || std::abs(transform.angle) > 360 || !std::isfinite(transform.amount)
        || std::abs(transform.amount) > 1)
        return std::nullopt;
    const double a = aspect.value_or(brush.mode.pixelAspect());
    if (a != 1 && a != 0.5)
        return std::nullopt;

    const TargetMode mode = brush.mode;
    int64_t baseWidth = brush.width, baseHeight = brush.height;
    switch (transform.kind) {
    case BrushTransformKind::resize:
        if (transform.width < 1 || transform.width > maxSide || transform.height < 1 || transform.height > maxSide)
            return std::nullopt;
        // Sizes are rounded up to whole cells before the comparison, so asking for 13 on a brush
        // 16 wide with step 8 counts as no change in width.
        baseWidth = (transform.width + widthStep(mode) - 1) / widthStep(mode) * widthStep(mode);
        baseHeight = (transform.height + heightStep(mode) - 1) / heightStep(mode) * heightStep(mode);
        if (baseWidth == brush.width && baseHeight == brush.height)
            return brush;
        break;
    case BrushTransformKind::rotate:
        if (transform.angle == 0)
            return brush;
        break;
    default:
        if (transform.amount == 0)
            return brush;
        break;
    }

    const double theta = transform.angle * std::numbers::pi / 180;
    const Geometry geometry { transform.kind, double(brush.width), double(brush.height), double(baseWidth),
        double(baseHeight), a, std::cos(theta), std::sin(theta), transform.amount };

    // The output box: the forward images of nine points along each side.
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    // Corners alone would do for the straight transforms, but a bend reaches furthest at the
    // middle of a side, which is the point i = 4.
    for (int64_t i = 0; i <= 8; ++i) {
        const double fx = geometry.w * double(i) / 8, fy = geometry.h * double(i) / 8;
        for (const auto& [x, y] : { std::pair { fx, 0.0 }, std::pair { fx, geometry.h }, std::pair { 0.0, fy },
                 std::pair { geometry.w, fy } }) {
            const auto [X, Y] = geometry.forward(x, y);
            minX = std::min(minX, X);
            maxX = std::max(maxX, X);
            minY = std::min(minY, Y);
            maxY = std::max(maxY, Y);
        }
    }
    // The small margin absorbs rounding errors of the sine and cosine: a right edge computed as
    // 16.0000000001 stays at 16 and does not add an empty column.
    const double left = std::floor(minX + 1e-9), top = std::floor(minY + 1e-9);
    const double right = std::ceil(maxX - 1e-9), bottom = std::ceil(maxY - 1e-9);
    // Sides in doubles first: the box of a brush within 640 pixels is small,
    // but nothing is converted before it is known to be.
    if (!(right - left >= 1 && right - left <= maxSide && bottom - top >= 1 && bottom - top <= maxSide))
        return std::nullopt;
    // Rounding up to whole cells adds room at the right and bottom only, so left, top and the
    // anchor stay as they are.
    const int64_t width = (int64_t(right - left) + widthStep(mode) - 1) / widthStep(mode) * widthStep(mode);
    const int64_t height = (int64_t(bottom - top) + heightStep(mode) - 1) / heightStep(mode) * heightStep(mode);
    if (width > maxSide || height > maxSide)
        return std::nullopt;

    // The anchor follows the centre of the handle pixel.
    const PixelPoint handle = brush.handle();
    const auto [hx, hy] = geometry.forward(double(handle.x) + 0.5, double(handle.y) + 0.5);
    // The anchor is counted from the box corner, not from the source origin. Doubling a brush 8
    // wide with its handle at x = 3 maps 3.5 to 7, and the anchor is 7.
    const double anchorX = std::floor(hx) - left, anchorY = std::floor(hy) - top;
    if (!(std::abs(anchorX) <= anchorLimit && std::abs(anchorY) <= anchorLimit))
        return std::nullopt;

    // The worker: each output pixel centre mapped back into the source brush.
    const int64_t w = brush.width, h = brush.height;
    auto sampler = [&](double X, double Y) -> std::optional<PixelPoint> {
        const auto [x, y] = geometry.inverse(X, Y);
        // The bounds are half open, so x = w is already outside and the floor below gives a valid
        // source pixel. Written as a negated test, it also refuses NaN.
        if (!(x >= 0 && x < double(w) && y >= 0 && y < double(h)))
            return std::nullopt;
        return PixelPoint { int64_t(std::floor(x)), int64_t(std::floor(y)) };
    };
    return resampled(brush, width, height, { int64_t(anchorX), int64_t(anchorY) }, { int64_t(left), int64_t(top) },
        sampler, std::move(stop));
}

std::optional<std::vector<uint8_t>> BrushPickupMask::pixels(
    std::span<const PixelPoint> outline, const PixelRegion& region)
{
    // Repeated points are counted once, so a click or a line drawn between two points is refused
    // as enclosing nothing.
    if (std::set<PixelPoint>(outline.begin(), outline.end()).size() < 3)
        return std::nullopt;
    if (region.width < 1 || region.width > maxSide || region.height < 1 || region.height > maxSide)
        return std::nullopt;
    if (isFarFromCanvas({ region.x, region.y }))
        return std::nullopt;
    const int64_t x0 = region.x, y0 = region.y, w = region.width, h = region.height;
    std::vector<uint8_t> mask(size_t(w * h), 0);
    // Clips to the region, so the tracing below may run outside it.
    auto set = [&](int64_t x, int64_t y) {
        if (x >= x0 && x < x0 + w && y >= y0 && y < y0 + h)
            mask[size_t((y - y0) * w + (x - x0))] = 1;
    };

    // The inside, by crossings of the integer rows (even-odd).
    const size_t n = outline.size();
    std::vector<double> crossings;
    for (int64_t i = 0; i < h; ++i) {
        const int64_t y = y0 + i;
        crossings.clear();
        for (size_t k = 0; k < n; ++k) {
            const PixelPoint p1 = outline[k], p2 = outline[(k + 1) % n];
            // An edge counts when exactly one end lies below the row. That skips level edges and
            // counts a corner shared by two descending edges once, so a closed outline gives an
            // even number of crossings that can be paired.
            if ((y < p1.y) == (y < p2.y))
                continue;
            crossings.push_back(
                double(p1.x) + double(y - p1.y) * (double(p2.x) - double(p1.x)) / (double(p2.y) - double(p1.y)));
        }
        std::ranges::sort(crossings);
        for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
            // For the triangle (0,0), (4,0), (0,4), row 1 crosses at 0 and 3 and fills 0 to 2;
            // pixel 3 is left to the traced line. Clamping to the region comes before the
            // conversion to integers and bounds the loop.
            const double lo = std::max(std::ceil(crossings[k]), double(x0));
            const double hi = std::min(std::floor(crossings[k + 1] - 1e-9), double(x0 + w - 1));
            for (double x = lo; x <= hi; ++x)
                set(int64_t(x), y);
        }
    }

    // The lasso line itself, round the closed path.
    for (size_t k = 0; k < n; ++k) {
        const PixelPoint from = outline[k], to = outline[(k + 1) % n];
        // Skipping a very long edge avoids walking it point by point. The edge has still taken
        // part in the fill above.
        if (isBeyondWalkLimit(from) || isBeyondWalkLimit(to))
            continue;
        for (const PixelPoint& p : linePoints(from, to, 1))
            set(p.x, p.y);
    }

    if (std::ranges::none_of(mask, [](uint8_t v) { return v != 0; }))
        return std::nullopt;
    return mask;
}

} // namespace pixmoor
