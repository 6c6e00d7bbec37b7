#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUndoCommand>

#include <functional>
#include <type_traits>
#include <utility>

namespace pixmoor {

// An undo step pushed once its change is made. QUndoStack runs redo() when a
// command is pushed; the change is already made then, so the first redo()
// does nothing, and later ones go forth again.
class MadeChangeCommand : public QUndoCommand {
public:
    using QUndoCommand::QUndoCommand;

    void undo() final { back(); }
    void redo() final
    {
        if (!m_pushed) {
            m_pushed = true;
            return;
        }
        forth();
    }

protected:
    virtual void back() = 0;
    virtual void forth() = 0;

private:
    bool m_pushed = false;
};

// One undo step over a document's whole state. Undo and redo each put back
// the state the step holds (`Document::restore(const State&)`) and keep the
// one they replaced (taken by `take`) for the way back, so the two alternate
// under the same name however often the user goes back and forth. A step
// whose document (a QObject) has gone becomes obsolete, and the stack drops it.
template <class Document, class State> class SwapCommand final : public MadeChangeCommand {
public:
    using Take = State (Document::*)() const;

    SwapCommand(Document* document, Take take, State other, const QString& actionName)
        : MadeChangeCommand(actionName)
        , m_document(document)
        , m_take(take)
        , m_other(std::move(other))
    {
    }

private:
    void back() override { swap(); }
    void forth() override { swap(); }
    void swap()
    {
        if (!m_document) {
            setObsolete(true);
            return;
        }
        State now = std::invoke(m_take, *m_document);
        m_document->restore(m_other);
        m_other = std::move(now);
    }

    std::conditional_t<std::is_base_of_v<QObject, Document>, QPointer<Document>, Document*> m_document;
    Take m_take;
    State m_other;
};

// `take` may be a member of one of the document's bases.
template <class Document, class Owner, class State>
SwapCommand(Document*, State (Owner::*)() const, State, const QString&) -> SwapCommand<Document, State>;

} // namespace pixmoor
