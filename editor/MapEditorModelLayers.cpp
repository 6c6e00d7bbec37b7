/*
 * Applies presses and drags on a map's items, and adds, renames, shows, locks, deletes and
 * reorders its layers. Item presses and drags change a copy from map() and hand it back through
 * store(), leaving the undo step to whoever opened the gesture. The other edits go through
 * editMap(), which takes the snapshot, checks the limits and commits, so each is a step of its
 * own. Items and layers are addressed by index, so code that removes or moves one also puts the
 * selection or the active layer right.
 */
#include "editor/MapEditorModel.hpp"

#include "formats/project/ProjectPart.hpp"
#include "maps/LayerOperations.hpp"

#include <numeric>

namespace pixmoor {

// ---- Items ---------------------------------------------------------------------

void MapEditorModel::pressItem(int64_t layer)
{
    auto current = map();
    if (!current)
        return;
    const auto hit = item(*current, m_pointer.x, m_pointer.y, layer, itemHitSize(layer));
    switch (m_tool) {
    case Tool::eraser:
        if (hit) {
            removeItem(*current, *hit, layer);
            store(std::move(*current));
            // The indices after the removed item shift down, so a selection kept here could point
            // at a different item.
            setSelectedItem(std::nullopt);
        }
        break;
    case Tool::picker:
        if (hit) {
            setItemGraphic((*current->layers[size_t(layer)].items)[size_t(*hit)].graphic);
            setTool(Tool::stamp);
        }
        break;
    case Tool::select:
        // A press on empty ground passes an empty hit and so clears the selection.
        setSelectedItem(hit);
        if (hit) {
            const MapItem& held = (*current->layers[size_t(layer)].items)[size_t(*hit)];
            // The grab is where inside the item the pointer took hold. With an item at 40, 24 and
            // the pointer at 45, 30 it is 5, 6, so moving the pointer to 61, 30 puts the item at
            // 56, 24 before snapping, with no jump on the first move.
            setGrab(Point { m_pointer.x - held.x, m_pointer.y - held.y });
        }
        break;
    case Tool::stamp:
    case Tool::rectangle:
    case Tool::fill: {
        // One item more: refused before the layer's list is copied.
        if (const auto index = heldMapIndex()) {
            MapTotals grown = m_document->project().mapTotals(*index);
            ++grown.items;
            if (!totalsFit(*index, grown, "Adding an item"))
                break;
        }
        const bool sprites = current->layers[size_t(layer)].kind == MapLayer::Kind::sprites;
        MapItem added;
        added.name = unusedItemName(*current, sprites ? "Sprite" : "Object");
        added.graphic = m_itemGraphic;
        added.x = snapped(m_pointer.x);
        added.y = snapped(m_pointer.y);
        // The item goes into the copy only. If addItem gives no index or the limits refuse the
        // result, the copy is dropped, and the commit at the end of the stroke finds nothing
        // changed and makes no step.
        if (const auto index = addItem(*current, std::move(added), layer);
            index && fitsLimits(*current, "Adding an item")) {
            setSelectedItem(*index);
            store(std::move(*current));
        }
        break;
    }
    }
}

// Called for each pointer move. The position is worked out from the pointer and the grab, not from
// the last move, so snapping errors don't add up over a long drag.
void MapEditorModel::dragItem(int64_t layer)
{
    if (m_tool != Tool::select || !m_selectedItem)
        return;
    auto current = map();
    if (!current || layer < 0 || layer >= int64_t(current->layers.size()))
        return;
    const auto& items = current->layers[size_t(layer)].items;
    const int64_t index = *m_selectedItem;
    if (!items || index < 0 || index >= int64_t(items->size()))
        return;
    MapItem moved = (*items)[size_t(index)];
    const int64_t x = snapped(m_pointer.x - m_grab.x);
    const int64_t y = snapped(m_pointer.y - m_grab.y);
    // With snapping on, many moves end in the same cell; these store nothing.
    if (x == moved.x && y == moved.y)
        return;
    moved.x = x;
    moved.y = y;
    // The qualified name is needed: the member setItem hides the free function and would open an
    // edit of its own in the middle of the stroke.
    pixmoor::setItem(*current, std::move(moved), index, layer);
    store(std::move(*current));
}

int64_t MapEditorModel::snapped(int64_t value) const
{
    if (!m_snapItems)
        return value;
    const int64_t cell = cellSize();
    // Integer division drops the remainder, so with cells of 8 a value of 23 gives 16. It rounds
    // toward zero, so -5 gives 0.
    return value / cell * cell;
}

void MapEditorModel::setItem(const MapItem& item, int64_t at, int64_t layer)
{
    editMap(QStringLiteral("Edit Item"), [&](ProjectMap& map) {
        pixmoor::setItem(map, item, at, layer);
        return true;
    });
}

void MapEditorModel::deleteSelectedItem()
{
    const auto layer = activeItemsLayer();
    if (!layer || !m_selectedItem)
        return;
    const int64_t index = *m_selectedItem;
    editMap(QStringLiteral("Delete Item"), [&](ProjectMap& map) {
        removeItem(map, index, *layer);
        return true;
    });
    // Cleared after the edit, since the index no longer stands for the deleted item.
    setSelectedItem(std::nullopt);
}

// ---- Layers --------------------------------------------------------------------

void MapEditorModel::addLayer(MapLayer::Kind kind)
{
    // A new values layer starts on the first property of the map's tiles and takes its name from
    // it. Without properties it is called "Values" and has no property set.
    std::optional<std::string> property;
    if (const auto tiles = tilePart(); tiles && !tiles->properties.empty())
        property = tiles->properties.front().name;
    editMap(QStringLiteral("Add Layer"), [&](ProjectMap& map) {
        std::string base;
        switch (kind) {
        case MapLayer::Kind::tiles: base = "Tiles"; break;
        case MapLayer::Kind::values: base = property.value_or("Values"); break;
        case MapLayer::Kind::objects: base = "Objects"; break;
        case MapLayer::Kind::sprites: base = "Sprites"; break;
        }
        // A layer too large to hold leaves the map as it was (and no step).
        const auto index = pixmoor::addLayer(map, kind, unusedLayerName(map, base));
        if (!index)
            return false;
        if (kind == MapLayer::Kind::values)
            map.layers[size_t(*index)].property = property;
        // editMap checks the limits again, but only after this function returns. Checking here
        // keeps a refused layer from becoming the active one.
        if (!fitsLimits(map, "Adding a layer"))
            return false;
        setActiveLayer(*index);
        return true;
    });
}

namespace {

// Runs `change` on the layer at the index when there is one.
bool withLayer(ProjectMap& map, int64_t at, const std::function<void(MapLayer&)>& change)
{
    // False makes editMap store nothing, so a stale index leaves the map alone and adds no undo
    // step.
    if (at < 0 || at >= int64_t(map.layers.size()))
        return false;
    change(map.layers[size_t(at)]);
    return true;
}

// Space separators and the tab; line breaks are kept.
bool isTrimmedSpace(char32_t c)
{
    return c == U'\t' || c == U' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F
        || c == 0x205F || c == 0x3000;
}

} // namespace

std::string MapEditorModel::trimmedName(std::string_view name)
{
    // In UTF-32 each space is one element, while in UTF-8 a no-break space takes two bytes. A tab,
    // a space, "Walls" and two spaces give first 2 and last 7, which leaves "Walls". A name of
    // spaces alone ends with first equal to last and comes back empty.
    const std::u32string wide = QString::fromUtf8(name).toStdU32String();
    size_t first = 0;
    size_t last = wide.size();
    while (first < last && isTrimmedSpace(wide[first]))
        ++first;
    while (last > first && isTrimmedSpace(wide[last - 1]))
        --last;
    return QString::fromStdU32String(wide.substr(first, last - first)).toStdString();
}

void MapEditorModel::setLayerProperty(std::optional<std::string> property, int64_t at)
{
    editMap(QStringLiteral("Layer Property"),
        [&](ProjectMap& map) { return withLayer(map, at, [&](MapLayer& layer) { layer.property = property; }); });
}

void MapEditorModel::renameLayer(int64_t at, std::string_view to)
{
    const std::string name = trimmedName(to);
    // A blank name keeps the old one, and no edit is opened.
    if (name.empty())
        return;
    editMap(QStringLiteral("Rename Layer"),
        [&](ProjectMap& map) { return withLayer(map, at, [&](MapLayer& layer) { layer.name = name; }); });
}

void MapEditorModel::toggleLayerVisible(int64_t at)
{
    editMap(QStringLiteral("Show Layer"),
        [&](ProjectMap& map) { return withLayer(map, at, [](MapLayer& layer) { layer.visible = !layer.visible; }); });
}

void MapEditorModel::toggleLayerLocked(int64_t at)
{
    editMap(QStringLiteral("Lock Layer"),
        [&](ProjectMap& map) { return withLayer(map, at, [](MapLayer& layer) { layer.locked = !layer.locked; }); });
}

void MapEditorModel::deleteLayer(int64_t at)
{
    const auto current = map();
    // The last remaining layer can't be deleted.
    if (!current || current->layers.size() < 2)
        return;
    editMap(QStringLiteral("Delete Layer"), [&](ProjectMap& map) {
        removeLayer(map, at);
        return true;
    });
    // Deleting a layer below the active one shifts it down: with 3 active, deleting 1 makes it 2,
    // the same layer. Deleting the active layer keeps the index, so the next layer takes over, or
    // the new last one when there is none above.
    int64_t active = m_activeLayer;
    if (at < active)
        --active;
    const auto after = map();
    // `current` still holds the count from before the edit, so without a map to ask, its size less
    // 2 is the last index left.
    const int64_t last = after ? int64_t(after->layers.size()) - 1 : int64_t(current->layers.size()) - 2;
    setActiveLayer(std::min(active, last));
}

// `toOffset` is a position in the list before the move, from 0 to the layer count, where the count
// means the end.
void MapEditorModel::moveLayers(const std::set<int64_t>& fromOffsets, int64_t toOffset)
{
    const auto current = map();
    if (!current)
        return;
    const int64_t count = int64_t(current->layers.size());
    const int64_t active = m_activeLayer >= 0 && m_activeLayer < count ? m_activeLayer : 0;
    // The same move on the list of indices tells where the active layer lands.
    std::vector<int64_t> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // Offsets out of range leave `order` as it is, and the active index with it. The rule here has
    // to agree with pixmoor::moveLayers, or another layer would become active.
    if (toOffset >= 0 && toOffset <= count
        && std::ranges::all_of(fromOffsets, [&](int64_t offset) { return offset >= 0 && offset < count; })) {
        std::vector<int64_t> moved;
        std::vector<int64_t> kept;
        for (int64_t index = 0; index < count; ++index)
            (fromOffsets.contains(index) ? moved : kept).push_back(index);
        // Moved layers from before the target no longer take up room in `kept`, so the target
        // shifts by their number. Moving layer 0 of four to offset 3 gives 3 - 1 = 2 and the order
        // 1, 2, 0, 3; an active layer 0 is then found at 2.
        const auto insertAt = std::ranges::count_if(fromOffsets, [&](int64_t offset) { return offset < toOffset; });
        kept.insert(kept.begin() + (toOffset - insertAt), moved.begin(), moved.end());
        order = std::move(kept);
    }
    editMap(QStringLiteral("Move Layer"), [&](ProjectMap& map) {
        pixmoor::moveLayers(map, fromOffsets, toOffset);
        return true;
    });
    const auto found = std::ranges::find(order, active);
    // `order` holds every index once, so the search fails only on a map without layers.
    setActiveLayer(found == order.end() ? 0 : int64_t(found - order.begin()));
}

} // namespace pixmoor
