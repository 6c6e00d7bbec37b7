/*
 * Turns a press, its moves and its release into edits of the active layer, and manages the brush
 * and the cell selection. A press on an unlocked layer takes the snapshot and notes the start
 * cell; moves do nothing without that start, and the release commits the whole gesture as one undo
 * step. On tile and value layers the stamp and the eraser write at the press and at each move,
 * while the rectangle, fill and picker act on release. Items are handled by pressItem and dragItem
 * instead.
 */
#include "editor/MapEditorModel.hpp"

#include "formats/project/ProjectPart.hpp"
#include "maps/MapPainting.hpp"
#include "maps/ValueLayers.hpp"

namespace pixmoor {

namespace {

bool isLocked(const ProjectMap& map, int64_t layer)
{
    return map.layers[size_t(layer)].locked;
}

} // namespace

void MapEditorModel::startEdit(int64_t column, int64_t row)
{
    // The snapshot has to come before the first store(), as commit() compares the document with it
    // and does nothing without one.
    setBefore(m_document->layout());
    setDragStart(CellPosition { column, row });
}

// The brush as it is painted: m_brush stays unturned, and the orientation is applied anew for each
// use. The palette offset is applied only when the tile document's mode stores nibbles.
TileBrush MapEditorModel::effectiveBrush() const
{
    TileBrush result = m_brush.oriented(m_orientation);
    const ProjectMap* current = m_document->findMap(m_id);
    const ProjectPart* tiles = current ? tilePartOf(*current) : nullptr;
    if (tiles && tiles->document.format.mode.storesNibbles())
        result = result.withPaletteOffset(m_paletteOffset);
    return result;
}

// The part of a region that lies on the map, or nothing when they don't overlap.
std::optional<MapRegion> MapEditorModel::clipped(const MapRegion& region) const
{
    const ProjectMap* current = m_document->findMap(m_id);
    if (!current)
        return std::nullopt;
    const int64_t x0 = std::max<int64_t>(region.column, 0);
    const int64_t y0 = std::max<int64_t>(region.row, 0);
    // The right and bottom edges are exclusive. On a map 20 cells wide, column -2 with width 5
    // gives x0 = 0 and x1 = 3, so a width of 3.
    const int64_t x1 = std::min(region.column + region.width, current->width);
    const int64_t y1 = std::min(region.row + region.height, current->height);
    if (x0 >= x1 || y0 >= y1)
        return std::nullopt;
    return MapRegion { x0, y0, x1 - x0, y1 - y0 };
}

void MapEditorModel::dragBegan(int64_t column, int64_t row)
{
    auto current = map();
    if (!current)
        return;
    if (const auto items = activeItemsLayer()) {
        // The lock is checked before startEdit, so a press on a locked layer sets no drag start,
        // and the moves that follow have nothing to act on.
        if (isLocked(*current, *items))
            return;
        startEdit(column, row);
        pressItem(*items);
        return;
    }
    if (const auto values = activeValuesLayer()) {
        if (isLocked(*current, *values))
            return;
        startEdit(column, row);
        paintValue(*values, column, row);
        return;
    }
    const auto tiles = activeTilesLayer();
    if (!tiles || isLocked(*current, *tiles))
        return;
    // From here on the stroke is open, and dragEnded has to close it even when the tool writes
    // nothing.
    startEdit(column, row);
    switch (m_tool) {
    case Tool::stamp:
        stamp(*current, effectiveBrush(), *tiles, column, row);
        store(std::move(*current));
        break;
    case Tool::eraser:
        erase(*current, MapRegion { column, row, 1, 1 }, *tiles);
        store(std::move(*current));
        break;
    case Tool::rectangle:
    case Tool::picker:
    // These tools only show the region while dragging; the map is read or written on release.
    case Tool::select: setDragRegion(MapRegion { column, row, 1, 1 }); break;
    case Tool::fill: break;
    }
}

// Serves both the press and the moves on a values layer. It loads the map afresh each time, so a
// step builds on what the one before stored.
void MapEditorModel::paintValue(int64_t layer, int64_t column, int64_t row)
{
    switch (m_tool) {
    case Tool::stamp:
    case Tool::eraser:
        if (auto current = map()) {
            // The eraser paints an empty value, which takes the same path as the stamp.
            const auto value = m_tool == Tool::stamp ? std::optional(m_valueToPaint) : std::nullopt;
            pixmoor::paintValue(*current, value, layer, MapRegion { column, row, 1, 1 });
            store(std::move(*current));
        }
        break;
    case Tool::rectangle:
        if (m_dragStart)
            setDragRegion(clipped(MapRegion::from(*m_dragStart, { column, row })));
        break;
    case Tool::fill:
    case Tool::picker:
    case Tool::select: break;
    }
}

void MapEditorModel::dragChanged(int64_t column, int64_t row)
{
    // Also drops moves that come after endStroke has cleared the start.
    if (!m_dragStart)
        return;
    if (const auto items = activeItemsLayer()) {
        dragItem(*items);
        return;
    }
    if (const auto values = activeValuesLayer()) {
        paintValue(*values, column, row);
        return;
    }
    const auto tiles = activeTilesLayer();
    if (!tiles)
        return;
    switch (m_tool) {
    case Tool::stamp:
        // Each move stores its own result so that the canvas can show it. No step is made until
        // endStroke, so the stroke is undone as a whole.
        if (auto current = map()) {
            stamp(*current, effectiveBrush(), *tiles, column, row);
            store(std::move(*current));
        }
        break;
    case Tool::eraser:
        if (auto current = map()) {
            erase(*current, MapRegion { column, row, 1, 1 }, *tiles);
            store(std::move(*current));
        }
        break;
    case Tool::rectangle:
    case Tool::picker:
    case Tool::select: setDragRegion(clipped(MapRegion::from(*m_dragStart, { column, row }))); break;
    case Tool::fill: break;
    }
}

void MapEditorModel::dragEnded(int64_t column, int64_t row)
{
    auto current = map();
    // Items were already changed by the press and the moves, so only the commit is left. The other
    // cases come here too, so that no snapshot or drag region outlives the gesture.
    if (activeItemsLayer() || !m_dragStart || !current) {
        endStroke();
        return;
    }
    const CellPosition cell { column, row };
    if (const auto values = activeValuesLayer()) {
        const auto properties = tileProperties(*current);
        switch (m_tool) {
        case Tool::rectangle:
            // Worked out again from the start and the release cell, as the release may be on a
            // cell that no move reported.
            if (const auto region = clipped(MapRegion::from(*m_dragStart, cell))) {
                pixmoor::paintValue(*current, m_valueToPaint, *values, *region);
                store(std::move(*current));
            }
            break;
        case Tool::fill:
            // The fill starts from the release cell, not the pressed one. If it changes nothing,
            // the store is harmless: commit() finds the projects equal and makes no step.
            floodFillValue(*current, m_valueToPaint, *values, column, row, properties);
            store(std::move(*current));
            break;
        case Tool::picker:
            setValueToPaint(value(*current, *values, column, row, properties).value);
            setTool(Tool::stamp);
            break;
        case Tool::stamp:
        case Tool::eraser:
        case Tool::select: break;
        }
    } else if (const auto tiles = activeTilesLayer()) {
        // Empty when the drag lies wholly off the map; the rectangle and the picker then do
        // nothing.
        const auto region = clipped(MapRegion::from(*m_dragStart, cell));
        switch (m_tool) {
        case Tool::rectangle:
            if (region) {
                fill(*current, *region, effectiveBrush(), *tiles);
                store(std::move(*current));
            }
            break;
        case Tool::fill:
            floodFill(*current, *tiles, column, row, effectiveBrush());
            store(std::move(*current));
            break;
        case Tool::picker:
            if (const auto picked = region ? pixmoor::brush(*current, *region, *tiles) : std::nullopt) {
                setBrush(*picked);
                // The cells are picked as they stand on the map. An orientation left from the old
                // brush would turn them again in effectiveBrush.
                setOrientation(TileOrientation::normal);
                const auto& entries = picked->entries();
                // effectiveBrush applies m_paletteOffset, so the offset has to follow the picked
                // tiles or they could be painted in other colours. Empty cells have none: the
                // first filled one decides, and a brush of empty cells keeps the offset as it was.
                if (auto first = std::ranges::find_if(entries, [](const auto& entry) { return entry.has_value(); });
                    first != entries.end())
                    setPaletteOffset((*first)->paletteOffset());
                setTool(Tool::stamp);
            }
            break;
        // A region off the map is passed on as empty, which clears the selection.
        case Tool::select: setSelection(region); break;
        case Tool::stamp:
        case Tool::eraser: break;
        }
    }
    endStroke();
}

// Safe to call without an open stroke, as commit() returns at once when there is no snapshot.
void MapEditorModel::endStroke()
{
    setDragStart(std::nullopt);
    setDragRegion(std::nullopt);
    commit(QStringLiteral("Map Edit"));
}

void MapEditorModel::setBrush(std::span<const int64_t> tiles, int64_t width, int64_t height)
{
    // An items layer places one graphic at a time, so only the first of the chosen tiles counts.
    if (activeItemsLayer()) {
        if (!tiles.empty()) {
            setItemGraphic(tiles.front());
            setTool(Tool::stamp);
        }
        return;
    }
    std::vector<std::optional<TileEntry>> entries;
    entries.reserve(tiles.size());
    for (int64_t tile : tiles) {
        const auto entry = TileEntry::make(tile, m_paletteOffset);
        // One tile that can't be made into an entry refuses the whole brush, and the old one stays
        // in use.
        if (!entry)
            return;
        entries.push_back(entry);
    }
    auto made = TileBrush::make(width, height, std::move(entries));
    if (!made)
        return;
    useBrush(*made);
}

void MapEditorModel::useBrush(const TileBrush& brush)
{
    setBrush(brush);
    setOrientation(TileOrientation::normal);
    // The rectangle and fill tools paint with the brush and stay chosen; these three don't use it,
    // so the stamp takes over.
    if (m_tool == Tool::eraser || m_tool == Tool::picker || m_tool == Tool::select)
        setTool(Tool::stamp);
}

void MapEditorModel::copySelection()
{
    const auto tiles = activeTilesLayer();
    const auto current = map();
    if (!m_selection || !tiles || !current)
        return;
    // The copy becomes the brush itself, and pasting is stamping with it. When no brush can be
    // made, the brush and the tool stay as they are.
    if (auto copied = pixmoor::brush(*current, *m_selection, *tiles)) {
        setBrush(*copied);
        setOrientation(TileOrientation::normal);
        setTool(Tool::stamp);
    }
}

void MapEditorModel::deleteSelection()
{
    const auto tiles = activeTilesLayer();
    if (!m_selection || !tiles)
        return;
    // Copied so that the edit works on the region as it was at the call, whatever happens to
    // m_selection meanwhile.
    const MapRegion selection = *m_selection;
    editMap(QStringLiteral("Map Edit"), [&](ProjectMap& map) {
        erase(map, selection, *tiles);
        return true;
    });
}

} // namespace pixmoor
