#pragma once

#include "../BlankParts.hpp"
#include "editor/Identities.hpp"
#include "editor/MapDocument.hpp"
#include "editor/MapEditorModel.hpp"
#include "editor/UndoCommands.hpp"
#include "editor/UndoManager.hpp"
#include "formats/project/ProjectPart.hpp"
#include "maps/LayerOperations.hpp"

#include <QUndoStack>

#include <memory>
#include <vector>

namespace pixmoor::testing {

// A document in memory: the project, one identity per map, the load count, and
// layout steps pushed on the real stack behind the manager.
class MemoryMapDocument final : public MapDocument {
public:
    struct Layout final : Snapshot {
        Layout(Project project, std::vector<QUuid> mapIDs)
            : saved(std::move(project))
            , mapIDs(std::move(mapIDs))
        {
        }
        const Project& project() const override { return saved; }
        Project saved;
        std::vector<QUuid> mapIDs;
    };

    explicit MemoryMapDocument(Project project)
        : current(std::move(project))
        , mapIDs(freshIDs(current.maps().size()))
    {
    }

    const Project& project() const override { return current; }
    int64_t loads() const override { return loadCount; }
    std::optional<uint64_t> changeCount() const override { return changes; }
    std::optional<ProjectMap> map(QUuid id) const override
    {
        const auto index = indexOfID(mapIDs, id);
        return index ? std::optional(current.maps()[size_t(*index)]) : std::nullopt;
    }
    const ProjectMap* findMap(QUuid id) const override
    {
        const auto index = indexOfID(mapIDs, id);
        return index ? &current.maps()[size_t(*index)] : nullptr;
    }
    void setMap(ProjectMap map, QUuid id) override
    {
        if (const auto index = indexOfID(mapIDs, id))
            (void)current.setMap(std::move(map), *index);
        ++changes;
    }
    // Replaces the project as an outside change would (same maps, same identities).
    void replaceProject(Project project)
    {
        current = std::move(project);
        ++changes;
    }
    ProjectFileLimits fileLimits() const override { return limits; }
    Layout currentLayout() const { return Layout(current, mapIDs); }
    SnapshotPointer layout() const override { return std::make_shared<Layout>(currentLayout()); }
    void registerUndo(SnapshotPointer before, const QString& actionName, UndoManager& manager) override
    {
        auto* stack = qobject_cast<QUndoStackManager*>(&manager);
        const auto* layout = dynamic_cast<const Layout*>(before.get());
        if (stack && layout)
            stack->stack()->push(new SwapCommand(this, &MemoryMapDocument::currentLayout, *layout, actionName));
    }
    void restore(const Layout& layout)
    {
        current = layout.saved;
        mapIDs = layout.mapIDs;
        ++changes;
    }

    Project current;
    std::vector<QUuid> mapIDs;
    ProjectFileLimits limits;
    int64_t loadCount = 1;
    uint64_t changes = 0;
};

inline TileEntry tile(int64_t number, int64_t paletteOffset = 0)
{
    return *TileEntry::make(number, paletteOffset);
}

// A document with a "Tiles" part in `tileMode`, a "Sprites" part and one map of
// width × height cells drawing from them, with the given layers after its first
// tiles layer; a model of that map on a real undo stack.
struct MapFixture {
    explicit MapFixture(TargetMode tileMode = TargetMode::tiles4, int64_t width = 8, int64_t height = 6,
        std::vector<MapLayer::Kind> extraLayers = {})
        : document(makeProject(tileMode, width, height, extraLayers))
        , manager(new QUndoStackManager(&stack))
        , model(document, document.mapIDs.front())
    {
        model.setUndoManager(manager);
    }

    static Project makeProject(
        TargetMode tileMode, int64_t width, int64_t height, const std::vector<MapLayer::Kind>& extraLayers)
    {
        ProjectMap map("Map", width, height, "Tiles", "Sprites");
        for (MapLayer::Kind kind : extraLayers)
            map.layers.emplace_back(std::string(kind.rawValue()), kind, width, height);
        return *Project::fromParts({ support::part("Screen", TargetMode::spectrum), support::part("Tiles", tileMode),
                                       support::part("Sprites", TargetMode::sprites8) },
            { map });
    }

    ProjectMap map() const { return *model.map(); }
    std::optional<TileEntry> cell(int64_t column, int64_t row, int64_t layer = 0) const
    {
        return map().entry(layer, column, row);
    }
    void setMap(const ProjectMap& map) { document.setMap(map, model.id()); }
    // Puts `items` on layer 1 (an item layer), makes it the active layer and
    // chooses `tool`.
    void placeItems(std::vector<MapItem> items, MapEditorModel::Tool tool)
    {
        ProjectMap changed = map();
        for (MapItem& item : items)
            (void)addItem(changed, std::move(item), 1);
        setMap(changed);
        model.setActiveLayer(1);
        model.setTool(tool);
    }
    // A whole drag: press, the moves, release at the last cell.
    void drag(std::vector<CellPosition> cells)
    {
        model.dragBegan(cells.front().column, cells.front().row);
        for (size_t index = 1; index < cells.size(); ++index)
            model.dragChanged(cells[index].column, cells[index].row);
        model.dragEnded(cells.back().column, cells.back().row);
    }
    // A click at a map pixel on an item layer.
    void click(int64_t x, int64_t y)
    {
        model.setPointer({ x, y });
        model.dragBegan(x / 8, y / 8);
        model.dragEnded(x / 8, y / 8);
    }

    MemoryMapDocument document;
    QUndoStack stack;
    QUndoStackManager* manager;
    MapEditorModel model;
};

} // namespace pixmoor::testing
