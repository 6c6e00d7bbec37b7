#include "pictures/ImageFitting.hpp"

#include "document/RawNames.hpp"
#include "pictures/RowMaker.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pixmoor {

namespace {

constexpr RawNames<ImagePlacement, 3> placementNames {
    { ImagePlacement::actualSize, ImagePlacement::fit, ImagePlacement::fill },
    { "Actual size", "Fit", "Fill" },
};

constexpr RawNames<ImageScaling, 2> scalingNames {
    { ImageScaling::nearest, ImageScaling::smooth },
    { "Nearest", "Smooth" },
};

int64_t roundedUp(int64_t value, int64_t step)
{
    return (value + step - 1) / step * step;
}

// The source pixels one canvas column (or row) covers: the interval
// [from, to) in source units, and for smooth sampling each touched source
// column with its overlap.
struct Span {
    double from = 0;
    double to = 0;
    std::vector<std::pair<int64_t, double>> overlaps;
};

// The interval canvas column (or row) i covers, `unit` source units wide.
Span interval(int64_t i, double unit, double offset, double scale)
{
    return { (unit * double(i) - offset) / scale, (unit * double(i + 1) - offset) / scale, {} };
}

// The source column (or row) under the centre of each canvas column (or
// row), or -1 outside the picture.
std::vector<int64_t> nearestSources(int64_t count, double unit, double offset, double scale, int64_t sourceSize)
{
    std::vector<int64_t> result(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        const Span span = interval(i, unit, offset, scale);
        const double centre = std::floor((span.from + span.to) / 2);
        result[size_t(i)] = centre >= 0 && centre < double(sourceSize) ? int64_t(centre) : -1;
    }
    return result;
}

std::vector<Span> spans(int64_t count, double unit, double offset, double scale, int64_t sourceSize)
{
    std::vector<Span> result;
    result.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        Span& span = result.emplace_back(interval(i, unit, offset, scale));
        const double first = std::max(std::floor(span.from), 0.0);
        const double last = std::min(std::ceil(span.to) - 1, double(sourceSize - 1));
        for (double c = first; c <= last; c += 1) {
            const double overlap = std::min(span.to, c + 1) - std::max(span.from, c);
            span.overlaps.emplace_back(int64_t(c), overlap);
        }
    }
    return result;
}

SourceColour smoothPixel(const SourcePixels& pixels, int64_t width, const Span& column, const Span& row)
{
    if (column.overlaps.empty() || row.overlaps.empty())
        return SourceColour::clear();
    double covered = 0, red = 0, green = 0, blue = 0;
    for (const auto& [r, wy] : row.overlaps) {
        const SourceColour* line = pixels.row(r, width);
        for (const auto& [c, wx] : column.overlaps) {
            const SourceColour& p = line[c];
            if (p.transparent)
                continue;
            const double weight = wx * wy;
            covered += weight;
            red += weight * p.red;
            green += weight * p.green;
            blue += weight * p.blue;
        }
    }
    const double area = (column.to - column.from) * (row.to - row.from);
    if (!(covered > 0) || area > 2 * covered)
        return SourceColour::clear();
    auto channel = [&](double sum) { return uint8_t(std::clamp(std::round(sum / covered), 0.0, 255.0)); };
    return { channel(red), channel(green), channel(blue), false };
}

// Where a canvas row of a frame comes from.
enum class CanvasRowSource : uint8_t {
    above, // the row above: the same source row buffer under nearest sampling
    previous, // the frame before's row: the same source row buffers
    clear, // no source pixel under it
    made, // sampled from the frame
};

} // namespace

std::span<const ImagePlacement> ImagePlacement::allCases()
{
    return placementNames.allCases();
}
std::optional<ImagePlacement> ImagePlacement::fromRawValue(std::string_view raw)
{
    return placementNames.find(raw);
}
std::string_view ImagePlacement::rawValue() const
{
    return placementNames.name(*this);
}

std::span<const ImageScaling> ImageScaling::allCases()
{
    return scalingNames.allCases();
}
std::optional<ImageScaling> ImageScaling::fromRawValue(std::string_view raw)
{
    return scalingNames.find(raw);
}
std::string_view ImageScaling::rawValue() const
{
    return scalingNames.name(*this);
}

CanvasFormat canvas(const SourceImage& image, TargetMode mode, bool halfWidth)
{
    const double aspect = CanvasFormat(mode, 1, 1, halfWidth).pixelAspect();
    const int64_t stepWidth = mode.sizeStepWidth(), stepHeight = mode.sizeStepHeight();
    // Pictures are at most a few tens of thousands of pixels wide, so the
    // quotient is far inside the 64-bit range; it is clamped first all the same.
    const double columns = std::min(std::ceil(double(std::max<int64_t>(image.width, 0)) / aspect), 8192.0);
    const int64_t width = std::clamp(roundedUp(int64_t(columns), stepWidth), stepWidth, CanvasFormat::maxSize);
    const int64_t rows = std::clamp<int64_t>(image.height, 0, 8192);
    const int64_t height = std::clamp(roundedUp(rows, stepHeight), stepHeight, CanvasFormat::maxSize);
    return CanvasFormat(mode, width, height, halfWidth);
}

std::optional<SourceImage> fitted(const SourceImage& image, const CanvasFormat& format, ImagePlacement placement,
    ImageScaling scaling, std::stop_token stop)
{
    const int64_t W = format.width, H = format.height, w = image.width, h = image.height;
    SourceImage result;
    result.width = W;
    result.height = H;
    result.frames.reserve(image.frames.size());
    RowMaker made(W);
    if (w <= 0 || h <= 0) {
        // Nothing to show: every frame is see-through, every row the one clear row.
        const SourcePixels::Row row = made.flat(SourceColour::clear());
        for (const SourceImage::Frame& frame : image.frames)
            result.frames.push_back({ SourcePixels(W, std::vector<SourcePixels::Row>(size_t(H), row)), frame.delay });
        return result;
    }

    const double a = format.pixelAspect();
    const double rx = a * double(W) / double(w), ry = double(H) / double(h);
    double scale = 1, ox = 0, oy = 0;
    if (placement != ImagePlacement::actualSize) {
        scale = placement == ImagePlacement::fit ? std::min(rx, ry) : std::max(rx, ry);
        ox = (a * double(W) - scale * double(w)) / 2;
        oy = (double(H) - scale * double(h)) / 2;
    }
    const bool smooth = scaling == ImageScaling::smooth;
    // Smooth sampling weighs every source pixel a canvas pixel covers;
    // nearest sampling takes the one under its centre.
    const std::vector<Span> columns = smooth ? spans(W, a, ox, scale, w) : std::vector<Span>();
    const std::vector<Span> rows = smooth ? spans(H, 1, oy, scale, h) : std::vector<Span>();
    const std::vector<int64_t> nearestColumns = smooth ? std::vector<int64_t>() : nearestSources(W, a, ox, scale, w);
    const std::vector<int64_t> nearestRows = smooth ? std::vector<int64_t>() : nearestSources(H, 1, oy, scale, h);

    // The same source rows give the same canvas row, as the mapping is the
    // same for every frame: a canvas row whose source rows are the very
    // buffers the frame before had there is that frame's canvas row, and
    // under nearest sampling neighbouring canvas rows over one source row
    // buffer (one row, or rows of one colour) are one row. Source row
    // buffers are never changed while the picture lives, so the same address
    // is the same colours. The rows a frame samples are counted first, for
    // the one buffer that holds them.
    std::vector<const SourceColour*> previousSources(size_t(h), nullptr), sources(size_t(h), nullptr);
    std::vector<SourcePixels::Row> previous;
    std::vector<CanvasRowSource> plan(static_cast<size_t>(H));
    for (size_t f = 0; f < image.frames.size(); ++f) {
        const SourceImage::Frame& frame = image.frames[f];
        for (int64_t y = 0; y < h; ++y)
            sources[size_t(y)] = frame.pixels.row(y, w);
        auto unchanged = [&](int64_t y) { return f > 0 && sources[size_t(y)] == previousSources[size_t(y)]; };
        auto source = [&](int64_t y) { return y < 0 ? nullptr : sources[size_t(y)]; };
        size_t sampled = 0;
        for (int64_t j = 0; j < H; ++j) {
            CanvasRowSource& from = plan[size_t(j)];
            const auto sameSource = [&](const auto& overlap) { return unchanged(overlap.first); };
            const int64_t nearest = smooth ? -1 : nearestRows[size_t(j)];
            if (smooth && f > 0 && std::ranges::all_of(rows[size_t(j)].overlaps, sameSource))
                from = CanvasRowSource::previous;
            else if (smooth)
                from = rows[size_t(j)].overlaps.empty() ? CanvasRowSource::clear : CanvasRowSource::made;
            else if (j > 0 && source(nearest) == source(nearestRows[size_t(j - 1)]))
                from = CanvasRowSource::above;
            else if (f > 0 && (nearest < 0 || unchanged(nearest)))
                from = CanvasRowSource::previous;
            else
                from = nearest < 0 ? CanvasRowSource::clear : CanvasRowSource::made;
            sampled += from == CanvasRowSource::made;
        }
        made.start(sampled);
        std::vector<SourcePixels::Row> current;
        current.reserve(size_t(H));
        for (int64_t j = 0; j < H; ++j) {
            if (stop.stop_requested())
                return std::nullopt;
            switch (plan[size_t(j)]) {
            case CanvasRowSource::above: current.push_back(current.back()); continue;
            case CanvasRowSource::previous: current.push_back(previous[size_t(j)]); continue;
            case CanvasRowSource::clear: current.push_back(made.flat(SourceColour::clear())); continue;
            case CanvasRowSource::made: break;
            }
            SourceColour* out = made.next();
            if (smooth) {
                for (int64_t i = 0; i < W; ++i)
                    out[i] = smoothPixel(frame.pixels, w, columns[size_t(i)], rows[size_t(j)]);
            } else {
                const SourceColour* line = sources[size_t(nearestRows[size_t(j)])];
                for (int64_t i = 0; i < W; ++i) {
                    const int64_t c = nearestColumns[size_t(i)];
                    out[i] = c < 0 ? SourceColour::clear() : line[c];
                }
            }
            current.push_back(made.keep());
        }
        made.finish(current);
        result.frames.push_back({ SourcePixels(W, current), frame.delay });
        previous = std::move(current);
        std::swap(previousSources, sources);
    }
    return result;
}

} // namespace pixmoor
