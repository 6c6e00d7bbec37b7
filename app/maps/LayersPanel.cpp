/*
 * Shows the layers of one map as a list that can be reordered by dragging, last layer on top, and
 * turns clicks, drags and menu choices into calls on the map editor, followed by edited(). The
 * list is brought in line with the model by refresh(), which compares the layers with the copy
 * last shown and then does nothing, recolours two rows, or rebuilds. Rebuilding fills the list
 * with bare items that carry their layer's index; showRows() then gives row widgets to those near
 * the view, again after scrolling or resizing. A drag moves the list first and the model
 * afterwards, from the event loop, ending in a rebuild.
 */
#include "app/maps/LayersPanel.hpp"

#include "app/look/ElidedText.hpp"
#include "app/maps/MapSymbols.hpp"
#include "app/maps/MapViewGeometry.hpp"
#include "app/maps/MapViewText.hpp"
#include "app/shell/RenameSheet.hpp"
#include "app/shell/TypedNames.hpp"
#include "editor/MapEditorModel.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace pixmoor {

namespace {

} // namespace

// One layer's widget in the list. It reads the layer once, when made, and keeps its index: a
// changed name, kind, eye or lock brings a new row through rebuild(), and setActive() is the one
// change made in place.
class LayersPanel::Row final : public QWidget {
public:
    Row(LayersPanel* panel, int64_t index, const MapLayer& layer, bool active)
        : m_panel(panel)
        , m_index(index)
    {
        const QString name = QString::fromStdString(layer.name);
        setObjectName(QStringLiteral("Layer ") + name);
        m_name = name;
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(8, 4, 8, 4);
        line->setSpacing(8);
        visibility = new QToolButton;
        visibility->setAutoRaise(true);
        visibility->setProperty("symbol", layer.visible ? QStringLiteral("eye") : QStringLiteral("eye.slash"));
        visibility->setIcon(mapSymbol(visibility->property("symbol").toString()));
        visibility->setAccessibleName(mapview::visibilityLabel(layer));
        visibility->setToolTip(mapview::visibilityLabel(layer));
        lock = new QToolButton;
        lock->setAutoRaise(true);
        lock->setProperty("symbol", layer.locked ? QStringLiteral("lock") : QStringLiteral("lock.open"));
        lock->setIcon(mapSymbol(lock->property("symbol").toString()));
        lock->setAccessibleName(mapview::lockLabel(layer));
        lock->setToolTip(mapview::lockLabel(layer));
        auto* kind = new QLabel;
        kind->setPixmap(mapSymbol(mapview::layerKindSymbol(layer.kind), QColor(150, 150, 150)).pixmap(16, 16));
        kind->setForegroundRole(QPalette::PlaceholderText);
        kind->setToolTip(mapview::layerKindTitle(layer.kind));
        auto* title = new ElidingLabel(name);
        line->addWidget(visibility);
        line->addWidget(lock);
        line->addWidget(kind);
        line->addWidget(title, 1);
        // Comes after m_name is set, which the accessible name is built from.
        setActive(active);
        connect(visibility, &QToolButton::clicked, this, [this] {
            m_panel->m_editor.toggleLayerVisible(m_index);
            emit m_panel->edited();
        });
        connect(lock, &QToolButton::clicked, this, [this] {
            m_panel->m_editor.toggleLayerLocked(m_index);
            emit m_panel->edited();
        });
    }

    QToolButton* visibility;
    QToolButton* lock;

    // Marks the row as the active layer's, or not: the row stays (a click on
    // it may be under way), only its look changes.
    void setActive(bool active)
    {
        m_active = active;
        setAccessibleName(m_name + (active ? QStringLiteral(", selected") : QString()));
        // Inactive rows are dimmed.
        QPalette colours = palette();
        // Starts from the application's colour, not the row's own: the row's may already be
        // dimmed, and would stay so when the row turns active.
        QColor text = QApplication::palette().color(QPalette::WindowText);
        if (!active)
            text.setAlphaF(0.55f);
        colours.setColor(QPalette::WindowText, text);
        colours.setColor(QPalette::ButtonText, text);
        setPalette(colours);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The active row on the accent colour.
        if (!m_active)
            return;
        QPainter painter(this);
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(0.35f);
        painter.fillRect(rect(), accent);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // The base class ignores the press, so it goes on to the list beneath, which can start a
        // drag from it. Making the layer active then leaves this row in place, as refresh() takes
        // the showActive() path when nothing but the active layer differs.
        QWidget::mousePressEvent(event);
        m_panel->m_editor.setActiveLayer(m_index);
        emit m_panel->edited();
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        // The menu lives until the end of this statement, and exec() returns when it closes.
        m_panel->contextMenu(m_index)->exec(event->globalPos());
    }

private:
    LayersPanel* m_panel;
    int64_t m_index;
    QString m_name;
    bool m_active = false;
};

LayersPanel::LayersPanel(MapEditorModel& editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 8, 12, 8);
    auto* title = new QLabel(QStringLiteral("Layers"));
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    m_add = new QToolButton;
    m_add->setObjectName(QStringLiteral("Add layer"));
    m_add->setIcon(mapSymbol(QStringLiteral("plus")));
    m_add->setToolTip(QStringLiteral("Add Layer"));
    m_add->setPopupMode(QToolButton::InstantPopup);
    m_add->setAutoRaise(true);
    auto* menu = new QMenu(m_add);
    for (MapLayer::Kind kind : MapLayer::Kind::allCases()) {
        QAction* action = menu->addAction(mapSymbol(mapview::layerKindSymbol(kind)), mapview::layerKindTitle(kind));
        action->setData(int(kind.value()));
        connect(action, &QAction::triggered, this, [this, kind] {
            m_editor.addLayer(kind);
            emit edited();
        });
    }
    m_add->setMenu(menu);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(m_add);
    column->addLayout(header);

    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("Layers"));
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    // Rows start to end, both included, were moved; rows and destination count from the top of the
    // list, not in layer order. moveRows() translates them.
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this,
        [this](const QModelIndex&, int start, int end, const QModelIndex&, int destination) {
            if (m_moving)
                return;
            std::set<int64_t> rows;
            for (int row = start; row <= end; ++row)
                rows.insert(row);
            // The list has already moved its rows: list the layers afresh once
            // the model has moved them too.
            QMetaObject::invokeMethod(
                this, [this, rows, destination] { moveRows(rows, destination); }, Qt::QueuedConnection);
        });
    // Holds because rebuild() gives all items the same size hint. Rows of differing heights would
    // also upset the count in showRows().
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The size that decides how many rows are in view is the viewport's, so its resizes are
    // watched, not the panel's.
    m_list->viewport()->installEventFilter(this);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &LayersPanel::showRows);
    column->addWidget(m_list, 1);
    refresh();
}

void LayersPanel::refresh()
{
    const ProjectMap* map = m_editor.artwork().findMap(m_editor.id());
    const std::vector<MapLayer> none;
    const auto& layers = map ? map->layers : none;
    // What a row draws of its layer, apart from being active. Edits to anything else in the map
    // compare equal here and leave the list alone.
    std::vector<std::tuple<std::string, MapLayer::Kind, bool, bool>> shown;
    for (const MapLayer& layer : layers)
        shown.emplace_back(layer.name, layer.kind, layer.visible, layer.locked);
    // A missing map counts as no layers, so the list empties. The count is compared too, as equal
    // layers say nothing about a list that holds another number of items.
    if (shown == m_shown && m_list->count() == int(shown.size())) {
        // Another active layer (a click on a row) changes two rows, not the list.
        if (m_shownActive != m_editor.activeLayer())
            showActive(m_editor.activeLayer());
        return;
    }
    m_shown = std::move(shown);
    m_shownActive = m_editor.activeLayer();
    rebuild(layers);
}

// The list row showing a layer, or -1. With 5 layers, layer 4 is at row 0 and layer 0 at row 4.
// The item found must also carry that index, which fails while a dragged list waits for its
// rebuild.
int LayersPanel::position(int64_t layer) const
{
    // The list shows the last layer first.
    const int64_t position = int64_t(m_list->count()) - 1 - layer;
    if (position < 0 || position >= m_list->count()
        || m_list->item(int(position))->data(Qt::UserRole).toLongLong() != layer)
        return -1;
    return int(position);
}

void LayersPanel::showActive(int64_t active)
{
    // The old active layer may be gone or out of range; position() then gives -1 and it is
    // skipped.
    const int64_t was = std::exchange(m_shownActive, active);
    for (const int64_t layer : { was, active }) {
        const int at = position(layer);
        if (at < 0)
            continue;
        QListWidgetItem* item = m_list->item(at);
        item->setSelected(layer == active);
        // An item away from the view has no widget. It needs no change: showRows() asks the editor
        // for the active layer when it makes the row.
        if (auto* row = static_cast<Row*>(m_list->itemWidget(item)))
            row->setActive(layer == active);
    }
}

void LayersPanel::rebuild(const std::vector<MapLayer>& layers)
{
    m_moving = true;
    // The list scrolls to its top as it empties: it keeps its place instead.
    const int scrolled = m_list->verticalScrollBar()->value();
    m_list->clear();
    // Holds list positions that have a widget. Those widgets went with the items, and a position
    // left here would keep showRows() from making its new row.
    m_made.clear();
    const int64_t count = int64_t(layers.size());
    QSize size;
    if (count > 0) {
        // Every row is as tall as any other: one made and let go says how tall.
        // Its width is the list's: a long name is cut in the row's room, and
        // never makes the list wider than it shows.
        const Row sample(this, 0, layers.front(), false);
        size = QSize(0, sample.sizeHint().height());
        m_rowHeight = std::max(1, size.height());
    }
    for (int64_t index : mapview::displayedLayers(count)) {
        auto* item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, qlonglong(index));
        item->setSizeHint(size);
        if (index == m_editor.activeLayer())
            item->setSelected(true);
    }
    // The rows' places are known once the list has laid them out, which it
    // otherwise does only when it next paints: the rows to make are those
    // in view then.
    m_list->doItemsLayout();
    // Set after the layout, when the scroll range fits the new items; a shorter list limits the
    // value to its own end.
    m_list->verticalScrollBar()->setValue(scrolled);
    m_moving = false;
    // Called outright, since the scroll bar signals only a changed value: a list that was at the
    // top and stays there would get no rows.
    showRows();
}

// Keeps row widgets for what is in view plus about a screenful above and below, so a long list
// costs few widgets. A viewport 300 high with rows of 30 gives shown = 11; with row 40 on top,
// rows 29 to 62 have widgets, within the list's ends.
void LayersPanel::showRows()
{
    const ProjectMap* map = m_editor.artwork().findMap(m_editor.id());
    const int count = m_list->count();
    // The counts differ while rebuild() is filling the list, when scrolling can already call this,
    // or when the model has changed before a refresh. Item indices would not match the layers
    // then.
    if (!map || count == 0 || count != int(map->layers.size()))
        return;
    const QModelIndex top = m_list->indexAt(QPoint(1, 1));
    const int shown = m_list->viewport()->height() / std::max(1, m_rowHeight) + 1;
    const int first = std::max(0, (top.isValid() ? top.row() : 0) - shown);
    const int last = std::min(count - 1, (top.isValid() ? top.row() : 0) + 2 * shown);
    for (auto made = m_made.begin(); made != m_made.end();) {
        if (*made >= first && *made <= last) {
            ++made;
            continue;
        }
        // Done before new rows are made. The item itself stays, with its index and height, so the
        // scroll range is unchanged.
        m_list->removeItemWidget(m_list->item(*made));
        made = m_made.erase(made);
    }
    for (int position = first; position <= last; ++position) {
        if (m_made.contains(position))
            continue;
        QListWidgetItem* item = m_list->item(position);
        const int64_t index = item->data(Qt::UserRole).toLongLong();
        if (index < 0 || index >= int64_t(map->layers.size()))
            continue;
        // The list takes ownership of the row.
        m_list->setItemWidget(item, new Row(this, index, map->layers[size_t(index)], index == m_editor.activeLayer()));
        m_made.insert(position);
    }
}

bool LayersPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the resize before the viewport handles it; queued, showRows() measures the
    // list once it has settled.
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &LayersPanel::showRows, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

// The caller owns the menu. Its actions hold the layer's index, so it is meant for use at once,
// before the layers change order.
std::unique_ptr<QMenu> LayersPanel::contextMenu(int64_t layer)
{
    auto menu = std::make_unique<QMenu>(this);
    connect(
        menu->addAction(QStringLiteral("Rename…")), &QAction::triggered, this, [this, layer] { startRename(layer); });
    QAction* remove = menu->addAction(QStringLiteral("Delete"));
    const ProjectMap* map = m_editor.artwork().findMap(m_editor.id());
    // A map keeps at least one layer: with a single one, Delete is greyed.
    remove->setEnabled(map && map->layers.size() >= 2);
    connect(remove, &QAction::triggered, this, [this, layer] {
        m_editor.deleteLayer(layer);
        emit edited();
    });
    return menu;
}

QWidget* LayersPanel::row(int64_t layer) const
{
    // Searches by the carried index, so it works in whatever order the items stand. The result is
    // also null for a layer whose row is too far from the view to have a widget.
    for (int position = 0; position < m_list->count(); ++position)
        if (m_list->item(position)->data(Qt::UserRole).toLongLong() == layer)
            return m_list->itemWidget(m_list->item(position));
    return nullptr;
}

void LayersPanel::moveRows(const std::set<int64_t>& rowOffsets, int64_t destination)
{
    const ProjectMap* map = m_editor.artwork().findMap(m_editor.id());
    if (!map)
        return;
    // Turns list rows, counted from the top, into layer indices, counted from the bottom: of 4
    // layers, row 0 is layer 3.
    const auto move = mapview::layerMove(rowOffsets, destination, int64_t(map->layers.size()));
    m_editor.moveLayers(move.fromOffsets, move.toOffset);
    // Forces the rebuild. The dragged items still carry their old indices, and if the layers look
    // the same after the move (two alike swapped, say), refresh() would otherwise keep them.
    m_shown.clear();
    refresh();
    emit edited();
}

void LayersPanel::startRename(int64_t layer)
{
    const ProjectMap* map = m_editor.artwork().findMap(m_editor.id());
    if (!map || layer < 0 || layer >= int64_t(map->layers.size()))
        return;
    // A sheet left from an earlier rename goes first, as the field and the layer being renamed are
    // held once for the panel.
    delete m_rename;
    m_newName = nameField(QString::fromStdString(map->layers[size_t(layer)].name));
    m_newName->setObjectName(QStringLiteral("Name"));
    m_rename = makeRenameSheet(QStringLiteral("Rename Layer"), m_newName, this).sheet;
    m_rename->setObjectName(QStringLiteral("Rename Layer"));
    m_renaming = layer;
    connect(m_rename, &QDialog::accepted, this, [this] {
        // Relies on accepted being handled before finished, whose handler below clears m_renaming.
        if (m_renaming) {
            m_editor.renameLayer(*m_renaming, m_newName->text().toStdString());
            emit edited();
        }
    });
    connect(m_rename, &QDialog::finished, this, [this] {
        m_renaming.reset();
        m_rename = nullptr;
        refresh();
    });
    // Returns at once, without waiting for an answer; hence the members that keep the field and
    // layer until the handlers run.
    m_rename->open();
}

} // namespace pixmoor
