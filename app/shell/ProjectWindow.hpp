#pragma once

#include "app/shell/ArtworkMapDocument.hpp"
#include "app/shell/NewDocumentChoice.hpp"
#include "app/shell/NewDocumentSheet.hpp"
#include "app/shell/PartEditors.hpp"
#include "editor/MapEditors.hpp"
#include "formats/project/PartKind.hpp"
#include "formats/project/Project.hpp"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QSplitter>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLineEdit;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QUndoStack;

namespace pixmoor {

class ArtworkDocument;
class EditorModel;
class MapEditorModel;
class MapEditorView;
class PartEditor;
class UndoManager;

// One row of the project sidebar: a part or a map, by identity.
struct ProjectItem {
    enum class Kind : uint8_t { part, map };
    Kind kind = Kind::part;
    QUuid id;

    static ProjectItem part(QUuid id) { return { Kind::part, id }; }
    static ProjectItem map(QUuid id) { return { Kind::map, id }; }
    friend bool operator==(const ProjectItem&, const ProjectItem&) = default;
};

// The content of a document window: a sidebar listing the project's parts by
// kind ("Screens", "Sprites", "Tiles") and its maps, and a detail column with
// the editor of the selected part or map. The sidebar's toolbar and context
// menus add, rename, move and delete parts and maps, each as one undo step
// named after it on the window's stack; a failure shows an alert and changes
// nothing. The sidebar starts collapsed for a project of fewer than two parts,
// and again after every load; the user may drag it open or closed at any time.
class ProjectWindow : public QSplitter {
    Q_OBJECT
public:
    // `stack` receives the undo steps (none: changes without undo);
    // `undoManager` is the same history as the editor models see it.
    ProjectWindow(ArtworkDocument& artwork, QUndoStack* stack, UndoManager* undoManager, QWidget* parent = nullptr);
    ~ProjectWindow() override;

    ArtworkDocument& artwork() const { return *m_artwork; }
    PartEditors& partEditors() { return m_editors; }
    MapEditors& mapEditors() { return m_mapEditors; }

    // ---- Sidebar ------------------------------------------------------------------
    QTreeWidget* sidebar() const { return m_list; }
    QToolBar* sidebarToolbar() const { return m_toolbar; }
    QAction* addPartAction() const { return m_addPart; }
    QAction* addMapAction() const { return m_addMap; }
    bool sidebarShown() const;
    void setSidebarShown(bool shown);
    // The highlighted row: the selected map, else the current part.
    ProjectItem selection() const;
    // Choosing a row: a part clears the map selection; a map leaves the part.
    void select(const ProjectItem& item);
    // A row's context menu, made afresh (the caller owns it).
    QMenu* contextMenu(const ProjectItem& item, QWidget* parent = nullptr);

    // ---- Detail column ------------------------------------------------------------
    // The part editor while a part is shown.
    PartEditor* partEditor() const;
    // The map editor's place while a map is shown.
    QWidget* mapEditorPlace() const;
    // What the menu commands act on: the shown part's editor model, or the
    // shown map's (one of them is null).
    EditorModel* focusedEditor() const;
    MapEditorModel* focusedMapEditor();
    // The shown map's view, while a map is shown.
    MapEditorView* focusedMapView() const;

    // ---- Actions ------------------------------------------------------------------
    // Opens the New Document sheet whose Create adds a part.
    void startAddPart();
    NewDocumentSheet* addPartSheet() const { return m_addSheet; }
    // Add Part with the sheet's choice: stores it as the next default, adds the
    // part (current, named after its kind) as the step "Add Part".
    void addPart(const NewDocumentChoice& choice);
    // Opens the New Map sheet whose Create adds a map.
    void startAddMap();
    // Add Map: the map is selected; a refused map shows the problem alert.
    void addMap(ProjectMap map);
    // Opens the rename alert with the row's current name.
    void startRename(const ProjectItem& item);
    QDialog* renameAlert() const { return m_renameAlert; }
    // The rename alert's Rename button.
    void commitRename(const QString& name);
    void movePart(QUuid id, int64_t direction);
    void deletePart(QUuid id);
    void deleteMap(QUuid id);
    // The last failure's alert, while shown.
    QMessageBox* problemAlert() const { return m_problemAlert; }

    // The text shown for a refused project operation.
    static QString problemText(const ProjectError& error);

signals:
    // The detail column shows another part or map.
    void detailChanged();

private:
    void refreshList();
    void refreshSelection();
    void refreshDetail();
    void refreshAddMap();
    void applyLoadVisibility();
    void showProblem(const ProjectWriteError& error);
    void showProblem(const std::string& text);
    void registerUndo(const ArtworkDocument::Layout& before, const QString& actionName);
    std::optional<ProjectItem> itemOf(const QTreeWidgetItem* row) const;

    QPointer<ArtworkDocument> m_artwork;
    QPointer<QUndoStack> m_stack;
    QPointer<UndoManager> m_undoManager;
    ArtworkMapDocument m_mapDocument;
    PartEditors m_editors;
    MapEditors m_mapEditors;
    int64_t m_loads = -1;

    QWidget* m_sidebarColumn = nullptr;
    QToolBar* m_toolbar = nullptr;
    QTreeWidget* m_list = nullptr;
    QAction* m_addPart = nullptr;
    QAction* m_addMap = nullptr;
    QWidget* m_detailColumn = nullptr;
    QPointer<QWidget> m_detail;
    std::optional<ProjectItem> m_detailItem;
    bool m_refreshing = false;
    // What a sidebar row was last made from: its part's kind (none for a
    // map), name and identity.
    struct ListedRow {
        std::optional<PartKind> kind;
        std::string name;
        QUuid id;
    };
    // Whether the rows were made from the project as it is now.
    bool listedAsShown() const;
    std::optional<std::vector<ListedRow>> m_listed;

    QPointer<NewDocumentSheet> m_addSheet;
    QPointer<QDialog> m_renameAlert;
    std::optional<ProjectItem> m_renaming;
    QPointer<QMessageBox> m_problemAlert;
};

} // namespace pixmoor
