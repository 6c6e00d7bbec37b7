#pragma once

#include "document/PixelPoint.hpp"
#include "document/PixelRegion.hpp"
#include "paint/AntialiasLevel.hpp"
#include "paint/CoverageMask.hpp"

#include <compare>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <span>
#include <tuple>
#include <vector>

namespace pixmoor {

// One piece of a stroke's path: a brush of `size` swept from one pixel to
// another (a dot when they are equal), as CoverageMask::addStroke() between
// pixels draws it.
struct CoverageSegment {
    PixelPoint from;
    PixelPoint to;
    int64_t size = 1;

    friend auto operator<=>(const CoverageSegment& a, const CoverageSegment& b)
    {
        return std::tuple(a.from.y, a.from.x, a.to.y, a.to.x, a.size)
            <=> std::tuple(b.from.y, b.from.x, b.to.y, b.to.x, b.size);
    }
    friend bool operator==(const CoverageSegment&, const CoverageSegment&) = default;
};

// The coverage of a path that is drawn again and again with small changes, as
// a stroke is while the pointer moves: the union of its segments' coverage,
// kept up to date as segments come and go.
//
// Each segment's coverage is worked out once and kept, also after it left the
// path (a path reduced again as it grows brings earlier segments back), until
// the kept coverage of segments no longer in the path passes `keptBytes`. A
// change rebuilds only the 16 × 16 blocks that the segments which came or went
// touch, so its cost follows the change, not the path's length; the mask is
// always exactly the one that adding every segment to a fresh mask makes.
class SegmentCoverage {
public:
    static constexpr int64_t defaultKeptBytes = int64_t(64) << 20;

    // Masks at `level`, round brushes when `round`, recording only the pixels inside `clip`.
    SegmentCoverage(AntialiasLevel level, bool round, const PixelRegion& clip, int64_t keptBytes = defaultKeptBytes);

    // Makes the mask the union of the segments' coverage (their order and
    // repeats do not matter). Returns every pixel whose sub-samples changed,
    // block by block, with `index` and its new coverage (0: no longer covered).
    // The first `unchanged` segments are known to be those of the last call
    // (a path that grows at its end): they are not compared again.
    std::vector<CoveredPixel> assign(std::span<const CoverageSegment> segments, uint8_t index, size_t unchanged = 0);

    const CoverageMask& mask() const { return m_mask; }
    // The number of segments whose coverage is kept, in the path or not.
    size_t keptSegments() const { return m_kept.size(); }

private:
    using BlockKey = std::pair<int64_t, int64_t>; // (block row, block column)
    // Hashes for the tables below: their lookups cost the same however long
    // the stroke has grown.
    struct BlockKeyHash {
        size_t operator()(const BlockKey& key) const
        {
            return std::hash<uint64_t> {}((uint64_t(key.first) * 0x9E3779B97F4A7C15u) ^ uint64_t(key.second));
        }
    };
    struct SegmentHash {
        size_t operator()(const CoverageSegment& s) const
        {
            uint64_t h = uint64_t(s.size);
            for (const int64_t v : { s.from.x, s.from.y, s.to.x, s.to.y })
                h = (h ^ uint64_t(v)) * 0x100000001B3u + 0x9E3779B97F4A7C15u;
            return std::hash<uint64_t> {}(h);
        }
    };
    // One segment's coverage, block by block, and how often the path holds it.
    struct Kept {
        std::vector<std::pair<BlockKey, CoverageMask::Block>> blocks;
        // Per block, the rows (bit r: row r) where the segment covers anything.
        std::vector<uint16_t> rows;
        int64_t uses = 0;
    };

    Kept& kept(const CoverageSegment& segment);
    // Adds (+1) or removes (−1) one use of the segment, noting the blocks it touches.
    // A block that a change touches, and the rows of it that may change.
    struct Dirty {
        BlockKey key;
        uint16_t rows = 0;
    };
    void count(const CoverageSegment& segment, int delta, std::vector<Dirty>& dirty);
    // Drops the coverage of unused segments once it passes the limit.
    void trim();

    AntialiasLevel m_level;
    bool m_round;
    PixelRegion m_clip;
    int64_t m_keptLimit;
    int64_t m_unusedBytes = 0;
    // Entries stay where they are while the table grows: m_touching points into them.
    std::unordered_map<CoverageSegment, Kept, SegmentHash> m_kept;
    // For every block: the blocks of the path's segments that touch it, once a use.
    std::unordered_map<BlockKey, std::vector<const CoverageMask::Block*>, BlockKeyHash> m_touching;
    // The path as last assigned.
    std::vector<CoverageSegment> m_segments;
    CoverageMask m_mask;
};

} // namespace pixmoor
