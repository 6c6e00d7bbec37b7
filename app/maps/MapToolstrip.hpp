#pragma once

#include <QScrollArea>

#include <vector>

class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace pixmoor {

class MapEditorModel;

// The column of controls beside the map canvas: the six tools, the controls of
// the active layer and tool, orientation, bank, undo and redo, zoom, the
// screen frame, the tilemap width, the target and the export menu. It keeps no
// state: every control reads and writes the model.
class MapToolstrip final : public QScrollArea {
    Q_OBJECT
public:
    explicit MapToolstrip(MapEditorModel& editor, QWidget* parent = nullptr);

    // Reads the model again: what is shown, enabled and checked.
    void refresh();

    // A control by its identifier ("Map Stamp", "Map Undo", "Value to paint", …).
    template <typename T> T* control(const QString& identifier) const { return findChild<T*>(identifier); }

signals:
    // After every call of the model that may change the map or the window.
    void edited();

protected:
    void changeEvent(QEvent* event) override;

private:
    // A command of the items layer ("Edit Item…"): a symbol and a title,
    // the title also its tooltip and accessible name.
    QPushButton* itemCommand(const QString& symbol, const QString& title, const QString& identifier);
    // The size a command asks for with its title beside its symbol, or its
    // symbol alone.
    static QSize commandSize(const QPushButton& button, bool titled);
    // Shows the item commands' titles where they fit, else their symbols alone.
    void fitItemCommands();
    QToolButton* symbolButton(const QString& symbol, const QString& title, const QString& identifier);
    QToolButton* menuButton(const QString& identifier);
    void rebuildValueMenus();

    MapEditorModel& m_editor;
    std::vector<QToolButton*> m_tools;
    QWidget* m_valueControls;
    QToolButton* m_property;
    QToolButton* m_value;
    QWidget* m_itemControls;
    QToolButton* m_snap;
    QPushButton* m_editItem;
    QPushButton* m_deleteItem;
    QToolButton* m_orientation;
    QWidget* m_bankControls;
    QLabel* m_bankCaption;
    QSpinBox* m_bank;
    QWidget* m_selectionControls;
    std::vector<QPushButton*> m_selectionButtons;
    QToolButton* m_undo;
    QToolButton* m_redo;
    QToolButton* m_screen;
    QToolButton* m_width40;
    QToolButton* m_width80;
    QToolButton* m_target;
};

} // namespace pixmoor
