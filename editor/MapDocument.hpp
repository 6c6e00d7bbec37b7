#pragma once

#include "formats/project/Project.hpp"
#include "maps/ProjectMap.hpp"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <optional>

namespace pixmoor {

class UndoManager;

// The document a map editor edits, as the map editor sees it: the project that
// holds the maps, addressed by map identity, whole-document snapshots and the
// undo steps that put them back. The window's document implements it (through
// a small adapter beside it); tests give an in-memory one. Main thread only.
class MapDocument {
public:
    // A whole-document snapshot (the project with every part and map, and the
    // document's identities). Opaque to the editor except for its project,
    // which tells whether an edit changed anything.
    class Snapshot {
    public:
        virtual ~Snapshot() = default;
        virtual const Project& project() const = 0;
    };
    using SnapshotPointer = std::shared_ptr<const Snapshot>;

    virtual ~MapDocument() = default;

    virtual const Project& project() const = 0;
    // Grows every time the document installs a whole new project.
    virtual int64_t loads() const = 0;
    // A number that grows with every change of the project and never comes
    // back to an earlier value, so that an equal number means an unchanged
    // project; none when the document does not count its changes.
    virtual std::optional<uint64_t> changeCount() const { return std::nullopt; }
    // A copy of the map with that identity; none when no map has it.
    virtual std::optional<ProjectMap> map(QUuid id) const = 0;
    // The same map read in place, valid until the next change of the document;
    // the editor's lookups use it so that a read does not copy a map's cells.
    virtual const ProjectMap* findMap(QUuid id) const = 0;
    // Replaces the map with that identity; nothing when no map has it. No undo.
    virtual void setMap(ProjectMap map, QUuid id) = 0;
    // The limits of the file the project is saved in: an edit that would
    // pass its counts of layers, items and item properties is refused.
    virtual ProjectFileLimits fileLimits() const { return {}; }
    virtual SnapshotPointer layout() const = 0;
    // One step on the manager's history named `actionName` whose undo puts
    // `before` back and registers the way back under the same name.
    virtual void registerUndo(SnapshotPointer before, const QString& actionName, UndoManager& manager) = 0;
};

} // namespace pixmoor
