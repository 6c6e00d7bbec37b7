// The coverage of a path kept up to date segment by segment.
#include "paint/SegmentCoverage.hpp"

#include <algorithm>
#include <bit>

namespace pixmoor {

namespace {

int64_t bytesOf(size_t blocks)
{
    return int64_t(blocks * sizeof(CoverageMask::Block));
}

} // namespace

SegmentCoverage::SegmentCoverage(AntialiasLevel level, bool round, const PixelRegion& clip, int64_t keptBytes)
    : m_level(level)
    , m_round(round)
    , m_clip(clip)
    , m_keptLimit(keptBytes)
    , m_mask(level)
{
}

// Looks the segment up, drawing its coverage only the first time. The blocks are filled here and
// never grown again, so pointers into them stay good for as long as the entry exists.
SegmentCoverage::Kept& SegmentCoverage::kept(const CoverageSegment& segment)
{
    auto [entry, added] = m_kept.try_emplace(segment);
    if (added) {
        CoverageMask own(m_level);
        own.clip(m_clip);
        own.addStroke(segment.from, segment.to, segment.size, m_round);
        own.forEachBlock([&](int64_t row, int64_t column, const CoverageMask::Block& block) {
            entry->second.blocks.push_back({ { row, column }, block });
            // Slots run row by row, 16 to a row. A block covered only in rows 2 and 3 gets the
            // value 12 (bits 2 and 3).
            uint16_t rows = 0;
            for (size_t line = 0; line < 16; ++line)
                if (std::ranges::any_of(block.begin() + ptrdiff_t(line * 16), block.begin() + ptrdiff_t(line * 16 + 16),
                        [](uint16_t bits) { return bits != 0; }))
                    rows = uint16_t(rows | 1u << line);
            entry->second.rows.push_back(rows);
        });
        // A new entry starts with no uses, so its bytes count as unused until count() takes the
        // first use and subtracts them again.
        m_unusedBytes += bytesOf(entry->second.blocks.size());
    }
    return entry->second;
}

void SegmentCoverage::count(const CoverageSegment& segment, int delta, std::vector<Dirty>& dirty)
{
    Kept& k = kept(segment);
    const int64_t bytes = bytesOf(k.blocks.size());
    // The test of delta comes first, so the use count moves only in the matching direction, and
    // the bytes switch sides only between 0 and 1 uses.
    if (delta > 0 && k.uses++ == 0)
        m_unusedBytes -= bytes;
    if (delta < 0 && --k.uses == 0)
        m_unusedBytes += bytes;
    for (size_t b = 0; b < k.blocks.size(); ++b) {
        const auto& [key, block] = k.blocks[b];
        std::vector<const CoverageMask::Block*>& touching = m_touching[key];
        if (delta > 0) {
            // A segment held twice is listed twice, so removing one use leaves the other in place.
            touching.push_back(&block);
        } else if (const auto found = std::ranges::find(touching, &block); found != touching.end()) {
            *found = touching.back();
            // The last pointer has filled the gap. Order is free to change because the blocks are
            // only ORed together.
            touching.pop_back();
        }
        dirty.push_back({ key, k.rows[b] });
    }
}

void SegmentCoverage::trim()
{
    if (m_unusedBytes <= m_keptLimit)
        return;
    // Drops every unused entry at once, not just enough to get under the limit. Those in use must
    // stay, as m_touching points into them.
    std::erase_if(m_kept, [](const auto& entry) { return entry.second.uses == 0; });
    m_unusedBytes = 0;
}

std::vector<CoveredPixel> SegmentCoverage::assign(
    std::span<const CoverageSegment> segments, uint8_t index, size_t unchanged)
{
    // A path that grows or changes near its end keeps its start: only what
    // follows the common start is compared, as sorted lists.
    const size_t shorter = std::min(segments.size(), m_segments.size());
    size_t common = std::min(unchanged, shorter);
    while (common < shorter && segments[common] == m_segments[common])
        ++common;
    std::vector<CoverageSegment> coming(segments.begin() + ptrdiff_t(common), segments.end());
    std::vector<CoverageSegment> going(m_segments.begin() + ptrdiff_t(common), m_segments.end());
    std::ranges::sort(coming);
    std::ranges::sort(going);

    std::vector<Dirty> dirty;
    size_t c = 0, g = 0;
    // Merges the two sorted lists, cancelling equal pairs one for one. Coming A, B, B against
    // going B, C counts A +1, one B +1 and C −1.
    while (c < coming.size() || g < going.size()) {
        if (g == going.size() || (c < coming.size() && coming[c] < going[g])) {
            count(coming[c++], +1, dirty);
        } else if (c == coming.size() || going[g] < coming[c]) {
            count(going[g++], -1, dirty);
        } else {
            // In the path before and after.
            ++c;
            ++g;
        }
    }
    m_segments.resize(common);
    m_segments.insert(m_segments.end(), segments.begin() + ptrdiff_t(common), segments.end());

    // One entry a block, with the rows of every change to it.
    std::ranges::sort(dirty, [](const Dirty& a, const Dirty& b) { return a.key < b.key; });
    // Compacts in place: merged never passes d, so no entry is overwritten before it is read.
    size_t merged = 0;
    for (size_t d = 0; d < dirty.size(); ++d) {
        if (merged > 0 && dirty[merged - 1].key == dirty[d].key)
            dirty[merged - 1].rows = uint16_t(dirty[merged - 1].rows | dirty[d].rows);
        else
            dirty[merged++] = dirty[d];
    }
    dirty.resize(merged);
    std::vector<CoveredPixel> changed;
    const double sampleCount = double(m_mask.offsets().size());
    for (const auto& [key, rows] : dirty) {
        static constexpr CoverageMask::Block none {};
        const CoverageMask::Block* found = m_mask.block(key.first, key.second);
        const CoverageMask::Block& before = found ? *found : none;
        // The rows that no segment which came or went covers hold the union
        // of the others' coverage already: only the changed rows are redone.
        CoverageMask::Block entries = before;
        // Each step clears the lowest set bit, so rows 10 visits row 1, then row 3. The rows must
        // be zeroed first, since ORing could never remove the bits of a segment that left.
        for (uint32_t left = rows; left != 0; left &= left - 1)
            std::fill_n(entries.begin() + std::countr_zero(left) * 16, 16, uint16_t(0));
        if (const auto touching = m_touching.find(key); touching != m_touching.end()) {
            for (const CoverageMask::Block* block : touching->second)
                for (uint32_t left = rows; left != 0; left &= left - 1) {
                    const size_t row = size_t(std::countr_zero(left)) * 16;
                    for (size_t slot = row; slot < row + 16; ++slot)
                        entries[slot] = uint16_t(entries[slot] | (*block)[slot]);
                }
            if (touching->second.empty())
                m_touching.erase(touching);
        }
        bool same = true;
        for (uint32_t left = rows; left != 0; left &= left - 1) {
            const size_t row = size_t(std::countr_zero(left)) * 16;
            if (std::equal(entries.begin() + ptrdiff_t(row), entries.begin() + ptrdiff_t(row + 16),
                    before.begin() + ptrdiff_t(row)))
                continue;
            same = false;
            for (size_t slot = row; slot < row + 16; ++slot) {
                if (entries[slot] == before[slot])
                    continue;
                // Block (2, 3) with slot 37 is row 2, column 5 of the block, which gives x = 3 ×
                // 16 + 5 = 53 and y = 2 × 16 + 2 = 34.
                const PixelPoint point { key.second * 16 + int64_t(slot % 16), key.first * 16 + int64_t(slot / 16) };
                changed.push_back({ point, index, double(std::popcount(entries[slot])) / sampleCount });
            }
        }
        // Stored only after the comparisons, because `before` may refer to the mask's own block.
        if (!same)
            m_mask.setBlock(key.first, key.second, entries);
    }
    // Trimming waits until each segment that came has its use counted; a freshly drawn one with no
    // uses would otherwise be dropped.
    trim();
    return changed;
}

} // namespace pixmoor
