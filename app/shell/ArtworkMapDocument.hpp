#pragma once

#include "app/shell/ArtworkDocument.hpp"
#include "editor/MapDocument.hpp"

#include <QPointer>

namespace pixmoor {

// The window's document as the map editors see it. A document that is gone
// reads as a document without maps and takes no edits.
class ArtworkMapDocument final : public MapDocument {
public:
    explicit ArtworkMapDocument(ArtworkDocument& document);

    const Project& project() const override;
    int64_t loads() const override;
    std::optional<uint64_t> changeCount() const override;
    std::optional<ProjectMap> map(QUuid id) const override;
    const ProjectMap* findMap(QUuid id) const override;
    void setMap(ProjectMap map, QUuid id) override;
    SnapshotPointer layout() const override;
    // Registers the document's own layout step, on the stack behind `manager`.
    void registerUndo(SnapshotPointer before, const QString& actionName, UndoManager& manager) override;

private:
    QPointer<ArtworkDocument> m_document;
};

} // namespace pixmoor
