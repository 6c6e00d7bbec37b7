#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUndoStack>

#include <functional>
#include <map>

namespace pixmoor {

// The window's undo history as the editor model sees it: one history shared by
// every part of the window and by the project's own operations. The model
// registers one step per change of its document; the history calls the step's
// handlers back to undo and redo it. The program uses QUndoStackManager.
class UndoManager : public QObject {
    Q_OBJECT
public:
    // Moves the model's document one step; false when there was nothing to move,
    // in which case the step leaves the history (it has no way back).
    using StepHandler = std::function<bool()>;
    using ObserverToken = int;

    using QObject::QObject;

    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual QString undoActionName() const = 0;
    virtual QString redoActionName() const = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    // Keeps at most `levels` undo steps; the history may only take it while empty.
    virtual void limitLevels(int levels) = 0;
    // Adds a step without an action name whose undo and redo run the handlers.
    // Registering does not run `redo`: the change has already been made.
    virtual void registerStep(StepHandler undo, StepHandler redo) = 0;
    // True while a step's handler runs: changes reported then are the step's own
    // way there or back, which the history already holds, and register nothing.
    virtual bool isRunningStep() const = 0;

    // Observers run after every change of the history's state (a step added,
    // undone, redone or dropped, or the history cleared).
    ObserverToken addObserver(std::function<void()> observer);
    void removeObserver(ObserverToken token);
    size_t observerCount() const { return m_observers.size(); }

protected:
    void notifyObservers();

private:
    std::map<ObserverToken, std::function<void()>> m_observers;
    ObserverToken m_nextToken = 1;
};

// UndoManager over a window's QUndoStack. It becomes a child of the stack and so
// lives exactly as long as the stack.
class QUndoStackManager final : public UndoManager {
    Q_OBJECT
public:
    explicit QUndoStackManager(QUndoStack* stack);

    QUndoStack* stack() const { return m_stack; }

    bool canUndo() const override;
    bool canRedo() const override;
    QString undoActionName() const override;
    QString redoActionName() const override;
    void undo() override;
    void redo() override;
    void limitLevels(int levels) override;
    void registerStep(StepHandler undo, StepHandler redo) override;
    bool isRunningStep() const override { return m_runningStep; }

private:
    class StepCommand;

    QPointer<QUndoStack> m_stack;
    bool m_runningStep = false;
};

} // namespace pixmoor
