#pragma once

// A map layer's cells and values, gathered as the text hands their elements
// over into the compact lists the layer holds (see ProjectJsonBuilder.hpp).

#include "formats/project/ProjectJsonBuilder.hpp"

namespace pixmoor::projectJson::detail {

// The list opens: gathered as it comes into the compact list the layer
// holds, which the layer's value stands for.
inline bool Builder::listStarts()
{
    m_listNext = false;
    const bool tiles = m_walk.row()->gathered == shape::Gathered::cells;
    const uint64_t index = tiles ? m_result.cells.size() : m_result.layerValues.size();
    if (!spend(valueCost))
        return false;
    if (building()) {
        if (tiles)
            m_result.cells.emplace_back();
        else
            m_result.layerValues.emplace_back();
        put(nlohmann::json::binary({}, index));
    } else {
        put(nlohmann::json::array());
    }
    m_cells = 0;
    m_wideLayer = false;
    return startGathering(tiles ? GatherKind::cells : GatherKind::values);
}
inline bool Builder::listElement(std::optional<int64_t> value)
{
    return gatherCell(value);
}
// The list closes; the 0 the parser then sees in its place is dropped.
inline bool Builder::listEnds()
{
    m_gathering = false;
    --m_depth;
    if (building()) {
        if (m_gatherKind == GatherKind::cells)
            m_result.cells.back() = m_cellGrower.finish();
        else
            m_result.layerValues.back() = m_valueGrower.finish();
    }
    m_skipNext = true;
    return true;
}

// The cells the map declares (its width and height where read before
// the list, otherwise the most any map holds).
inline uint64_t Builder::declaredCells() const
{
    int64_t declared = ProjectMap::maxCells;
    if (m_width && m_height) {
        int64_t count = 0;
        declared = *m_width < 1 || *m_height < 1 || __builtin_mul_overflow(*m_width, *m_height, &count)
            ? 0
            : std::min(count, ProjectMap::maxCells);
    }
    return uint64_t(declared);
}

// An element of a layer's cells or values, counted against the cells the
// map declares and held as the layer will hold it: each leaf of 64
// costs what it holds, 2 bytes an element until one does not fit them,
// when the leaves so far cost what they hold widened.
inline bool Builder::gatherCell(std::optional<int64_t> value)
{
    if (++m_cells > declaredCells())
        return refuse(Verdict::notJson);
    const bool tiles = m_gatherKind == GatherKind::cells;
    std::optional<TileEntry> entry;
    if (tiles && value) {
        const auto made = TileEntry::fromPacked(*value);
        if (!made)
            return refuse(Verdict::notJson);
        entry = *made;
    }
    const bool fits = tiles ? MapCellCodec::narrow(entry).has_value() : MapValueCodec::narrow(value).has_value();
    const uint64_t narrowLeaf = MapCellList::narrowLeafBytes;
    const uint64_t wideLeaf = tiles ? MapCellList::wideLeafBytes : MapValueList::wideLeafBytes;
    const uint64_t leaves = (m_cells - 1 + MapCellList::leafSize - 1) / MapCellList::leafSize;
    if (!fits && !m_wideLayer) {
        m_wideLayer = true;
        uint64_t more = 0;
        if (__builtin_mul_overflow(leaves, wideLeaf - narrowLeaf, &more) || !spend(more))
            return false;
    }
    if ((m_cells - 1) % MapCellList::leafSize == 0 && !spend(m_wideLayer ? wideLeaf : narrowLeaf))
        return false;
    if (building()) {
        if (tiles)
            m_cellGrower.push_back(entry);
        else
            m_valueGrower.push_back(value);
    }
    return true;
}

// What the values would hold at least: what they hold now, and the rest
// of the layer list being gathered as the map declares it.
inline uint64_t Builder::needed() const
{
    uint64_t total = m_spent;
    if (m_gathering && m_gatherKind != GatherKind::propertyValues && declaredCells() > m_cells) {
        const uint64_t leaf = m_wideLayer
            ? (m_gatherKind == GatherKind::cells ? MapCellList::wideLeafBytes : MapValueList::wideLeafBytes)
            : MapCellList::narrowLeafBytes;
        const uint64_t rest = (declaredCells() - m_cells) / MapCellList::leafSize * leaf;
        total = rest > UINT64_MAX - total ? UINT64_MAX : total + rest;
    }
    return total;
}

} // namespace pixmoor::projectJson::detail
