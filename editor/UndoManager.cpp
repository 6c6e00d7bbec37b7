#include "editor/UndoManager.hpp"

#include "editor/UndoCommands.hpp"

#include <QUndoStack>

namespace pixmoor {

UndoManager::ObserverToken UndoManager::addObserver(std::function<void()> observer)
{
    const ObserverToken token = m_nextToken++;
    m_observers.emplace(token, std::move(observer));
    return token;
}

void UndoManager::removeObserver(ObserverToken token)
{
    m_observers.erase(token);
}

void UndoManager::notifyObservers()
{
    // An observer may remove observers (its model going away): run over a copy.
    const auto observers = m_observers;
    for (const auto& [token, observer] : observers)
        if (m_observers.contains(token))
            observer();
}

// One step of an editor model. A handler that finds nothing to move makes the
// command obsolete, and the stack drops it.
class QUndoStackManager::StepCommand final : public MadeChangeCommand {
public:
    StepCommand(QUndoStackManager* manager, StepHandler undo, StepHandler redo)
        : m_manager(manager)
        , m_undo(std::move(undo))
        , m_redo(std::move(redo))
    {
    }

private:
    void back() override { run(m_undo); }
    void forth() override { run(m_redo); }
    void run(const StepHandler& handler)
    {
        if (!m_manager) {
            setObsolete(true);
            return;
        }
        QPointer<QUndoStackManager> manager = m_manager;
        manager->m_runningStep = true;
        const bool moved = handler();
        if (manager)
            manager->m_runningStep = false;
        if (!moved)
            setObsolete(true);
    }

    QPointer<QUndoStackManager> m_manager;
    StepHandler m_undo;
    StepHandler m_redo;
};

QUndoStackManager::QUndoStackManager(QUndoStack* stack)
    : UndoManager(stack)
    , m_stack(stack)
{
    // Every change of what the stack can undo or redo passes through one of these.
    connect(stack, &QUndoStack::indexChanged, this, &QUndoStackManager::notifyObservers);
    connect(stack, &QUndoStack::canUndoChanged, this, &QUndoStackManager::notifyObservers);
    connect(stack, &QUndoStack::canRedoChanged, this, &QUndoStackManager::notifyObservers);
    connect(stack, &QUndoStack::undoTextChanged, this, &QUndoStackManager::notifyObservers);
    connect(stack, &QUndoStack::redoTextChanged, this, &QUndoStackManager::notifyObservers);
}

bool QUndoStackManager::canUndo() const
{
    return m_stack && m_stack->canUndo();
}

bool QUndoStackManager::canRedo() const
{
    return m_stack && m_stack->canRedo();
}

QString QUndoStackManager::undoActionName() const
{
    return m_stack ? m_stack->undoText() : QString();
}

QString QUndoStackManager::redoActionName() const
{
    return m_stack ? m_stack->redoText() : QString();
}

void QUndoStackManager::undo()
{
    if (m_stack)
        m_stack->undo();
}

void QUndoStackManager::redo()
{
    if (m_stack)
        m_stack->redo();
}

void QUndoStackManager::limitLevels(int levels)
{
    // QUndoStack refuses (with a warning) a new limit while it holds commands.
    if (m_stack && m_stack->undoLimit() != levels && m_stack->count() == 0)
        m_stack->setUndoLimit(levels);
}

void QUndoStackManager::registerStep(StepHandler undo, StepHandler redo)
{
    if (m_stack)
        m_stack->push(new StepCommand(this, std::move(undo), std::move(redo)));
}

} // namespace pixmoor
