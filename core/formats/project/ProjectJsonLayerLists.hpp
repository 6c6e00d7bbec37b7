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
        put(json::binaryValue(nlohmann::json::binary_t({}, index)));
    } else {
        put(nlohmann::json::array());
    }
    m_cells = 0;
    m_listCells = declaredCells();
    m_leafBytes = MapCellList::narrowLeafBytes;
    m_listHeld = 0;
    return startGathering(tiles ? GatherKind::cells : GatherKind::values);
}
inline bool Builder::listElement(std::optional<int64_t> value)
{
    return gatherCell(value);
}
// `count` equal elements in a row: the first as any element (it checks the
// value and widens the layer where it must), the rest counted and held as
// one by one, but for the value, which is known.
inline bool Builder::listRun(std::optional<int64_t> value, uint64_t count)
{
    if (count == 0)
        return true;
    if (!gatherCell(value))
        return false;
    const bool tiles = m_gatherKind == GatherKind::cells;
    std::optional<TileEntry> entry;
    if (tiles && value)
        entry = *TileEntry::fromPacked(*value); // checked by gatherCell
    const uint64_t rest = count - 1;
    const uint64_t fitting = std::min(rest, m_listCells - std::min(m_listCells, m_cells));
    const uint64_t leafBytes = m_leafBytes;
    const bool build = building();
    // Leaf by leaf of the list: a leaf costs the budget as its first
    // element comes, and what the list holds is looked at as it fills.
    for (uint64_t left = fitting; left > 0;) {
        const uint64_t room = MapCellList::leafSize - m_cells % MapCellList::leafSize;
        const uint64_t taken = std::min(left, room);
        if (m_cells % MapCellList::leafSize == 0 && !budget(leafBytes))
            return false;
        m_cells += taken;
        left -= taken;
        if (!build)
            continue;
        if (tiles)
            m_cellGrower.fill(entry, size_t(taken));
        else
            m_valueGrower.fill(value, size_t(taken));
        if (m_cells % MapCellList::leafSize == 0 && !trackList())
            return false;
    }
    return fitting == rest || refuse(Verdict::notJson);
}

// The list closes; the 0 the parser then sees in its place is dropped.
inline bool Builder::listEnds()
{
    m_gathering = false;
    --m_depth;
    if (building()) {
        // The finished list's branches are made while the grower's slots
        // are still there; the slots go.
        const bool tiles = m_gatherKind == GatherKind::cells;
        if (!trackList() || !hold(tiles ? m_cellGrower.branchBytes() : m_valueGrower.branchBytes()))
            return false;
        letGo(tiles ? m_cellGrower.slotBytes() : m_valueGrower.slotBytes());
        if (tiles)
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
// map declares and costing the budget as the layer would hold it if no two
// leaves were shared: each leaf of 64 costs what it holds, 2 bytes an
// element until one does not fit them, when the leaves so far cost what they
// hold in the narrowest wider form that element fits. What the list holds (a
// run of equal leaves held once) is held leaf by leaf.
inline bool Builder::gatherCell(std::optional<int64_t> value)
{
    if (++m_cells > m_listCells)
        return refuse(Verdict::notJson);
    const bool tiles = m_gatherKind == GatherKind::cells;
    std::optional<TileEntry> entry;
    if (tiles && value) {
        const auto made = TileEntry::fromPacked(*value);
        if (!made)
            return refuse(Verdict::notJson);
        entry = *made;
    }
    const uint64_t needs = tiles ? MapCellList::leafBytes(MapCellList::formOf(entry))
                                 : MapValueList::leafBytes(MapValueList::formOf(value));
    const uint64_t leaves = (m_cells - 1 + MapCellList::leafSize - 1) / MapCellList::leafSize;
    if (needs > m_leafBytes) {
        uint64_t more = 0;
        if (__builtin_mul_overflow(leaves, needs - m_leafBytes, &more) || !budget(more))
            return false;
        m_leafBytes = needs;
    }
    const bool leafStarts = (m_cells - 1) % MapCellList::leafSize == 0;
    if (leafStarts && !budget(m_leafBytes))
        return false;
    if (building()) {
        if (tiles)
            m_cellGrower.push_back(entry);
        else
            m_valueGrower.push_back(value);
        if (m_cells % MapCellList::leafSize == 0 && !trackList())
            return false;
    }
    return true;
}

// What the list being gathered holds now, held.
inline bool Builder::trackList()
{
    const uint64_t now = m_gatherKind == GatherKind::cells ? m_cellGrower.heldBytes() : m_valueGrower.heldBytes();
    if (now < m_listHeld) {
        letGo(m_listHeld - now);
        m_listHeld = now;
        return true;
    }
    const uint64_t more = now - m_listHeld;
    m_listHeld = now;
    return hold(more);
}

// What the values would hold at least: what they hold now, and a slot for
// each leaf of the rest of the layer list being gathered as the map
// declares it (its leaves may all be one, shared).
inline uint64_t Builder::needed() const
{
    uint64_t total = m_held;
    if (m_gathering && m_gatherKind != GatherKind::propertyValues && declaredCells() > m_cells) {
        const uint64_t rest = (declaredCells() - m_cells) / MapCellList::leafSize * sizeof(void*);
        total = rest > UINT64_MAX - total ? UINT64_MAX : total + rest;
    }
    return total;
}

} // namespace pixmoor::projectJson::detail
