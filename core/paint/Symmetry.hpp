#pragma once

#include "document/CanvasFormat.hpp"
#include "document/PixelPoint.hpp"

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
    // Appends the target pairs of one point for pixelPairs(), repeats left in.
    void appendPairs(PixelPoint point, PixelPoint from, std::vector<SymmetryPair>& out) const;
    // Appends the copies of a whole brush stamp: every pixel that appendPixels()
    // gives for some pixel point + offset, in no particular order and with
    // repeats. In radial mode the hole fillers of each rotation are found in one
    // scan of the turned stamp's box instead of a window per pixel.
    void appendStampPixels(PixelPoint point, std::span<const PixelPoint> offsets, std::vector<PixelPoint>& out) const;
    // The same pixels handed to visit(PixelPoint) one by one, with no list in between.
    template <typename Visit>
    void visitStampPixels(PixelPoint point, std::span<const PixelPoint> offsets, Visit visit) const;

private:
    struct Rotation {
        double cosine;
        double sine;
        // Half the extent, in pixels, of a pixel turned by this rotation.
        double halfWidth;
        double halfHeight;
    };
    struct Window {
        int64_t colFirst, colLast, rowFirst, rowLast;
    };
    // The exact position of (x, y) rotated by a segment, in pixel units.
    std::pair<double, double> rotated(double x, double y, const Rotation& r) const;
    // Calls visit(PixelPoint) for each exact copy of a point, repeats left in.
    template <typename Visit> void visitPoints(PixelPoint point, Visit visit) const;
    // The pixels around an exact rotated point that may turn back into its source.
    Window window(std::pair<double, double> exact, const Rotation& r) const;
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
    const double u = (x - m_cx) * m_aspect;
    const double v = y - m_cy;
    return { m_cx + (u * r.cosine - v * r.sine) * m_inverseAspect, m_cy + v * r.cosine + u * r.sine };
}

inline SymmetryCopier::Window SymmetryCopier::window(std::pair<double, double> exact, const Rotation& r) const
{
    using namespace symmetry_detail;
    const auto [X, Y] = exact;
    return { floorToPixel(X - r.halfWidth), ceilToPixel(X + r.halfWidth), floorToPixel(Y - r.halfHeight),
        ceilToPixel(Y + r.halfHeight) };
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
    int64_t minX = offsets[0].x, maxX = minX, minY = offsets[0].y, maxY = minY;
    for (const PixelPoint& o : offsets) {
        minX = std::min(minX, o.x), maxX = std::max(maxX, o.x);
        minY = std::min(minY, o.y), maxY = std::max(maxY, o.y);
    }
    const int64_t maskWidth = maxX - minX + 1, maskHeight = maxY - minY + 1;
    std::vector<uint8_t> mask(size_t(maskWidth * maskHeight), 0);
    for (const PixelPoint& o : offsets)
        mask[size_t((o.y - minY) * maskWidth + o.x - minX)] = 1;

    for (const PixelPoint& o : offsets)
        visit(PixelPoint { point.x + o.x, point.y + o.y });

    // Rotation by rotation: the exact copies are marked in a map of the turned
    // stamp's box (the union of the hole-filling windows of its pixels); then
    // the box is visited row by row, each pixel once when it is an exact copy
    // or a hole filler. Row order keeps the writes close together.
    std::vector<PixelPoint> exact;
    exact.reserve(offsets.size());
    std::vector<uint8_t> marks;
    for (int64_t k = 0; k < m_rotationCount; ++k) {
        const Rotation& r = m_rotations[size_t(k)];
        exact.clear();
        double lowX = INFINITY, highX = -INFINITY, lowY = INFINITY, highY = -INFINITY;
        for (const PixelPoint& o : offsets) {
            const auto [X, Y] = rotated(double(point.x + o.x), double(point.y + o.y), r);
            exact.push_back({ roundToPixel(X), roundToPixel(Y) });
            lowX = std::min(lowX, X), highX = std::max(highX, X);
            lowY = std::min(lowY, Y), highY = std::max(highY, Y);
        }
        const Window low = window({ lowX, lowY }, r), high = window({ highX, highY }, r);
        const int64_t boxWidth = high.colLast - low.colFirst + 1, boxHeight = high.rowLast - low.rowFirst + 1;
        marks.assign(size_t(boxWidth * boxHeight), 0);
        for (const PixelPoint& t : exact) {
            const int64_t bx = t.x - low.colFirst, by = t.y - low.rowFirst;
            if (bx >= 0 && by >= 0 && bx < boxWidth && by < boxHeight)
                marks[size_t(by * boxWidth + bx)] = 1;
            else
                visit(t); // cannot happen (the box holds every exact copy), but never lose one
        }
        // A hole filler of some stamp pixel s is a pixel of s's window that
        // turns back into s. It turns back within half a pixel of s, so s is
        // the pixel nearest to where it turns back to: one candidate each.
        for (int64_t row = low.rowFirst; row <= high.rowLast; ++row) {
            const uint8_t* markRow = marks.data() + (row - low.rowFirst) * boxWidth - low.colFirst;
            for (int64_t col = low.colFirst; col <= high.colLast; ++col) {
                if (markRow[col]) {
                    visit(PixelPoint { col, row });
                    continue;
                }
                const auto back = turnedBack(col, row, r);
                const int64_t sx = roundToPixel(back.first + m_cx), sy = roundToPixel(back.second + m_cy);
                const int64_t mx = sx - point.x - minX, my = sy - point.y - minY;
                if (mx < 0 || my < 0 || mx >= maskWidth || my >= maskHeight || !mask[size_t(my * maskWidth + mx)])
                    continue;
                if (fallsInto(back, sx, sy))
                    visit(PixelPoint { col, row });
            }
        }
    }
}

} // namespace pixmoor
