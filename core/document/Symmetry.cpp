/*
 * Works out the mirror and rotation copies of pixels as doubles about a centre, then rounds them
 * to whole pixels. The list-building methods of SymmetrySettings each make a temporary
 * SymmetryCopier, let it append its copies and then drop the repeats; code with many pixels can
 * keep one copier and take the raw lists. In radial mode rounding alone would leave gaps, so the
 * copier also tests the pixels around each rotated point. For smearing, every target is paired
 * with a source taken through the same transform.
 */
#include "document/Symmetry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pixmoor {

namespace symmetry_mode {

std::string_view rawValue(SymmetryMode mode)
{
    switch (mode) {
    case SymmetryMode::off: return "Off";
    case SymmetryMode::leftRight: return "Left / right";
    case SymmetryMode::topBottom: return "Top / bottom";
    case SymmetryMode::both: return "Both axes";
    case SymmetryMode::radial: return "Radial";
    }
    return "Off";
}

std::optional<SymmetryMode> fromRawValue(std::string_view raw)
{
    for (SymmetryMode mode : allCases)
        if (rawValue(mode) == raw)
            return mode;
    return std::nullopt;
}

} // namespace symmetry_mode

int64_t roundToPixel(double value)
{
    // Far beyond the 4096-pixel canvas limit, yet safely inside int64_t.
    constexpr double far = 1e15;
    if (!(value > -far)) // also catches NaN
        return int64_t(-far);
    if (value > far)
        return int64_t(far);
    // The two range checks above keep this cast defined. 2.5 becomes 3 and -2.5 becomes -3.
    return int64_t(std::round(value));
}

namespace {

// Keeps the first occurrence of every point, in order. The lists are a few
// dozen points at most, so a linear scan beats hashing.
template <typename T, typename Key> void removeRepeats(std::vector<T>& list, Key key)
{
    // The front of the list, up to kept, holds the distinct entries found so far. kept never
    // passes i, so writing there cannot destroy an entry still to be read: A B A C ends as A B C
    // with kept at 3.
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        bool seen = false;
        for (size_t j = 0; j < kept && !seen; ++j)
            seen = key(list[j]) == key(list[i]);
        if (!seen)
            list[kept++] = list[i];
    }
    list.resize(kept);
}

} // namespace

int64_t SymmetrySettings::clampedSegments() const
{
    // The stored value stays as it was set; 1 is used as 2 and 40 as 16. The upper bound also
    // keeps the copier's fixed rotation array from overflowing.
    return std::clamp(segments, minSegments, maxSegments);
}

std::pair<double, double> SymmetrySettings::centre(const CanvasFormat& format) const
{
    // Each axis falls back on its own. The - 1 makes the outer pixels swap: a width of 256 gives
    // 127.5, which mirrors 0 to 255.
    return { centreX.value_or(double(format.width - 1) * 0.5), centreY.value_or(double(format.height - 1) * 0.5) };
}

std::vector<PixelPoint> SymmetrySettings::points(PixelPoint point, const CanvasFormat& format) const
{
    std::vector<PixelPoint> list;
    SymmetryCopier(*this, format).appendPoints(point, list);
    // A point on an axis is its own mirror image, so in the two-axis mode it yields four entries
    // but only two different ones, or one at the very centre.
    removeRepeats(list, [](const PixelPoint& p) { return p; });
    return list;
}

std::vector<PixelPoint> SymmetrySettings::pixels(PixelPoint point, const CanvasFormat& format) const
{
    std::vector<PixelPoint> list;
    SymmetryCopier(*this, format).appendPixels(point, list);
    removeRepeats(list, [](const PixelPoint& p) { return p; });
    return list;
}

std::vector<SymmetryPair> SymmetrySettings::pixelPairs(
    PixelPoint point, PixelPoint from, const CanvasFormat& format) const
{
    std::vector<SymmetryPair> list;
    SymmetryCopier(*this, format).appendPairs(point, from, list);
    // Only the target is compared, so when several transforms reach one pixel the source of the
    // first is kept. The order in which appendPairs emits therefore decides the result.
    removeRepeats(list, [](const SymmetryPair& p) { return p.target; });
    return list;
}

// ---- SymmetryCopier -------------------------------------------------------

SymmetryCopier::SymmetryCopier(const SymmetrySettings& settings, const CanvasFormat& format)
    : m_mode(settings.mode)
    , m_aspect(format.pixelAspect())
{
    std::tie(m_cx, m_cy) = settings.centre(format);
    if (m_mode == SymmetryMode::radial) {
        const int64_t segments = settings.clampedSegments();
        // Starts at 1 because the point itself is appended separately. Four segments give turns of
        // 90, 180 and 270 degrees; sixteen fill 15 of the 16 slots.
        for (int64_t k = 1; k < segments; ++k) {
            const double angle = double(k) * (2.0 * std::numbers::pi) / double(segments);
            m_rotations[size_t(m_rotationCount++)] = { std::cos(angle), std::sin(angle) };
        }
    }
}

// Example with aspect 0.5, centre (0, 0) and a quarter turn: (4, 0) is 2 display units from the
// centre and lands on (0, 2), so four half-wide columns become two rows.
std::pair<double, double> SymmetryCopier::rotated(double x, double y, const Rotation& r) const
{
    // Rotation happens in display units, where a pixel is m_aspect wide and 1 tall.
    const double u = (x - m_cx) * m_aspect;
    const double v = y - m_cy;
    return { m_cx + (u * r.cosine - v * r.sine) / m_aspect, m_cy + v * r.cosine + u * r.sine };
}

void SymmetryCopier::appendPoints(PixelPoint point, std::vector<PixelPoint>& out) const
{
    out.push_back(point);
    const double x = double(point.x), y = double(point.y);
    switch (m_mode) {
    case SymmetryMode::off: break;
    // With the axis at 127.5, x = 10 goes to 245. The other coordinate is passed on untouched.
    case SymmetryMode::leftRight: out.push_back({ roundToPixel(2 * m_cx - x), point.y }); break;
    case SymmetryMode::topBottom: out.push_back({ point.x, roundToPixel(2 * m_cy - y) }); break;
    case SymmetryMode::both: {
        const int64_t mx = roundToPixel(2 * m_cx - x), my = roundToPixel(2 * m_cy - y);
        out.push_back({ mx, point.y });
        out.push_back({ point.x, my });
        out.push_back({ mx, my });
        break;
    }
    case SymmetryMode::radial:
        for (int64_t k = 0; k < m_rotationCount; ++k) {
            const auto [rx, ry] = rotated(x, y, m_rotations[size_t(k)]);
            out.push_back({ roundToPixel(rx), roundToPixel(ry) });
        }
        break;
    }
}

template <typename Visit>
void SymmetryCopier::visitHoleFillers(
    PixelPoint point, const Rotation& r, std::pair<double, double> exact, Visit visit) const
{
    // A rotated pixel grid leaves gaps: look at the few pixels around the exact
    // rotated point and keep each one whose centre turns back into the source pixel.
    constexpr double tolerance = 0.499999999;
    const auto [X, Y] = exact;
    const double c = r.cosine, s = r.sine, a = m_aspect;
    // Half the height and width of the box around the turned source pixel, in pixel units. With
    // aspect 0.5 and a quarter turn, hy is 0.25 and hx is 1: the pixel comes out two columns wide
    // and half a row high.
    const double hy = (std::abs(c) + a * std::abs(s)) * 0.5;
    const double hx = (std::abs(c) + std::abs(s) / a) * 0.5;
    const double sourceX = double(point.x) - m_cx;
    const double sourceY = double(point.y) - m_cy;
    // Widened to whole pixels, so the search may take in too many candidates but none too few: Y =
    // 10.3 with hy = 0.5 searches rows 9 to 11. The test in the loop rejects the surplus.
    const int64_t rowFirst = roundToPixel(std::floor(Y - hy)), rowLast = roundToPixel(std::ceil(Y + hy));
    const int64_t colFirst = roundToPixel(std::floor(X - hx)), colLast = roundToPixel(std::ceil(X + hx));
    for (int64_t row = rowFirst; row <= rowLast; ++row) {
        const double dy = double(row) - m_cy;
        for (int64_t col = colFirst; col <= colLast; ++col) {
            const double h = a * (double(col) - m_cx);
            // The inverse turn, with the sign of the sine flipped. The results stay relative to
            // the centre, as sourceX and sourceY are, so they can be compared directly.
            const double backX = (dy * s + h * c) / a;
            const double backY = dy * c - h * s;
            // The tolerance is just under one half, so a candidate that turns back onto the border
            // between two source pixels is not claimed by both.
            if (std::abs(backX - sourceX) <= tolerance && std::abs(backY - sourceY) <= tolerance)
                visit(PixelPoint { col, row });
        }
    }
}

void SymmetryCopier::appendPixels(PixelPoint point, std::vector<PixelPoint>& out) const
{
    appendPoints(point, out);
    if (m_mode != SymmetryMode::radial)
        return;
    const double x = double(point.x), y = double(point.y);
    for (int64_t k = 0; k < m_rotationCount; ++k) {
        const Rotation& r = m_rotations[size_t(k)];
        visitHoleFillers(point, r, rotated(x, y, r), [&](PixelPoint p) { out.push_back(p); });
    }
}

void SymmetryCopier::appendPairs(PixelPoint point, PixelPoint from, std::vector<SymmetryPair>& out) const
{
    const double x = double(point.x), y = double(point.y);
    const double qx = double(from.x), qy = double(from.y);
    // Each target takes the previous point under the same transform, shifted by
    // the target's own rounding offset.
    auto emit = [&](PixelPoint target, double X, double Y, double QX, double QY) {
        // The shift lets neighbouring targets read neighbouring sources. If X is 10.4 and QX is
        // 7.4, target 10 reads from 7 and a hole filler at 11 reads from 8.
        out.push_back({ target, { roundToPixel(QX + double(target.x) - X), roundToPixel(QY + double(target.y) - Y) } });
    };
    auto emitExact = [&](double X, double Y, double QX, double QY) {
        emit({ roundToPixel(X), roundToPixel(Y) }, X, Y, QX, QY);
    };

    // Nothing is rounded away here, so the first pair is exactly point and from.
    emitExact(x, y, qx, qy);
    const double mx = 2 * m_cx - x, my = 2 * m_cy - y;
    const double mqx = 2 * m_cx - qx, mqy = 2 * m_cy - qy;
    switch (m_mode) {
    case SymmetryMode::off: break;
    case SymmetryMode::leftRight: emitExact(mx, y, mqx, qy); break;
    case SymmetryMode::topBottom: emitExact(x, my, qx, mqy); break;
    case SymmetryMode::both:
        emitExact(mx, y, mqx, qy);
        emitExact(x, my, qx, mqy);
        emitExact(mx, my, mqx, mqy);
        break;
    case SymmetryMode::radial:
        for (int64_t k = 0; k < m_rotationCount; ++k) {
            const Rotation& r = m_rotations[size_t(k)];
            const auto [X, Y] = rotated(x, y, r);
            const auto [QX, QY] = rotated(qx, qy, r);
            // Emitted before the fillers, so that pixelPairs keeps this pair if a filler hits the
            // same target.
            emitExact(X, Y, QX, QY);
            visitHoleFillers(point, r, { X, Y }, [&](PixelPoint target) { emit(target, X, Y, QX, QY); });
        }
        break;
    }
}

} // namespace pixmoor
