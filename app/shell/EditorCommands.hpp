#pragma once

#include "app/shell/EditorCommandRules.hpp"
#include "editor/PaintTool.hpp"

#include <QKeySequence>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;

namespace pixmoor {

class EditorModel;
class MapEditorModel;
class MapEditorView;

// The menu commands of one document window that act on a part editor: the
// export items of the File menu, Undo, Redo and the pasteboard and preview
// items of the Edit menu, the Draw, Palette and Brush menus and the View
// items. Each acts on the target (targetEditor: the window's focused part
// editor, none while it shows a map, else the last active part editor) and is
// enabled by commandEnabled; both are read again whenever the target or its
// state changes.
class EditorCommands : public QObject {
    Q_OBJECT
public:
    // What the window has in front: its part editor's model or its map editor's.
    struct Focus {
        EditorModel* editor = nullptr;
        MapEditorModel* map = nullptr;
        // The map editor's view, for the zoom commands that need its size.
        MapEditorView* mapView = nullptr;
    };
    using FocusReader = std::function<Focus()>;

    EditorCommands(FocusReader focus, QObject* parent = nullptr);

    // Adds the items to the window's menus.
    void addExportItems(QMenu* file);
    void addEditItems(QMenu* edit);
    void addMenus(QMenuBar* bar);

    EditorModel* target() const;
    // The widget whose keys the menus serve: the one with the keyboard, or
    // while the menu bar or a menu holds it (the bar's Alt key), the one it
    // was taken from, which has it again when the menu closes. A text field
    // there is what Edit's items act on while the target takes text.
    QWidget* keyboard() const;
    // The item of a command (the first one for the painting modes and tools).
    QAction* action(MenuCommand command) const;
    QAction* toolAction(PaintTool tool) const;
    // Reads the target and every item's state again.
    void refresh();
    // Undo and Redo: the target editor's, else the focused map editor's.
    // A step of the window's own that no editor undoes (the Document Setup)
    // goes through `windowUndo` when `canWindowUndo` says it is next, under
    // the editor's own rule: never while its text field has the keyboard
    // (Undo is then the field's) nor while its frames play.
    void setWindowUndo(std::function<bool()> canWindowUndo, std::function<void()> windowUndo);
    // The name of the step Undo (false) or Redo (true) would take, shown after
    // the verb; empty for none.
    void setStepNames(std::function<QString(bool redoing)> stepName);
    void undo();
    void redo();

private:
    QAction* add(QMenu* menu, const QString& title, MenuCommand command, std::function<void(EditorModel&)> act,
        const QKeySequence& shortcut = {});
    // A View item that acts on the part editor, or on the map editor in front.
    QAction* addZoom(QMenu* menu, const QString& title, MenuCommand command, std::function<void(EditorModel&)> act,
        std::function<void(MapEditorView&)> mapAct, const QList<QKeySequence>& shortcuts);
    void step(bool redoing);
    // Whether the window's own step may go now, for the target editor.
    bool windowUndoAllowed(const EditorModel* editor) const;
    void scheduleRefresh();
    void follow(EditorModel* target);

    FocusReader m_focus;
    std::function<bool()> m_canWindowUndo;
    std::function<void()> m_windowUndo;
    std::function<QString(bool)> m_stepName;
    // The standard Delete of a text field, shown only while one has the keyboard.
    QAction* m_fieldDelete = nullptr;
    std::multimap<MenuCommand, QAction*> m_actions;
    std::map<int, QAction*> m_tools;
    QActionGroup* m_antialias = nullptr;
    QPointer<EditorModel> m_followed;
    // The last widget other than a menu to have the keyboard.
    QPointer<QWidget> m_keyboard;
    QMetaObject::Connection m_followConnection;
    bool m_refreshQueued = false;
};

} // namespace pixmoor
