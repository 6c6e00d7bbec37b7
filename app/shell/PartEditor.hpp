#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <memory>

namespace pixmoor {

class ArtworkDocument;
class EditorModel;
class EditorView;
class UndoManager;

// The project window's detail while a part is selected: the part's editing
// window (EditorView) on its model, joined to the rest of the program. It hands
// the window's undo history to the model, writes the model's document and
// painting options back into the project, makes the part current when the
// model takes an undo step, keeps ActiveEditor on the model of the last active
// part window, and presents the part's Tile Properties sheet while the model
// asks for it.
class PartEditor : public QWidget {
    Q_OBJECT
public:
    PartEditor(ArtworkDocument& artwork, QUuid id, std::shared_ptr<EditorModel> editor, UndoManager* undoManager,
        QWidget* parent = nullptr);
    ~PartEditor() override;

    QUuid id() const { return m_id; }
    EditorModel& editor() const { return *m_editor; }
    const std::shared_ptr<EditorModel>& sharedEditor() const { return m_editor; }
    EditorView& view() const { return *m_view; }

    // The window's undo history changed.
    void setUndoManager(UndoManager* undoManager);
    // The editor leaves the window: the active editor, if it is this one's model, becomes none.
    void deactivate();

    // The text shown when the model changed a part the project no longer holds.
    static constexpr const char* missingPartMessage
        = "This part is no longer in the project, so the change to it was not kept.";

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activate();
    void connectModel();

    QPointer<ArtworkDocument> m_artwork;
    QUuid m_id;
    std::shared_ptr<EditorModel> m_editor;
    QPointer<UndoManager> m_undoManager;
    EditorView* m_view = nullptr;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace pixmoor
