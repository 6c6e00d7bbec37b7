/*
 * Shows a toolbar's items in two lists, those that can be added and those on the bar, and edits a
 * working copy of the arrangement loaded when the sheet is made. Buttons, double clicks and drops
 * all end in a change to that copy followed by `refill`, which builds both lists afresh, so the
 * lists never hold state of their own. A drag carries its list's name and row as text; the
 * receiving list turns the drop into a signal, and the sheet decides by the two names whether it
 * means move, insert or remove. Nothing is stored until `finish`.
 */
#include "app/shell/CustomizeToolbarDialog.hpp"

#include "app/controls/SheetHost.hpp"
#include "app/look/SheetPlacer.hpp"
#include "app/shell/EditorPalette.hpp"

#include <QDialogButtonBox>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace pixmoor {

namespace {

// A dragged row: the name of its list and its row, as "name\nrow".
const QString rowType = QStringLiteral("application/x-pixmoor-toolbar-row");

// These names do double duty: each is its list's object name, which a drag carries as its source,
// and `dropped` compares against them to tell the lists apart. A list under another name would
// have its drops passed over.
const QString availableName = QStringLiteral("Available items");
const QString barName = QStringLiteral("Toolbar items");

// The identifier is kept in the row's user data, but the sheet itself finds an item by row number,
// so rows must stay in the order of the items they were filled from.
QListWidgetItem* listRow(ToolbarItem item)
{
    auto* row = new QListWidgetItem(darkEditorIcon(toolbarItemSymbol(item)), toolbarItemTitle(item));
    row->setData(Qt::UserRole, toolbarItemIdentifier(item));
    return row;
}

// A button with its symbol that Return does not press (Return is Done's).
QPushButton* button(const QString& title, std::string_view symbol)
{
    auto* made = new QPushButton(darkEditorIcon(symbol), title);
    made->setObjectName(title);
    made->setAutoDefault(false);
    return made;
}

// The font is copied, made bold and set back, because a label hands out its font as a constant.
QLabel* heading(const QString& text)
{
    auto* label = new QLabel(text);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace

ToolbarItemList::ToolbarItemList(const QString& name, QWidget* parent)
    : QListWidget(parent)
{
    setObjectName(name);
    setAccessibleName(name);
    setIconSize(QSize(18, 18));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Both lists are drag sources and drop targets, so one class serves for adding, removing and
    // reordering.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // The sheet changes the arrangement; the source list never takes a row away itself.
    setDefaultDropAction(Qt::CopyAction);
}

// The one format a list offers and accepts, so that text or files dragged from elsewhere are not
// taken as rows.
QStringList ToolbarItemList::mimeTypes() const
{
    return { rowType };
}

// Row 3 of the bar list travels as "Toolbar items", a line break and "3". The caller owns the
// returned data.
QMimeData* ToolbarItemList::dragData(int row) const
{
    auto* data = new QMimeData;
    data->setData(rowType, (objectName() + u'\n' + QString::number(row)).toUtf8());
    return data;
}

// Selection is single, so the first item is the dragged one. Null for no items means there is
// nothing to drag.
QMimeData* ToolbarItemList::mimeData(const QList<QListWidgetItem*>& items) const
{
    return items.isEmpty() ? nullptr : dragData(row(items.front()));
}

// Move is accepted beside copy, but `dropEvent` turns either into a copy before it accepts the
// drop.
Qt::DropActions ToolbarItemList::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

int ToolbarItemList::dropRow(const QPoint& position) const
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid())
        return count();
    // For row 2 covering y 40 to 59 the centre is 49: a drop at y 49 gives 2, at y 50 gives 3,
    // which is before the next row or, after the last row, the end.
    return index.row() + (position.y() > visualRect(index).center().y() ? 1 : 0);
}

void ToolbarItemList::dropEvent(QDropEvent* event)
{
    // The base class's drop handling is not called, as it would change the rows itself. Its
    // tidying up is done here instead: scrolling stops, the dragging state ends and the drop
    // indicator is painted away.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    const QStringList parts = QString::fromUtf8(event->mimeData()->data(rowType)).split(u'\n');
    bool number = false;
    // `number` turns true only for two parts with a whole number second; missing data splits into
    // one empty part, leaves it false, and the drop is ignored.
    const int sourceRow = parts.size() == 2 ? parts[1].toInt(&number) : -1;
    if (!number) {
        event->ignore();
        return;
    }
    // A copy as far as the drag knows: the source list keeps its rows until
    // the sheet fills it again.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit dropped(parts[0], sourceRow, dropRow(event->position().toPoint()));
}

CustomizeToolbarDialog::CustomizeToolbarDialog(const QString& toolbar, TargetMode mode, QWidget* parent)
    : QDialog(parent)
    , m_toolbar(toolbar)
    , m_mode(mode)
    , m_arrangement(ToolbarArrangement::load(toolbar))
{
    setObjectName(QStringLiteral("Customize Toolbar"));
    setWindowTitle(QStringLiteral("Customize Toolbar"));
    makeSheet(this);
    // The symbols are drawn for the editing window's dark scheme.
    setPalette(darkEditorPalette());
    setAutoFillBackground(true);

    // Widgets are made without a parent here; the layouts and the button box they are added to
    // give them one, and with it their owner.
    auto* outer = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral(
        "Drag items into the toolbar list to add them, within it to reorder them, and out of it to remove them."));
    hint->setWordWrap(true);
    outer->addWidget(hint);

    auto* columns = new QHBoxLayout;
    outer->addLayout(columns, 1);

    auto* availableColumn = new QVBoxLayout;
    availableColumn->addWidget(heading(QStringLiteral("Available items")));
    m_available = new ToolbarItemList(availableName);
    availableColumn->addWidget(m_available, 1);
    columns->addLayout(availableColumn, 1);

    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    m_add = button(QStringLiteral("Add"), "arrow.right.square");
    m_remove = button(QStringLiteral("Remove"), "arrow.left.square");
    middle->addWidget(m_add);
    middle->addWidget(m_remove);
    middle->addStretch(1);
    columns->addLayout(middle);

    auto* barColumn = new QVBoxLayout;
    barColumn->addWidget(heading(QStringLiteral("Toolbar, from left to right")));
    m_bar = new ToolbarItemList(barName);
    barColumn->addWidget(m_bar, 1);
    auto* order = new QHBoxLayout;
    m_up = button(QStringLiteral("Move Up"), "arrow.up");
    m_down = button(QStringLiteral("Move Down"), "arrow.down");
    order->addWidget(m_up);
    order->addWidget(m_down);
    barColumn->addLayout(order);
    columns->addLayout(barColumn, 1);

    auto* buttons = new QDialogButtonBox;
    QPushButton* restore = button(QStringLiteral("Restore Defaults"), "arrow.counterclockwise");
    buttons->addButton(restore, QDialogButtonBox::ResetRole);
    buttons->addButton(button(QStringLiteral("Cancel"), "xmark"), QDialogButtonBox::RejectRole);
    QPushButton* doneButton = button(QStringLiteral("Done"), "checkmark");
    // `button` switched automatic default off, so Done has to be made the default explicitly.
    doneButton->setDefault(true);
    buttons->addButton(doneButton, QDialogButtonBox::AcceptRole);
    outer->addWidget(buttons);

    connect(m_add, &QPushButton::clicked, this, &CustomizeToolbarDialog::addChosen);
    connect(m_remove, &QPushButton::clicked, this, &CustomizeToolbarDialog::removeChosen);
    connect(m_up, &QPushButton::clicked, this, [this] { moveChosen(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { moveChosen(1); });
    connect(restore, &QPushButton::clicked, this, &CustomizeToolbarDialog::restoreDefaults);
    connect(buttons, &QDialogButtonBox::accepted, this, &CustomizeToolbarDialog::finish);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click has already made its row the current one, so the buttons' own slots can serve
    // it.
    connect(m_available, &QListWidget::itemDoubleClicked, this, &CustomizeToolbarDialog::addChosen);
    connect(m_bar, &QListWidget::itemDoubleClicked, this, &CustomizeToolbarDialog::removeChosen);
    for (ToolbarItemList* list : { m_available, m_bar }) {
        connect(list, &QListWidget::currentRowChanged, this, &CustomizeToolbarDialog::refreshButtons);
        // The signal names the source list alone; the lambda adds the name of the list that
        // received the drop.
        connect(
            list, &ToolbarItemList::dropped, this, [this, list](const QString& source, int sourceRow, int targetRow) {
                dropped(source, list->objectName(), sourceRow, targetRow);
            });
    }

    // Add, Remove, Up, Down and Restore Defaults leave Return to Done.
    confirmWithReturn(this);
    // Comes after all lists and buttons are made, since `refill` and `refreshButtons` use them
    // without checking for null. With -1 no bar row is chosen at first.
    refill(-1);
    resize(560, 480);
}

void CustomizeToolbarDialog::refill(int barRow)
{
    // Read before the list is cleared, which would lose it. The same row number is chosen again,
    // so repeated Adds work down the list.
    const int availableRow = m_available->currentRow();
    // Kept in step with the rows below: `addChosen` and `dropped` use a row number as an index
    // into this vector.
    m_availableItems = m_arrangement.available(m_mode);
    m_available->clear();
    for (ToolbarItem item : m_availableItems)
        m_available->addItem(listRow(item));
    // When the list got shorter the last row is chosen; -1, for no choice or an empty list, stays
    // -1.
    m_available->setCurrentRow(std::min(availableRow, m_available->count() - 1));
    m_bar->clear();
    for (ToolbarItem item : m_arrangement.items(m_mode))
        m_bar->addItem(listRow(item));
    m_bar->setCurrentRow(std::min(barRow, m_bar->count() - 1));
    refreshButtons();
}

// Runs on each change of the current row, including those `refill` causes midway, so it reads the
// lists as they are and `refill` calls it once more at the end.
void CustomizeToolbarDialog::refreshButtons()
{
    const int row = m_bar->currentRow();
    m_add->setEnabled(m_available->currentRow() >= 0);
    m_remove->setEnabled(row >= 0);
    m_up->setEnabled(row > 0);
    m_down->setEnabled(row >= 0 && row + 1 < m_bar->count());
}

void CustomizeToolbarDialog::addChosen()
{
    const int chosen = m_available->currentRow();
    if (chosen < 0 || size_t(chosen) >= m_availableItems.size())
        return;
    // With bar row 2 chosen the item goes in before row 3 and is then chosen itself, so the next
    // one added follows it.
    const int row = m_bar->currentRow() >= 0 ? m_bar->currentRow() + 1 : m_bar->count();
    m_arrangement.insert(m_mode, m_availableItems[size_t(chosen)], row);
    refill(row);
}

void CustomizeToolbarDialog::removeChosen()
{
    const int row = m_bar->currentRow();
    if (row < 0)
        return;
    m_arrangement.remove(m_mode, row);
    // The same number now names the row that followed the removed one, or the new last row after
    // `refill` limits it.
    refill(row);
}

void CustomizeToolbarDialog::moveChosen(int step)
{
    const int row = m_bar->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= m_bar->count())
        return;
    // A row moves before the row it passes going up, after it going down.
    m_arrangement.move(m_mode, row, step < 0 ? to : to + 1);
    // Moving row 2 down asks the arrangement to put it before row 4, and it ends up as row 3,
    // which is `to`; moving it up puts it before row 1.
    refill(to);
}

void CustomizeToolbarDialog::restoreDefaults()
{
    // Replaces the whole arrangement, not just this mode's items. It is still the working copy, so
    // Cancel undoes it.
    m_arrangement = ToolbarArrangement::standard();
    refill(-1);
}

void CustomizeToolbarDialog::finish()
{
    ToolbarArrangement::save(m_toolbar, m_arrangement);
    accept();
}

// `targetRow` counts rows as they were before the change. A drop from the available list onto
// itself matches no case and changes nothing.
void CustomizeToolbarDialog::dropped(const QString& sourceList, const QString& targetList, int sourceRow, int targetRow)
{
    if (sourceList == barName && targetList == barName) {
        m_arrangement.move(m_mode, sourceRow, targetRow);
        // Taking the row out shifts those after it up by one: row 1 dropped before row 4 ends as
        // row 3, while row 4 dropped before row 1 ends as row 1.
        refill(targetRow > sourceRow ? targetRow - 1 : targetRow);
    } else if (sourceList == availableName && targetList == barName) {
        if (sourceRow < 0 || size_t(sourceRow) >= m_availableItems.size())
            return;
        m_arrangement.insert(m_mode, m_availableItems[size_t(sourceRow)], targetRow);
        // The count is still the one from before the insertion, which is the row number of an item
        // added at the end.
        refill(std::min(targetRow, m_bar->count()));
    } else if (sourceList == barName && targetList == availableName) {
        // Where in the available list the row was dropped does not matter, as that list's order
        // comes from the arrangement.
        m_arrangement.remove(m_mode, sourceRow);
        refill(-1);
    }
}

} // namespace pixmoor
