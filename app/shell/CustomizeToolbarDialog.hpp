#pragma once

#include "app/shell/ToolbarArrangement.hpp"

#include <QDialog>
#include <QListWidget>

class QMimeData;
class QPushButton;

namespace pixmoor {

// One of the two lists of the customisation sheet. Its rows can be dragged
// within it or to the other list; it reports a drop as "a row of list X
// lands before row N here" and leaves the change to the sheet, which fills
// both lists again from the arrangement.
class ToolbarItemList final : public QListWidget {
    Q_OBJECT
public:
    explicit ToolbarItemList(const QString& name, QWidget* parent = nullptr);

    // What a drag of `row` carries: the list's name and the row.
    QMimeData* dragData(int row) const;
    // The row a drop at `position` (viewport coordinates) lands before: the
    // row under it, or the next one when it is in the row's lower half; the
    // row count below the last row.
    int dropRow(const QPoint& position) const;

signals:
    void dropped(const QString& sourceList, int sourceRow, int targetRow);

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    Qt::DropActions supportedDropActions() const override;
    void dropEvent(QDropEvent* event) override;
};

// The "Customize Toolbar" sheet: the items that can be added (the mode's
// items not on the bar, and a space) beside the bar's items in order, each
// with its symbol and title. Items are added, removed and reordered by
// dragging between and within the lists or with the buttons; "Restore
// Defaults" brings back the default bar. "Done" stores the arrangement for
// every bar of the identifier; "Cancel" leaves it as it was.
class CustomizeToolbarDialog final : public QDialog {
    Q_OBJECT
public:
    CustomizeToolbarDialog(const QString& toolbar, TargetMode mode, QWidget* parent = nullptr);

    const ToolbarArrangement& arrangement() const { return m_arrangement; }
    ToolbarItemList* availableList() const { return m_available; }
    ToolbarItemList* barList() const { return m_bar; }

    // Adds the chosen available item after the chosen bar row (at the end
    // when none is chosen).
    void addChosen();
    void removeChosen();
    // Moves the chosen bar row one place up (towards the bar's start) or down.
    void moveChosen(int step);
    void restoreDefaults();
    // Stores the arrangement and closes ("Done").
    void finish();

private:
    void dropped(const QString& sourceList, const QString& targetList, int sourceRow, int targetRow);
    // Fills both lists from the arrangement and chooses `barRow` in the bar list.
    void refill(int barRow);
    void refreshButtons();

    QString m_toolbar;
    TargetMode m_mode;
    ToolbarArrangement m_arrangement;
    std::vector<ToolbarItem> m_availableItems;
    ToolbarItemList* m_available = nullptr;
    ToolbarItemList* m_bar = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
};

} // namespace pixmoor
