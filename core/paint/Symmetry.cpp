#include "paint/Symmetry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <tuple>
#include <type_traits>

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

namespace {

// Keeps the first occurrence of every point, in order. The lists are a few
// dozen points at most, so a linear scan beats hashing.
template <typename T, typename Key> void removeRepeats(std::vector<T>& list, Key key)
{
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
    return std::clamp(segments, minSegments, maxSegments);
}

namespace {

// Centres are read from stored options, so any double may arrive. Each is held
// within this distance of the origin, NaN at its edge. From there every copy of
// a canvas pixel (canvases are at most 4096 pixels a side) lands far off the
// canvas, just as from the centre given, while the copies' arithmetic stays
// small and exact: such a centre paints no copies.
constexpr double centreLimit = 1048576.0; // 2^20

double usableCentre(std::optional<double> given, int64_t size)
{
    if (!given)
        return double(size - 1) * 0.5;
    if (std::isnan(*given))
        return centreLimit;
    return std::clamp(*given, -centreLimit, centreLimit);
}

} // namespace

std::pair<double, double> SymmetrySettings::centre(const CanvasFormat& format) const
{
    return { usableCentre(centreX, format.width), usableCentre(centreY, format.height) };
}

std::vector<PixelPoint> SymmetrySettings::points(PixelPoint point, const CanvasFormat& format) const
{
    std::vector<PixelPoint> list;
    SymmetryCopier(*this, format).appendPoints(point, list);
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
    removeRepeats(list, [](const SymmetryPair& p) { return p.target; });
    return list;
}

// ---- SymmetryCopier -------------------------------------------------------

SymmetryCopier::SymmetryCopier(const SymmetrySettings& settings, const CanvasFormat& format)
    : m_mode(settings.mode)
    , m_aspect(format.pixelAspect())
    , m_inverseAspect(1.0 / m_aspect)
{
    std::tie(m_cx, m_cy) = settings.centre(format);
    if (m_mode == SymmetryMode::radial) {
        const int64_t segments = settings.clampedSegments();
        for (int64_t k = 1; k < segments; ++k) {
            const double angle = double(k) * (2.0 * std::numbers::pi) / double(segments);
            const double cosine = std::cos(angle), sine = std::sin(angle);
            // A pixel turned back from within half a pixel (d, e) of an exact
            // copy lies (d cos + e sin / aspect, e cos - d aspect sin) from
            // its source. Over |d|, |e| ≤ 1/2 the largest |x| + |y| of that
            // offset is the larger of the two sums below: under 1 (with room
            // for rounding), it never reaches a corner neighbour's square.
            const double a = m_aspect;
            const double reach = 0.5
                * std::max(std::abs(cosine - a * sine) + std::abs(sine / a + cosine),
                    std::abs(cosine + a * sine) + std::abs(sine / a - cosine));
            m_rotations[size_t(m_rotationCount++)] = { cosine, sine, (std::abs(cosine) + std::abs(sine) / a) * 0.5,
                (std::abs(cosine) + a * std::abs(sine)) * 0.5, reach > 1 - 1e-6 };
        }
    }
}

void SymmetryCopier::appendPoints(PixelPoint point, std::vector<PixelPoint>& out) const
{
    visitPoints(point, [&](PixelPoint p) { out.push_back(p); });
}

template <typename Visit>
void SymmetryCopier::visitHoleFillers(
    PixelPoint point, const Rotation& r, std::pair<double, double> exact, Visit visit) const
{
    // A rotated pixel grid leaves gaps: look at the few pixels around the exact
    // rotated point and keep each one whose centre turns back into the source pixel.
    const Window w = window(exact, r);
    for (int64_t row = w.rowFirst; row <= w.rowLast; ++row)
        for (int64_t col = w.colFirst; col <= w.colLast; ++col)
            if (fallsInto(turnedBack(col, row, r), point.x, point.y))
                visit(PixelPoint { col, row });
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

int64_t SymmetryCopier::copyCount() const
{
    switch (m_mode) {
    case SymmetryMode::off: return 1;
    case SymmetryMode::leftRight:
    case SymmetryMode::topBottom: return 2;
    case SymmetryMode::both: return 4;
    case SymmetryMode::radial: return m_rotationCount + 1;
    }
    return 1;
}

PixelRegion SymmetryCopier::sourceBox(int64_t k, const PixelRegion& targets) const
{
    if (k == 0 || targets.width <= 0 || targets.height <= 0)
        return targets;
    // The exact positions the target box's corners come from, as offsets from
    // the centre; a source lies within 1.2 pixels of the turn back of one of
    // its copies (an exact copy is rounded by up to half a pixel on each axis,
    // stretched to 1.12 pixels across by a half-wide pixel; a hole filler
    // turns back to within half a pixel of its source).
    const double left = double(targets.x) - m_cx, right = double(targets.x + targets.width - 1) - m_cx;
    const double top = double(targets.y) - m_cy, bottom = double(targets.y + targets.height - 1) - m_cy;
    double lowX = INFINITY, highX = -INFINITY, lowY = INFINITY, highY = -INFINITY;
    auto take = [&](double bx, double by) {
        lowX = std::min(lowX, bx), highX = std::max(highX, bx);
        lowY = std::min(lowY, by), highY = std::max(highY, by);
    };
    const bool mirrorsX = m_mode == SymmetryMode::leftRight || (m_mode == SymmetryMode::both && k != 2);
    const bool mirrorsY = m_mode == SymmetryMode::topBottom || (m_mode == SymmetryMode::both && k != 1);
    if (m_mode == SymmetryMode::radial) {
        const Rotation& r = m_rotations[size_t(k - 1)];
        for (const int64_t row : { targets.y, targets.y + targets.height - 1 })
            for (const int64_t col : { targets.x, targets.x + targets.width - 1 }) {
                const auto [bx, by] = turnedBack(col, row, r);
                take(bx, by);
            }
    } else {
        take(mirrorsX ? -left : left, mirrorsY ? -top : top);
        take(mirrorsX ? -right : right, mirrorsY ? -bottom : bottom);
    }
    constexpr double margin = 2;
    // Centres lie within 2^20 of the canvas and targets are canvas pixels, so
    // every value here is far inside int64_t.
    const int64_t x0 = int64_t(std::floor(m_cx + lowX - margin)), x1 = int64_t(std::ceil(m_cx + highX + margin));
    const int64_t y0 = int64_t(std::floor(m_cy + lowY - margin)), y1 = int64_t(std::ceil(m_cy + highY + margin));
    return { x0, y0, x1 - x0 + 1, y1 - y0 + 1 };
}

void SymmetryCopier::appendPairs(PixelPoint point, PixelPoint from, std::vector<SymmetryPair>& out) const
{
    const double x = double(point.x), y = double(point.y);
    const double qx = double(from.x), qy = double(from.y);
    // Each target takes the previous point under the same transform, shifted by
    // the target's own rounding offset.
    auto emit = [&](PixelPoint target, double X, double Y, double QX, double QY) {
        out.push_back({ target, { roundToPixel(QX + double(target.x) - X), roundToPixel(QY + double(target.y) - Y) } });
    };
    auto emitExact = [&](double X, double Y, double QX, double QY) {
        emit({ roundToPixel(X), roundToPixel(Y) }, X, Y, QX, QY);
    };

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
            emitExact(X, Y, QX, QY);
            visitHoleFillers(point, r, { X, Y }, [&](PixelPoint target) { emit(target, X, Y, QX, QY); });
        }
        break;
    }
}

namespace {

// Drops from out[base...] every pair whose target lies outside `targets` or
// that an earlier pair there already has. The pairs' order carries no meaning
// beyond that.
void keepFirstOfEachTarget(std::vector<SymmetryPair>& out, size_t base, const PixelRegion& targets)
{
    size_t inside = base;
    for (size_t n = base; n < out.size(); ++n)
        if (targets.contains(out[n].target))
            out[inside++] = out[n];
    out.resize(inside);
    if (out.size() < base + 2)
        return;
    int64_t left = out[base].target.x, right = left, top = out[base].target.y, bottom = top;
    for (size_t n = base; n < out.size(); ++n) {
        const PixelPoint t = out[n].target;
        left = std::min(left, t.x), right = std::max(right, t.x);
        top = std::min(top, t.y), bottom = std::max(bottom, t.y);
    }
    // One bit a pixel of the targets' box (inside `targets`: at most a canvas).
    const int64_t boxWidth = right - left + 1;
    std::vector<uint64_t> seen(size_t((boxWidth * (bottom - top + 1) + 63) / 64));
    size_t kept = base;
    for (size_t n = base; n < out.size(); ++n) {
        const PixelPoint t = out[n].target;
        const auto bit = uint64_t((t.y - top) * boxWidth + (t.x - left));
        uint64_t& word = seen[bit / 64];
        const uint64_t mask = uint64_t(1) << (bit % 64);
        if (word & mask)
            continue;
        word |= mask;
        out[kept++] = out[n];
    }
    out.resize(kept);
}

} // namespace

void SymmetryCopier::appendStampPairs(PixelPoint point, PixelPoint from, std::span<const PixelPoint> offsets,
    const PixelRegion& targets, std::vector<SymmetryPair>& out) const
{
    visitStampPairs(point, from, offsets, targets,
        { &out, [](void* list, std::span<const SymmetryPair> pairs) {
             auto& to = *static_cast<std::vector<SymmetryPair>*>(list);
             to.insert(to.end(), pairs.begin(), pairs.end());
         } });
}

void SymmetryCopier::visitStampPairs(PixelPoint point, PixelPoint from, std::span<const PixelPoint> offsets,
    const PixelRegion& targets, PairSink sink) const
{
    auto onePointAtATime = [&] {
        std::vector<SymmetryPair> out;
        for (const PixelPoint& o : offsets)
            appendPairs({ point.x + o.x, point.y + o.y }, { from.x + o.x, from.y + o.y }, out);
        keepFirstOfEachTarget(out, 0, targets);
        if (!out.empty())
            sink.take(sink.context, out);
    };
    // Points beyond 2^40 (which paint() never hands over) keep the plain way,
    // so that every position below lies within 2^44 of the origin, where
    // roundNear() is exact.
    constexpr int64_t far = int64_t(1) << 40;
    auto isFar = [&](PixelPoint p) { return p.x > far || p.x < -far || p.y > far || p.y < -far; };
    if (m_mode != SymmetryMode::radial || offsets.empty() || targets.width <= 0 || targets.height <= 0
        || isFar(point) || isFar(from)) {
        onePointAtATime();
        return;
    }
    // Which offset sits at each place of the offsets' bounding box (-1: none).
    const auto [minX, maxX, minY, maxY] = symmetry_detail::boundsOf(offsets);
    const int64_t maskWidth = maxX - minX + 1, maskHeight = maxY - minY + 1;
    if (maskWidth > 4096 || maskHeight > 4096 || maskWidth * maskHeight > (int64_t(1) << 20)) {
        onePointAtATime();
        return;
    }
    std::vector<int32_t> offsetAt(size_t(maskWidth * maskHeight), -1);
    for (size_t i = offsets.size(); i-- > 0;)
        offsetAt[size_t((offsets[i].y - minY) * maskWidth + offsets[i].x - minX)] = int32_t(i);

    // Copy 0 is the stamp itself, copy k + 1 its turn by rotation k. The boxes
    // of the turned stamp have a pixel to spare on every side; one beyond a
    // small multiple of the stamp means arithmetic far from any canvas, where
    // the plain way is kept.
    const int64_t copies = m_rotationCount + 1;
    std::array<Window, SymmetrySettings::maxSegments> boxes {};
    boxes[0] = { point.x + minX, point.x + maxX, point.y + minY, point.y + maxY };
    for (int64_t k = 0; k < m_rotationCount; ++k) {
        const Window box = turnedBox(point, minX, maxX, minY, maxY, m_rotations[size_t(k)]);
        const int64_t limit = 4 * (maskWidth + maskHeight) + 8;
        if (!(box.colFirst <= box.colLast && box.rowFirst <= box.rowLast && box.colLast - box.colFirst <= limit
                && box.rowLast - box.rowFirst <= limit)) {
            onePointAtATime();
            return;
        }
        boxes[size_t(k + 1)] = { box.colFirst - 1, box.colLast + 1, box.rowFirst - 1, box.rowLast + 1 };
    }

    // Each copy's targets are claimed in a grid over its box cut to `targets`,
    // a cell holding the earliest offset that reaches it (`unclaimed`: none).
    // Within a copy the earliest offset's pair comes first; between copies the
    // earlier offset, then the earlier copy.
    constexpr int32_t unclaimed = std::numeric_limits<int32_t>::max();
    struct Grid {
        Window cut; // empty when colFirst > colLast or rowFirst > rowLast
        int64_t width = 0; // 0 when empty
        int64_t height = 0;
        size_t start = 0;
        bool holds(int64_t col, int64_t row) const
        {
            return uint64_t(col - cut.colFirst) < uint64_t(width) && uint64_t(row - cut.rowFirst) < uint64_t(height);
        }
        size_t cell(int64_t col, int64_t row) const
        {
            return start + size_t((row - cut.rowFirst) * width + (col - cut.colFirst));
        }
    };
    std::array<Grid, SymmetrySettings::maxSegments> grids {};
    size_t cells = 0;
    for (int64_t c = 0; c < copies; ++c) {
        const Window& box = boxes[size_t(c)];
        Grid& grid = grids[size_t(c)];
        grid.cut = { std::max(box.colFirst, targets.x), std::min(box.colLast, targets.x + targets.width - 1),
            std::max(box.rowFirst, targets.y), std::min(box.rowLast, targets.y + targets.height - 1) };
        grid.start = cells;
        if (grid.cut.colFirst <= grid.cut.colLast && grid.cut.rowFirst <= grid.cut.rowLast) {
            grid.width = grid.cut.colLast - grid.cut.colFirst + 1;
            grid.height = grid.cut.rowLast - grid.cut.rowFirst + 1;
            cells += size_t(grid.width * grid.height);
        }
    }
    std::vector<int32_t> claims(cells, unclaimed);
    auto claim = [&](const Grid& grid, int64_t col, int64_t row, int32_t i) {
        const auto x = uint64_t(col - grid.cut.colFirst), y = uint64_t(row - grid.cut.rowFirst);
        if (x < uint64_t(grid.width) && y < uint64_t(grid.height)) {
            int32_t& held = claims[grid.start + y * uint64_t(grid.width) + x];
            held = std::min(held, i);
        }
    };
    for (size_t i = 0; i < offsets.size(); ++i)
        claim(grids[0], point.x + offsets[i].x, point.y + offsets[i].y, int32_t(i));

    // A target's source is the previous point's copy moved by the target's
    // own rounding: round(QX + column - X) with (X, Y) the exact copy of the
    // point and (QX, QY) that of the previous point. QX - X is the turned
    // step from the point to the previous one, the same for every offset but
    // for rounding far below 1e-8 (the positions lie within 2^23 of the origin
    // when both points lie within 2^20), so on an axis where the step does
    // not lie within 1e-6 of a half each source is its target moved by the
    // step rounded: `shifts`. The stamp itself is moved by the step exactly.
    // On the other axes the exact positions of each offset are kept:
    // `turnedX`, `turnedY`.
    struct Shift {
        bool alongX = false, alongY = false; // whether the axis is moved by x or y
        int64_t x = 0, y = 0;
    };
    std::array<Shift, SymmetrySettings::maxSegments> shifts {};
    shifts[0] = { true, true, from.x - point.x, from.y - point.y };
    constexpr int64_t near = int64_t(1) << 20;
    const bool nearOrigin = std::max({ std::abs(point.x), std::abs(point.y), std::abs(from.x), std::abs(from.y) }) <= near;
    auto nearHalf = [](double v) {
        const double fraction = std::abs(v - double(int64_t(v)));
        return std::abs(fraction - 0.5) < 1e-6;
    };
    // An exact copy's coordinate on one axis, of the point and of the previous point.
    struct Turned {
        double point, from;
    };
    // Fixed point for the hole fillers' scan: 40 fraction bits, and a margin
    // of 1e-6 of a pixel on either side of a pixel's edge.
    constexpr int fixedBits = 40;
    constexpr double fixedUnit = double(int64_t(1) << fixedBits);
    constexpr int64_t fixedFraction = (int64_t(1) << fixedBits) - 1, fixedHalf = int64_t(1) << (fixedBits - 1);
    constexpr auto fixedMargin = int64_t(1e-6 * fixedUnit);
    constexpr auto fixedInside = uint64_t(fixedFraction + 1 - 2 * fixedMargin);
    auto toFixed = [&](double v) { return int64_t(v * fixedUnit + (v < 0 ? -0.5 : 0.5)); };
    // One slot an offset and rotation, made on first use and filled for the rotations that need it.
    std::unique_ptr<Turned[]> turnedX, turnedY;
    // Each offset at the point and at the previous point, as rotatedOffsets()
    // takes them (offsets from the centre in display units), for every rotation.
    struct Centred {
        double u, v, fromU, fromV;
    };
    const auto centred = std::make_unique_for_overwrite<Centred[]>(offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i)
        centred[i] = { (double(point.x + offsets[i].x) - m_cx) * m_aspect, double(point.y + offsets[i].y) - m_cy,
            (double(from.x + offsets[i].x) - m_cx) * m_aspect, double(from.y + offsets[i].y) - m_cy };
    for (int64_t k = 0; k < m_rotationCount; ++k) {
        const Grid& grid = grids[size_t(k + 1)];
        if (grid.width == 0)
            continue;
        const Rotation& r = m_rotations[size_t(k)];
        const auto [PX, PY] = rotated(double(point.x), double(point.y), r);
        const auto [FX, FY] = rotated(double(from.x), double(from.y), r);
        Shift& shift = shifts[size_t(k + 1)];
        shift = { nearOrigin && !nearHalf(FX - PX), nearOrigin && !nearHalf(FY - PY),
            symmetry_detail::roundNear(FX - PX), symmetry_detail::roundNear(FY - PY) };
        // Only the axes that are not shifted keep their coordinates.
        Turned* alongX = nullptr;
        Turned* alongY = nullptr;
        for (auto [along, turned, shifted] :
            { std::tuple(&alongX, &turnedX, shift.alongX), std::tuple(&alongY, &turnedY, shift.alongY) }) {
            if (shifted)
                continue;
            if (!*turned)
                *turned = std::make_unique_for_overwrite<Turned[]>(size_t(m_rotationCount) * offsets.size());
            *along = turned->get() + size_t(k) * offsets.size();
        }
        // The exact copies, with a loop for each choice of kept axes.
        auto claimCopies = [&](auto keepX, auto keepY) {
            for (size_t i = 0; i < offsets.size(); ++i) {
                const Centred& c = centred[i];
                const auto [X, Y] = rotatedOffsets(c.u, c.v, r);
                if constexpr (keepX)
                    alongX[i] = { X, rotatedOffsets(c.fromU, c.fromV, r).first };
                if constexpr (keepY)
                    alongY[i] = { Y, rotatedOffsets(c.fromU, c.fromV, r).second };
                claim(grid, symmetry_detail::roundNear(X), symmetry_detail::roundNear(Y), int32_t(i));
            }
        };
        if (alongX && alongY)
            claimCopies(std::true_type {}, std::true_type {});
        else if (alongX)
            claimCopies(std::true_type {}, std::false_type {});
        else if (alongY)
            claimCopies(std::false_type {}, std::true_type {});
        else
            claimCopies(std::false_type {}, std::false_type {});
        // A hole filler turns back into its source pixel, which then is the
        // pixel nearest to where it turns back to (fallsInto() allows under
        // half a pixel).
        // Each row is cut to the columns that turn back to within a pixel of
        // the offsets' box (turned-back positions are linear along a row), a
        // margin far beyond the arithmetic's rounding.
        const Window& box = boxes[size_t(k + 1)];
        const double stepX = r.cosine, stepY = -m_aspect * r.sine;
        const int64_t fixedStepX = toFixed(stepX), fixedStepY = toFixed(stepY);
        const double maskLeft = double(point.x + minX) - m_cx, maskTop = double(point.y + minY) - m_cy;
        for (int64_t row = grid.cut.rowFirst; row <= grid.cut.rowLast; ++row) {
            const auto start = turnedBack(box.colFirst, row, r);
            double first = double(grid.cut.colFirst - box.colFirst), last = double(grid.cut.colLast - box.colFirst);
            auto cut = [&](double at, double step, double size) {
                if (std::abs(step) < 1e-9) {
                    if (at < -1 || at > size)
                        last = -1;
                    return;
                }
                double a = (-1 - at) / step, b = (size - at) / step;
                if (a > b)
                    std::swap(a, b);
                first = std::max(first, std::floor(a) - 1);
                last = std::min(last, std::ceil(b) + 1);
            };
            cut(start.first - maskLeft, stepX, double(maskWidth));
            cut(start.second - maskTop, stepY, double(maskHeight));
            if (!(first <= last))
                continue;
            const double startX = start.first - maskLeft, startY = start.second - maskTop;
            // The turned-back position in mask pixels plus a half, stepped
            // along the row in fixed point (40 fraction bits, so that the
            // whole part is the nearest mask pixel): off by far less than
            // `margin` from what turnedBack() gives along any box's row (under
            // 2^16 steps, positions within 2^20). Within the margin of a
            // pixel's edge only the exact position decides (as appendPairs()
            // would).
            const int64_t jFirst = int64_t(first), jLast = int64_t(last);
            int64_t fx = toFixed(startX) + fixedHalf + jFirst * fixedStepX;
            int64_t fy = toFixed(startY) + fixedHalf + jFirst * fixedStepY;
            int32_t* held = claims.data() + grid.cell(box.colFirst + jFirst, row);
            for (int64_t j = jFirst; j <= jLast; ++j, fx += fixedStepX, fy += fixedStepY, ++held) {
                int64_t mx = fx >> fixedBits, my = fy >> fixedBits;
                if (uint64_t((fx & fixedFraction) - fixedMargin) > fixedInside
                    || uint64_t((fy & fixedFraction) - fixedMargin) > fixedInside) {
                    const auto back = turnedBack(box.colFirst + j, row, r);
                    // The box lies within 2^42 of the origin (as in visitStampPixels()).
                    const int64_t sx = symmetry_detail::roundNear(back.first + m_cx);
                    const int64_t sy = symmetry_detail::roundNear(back.second + m_cy);
                    if (!fallsInto(back, sx, sy))
                        continue;
                    mx = sx - point.x - minX, my = sy - point.y - minY;
                }
                if (uint64_t(mx) >= uint64_t(maskWidth) || uint64_t(my) >= uint64_t(maskHeight))
                    continue;
                // Turning back to under half a pixel from the source puts the
                // pixel inside the turned source's half extents, so inside the
                // window appendPairs() looks at: no need to work that out.
                const int32_t i = offsetAt[size_t(my * maskWidth + mx)];
                if (i >= 0)
                    *held = std::min(*held, i);
            }
        }
    }

    // The pairs go out a piece at a time from a small buffer.
    std::array<SymmetryPair, 64> piece;
    size_t pieceSize = 0;
    auto give = [&](SymmetryPair pair) {
        piece[pieceSize++] = pair;
        if (pieceSize == piece.size()) {
            sink.take(sink.context, piece);
            pieceSize = 0;
        }
    };
    // Each claimed cell gives its pair, unless a copy whose box overlaps this
    // one's claimed the same target first.
    for (int64_t c = 0; c < copies; ++c) {
        const Grid& grid = grids[size_t(c)];
        if (grid.width == 0)
            continue;
        std::array<int64_t, SymmetrySettings::maxSegments> rivals {};
        size_t rivalCount = 0;
        for (int64_t d = 0; d < copies; ++d) {
            const Window& a = grid.cut;
            const Window& b = grids[size_t(d)].cut;
            if (d != c && grids[size_t(d)].width > 0 && a.colFirst <= b.colLast && b.colFirst <= a.colLast
                && a.rowFirst <= b.rowLast && b.rowFirst <= a.rowLast)
                rivals[rivalCount++] = d;
        }
        const Shift shift = shifts[size_t(c)];
        const Turned* alongX = shift.alongX ? nullptr : turnedX.get() + size_t(c - 1) * offsets.size();
        const Turned* alongY = shift.alongY ? nullptr : turnedY.get() + size_t(c - 1) * offsets.size();
        for (int64_t row = grid.cut.rowFirst; row <= grid.cut.rowLast; ++row) {
            const int32_t* claimRow = claims.data() + grid.cell(grid.cut.colFirst, row);
            for (int64_t col = grid.cut.colFirst; col <= grid.cut.colLast; ++col) {
                const int32_t i = claimRow[col - grid.cut.colFirst];
                if (i == unclaimed)
                    continue;
                bool taken = false;
                for (size_t n = 0; n < rivalCount && !taken; ++n) {
                    const Grid& rival = grids[size_t(rivals[n])];
                    if (rival.holds(col, row)) {
                        const int32_t other = claims[rival.cell(col, row)];
                        taken = other < i || (other == i && rivals[n] < c);
                    }
                }
                if (taken)
                    continue;
                give({ { col, row },
                    { alongX ? symmetry_detail::roundNear(alongX[i].from + double(col) - alongX[i].point) : col + shift.x,
                        alongY ? symmetry_detail::roundNear(alongY[i].from + double(row) - alongY[i].point)
                               : row + shift.y } });
            }
        }
    }
    if (pieceSize > 0)
        sink.take(sink.context, std::span(piece).first(pieceSize));
}

void SymmetryCopier::appendStampPixels(
    PixelPoint point, std::span<const PixelPoint> offsets, std::vector<PixelPoint>& out) const
{
    visitStampRuns(point, offsets, [&](int64_t y, int64_t x0, int64_t x1) {
        for (int64_t x = x0; x <= x1; ++x)
            out.push_back({ x, y });
    });
}

} // namespace pixmoor
