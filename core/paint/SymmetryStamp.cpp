// The radial copies of a whole brush stamp, rasterised row by row.
//
// A copy of the stamp turned by one rotation is the set of pixels that are
// either the rounded rotation of a stamp pixel (an exact copy) or turn back to
// within just under half a pixel of a stamp pixel's centre on both axes (a hole
// filler); SymmetrySettings::pixels() defines both for one pixel. Along a row
// of the turned box the turned-back position moves on a straight line through
// the stamp's mask, so:
// - where the line runs well inside the stamp (within a disc that no outside
//   pixel's square reaches), every pixel fills a hole, unless its turned-back
//   position falls exactly between two stamp pixels, which a quick test in
//   fixed point rules out for the whole stretch at once (and an exact test
//   settles when it cannot);
// - near the stamp's edge (between that disc and one that holds every stamp
//   pixel's square) each pixel is tested as the pixel walk tests it;
// - exact copies matter only where they are not hole fillers. An exact copy
//   turns back to within the turned square of its source, which reaches the
//   source's side neighbours but, for most rotations, none of its corner
//   neighbours; so the copies of the pixels missing a side neighbour (or, for
//   rotations that reach that far, any neighbour) are always marked, and every
//   other stamp pixel's copy is a hole filler unless it lands between two
//   stamp pixels, where all copies are marked once such a pixel is met.
// - with an even number of segments, two rotations half a turn apart give
//   copies that are reflections of each other through the centre; where that
//   reflection maps pixels onto pixels (twice the centre is whole), the second
//   rotation's runs are the first's reflected, provided no decision of the
//   first (a coordinate near a pixel's edge, a rounding near a tie) lies close
//   enough to its threshold for the two rotations' arithmetic, which differs
//   by about 1e-13, to decide it apart.
// Every decision is the pixel walk's, made with its arithmetic or with one
// whose error stays far inside the margin between the decision and its
// threshold; each row's pixels go out as runs.
#include "paint/Symmetry.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pixmoor {

namespace {

using symmetry_detail::roundNear;

// Just under half a pixel, so that a pixel exactly between two stamp pixels
// belongs to neither (as fallsInto() decides).
constexpr double tolerance = 0.499999999;
// Larger stamps take the pixel walk (plain brushes are at most 32 a side).
constexpr int64_t maxSide = 64;
// The box of a turned stamp holds at most 4 × (width + height) + 8 columns or rows.
constexpr int64_t maxBoxSide = 8 * maxSide + 8;

// The stamp's shape as one unbroken run of columns per row, in mask
// coordinates (the offsets' top-left is (0, 0)). Entries are kept for rows -1
// … height, so a lookup may step one row outside; empty rows have left > right.
struct StampRows {
    int64_t width = 0;
    int64_t height = 0;
    std::array<int64_t, maxSide + 2> left {};
    std::array<int64_t, maxSide + 2> right {};
    // The columns of each row whose four side neighbours all belong to the
    // stamp, and within them those whose four corner neighbours do too.
    std::array<int64_t, maxSide> sidesLeft {};
    std::array<int64_t, maxSide> sidesRight {};
    std::array<int64_t, maxSide> cornersLeft {};
    std::array<int64_t, maxSide> cornersRight {};

    int64_t runLeft(int64_t y) const { return left[size_t(y + 1)]; }
    int64_t runRight(int64_t y) const { return right[size_t(y + 1)]; }
    // (x, y) with 0 ≤ y < height.
    bool contains(int64_t x, int64_t y) const { return runLeft(y) <= x && x <= runRight(y); }
};

// False for a stamp with a gap or a repeated offset in a row.
bool buildRows(std::span<const PixelPoint> offsets, int64_t minX, int64_t minY, StampRows& rows)
{
    std::array<uint64_t, maxSide> bits {};
    for (const PixelPoint& o : offsets) {
        const uint64_t bit = uint64_t(1) << (o.x - minX);
        uint64_t& row = bits[size_t(o.y - minY)];
        if (row & bit)
            return false;
        row |= bit;
    }
    rows.left.fill(maxSide);
    rows.right.fill(-1);
    for (int64_t y = 0; y < rows.height; ++y) {
        const uint64_t row = bits[size_t(y)];
        if (row == 0)
            continue;
        const int64_t l = std::countr_zero(row), r = 63 - std::countl_zero(row);
        // Unbroken: the bits l … r are all set.
        if (std::popcount(row) != r - l + 1)
            return false;
        rows.left[size_t(y + 1)] = l;
        rows.right[size_t(y + 1)] = r;
    }
    // The empty rows -1 and height leave the first and last rows without either.
    for (int64_t y = 0; y < rows.height; ++y) {
        const int64_t above = rows.runLeft(y - 1), below = rows.runLeft(y + 1);
        const int64_t aboveRight = rows.runRight(y - 1), belowRight = rows.runRight(y + 1);
        rows.sidesLeft[size_t(y)] = std::max({ above, rows.runLeft(y) + 1, below });
        rows.sidesRight[size_t(y)] = std::min({ aboveRight, rows.runRight(y) - 1, belowRight });
        rows.cornersLeft[size_t(y)] = std::max({ above, rows.runLeft(y), below }) + 1;
        rows.cornersRight[size_t(y)] = std::min({ aboveRight, rows.runRight(y), belowRight }) - 1;
    }
    return true;
}

// Calls f(x) for x = first … last except inner first … inner last.
template <typename F> void forEachOutside(int64_t first, int64_t last, int64_t innerFirst, int64_t innerLast, F f)
{
    if (innerFirst > innerLast)
        innerFirst = last + 1, innerLast = last;
    for (int64_t x = first; x < std::min(innerFirst, last + 1); ++x)
        f(x);
    for (int64_t x = std::max(innerLast + 1, first); x <= last; ++x)
        f(x);
}

// The stamp pixels whose exact copies are always looked at, as their offsets
// from the centre in display units (u = (x - cx) × aspect, v = y - cy, as
// SymmetryCopier::rotatedOffsets() takes them): those missing a side
// neighbour first, then those missing only a corner neighbour. Each group is
// padded to an even count by repeating its last pixel (marking a copy twice
// changes nothing), so that they go two at a time. Up to 512 (every plain
// brush has at most 126) on the stack, more on the heap.
class EdgePixels {
public:
    void reserve(size_t size)
    {
        if (size > m_local.size()) {
            m_heap.resize(2 * size);
            m_u = m_heap.data(), m_v = m_heap.data() + size;
        }
    }
    void append(double u, double v) { m_u[m_count] = u, m_v[m_count] = v, ++m_count; }
    // Ends a group: pads it to an even count and returns that count.
    size_t endGroup()
    {
        if (m_count % 2 != 0)
            append(m_u[m_count - 1], m_v[m_count - 1]);
        return m_count;
    }
    const double* u() const { return m_u; }
    const double* v() const { return m_v; }

private:
    std::array<double, 512> m_local;
    std::array<double, 512> m_localV;
    std::vector<double> m_heap;
    double* m_u = m_local.data();
    double* m_v = m_localV.data();
    size_t m_count = 0;
};

using Doubles = double __attribute__((vector_size(16)));
using Masks = int64_t __attribute__((vector_size(16)));
using Pair = int32_t __attribute__((vector_size(8)));

// How near a decision may come to its threshold for a half-turned copy to
// be sure to decide it alike (their arithmetic differs by about 1e-13).
constexpr double tieMargin = 1e-6;

// Whether rounding v to the nearest pixel is close to a tie.
bool nearTie(double v)
{
    const double fraction = std::abs(v - double(int64_t(v)));
    return std::abs(fraction - 0.5) < tieMargin;
}

// roundNear(x) - origin for two values and a whole-number origin within 2^30
// of zero, with the same arithmetic: truncation, then one step away from zero
// for a fraction of at least a half. Lanes close to a tie are set in `ties`.
Pair roundedFrom(Doubles x, double origin, Masks& ties)
{
    const Doubles whole = __builtin_convertvector(__builtin_convertvector(x, Pair), Doubles);
    const Doubles fraction = x - whole;
    const Masks one = Masks(Doubles { 1.0, 1.0 });
    const Doubles up = Doubles(one & Masks(fraction >= 0.5)), down = Doubles(one & Masks(fraction <= -0.5));
    const Doubles size = Doubles(Masks(fraction) & INT64_MAX); // |fraction|
    ties |= (size > 0.5 - tieMargin) & (size < 0.5 + tieMargin);
    return __builtin_convertvector(whole + up - down - origin, Pair);
}

// The fractional part of v (|v| < 2^31) in 32-bit fixed point, rounded: a
// whole turn of the unsigned range is one pixel, so adding steps wraps just as
// fractional parts do.
uint32_t fixedFraction(double v)
{
    int64_t whole = int64_t(v);
    whole -= int64_t(double(whole) > v);
    return uint32_t(uint64_t((v - double(whole)) * 4294967296.0 + 0.5));
}

// Fractional parts of a position or step on both axes, in fixedFraction()'s units.
struct FixedSteps {
    uint32_t x, y;
};

// Whether one of `count` positions start + k × step (k = 0, 1, …) may lie
// between two pixels on either axis: within 1e-4 of a half. The fractional
// parts are stepped in fixed point, four columns a vector; their error over
// the few hundred steps of a stamp's box stays below 1e-6, far inside that
// margin, so "no" is certain; "yes" is checked exactly. Positions past the
// run (up to three) only cost an exact check when they come near a half.
bool mayFallBetweenPixels(FixedSteps start, FixedSteps step, int64_t count)
{
    using Words = uint32_t __attribute__((vector_size(16)));
    using Signed = int32_t __attribute__((vector_size(16)));
    // f + margin lies in [1/2, 1/2 + 2 margin) exactly when f is within the
    // margin of a half; as a signed word that is [INT32_MIN, INT32_MIN + 2 margin).
    constexpr uint32_t margin = 429497; // 1e-4 of a pixel
    const Signed limit = Signed {} + (INT32_MIN + int32_t(2 * margin));
    const Words lanes { 0, 1, 2, 3 };
    Words x = (start.x + margin) + lanes * step.x, y = (start.y + margin) + lanes * step.y;
    const Words x4 = Words {} + 4 * step.x, y4 = Words {} + 4 * step.y;
    Signed between = {};
    for (int64_t k = 0; k < count; k += 4) {
        between |= (Signed(x) < limit) | (Signed(y) < limit);
        x += x4, y += y4;
    }
    return (between[0] | between[1] | between[2] | between[3]) != 0;
}

// Calls visit(first, last) for each run of columns in first … last whose
// flags (0 or 1) are set or that lie in solidFirst … solidLast (empty: last <
// first), whose flags are not read. Flags are read eight at a time, as bits of
// a word, so that a row costs a few steps per run rather than a branch per
// column; the row may be read up to 7 bytes past `last`.
template <typename Visit>
void visitFlagRuns(const uint8_t* row, int64_t first, int64_t last, int64_t solidFirst, int64_t solidLast, Visit visit)
{
    static_assert(std::endian::native == std::endian::little, "flag words are read little-endian");
    int64_t openFirst = 0, openLast = -2; // the run not yet handed on, if openFirst <= openLast
    for (int64_t base = first; base <= last; base += 64) {
        const int64_t count = std::min<int64_t>(64, last - base + 1);
        uint64_t bits = 0;
        for (int64_t k = 0; k < count; k += 8) {
            uint64_t word;
            std::memcpy(&word, row + base + k, sizeof word);
            // Byte i's low bit goes to bit 56 + i, with no carries between them.
            bits |= ((word * 0x0102040810204080ull) >> 56) << k;
        }
        if (count < 64)
            bits &= (uint64_t(1) << count) - 1;
        const int64_t solidLow = std::max(solidFirst, base), solidHigh = std::min(solidLast, base + count - 1);
        if (solidLow <= solidHigh) {
            const int64_t width = solidHigh - solidLow + 1;
            bits |= (width == 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1) << (solidLow - base);
        }
        while (bits != 0) {
            const int start = std::countr_zero(bits);
            const int length = std::countr_one(bits >> start);
            const int64_t runFirst = base + start, runLast = runFirst + length - 1;
            if (runFirst == openLast + 1) {
                openLast = runLast;
            } else {
                if (openFirst <= openLast)
                    visit(openFirst, openLast);
                openFirst = runFirst, openLast = runLast;
            }
            bits = start + length >= 64 ? 0 : bits & (~uint64_t(0) << (start + length));
        }
    }
    if (openFirst <= openLast)
        visit(openFirst, openLast);
}

// One row of a turned stamp's box: its turned-back start and the columns
// whose positions lie within the outer and inner discs (empty: last < first).
struct RowSpans {
    double startX, startY;
    int64_t outerFirst, outerLast, innerFirst, innerLast;
    // Whether some position of the inner run may lie between two pixels.
    bool mayFallBetween;
};

Doubles squareRoots(Doubles v)
{
#if defined(__SSE2__)
    return Doubles(_mm_sqrt_pd(__m128d(v)));
#else
    return Doubles { std::sqrt(v[0]), std::sqrt(v[1]) };
#endif
}

// For two finite values v: the first box column at or after v (0 … width,
// width: none) and the last at or before it (-1 … width - 1, -1: none).
Pair ceilColumns(Doubles v, Doubles width)
{
    const Doubles low {};
    const Doubles held = v < low ? low : (v > width ? width : v);
    const Doubles whole = __builtin_convertvector(__builtin_convertvector(held, Pair), Doubles);
    // A true comparison is -1 in every bit.
    return __builtin_convertvector(whole, Pair) - __builtin_convertvector(Masks(whole < held), Pair);
}
Pair floorColumns(Doubles v, Doubles width)
{
    const Doubles low = Doubles {} - 1.0, high = width - 1.0;
    const Doubles held = v < low ? low : (v > high ? high : v);
    const Doubles whole = __builtin_convertvector(__builtin_convertvector(held, Pair), Doubles);
    return __builtin_convertvector(whole, Pair) + __builtin_convertvector(Masks(whole > held), Pair);
}

} // namespace

bool SymmetryCopier::radialStampRuns(PixelPoint point, std::span<const PixelPoint> offsets, RunSink sink) const
{
    if (offsets.empty())
        return true;
    int64_t minX = offsets[0].x, maxX = minX, minY = offsets[0].y, maxY = minY;
    for (const PixelPoint& o : offsets) {
        minX = std::min(minX, o.x), maxX = std::max(maxX, o.x);
        minY = std::min(minY, o.y), maxY = std::max(maxY, o.y);
    }
    StampRows rows;
    rows.width = maxX - minX + 1;
    rows.height = maxY - minY + 1;
    if (rows.width > maxSide || rows.height > maxSide || !buildRows(offsets, minX, minY, rows))
        return false;
    const int64_t originX = point.x + minX, originY = point.y + minY;

    // The stamp itself.
    for (int64_t y = 0; y < rows.height; ++y)
        if (rows.runLeft(y) <= rows.runRight(y))
            sink.send(sink.context, originY + y, originX + rows.runLeft(y), originX + rows.runRight(y));

    // Two discs about the mask's centre: positions inside `inner` round to a
    // stamp pixel (no outside pixel's square comes nearer), and every stamp
    // pixel's square lies inside `outer`. Their small margins dwarf the
    // rounding of the stepped positions.
    const double centreX = double(rows.width - 1) * 0.5, centreY = double(rows.height - 1) * 0.5;
    double inner = INFINITY, outer = 0;
    for (int64_t y = -1; y <= rows.height; ++y) {
        const double ay = std::abs(double(y) - centreY);
        const double dy = std::max(0.0, ay - 0.5);
        double dx = 0;
        const int64_t l = rows.runLeft(y), r = rows.runRight(y);
        if (l <= r) {
            const double left = double(l) - 0.5, right = double(r) + 0.5;
            if (centreX >= left && centreX <= right)
                dx = std::min(centreX - left, right - centreX);
            const double fx = std::max(std::abs(left - centreX), std::abs(right - centreX));
            outer = std::max(outer, std::sqrt(fx * fx + (ay + 0.5) * (ay + 0.5)));
        }
        inner = std::min(inner, std::sqrt(dx * dx + dy * dy));
    }
    inner -= 1e-6;
    outer += 1e-6;
    const double innerSquared = inner > 0 ? inner * inner : 0, outerSquared = outer * outer;

    // The edge pixels' offsets, once for every rotation.
    // Every pixel but those with all eight neighbours, plus the padding.
    size_t edgeCount = 2;
    for (int64_t y = 0; y < rows.height; ++y)
        edgeCount += size_t(std::max<int64_t>(0, rows.runRight(y) - rows.runLeft(y) + 1)
            - std::max<int64_t>(0, rows.cornersRight[size_t(y)] - rows.cornersLeft[size_t(y)] + 1));
    EdgePixels edges;
    edges.reserve(edgeCount);
    auto offsetX = [&](int64_t x) { return (double(originX + x) - m_cx) * m_aspect; };
    for (int64_t y = 0; y < rows.height; ++y)
        forEachOutside(rows.runLeft(y), rows.runRight(y), rows.sidesLeft[size_t(y)], rows.sidesRight[size_t(y)],
            [&](int64_t x) { edges.append(offsetX(x), double(originY + y) - m_cy); });
    const size_t sidePixels = edges.endGroup();
    for (int64_t y = 0; y < rows.height; ++y)
        forEachOutside(rows.sidesLeft[size_t(y)], rows.sidesRight[size_t(y)], rows.cornersLeft[size_t(y)],
            rows.cornersRight[size_t(y)], [&](int64_t x) { edges.append(offsetX(x), double(originY + y) - m_cy); });
    const size_t edgePixels = edges.endGroup();

    // The mask's top-left pixel, relative to the centre.
    const double maskLeft = double(originX) - m_cx, maskTop = double(originY) - m_cy;
    symmetry_detail::ScratchBytes<8192> flagBytes;
    // Per box row, the first and last columns marked by exact copies.
    std::array<int64_t, maxBoxSide> markFirst, markLast;
    std::array<RowSpans, maxBoxSide> rowSpans;

    // Half turns: with an even number of segments, the rotation by k + S/2
    // segments is the rotation by k followed by a half turn, which reflects
    // through the centre. Where twice the centre is whole on both axes the
    // reflection maps pixels onto pixels, so that rotation's copies are those
    // of rotation k reflected, unless one of rotation k's decisions lies so
    // close to its threshold (a coordinate near a half, rounding near a tie)
    // that the two rotations' arithmetic might decide it apart. Rotation k
    // notes such ties; without any, its runs are reflected.
    const int64_t half = (m_rotationCount + 1) / 2;
    const bool halfTurns
        = (m_rotationCount + 1) % 2 == 0 && 2 * m_cx == std::floor(2 * m_cx) && 2 * m_cy == std::floor(2 * m_cy);
    const int64_t twiceX = int64_t(2 * m_cx), twiceY = int64_t(2 * m_cy); // within 2^21
    std::array<bool, SymmetrySettings::maxSegments> reflected {};
    struct Run {
        int64_t y, x0, x1;
    };
    std::array<Run, 1024> halfTurnRuns; // a plain brush's copy has at most about 70
    for (int64_t k = 0; k < m_rotationCount; ++k) {
        if (reflected[size_t(k)])
            continue;
        // m_rotations[k] turns by k + 1 segments; its partner by k + 1 + S/2.
        bool pairs = halfTurns && k + 1 < half;
        size_t runCount = 0;
        bool tie = false;
        const Rotation& r = m_rotations[size_t(k)];
        // The box that holds every copy of this rotation, as the pixel walk finds it.
        const Window box = turnedBox(point, minX, maxX, minY, maxY, r);
        const int64_t boxWidth = box.colLast - box.colFirst + 1, boxHeight = box.rowLast - box.rowFirst + 1;
        const bool boxed = boxWidth > 0 && boxHeight > 0 && boxWidth <= 4 * (rows.width + rows.height) + 8
            && boxHeight <= 4 * (rows.width + rows.height) + 8;
        if (!boxed) {
            // Arithmetic beyond any canvas: the exact copies alone, as the pixel walk does.
            for (const PixelPoint& o : offsets) {
                const auto [X, Y] = rotated(double(point.x + o.x), double(point.y + o.y), r);
                const int64_t x = roundToPixel(X), y = roundToPixel(Y);
                sink.send(sink.context, y, x, x);
            }
            continue;
        }
        // How far the box lies from the origin: beyond 2^24 the two rotations'
        // arithmetic may differ by more than the tie margin, so both are
        // worked out; beyond 2^30 the exact copies are rounded one by one.
        const int64_t boxReach = std::max(
            { std::abs(box.colFirst), std::abs(box.colLast), std::abs(box.rowFirst), std::abs(box.rowLast) });
        pairs = pairs && boxReach < (int64_t(1) << 24);
        // (visitFlagRuns() reads whole words, up to 7 bytes past a row's end.)
        uint8_t* flags = flagBytes.zeroed(size_t(boxWidth * boxHeight + 8));
        // The turned-back position, in mask pixels, moves by (stepX, stepY) a
        // column and by (sine / aspect, cosine) a row; its fractional parts are
        // also stepped in fixed point for the check for pixels between two
        // stamp pixels.
        const double stepX = r.cosine, stepY = -m_aspect * r.sine;
        const double inverseLength2 = 1 / (stepX * stepX + stepY * stepY);
        const FixedSteps fixedColumn { fixedFraction(stepX), fixedFraction(stepY) };
        const FixedSteps fixedRow { fixedFraction(r.sine * m_inverseAspect), fixedFraction(r.cosine) };
        const auto firstBack = turnedBack(box.colFirst, box.rowFirst, r);
        const FixedSteps fixedFirst { fixedFraction(firstBack.first - maskLeft),
            fixedFraction(firstBack.second - maskTop) };

        // First every row's start and its columns within the two discs (in
        // loops of their own, which keep the square roots and the checks off
        // the critical path of the tests).
        // Two rows at a time (the box has room for an odd height's extra row).
        const double h = m_aspect * (double(box.colFirst) - m_cx);
        const Doubles zero {}, width = zero + double(boxWidth);
        const Masks innerUsable = Masks {} - int64_t(inner > 0); // all ones or all zeros
        for (int64_t i = 0; i < boxHeight; i += 2) {
            // turnedBack() of the rows' first columns, with its arithmetic.
            const Doubles dy = Doubles { double(box.rowFirst + i), double(box.rowFirst + i + 1) } - m_cy;
            const Doubles startX = (dy * r.sine + h * r.cosine) * m_inverseAspect - maskLeft;
            const Doubles startY = (dy * r.cosine - h * r.sine) - maskTop;
            const Doubles ex = startX - centreX, ey = startY - centreY;
            const Doubles b = (stepX * ex + stepY * ey) * inverseLength2;
            const Doubles e = b * b - (ex * ex + ey * ey) * inverseLength2;
            const Doubles outerD = e + outerSquared * inverseLength2, innerD = e + innerSquared * inverseLength2;
            const Doubles outerRoot = squareRoots(outerD < zero ? zero : outerD);
            const Doubles innerRoot = squareRoots(innerD < zero ? zero : innerD);
            const Masks hasOuter = outerD >= zero, hasInner = (innerD >= zero) & innerUsable;
            const Pair outerFirst = ceilColumns(-b - outerRoot, width), outerLast = floorColumns(-b + outerRoot, width);
            const Pair innerFirst = ceilColumns(-b - innerRoot, width), innerLast = floorColumns(-b + innerRoot, width);
            for (int lane = 0; lane < 2; ++lane) {
                RowSpans& spans = rowSpans[size_t(i + lane)];
                spans.startX = startX[lane], spans.startY = startY[lane];
                spans.outerFirst = hasOuter[lane] ? outerFirst[lane] : boxWidth;
                spans.outerLast = hasOuter[lane] ? outerLast[lane] : -1;
                spans.innerFirst = std::max<int64_t>(innerFirst[lane], spans.outerFirst);
                spans.innerLast = hasInner[lane] ? std::min<int64_t>(innerLast[lane], spans.outerLast) : -1;
            }
        }
        for (int64_t i = 0; i < boxHeight; ++i) {
            RowSpans& spans = rowSpans[size_t(i)];
            const int64_t i0 = spans.innerFirst;
            const uint32_t firstX = fixedFirst.x + uint32_t(i) * fixedRow.x + uint32_t(i0) * fixedColumn.x;
            const uint32_t firstY = fixedFirst.y + uint32_t(i) * fixedRow.y + uint32_t(i0) * fixedColumn.y;
            spans.mayFallBetween = i0 <= spans.innerLast
                && mayFallBetweenPixels({ firstX, firstY }, fixedColumn, spans.innerLast - i0 + 1);
        }

        // Marks box pixel (bx, by), when it lies in the box. Most marks land
        // within their row's outer span, which is scanned anyway; the few
        // beyond it widen the row's scan.
        std::fill_n(markFirst.begin(), boxHeight, boxWidth);
        std::fill_n(markLast.begin(), boxHeight, -1);
        auto markAt = [&](uint64_t bx, uint64_t by) {
            if (bx < uint64_t(boxWidth) && by < uint64_t(boxHeight)) {
                flags[by * uint64_t(boxWidth) + bx] = 1;
                const RowSpans& spans = rowSpans[by];
                if (int64_t(bx) < spans.outerFirst || int64_t(bx) > spans.outerLast) [[unlikely]] {
                    markFirst[by] = std::min(markFirst[by], int64_t(bx));
                    markLast[by] = std::max(markLast[by], int64_t(bx));
                }
            }
        };
        // Marks the exact copy of the stamp pixel with offsets (u, v).
        auto mark = [&](double u, double v) {
            const auto [X, Y] = rotatedOffsets(u, v, r);
            tie |= (int(nearTie(X)) | int(nearTie(Y))) != 0; // both tested, without a branch
            // The box lies within 2^42 of the origin, so the rounding needs no clamping.
            markAt(uint64_t(roundNear(X) - box.colFirst), uint64_t(roundNear(Y) - box.rowFirst));
        };
        // The copies of the edge pixels, which may land where no hole is
        // filled: a copy turns back to within the turned square of its source,
        // so into it or a side neighbour, or a corner neighbour where the
        // rotation reaches that far. Two at a time, with rotatedOffsets()'s
        // arithmetic, where the box's coordinates fit the vector rounding.
        const size_t marked = r.reachesCorners ? edgePixels : sidePixels;
        if (boxReach < (int64_t(1) << 30)) {
            const Doubles cosine = Doubles {} + r.cosine, sine = Doubles {} + r.sine;
            const Doubles inverseAspect = Doubles {} + m_inverseAspect, cx = Doubles {} + m_cx, cy = Doubles {} + m_cy;
            Masks ties {};
            for (size_t e = 0; e < marked; e += 2) {
                Doubles u, v;
                std::memcpy(&u, edges.u() + e, sizeof u);
                std::memcpy(&v, edges.v() + e, sizeof v);
                const Pair bx = roundedFrom(cx + (u * cosine - v * sine) * inverseAspect, double(box.colFirst), ties);
                const Pair by = roundedFrom(cy + v * cosine + u * sine, double(box.rowFirst), ties);
                markAt(uint64_t(int64_t(bx[0])), uint64_t(int64_t(by[0])));
                markAt(uint64_t(int64_t(bx[1])), uint64_t(int64_t(by[1])));
            }
            tie |= (ties[0] | ties[1]) != 0;
        } else {
            for (size_t e = 0; e < marked; ++e)
                mark(edges.u()[e], edges.v()[e]);
        }
        // The copies of the other pixels, once a pixel between two stamp pixels is
        // met: such a pixel is no hole filler, but may be a copy. Every other
        // copy of an inner pixel fills a hole, so rows already done stay right.
        bool allMarked = false;
        auto markInner = [&] {
            if (allMarked)
                return;
            allMarked = true;
            for (int64_t y = 0; y < rows.height; ++y) {
                const double v = double(originY + y) - m_cy;
                for (int64_t x = rows.sidesLeft[size_t(y)]; x <= rows.sidesRight[size_t(y)]; ++x)
                    mark(offsetX(x), v);
            }
        };

        for (int64_t i = 0; i < boxHeight; ++i) {
            const RowSpans& spans = rowSpans[size_t(i)];
            const int64_t o0 = spans.outerFirst, o1 = spans.outerLast, i0 = spans.innerFirst, i1 = spans.innerLast;
            if (o0 > o1 && markFirst[size_t(i)] > markLast[size_t(i)])
                continue; // nothing on this row
            const int64_t row = box.rowFirst + i;
            const double startX = spans.startX, startY = spans.startY;
            const bool hasInner = i0 <= i1;
            uint8_t* flagRow = flags + i * boxWidth;

            // A pixel tested as the pixel walk tests it, without branches:
            // flagged when it fills a hole; `between` notes one that turns back
            // onto the stamp but between two of its pixels.
            bool between = false;
            auto test = [&](int64_t j) {
                const double mx = startX + double(j) * stepX, my = startY + double(j) * stepY;
                const double fx = mx + 0.5, fy = my + 0.5;
                const int64_t sx = int64_t(fx), sy = int64_t(fy); // floor where both are positive
                const size_t run = size_t(std::clamp<int64_t>(sy, -1, rows.height) + 1);
                // Without branches: every comparison is made.
                const bool inside
                    = (int(fx >= 0) & int(fy >= 0) & int(sx >= rows.left[run]) & int(sx <= rows.right[run])) != 0;
                const bool near
                    = (int(std::abs(mx - double(sx)) <= tolerance) & int(std::abs(my - double(sy)) <= tolerance)) != 0;
                flagRow[j] |= uint8_t(inside & near);
                between |= inside & !near;
                // Close to a half on either axis: near a pixel's edge or the tolerance.
                double ex = fx - double(sx), ey = fy - double(sy);
                ex += double(ex < 0), ey += double(ey < 0);
                tie |= (ex < tieMargin) | (ex > 1 - tieMargin) | (ey < tieMargin) | (ey > 1 - tieMargin);
            };
            for (int64_t j = o0; j <= (hasInner ? i0 - 1 : o1); ++j)
                test(j);
            for (int64_t j = hasInner ? i1 + 1 : o1 + 1; j <= o1; ++j)
                test(j);
            bool solid = false;
            if (hasInner) {
                if (spans.mayFallBetween) {
                    for (int64_t j = i0; j <= i1; ++j)
                        test(j);
                } else {
                    solid = true;
                }
            }
            if (between)
                markInner();

            // The row's runs; a solid stretch counts as flagged, unread.
            visitFlagRuns(flagRow, std::min(markFirst[size_t(i)], o0), std::max(markLast[size_t(i)], o1),
                solid ? i0 : 1, solid ? i1 : 0, [&](int64_t first, int64_t last) {
                    const int64_t x0 = box.colFirst + first, x1 = box.colFirst + last;
                    sink.send(sink.context, row, x0, x1);
                    if (pairs) {
                        if (runCount < halfTurnRuns.size())
                            halfTurnRuns[runCount++] = { row, x0, x1 };
                        else
                            tie = true; // too many to keep: the partner is worked out
                    }
                });
        }
        if (pairs && !tie) {
            for (size_t n = 0; n < runCount; ++n) {
                const Run& run = halfTurnRuns[n];
                sink.send(sink.context, twiceY - run.y, twiceX - run.x1, twiceX - run.x0);
            }
            reflected[size_t(k + half)] = true;
        }
    }
    return true;
}

} // namespace pixmoor
