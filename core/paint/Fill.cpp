// Flood fill, and painting a set of pixels in a fill style: the common end of
// the flood fill and the filled shapes. A set of pixels is held as a byte mask
// (one byte a pixel) and painted in row order, run by run, so a fill of the
// whole canvas needs neither point lists nor sorting.
#include "paint/Fill.hpp"

#include "paint/BrushStamp.hpp"
#include "paint/FillSettings.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/PerspectiveProjection.hpp"
#include "paint/PixelBrush.hpp"
#include "paint/PixelWriter.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

namespace pixmoor {

namespace {

// ---- Scans eight bytes a step ------------------------------------------------------

static_assert(std::endian::native == std::endian::little, "the scans below read the first byte as the lowest");

constexpr uint64_t everyByte = 0x0101010101010101ull;

uint64_t word(const uint8_t* bytes)
{
    uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The high bit of each zero byte of `value`, exact up to the first zero byte
// (which is all the scans below look at).
uint64_t zeroBytes(uint64_t value)
{
    return (value - everyByte) & ~value & (everyByte << 7);
}

// A flood scan of one row: a pixel is open when it holds the target colour
// and the mask does not hold it yet (mask bytes are 0 or 1).
struct OpenPixels {
    const uint8_t* row;
    const uint8_t* mask;
    uint64_t targets; // the target byte in every byte

    bool open(int64_t x) const { return row[x] == uint8_t(targets) && !mask[x]; }
    // Nonzero bytes where the pixel is not open.
    uint64_t closedBytes(int64_t x) const { return (word(row + x) ^ targets) | word(mask + x); }

    // The first pixel of [from, limit) that is not open, or limit.
    int64_t firstClosed(int64_t from, int64_t limit) const
    {
        int64_t x = from;
        for (; x + 8 <= limit; x += 8)
            if (const uint64_t closed = closedBytes(x))
                return x + std::countr_zero(closed) / 8;
        while (x < limit && open(x))
            ++x;
        return x;
    }
    // The first open pixel of [from, limit), or limit.
    int64_t firstOpen(int64_t from, int64_t limit) const
    {
        int64_t x = from;
        for (; x + 8 <= limit; x += 8)
            if (const uint64_t opened = zeroBytes(closedBytes(x)))
                return x + std::countr_zero(opened) / 8;
        while (x < limit && !open(x))
            ++x;
        return x;
    }
    // The last pixel before `before` that is not open, or -1.
    int64_t lastClosed(int64_t before) const
    {
        int64_t x = before;
        for (; x >= 8; x -= 8)
            if (const uint64_t closed = closedBytes(x - 8))
                return x - 8 + (63 - std::countl_zero(closed)) / 8;
        while (x > 0 && open(x - 1))
            --x;
        return x - 1;
    }
};

// A set of canvas pixels: a byte per pixel over a rectangle of the canvas
// (1: in the set), with the bounding box of the set inside it.
class FillRegion {
public:
    FillRegion() = default;
    FillRegion(int64_t left, int64_t top, int64_t width, int64_t height)
        : m_left(left)
        , m_top(top)
        , m_stride(width)
        , m_bytes(size_t(width * height), 0)
    {
    }

    bool empty() const { return m_maxX < m_minX; }
    int64_t minX() const { return m_minX; }
    int64_t maxX() const { return m_maxX; }
    int64_t minY() const { return m_minY; }
    int64_t maxY() const { return m_maxY; }

    uint8_t* row(int64_t y) { return m_bytes.data() + (y - m_top) * m_stride - m_left; }
    const uint8_t* row(int64_t y) const { return m_bytes.data() + (y - m_top) * m_stride - m_left; }
    void include(int64_t x0, int64_t x1, int64_t y)
    {
        m_minX = std::min(m_minX, x0), m_maxX = std::max(m_maxX, x1);
        m_minY = std::min(m_minY, y), m_maxY = std::max(m_maxY, y);
    }

    // Calls visit(y, x0, x1) for each run of pixels of the set, row by row,
    // left to right.
    template <typename Visit> void forEachRun(Visit visit) const
    {
        for (int64_t y = m_minY; y <= m_maxY; ++y) {
            const uint8_t* r = row(y);
            int64_t x = m_minX;
            while (x <= m_maxX) {
                const void* found = std::memchr(r + x, 1, size_t(m_maxX - x + 1));
                if (!found)
                    break;
                const int64_t start = static_cast<const uint8_t*>(found) - r;
                const int64_t end = runEnd(r, start, m_maxX);
                visit(y, start, end);
                x = end + 1;
            }
        }
    }
    template <typename Visit> void forEachPixel(Visit visit) const
    {
        forEachRun([&](int64_t y, int64_t x0, int64_t x1) {
            for (int64_t x = x0; x <= x1; ++x)
                visit(x, y);
        });
    }

private:
    // The last x of the run of set bytes of `r` from `start` (set) to at most `last`.
    static int64_t runEnd(const uint8_t* r, int64_t start, int64_t last)
    {
        int64_t x = start + 1;
        for (; x + 8 <= last + 1; x += 8)
            if (const uint64_t unset = word(r + x) ^ everyByte)
                return x + std::countr_zero(unset) / 8 - 1;
        while (x <= last && r[x])
            ++x;
        return x - 1;
    }

    int64_t m_left = 0, m_top = 0, m_stride = 0;
    std::vector<uint8_t> m_bytes;
    int64_t m_minX = INT64_MAX, m_maxX = INT64_MIN, m_minY = INT64_MAX, m_maxY = INT64_MIN;
};

// The kept points as a region: off-canvas points dropped, repeats merged
// (painting a pixel twice with the same colour changes nothing).
FillRegion regionOfPoints(const PixelDocument& document, std::span<const PixelPoint> points)
{
    int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
    for (const PixelPoint& p : points)
        if (document.contains(p)) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    if (maxX < minX)
        return {};
    FillRegion region(minX, minY, maxX - minX + 1, maxY - minY + 1);
    for (const PixelPoint& p : points)
        if (document.contains(p)) {
            region.row(p.y)[p.x] = 1;
            region.include(p.x, p.x, p.y);
        }
    return region;
}

// The flood region around `at` as a canvas-sized mask, found span by span: each
// seed grows into the whole run of its row, and the rows above and below are
// searched for the runs it touches.
FillRegion floodMask(const PixelDocument& document, PixelPoint at)
{
    const int64_t w = document.format.width, h = document.format.height;
    const SharedBytes& bytes = document.frame().pixels;
    if (!document.contains(at) || bytes.size() != size_t(w * h))
        return {};
    const uint8_t* pixels = bytes.data();
    const uint8_t target = pixels[at.y * w + at.x];
    FillRegion region(0, 0, w, h);
    // Canvases hold at most 4096 × 4096 pixels, so a position fits 32 bits.
    std::vector<uint32_t> seeds { uint32_t(at.y * w + at.x) };
    const uint64_t targets = target * everyByte;
    while (!seeds.empty()) {
        const int64_t position = seeds.back();
        seeds.pop_back();
        const int64_t y = position / w, x = position % w;
        uint8_t* mask = region.row(y);
        if (mask[x])
            continue;
        const OpenPixels line { pixels + y * w, mask, targets };
        const int64_t left = line.lastClosed(x) + 1;
        const int64_t right = line.firstClosed(x + 1, w) - 1;
        std::memset(mask + left, 1, size_t(right - left + 1));
        region.include(left, right, y);
        // A seed at the start of each open run of the rows above and below that the run touches.
        for (int64_t ny : { y - 1, y + 1 }) {
            if (ny < 0 || ny >= h)
                continue;
            const OpenPixels next { pixels + ny * w, region.row(ny), targets };
            for (int64_t nx = next.firstOpen(left, right + 1); nx <= right;
                 nx = next.firstOpen(next.firstClosed(nx + 1, right + 1), right + 1))
                seeds.push_back(uint32_t(ny * w + nx));
        }
    }
    return region;
}

// ---- Pattern and gradient colours ----------------------------------------------

constexpr std::array<std::array<int, 4>, 4> bayer { {
    { 0, 8, 2, 10 },
    { 12, 4, 14, 6 },
    { 3, 11, 1, 9 },
    { 15, 7, 13, 5 },
} };

// The 256 colours from B (entry 0) to F (entry 255): each the document colour
// nearest the weighted mix of the two, the lowest index on ties.
std::array<uint8_t, 256> gradientRamp(const PixelDocument& document, uint8_t foreground, uint8_t background)
{
    const auto& palette = document.palette;
    auto component = [&](uint8_t index, int c) -> int64_t {
        if (index >= palette.size())
            return 0;
        const NextColour& colour = palette[index];
        return c == 0 ? colour.red() : c == 1 ? colour.green() : colour.blue();
    };
    std::array<uint8_t, 256> ramp {};
    ramp[0] = background;
    ramp[255] = foreground;
    const size_t count = std::min<size_t>(palette.size(), 256);
    for (int64_t k = 1; k < 255; ++k) {
        std::array<int64_t, 3> mix {};
        for (int c = 0; c < 3; ++c)
            mix[size_t(c)] = (255 - k) * component(background, c) + k * component(foreground, c);
        int64_t best = INT64_MAX;
        for (size_t i = 0; i < count; ++i) {
            int64_t d = 0;
            for (int c = 0; c < 3; ++c) {
                const int64_t diff = 255 * component(uint8_t(i), c) - mix[size_t(c)];
                d += diff * diff;
            }
            if (d < best) {
                best = d;
                ramp[size_t(k)] = uint8_t(i);
            }
        }
    }
    return ramp;
}

// t of a pixel for the gradient over the region's box, reversed and clamped.
class GradientShape {
public:
    GradientShape(const FillRegion& region, const FillSettings& fill, const CanvasFormat& format)
        : m_direction(fill.direction)
        , m_reverse(fill.reverse)
        , m_minX(double(region.minX()))
        , m_minY(double(region.minY()))
        , m_spanX(double(std::max<int64_t>(region.maxX() - region.minX(), 1)))
        , m_spanY(double(std::max<int64_t>(region.maxY() - region.minY(), 1)))
        , m_aspect(format.pixelAspect())
        , m_cx((double(region.minX()) + double(region.maxX())) / 2)
        , m_cy((double(region.minY()) + double(region.maxY())) / 2)
        , m_radius(std::max(std::hypot(m_aspect * double(region.maxX() - region.minX()) / 2,
                                double(region.maxY() - region.minY()) / 2),
              1.0))
    {
    }

    double t(int64_t x, int64_t y) const
    {
        double t = 0;
        switch (m_direction) {
        case GradientDirection::horizontal: t = (double(x) - m_minX) / m_spanX; break;
        case GradientDirection::vertical: t = (double(y) - m_minY) / m_spanY; break;
        case GradientDirection::radial:
            t = std::hypot((double(x) - m_cx) * m_aspect, double(y) - m_cy) / m_radius;
            break;
        }
        if (m_reverse)
            t = 1 - t;
        if (std::isnan(t))
            return 0;
        return std::clamp(t, 0.0, 1.0);
    }

private:
    GradientDirection m_direction;
    bool m_reverse;
    double m_minX, m_minY, m_spanX, m_spanY, m_aspect, m_cx, m_cy, m_radius;
};

// What a pixel of a pattern or gradient gets: nothing, or a writer key (a
// colour index in the modes without attributes; 1 ink, 0 paper otherwise).
constexpr int skip = -1;

// Writers made on first use, one per key, all writing the same frame.
class KeyedWriters {
public:
    KeyedWriters(PixelDocument& document, const PaintSettings& settings, bool attributes)
        : m_document(document)
        , m_settings(settings)
        , m_attributes(attributes)
        , m_writers(256)
    {
    }

    PixelWriter& operator[](int key)
    {
        std::optional<PixelWriter>& writer = m_writers[size_t(key)];
        if (!writer) {
            if (m_attributes)
                m_settings.paperBit = key == 0;
            else
                m_settings.index = uint8_t(key);
            writer.emplace(m_document, m_settings); // reads the settings now, never later
        }
        return *writer;
    }

private:
    PixelDocument& m_document;
    PaintSettings m_settings;
    bool m_attributes;
    std::vector<std::optional<PixelWriter>> m_writers;
};

void paintColours(
    PixelDocument& document, const FillRegion& region, const PaintSettings& pixelSettings, const FillSettings& fill)
{
    const bool symmetric = pixelSettings.symmetry.mode != SymmetryMode::off;
    if (fill.style == FillStyle::solid || fill.style.usesBrush()) {
        PixelWriter writer(document, pixelSettings);
        if (symmetric)
            region.forEachPixel([&](int64_t x, int64_t y) { writer.write(x, y); });
        else
            region.forEachRun([&](int64_t y, int64_t x0, int64_t x1) { writer.writeRun(y, x0, x1); });
        return;
    }

    const TargetMode mode = document.mode();
    const bool attributes = mode.usesAttributes();
    const int64_t n = mode.colourCount();
    const int foreground = attributes ? 1 : int(pixelSettings.index % n);
    const int background = attributes ? 0 : int(fill.backgroundIndex % n);
    auto painted = [&](bool isForeground) {
        if (!attributes)
            return isForeground ? foreground : background;
        return pixelSettings.keepsSpectrumPixel(isForeground) ? skip : (isForeground ? 1 : 0);
    };

    std::function<int(int64_t, int64_t)> key;
    if (fill.style == FillStyle::pattern) {
        const int64_t s = std::clamp<int64_t>(fill.patternScale, 1, 8);
        const bool dropBackground
            = fill.transparentBackground && (!attributes || !(pixelSettings.writePaper && !pixelSettings.writeInk));
        const int fore = painted(true), back = dropBackground ? skip : painted(false);
        key = [=, pattern = fill.pattern](int64_t x, int64_t y) {
            const int64_t px = x / s, py = y / s;
            bool isForeground = false;
            switch (pattern) {
            case FillPattern::checker: isForeground = (px + py) % 2 == 0; break;
            case FillPattern::stripes: isForeground = px % 2 == 0; break;
            case FillPattern::dots: isForeground = px % 4 == 0 && py % 4 == 0; break;
            }
            return isForeground ? fore : back;
        };
    } else {
        const GradientShape shape(region, fill, document.format);
        if (!attributes && !fill.dither) {
            const auto ramp = gradientRamp(document, uint8_t(foreground), uint8_t(background));
            key = [=](int64_t x, int64_t y) { return int(ramp[size_t(std::round(shape.t(x, y) * 255))]); };
        } else {
            const int fore = painted(true), back = painted(false);
            key = [=](int64_t x, int64_t y) {
                const double threshold = (bayer[size_t(y & 3)][size_t(x & 3)] + 0.5) / 16;
                return threshold < shape.t(x, y) ? fore : back;
            };
        }
    }

    KeyedWriters writers(document, pixelSettings, attributes);
    region.forEachPixel([&](int64_t x, int64_t y) {
        const int k = key(x, y);
        if (k == skip)
            return;
        if (symmetric)
            writers[k].write(x, y);
        else
            writers[k].writeWithoutCopies(x, y);
    });
}

// ---- Brush fills -----------------------------------------------------------------

// The distance between two Spectrum colours (colour number 0...7, BRIGHT).
int64_t spectrumDistance(uint8_t a, bool brightA, uint8_t b, bool brightB)
{
    auto channel = [](uint8_t colour, bool bright, int bit) -> int64_t {
        return (colour >> bit) & 1 ? (bright ? 255 : 205) : 0;
    };
    int64_t d = 0;
    for (int bit : { 1, 2, 0 }) { // red, green, blue
        const int64_t diff = channel(a, brightA, bit) - channel(b, brightB, bit);
        d += diff * diff;
    }
    return d;
}

struct CellWrite {
    uint32_t target; // canvas position
    uint32_t brushPixel;
};

// Attribute modes: each cell takes the brush attribute most of its writes
// carry (the first met on a tie), as the write switches allow.
void writeAttributeCells(
    PixelDocument& document, const PixelBrush& brush, const PaintSettings& settings, std::vector<CellWrite>& writes)
{
    const int64_t width = document.width();
    const CanvasFormat& format = document.format;
    auto cellOf = [&](uint32_t target) {
        return format.cellIndex({ int64_t(target) % width, int64_t(target) / width });
    };
    auto attributeOf = [&](uint32_t p) { return brush.attribute(int64_t(p) % brush.width, int64_t(p) / brush.width); };
    // A stable grouping by cell keeps each cell's writes in list order.
    const int64_t cellCount = format.cellCount();
    std::vector<uint32_t> starts(size_t(cellCount) + 1, 0);
    for (const CellWrite& w : writes)
        ++starts[size_t(cellOf(w.target)) + 1];
    for (size_t c = 1; c < starts.size(); ++c)
        starts[c] += starts[c - 1];
    std::vector<CellWrite> grouped(writes.size());
    {
        std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
        for (const CellWrite& w : writes)
            grouped[next[size_t(cellOf(w.target))]++] = w;
    }
    writes.clear();
    writes.shrink_to_fit();

    uint8_t* pixels = document.frame().pixels.mutableData();
    uint8_t* cells = document.frame().attributes.mutableData();
    std::array<uint32_t, 256> counts {};
    std::array<uint32_t, 256> firstSeen {};
    for (int64_t cell = 0; cell < cellCount; ++cell) {
        const uint32_t begin = starts[size_t(cell)], end = starts[size_t(cell) + 1];
        if (begin == end)
            continue;
        uint8_t k = attributeOf(grouped[begin].brushPixel);
        counts.fill(0);
        for (uint32_t i = begin; i < end; ++i) {
            const uint8_t a = attributeOf(grouped[i].brushPixel);
            if (counts[a]++ == 0)
                firstSeen[a] = i;
            if (counts[a] > counts[k] || (counts[a] == counts[k] && firstSeen[a] < firstSeen[k]))
                k = a;
        }
        uint8_t& byte = cells[cell];
        uint8_t rebuilt = byte;
        if (settings.writeInk)
            rebuilt = uint8_t((rebuilt & ~0x07) | (k & 0x07));
        if (settings.writePaper)
            rebuilt = uint8_t((rebuilt & ~0x38) | (k & 0x38));
        if (settings.writeBright)
            rebuilt = uint8_t((rebuilt & ~0x40) | (k & 0x40));
        if (settings.writeFlash)
            rebuilt = uint8_t((rebuilt & ~0x80) | (settings.flash ? 0x80 : 0));
        byte = rebuilt;
        for (uint32_t i = begin; i < end; ++i) {
            const CellWrite& w = grouped[i];
            const uint8_t bit = brush.pixels[w.brushPixel];
            uint8_t written = bit;
            if (settings.writeInk && !settings.writePaper)
                written = 1;
            else if (settings.writePaper && !settings.writeInk)
                written = 0;
            else if (settings.writesInkAndPaper()) {
                const uint8_t a = attributeOf(w.brushPixel);
                if (a != k) {
                    const uint8_t c = bit ? (a & 7) : ((a >> 3) & 7);
                    const bool brightA = (a & 0x40) != 0, brightK = (k & 0x40) != 0;
                    const int64_t toInk = spectrumDistance(c, brightA, k & 7, brightK);
                    const int64_t toPaper = spectrumDistance(c, brightA, (k >> 3) & 7, brightK);
                    written = toInk < toPaper ? 1 : toPaper < toInk ? 0 : bit;
                }
            }
            pixels[w.target] = written;
        }
    }
}

void paintBrush(
    PixelDocument& document, const FillRegion& region, const PaintSettings& settings, const FillSettings& fill)
{
    if (!settings.customBrush)
        return;
    const PixelBrush& brush = *settings.customBrush;
    const TargetMode mode = document.mode();
    if (!brush.isValid() || !brush.isCompatible(mode))
        return;
    // The perspective style lays the brush, repeated, on the plane of the
    // settings (valid ones; whether perspective painting is on does not matter).
    std::optional<PerspectiveFrame> plane;
    if (fill.style == FillStyle::brushPerspective) {
        plane = PerspectiveFrame::make(settings.perspective, document.format);
        if (!plane)
            return;
    }
    const int64_t width = document.width(), height = document.height();
    if (document.frame().pixels.size() != size_t(width * height)
        || (mode.cellData() != TargetMode::CellData::none
            && document.frame().attributes.size() < size_t(document.format.cellCount())))
        return;

    const int64_t w = brush.width, h = brush.height;
    // brushWrap: the extent of the region on each row and in each column.
    std::vector<int64_t> rowMin, rowMax, colMin, colMax;
    if (fill.style == FillStyle::brushWrap) {
        rowMin.assign(size_t(height), INT64_MAX), rowMax.assign(size_t(height), INT64_MIN);
        colMin.assign(size_t(width), INT64_MAX), colMax.assign(size_t(width), INT64_MIN);
        region.forEachRun([&](int64_t y, int64_t x0, int64_t x1) {
            rowMin[size_t(y)] = std::min(rowMin[size_t(y)], x0);
            rowMax[size_t(y)] = std::max(rowMax[size_t(y)], x1);
            for (int64_t x = x0; x <= x1; ++x) {
                colMin[size_t(x)] = std::min(colMin[size_t(x)], y);
                colMax[size_t(x)] = std::max(colMax[size_t(x)], y);
            }
        });
    }
    auto brushPixel = [&](int64_t x, int64_t y) -> int64_t {
        int64_t u = 0, v = 0;
        switch (fill.style) {
        case FillStyle::brushStretch:
            u = std::min((2 * (x - region.minX()) + 1) * w / (2 * (region.maxX() - region.minX() + 1)), w - 1);
            v = std::min((2 * (y - region.minY()) + 1) * h / (2 * (region.maxY() - region.minY() + 1)), h - 1);
            break;
        case FillStyle::brushWrap: {
            const int64_t r0 = rowMin[size_t(y)], r1 = rowMax[size_t(y)];
            const int64_t c0 = colMin[size_t(x)], c1 = colMax[size_t(x)];
            u = std::min(w * (2 * (x - r0) + 1) / (2 * (r1 - r0 + 1)), w - 1);
            v = std::min(h * (2 * (y - c0) + 1) / (2 * (c1 - c0 + 1)), h - 1);
            break;
        }
        case FillStyle::brushPerspective: {
            // -1: the pixel centre shows no point of the plane.
            const auto q = plane->unproject({ double(x) + 0.5, double(y) + 0.5 });
            if (!q)
                return -1;
            const double scale = settings.perspective.brushScale;
            const PixelPoint anchor = brush.handle();
            // Whole brush pixels on the plane, wrapped into the brush (the
            // double remainder is exact however far the plane point lies).
            auto wrapped = [](double position, int64_t size) {
                const double r = std::fmod(std::floor(position), double(size));
                return int64_t(r < 0 ? r + double(size) : r);
            };
            u = wrapped(q->x / (plane->aspect * scale) + double(anchor.x) + 0.5, w);
            v = wrapped(q->y / scale + double(anchor.y) + 0.5, h);
            break;
        }
        default: // brushTile
            u = x % w;
            v = y % h;
            break;
        }
        return u + w * v;
    };

    const bool attributes = mode.usesAttributes();
    const bool skipsTransparent = !fill.brushOpaque && brush.transparentIndex.has_value();
    const SymmetryCopier copier(settings.symmetry, document.format);
    const bool symmetric = copier.mode() != SymmetryMode::off;
    // With symmetry the first claim of a canvas pixel wins.
    std::vector<uint8_t> claimed(symmetric ? size_t(width * height) : 0, 0);
    BrushColourMaps maps(document, brush, true);
    std::vector<CellWrite> cellWrites;
    uint8_t* pixels = attributes ? nullptr : document.frame().pixels.mutableData();
    auto emit = [&](PixelPoint q, int64_t p) {
        if (attributes)
            cellWrites.push_back({ uint32_t(q.y * width + q.x), uint32_t(p) });
        else
            pixels[q.y * width + q.x] = document.storedColourIndex(maps.colour(brush.pixels[size_t(p)], q));
    };
    std::vector<PixelPoint> copies;
    region.forEachPixel([&](int64_t x, int64_t y) {
        const int64_t p = brushPixel(x, y);
        if (p < 0)
            return;
        const int64_t bx = p % w, by = p / w;
        if (!brush.includesPixel(bx, by) || (skipsTransparent && brush.isTransparent(bx, by)))
            return;
        if (attributes && settings.keepsSpectrumPixel(brush.pixels[size_t(p)] == 1))
            return;
        if (!symmetric) {
            emit({ x, y }, p);
            return;
        }
        copies.clear();
        copier.appendPixels({ x, y }, copies);
        for (const PixelPoint& q : copies) {
            if (!document.contains(q))
                continue;
            uint8_t& claim = claimed[size_t(q.y * width + q.x)];
            if (claim)
                continue;
            claim = 1;
            emit(q, p);
        }
    });
    if (attributes && !cellWrites.empty())
        writeAttributeCells(document, brush, settings, cellWrites);
}

void paintRegion(
    PixelDocument& document, const FillRegion& region, const PaintSettings& settings, const FillSettings& fill)
{
    if (region.empty())
        return;
    if (fill.style.usesBrush()) {
        paintBrush(document, region, settings, fill);
        return;
    }
    // Each pixel is painted as paint() would paint it with a one-pixel plain
    // brush in the "colour" mode: a write of the pixel and its symmetry copies.
    paintColours(document, region, settings.onePixelColour(), fill);
}

} // namespace

std::vector<PixelPoint> floodRegion(const PixelDocument& document, PixelPoint at)
{
    if (!document.contains(at))
        return {};
    const int64_t w = document.format.width, h = document.format.height;
    const SharedBytes& pixels = document.frame().pixels;
    if (pixels.size() != size_t(w * h))
        return {};
    // The stored byte decides: ink or paper bit in the attribute modes, the
    // nibble (whatever the palette offset) in the 4-bit modes.
    const uint8_t target = pixels[size_t(at.y * w + at.x)];
    std::vector<uint8_t> visited(size_t(w * h), 0);
    std::vector<int64_t> queue;
    std::vector<PixelPoint> region;
    queue.push_back(at.y * w + at.x);
    visited[size_t(queue.front())] = 1;
    auto enqueue = [&](int64_t position) {
        if (!visited[size_t(position)]) {
            visited[size_t(position)] = 1;
            queue.push_back(position);
        }
    };
    for (size_t head = 0; head < queue.size(); ++head) {
        const int64_t position = queue[head];
        if (pixels[size_t(position)] != target)
            continue;
        const int64_t x = position % w, y = position / w;
        region.push_back({ x, y });
        if (x > 0)
            enqueue(position - 1);
        if (x + 1 < w)
            enqueue(position + 1);
        if (y > 0)
            enqueue(position - w);
        if (y + 1 < h)
            enqueue(position + w);
    }
    return region;
}

void fill(PixelDocument& document, PixelPoint at, const PaintSettings& settings, const FillSettings& fill)
{
    // The same pixels as floodRegion() gives, found and painted as a mask.
    paintRegion(document, floodMask(document, at), settings, fill);
}

void fillPixels(PixelDocument& document, std::span<const PixelPoint> points, const PaintSettings& settings,
    const FillSettings& fill)
{
    paintRegion(document, regionOfPoints(document, points), settings, fill);
}

} // namespace pixmoor
