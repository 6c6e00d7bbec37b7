#include "maps/ShownItems.hpp"


#include <algorithm>
#include <cmath>
#include <limits>

namespace pixmoor {

namespace {

// The kinds of point of a map pixel at a whole scale, as bits: the top-left
// corner, the rest of the top row, the rest of the left column, the rest.
constexpr uint8_t cornerPoint = 1;
constexpr uint8_t topPoints = 2;
constexpr uint8_t leftPoints = 4;
constexpr uint8_t innerPoints = 8;
constexpr uint8_t everyPoint = cornerPoint | topPoints | leftPoints | innerPoints;
// The points an outline's vertical edge covers of a map pixel it runs down,
// and those its horizontal edge covers of one it runs along.
constexpr uint8_t leftEdge = cornerPoint | leftPoints;
constexpr uint8_t topEdge = cornerPoint | topPoints;

// What is known of the points of the area, map pixel by map pixel, from the
// items drawn after the one looked at.
class Cover {
public:
    Cover(const ShownItems::Area& area, bool kinds)
        : m_area(area)
        , m_width(area.right - area.left)
        , m_kinds(kinds)
        , m_replaced(size_t(m_width * (area.bottom - area.top)), 0)
        , m_blends(size_t(m_width * (area.bottom - area.top)) * 4, 0)
    {
    }

    // Whether every point of `points` of the map pixels of the rectangle
    // (clipped to the area) is replaced or under enough blends.
    bool hidden(int64_t left, int64_t top, int64_t right, int64_t bottom, uint8_t points) const
    {
        if (!clip(left, top, right, bottom))
            return true;
        points = kinds(points);
        for (int64_t y = top; y < bottom; ++y) {
            size_t at = spot(left, y);
            for (int64_t x = left; x < right; ++x, ++at) {
                if (m_replaced[at])
                    continue;
                const uint8_t* blends = &m_blends[at * 4];
                for (int kind = 0; kind < 4; ++kind)
                    if ((points >> kind & 1) && blends[kind] < ShownItems::hidingBlends)
                        return false;
            }
        }
        return true;
    }

    void replace(int64_t left, int64_t top, int64_t right, int64_t bottom)
    {
        if (!clip(left, top, right, bottom))
            return;
        for (int64_t y = top; y < bottom; ++y)
            std::fill_n(m_replaced.begin() + std::ptrdiff_t(spot(left, y)), right - left, uint8_t(1));
    }

    void blend(int64_t left, int64_t top, int64_t right, int64_t bottom, uint8_t points)
    {
        if (!clip(left, top, right, bottom))
            return;
        points = kinds(points);
        for (int64_t y = top; y < bottom; ++y) {
            size_t at = spot(left, y);
            for (int64_t x = left; x < right; ++x, ++at) {
                uint8_t* blends = &m_blends[at * 4];
                for (int kind = 0; kind < 4; ++kind)
                    if ((points >> kind & 1) && blends[kind] < ShownItems::hidingBlends)
                        ++blends[kind];
            }
        }
    }

private:
    // Where a map pixel is one point (or is taken whole), it has one kind.
    uint8_t kinds(uint8_t points) const { return m_kinds ? points : uint8_t(points ? cornerPoint : 0); }
    bool clip(int64_t& left, int64_t& top, int64_t& right, int64_t& bottom) const
    {
        left = std::max(left, m_area.left);
        top = std::max(top, m_area.top);
        right = std::min(right, m_area.right);
        bottom = std::min(bottom, m_area.bottom);
        return left < right && top < bottom;
    }
    size_t spot(int64_t x, int64_t y) const { return size_t((y - m_area.top) * m_width + (x - m_area.left)); }

    ShownItems::Area m_area;
    int64_t m_width;
    bool m_kinds;
    std::vector<uint8_t> m_replaced;
    std::vector<uint8_t> m_blends;
};

} // namespace

std::vector<uint32_t> ShownItems::shown(const MapItemList& list, std::span<const uint32_t> candidates,
    const Area& area, const Look& look, std::stop_token stop)
{
    // Candidates come in order, most of them from a few chunks of the list.
    const size_t count = list.size();
    const MapItemList::Reader items(list);
    if (area.empty() || candidates.empty())
        return {};
    const int64_t t = std::max<int64_t>(look.size, 1);
    // At a whole scale each kind of point of a map pixel is judged apart, and
    // the outline lies exactly where the class comment says; otherwise a map
    // pixel is taken whole and an item reaches a little further.
    const bool whole = look.scale >= 1 && look.scale == std::floor(look.scale) && look.scale < 1 << 20;
    const bool kinds = whole && look.scale > 1;
    const int64_t reach = whole ? 0 : int64_t(std::ceil(1.0 / std::max(look.scale, 1e-3))) + 1;
    Cover cover(area, kinds);

    std::vector<uint32_t> kept;
    size_t looked = 0;
    for (size_t at = candidates.size(); at-- > 0;) {
        if (looked++ % 4096 == 0 && stop.stop_requested())
            return {};
        const uint32_t index = candidates[at];
        if (index >= count)
            continue;
        const MapItem& item = items[index];
        const int64_t x = item.x;
        const int64_t y = item.y;
        const bool selected = look.selected == index;
        const bool patterned = item.graphic >= 0 && item.graphic < look.patternCount;
        if (!selected) {
            bool hidden;
            if (whole)
                hidden = cover.hidden(x, y, x + t, y + t, everyPoint) && cover.hidden(x + t, y, x + t + 1, y + t, leftEdge)
                    && cover.hidden(x, y + t, x + t, y + t + 1, topEdge)
                    && cover.hidden(x + t, y + t, x + t + 1, y + t + 1, cornerPoint);
            else
                hidden = cover.hidden(x - reach, y - reach, x + t + reach + 1, y + t + reach + 1, everyPoint);
            if (hidden)
                continue;
        }
        kept.push_back(index);
        // What the item draws, for the items before it.
        if (patterned && look.opaque)
            cover.replace(x, y, x + t, y + t);
        else if (!selected)
            cover.blend(x, y, x + t, y + t, everyPoint);
        // The selection's outline is not counted; an ordinary one is where
        // its points are known.
        if (selected || !whole)
            continue;
        cover.blend(x, y, x + 1, y + 1, everyPoint & ~innerPoints);
        cover.blend(x, y + 1, x + 1, y + t, leftEdge);
        cover.blend(x + 1, y, x + t, y + 1, topEdge);
        cover.blend(x + t, y, x + t + 1, y + t, leftEdge);
        cover.blend(x, y + t, x + t, y + t + 1, topEdge);
        cover.blend(x + t, y + t, x + t + 1, y + t + 1, cornerPoint);
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}

uint64_t ShownItems::Grid::cellOf(int64_t x, int64_t y) const
{
    // Cells are as wide as needed for at most 2^16 of them a side.
    const int64_t width = m_bounds.right - m_bounds.left + 2 * (m_size + 1);
    const int64_t height = m_bounds.bottom - m_bounds.top + 2 * (m_size + 1);
    const int64_t side = std::max<int64_t>({ 64, width / 65535 + 1, height / 65535 + 1 });
    const int64_t column = std::clamp<int64_t>((x - (m_bounds.left - m_size - 1)) / side, 0, 65535);
    const int64_t row = std::clamp<int64_t>((y - (m_bounds.top - m_size - 1)) / side, 0, 65535);
    return uint64_t(row) << 48 | uint64_t(column) << 32;
}

bool ShownItems::Grid::gathers(const MapItem& item) const
{
    const int64_t reach = m_size + 1;
    return item.x < m_bounds.right && item.y < m_bounds.bottom && item.x > m_bounds.left - reach
        && item.y > m_bounds.top - reach;
}

ShownItems::Grid ShownItems::Grid::make(const MapItemList& items, int64_t size, const Area& bounds, std::stop_token stop)
{
    Grid grid;
    grid.m_size = std::max<int64_t>(size, 1);
    grid.m_bounds = bounds;
    if (bounds.empty())
        return grid;
    // An index takes 32 bits: a layer holds far fewer items than that.
    const size_t count = std::min<size_t>(items.size(), std::numeric_limits<uint32_t>::max());
    size_t met = 0;
    size_t index = 0;
    items.forEachChunk([&](std::span<const MapItem> chunk) {
        for (const MapItem& item : chunk)
            met += index++ < count && grid.gathers(item);
    });
    grid.m_entries.reserve(met);
    index = 0;
    bool stopped = false;
    items.forEachChunk([&](std::span<const MapItem> chunk) {
        if (stopped || (index % 65536 < chunk.size() && stop.stop_requested())) {
            stopped = true;
            return;
        }
        for (const MapItem& item : chunk) {
            if (index < count && grid.gathers(item))
                grid.m_entries.push_back(Entry { grid.cellOf(item.x, item.y) | index, item.x, item.y });
            ++index;
        }
    });
    if (stopped || stop.stop_requested())
        return Grid();
    std::sort(grid.m_entries.begin(), grid.m_entries.end());
    return grid;
}

std::optional<ShownItems::Grid> ShownItems::Grid::edited(
    const Grid& before, const MapItemList& was, const MapItemList& items, size_t most, std::stop_token stop)
{
    if (items.size() > std::numeric_limits<uint32_t>::max() || was.size() > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    const auto alike = MapItemList::alike(was, items);
    const size_t first = alike.first;
    const size_t removed = was.size() - alike.first - alike.last;
    const size_t added = items.size() - alike.first - alike.last;
    if (removed > most || added > most || stop.stop_requested())
        return std::nullopt;
    Grid grid;
    grid.m_size = before.m_size;
    grid.m_bounds = before.m_bounds;
    grid.m_columns = before.m_columns;
    grid.m_rows = before.m_rows;
    // The items that came in, sorted as the entries are.
    std::vector<Entry> fresh;
    const MapItemList::Reader read(items);
    for (size_t index = first; index < first + added; ++index)
        if (const MapItem& item = read[index]; grid.gathers(item))
            fresh.push_back(Entry { grid.cellOf(item.x, item.y) | index, item.x, item.y });
    std::sort(fresh.begin(), fresh.end());
    // The entries kept, those past the edit moved by what it added less
    // what it removed: within a cell they keep their order, as they all
    // lie past the items before the edit.
    grid.m_entries.reserve(before.m_entries.size() - std::min(before.m_entries.size(), removed) + fresh.size());
    auto next = fresh.begin();
    for (const Entry& entry : before.m_entries) {
        const uint64_t index = entry.key & 0xFFFF'FFFFu;
        if (index >= first && index < first + removed)
            continue;
        Entry kept = entry;
        if (index >= first + removed)
            kept.key = (entry.key & ~uint64_t(0xFFFF'FFFFu)) | (index - removed + added);
        for (; next != fresh.end() && *next < kept; ++next)
            grid.m_entries.push_back(*next);
        grid.m_entries.push_back(kept);
    }
    grid.m_entries.insert(grid.m_entries.end(), next, fresh.end());
    if (stop.stop_requested())
        return std::nullopt;
    return grid;
}

std::vector<uint32_t> ShownItems::Grid::meeting(const Area& area, int64_t margin) const
{
    std::vector<uint32_t> found;
    if (area.empty() || m_entries.empty())
        return found;
    // An item meets the area when its box and outline, widened, do: its
    // top-left corner lies at most size + 1 + margin left of or above it.
    const int64_t reach = m_size + 1 + std::max<int64_t>(margin, 0);
    const int64_t left = area.left - reach;
    const int64_t top = area.top - reach;
    const int64_t right = area.right + std::max<int64_t>(margin, 0);
    const int64_t bottom = area.bottom + std::max<int64_t>(margin, 0);
    const uint64_t first = cellOf(left, top);
    const uint64_t last = cellOf(right, bottom);
    const uint64_t firstColumn = first >> 32 & 0xFFFF;
    const uint64_t lastColumn = last >> 32 & 0xFFFF;
    for (uint64_t row = first >> 48; row <= last >> 48; ++row) {
        const uint64_t from = row << 48 | firstColumn << 32;
        const uint64_t to = row << 48 | (lastColumn + 1) << 32;
        auto entry = std::lower_bound(m_entries.begin(), m_entries.end(), Entry { from, 0, 0 });
        for (; entry != m_entries.end() && entry->key < to; ++entry)
            if (entry->x > left && entry->y > top && entry->x < right && entry->y < bottom)
                found.push_back(uint32_t(entry->key));
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace pixmoor
