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
//   single precision rules out for the whole stretch at once (and an exact
//   test settles when it cannot);
// - near the stamp's edge (between that disc and one that holds every stamp
//   pixel's square) each pixel is tested as the pixel walk tests it;
// - exact copies matter only where they are not hole fillers: copies of the
//   stamp's edge pixels (those missing one of their eight neighbours), which
//   are always marked, and copies landing between two stamp pixels, for which
//   every stamp pixel's copy is marked once such a pixel is met.
// The pixels are the same as the pixel walk's, computed with the same
// arithmetic; each row's pixels go out as runs.
#include "paint/Symmetry.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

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
    // The columns of each row whose eight neighbours all belong to the stamp.
    std::array<int64_t, maxSide> deepLeft {};
    std::array<int64_t, maxSide> deepRight {};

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
    for (int64_t y = 0; y < rows.height; ++y) {
        int64_t l = 0, r = -1;
        if (y > 0 && y + 1 < rows.height) {
            l = std::max({ rows.runLeft(y - 1), rows.runLeft(y), rows.runLeft(y + 1) }) + 1;
            r = std::min({ rows.runRight(y - 1), rows.runRight(y), rows.runRight(y + 1) }) - 1;
        }
        rows.deepLeft[size_t(y)] = l;
        rows.deepRight[size_t(y)] = r;
    }
    return true;
}

// Whether a position start + k × step (k = 0 … 8 × blocks − 1) may lie
// between two pixels on either axis: within 1e-4 of a half. Worked in single
// precision, eight columns at a time, whose error over the few hundred pixel
// units of a stamp's box stays far below that margin, so "no" is certain;
// "yes" is checked exactly. Positions past the run (up to seven) only cost an
// exact check when they come near a half.
bool mayFallBetweenPixels(double x0, double y0, double dx, double dy, int64_t blocks)
{
    using Floats = float __attribute__((vector_size(16)));
    using Ints = int32_t __attribute__((vector_size(16)));
    constexpr float magic = 12582912.0f; // 1.5 × 2^23: adding and taking it away rounds to a whole number
    constexpr float limit = 0.5f - 1e-4f;
    const Floats sx = Floats {} + float(dx), sy = Floats {} + float(dy);
    const Floats sx4 = sx * 4.0f, sy4 = sy * 4.0f;
    Floats x = float(x0) + Floats { 0, 1, 2, 3 } * sx, y = float(y0) + Floats { 0, 1, 2, 3 } * sy;
    const Ints magnitude = Ints {} + 0x7FFFFFFF;
    Ints between = {};
    for (int64_t block = 0; block < blocks; ++block) {
        const Floats x2 = x + sx4, y2 = y + sy4;
        const Floats ex = x - ((x + magic) - magic), ey = y - ((y + magic) - magic);
        const Floats ex2 = x2 - ((x2 + magic) - magic), ey2 = y2 - ((y2 + magic) - magic);
        // |e| by clearing the sign bits.
        between |= (Floats(Ints(ex) & magnitude) > limit) | (Floats(Ints(ey) & magnitude) > limit)
            | (Floats(Ints(ex2) & magnitude) > limit) | (Floats(Ints(ey2) & magnitude) > limit);
        x = x2 + sx4, y = y2 + sy4;
    }
    return (between[0] | between[1] | between[2] | between[3]) != 0;
}

// One row of a turned stamp's box: its turned-back start and the columns
// whose positions lie within the outer and inner discs (empty: last < first).
struct RowSpans {
    double startX, startY;
    int64_t outerFirst, outerLast, innerFirst, innerLast;
    // Whether some position of the inner run may lie between two pixels.
    bool mayFallBetween;
};

// The first box column at or after v (0 … width, width: none) and the last
// at or before it (-1 … width - 1, -1: none); v is finite.
int64_t ceilColumn(double v, int64_t width)
{
    const double held = std::clamp(v, 0.0, double(width));
    const int64_t whole = int64_t(held);
    return whole + int64_t(double(whole) < held);
}
int64_t floorColumn(double v, int64_t width)
{
    const double held = std::clamp(v, -1.0, double(width - 1));
    const int64_t whole = int64_t(held);
    return whole - int64_t(double(whole) > held);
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

    // The mask's top-left pixel, relative to the centre.
    const double maskLeft = double(originX) - m_cx, maskTop = double(originY) - m_cy;
    symmetry_detail::ScratchBytes<8192> flagBytes;
    // Per box row, the first and last columns marked by exact copies.
    std::array<int64_t, maxBoxSide> markFirst, markLast;
    std::array<RowSpans, maxBoxSide> rowSpans;

    for (int64_t k = 0; k < m_rotationCount; ++k) {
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
        uint8_t* flags = flagBytes.zeroed(size_t(boxWidth * boxHeight));
        std::fill_n(markFirst.begin(), boxHeight, boxWidth);
        std::fill_n(markLast.begin(), boxHeight, -1);
        // Marks the exact copy of mask pixel (x, y).
        auto mark = [&](int64_t x, int64_t y) {
            const auto [X, Y] = rotated(double(originX + x), double(originY + y), r);
            // The box lies within 2^42 of the origin, so the rounding needs no clamping.
            const uint64_t bx = uint64_t(roundNear(X) - box.colFirst), by = uint64_t(roundNear(Y) - box.rowFirst);
            if (bx < uint64_t(boxWidth) && by < uint64_t(boxHeight)) {
                flags[by * uint64_t(boxWidth) + bx] = 1;
                markFirst[by] = std::min(markFirst[by], int64_t(bx));
                markLast[by] = std::max(markLast[by], int64_t(bx));
            }
        };
        // The copies of the edge pixels, which may land where no hole is filled.
        for (int64_t y = 0; y < rows.height; ++y) {
            const int64_t l = rows.runLeft(y), rr = rows.runRight(y);
            const int64_t dl = rows.deepLeft[size_t(y)], dr = rows.deepRight[size_t(y)];
            for (int64_t x = l; x <= rr; ++x) {
                if (dl <= dr && x == dl)
                    x = dr + 1;
                if (x <= rr)
                    mark(x, y);
            }
        }
        // The copies of the other pixels, once a pixel between two stamp pixels is
        // met: such a pixel is no hole filler, but may be a copy. Every other
        // copy of an inner pixel fills a hole, so rows already done stay right.
        bool allMarked = false;
        auto markInner = [&] {
            if (allMarked)
                return;
            allMarked = true;
            for (int64_t y = 0; y < rows.height; ++y)
                for (int64_t x = rows.deepLeft[size_t(y)]; x <= rows.deepRight[size_t(y)]; ++x)
                    mark(x, y);
        };

        // The turned-back position, in mask pixels, moves by (stepX, stepY) a
        // column. First every row's start and its columns within the two discs.
        const double stepX = r.cosine, stepY = -m_aspect * r.sine;
        const double inverseLength2 = 1 / (stepX * stepX + stepY * stepY);
        for (int64_t i = 0; i < boxHeight; ++i) {
            const auto back = turnedBack(box.colFirst, box.rowFirst + i, r);
            const double startX = back.first - maskLeft, startY = back.second - maskTop;
            const double ex = startX - centreX, ey = startY - centreY;
            const double b = (stepX * ex + stepY * ey) * inverseLength2;
            const double e = (ex * ex + ey * ey) * inverseLength2;
            const double outerD = b * b - e + outerSquared * inverseLength2;
            const double innerD = b * b - e + innerSquared * inverseLength2;
            const double outerRoot = std::sqrt(std::max(outerD, 0.0)), innerRoot = std::sqrt(std::max(innerD, 0.0));
            RowSpans& spans = rowSpans[size_t(i)];
            spans.startX = startX, spans.startY = startY;
            spans.outerFirst = ceilColumn(-b - outerRoot, boxWidth);
            spans.outerLast = outerD >= 0 ? floorColumn(-b + outerRoot, boxWidth) : -1;
            spans.innerFirst = std::max(ceilColumn(-b - innerRoot, boxWidth), spans.outerFirst);
            spans.innerLast
                = innerD >= 0 && inner > 0 ? std::min(floorColumn(-b + innerRoot, boxWidth), spans.outerLast) : -1;
        }

        for (int64_t i = 0; i < boxHeight; ++i) {
            RowSpans& spans = rowSpans[size_t(i)];
            spans.mayFallBetween = spans.innerFirst <= spans.innerLast
                && mayFallBetweenPixels(spans.startX + double(spans.innerFirst) * stepX,
                    spans.startY + double(spans.innerFirst) * stepY, stepX, stepY,
                    (spans.innerLast - spans.innerFirst + 8) / 8);
        }

        for (int64_t i = 0; i < boxHeight; ++i) {
            const int64_t row = box.rowFirst + i;
            const RowSpans& spans = rowSpans[size_t(i)];
            const double startX = spans.startX, startY = spans.startY;
            const int64_t o0 = spans.outerFirst, o1 = spans.outerLast, i0 = spans.innerFirst, i1 = spans.innerLast;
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
                const bool inside = (fx >= 0) & (fy >= 0) & (sx >= rows.left[run]) & (sx <= rows.right[run]);
                const bool near = (std::abs(mx - double(sx)) <= tolerance) & (std::abs(my - double(sy)) <= tolerance);
                flagRow[j] |= uint8_t(inside & near);
                between |= inside & !near;
            };
            const bool hasInner = i0 <= i1;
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
                    // Only the run's first column is read: the scan below steps over the rest.
                    flagRow[i0] = 1;
                    solid = true;
                }
            }
            if (between)
                markInner();

            // The row's runs; a solid stretch is stepped over, not read.
            int64_t j = std::min(markFirst[size_t(i)], o0 <= o1 ? o0 : boxWidth);
            const int64_t last = std::max(markLast[size_t(i)], o1);
            while (j <= last) {
                while (j <= last && !flagRow[j])
                    ++j;
                if (j > last)
                    break;
                const int64_t start = j;
                while (j <= last && flagRow[j])
                    j = solid && j == i0 ? i1 + 1 : j + 1;
                sink.send(sink.context, row, box.colFirst + start, box.colFirst + j - 1);
            }
        }
    }
    return true;
}

} // namespace pixmoor
