// Shapes: the filled rectangle, ellipses and circles, the quadratic curve and
// polygons. When the settings antialias, outlines and curves are swept into a
// coverage mask and filled ellipses and polygons get covered edges.
#include "paint/Shapes.hpp"

#include "paint/Antialiasing.hpp"
#include "paint/Fill.hpp"
#include "paint/FillSettings.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Painting.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <ranges>
#include <vector>

namespace pixmoor {

namespace {

// A run of columns lo...hi of one row; empty when lo > hi.
struct EllipseSpan {
    int64_t lo = 1;
    int64_t hi = 0;

    bool empty() const { return lo > hi; }
};

// The pixels of the ellipse inscribed in a box, by rows. Every inside test is
// the one inequality, so a pixel's membership never depends on which row or
// neighbour asks.
class EllipseRows {
public:
    EllipseRows(PixelPoint from, PixelPoint to)
        : m_minX(std::min(from.x, to.x))
        , m_maxX(std::max(from.x, to.x))
        , m_minY(std::min(from.y, to.y))
        , m_maxY(std::max(from.y, to.y))
        , m_cx((double(from.x) + double(to.x)) / 2)
        , m_cy((double(from.y) + double(to.y)) / 2)
        , m_rx(double(m_maxX - m_minX + 1) / 2)
        , m_ry(double(m_maxY - m_minY + 1) / 2)
    {
    }

    bool inside(int64_t x, int64_t y) const
    {
        if (x < m_minX || x > m_maxX || y < m_minY || y > m_maxY)
            return false;
        const double u = (double(x) - m_cx) / m_rx, v = (double(y) - m_cy) / m_ry;
        return u * u + v * v <= 1;
    }

    // The inside pixels of row y (the inside of a row is one run, as the test
    // grows with the distance from the centre). The run is estimated from the
    // closed form and then settled by the test itself.
    EllipseSpan row(int64_t y) const
    {
        if (y < m_minY || y > m_maxY)
            return {};
        const double v = (double(y) - m_cy) / m_ry;
        const double rest = 1 - v * v;
        if (rest < 0)
            return {};
        const double half = m_rx * std::sqrt(rest);
        EllipseSpan s { std::clamp(int64_t(std::ceil(m_cx - half)), m_minX, m_maxX),
            std::clamp(int64_t(std::floor(m_cx + half)), m_minX, m_maxX) };
        while (s.lo > m_minX && inside(s.lo - 1, y))
            --s.lo;
        while (s.lo <= s.hi && !inside(s.lo, y))
            ++s.lo;
        while (s.hi < m_maxX && inside(s.hi + 1, y))
            ++s.hi;
        while (s.hi >= s.lo && !inside(s.hi, y))
            --s.hi;
        return s;
    }

    int64_t minX() const { return m_minX; }
    int64_t maxX() const { return m_maxX; }
    int64_t minY() const { return m_minY; }
    int64_t maxY() const { return m_maxY; }
    double cx() const { return m_cx; }
    double cy() const { return m_cy; }
    double rx() const { return m_rx; }
    double ry() const { return m_ry; }

private:
    int64_t m_minX, m_maxX, m_minY, m_maxY;
    double m_cx, m_cy, m_rx, m_ry;
};

// The outline of an ellipse in scan order: the inside pixels on the canvas
// with a left, right, upper or lower neighbour outside. Neighbours off the
// canvas are judged by the same test, so the canvas border draws no edge.
std::vector<PixelPoint> ellipseOutline(const EllipseRows& ellipse, int64_t width, int64_t height)
{
    std::vector<PixelPoint> outline;
    const int64_t top = std::max<int64_t>(ellipse.minY(), 0), bottom = std::min(ellipse.maxY(), height - 1);
    if (top > bottom || std::max<int64_t>(ellipse.minX(), 0) > std::min(ellipse.maxX(), width - 1))
        return outline;
    EllipseSpan above = ellipse.row(top - 1), here = ellipse.row(top);
    for (int64_t y = top; y <= bottom; ++y) {
        const EllipseSpan below = ellipse.row(y + 1);
        if (!here.empty()) {
            // The pixels whose four neighbours are all inside form one run:
            // inside the row's ends and within the rows above and below.
            const int64_t innerLo = std::max({ here.lo + 1, above.lo, below.lo });
            const int64_t innerHi = std::min({ here.hi - 1, above.hi, below.hi });
            const int64_t first = std::max<int64_t>(here.lo, 0), last = std::min(here.hi, width - 1);
            for (int64_t x = first; x <= last; ++x) {
                if (x >= innerLo && x <= innerHi) {
                    x = innerHi;
                    continue;
                }
                outline.push_back({ x, y });
            }
        }
        above = here;
        here = below;
    }
    return outline;
}

// The outline stamped pixel by pixel. Pixel effects read what they drag, so
// their stamps follow the ring by angle (on screen) from one to the next;
// every other mode stamps in scan order with the phase counting up.
void paintEllipseOutline(PixelDocument& document, const EllipseRows& ellipse, const PaintSettings& settings)
{
    std::vector<PixelPoint> outline = ellipseOutline(ellipse, document.format.width, document.format.height);
    if (!settings.paintMode.isPixelEffect()) {
        for (size_t k = 0; k < outline.size(); ++k)
            paint(document, outline[k], settings, int64_t(k));
        return;
    }
    const double aspect = document.format.pixelAspect();
    std::vector<std::pair<double, PixelPoint>> ring;
    ring.reserve(outline.size());
    for (const PixelPoint& p : outline)
        ring.emplace_back(std::atan2(double(p.y) - ellipse.cy(), (double(p.x) - ellipse.cx()) * aspect), p);
    std::ranges::stable_sort(ring, {}, &std::pair<double, PixelPoint>::first);
    for (size_t k = 0; k < ring.size(); ++k)
        paint(document, ring[k].second, settings, 0, k == 0 ? std::nullopt : std::optional(ring[k - 1].second));
}

// A set of pixels inside a clipped box, gathered in a byte mask so each pixel
// is listed once, and listed row by row.
class PixelSet {
public:
    PixelSet(int64_t left, int64_t top, int64_t right, int64_t bottom)
        : m_left(left)
        , m_top(top)
        , m_width(std::max<int64_t>(right - left + 1, 0))
        , m_height(std::max<int64_t>(bottom - top + 1, 0))
        , m_mask(size_t(m_width * m_height), 0)
    {
    }

    void insert(PixelPoint p)
    {
        const int64_t x = p.x - m_left, y = p.y - m_top;
        if (x >= 0 && y >= 0 && x < m_width && y < m_height)
            m_mask[size_t(y * m_width + x)] = 1;
    }
    // Columns lo...hi of row y, already clipped to the box.
    void insertRun(int64_t y, int64_t lo, int64_t hi)
    {
        if (lo > hi)
            return;
        uint8_t* row = m_mask.data() + (y - m_top) * m_width;
        std::fill(row + (lo - m_left), row + (hi - m_left) + 1, uint8_t(1));
    }

    std::vector<PixelPoint> points() const
    {
        std::vector<PixelPoint> points;
        points.reserve(size_t(std::ranges::count(m_mask, uint8_t(1))));
        for (int64_t y = 0; y < m_height; ++y)
            for (int64_t x = 0; x < m_width; ++x)
                if (m_mask[size_t(y * m_width + x)])
                    points.push_back({ x + m_left, y + m_top });
        return points;
    }

private:
    int64_t m_left, m_top, m_width, m_height;
    std::vector<uint8_t> m_mask;
};

// The antialiased outline: a ring of at least 24 points (four a pixel of
// rx + ry, at most 2^20 so an ellipse far larger than any canvas stays
// cheap) swept with the brush.
void paintCoveredEllipseOutline(PixelDocument& document, const EllipseRows& ellipse, const PaintSettings& settings)
{
    const double sum = (ellipse.rx() + ellipse.ry()) * 4;
    const int64_t n = std::clamp<int64_t>(int64_t(std::min(sum, 1048576.0)), 24, 1048576);
    CoverageMask mask(settings.antialias);
    mask.clip(coverageBounds(document, settings));
    auto ring = [&](int64_t k) {
        const double theta = 2 * std::numbers::pi * double(k) / double(n);
        return StrokePoint { ellipse.cx() + 0.5 + (ellipse.rx() - 0.5) * std::cos(theta),
            ellipse.cy() + 0.5 + (ellipse.ry() - 0.5) * std::sin(theta) };
    };
    StrokePoint previous = ring(0);
    for (int64_t k = 1; k <= n; ++k) {
        const StrokePoint next = ring(k);
        mask.addStroke(previous, next, settings.brushSize, settings.roundBrush);
        previous = next;
    }
    paintCovered(document, mask.covered(settings.index), settings);
}

// The box widened by one pixel on every side and clipped to the canvas.
std::pair<PixelPoint, PixelPoint> widenedBox(
    const PixelDocument& document, int64_t minX, int64_t minY, int64_t maxX, int64_t maxY)
{
    return { { std::max<int64_t>(minX - 1, 0), std::max<int64_t>(minY - 1, 0) },
        { std::min(maxX + 1, document.format.width - 1), std::min(maxY + 1, document.format.height - 1) } };
}

// The coverage of a filled polygon: its ring reduced (tolerance 0.75), with
// vertices on pixel centres, sampled by the even-odd rule over the vertices'
// box widened by a pixel. Each row of sub-samples is tested against its sorted
// crossings rather than against every edge.
CoverageMask polygonCoverage(
    const PixelDocument& document, std::span<const PixelPoint> vertices, const PaintSettings& settings)
{
    std::vector<PixelPoint> ring(vertices.begin(), vertices.end());
    ring.push_back(vertices.front());
    ring = CoverageMask::simplified(ring, 0.75);
    ring.pop_back();
    std::vector<StrokePoint> corners;
    for (const PixelPoint& p : ring)
        corners.push_back({ double(p.x) + 0.5, double(p.y) + 0.5 });

    CoverageMask mask(settings.antialias);
    const auto [minX, maxX] = std::ranges::minmax(vertices | std::views::transform(&PixelPoint::x));
    const auto [minY, maxY] = std::ranges::minmax(vertices | std::views::transform(&PixelPoint::y));
    const auto [from, to] = widenedBox(document, minX, minY, maxX, maxY);
    if (from.x > to.x || from.y > to.y)
        return mask;
    const std::vector<SampleOffset>& offsets = mask.offsets();
    const int64_t n = settings.antialias.samplesPerSide();
    const size_t count = corners.size();
    std::vector<double> crossings;
    for (int64_t y = from.y; y <= to.y; ++y) {
        std::vector<uint16_t> bits(size_t(to.x - from.x + 1), 0);
        for (int64_t i = 0; i < n; ++i) {
            const double sy = double(y) + offsets[size_t(i * n)].y;
            crossings.clear();
            for (size_t e = 0; e < count; ++e) {
                const StrokePoint a = corners[e], b = corners[(e + 1) % count];
                if ((sy >= a.y) == (sy >= b.y))
                    continue;
                crossings.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
            }
            if (crossings.empty())
                continue;
            std::ranges::sort(crossings);
            for (int64_t x = from.x; x <= to.x; ++x) {
                for (int64_t k = 0; k < n; ++k) {
                    const double sx = double(x) + offsets[size_t(i * n + k)].x;
                    // Crossings to the right of the sample: odd means inside.
                    const auto right = crossings.end() - std::ranges::upper_bound(crossings, sx);
                    if (right % 2 == 1)
                        bits[size_t(x - from.x)] |= uint16_t(1u << (i * n + k));
                }
            }
        }
        for (int64_t x = from.x; x <= to.x; ++x)
            mask.insert({ x, y }, bits[size_t(x - from.x)]);
    }
    return mask;
}

} // namespace

void filledRectangle(
    PixelDocument& document, PixelPoint from, PixelPoint to, const PaintSettings& settings, const FillSettings& fill)
{
    const int64_t left = std::max<int64_t>(std::min(from.x, to.x), 0);
    const int64_t right = std::min(std::max(from.x, to.x), document.format.width - 1);
    const int64_t top = std::max<int64_t>(std::min(from.y, to.y), 0);
    const int64_t bottom = std::min(std::max(from.y, to.y), document.format.height - 1);
    if (left > right || top > bottom)
        return;
    std::vector<PixelPoint> points;
    points.reserve(size_t((right - left + 1) * (bottom - top + 1)));
    for (int64_t y = top; y <= bottom; ++y)
        for (int64_t x = left; x <= right; ++x)
            points.push_back({ x, y });
    fillPixels(document, points, settings, fill);
}

void ellipse(PixelDocument& document, PixelPoint from, PixelPoint to, bool filled, const PaintSettings& settings,
    const FillSettings& fill)
{
    if (isFarFromCanvas(from) || isFarFromCanvas(to))
        return;
    const int64_t width = document.format.width, height = document.format.height;

    if (from.x == to.x || from.y == to.y) {
        if (!filled) {
            line(document, from, to, settings);
            return;
        }
        // The straight run between the corners; only its part on the canvas
        // can be filled.
        std::vector<PixelPoint> run;
        const int64_t lo = std::max<int64_t>(from.y == to.y ? std::min(from.x, to.x) : std::min(from.y, to.y), 0);
        const int64_t hi = std::min(
            from.y == to.y ? std::max(from.x, to.x) : std::max(from.y, to.y), (from.y == to.y ? width : height) - 1);
        for (int64_t i = lo; i <= hi; ++i)
            run.push_back(from.y == to.y ? PixelPoint { i, from.y } : PixelPoint { from.x, i });
        fillPixels(document, run, settings, fill);
        return;
    }

    const EllipseRows rows(from, to);
    if (!filled && antialiasesStroke(document, settings)) {
        paintCoveredEllipseOutline(document, rows, settings);
        return;
    }
    if (!filled) {
        paintEllipseOutline(document, rows, settings);
        return;
    }
    const int64_t top = std::max<int64_t>(rows.minY(), 0), bottom = std::min(rows.maxY(), height - 1);
    std::vector<PixelPoint> inside;
    for (int64_t y = top; y <= bottom; ++y) {
        const EllipseSpan s = rows.row(y);
        for (int64_t x = std::max<int64_t>(s.lo, 0); x <= std::min(s.hi, width - 1); ++x)
            inside.push_back({ x, y });
    }
    if (antialiasesFill(document, settings)) {
        if (top > bottom || std::max<int64_t>(rows.minX(), 0) > std::min(rows.maxX(), width - 1))
            return;
        // Sample i of pixel (x, y) sits at (x + sx_i - 0.5, y + sy_i - 0.5):
        // pixel positions here are the ellipse's integer points.
        CoverageMask mask(settings.antialias);
        const auto [boxFrom, boxTo] = widenedBox(document, rows.minX(), rows.minY(), rows.maxX(), rows.maxY());
        const double cx = rows.cx(), cy = rows.cy(), rx = rows.rx(), ry = rows.ry();
        mask.add(boxFrom, boxTo, [&](double x, double y) {
            const double u = (x - 0.5 - cx) / rx, v = (y - 0.5 - cy) / ry;
            return u * u + v * v <= 1;
        });
        fillCovered(document, inside, mask, settings, fill);
        return;
    }
    if (!inside.empty())
        fillPixels(document, inside, settings, fill);
}

void circle(PixelDocument& document, PixelPoint centre, PixelPoint edge, bool filled, const PaintSettings& settings,
    const FillSettings& fill)
{
    if (isFarFromCanvas(centre) || isFarFromCanvas(edge))
        return;
    const double aspect = document.format.pixelAspect();
    const double dx = double(edge.x - centre.x), dy = double(edge.y - centre.y);
    const int64_t ry = int64_t(std::round(std::hypot(aspect * dx, dy)));
    const int64_t rx = int64_t(std::round(double(ry) / aspect));
    ellipse(document, { centre.x - rx, centre.y - ry }, { centre.x + rx, centre.y + ry }, filled, settings, fill);
}

void curve(PixelDocument& document, PixelPoint from, PixelPoint control, PixelPoint to, const PaintSettings& settings)
{
    if (isFarFromCanvas(from) || isFarFromCanvas(control) || isFarFromCanvas(to))
        return;
    // Two samples per pixel of the control polygon's length, capped so a curve
    // costs the same however far apart its points are.
    const int64_t length = std::abs(control.x - from.x) + std::abs(control.y - from.y) + std::abs(to.x - control.x)
        + std::abs(to.y - control.y);
    const int64_t samples = std::clamp<int64_t>(2 * length, 1, 8192);
    if (antialiasesStroke(document, settings) && settings.stampSpacing <= 1) {
        // Odd brushes centred on pixel centres, even ones on pixel corners.
        const double o = CoverageMask::centreShift(settings.brushSize);
        auto at = [&](double t, int64_t a, int64_t b, int64_t c) {
            return o + (t * t * double(c) + ((1 - t) * (1 - t) * double(a) + (t * (2 * (1 - t))) * double(b)));
        };
        CoverageMask mask(settings.antialias);
        mask.clip(coverageBounds(document, settings));
        StrokePoint previous { at(0, from.x, control.x, to.x), at(0, from.y, control.y, to.y) };
        for (int64_t i = 1; i <= samples; ++i) {
            const double t = double(i) / double(samples);
            const StrokePoint next { at(t, from.x, control.x, to.x), at(t, from.y, control.y, to.y) };
            mask.addStroke(previous, next, settings.brushSize, settings.roundBrush);
            previous = next;
        }
        paintCovered(document, mask.covered(settings.index), settings);
        return;
    }
    std::vector<PixelPoint> points;
    points.reserve(size_t(samples + 1));
    auto bezier = [](double t, int64_t a, int64_t b, int64_t c) {
        return std::round(t * t * double(c) + ((1 - t) * (1 - t) * double(a) + (t * (2 * (1 - t))) * double(b)));
    };
    for (int64_t i = 0; i <= samples; ++i) {
        const double t = double(i) / double(samples);
        points.push_back({ int64_t(bezier(t, from.x, control.x, to.x)), int64_t(bezier(t, from.y, control.y, to.y)) });
    }
    polyline(document, points, false, settings);
}

void polygon(PixelDocument& document, std::span<const PixelPoint> vertices, bool filled, bool closed,
    const PaintSettings& settings, const FillSettings& fill)
{
    if (vertices.empty())
        return;
    if (!filled || !closed || vertices.size() < 3) {
        polyline(document, vertices, closed, settings);
        return;
    }
    if (std::ranges::any_of(vertices, isBeyondWalkLimit))
        return;

    const int64_t width = document.format.width, height = document.format.height;
    const auto [minY, maxY] = std::ranges::minmax(vertices | std::views::transform(&PixelPoint::y));
    const auto [minX, maxX] = std::ranges::minmax(vertices | std::views::transform(&PixelPoint::x));
    const int64_t top = std::max<int64_t>(minY, 0), bottom = std::min(maxY, height - 1);
    PixelSet set(std::max<int64_t>(minX, 0), top, std::min(maxX, width - 1), bottom);

    // Interior by the even-odd rule: each edge crosses the rows from its lower
    // end up to, not including, its upper end (horizontal edges never).
    if (top <= bottom) {
        std::vector<std::vector<double>> crossings(size_t(bottom - top + 1));
        const size_t n = vertices.size();
        for (size_t i = 0; i < n; ++i) {
            const PixelPoint a = vertices[i], b = vertices[(i + 1) % n];
            if (a.y == b.y)
                continue;
            const int64_t first = std::max(std::min(a.y, b.y), top), last = std::min(std::max(a.y, b.y) - 1, bottom);
            for (int64_t y = first; y <= last; ++y)
                crossings[size_t(y - top)].push_back(
                    double(y - a.y) * double(b.x - a.x) / double(b.y - a.y) + double(a.x));
        }
        for (int64_t y = top; y <= bottom; ++y) {
            std::vector<double>& row = crossings[size_t(y - top)];
            std::ranges::sort(row);
            for (size_t k = 0; k + 1 < row.size(); k += 2) {
                const double lo = std::max(std::ceil(row[k]), 0.0);
                const double hi = std::min(std::floor(row[k + 1]), double(width - 1));
                if (lo <= hi)
                    set.insertRun(y, int64_t(lo), int64_t(hi));
            }
        }
    }

    // The outline's line walks round the closed ring, so vertices and edges
    // the scan lines leave out (bottom vertices, right-hand edges) are filled.
    for (size_t i = 0; i < vertices.size(); ++i)
        for (const PixelPoint& p : linePoints(vertices[i], vertices[(i + 1) % vertices.size()], 1))
            set.insert(p);

    const std::vector<PixelPoint> points = set.points();
    if (antialiasesFill(document, settings)) {
        fillCovered(document, points, polygonCoverage(document, vertices, settings), settings, fill);
        return;
    }
    if (!points.empty())
        fillPixels(document, points, settings, fill);
}

} // namespace pixmoor
