#pragma once

#include "document/PixelPoint.hpp"
#include "document/PixelRegion.hpp"
#include "paint/AntialiasLevel.hpp"
#include "paint/KeyTable.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <span>
#include <utility>
#include <vector>

namespace pixmoor {

// One pixel to paint with partial coverage: `index` at full coverage,
// `coverage` the covered fraction (0...1).
struct CoveredPixel {
    PixelPoint point;
    uint8_t index = 0;
    double coverage = 0;

    friend bool operator==(const CoveredPixel&, const CoveredPixel&) = default;
};

// A position in canvas pixel units, where pixel x spans x ... x + 1.
struct StrokePoint {
    double x = 0;
    double y = 0;

    friend bool operator==(const StrokePoint&, const StrokePoint&) = default;
};

// The sub-sample coverage of one stroke or shape: for every touched pixel the
// bit set of its covered sub-samples (bit s for the level's sample offset s).
// Only pixels with a bit set are present, and bits are only ever added.
//
// Pixels are kept in 16 × 16 blocks of 16-bit masks, so a mask costs one
// block per touched block of the canvas: a long stroke grows with its length,
// and a filled shape's solid middle costs two bytes a pixel.
class CoverageMask {
public:
    // The entries of one 16 × 16 block of pixels, by rows.
    using Block = std::array<uint16_t, 256>;

    explicit CoverageMask(AntialiasLevel level = AntialiasLevel::none);
    // Copies and moves leave the write cache behind: it points into the
    // source's blocks.
    CoverageMask(const CoverageMask& other)
        : m_level(other.m_level)
        , m_offsets(other.m_offsets)
        , m_blocks(other.m_blocks)
        , m_clip(other.m_clip)
    {
        reindex();
    }
    CoverageMask(CoverageMask&& other) noexcept
        : m_level(other.m_level)
        , m_offsets(std::move(other.m_offsets))
        , m_blocks(std::move(other.m_blocks))
        , m_index(std::move(other.m_index))
        , m_clip(other.m_clip)
    {
        other.m_blocks.clear();
        other.m_index.clear();
        other.m_lastBlock = nullptr;
    }
    CoverageMask& operator=(const CoverageMask& other)
    {
        if (this != &other) {
            m_level = other.m_level;
            m_offsets = other.m_offsets;
            m_blocks = other.m_blocks;
            m_clip = other.m_clip;
            m_lastBlock = nullptr;
            reindex();
        }
        return *this;
    }
    CoverageMask& operator=(CoverageMask&& other) noexcept
    {
        if (this != &other) {
            m_level = other.m_level;
            m_offsets = std::move(other.m_offsets);
            m_blocks = std::move(other.m_blocks);
            m_index = std::move(other.m_index);
            m_clip = other.m_clip;
            m_lastBlock = nullptr;
            other.m_blocks.clear();
            other.m_index.clear();
            other.m_lastBlock = nullptr;
        }
        return *this;
    }

    AntialiasLevel level() const { return m_level; }
    const std::vector<SampleOffset>& offsets() const { return m_offsets; }

    // The covered sub-samples of a pixel; 0 when absent.
    uint16_t samples(PixelPoint point) const;
    // The covered fraction of a pixel: set bits over the sample count.
    double coverage(PixelPoint point) const { return double(std::popcount(samples(point))) / double(m_offsets.size()); }
    bool empty() const { return m_blocks.empty(); }
    // The number of pixels present.
    int64_t pixelCount() const;

    // Calls visit(point, bits) for every present pixel, by rows from the top,
    // left to right within a row.
    template <typename Visit> void forEach(Visit visit) const;
    // Calls visit(point, bits) for every present pixel inside the region, in
    // no particular order.
    template <typename Visit> void forEachIn(const PixelRegion& region, Visit visit) const;
    // One entry per present pixel, in forEach order, with the given index.
    std::vector<CoveredPixel> covered(uint8_t index) const;

    // Calls visit(row, column, block) for every present block, the block whose
    // top left pixel is (16 × column, 16 × row), ordered by rows, then columns.
    template <typename Visit> void forEachBlock(Visit visit) const
    {
        for (const auto& [key, block] : m_blocks)
            visit(key.first, key.second, block);
    }
    // That block's entries; null when absent.
    const Block* block(int64_t row, int64_t column) const;
    // Replaces that block's entries as they stand, clip or no clip (a block of
    // zeros goes).
    void setBlock(int64_t row, int64_t column, const Block& entries);

    // From now on only pixels inside the region are recorded (painting limits
    // its masks to the pixels that can reach the canvas, so a stroke from far
    // away costs what its part near the canvas costs). Clipping again narrows.
    void clip(const PixelRegion& region);

    // ORs bits into a pixel's entry (nothing for no bits or outside the clip).
    void insert(PixelPoint point, uint16_t bits);
    // Tests every sub-sample of every pixel of the inclusive box from `from` to
    // `to` with where(x, y) at the sample's canvas position. Nothing when the
    // box is empty.
    template <typename Where> void add(PixelPoint from, PixelPoint to, Where where);

    // The sub-samples covered by a brush of `size` (clamped to 1...32) swept
    // from one end to the other: round when `round` and the size is above 2,
    // else an axis-aligned square. A dot when the ends are equal.
    void addStroke(StrokePoint from, StrokePoint to, int64_t size, bool round);
    // The same between pixels, both ends moved by centreShift(size).
    void addStroke(PixelPoint from, PixelPoint to, int64_t size, bool round);

    // 0.5 for an odd size (clamped to 1...32), else 0: puts the brush centre on
    // the pixel centre for odd sizes and on the pixel corner for even ones, as
    // the plain brush footprint does.
    static double centreShift(int64_t size);
    // The path with the points that lie within `tolerance` of the line through
    // their neighbours left out (Ramer–Douglas–Peucker, run without recursion).
    static std::vector<PixelPoint> simplified(std::span<const PixelPoint> points, double tolerance);

    friend bool operator==(const CoverageMask& a, const CoverageMask& b)
    {
        return a.m_level == b.m_level && a.m_blocks == b.m_blocks;
    }

private:
    // (block row, block column): ordered by rows, then columns.
    using BlockKey = std::pair<int64_t, int64_t>;

    struct BlockKeyHash {
        size_t operator()(const BlockKey& key) const
        {
            return std::hash<uint64_t> {}((uint64_t(key.first) * 0x9E3779B97F4A7C15u) ^ uint64_t(key.second));
        }
    };

    static BlockKey keyOf(PixelPoint p) { return { p.y >> 4, p.x >> 4 }; }
    // Makes m_index point at the blocks of m_blocks.
    void reindex();
    static size_t slotOf(PixelPoint p) { return size_t((p.y & 15) * 16 + (p.x & 15)); }
    Block& blockAt(PixelPoint point);

    AntialiasLevel m_level;
    std::vector<SampleOffset> m_offsets;
    std::map<BlockKey, Block> m_blocks;
    // Every block of m_blocks by its key: a lookup costs the same however
    // many blocks a long stroke has made (the map keeps the blocks' order).
    std::unordered_map<BlockKey, Block*, BlockKeyHash> m_index;
    // Inclusive pixel bounds of what is recorded.
    struct Clip {
        int64_t minX = INT64_MIN, minY = INT64_MIN, maxX = INT64_MAX, maxY = INT64_MAX;
    } m_clip;
    // The block last written, and its key: strokes write runs of neighbours.
    Block* m_lastBlock = nullptr;
    BlockKey m_lastKey {};
};

// CoverageMask::simplified() of a path that only grows, as a stroke's does
// while the pointer moves. What a range of points reduces to follows from
// those points alone, so the point that splits each range looked at is kept,
// and so is the reduction of each range that ends where a range ending at the
// last point is split: reducing the path again after a few more points looks
// only at the ranges that end at the new points. The point farthest from the
// line through a long range's ends is found among the corners of the convex
// hulls of aligned runs of points, kept as the path grows, so the cost of a
// new point does not grow with the path's length.
class GrowingPathReduction {
public:
    explicit GrowingPathReduction(double tolerance);

    // simplified(points, tolerance). `points` must begin with the points of
    // the last call since forget() (a shorter path starts over).
    std::vector<PixelPoint> simplified(std::span<const PixelPoint> points);
    // Forgets the kept splits, for a path that changed otherwise.
    void forget();

private:
    static constexpr uint32_t noSplit = UINT32_MAX;
    // Runs of 2^level points with level up to this are looked at point by point.
    static constexpr int leafLevel = 5;

    // The convex hull of a run of points: its lower and upper chains, each by
    // x then y, without points on an edge.
    struct Hull {
        std::vector<PixelPoint> lower;
        std::vector<PixelPoint> upper;
    };
    // The smallest and largest of u × x + v × y over some points.
    struct Extent {
        int64_t low = INT64_MAX;
        int64_t high = INT64_MIN;
    };

    // The point splitting points[first ... last], worked out or kept.
    std::optional<size_t> split(std::span<const PixelPoint> points, size_t first, size_t last);
    // farthestPoint() of the points by the hulls, for exactly measured points
    // whose ends differ.
    std::optional<size_t> farthestByHulls(std::span<const PixelPoint> points, size_t first, size_t last) const;
    // The hull of points[index × 2^level ...] (2^level points, all present).
    const Hull& hullAt(std::span<const PixelPoint> points, int level, size_t index) const;
    void extent(std::span<const PixelPoint> points, int level, size_t index, size_t lo, size_t hi, int64_t u,
        int64_t v, Extent& out) const;
    std::optional<size_t> firstReaching(std::span<const PixelPoint> points, int level, size_t index, size_t lo,
        size_t hi, int64_t u, int64_t v, int64_t base, int64_t largest) const;

    double m_tolerance;
    // (first << 32 | last) → the point splitting that range, or noSplit.
    KeyTable<uint64_t, uint32_t> m_splits;
    // (first << 32 | split) → the points that range reduces to, after its
    // first: the ranges before the splits of the last call's ranges that end at its last point.
    std::unordered_map<uint64_t, std::vector<PixelPoint>> m_reductions;
    // Per level, the hulls of the runs worked out so far (empty: not yet).
    mutable std::vector<std::vector<Hull>> m_hulls;
    // The points bounds-checked so far, and whether all lie within the bound.
    size_t m_measured = 0;
    bool m_exact = true;
};

template <typename Visit> void CoverageMask::forEach(Visit visit) const
{
    auto rowStart = m_blocks.begin();
    while (rowStart != m_blocks.end()) {
        const int64_t blockRow = rowStart->first.first;
        auto rowEnd = rowStart;
        while (rowEnd != m_blocks.end() && rowEnd->first.first == blockRow)
            ++rowEnd;
        for (int64_t line = 0; line < 16; ++line)
            for (auto block = rowStart; block != rowEnd; ++block)
                for (int64_t column = 0; column < 16; ++column)
                    if (const uint16_t bits = block->second[size_t(line * 16 + column)])
                        visit(PixelPoint { block->first.second * 16 + column, blockRow * 16 + line }, bits);
        rowStart = rowEnd;
    }
}

template <typename Visit> void CoverageMask::forEachIn(const PixelRegion& region, Visit visit) const
{
    if (region.width <= 0 || region.height <= 0 || m_blocks.empty())
        return;
    const int64_t x1 = region.x + region.width - 1, y1 = region.y + region.height - 1;
    const BlockKey first = keyOf({ region.x, region.y }), last = keyOf({ x1, y1 });
    for (int64_t row = first.first; row <= last.first; ++row) {
        for (auto block = m_blocks.lower_bound({ row, first.second });
             block != m_blocks.end() && block->first.first == row && block->first.second <= last.second; ++block) {
            const int64_t left = block->first.second * 16, top = row * 16;
            const int64_t fromX = std::max(region.x, left) - left, toX = std::min(x1, left + 15) - left;
            const int64_t fromY = std::max(region.y, top) - top, toY = std::min(y1, top + 15) - top;
            for (int64_t y = fromY; y <= toY; ++y)
                for (int64_t x = fromX; x <= toX; ++x)
                    if (const uint16_t bits = block->second[size_t(y * 16 + x)])
                        visit(PixelPoint { left + x, top + y }, bits);
        }
    }
}

template <typename Where> void CoverageMask::add(PixelPoint from, PixelPoint to, Where where)
{
    from = { std::max(from.x, m_clip.minX), std::max(from.y, m_clip.minY) };
    to = { std::min(to.x, m_clip.maxX), std::min(to.y, m_clip.maxY) };
    if (to.x < from.x || to.y < from.y)
        return;
    for (int64_t y = from.y; y <= to.y; ++y) {
        for (int64_t x = from.x; x <= to.x; ++x) {
            uint16_t bits = 0;
            for (size_t s = 0; s < m_offsets.size(); ++s)
                if (where(double(x) + m_offsets[s].x, double(y) + m_offsets[s].y))
                    bits = uint16_t(bits | (1u << s));
            insert({ x, y }, bits);
        }
    }
}

} // namespace pixmoor
