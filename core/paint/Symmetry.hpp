#pragma once

#include "document/CanvasFormat.hpp"
#include "document/PixelPoint.hpp"
#include "document/PixelRegion.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace pixmoor {

// The kind of copies every painted pixel gets. The raw values are also the texts
// shown for the modes.
enum class SymmetryMode : uint8_t {
    off,
    leftRight,
    topBottom,
    both,
    radial,
};

namespace symmetry_mode {
inline constexpr std::array<SymmetryMode, 5> allCases { SymmetryMode::off, SymmetryMode::leftRight,
    SymmetryMode::topBottom, SymmetryMode::both, SymmetryMode::radial };
std::string_view rawValue(SymmetryMode mode);
// Exactly the five raw values, case-sensitive.
std::optional<SymmetryMode> fromRawValue(std::string_view raw);
} // namespace symmetry_mode

// A painted pixel (target) with the pixel it takes its value from (source): the
// previous stroke point under the same mirror or rotation. Used by the smear and
// blend effects.
struct SymmetryPair {
    PixelPoint target;
    PixelPoint source;

    friend bool operator==(const SymmetryPair&, const SymmetryPair&) = default;
};

// Mirror and rotation copies of painted pixels. Coordinates are in pixel units
// where pixel x covers x ... x + 1, so the axis between pixels 127 and 128 is
// 127.5. Copies are whole pixels and may lie outside the canvas; callers skip those.
struct SymmetrySettings {
    SymmetryMode mode = SymmetryMode::off;
    // x of the vertical axis and of the rotation centre; absent: the canvas centre.
    std::optional<double> centreX;
    // y of the horizontal axis and of the rotation centre; absent: the canvas centre.
    std::optional<double> centreY;
    // Radial segments; used clamped to 2 ... 16.
    int64_t segments = 6;

    static constexpr int64_t minSegments = 2;
    static constexpr int64_t maxSegments = 16;

    int64_t clampedSegments() const;
    // (cx, cy): the set centre, or ((width - 1) / 2, (height - 1) / 2). A set
    // coordinate is clamped to -2^20 ... 2^20, NaN counting as 2^20: from there
    // no copy of a canvas pixel lands on the canvas, so such centres (infinite,
    // absurd or NaN, as stored options may hold) paint no copies.
    std::pair<double, double> centre(const CanvasFormat& format) const;

    // The exact copies of a point, the point itself first, without repeats.
    std::vector<PixelPoint> points(PixelPoint point, const CanvasFormat& format) const;
    // points(), and in radial mode also the pixels that fill the holes a rotated
    // pixel grid leaves; the point itself first, without repeats.
    std::vector<PixelPoint> pixels(PixelPoint point, const CanvasFormat& format) const;
    // Each copy of `point` (as pixels() gives them) with the matching copy of
    // the previous stroke point `from`; no target twice.
    std::vector<SymmetryPair> pixelPairs(PixelPoint point, PixelPoint from, const CanvasFormat& format) const;

    friend bool operator==(const SymmetrySettings&, const SymmetrySettings&) = default;
};

// The copies of many pixels under one symmetry and canvas: the centre, aspect
// and the sines and cosines of the segments are worked out once, so painting
// pays only for the arithmetic of each copy, and nothing is allocated beyond
// the caller's reusable list.
class SymmetryCopier {
public:
    SymmetryCopier(const SymmetrySettings& settings, const CanvasFormat& format);

    SymmetryMode mode() const { return m_mode; }

    // Appends the copies of `point` in the order pixels() lists them (the point
    // first, then the other exact copies, then the hole fillers of each
    // rotation in turn), but with repeats left in: writing a pixel twice with
    // the same settings changes nothing, so the painters don't remove them.
    void appendPixels(PixelPoint point, std::vector<PixelPoint>& out) const;
    // Appends the exact copies of `point`, repeats left in.
    void appendPoints(PixelPoint point, std::vector<PixelPoint>& out) const;
    // The copies one by one: 1 (the point itself) for off, 2 for a mirror, 4
    // for both axes, the segment count for radial. Copy 0 is the point itself.
    int64_t copyCount() const;
    // Hands visit(PixelPoint) the pixels of copy `k` (0 ... copyCount() - 1)
    // of `point` that lie inside `region` and for which wanted(PixelPoint)
    // holds: of the exact copy, and for a rotation its hole fillers (looked
    // for only there). Together the copies give the pixels appendPixels()
    // gives.
    template <typename Wanted, typename Visit>
    void visitCopyIn(PixelPoint point, int64_t k, const PixelRegion& region, Wanted wanted, Visit visit) const;
    // A box holding every pixel whose copy `k` (as appendCopy() gives it) may
    // land in `targets`: the mirror or the turn back of the targets, with a
    // margin for the rounding to whole pixels and for the hole fillers.
    PixelRegion sourceBox(int64_t k, const PixelRegion& targets) const;
    // Hands visit(PixelPoint source) every pixel whose copy `k` (as
    // visitCopyIn() gives it) lands on `target` and for which has(PixelPoint)
    // holds, each once. Only the few pixels around the mirror or turn back of
    // the target are looked at: a pixel rounds to its exact copy from within
    // half a pixel, which turns back to within the rotation's half extents,
    // and a hole filler turns back to within half a pixel of its source.
    template <typename Has, typename Visit>
    void visitSourcesOf(int64_t k, PixelPoint target, Has has, Visit visit) const;
    // Appends the target pairs of one point for pixelPairs(), repeats left in.
    void appendPairs(PixelPoint point, PixelPoint from, std::vector<SymmetryPair>& out) const;
    // Appends the first pair of each target inside `targets` among what
    // appendPairs(point + o, from + o) gives for each of the offsets o in
    // turn: each such target once, in no particular order. In radial mode each
    // rotation's hole fillers come from one scan of the turned stamp's box
    // (each pixel turned back once) instead of a window around every pixel's
    // copy, and every copy's targets are claimed in a grid over its box, the
    // earliest offset winning, instead of being listed and sorted.
    void appendStampPairs(PixelPoint point, PixelPoint from, std::span<const PixelPoint> offsets,
        const PixelRegion& targets, std::vector<SymmetryPair>& out) const;
    // Where visitStampPairs() hands its pairs, a few at a time.
    struct PairSink {
        void* context;
        void (*take)(void* context, std::span<const SymmetryPair> pairs);
    };
    // The pairs appendStampPairs() gives, handed to `sink` in pieces instead
    // of listed, so that a painter can use them while they are at hand.
    void visitStampPairs(PixelPoint point, PixelPoint from, std::span<const PixelPoint> offsets,
        const PixelRegion& targets, PairSink sink) const;
    // Appends the copies of a whole brush stamp: every pixel that appendPixels()
    // gives for some pixel point + offset, in no particular order and with
    // repeats (as visitStampRuns() gives them).
    void appendStampPixels(PixelPoint point, std::span<const PixelPoint> offsets, std::vector<PixelPoint>& out) const;
    // The same pixels handed to visit(PixelPoint) one by one, with no list in
    // between: each rotation's exact copies are turned forward and its hole
    // fillers found in one scan of the turned stamp's box instead of a window
    // per pixel. Plain brush stamps allocate nothing.
    template <typename Visit>
    void visitStampPixels(PixelPoint point, std::span<const PixelPoint> offsets, Visit visit) const;
    // The same pixels as row runs, handed to visitRun(y, x0, x1) (x0 ≤ x1, both
    // included; runs may overlap), so that a writer fills each run at once. In
    // radial mode a stamp whose rows are unbroken (every plain brush) is
    // rasterised row by row: most of each row of a turned copy is known to
    // turn back onto the stamp, and only its ends, the pixels between two
    // stamp pixels and the copies of the stamp's edge are looked at one by
    // one; a rotation half a turn from one already done mostly takes its runs
    // reflected. Other stamps go pixel by pixel, as visitStampPixels().
    template <typename VisitRun>
    void visitStampRuns(PixelPoint point, std::span<const PixelPoint> offsets, VisitRun visitRun) const;

private:
    // Where radialStampRuns() hands its runs.
    struct RunSink {
        void* context;
        void (*send)(void* context, int64_t y, int64_t x0, int64_t x1);
    };
    // The radial copies of a stamp (the stamp itself included) as row runs.
    // False, having emitted nothing, for a stamp it leaves to the pixel walk: a
    // row with a gap or a repeated offset, or a side over 64 pixels.
    bool radialStampRuns(PixelPoint point, std::span<const PixelPoint> offsets, RunSink sink) const;

    struct Rotation {
        double cosine;
        double sine;
        // Half the extent, in pixels, of a pixel turned by this rotation.
        double halfWidth;
        double halfHeight;
        // Whether a position turned back from within half a pixel of a
        // pixel's exact copy may lie in one of that pixel's corner neighbours
        // (not just in it or a side neighbour).
        bool reachesCorners;
    };
    struct Window {
        int64_t colFirst, colLast, rowFirst, rowLast;
    };
    // The exact position of (x, y) rotated by a segment, in pixel units.
    std::pair<double, double> rotated(double x, double y, const Rotation& r) const;
    // rotated() from the point's offsets from the centre in display units,
    // u = (x - cx) × aspect and v = y - cy, with the same arithmetic.
    std::pair<double, double> rotatedOffsets(double u, double v, const Rotation& r) const;
    // Calls visit(PixelPoint) for each exact copy of a point, repeats left in.
    template <typename Visit> void visitPoints(PixelPoint point, Visit visit) const;
    // The pixels around an exact rotated point that may turn back into its source.
    Window window(std::pair<double, double> exact, const Rotation& r) const;
    // The same, only the whole pixels within the rotation's half extents (at
    // least half a pixel) of the exact point, where the exact copy and every
    // pixel turning back to within half a pixel of the source lie: fewer
    // pixels, the same hole fillers.
    Window tightWindow(std::pair<double, double> exact, const Rotation& r) const;
    // The box holding every copy, under one rotation, of the stamp pixels
    // point + (minX … maxX, minY … maxY): the windows around its turned corners.
    Window turnedBox(PixelPoint point, int64_t minX, int64_t maxX, int64_t minY, int64_t maxY, const Rotation& r) const;
    // Pixel (col, row) turned back by the rotation, as offsets from the centre.
    std::pair<double, double> turnedBack(int64_t col, int64_t row, const Rotation& r) const;
    // Whether turned-back offsets fall inside the source pixel (x, y).
    bool fallsInto(std::pair<double, double> back, int64_t x, int64_t y) const;
    // Calls visit(PixelPoint) for each hole-filling pixel of one rotation.
    template <typename Visit>
    void visitHoleFillers(PixelPoint point, const Rotation& r, std::pair<double, double> exact, Visit visit) const;

    SymmetryMode m_mode;
    double m_cx;
    double m_cy;
    double m_aspect;
    // 1 / m_aspect. The aspect is 1 or 0.5, so multiplying by this is exactly
    // dividing by the aspect, and much cheaper.
    double m_inverseAspect;
    // Segments 1 ... S - 1 (the identity is left out).
    std::array<Rotation, SymmetrySettings::maxSegments> m_rotations {};
    int64_t m_rotationCount = 0;
};

// Rounds to the nearest pixel, halves away from zero, as std::round does but
// without a library call (it runs for every symmetry copy). Values beyond any
// canvas (and NaN) land far outside it instead of overflowing.
inline int64_t roundToPixel(double value)
{
    constexpr double far = 1e15; // far beyond 4096 pixels, well inside int64_t and exact in double
    if (!(value > -far)) // also catches NaN
        return -int64_t(far);
    if (value > far)
        return int64_t(far);
    const int64_t whole = int64_t(value); // truncates towards zero
    const double fraction = value - double(whole); // exact for |value| < 2^52
    return whole + (fraction >= 0.5 ? 1 : 0) - (fraction <= -0.5 ? 1 : 0);
}

// ---- Inline parts of SymmetryCopier: they run for every painted pixel --------

namespace symmetry_detail {
// roundToPixel() for values known to lie within 2^52 of zero.
inline int64_t roundNear(double value)
{
    const int64_t whole = int64_t(value);
    const double fraction = value - double(whole);
    return whole + int64_t(fraction >= 0.5) - int64_t(fraction <= -0.5);
}
inline int64_t floorToPixel(double value)
{
    const int64_t whole = roundToPixel(value);
    return double(whole) > value ? whole - 1 : whole;
}
inline int64_t ceilToPixel(double value)
{
    const int64_t whole = roundToPixel(value);
    return double(whole) < value ? whole + 1 : whole;
}
} // namespace symmetry_detail

inline std::pair<double, double> SymmetryCopier::rotated(double x, double y, const Rotation& r) const
{
    // Rotation happens in display units, where a pixel is m_aspect wide and 1 tall.
    return rotatedOffsets((x - m_cx) * m_aspect, y - m_cy, r);
}

inline std::pair<double, double> SymmetryCopier::rotatedOffsets(double u, double v, const Rotation& r) const
{
    return { m_cx + (u * r.cosine - v * r.sine) * m_inverseAspect, m_cy + v * r.cosine + u * r.sine };
}

inline SymmetryCopier::Window SymmetryCopier::window(std::pair<double, double> exact, const Rotation& r) const
{
    using namespace symmetry_detail;
    const auto [X, Y] = exact;
    return { floorToPixel(X - r.halfWidth), ceilToPixel(X + r.halfWidth), floorToPixel(Y - r.halfHeight),
        ceilToPixel(Y + r.halfHeight) };
}

inline SymmetryCopier::Window SymmetryCopier::tightWindow(std::pair<double, double> exact, const Rotation& r) const
{
    using namespace symmetry_detail;
    // Room for the rounding of the arithmetic, far below a pixel.
    constexpr double slack = 1e-6;
    const double reachX = std::max(r.halfWidth, 0.5) + slack, reachY = std::max(r.halfHeight, 0.5) + slack;
    const auto [X, Y] = exact;
    return { ceilToPixel(X - reachX), floorToPixel(X + reachX), ceilToPixel(Y - reachY), floorToPixel(Y + reachY) };
}

inline SymmetryCopier::Window SymmetryCopier::turnedBox(
    PixelPoint point, int64_t minX, int64_t maxX, int64_t minY, int64_t maxY, const Rotation& r) const
{
    double lowX = INFINITY, highX = -INFINITY, lowY = INFINITY, highY = -INFINITY;
    for (int64_t cy : { point.y + minY, point.y + maxY })
        for (int64_t cx : { point.x + minX, point.x + maxX }) {
            const auto [X, Y] = rotated(double(cx), double(cy), r);
            lowX = std::min(lowX, X), highX = std::max(highX, X);
            lowY = std::min(lowY, Y), highY = std::max(highY, Y);
        }
    const Window low = window({ lowX, lowY }, r), high = window({ highX, highY }, r);
    return { low.colFirst, high.colLast, low.rowFirst, high.rowLast };
}

inline std::pair<double, double> SymmetryCopier::turnedBack(int64_t col, int64_t row, const Rotation& r) const
{
    const double dy = double(row) - m_cy;
    const double h = m_aspect * (double(col) - m_cx);
    return { (dy * r.sine + h * r.cosine) * m_inverseAspect, dy * r.cosine - h * r.sine };
}

inline bool SymmetryCopier::fallsInto(std::pair<double, double> back, int64_t x, int64_t y) const
{
    // Just under half a pixel, so that a pixel exactly between two sources
    // belongs to neither.
    constexpr double tolerance = 0.499999999;
    return std::abs(back.first - (double(x) - m_cx)) <= tolerance
        && std::abs(back.second - (double(y) - m_cy)) <= tolerance;
}

template <typename Visit> void SymmetryCopier::visitPoints(PixelPoint point, Visit visit) const
{
    visit(point);
    const double x = double(point.x), y = double(point.y);
    switch (m_mode) {
    case SymmetryMode::off: break;
    case SymmetryMode::leftRight: visit(PixelPoint { roundToPixel(2 * m_cx - x), point.y }); break;
    case SymmetryMode::topBottom: visit(PixelPoint { point.x, roundToPixel(2 * m_cy - y) }); break;
    case SymmetryMode::both: {
        const int64_t mx = roundToPixel(2 * m_cx - x), my = roundToPixel(2 * m_cy - y);
        visit(PixelPoint { mx, point.y });
        visit(PixelPoint { point.x, my });
        visit(PixelPoint { mx, my });
        break;
    }
    case SymmetryMode::radial:
        for (int64_t k = 0; k < m_rotationCount; ++k) {
            const auto [rx, ry] = rotated(x, y, m_rotations[size_t(k)]);
            visit(PixelPoint { roundToPixel(rx), roundToPixel(ry) });
        }
        break;
    }
}

template <typename Wanted, typename Visit>
void SymmetryCopier::visitCopyIn(PixelPoint point, int64_t k, const PixelRegion& region, Wanted wanted, Visit visit) const
{
    auto take = [&](PixelPoint p) {
        if (region.contains(p) && wanted(p))
            visit(p);
    };
    const double x = double(point.x), y = double(point.y);
    switch (k == 0 ? SymmetryMode::off : m_mode) {
    case SymmetryMode::off: take(point); break;
    case SymmetryMode::leftRight: take({ roundToPixel(2 * m_cx - x), point.y }); break;
    case SymmetryMode::topBottom: take({ point.x, roundToPixel(2 * m_cy - y) }); break;
    case SymmetryMode::both: {
        // In visitPoints() order: mirrored in x, in y, in both.
        const int64_t mx = roundToPixel(2 * m_cx - x), my = roundToPixel(2 * m_cy - y);
        take({ k == 2 ? point.x : mx, k == 1 ? point.y : my });
        break;
    }
    case SymmetryMode::radial: {
        const Rotation& r = m_rotations[size_t(k - 1)];
        const auto exact = rotated(x, y, r);
        // Most sources looked at land away from the region: a cheap test first.
        if (exact.first + r.halfWidth + 1 < double(region.x)
            || exact.first - r.halfWidth - 1 > double(region.x + region.width - 1)
            || exact.second + r.halfHeight + 1 < double(region.y)
            || exact.second - r.halfHeight - 1 > double(region.y + region.height - 1))
            return;
        // The window holds the exact copy and every hole filler.
        const Window w = tightWindow(exact, r);
        const int64_t colFirst = std::max(w.colFirst, region.x);
        const int64_t colLast = std::min(w.colLast, region.x + region.width - 1);
        const int64_t rowFirst = std::max(w.rowFirst, region.y);
        const int64_t rowLast = std::min(w.rowLast, region.y + region.height - 1);
        if (colFirst > colLast || rowFirst > rowLast)
            return;
        take({ roundToPixel(exact.first), roundToPixel(exact.second) });
        // turnedBack() and fallsInto() with the same arithmetic, each row's and
        // column's products worked out once (visit() may write memory the
        // compiler cannot tell apart from the rotation's).
        const double cosine = r.cosine, sine = r.sine, aspect = m_aspect, inverseAspect = m_inverseAspect;
        const double cx = m_cx, cy = m_cy;
        const double sourceX = x - cx, sourceY = y - cy;
        constexpr double tolerance = 0.499999999;
        for (int64_t row = rowFirst; row <= rowLast; ++row) {
            const double dy = double(row) - cy;
            const double rowSine = dy * sine, rowCosine = dy * cosine;
            for (int64_t col = colFirst; col <= colLast; ++col) {
                const double h = aspect * (double(col) - cx);
                const double backX = (rowSine + h * cosine) * inverseAspect, backY = rowCosine - h * sine;
                if (std::abs(backX - sourceX) <= tolerance && std::abs(backY - sourceY) <= tolerance
                    && wanted(PixelPoint { col, row }))
                    visit(PixelPoint { col, row });
            }
        }
        break;
    }
    }
}

template <typename Has, typename Visit>
void SymmetryCopier::visitSourcesOf(int64_t k, PixelPoint target, Has has, Visit visit) const
{
    if (k == 0 || m_mode == SymmetryMode::off) {
        if (has(target))
            visit(target);
        return;
    }
    // Room for the rounding of the arithmetic, far below a pixel.
    constexpr double slack = 1e-6;
    if (m_mode != SymmetryMode::radial) {
        // A mirror: the exact copy alone, from within half a pixel of the mirrored target.
        const bool mirrorsX = m_mode == SymmetryMode::leftRight || (m_mode == SymmetryMode::both && k != 2);
        const bool mirrorsY = m_mode == SymmetryMode::topBottom || (m_mode == SymmetryMode::both && k != 1);
        const double backX = 2 * m_cx - double(target.x), backY = 2 * m_cy - double(target.y);
        const int64_t x0 = mirrorsX ? int64_t(std::ceil(backX - 0.5 - slack)) : target.x;
        const int64_t x1 = mirrorsX ? int64_t(std::floor(backX + 0.5 + slack)) : target.x;
        const int64_t y0 = mirrorsY ? int64_t(std::ceil(backY - 0.5 - slack)) : target.y;
        const int64_t y1 = mirrorsY ? int64_t(std::floor(backY + 0.5 + slack)) : target.y;
        const PixelRegion spot { target.x, target.y, 1, 1 };
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t x = x0; x <= x1; ++x) {
                const PixelPoint source { x, y };
                bool lands = false;
                if (has(source))
                    visitCopyIn(source, k, spot, [](PixelPoint) { return true; }, [&](PixelPoint) { lands = true; });
                if (lands)
                    visit(source);
            }
        return;
    }
    const Rotation& r = m_rotations[size_t(k - 1)];
    const auto back = turnedBack(target.x, target.y, r);
    const double backX = m_cx + back.first, backY = m_cy + back.second;
    const double reachX = std::max(r.halfWidth, 0.5) + slack, reachY = std::max(r.halfHeight, 0.5) + slack;
    // The whole pixels within reach: from the ceiling of the lowest to the floor of the highest.
    const int64_t x0 = symmetry_detail::ceilToPixel(backX - reachX), x1 = symmetry_detail::floorToPixel(backX + reachX);
    const int64_t y0 = symmetry_detail::ceilToPixel(backY - reachY), y1 = symmetry_detail::floorToPixel(backY + reachY);
    for (int64_t y = y0; y <= y1; ++y)
        for (int64_t x = x0; x <= x1; ++x) {
            const PixelPoint source { x, y };
            if (!has(source))
                continue;
            // visitCopyIn(): the exact copy, or a hole filler in the window
            // round the exact copy whose centre turns back into the source.
            const auto exact = rotated(double(x), double(y), r);
            if (roundToPixel(exact.first) == target.x && roundToPixel(exact.second) == target.y) {
                visit(source);
                continue;
            }
            if (!fallsInto(back, x, y))
                continue;
            const Window w = tightWindow(exact, r);
            if (w.colFirst <= target.x && target.x <= w.colLast && w.rowFirst <= target.y && target.y <= w.rowLast)
                visit(source);
        }
}

namespace symmetry_detail {
// The bounding box of a stamp's offsets (which must not be empty).
struct OffsetBox {
    int64_t minX, maxX, minY, maxY;
};
inline OffsetBox boundsOf(std::span<const PixelPoint> offsets)
{
    OffsetBox box { offsets[0].x, offsets[0].x, offsets[0].y, offsets[0].y };
    for (const PixelPoint& o : offsets) {
        box.minX = std::min(box.minX, o.x), box.maxX = std::max(box.maxX, o.x);
        box.minY = std::min(box.minY, o.y), box.maxY = std::max(box.maxY, o.y);
    }
    return box;
}

// A byte buffer for one stamp's scratch: on the stack up to N bytes (every
// plain brush), on the heap beyond (large custom brushes), so that painting
// with the plain brush allocates nothing per stamp.
template <size_t N> class ScratchBytes {
public:
    uint8_t* zeroed(size_t size)
    {
        uint8_t* data = m_local.data();
        if (size > N) {
            m_heap.assign(size, 0);
            return m_heap.data();
        }
        std::fill_n(data, size, uint8_t(0));
        return data;
    }

private:
    std::array<uint8_t, N> m_local;
    std::vector<uint8_t> m_heap;
};
} // namespace symmetry_detail

template <typename Visit>
void SymmetryCopier::visitStampPixels(PixelPoint point, std::span<const PixelPoint> offsets, Visit visit) const
{
    if (m_mode != SymmetryMode::radial) {
        for (const PixelPoint& o : offsets)
            visitPoints({ point.x + o.x, point.y + o.y }, visit);
        return;
    }
    if (offsets.empty())
        return;

    // The stamp's shape as a mask over its offsets' bounding box, to tell
    // whether a pixel turned back lands on a stamp pixel.
    const auto [minX, maxX, minY, maxY] = symmetry_detail::boundsOf(offsets);
    const int64_t maskWidth = maxX - minX + 1, maskHeight = maxY - minY + 1;
    symmetry_detail::ScratchBytes<4096> maskBytes;
    uint8_t* mask = maskBytes.zeroed(size_t(maskWidth * maskHeight));
    for (const PixelPoint& o : offsets)
        mask[size_t((o.y - minY) * maskWidth + o.x - minX)] = 1;

    for (const PixelPoint& o : offsets)
        visit(PixelPoint { point.x + o.x, point.y + o.y });

    // The mask's top-left pixel, relative to the centre.
    const double maskLeft = double(point.x + minX) - m_cx, maskTop = double(point.y + minY) - m_cy;
    // Just under half a pixel, so that a pixel exactly between two sources
    // belongs to neither (as fallsInto() decides).
    constexpr double tolerance = 0.499999999;
    symmetry_detail::ScratchBytes<8192> markBytes;
    for (int64_t k = 0; k < m_rotationCount; ++k) {
        const Rotation& r = m_rotations[size_t(k)];
        // The box of a turned stamp is a small multiple of the stamp; anything
        // else (arithmetic beyond any canvas) gets the exact copies alone.
        const Window box = turnedBox(point, minX, maxX, minY, maxY, r);
        const int64_t boxWidth = box.colLast - box.colFirst + 1, boxHeight = box.rowLast - box.rowFirst + 1;
        const bool boxed = boxWidth > 0 && boxHeight > 0 && boxWidth <= 4 * (maskWidth + maskHeight) + 8
            && boxHeight <= 4 * (maskWidth + maskHeight) + 8;
        uint8_t* marks = boxed ? markBytes.zeroed(size_t(boxWidth * boxHeight)) : nullptr;

        if (!marks) {
            for (const PixelPoint& o : offsets) {
                const auto [X, Y] = rotated(double(point.x + o.x), double(point.y + o.y), r);
                visit(PixelPoint { roundToPixel(X), roundToPixel(Y) });
            }
            continue;
        }
        // The exact copies are marked (never out of the box: it holds every
        // one), then the box is scanned row by row: a pixel is visited when it
        // is marked or is a hole filler, a pixel that turns back to within half
        // a pixel of a stamp pixel (the nearest one is the only candidate).
        for (const PixelPoint& o : offsets) {
            const auto [X, Y] = rotated(double(point.x + o.x), double(point.y + o.y), r);
            // The box lies within 2^42 of the origin (stamp points within 2^40,
            // centres within 2^20), so the rounding needs no clamping.
            const uint64_t bx = uint64_t(symmetry_detail::roundNear(X) - box.colFirst);
            const uint64_t by = uint64_t(symmetry_detail::roundNear(Y) - box.rowFirst);
            if (bx < uint64_t(boxWidth) && by < uint64_t(boxHeight))
                marks[by * uint64_t(boxWidth) + bx] = 1;
        }
        // The turned-back position, in mask pixels, is linear along a row, so
        // it is stepped rather than recomputed, and each row is cut to the
        // columns whose position lies within `margin` of the mask, which holds
        // every hole filler and every exact copy (those turn back to within
        // the rotation's half extents of their source).
        const double margin = std::ceil(std::max(r.halfWidth, r.halfHeight)) + 1;
        const double stepX = r.cosine, stepY = -m_aspect * r.sine;
        for (int64_t row = box.rowFirst; row <= box.rowLast; ++row) {
            const auto back = turnedBack(box.colFirst, row, r);
            const double startX = back.first - maskLeft, startY = back.second - maskTop;
            // Columns j (from colFirst) with -margin <= start + j * step <= size - 1 + margin on both axes.
            double first = 0, last = double(boxWidth - 1);
            auto limit = [&](double start, double step, double size) {
                if (std::abs(step) < 1e-12) {
                    if (start < -margin || start > size - 1 + margin)
                        last = -1;
                    return;
                }
                double a = (-margin - start) / step, b = (size - 1 + margin - start) / step;
                if (a > b)
                    std::swap(a, b);
                first = std::max(first, std::ceil(a));
                last = std::min(last, std::floor(b));
            };
            limit(startX, stepX, double(maskWidth));
            limit(startY, stepY, double(maskHeight));
            if (!(first <= last))
                continue;
            const uint8_t* markRow = marks + (row - box.rowFirst) * boxWidth;
            for (int64_t j = int64_t(first); j <= int64_t(last); ++j) {
                if (markRow[j]) {
                    visit(PixelPoint { box.colFirst + j, row });
                    continue;
                }
                const double mx = startX + double(j) * stepX, my = startY + double(j) * stepY;
                const double fx = mx + 0.5, fy = my + 0.5;
                if (!(fx >= 0 && fy >= 0))
                    continue;
                const int64_t sx = int64_t(fx), sy = int64_t(fy); // floor: both are positive
                if (sx < maskWidth && sy < maskHeight && mask[sy * maskWidth + sx]
                    && std::abs(mx - double(sx)) <= tolerance && std::abs(my - double(sy)) <= tolerance)
                    visit(PixelPoint { box.colFirst + j, row });
            }
        }
    }
}

template <typename VisitRun>
void SymmetryCopier::visitStampRuns(PixelPoint point, std::span<const PixelPoint> offsets, VisitRun visitRun) const
{
    if (m_mode == SymmetryMode::radial) {
        const RunSink sink { &visitRun,
            [](void* context, int64_t y, int64_t x0, int64_t x1) { (*static_cast<VisitRun*>(context))(y, x0, x1); } };
        if (radialStampRuns(point, offsets, sink))
            return;
    }
    visitStampPixels(point, offsets, [&](PixelPoint p) { visitRun(p.y, p.x, p.x); });
}

} // namespace pixmoor
