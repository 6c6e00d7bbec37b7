#include "editor/MapEditorModel.hpp"

#include "formats/project/CommandRefusal.hpp"
#include "formats/project/ProjectLimits.hpp"

namespace pixmoor {

// Every edit takes a whole-document snapshot first and commits once at its end;
// parts share their frame buffers with the snapshot, so a step costs the maps.

void MapEditorModel::store(ProjectMap map)
{
    m_document->setMap(std::move(map), m_id);
}

bool MapEditorModel::fitsLimits(const ProjectMap& made, std::string_view doing)
{
    const auto index = heldMapIndex();
    return !index || totalsFit(*index, projectLimits::mapTotals(made), doing);
}

std::optional<int64_t> MapEditorModel::heldMapIndex() const
{
    const ProjectMap* held = m_document->findMap(m_id);
    const auto& maps = m_document->project().maps();
    if (!held || held < maps.data() || held >= maps.data() + maps.size())
        return std::nullopt;
    return held - maps.data();
}

bool MapEditorModel::totalsFit(int64_t index, const MapTotals& now, std::string_view doing)
{
    // Only what grows can pass a limit; the project's totals, kept as its
    // maps change, stand for its other maps.
    const Project& project = m_document->project();
    const MapTotals& was = project.mapTotals(index);
    if (now.layers <= was.layers && now.items <= was.items && now.itemProperties <= was.itemProperties)
        return true;
    const MapTotals totals = projectLimits::mapTotals(project, index, now);
    const auto passed = projectLimits::mapContentsPassed(totals, m_document->fileLimits());
    if (!passed)
        return true;
    setEditProblem(refusalText(doing, mapContentsRefusal(*passed, totals), *passed));
    return false;
}

void MapEditorModel::setEditProblem(std::optional<std::string> problem)
{
    assign(m_editProblem, std::move(problem), Field::editProblem);
}

namespace {

// An edit named as a sentence starts with it, for its refusal.
std::string_view doingText(const QString& actionName)
{
    if (actionName == QLatin1StringView("Add Layer"))
        return "Adding a layer";
    if (actionName == QLatin1StringView("Edit Item"))
        return "Changing the item";
    return "The change";
}

} // namespace

void MapEditorModel::editMap(const QString& actionName, const std::function<bool(ProjectMap&)>& change)
{
    setBefore(m_document->layout());
    if (auto current = map(); current && change(*current) && fitsLimits(*current, doingText(actionName)))
        store(std::move(*current));
    commit(actionName);
}

void MapEditorModel::commit(const QString& actionName)
{
    if (!m_before)
        return;
    MapDocument::SnapshotPointer snapshot = std::move(m_before);
    setBefore(nullptr);
    if (snapshot->project() == m_document->project())
        return;
    if (!m_undoManager)
        return;
    m_document->registerUndo(std::move(snapshot), actionName, *m_undoManager);
}

void MapEditorModel::undo()
{
    UndoManager* manager = m_undoManager;
    if (!manager || !manager->canUndo() || manager->undoActionName() == QLatin1StringView(documentSetupAction))
        return;
    manager->undo();
}

void MapEditorModel::redo()
{
    UndoManager* manager = m_undoManager;
    if (!manager || !manager->canRedo() || manager->redoActionName() == QLatin1StringView(documentSetupAction))
        return;
    manager->redo();
}

void MapEditorModel::refreshUndoState()
{
    UndoManager* manager = m_undoManager;
    const QLatin1StringView setup(documentSetupAction);
    setCanUndo(manager && manager->canUndo() && manager->undoActionName() != setup);
    setCanRedo(manager && manager->canRedo() && manager->redoActionName() != setup);
}

void MapEditorModel::keepActiveLayerOnTheMap()
{
    // Undoing "Add Layer" takes away the layer that was made active: without
    // this every tool would silently do nothing until a layer was picked.
    const auto current = map();
    if (current && !current->layers.empty() && m_activeLayer >= int64_t(current->layers.size()))
        setActiveLayer(int64_t(current->layers.size()) - 1);
}

void MapEditorModel::observeUndoManager()
{
    if (m_undoObserver && m_undoObserver->first)
        m_undoObserver->first->removeObserver(m_undoObserver->second);
    m_undoObserver.reset();
    refreshUndoState();
    if (!m_undoManager)
        return;
    // The manager calls back on the main thread; the model removes the observer
    // when it goes, so the callback never meets a destroyed model.
    const auto token = m_undoManager->addObserver([this] {
        refreshUndoState();
        keepActiveLayerOnTheMap();
    });
    m_undoObserver.emplace(m_undoManager, token);
}

} // namespace pixmoor
