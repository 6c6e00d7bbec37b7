#pragma once

#include "maps/MapLayer.hpp"

#include <QWidget>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

class QDialog;
class QLineEdit;
class QListWidget;
class QMenu;
class QToolButton;

namespace pixmoor {

class MapEditorModel;

// The layers of the map, the last on top: a row per layer with its visibility
// and lock buttons, kind and name, the active one marked; the add menu, a
// context menu to rename or delete, and rows moved by dragging. Every change
// is one call of the model.
class LayersPanel final : public QWidget {
    Q_OBJECT
public:
    explicit LayersPanel(MapEditorModel& editor, QWidget* parent = nullptr);

    // Lists the layers of the model's map again when they or the active layer changed.
    void refresh();

    QListWidget* list() const { return m_list; }
    QToolButton* addButton() const { return m_add; }
    // The row widget of a layer, by layer index; null when it is not listed
    // or not made: only the rows in view and a screenful either side of
    // them have widgets, so that a map of tens of thousands of layers lists
    // as quickly as one of a few.
    QWidget* row(int64_t layer) const;
    // The rename alert while it is shown.
    QDialog* renameAlert() const { return m_rename; }
    std::optional<int64_t> renaming() const { return m_renaming; }

    // The row's context menu: "Rename…", and "Delete" while the map has two
    // layers or more.
    std::unique_ptr<QMenu> contextMenu(int64_t layer);
    // What the row's context menu offers, and the list's move of rows.
    void startRename(int64_t layer);
    void moveRows(const std::set<int64_t>& rowOffsets, int64_t destination);

signals:
    // After every call of the model, so that the window shows the change.
    void edited();

private:
    class Row;
    void rebuild(const std::vector<MapLayer>& layers);
    // The list position of a layer's row; -1 when it is not listed.
    int position(int64_t layer) const;
    // Marks `active`'s row as the active layer's, and no other.
    void showActive(int64_t active);
    // Makes the widgets of the rows in view (and a screenful either side),
    // and lets those of the others go.
    void showRows();
    bool eventFilter(QObject* watched, QEvent* event) override;

    MapEditorModel& m_editor;
    QToolButton* m_add;
    QListWidget* m_list;
    // What the list shows: the layers' names, kinds and flags, and the active layer.
    std::vector<std::tuple<std::string, MapLayer::Kind, bool, bool>> m_shown;
    int64_t m_shownActive = -1;
    bool m_moving = false;
    // The list positions whose rows have widgets, and a row's height.
    std::set<int> m_made;
    int m_rowHeight = 0;
    QDialog* m_rename = nullptr;
    QLineEdit* m_newName = nullptr;
    std::optional<int64_t> m_renaming;
};

} // namespace pixmoor
