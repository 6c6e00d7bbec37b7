/*
 * Lets the map editors work on the window's document by forwarding each call through a guarded
 * pointer, which turns null once the document is destroyed. From then on reads give blank results
 * and edits do nothing. A layout travels as an opaque snapshot: layout() wraps one, and
 * registerUndo() unwraps it and hands it back to the document with the undo stack.
 */
#include "app/shell/ArtworkMapDocument.hpp"

#include "editor/UndoManager.hpp"

namespace pixmoor {

namespace {

// What a document that is gone reads as: one blank part and no maps.
const Project& emptyProject()
{
    // Static because project() returns a reference, which has to outlive the call.
    static const Project empty { ProjectPart {} };
    return empty;
}

class LayoutSnapshot final : public MapDocument::Snapshot {
public:
    explicit LayoutSnapshot(ArtworkDocument::Layout layout)
        : layout(std::move(layout))
    {
    }
    const Project& project() const override { return layout.project; }

    ArtworkDocument::Layout layout;
};

} // namespace

ArtworkMapDocument::ArtworkMapDocument(ArtworkDocument& document)
    : m_document(&document)
{
}

const Project& ArtworkMapDocument::project() const
{
    return m_document ? m_document->project() : emptyProject();
}

int64_t ArtworkMapDocument::loads() const
{
    return m_document ? m_document->loads() : 0;
}

std::optional<uint64_t> ArtworkMapDocument::changeCount() const
{
    // The revision grows with every change the document reports.
    if (!m_document)
        return std::nullopt;
    return m_document->revision();
}

std::optional<ProjectMap> ArtworkMapDocument::map(QUuid id) const
{
    return m_document ? m_document->map(id) : std::nullopt;
}

const ProjectMap* ArtworkMapDocument::findMap(QUuid id) const
{
    const auto index = m_document ? m_document->mapIndex(id) : std::nullopt;
    // Points into the project's own maps, not at a copy, so take it afresh after a change.
    return index ? &m_document->project().maps()[size_t(*index)] : nullptr;
}

void ArtworkMapDocument::setMap(ProjectMap map, QUuid id)
{
    if (m_document)
        m_document->setMap(std::move(map), id);
}

MapDocument::SnapshotPointer ArtworkMapDocument::layout() const
{
    if (!m_document)
        return std::make_shared<LayoutSnapshot>(ArtworkDocument::Layout { emptyProject(), {}, {}, {} });
    return std::make_shared<LayoutSnapshot>(m_document->layout());
}

void ArtworkMapDocument::registerUndo(SnapshotPointer before, const QString& actionName, UndoManager& manager)
{
    // Either cast gives null for a null or foreign type, and the step is then not registered.
    const auto* snapshot = dynamic_cast<const LayoutSnapshot*>(before.get());
    auto* stack = qobject_cast<QUndoStackManager*>(&manager);
    if (m_document && snapshot && stack)
        m_document->registerUndo(snapshot->layout, actionName, stack->stack());
}

} // namespace pixmoor
