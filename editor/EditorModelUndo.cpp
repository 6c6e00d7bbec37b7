#include "editor/EditorModel.hpp"

#include <QThread>

namespace pixmoor {

// Undo keeps whole-document snapshots: the document before each step, at most
// undoLimit of them. Each step is mirrored as one step of the window's undo
// history, whose handlers move the snapshot back and forth; the model's own
// Undo and Redo commands drive that history when there is one, so that they
// undo the window's latest action whichever part or project operation made it.

namespace {
void requireMainThread(const QObject* model)
{
    if (QThread::currentThread() != model->thread())
        qFatal("the editor model's undo runs on its own thread only");
}

// The window's "Document Setup" action is left alone by the model's own commands.
bool isDocumentSetup(const QString& actionName)
{
    const std::string_view setup = EditorModel::documentSetupAction;
    return actionName == QLatin1String(setup.data(), qsizetype(setup.size()));
}
} // namespace

void EditorModel::recordUndo(const PixelDocument& before)
{
    if (m_document == before)
        return;
    pushUndoStep(before);
}

void EditorModel::commitPaletteEdit()
{
    if (!m_paletteBaseline)
        return;
    PixelDocument before = std::move(*m_paletteBaseline);
    setPaletteBaseline(std::nullopt);
    // A run of edits that ended where it began is no step.
    if (m_document == before)
        return;
    pushUndoStep(std::move(before));
}

void EditorModel::pushUndoStep(PixelDocument before)
{
    using Side = SnapshotHistory::Side;
    m_history.push(Side::undo, before);
    if (undoStack().size() > size_t(undoLimit))
        m_history.removeOldest(Side::undo);
    const bool hadRedo = !redoStack().empty();
    m_history.clear(Side::redo);
    m_history.settle(m_document);
    emit changed(Field::undoStack);
    if (hadRedo)
        emit changed(Field::redoStack);
    documentChanged();
}

void EditorModel::documentChanged()
{
    if (m_onDocumentChange)
        m_onDocumentChange();
    // While the history runs one of this model's steps, the step it runs is its own way back.
    if (!m_undoManager || m_undoManager->isRunningStep())
        return;
    QPointer<EditorModel> self = this;
    m_undoManager->registerStep(
        [self] { return self && self->undoFromManager(); }, [self] { return self && self->redoFromManager(); });
}

bool EditorModel::undoFromManager()
{
    requireMainThread(this);
    if (m_onUndoStep)
        m_onUndoStep();
    return moveSnapshot(SnapshotHistory::Side::undo);
}

bool EditorModel::redoFromManager()
{
    requireMainThread(this);
    if (m_onUndoStep)
        m_onUndoStep();
    return moveSnapshot(SnapshotHistory::Side::redo);
}

bool EditorModel::moveSnapshot(SnapshotHistory::Side from)
{
    using Side = SnapshotHistory::Side;
    const Side to = from == Side::undo ? Side::redo : Side::undo;
    if ((from == Side::undo ? undoStack() : redoStack()).empty())
        return false;
    PixelDocument snapshot = m_history.pop(from);
    stopPlayback();
    // The window's history can step while a stroke is held (the model's own
    // Undo waits for the release). The step then takes what the stroke painted
    // so far with it, and the stroke goes on over the restored document: its
    // step at the release starts there, so it never brings back what was undone.
    const bool stroking = m_baseline.has_value();
    // The receiving list is not capped: it never holds more than the other one did.
    m_history.push(to, stroking ? *m_baseline : m_document);
    // A step never restores an equal document (recording skips those): no comparison needed.
    m_document = std::move(snapshot);
    if (stroking)
        setBaseline(m_document);
    m_antialiasedRedraw.forgetDocument();
    emit changed(Field::document);
    incrementRevision();
    m_history.settle(m_document);
    emit changed(Field::undoStack);
    emit changed(Field::redoStack);
    documentChanged();
    return true;
}

void EditorModel::changeDocument(const std::function<void(PixelDocument&)>& change)
{
    const PixelDocument before = m_document;
    PixelDocument changed = m_document;
    change(changed);
    setDocument(std::move(changed));
    recordUndo(before);
    incrementRevision();
}

SnapshotHistory::Memory EditorModel::undoMemory() const
{
    return m_history.memory(m_document);
}

void EditorModel::undo()
{
    runUndoCommand(false);
}

void EditorModel::redo()
{
    runUndoCommand(true);
}

void EditorModel::runUndoCommand(bool redoing)
{
    if (m_isPlaying)
        return;
    deselect();
    commitPaletteEdit();
    if (strokeInProgress())
        return;
    if (!m_undoManager) {
        moveSnapshot(redoing ? SnapshotHistory::Side::redo : SnapshotHistory::Side::undo);
        return;
    }
    const bool possible = redoing ? m_undoManager->canRedo() : m_undoManager->canUndo();
    const QString action = redoing ? m_undoManager->redoActionName() : m_undoManager->undoActionName();
    if (!possible || isDocumentSetup(action))
        return;
    if (redoing)
        m_undoManager->redo();
    else
        m_undoManager->undo();
}

bool EditorModel::canUndo() const
{
    return (!undoStack().empty() || m_managerCanUndo) && !m_isPlaying;
}

bool EditorModel::canRedo() const
{
    return (!redoStack().empty() || m_managerCanRedo) && !m_isPlaying;
}

void EditorModel::setUndoManager(UndoManager* manager)
{
    const bool same = m_undoManager == manager;
    m_undoManager = manager;
    if (!same)
        emit changed(Field::undoManager);
    // Also for the same manager again: its limit and our observer are set afresh.
    if (manager)
        manager->limitLevels(undoLimit);
    observeUndoManager();
}

void EditorModel::observeUndoManager()
{
    if (m_undoObserver && m_undoObserver->first)
        m_undoObserver->first->removeObserver(m_undoObserver->second);
    m_undoObserver.reset();
    disconnect(m_undoManagerGone);
    refreshUndoState();
    if (!m_undoManager)
        return;
    // A window's history that goes away can neither undo nor redo any more (the
    // pointer to it is already cleared when this runs).
    m_undoManagerGone = connect(m_undoManager, &QObject::destroyed, this, &EditorModel::refreshUndoState);
    QPointer<EditorModel> self = this;
    const UndoManager::ObserverToken token = m_undoManager->addObserver([self] {
        if (!self)
            return;
        requireMainThread(self);
        self->refreshUndoState();
    });
    m_undoObserver.emplace(m_undoManager, token);
}

void EditorModel::refreshUndoState()
{
    setManagerCanUndo(m_undoManager && m_undoManager->canUndo() && !isDocumentSetup(m_undoManager->undoActionName()));
    setManagerCanRedo(m_undoManager && m_undoManager->canRedo() && !isDocumentSetup(m_undoManager->redoActionName()));
}

} // namespace pixmoor
