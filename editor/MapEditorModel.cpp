/*
 * Holds the state of an editor for one map and answers questions about that map. The map itself
 * stays in the document and is looked up by its identity on each call, so the lookups follow
 * outside changes and fall back to a default or to none once the map is gone. Parts are found by
 * the names the map stores, and layers by index, which is checked before use. Setters announce
 * changes through the changed signal with a Field, while the map settings are changed through
 * editMap under an action name.
 */
#include "editor/MapEditorModel.hpp"

#include "formats/project/ProjectPart.hpp"
#include "maps/TileProperty.hpp"

#include <algorithm>
#include <array>

namespace pixmoor {

namespace {

// The one list behind both allCases and fromRawValue: a tool missing here could not be found by
// its text. It has static storage, so the span handed out stays valid.
constexpr std::array<MapEditorModel::Tool, 6> allTools { MapEditorModel::Tool::stamp, MapEditorModel::Tool::rectangle,
    MapEditorModel::Tool::fill, MapEditorModel::Tool::eraser, MapEditorModel::Tool::picker,
    MapEditorModel::Tool::select };

} // namespace

std::span<const MapEditorModel::Tool> MapEditorModel::Tool::allCases()
{
    return allTools;
}

std::optional<MapEditorModel::Tool> MapEditorModel::Tool::fromRawValue(std::string_view raw)
{
    // The text must match exactly, letter case included: "Eraser" is found, "eraser" gives none.
    for (Tool tool : allTools)
        if (tool.rawValue() == raw)
            return tool;
    return std::nullopt;
}

std::string_view MapEditorModel::Tool::rawValue() const
{
    switch (m_value) {
    case stamp: return "Stamp";
    case rectangle: return "Rectangle";
    case fill: return "Fill";
    case eraser: return "Eraser";
    case picker: return "Picker";
    case select: return "Select";
    }
    return "Stamp";
}

// Only the address of the document is kept, so the document must outlive any use of the model's
// lookups. The identity is not checked here; one that no map has simply leads to the fallbacks.
MapEditorModel::MapEditorModel(MapDocument& document, QUuid id, QObject* parent)
    : QObject(parent)
    , m_document(&document)
    , m_id(id)
{
}

MapEditorModel::~MapEditorModel()
{
    // Takes the observer off the manager it was registered with, which is stored beside the token,
    // and not off whichever manager is current.
    if (m_undoObserver && m_undoObserver->first)
        m_undoObserver->first->removeObserver(m_undoObserver->second);
}

// ---- Stored state ----------------------------------------------------------------

void MapEditorModel::setUndoManager(UndoManager* manager)
{
    // Only a different manager is announced, but observing is set up again even when the same one
    // is passed.
    if (m_undoManager != manager) {
        m_undoManager = manager;
        emit changed(Field::undoManager);
    }
    observeUndoManager();
}

void MapEditorModel::setTool(Tool tool)
{
    assign(m_tool, tool, Field::tool);
}

void MapEditorModel::setBrush(const TileBrush& brush)
{
    assign(m_brush, brush, Field::brush);
}

void MapEditorModel::setOrientation(TileOrientation orientation)
{
    assign(m_orientation, orientation, Field::orientation);
}

void MapEditorModel::setPaletteOffset(int64_t offset)
{
    // Handed on as given; no range is applied here.
    assign(m_paletteOffset, offset, Field::paletteOffset);
}

void MapEditorModel::setScale(double scale)
{
    assign(m_scale, scale, Field::scale);
}

void MapEditorModel::setShowScreenFrame(bool show)
{
    assign(m_showScreenFrame, show, Field::showScreenFrame);
}

void MapEditorModel::setSelection(std::optional<MapRegion> selection)
{
    assign(m_selection, selection, Field::selection);
}

void MapEditorModel::setDragRegion(std::optional<MapRegion> region)
{
    assign(m_dragRegion, region, Field::dragRegion);
}

// dragStart, before, pointer and grab publish on every write.
void MapEditorModel::setDragStart(std::optional<CellPosition> start)
{
    m_dragStart = start;
    emit changed(Field::dragStart);
}

void MapEditorModel::setBefore(MapDocument::SnapshotPointer before)
{
    m_before = std::move(before);
    emit changed(Field::before);
}

void MapEditorModel::setActiveLayer(int64_t index)
{
    // Choosing the active layer again must keep its selected item, hence the early return.
    if (m_activeLayer == index)
        return;
    m_activeLayer = index;
    emit changed(Field::activeLayer);
    // The selected item is an index, which would point at an unrelated item in another layer. It
    // is cleared after the signal, so a directly connected handler of activeLayer still sees the
    // old selection.
    setSelectedItem(std::nullopt);
}

void MapEditorModel::setValueToPaint(int64_t value)
{
    assign(m_valueToPaint, value, Field::valueToPaint);
}

void MapEditorModel::setPointer(Point pointer)
{
    m_pointer = pointer;
    emit changed(Field::pointer);
}

void MapEditorModel::setItemGraphic(int64_t graphic)
{
    assign(m_itemGraphic, graphic, Field::itemGraphic);
}

void MapEditorModel::setSnapItems(bool snap)
{
    assign(m_snapItems, snap, Field::snapItems);
}

void MapEditorModel::setSelectedItem(std::optional<int64_t> item)
{
    assign(m_selectedItem, item, Field::selectedItem);
}

void MapEditorModel::setEditingItem(bool editing)
{
    assign(m_editingItem, editing, Field::editingItem);
}

void MapEditorModel::setGrab(Point grab)
{
    m_grab = grab;
    emit changed(Field::grab);
}

void MapEditorModel::setCanUndo(bool value)
{
    assign(m_canUndo, value, Field::canUndo);
}

void MapEditorModel::setCanRedo(bool value)
{
    assign(m_canRedo, value, Field::canRedo);
}

// ---- Derived lookups -----------------------------------------------------------

std::optional<ProjectMap> MapEditorModel::map() const
{
    // Gives the caller a copy of the whole map. The other lookups use findMap, whose pointer must
    // not be kept across a change of the document.
    return m_document->map(m_id);
}

// Gives null both for no name and for a name that no part has, so callers need a single check.
// With equal names the first part wins. The pointer leads into the project's own list and must not
// be kept across a change.
const ProjectPart* MapEditorModel::partNamed(const std::optional<std::string>& name) const
{
    if (!name)
        return nullptr;
    const auto& parts = m_document->project().parts();
    auto found = std::ranges::find_if(parts, [&](const ProjectPart& part) { return part.name == *name; });
    return found == parts.end() ? nullptr : &*found;
}

const ProjectPart* MapEditorModel::tilePartOf(const ProjectMap& map) const
{
    return partNamed(map.tilePart);
}

std::vector<TileProperty> MapEditorModel::tileProperties(const ProjectMap& map) const
{
    const ProjectPart* tiles = tilePartOf(map);
    return tiles ? tiles->properties : std::vector<TileProperty> {};
}

std::optional<ProjectPart> MapEditorModel::tilePart() const
{
    const ProjectMap* current = m_document->findMap(m_id);
    const ProjectPart* part = current ? partNamed(current->tilePart) : nullptr;
    // Copied so that the caller may keep the part after the document changes.
    return part ? std::optional(*part) : std::nullopt;
}

std::optional<ProjectPart> MapEditorModel::spritePart() const
{
    const ProjectMap* current = m_document->findMap(m_id);
    const ProjectPart* part = current ? partNamed(current->spritePart) : nullptr;
    return part ? std::optional(*part) : std::nullopt;
}

// Only a valid index of a sprites layer leads to the sprite part. Everything else, including an
// index such as -1 or one past the last layer, gets the tile part.
std::optional<ProjectPart> MapEditorModel::part(int64_t forLayer) const
{
    const ProjectMap* current = m_document->findMap(m_id);
    if (current && forLayer >= 0 && forLayer < int64_t(current->layers.size())
        && current->layers[size_t(forLayer)].kind == MapLayer::Kind::sprites)
        return spritePart();
    return tilePart();
}

MapTarget MapEditorModel::effectiveTarget() const
{
    const ProjectMap* current = m_document->findMap(m_id);
    // Without a map there is nothing to derive a target from, so a fixed one is given. A map
    // without a tile part still goes to the rules, with a null document.
    if (!current)
        return MapTarget::layer2;
    const ProjectPart* tiles = tilePartOf(*current);
    return MapRules::target(*current, tiles ? &tiles->document : nullptr);
}

std::vector<MapBreach> MapEditorModel::breaches() const
{
    const ProjectMap* current = m_document->findMap(m_id);
    if (!current)
        return {};
    const ProjectPart* tiles = tilePartOf(*current);
    const ProjectPart* sprites = partNamed(current->spritePart);
    return MapRules::breaches(*current, tiles ? &tiles->document : nullptr, sprites ? &sprites->document : nullptr);
}

namespace {

// Gives back the active index only if it exists in the map and its layer is of a wanted kind. With
// two layers, index 2 gives none; index 1 on a tiles layer gives none when values are asked for.
std::optional<int64_t> activeOfKind(const ProjectMap* map, int64_t active, std::initializer_list<MapLayer::Kind> kinds)
{
    if (!map || active < 0 || active >= int64_t(map->layers.size()))
        return std::nullopt;
    const MapLayer::Kind kind = map->layers[size_t(active)].kind;
    return std::ranges::find(kinds, kind) != kinds.end() ? std::optional(active) : std::nullopt;
}

} // namespace

std::optional<int64_t> MapEditorModel::activeTilesLayer() const
{
    return activeOfKind(m_document->findMap(m_id), m_activeLayer, { MapLayer::Kind::tiles });
}

std::optional<int64_t> MapEditorModel::activeValuesLayer() const
{
    return activeOfKind(m_document->findMap(m_id), m_activeLayer, { MapLayer::Kind::values });
}

std::optional<int64_t> MapEditorModel::activeItemsLayer() const
{
    // Both kinds of layer hold items, so either will do here.
    return activeOfKind(m_document->findMap(m_id), m_activeLayer, { MapLayer::Kind::objects, MapLayer::Kind::sprites });
}

// Follows two links: the layer names a property, and the map's tile part holds the property of
// that name. None results if either link is broken, for instance when no property of the part has
// the name any more.
std::optional<TileProperty> MapEditorModel::valueProperty(int64_t ofLayer) const
{
    const ProjectMap* current = m_document->findMap(m_id);
    if (!current || ofLayer < 0 || ofLayer >= int64_t(current->layers.size()))
        return std::nullopt;
    const auto& name = current->layers[size_t(ofLayer)].property;
    const ProjectPart* tiles = tilePartOf(*current);
    if (!name || !tiles)
        return std::nullopt;
    auto found
        = std::ranges::find_if(tiles->properties, [&](const TileProperty& property) { return property.name == *name; });
    return found == tiles->properties.end() ? std::nullopt : std::optional(*found);
}

int64_t MapEditorModel::cellSize() const
{
    const ProjectMap* current = m_document->findMap(m_id);
    const ProjectPart* tiles = current ? tilePartOf(*current) : nullptr;
    // The size is 8 in three cases: no map, no tile part, or a tile mode without a pattern size.
    return tiles ? tiles->document.format.mode.patternSize().value_or(8) : 8;
}

int64_t MapEditorModel::itemHitSize(int64_t layer) const
{
    const auto owner = part(layer);
    const int64_t cell = cellSize();
    // On a sprites layer the sprite part decides, so 16-pixel patterns over 8-pixel cells give 16.
    // If that part is missing or has no pattern size, the cell size is used. On other layers the
    // result equals cellSize.
    return owner ? owner->document.format.mode.patternSize().value_or(cell) : cell;
}

// ---- Map settings --------------------------------------------------------------

int64_t MapEditorModel::tilemapColumns() const
{
    const ProjectMap* current = m_document->findMap(m_id);
    return current ? current->tilemapColumnCount() : ProjectMap::defaultTilemapColumns;
}

void MapEditorModel::setTilemapColumns(int64_t columns)
{
    editMap(QStringLiteral("Map Settings"), [&](ProjectMap& map) {
        // The default is stored as none, the same as in a map where the setting was never made.
        // Other numbers are stored without a range check.
        map.tilemapColumns
            = columns == ProjectMap::defaultTilemapColumns ? std::nullopt : std::optional<int64_t>(columns);
        return true;
    });
}

// The stored choice only: none means either that no target was chosen or that the map is gone.
// effectiveTarget gives the one that applies.
std::optional<MapTarget> MapEditorModel::target() const
{
    const ProjectMap* current = m_document->findMap(m_id);
    return current ? current->target : std::nullopt;
}

void MapEditorModel::setTarget(std::optional<MapTarget> target)
{
    editMap(QStringLiteral("Map Target"), [&](ProjectMap& map) {
        map.target = target;
        return true;
    });
}

bool MapEditorModel::tiles512() const
{
    const ProjectMap* current = m_document->findMap(m_id);
    return current && current->tiles512.value_or(false);
}

void MapEditorModel::setTiles512(bool on)
{
    editMap(QStringLiteral("Map Settings"), [&](ProjectMap& map) {
        // Off is stored as none and not as false; tiles512 reads both as off.
        map.tiles512 = on ? std::optional(true) : std::nullopt;
        return true;
    });
}

} // namespace pixmoor
