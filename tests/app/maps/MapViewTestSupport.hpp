#pragma once

#include "BlankParts.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/ArtworkMapDocument.hpp"
#include "editor/MapEditorModel.hpp"
#include "editor/UndoManager.hpp"
#include "formats/project/ProjectPart.hpp"

#include <QUndoStack>

#include <memory>

namespace pixmoor::testing {

inline ProjectPart patternPart(std::string name, TargetMode mode, int64_t width, int64_t height)
{
    return support::part(std::move(name), mode, width, height, false);
}

inline TileEntry cellTile(int64_t number)
{
    return *TileEntry::make(number, 0);
}

// A window's document of a 128 × 64 tiles4 part "Tiles", a 64 × 64 sprites8
// part "Sprites" and the given map, with its undo stack and a model of the
// map: what the map editor window works on.
struct MapWindowFixture {
    explicit MapWindowFixture(ProjectMap map,
        std::vector<ProjectPart> parts
        = { patternPart("Tiles", TargetMode::tiles4, 128, 64), patternPart("Sprites", TargetMode::sprites8, 64, 64) })
        : document(*Project::fromParts(std::move(parts), { std::move(map) }))
        , maps(document)
        , manager(new QUndoStackManager(&stack))
        , model(maps, document.mapIDs().front())
    {
        model.setUndoManager(manager);
    }

    ProjectMap map() const { return *model.map(); }
    void setMap(const ProjectMap& map) { document.setMap(map, model.id()); }

    ArtworkDocument document;
    ArtworkMapDocument maps;
    QUndoStack stack;
    QUndoStackManager* manager;
    MapEditorModel model;
};

inline ProjectMap plainMap(std::string name = "Level 1", int64_t width = 40, int64_t height = 24)
{
    return ProjectMap(std::move(name), width, height, "Tiles", "Sprites");
}

} // namespace pixmoor::testing
