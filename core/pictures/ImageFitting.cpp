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

// The mapping of every frame, and what the frame fitted last left behind to
// be shared by the next one.
struct FrameFitting::State {
    CanvasFormat format;
    int64_t w = 0, h = 0;
    bool smooth = false;
    std::vector<Span> columns, rows;
    std::vector<int64_t> nearestColumns, nearestRows;
    RowMaker made;
    size_t frames = 0; // fitted so far
    // The frame before's source, held so that its row buffers (compared by
    // address) cannot be freed and their addresses given to new rows.
    SourcePixels previousSource;
    std::vector<const SourceColour*> previousSources, sources;
    std::vector<SourcePixels::Row> previous;
    std::vector<CanvasRowSource> plan;

    explicit State(const CanvasFormat& format)
        : format(format)
        , made(format.width)
    {
    }
};

FrameFitting::FrameFitting(
    int64_t width, int64_t height, const CanvasFormat& format, ImagePlacement placement, ImageScaling scaling)
    : m_state(std::make_unique<State>(format))
{
    State& s = *m_state;
    const int64_t W = format.width, H = format.height, w = width, h = height;
    s.w = w;
    s.h = h;
    if (w <= 0 || h <= 0)
        return;
    const double a = format.pixelAspect();
    const double rx = a * double(W) / double(w), ry = double(H) / double(h);
    double scale = 1, ox = 0, oy = 0;
    if (placement != ImagePlacement::actualSize) {
        scale = placement == ImagePlacement::fit ? std::min(rx, ry) : std::max(rx, ry);
        ox = (a * double(W) - scale * double(w)) / 2;
        oy = (double(H) - scale * double(h)) / 2;
    }
    s.smooth = scaling == ImageScaling::smooth;
    // Smooth sampling weighs every source pixel a canvas pixel covers;
    // nearest sampling takes the one under its centre.
    if (s.smooth) {
        s.columns = spans(W, a, ox, scale, w);
        s.rows = spans(H, 1, oy, scale, h);
    } else {
        s.nearestColumns = nearestSources(W, a, ox, scale, w);
        s.nearestRows = nearestSources(H, 1, oy, scale, h);
    }
    s.previousSources.assign(size_t(h), nullptr);
    s.sources.assign(size_t(h), nullptr);
    s.plan.resize(size_t(H));
}

FrameFitting::~FrameFitting() = default;
FrameFitting::FrameFitting(FrameFitting&&) noexcept = default;
FrameFitting& FrameFitting::operator=(FrameFitting&&) noexcept = default;

std::optional<SourceImage::Frame> FrameFitting::next(const SourceImage::Frame& frame, std::stop_token stop)
{
    State& s = *m_state;
    const int64_t W = s.format.width, H = s.format.height, w = s.w, h = s.h;
    if (w <= 0 || h <= 0) {
        // Nothing to show: every frame is see-through, every row the one clear row.
        const SourcePixels::Row row = s.made.flat(SourceColour::clear());
        ++s.frames;
        return SourceImage::Frame { SourcePixels(W, std::vector<SourcePixels::Row>(size_t(H), row)), frame.delay };
    }
    const bool smooth = s.smooth;
    const size_t f = s.frames;

    // The same source rows give the same canvas row, as the mapping is the
    // same for every frame: a canvas row whose source rows are the very
    // buffers the frame before had there is that frame's canvas row, and
    // under nearest sampling neighbouring canvas rows over one source row
    // buffer (one row, or rows of one colour) are one row. Source row
    // buffers are never changed while the picture lives, so the same address
    // is the same colours. The rows a frame samples are counted first, for
    // the one buffer that holds them.
    for (int64_t y = 0; y < h; ++y)
        s.sources[size_t(y)] = frame.pixels.row(y, w);
    auto unchanged = [&](int64_t y) { return f > 0 && s.sources[size_t(y)] == s.previousSources[size_t(y)]; };
    auto source = [&](int64_t y) { return y < 0 ? nullptr : s.sources[size_t(y)]; };
    size_t sampled = 0;
    for (int64_t j = 0; j < H; ++j) {
        CanvasRowSource& from = s.plan[size_t(j)];
        const auto sameSource = [&](const auto& overlap) { return unchanged(overlap.first); };
        const int64_t nearest = smooth ? -1 : s.nearestRows[size_t(j)];
        if (smooth && f > 0 && std::ranges::all_of(s.rows[size_t(j)].overlaps, sameSource))
            from = CanvasRowSource::previous;
        else if (smooth)
            from = s.rows[size_t(j)].overlaps.empty() ? CanvasRowSource::clear : CanvasRowSource::made;
        else if (j > 0 && source(nearest) == source(s.nearestRows[size_t(j - 1)]))
            from = CanvasRowSource::above;
        else if (f > 0 && (nearest < 0 || unchanged(nearest)))
            from = CanvasRowSource::previous;
        else
            from = nearest < 0 ? CanvasRowSource::clear : CanvasRowSource::made;
        sampled += from == CanvasRowSource::made;
    }
    s.made.start(sampled);
    std::vector<SourcePixels::Row> current;
    current.reserve(size_t(H));
    for (int64_t j = 0; j < H; ++j) {
        if (stop.stop_requested())
            return std::nullopt;
        switch (s.plan[size_t(j)]) {
        case CanvasRowSource::above: current.push_back(current.back()); continue;
        case CanvasRowSource::previous: current.push_back(s.previous[size_t(j)]); continue;
        case CanvasRowSource::clear: current.push_back(s.made.flat(SourceColour::clear())); continue;
        case CanvasRowSource::made: break;
        }
        SourceColour* out = s.made.next();
        if (smooth) {
            for (int64_t i = 0; i < W; ++i)
                out[i] = smoothPixel(frame.pixels, w, s.columns[size_t(i)], s.rows[size_t(j)]);
        } else {
            const SourceColour* line = s.sources[size_t(s.nearestRows[size_t(j)])];
            for (int64_t i = 0; i < W; ++i) {
                const int64_t c = s.nearestColumns[size_t(i)];
                out[i] = c < 0 ? SourceColour::clear() : line[c];
            }
        }
        current.push_back(s.made.keep());
    }
    s.made.finish(current);
    SourceImage::Frame result { SourcePixels(W, current), frame.delay };
    s.previous = std::move(current);
    std::swap(s.previousSources, s.sources);
    s.previousSource = frame.pixels;
    ++s.frames;
    return result;
}

std::optional<SourceImage> fitted(const SourceImage& image, const CanvasFormat& format, ImagePlacement placement,
    ImageScaling scaling, std::stop_token stop)
{
    SourceImage result;
    result.width = format.width;
    result.height = format.height;
    result.frames.reserve(image.frames.size());
    FrameFitting fitting(image.width, image.height, format, placement, scaling);
    for (const SourceImage::Frame& frame : image.frames) {
        auto made = fitting.next(frame, stop);
        if (!made)
            return std::nullopt;
        result.frames.push_back(std::move(*made));
    }
    return result;
}

} // namespace pixmoor
