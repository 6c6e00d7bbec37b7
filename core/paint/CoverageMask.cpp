// Coverage masks: the swept brush, the sub-sample bookkeeping and the path
// reduction used before stroking.
#include "paint/CoverageMask.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace pixmoor {

CoverageMask::CoverageMask(AntialiasLevel level)
    : m_level(level)
    , m_offsets(level.sampleOffsets())
{
}

uint16_t CoverageMask::samples(PixelPoint point) const
{
    const auto block = m_index.find(keyOf(point));
    return block == m_index.end() ? 0 : (*block->second)[slotOf(point)];
}

void CoverageMask::reindex()
{
    m_index.clear();
    m_index.reserve(m_blocks.size());
    for (auto& [key, block] : m_blocks)
        m_index.emplace(key, &block);
}

int64_t CoverageMask::pixelCount() const
{
    int64_t count = 0;
    for (const auto& [key, block] : m_blocks)
        count += std::ranges::count_if(block, [](uint16_t bits) { return bits != 0; });
    return count;
}

std::vector<CoveredPixel> CoverageMask::covered(uint8_t index) const
{
    std::vector<CoveredPixel> pixels;
    const double count = double(m_offsets.size());
    forEach([&](PixelPoint p, uint16_t bits) { pixels.push_back({ p, index, double(std::popcount(bits)) / count }); });
    return pixels;
}

const CoverageMask::Block* CoverageMask::block(int64_t row, int64_t column) const
{
    const auto found = m_index.find({ row, column });
    return found == m_index.end() ? nullptr : found->second;
}

void CoverageMask::setBlock(int64_t row, int64_t column, const Block& entries)
{
    // The write cache may point at the block replaced or erased.
    m_lastBlock = nullptr;
    const BlockKey key { row, column };
    const auto found = m_index.find(key);
    if (std::ranges::all_of(entries, [](uint16_t bits) { return bits == 0; })) {
        if (found != m_index.end()) {
            m_index.erase(found);
            m_blocks.erase(key);
        }
    } else if (found != m_index.end()) {
        *found->second = entries;
    } else {
        m_index.emplace(key, &m_blocks.insert_or_assign(key, entries).first->second);
    }
}

CoverageMask::Block& CoverageMask::blockAt(PixelPoint point)
{
    const BlockKey key = keyOf(point);
    if (m_lastBlock && key == m_lastKey)
        return *m_lastBlock;
    if (const auto found = m_index.find(key); found != m_index.end()) {
        m_lastKey = key;
        m_lastBlock = found->second;
        return *m_lastBlock;
    }
    auto block = m_blocks.try_emplace(key).first;
    block->second.fill(0);
    m_index.emplace(key, &block->second);
    m_lastKey = key;
    m_lastBlock = &block->second;
    return block->second;
}

void CoverageMask::clip(const PixelRegion& region)
{
    if (region.width < 1 || region.height < 1) {
        m_clip = { 1, 1, 0, 0 };
        return;
    }
    m_clip.minX = std::max(m_clip.minX, region.x);
    m_clip.minY = std::max(m_clip.minY, region.y);
    m_clip.maxX = std::min(m_clip.maxX, region.x + (region.width - 1));
    m_clip.maxY = std::min(m_clip.maxY, region.y + (region.height - 1));
}

void CoverageMask::insert(PixelPoint point, uint16_t bits)
{
    bits = uint16_t(bits & ((1u << m_offsets.size()) - 1));
    if (bits == 0 || point.x < m_clip.minX || point.x > m_clip.maxX || point.y < m_clip.minY || point.y > m_clip.maxY)
        return;
    uint16_t& entry = blockAt(point)[slotOf(point)];
    entry = uint16_t(entry | bits);
}

double CoverageMask::centreShift(int64_t size)
{
    return std::clamp<int64_t>(size, 1, 32) % 2 == 1 ? 0.5 : 0.0;
}

void CoverageMask::addStroke(PixelPoint from, PixelPoint to, int64_t size, bool round)
{
    const double s = centreShift(size);
    addStroke(StrokePoint { double(from.x) + s, double(from.y) + s },
        StrokePoint { double(to.x) + s, double(to.y) + s }, size, round);
}

void CoverageMask::addStroke(StrokePoint p0, StrokePoint p1, int64_t size, bool round)
{
    double r = 0.5;
    if (size >= 32) {
        size = 32;
        r = 16;
    } else if (size <= 0) {
        size = 1;
    } else {
        r = double(size) * 0.5;
    }
    const double x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y;
    // Ends come from canvas points; anything beyond 2^50 (or not finite) would
    // not convert back to pixel coordinates and covers nothing.
    constexpr double far = 1125899906842624.0;
    if (!(std::abs(x0) < far && std::abs(y0) < far && std::abs(x1) < far && std::abs(y1) < far))
        return;
    const int64_t minX = std::max(m_clip.minX, int64_t(std::floor(std::min(x0, x1) - r)));
    const int64_t minY = std::max(m_clip.minY, int64_t(std::floor(std::min(y0, y1) - r)));
    const int64_t maxX = std::min(m_clip.maxX, int64_t(std::ceil(std::max(x0, x1) + r)));
    const int64_t maxY = std::min(m_clip.maxY, int64_t(std::ceil(std::max(y0, y1) + r)));
    const bool isRound = round && size > 2;
    const double reach = isRound ? r + 0.75 : r * 1.4142135623730951 + 0.75;
    const double cull = reach * reach;
    const double dx = x1 - x0, dy = y1 - y0, L = dx * dx + dy * dy;

    // The squared distance from (px, py) to its nearest point on the segment.
    auto distanceSquared = [&](double px, double py) {
        double u = 0;
        if (L > 0)
            u = std::clamp(((px - x0) * dx + (py - y0) * dy) / L, 0.0, 1.0);
        const double ex = px - (x0 + u * dx), ey = py - (y0 + u * dy);
        return ex * ex + ey * ey;
    };
    // Whether the square of half side r swept along the segment covers (sx, sy):
    // the parameter intervals in which it covers the point on each axis overlap.
    auto squareCovers = [&](double sx, double sy) {
        double lo = 0, hi = 1;
        auto cut = [&](double s, double start, double delta) {
            if (delta == 0)
                return start - r <= s && s < start + r;
            const double a = (s - r - start) / delta, b = (s + r - start) / delta;
            lo = std::max(lo, std::min(a, b));
            hi = std::min(hi, std::max(a, b));
            return true;
        };
        return cut(sx, x0, dx) && cut(sy, y0, dy) && lo <= hi;
    };

    // The pixel centres that can pass the cull test lie in the capsule of
    // radius `reach` round the segment. Its run on each row is worked out from
    // the end discs and the two side lines, so the work follows the stroke's
    // length rather than its bounding box; the cull test itself still decides.
    const double length = std::sqrt(L);
    const double nx = L > 0 ? -dy / length : 0, ny = L > 0 ? dx / length : 0;
    const size_t sampleCount = m_offsets.size();
    for (int64_t y = minY; y <= maxY; ++y) {
        const double cy = double(y) + 0.5;
        double lo = INFINITY, hi = -INFINITY;
        for (const auto& [ex, ey] : { std::pair { x0, y0 }, std::pair { x1, y1 } }) {
            const double rest = cull - (cy - ey) * (cy - ey);
            if (rest >= 0) {
                const double half = std::sqrt(rest);
                lo = std::min(lo, ex - half);
                hi = std::max(hi, ex + half);
            }
        }
        if (dy != 0) {
            for (const double side : { -reach, reach }) {
                const double u = (cy - y0 - side * ny) / dy;
                if (u >= 0 && u <= 1) {
                    const double x = x0 + side * nx + u * dx;
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
            }
        }
        if (lo > hi)
            continue;
        const int64_t first = std::max(minX, int64_t(std::floor(lo - 0.5)) - 1);
        const int64_t last = std::min(maxX, int64_t(std::ceil(hi - 0.5)) + 1);
        for (int64_t x = first; x <= last; ++x) {
            if (distanceSquared(double(x) + 0.5, cy) > cull)
                continue;
            uint16_t bits = 0;
            for (size_t s = 0; s < sampleCount; ++s) {
                const double sx = double(x) + m_offsets[s].x, sy = double(y) + m_offsets[s].y;
                const bool covers = isRound ? distanceSquared(sx, sy) <= r * r : squareCovers(sx, sy);
                if (covers)
                    bits = uint16_t(bits | (1u << s));
            }
            insert({ x, y }, bits);
        }
    }
}

namespace {

// Within this bound every cross product and squared distance below is an
// exact integer in int64_t and in double, so comparing those integers picks
// the same farthest point as comparing the distances (which divide them all
// by one length, or take their square roots), and is cheaper.
constexpr int64_t exactBound = int64_t(1) << 24;

bool exactlyMeasured(std::span<const PixelPoint> points)
{
    return std::ranges::all_of(points, [](const PixelPoint& p) {
        return p.x > -exactBound && p.x < exactBound && p.y > -exactBound && p.y < exactBound;
    });
}

// The interior point of points[first ... last] (last - first ≥ 2) farthest
// from the line through the ends (from the first end when both are equal),
// the first of equally far ones; none when it lies within the tolerance.
std::optional<size_t> farthestPoint(
    std::span<const PixelPoint> points, size_t first, size_t last, double tolerance, bool exact)
{
    const PixelPoint a = points[first], b = points[last];
    const double abx = double(b.x) - double(a.x), aby = double(b.y) - double(a.y);
    const double ab = std::hypot(abx, aby);
    double farthest = -1;
    size_t at = first;
    if (exact) {
        // The largest measure, then the first point that has it.
        const int64_t ix = b.x - a.x, iy = b.y - a.y;
        const bool same = ix == 0 && iy == 0;
        auto measure = [&](const PixelPoint& p) {
            const int64_t px = p.x - a.x, py = p.y - a.y;
            return same ? px * px + py * py : std::abs(iy * px - ix * py);
        };
        int64_t largest = 0;
        for (size_t i = first + 1; i < last; ++i)
            largest = std::max(largest, measure(points[i]));
        at = first + 1;
        while (measure(points[at]) != largest)
            ++at;
        const double px = double(points[at].x) - double(a.x), py = double(points[at].y) - double(a.y);
        farthest = same ? std::hypot(px, py) : double(largest) / ab;
    } else {
        for (size_t i = first + 1; i < last; ++i) {
            const double px = double(points[i].x) - double(a.x), py = double(points[i].y) - double(a.y);
            const double d = ab == 0 ? std::hypot(px, py) : std::abs(aby * px - abx * py) / ab;
            if (d > farthest) {
                farthest = d;
                at = i;
            }
        }
    }
    if (farthest <= tolerance)
        return std::nullopt;
    return at;
}

// The reduction of the points, asking split(first, last) for the point that
// splits each range (none: the range reduces to its ends). Ranges still to
// look at wait on an explicit stack, so a long stroke cannot exhaust the call
// stack; the left part of a split is looked at first, so the kept points come
// out in path order.
template <typename Split> std::vector<PixelPoint> reduced(std::span<const PixelPoint> points, Split split)
{
    if (points.size() < 3)
        return { points.begin(), points.end() };
    std::vector<PixelPoint> result { points.front() };
    std::vector<std::pair<size_t, size_t>> ranges { { 0, points.size() - 1 } };
    while (!ranges.empty()) {
        const auto [first, last] = ranges.back();
        ranges.pop_back();
        const std::optional<size_t> at = last - first < 2 ? std::nullopt : split(first, last);
        if (!at) {
            result.push_back(points[last]);
            continue;
        }
        ranges.push_back({ *at, last });
        ranges.push_back({ first, *at });
    }
    return result;
}

} // namespace

std::vector<PixelPoint> CoverageMask::simplified(std::span<const PixelPoint> points, double tolerance)
{
    const bool exact = exactlyMeasured(points);
    return reduced(
        points, [&](size_t first, size_t last) { return farthestPoint(points, first, last, tolerance, exact); });
}

GrowingPathReduction::GrowingPathReduction(double tolerance)
    : m_tolerance(tolerance)
{
}

void GrowingPathReduction::forget()
{
    m_splits.clear();
    m_reductions.clear();
    m_hulls.clear();
    m_measured = 0;
    m_exact = true;
}

namespace {

// The hull chains of points sorted by x then y, repeats removed (Andrew's
// monotone chain).
void buildChains(const std::vector<PixelPoint>& sorted, std::vector<PixelPoint>& lower, std::vector<PixelPoint>& upper)
{
    auto cross = [](const PixelPoint& o, const PixelPoint& a, const PixelPoint& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    lower.clear();
    upper.clear();
    for (const PixelPoint& p : sorted) {
        while (lower.size() >= 2 && cross(lower[lower.size() - 2], lower.back(), p) <= 0)
            lower.pop_back();
        lower.push_back(p);
    }
    for (auto p = sorted.rbegin(); p != sorted.rend(); ++p) {
        while (upper.size() >= 2 && cross(upper[upper.size() - 2], upper.back(), *p) <= 0)
            upper.pop_back();
        upper.push_back(*p);
    }
}

// The largest of u × x + v × y over a chain of a convex polygon: along it the
// edges turn one way through at most half a turn, so the change of the value
// from corner to corner goes from rising to falling at most once (then the
// largest lies where it stops rising), or else the largest is at an end.
int64_t chainLargest(const std::vector<PixelPoint>& chain, int64_t u, int64_t v)
{
    auto value = [&](size_t i) { return u * chain[i].x + v * chain[i].y; };
    const size_t edges = chain.size() - 1;
    if (edges == 0)
        return value(0);
    if (value(1) > value(0) && value(edges) < value(edges - 1)) {
        size_t lo = 0, hi = edges - 1; // the first edge that does not rise
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (value(mid + 1) > value(mid))
                lo = mid + 1;
            else
                hi = mid;
        }
        return value(lo);
    }
    return std::max(value(0), value(edges));
}

} // namespace

const GrowingPathReduction::Hull& GrowingPathReduction::hullAt(
    std::span<const PixelPoint> points, int level, size_t index) const
{
    if (m_hulls.size() <= size_t(level))
        m_hulls.resize(size_t(level) + 1);
    std::vector<Hull>& row = m_hulls[size_t(level)];
    if (row.size() <= index)
        row.resize(index + 1);
    Hull& hull = row[index];
    if (!hull.lower.empty())
        return hull;
    std::vector<PixelPoint> corners;
    if (level == leafLevel + 1) {
        const size_t begin = index << level;
        corners.assign(points.begin() + ptrdiff_t(begin), points.begin() + ptrdiff_t(begin + (size_t(1) << level)));
    } else {
        for (const size_t child : { 2 * index, 2 * index + 1 }) {
            const Hull& h = hullAt(points, level - 1, child);
            corners.insert(corners.end(), h.lower.begin(), h.lower.end());
            corners.insert(corners.end(), h.upper.begin(), h.upper.end());
        }
    }
    std::ranges::sort(corners, [](const PixelPoint& a, const PixelPoint& b) { return std::pair(a.x, a.y) < std::pair(b.x, b.y); });
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    buildChains(corners, hull.lower, hull.upper);
    return hull;
}

void GrowingPathReduction::extent(std::span<const PixelPoint> points, int level, size_t index, size_t lo, size_t hi,
    int64_t u, int64_t v, Extent& out) const
{
    const size_t nodeLo = index << level, nodeHi = nodeLo + (size_t(1) << level) - 1;
    if (nodeHi < lo || nodeLo > hi)
        return;
    if (level <= leafLevel) {
        for (size_t i = std::max(lo, nodeLo); i <= std::min(hi, nodeHi); ++i) {
            const int64_t g = u * points[i].x + v * points[i].y;
            out.low = std::min(out.low, g);
            out.high = std::max(out.high, g);
        }
        return;
    }
    if (lo <= nodeLo && nodeHi <= hi) {
        const Hull& h = hullAt(points, level, index);
        out.high = std::max({ out.high, chainLargest(h.lower, u, v), chainLargest(h.upper, u, v) });
        out.low = std::min({ out.low, -chainLargest(h.lower, -u, -v), -chainLargest(h.upper, -u, -v) });
        return;
    }
    extent(points, level - 1, 2 * index, lo, hi, u, v, out);
    extent(points, level - 1, 2 * index + 1, lo, hi, u, v, out);
}

std::optional<size_t> GrowingPathReduction::firstReaching(std::span<const PixelPoint> points, int level, size_t index,
    size_t lo, size_t hi, int64_t u, int64_t v, int64_t base, int64_t largest) const
{
    const size_t nodeLo = index << level, nodeHi = nodeLo + (size_t(1) << level) - 1;
    if (nodeHi < lo || nodeLo > hi)
        return std::nullopt;
    if (level <= leafLevel) {
        for (size_t i = std::max(lo, nodeLo); i <= std::min(hi, nodeHi); ++i)
            if (std::abs(u * points[i].x + v * points[i].y - base) == largest)
                return i;
        return std::nullopt;
    }
    if (lo <= nodeLo && nodeHi <= hi) {
        Extent e;
        extent(points, level, index, lo, hi, u, v, e);
        if (std::max(e.high - base, base - e.low) < largest)
            return std::nullopt;
    }
    if (const auto found = firstReaching(points, level - 1, 2 * index, lo, hi, u, v, base, largest))
        return found;
    return firstReaching(points, level - 1, 2 * index + 1, lo, hi, u, v, base, largest);
}

std::optional<size_t> GrowingPathReduction::farthestByHulls(
    std::span<const PixelPoint> points, size_t first, size_t last) const
{
    // The measure of farthestPoint(): |iy × px − ix × py| with p taken from
    // the first end, that is |g(p) − g(a)| for g = iy × x − ix × y.
    const PixelPoint a = points[first], b = points[last];
    const int64_t u = b.y - a.y, v = -(b.x - a.x);
    const int64_t base = u * a.x + v * a.y;
    int top = leafLevel + 1;
    while ((size_t(1) << top) < points.size())
        ++top;
    Extent e;
    extent(points, top, 0, first + 1, last - 1, u, v, e);
    const int64_t largest = std::max(e.high - base, base - e.low);
    const double ab = std::hypot(double(b.x) - double(a.x), double(b.y) - double(a.y));
    if (double(largest) / ab <= m_tolerance)
        return std::nullopt;
    return firstReaching(points, top, 0, first + 1, last - 1, u, v, base, largest);
}

std::optional<size_t> GrowingPathReduction::split(std::span<const PixelPoint> points, size_t first, size_t last)
{
    const uint64_t key = uint64_t(first) << 32 | uint64_t(last);
    if (const uint32_t* found = m_splits.find(key))
        return *found == noSplit ? std::nullopt : std::optional<size_t>(*found);
    // Long ranges of exactly measured points whose ends differ go by the hulls.
    constexpr size_t longRange = size_t(1) << (leafLevel + 2);
    const std::optional<size_t> at = m_exact && last - first > longRange && points[first] != points[last]
        ? farthestByHulls(points, first, last)
        : farthestPoint(points, first, last, m_tolerance, m_exact);
    m_splits.insert(key, at ? uint32_t(*at) : noSplit);
    return at;
}

std::vector<PixelPoint> GrowingPathReduction::simplified(std::span<const PixelPoint> points)
{
    if (points.size() < m_measured)
        forget();
    // Ranges of 2^32 points or more are not kept (no stroke is that long).
    if (points.size() >= size_t(1) << 32) {
        forget();
        return CoverageMask::simplified(points, m_tolerance);
    }
    // Only the new points need the bound check.
    m_exact = m_exact && exactlyMeasured(points.subspan(m_measured));
    m_measured = points.size();
    if (points.size() < 3)
        return { points.begin(), points.end() };

    // The ranges that end at the last point: each is split, and the range
    // before its split (which no later point changes) reduces as it did last
    // time; the one after it is the next range.
    std::vector<PixelPoint> result { points.front() };
    std::unordered_map<uint64_t, std::vector<PixelPoint>> reductions;
    const size_t last = points.size() - 1;
    size_t first = 0;
    while (true) {
        const std::optional<size_t> at = last - first < 2 ? std::nullopt : split(points, first, last);
        if (!at) {
            result.push_back(points[last]);
            break;
        }
        const uint64_t key = uint64_t(first) << 32 | uint64_t(*at);
        std::vector<PixelPoint> before;
        if (const auto found = m_reductions.find(key); found != m_reductions.end()) {
            before = std::move(found->second);
        } else {
            const std::span<const PixelPoint> range = points.subspan(first, *at - first + 1);
            const std::vector<PixelPoint> all = reduced(range, [&](size_t from, size_t to) -> std::optional<size_t> {
                const std::optional<size_t> within = split(points, first + from, first + to);
                return within ? std::optional<size_t>(*within - first) : std::nullopt;
            });
            // Its first point is the last one already in the result.
            if (all.size() > 1)
                before.assign(all.begin() + 1, all.end());
        }
        result.insert(result.end(), before.begin(), before.end());
        reductions.emplace(key, std::move(before));
        first = *at;
    }
    m_reductions = std::move(reductions);
    return result;
}

} // namespace pixmoor
