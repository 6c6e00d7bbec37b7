/*
 * Shows an artwork project as a sidebar tree of parts and maps beside a detail column that edits
 * the selected one. The artwork document holds the truth: a click or command changes the document,
 * and its changed signal then rebuilds rows, moves the highlight or swaps the detail view. The
 * m_refreshing flag keeps highlight updates made by the code from being taken for user choices.
 * Commands that edit the project copy the layout first, apply the change, and register an undo
 * step only if it took effect.
 */
#include "app/shell/ProjectWindow.hpp"

#include "app/controls/IconRegistry.hpp"
#include "app/look/ElidedText.hpp"
#include "app/look/SheetPlacer.hpp"
#include "app/maps/MapEditorView.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/EditorViewContent.hpp"
#include "app/shell/NewDocumentSheet.hpp"
#include "app/shell/PanelSheet.hpp"
#include "app/shell/PartEditor.hpp"
#include "app/shell/RenameSheet.hpp"
#include "app/shell/TypedNames.hpp"
#include "editor/MapEditorModel.hpp"
#include "formats/files/DocumentFile.hpp"
#include "formats/project/CommandRefusal.hpp"
#include "formats/project/PartKind.hpp"
#include "formats/project/ProjectNames.hpp"

#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QToolBar>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>

namespace pixmoor {

namespace {

// Column 0 of a part or map row carries its kind and its QUuid under these two roles. Section
// headings carry neither, and itemOf() relies on that to tell them apart.
constexpr int itemKindRole = Qt::UserRole;
constexpr int itemIDRole = Qt::UserRole + 1;
// Width in pixels that a shown sidebar gets. setSidebarShown() also doubles it to get the smallest
// total it divides between the columns.
constexpr int sidebarWidth = 220;

const char* sectionTitle(PartKind kind)
{
    switch (kind) {
    case PartKind::screen: return "Screens";
    case PartKind::sprite: return "Sprites";
    case PartKind::tile: return "Tiles";
    }
    // Reached only for a value that is none of the three kinds; the heading would then be blank.
    return "";
}

QIcon partIcon(PartKind kind)
{
    switch (kind) {
    case PartKind::screen: return icons::icon("tv");
    case PartKind::sprite: return icons::icon("figure.run");
    case PartKind::tile: return icons::icon("square.grid.3x3");
    }
    return {};
}

// A row of the sidebar whose accessible text ("Part " or "Map " and the
// name) is made when asked for: a name may be a megabyte long, and a copy of
// it for every row would cost as much as the names themselves.
class SidebarRow : public QTreeWidgetItem {
public:
    SidebarRow(QTreeWidgetItem* section, const QString& name, QString prefix)
        : QTreeWidgetItem(section, QStringList(name))
        , m_prefix(std::move(prefix))
    {
    }
    // Only the accessible text of column 0 is built here. text(0) comes back through this same
    // override with the display role, which falls to the base class, so the call does not recurse.
    QVariant data(int column, int role) const override
    {
        if (role == Qt::AccessibleTextRole && column == 0)
            return QString(m_prefix + text(0));
        return QTreeWidgetItem::data(column, role);
    }

private:
    QString m_prefix;
};

} // namespace

// The document and the undo stack are kept as pointers and never deleted here, so both must
// outlive the window. The columns are built first, then the document is connected, and last the
// first contents are filled in.
ProjectWindow::ProjectWindow(ArtworkDocument& artwork, QUndoStack* stack, UndoManager* undoManager, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent)
    , m_artwork(&artwork)
    , m_stack(stack)
    , m_undoManager(undoManager)
    , m_mapDocument(artwork)
{
    // Being collapsible lets a column shrink to nothing, which is how the sidebar is hidden: its
    // width becomes 0 and the widget itself stays in the splitter.
    setObjectName(QStringLiteral("Project window"));
    setChildrenCollapsible(true);

    m_sidebarColumn = new QWidget;
    m_sidebarColumn->setObjectName(QStringLiteral("Sidebar"));
    auto* sideLayout = new QVBoxLayout(m_sidebarColumn);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->setSpacing(0);
    m_toolbar = new QToolBar(QStringLiteral("Project"));
    m_toolbar->setObjectName(QStringLiteral("Project toolbar"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_addPart
        = m_toolbar->addAction(icons::icon("plus"), QStringLiteral("Add Part"), this, &ProjectWindow::startAddPart);
    m_addPart->setObjectName(QStringLiteral("Add Part"));
    m_addMap = m_toolbar->addAction(icons::icon("map"), QStringLiteral("Add Map"), this, &ProjectWindow::startAddMap);
    m_addMap->setObjectName(QStringLiteral("Add Map"));
    // The strip keeps room for its buttons with their titles: the sidebar
    // narrows no further (the part editor's columns give way instead, so that
    // a window with every panel shown still fits a 1280-pixel screen).
    m_toolbar->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    sideLayout->addWidget(m_toolbar);

    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("Project sidebar"));
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setIndentation(12);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // A name may be a megabyte long: every row is one line, as high as the
    // first, and shows what fits of its name, so that listing a project
    // shapes only what shows.
    m_list->setUniformRowHeights(true);
    m_list->setItemDelegate(new ElidingDelegate(m_list));
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideLayout->addWidget(m_list, 1);
    // Fires for clicks and arrow keys, but also when the code clears the tree or sets the current
    // row. Without the m_refreshing test, rebuilding the list would change the document's
    // selection.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* row) {
        if (m_refreshing)
            return;
        if (const auto item = itemOf(row))
            select(*item);
        else
            refreshSelection(); // a section heading: the selection cannot move there
    });
    // The point is in viewport coordinates, hence the viewport's mapToGlobal() below. Empty space
    // and section headings give no item and so no menu.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        const auto item = itemOf(m_list->itemAt(point));
        if (!item)
            return;
        QMenu* menu = contextMenu(*item, this);
        // popup() returns at once, so the menu has to outlive this handler; it deletes itself when
        // it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_list->viewport()->mapToGlobal(point));
    });
    addWidget(m_sidebarColumn);

    m_detailColumn = new QWidget;
    m_detailColumn->setObjectName(QStringLiteral("Detail"));
    auto* detailLayout = new QVBoxLayout(m_detailColumn);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    addWidget(m_detailColumn);
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);

    // Each field refreshes only what depends on it. A change of the project's content touches the
    // rows and the Add Map button but leaves the detail view in place, so an edit made in that
    // view does not replace it.
    connect(m_artwork, &ArtworkDocument::changed, this, [this](ArtworkDocument::Field field) {
        switch (field) {
        case ArtworkDocument::Field::project:
        case ArtworkDocument::Field::partIDs:
        case ArtworkDocument::Field::mapIDs:
            refreshList();
            refreshAddMap();
            break;
        case ArtworkDocument::Field::currentID:
        case ArtworkDocument::Field::currentMapID:
            refreshSelection();
            refreshDetail();
            break;
        case ArtworkDocument::Field::loads:
            applyLoadVisibility();
            refreshDetail();
            break;
        }
    });
    // The signal tells of later changes only, so the first state is drawn by hand. Both columns
    // are already in the splitter by now, which applyLoadVisibility() needs in order to share out
    // the width.
    refreshList();
    refreshAddMap();
    applyLoadVisibility();
    refreshDetail();
}

ProjectWindow::~ProjectWindow()
{
    // The detail's part editor lets go of the models before the caches drop them.
    delete m_detail;
}

// ---- Sidebar ----------------------------------------------------------------------

bool ProjectWindow::listedAsShown() const
{
    const Project& project = m_artwork->project();
    const auto& ids = m_artwork->partIDs();
    const auto& mapIDs = m_artwork->mapIDs();
    // Parts and their identities are separate lists, announced as separate fields, so their
    // lengths may differ for a moment. Only complete pairs count: three parts with two identities
    // make two rows. refreshList() stops at the same bound.
    const size_t parts = std::min(project.parts().size(), ids.size());
    const size_t maps = std::min(project.maps().size(), mapIDs.size());
    // m_listed is empty until the first refreshList(), so the first call always builds the tree.
    if (!m_listed || m_listed->size() != parts + maps)
        return false;
    // Compared in place: a name may be a megabyte long, and most changes of
    // the project (every move of a drag on a map) leave the rows as they are.
    for (size_t index = 0; index < parts; ++index) {
        const ListedRow& row = (*m_listed)[index];
        const ProjectPart& part = project.parts()[index];
        // Identities are compared by position, so two parts that changed places count as a
        // difference even if their names are equal.
        if (row.kind != PartKind::fromMode(part.document.format.mode) || row.id != ids[index] || row.name != part.name)
            return false;
    }
    for (size_t index = 0; index < maps; ++index) {
        const ListedRow& row = (*m_listed)[parts + index];
        // Maps follow the parts in m_listed: with three parts, map 0 is at index 3. A map's entry
        // has no kind, so one that has a kind is a part and does not match.
        if (row.kind || row.id != mapIDs[index] || row.name != project.maps()[index].name)
            return false;
    }
    return true;
}

// Rebuilds the whole tree when a row differs from what was last listed, and otherwise only puts
// the highlight right. Rebuilding throws away every row item, so no pointer to a row may be kept
// across this call.
void ProjectWindow::refreshList()
{
    if (listedAsShown()) {
        refreshSelection();
        return;
    }
    const Project& project = m_artwork->project();
    const auto& ids = m_artwork->partIDs();
    std::vector<ListedRow> listed;
    for (size_t index = 0; index < project.parts().size() && index < ids.size(); ++index)
        listed.push_back({ PartKind::fromMode(project.parts()[index].document.format.mode), project.parts()[index].name,
            ids[index] });
    for (size_t index = 0; index < project.maps().size() && index < m_artwork->mapIDs().size(); ++index)
        listed.push_back({ std::nullopt, project.maps()[index].name, m_artwork->mapIDs()[index] });
    // Recorded in project order, parts and then maps, although the tree groups parts by kind.
    // listedAsShown() walks the project in that same order.
    m_listed = std::move(listed);
    // clear() and the insertions below can change the current row; the flag keeps those signals
    // from reaching select().
    m_refreshing = true;
    m_list->clear();
    // Every kind gets its heading, even with no parts under it. Within a section the parts keep
    // their project order: sprite A, tile B, sprite C gives A and C under Sprites. A row's
    // position is therefore not the part's index, and rows are known by identity instead.
    for (const PartKind kind : PartKind::allCases()) {
        auto* section = new QTreeWidgetItem(m_list, QStringList(QString::fromLatin1(sectionTitle(kind))));
        // Enabled but not selectable, so a heading looks normal and cannot be highlighted as a
        // choice.
        section->setFlags(Qt::ItemIsEnabled);
        QFont bold = section->font(0);
        bold.setBold(true);
        section->setFont(0, bold);
        for (size_t index = 0; index < project.parts().size() && index < ids.size(); ++index) {
            const ProjectPart& part = project.parts()[index];
            if (PartKind::fromMode(part.document.format.mode) != kind)
                continue;
            auto* row = new SidebarRow(section, QString::fromStdString(part.name), QStringLiteral("Part "));
            row->setIcon(0, partIcon(kind));
            row->setData(0, itemKindRole, int(ProjectItem::Kind::part));
            row->setData(0, itemIDRole, ids[index]);
        }
    }
    auto* maps = new QTreeWidgetItem(m_list, QStringList(QStringLiteral("Maps")));
    maps->setFlags(Qt::ItemIsEnabled);
    QFont bold = maps->font(0);
    bold.setBold(true);
    maps->setFont(0, bold);
    const auto& mapIDs = m_artwork->mapIDs();
    for (size_t index = 0; index < project.maps().size() && index < mapIDs.size(); ++index) {
        auto* row = new SidebarRow(maps, QString::fromStdString(project.maps()[index].name), QStringLiteral("Map "));
        row->setIcon(0, icons::icon("map"));
        row->setData(0, itemKindRole, int(ProjectItem::Kind::map));
        row->setData(0, itemIDRole, mapIDs[index]);
    }
    // The tree has no root decoration to open a section with, so the sections are expanded after
    // each rebuild.
    m_list->expandAll();
    m_refreshing = false;
    refreshSelection();
}

// Turns a row back into the part or map it stands for. A null row, as from a click on empty space
// or a cleared tree, and a section heading both give nullopt.
std::optional<ProjectItem> ProjectWindow::itemOf(const QTreeWidgetItem* row) const
{
    if (!row || !row->data(0, itemIDRole).isValid())
        return std::nullopt;
    return ProjectItem { ProjectItem::Kind(row->data(0, itemKindRole).toInt()), row->data(0, itemIDRole).toUuid() };
}

// Moves the highlight to the document's selection, walking all rows, nested ones included.
// Headings give nullopt and never match. If no row matches, the current row stays as it is.
void ProjectWindow::refreshSelection()
{
    const ProjectItem wanted = selection();
    m_refreshing = true;
    for (QTreeWidgetItemIterator it(m_list); *it; ++it) {
        if (itemOf(*it) == wanted) {
            m_list->setCurrentItem(*it);
            break;
        }
    }
    m_refreshing = false;
}

// A map can be added only while some part is not a screen. One screen alone leaves the button
// disabled; a screen and a tile enable it.
void ProjectWindow::refreshAddMap()
{
    bool patterns = false;
    for (const ProjectPart& part : m_artwork->project().parts())
        patterns = patterns || PartKind::fromMode(part.document.format.mode) != PartKind::screen;
    m_addMap->setEnabled(patterns);
}

// A current map wins over the current part, as the document can hold both identities at once.
ProjectItem ProjectWindow::selection() const
{
    if (const auto map = m_artwork->currentMapID())
        return ProjectItem::map(*map);
    return ProjectItem::part(m_artwork->currentID());
}

// Changes the document, not the view: the detail column follows through the document's changed
// signal.
void ProjectWindow::select(const ProjectItem& item)
{
    if (item.kind == ProjectItem::Kind::part)
        m_artwork->selectPart(item.id);
    else
        m_artwork->setCurrentMapID(item.id);
    // A refused choice (an identity no longer there) puts the highlight back.
    refreshSelection();
}

// Reads the width of the first column, so a sidebar the user has dragged shut counts as hidden
// too.
bool ProjectWindow::sidebarShown() const
{
    return !sizes().isEmpty() && sizes().front() > 0;
}

void ProjectWindow::setSidebarShown(bool shown)
{
    // At a width of 1000, showing gives 220 and 780, hiding 0 and 1000. Before layout the width
    // may be tiny; the minimum of 440 keeps the second size from going below 220. QSplitter scales
    // the sizes to the room it really has.
    const int total = std::max(width(), sidebarWidth * 2);
    setSizes({ shown ? sidebarWidth : 0, shown ? total - sidebarWidth : total });
}

// Sets the sidebar's visibility once per load, so that later edits do not override what the user
// chose. Only parts are counted: a load with one part and three maps starts with the sidebar
// hidden.
void ProjectWindow::applyLoadVisibility()
{
    if (m_loads == m_artwork->loads())
        return;
    m_loads = m_artwork->loads();
    setSidebarShown(m_artwork->partIDs().size() >= 2);
}

// The actions hold a copy of the item rather than its row, so they still work if the list is
// rebuilt while the menu is open. What is enabled is decided once, when the menu is made.
QMenu* ProjectWindow::contextMenu(const ProjectItem& item, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("Sidebar menu"));
    menu->addAction(QStringLiteral("Rename…"), this, [this, item] { startRename(item); });
    if (item.kind == ProjectItem::Kind::part) {
        QAction* up = menu->addAction(QStringLiteral("Move Up"), this, [this, item] { movePart(item.id, -1); });
        up->setEnabled(m_artwork->canMovePart(item.id, -1));
        QAction* down = menu->addAction(QStringLiteral("Move Down"), this, [this, item] { movePart(item.id, 1); });
        down->setEnabled(m_artwork->canMovePart(item.id, 1));
        QAction* remove = menu->addAction(QStringLiteral("Delete"), this, [this, item] { deletePart(item.id); });
        // The last part cannot be deleted from here; maps have no such limit.
        remove->setEnabled(m_artwork->partIDs().size() >= 2);
    } else {
        menu->addAction(QStringLiteral("Delete"), this, [this, item] { deleteMap(item.id); });
    }
    return menu;
}

// ---- Detail column ------------------------------------------------------------------

void ProjectWindow::refreshDetail()
{
    // Both the item and the load count must match for the view to stay. After a load the same
    // identity may be selected again, yet the old view belongs to the contents from before.
    const ProjectItem item = selection();
    // The same part or map keeps its view; a load replaces every view.
    if (m_detail && m_detailItem == item && m_detail->property("loads").toLongLong() == m_artwork->loads())
        return;
    if (QWidget* old = m_detail) {
        if (auto* editor = qobject_cast<PartEditor*>(old))
            editor->deactivate();
        // Deleted later, as the old view may be the one whose call led here.
        old->hide();
        // Losing its parent takes the old view out of the column at once, so it shares no space
        // with the new one while it waits to be deleted.
        old->setParent(nullptr);
        old->deleteLater();
    }
    m_detailItem = item;
    QWidget* detail = nullptr;
    if (item.kind == ProjectItem::Kind::map) {
        // The view is new each time, but its model comes from a cache keyed by the item's
        // identity, as the part editor's does below.
        MapEditorModel& model = m_mapEditors.editor(item.id, m_mapDocument);
        auto* place = new QWidget;
        place->setObjectName(QStringLiteral("Map editor place"));
        auto* layout = new QVBoxLayout(place);
        layout->setContentsMargins(0, 0, 0, 0);
        // Without a view the place stays empty: mapEditorPlace() still returns it, while
        // focusedMapView() finds nothing.
        if (QWidget* view = makeMapEditorView(model, *m_artwork, m_undoManager))
            layout->addWidget(view);
        detail = place;
    } else {
        detail = new PartEditor(*m_artwork, item.id, m_editors.editor(item.id, *m_artwork), m_undoManager);
    }
    // The load count this view was built for, read back by the test at the top of this method.
    detail->setProperty("loads", qlonglong(m_artwork->loads()));
    m_detail = detail;
    m_detailColumn->layout()->addWidget(detail);
    // Sent last, so that listeners asking for partEditor() or focusedMapView() get the new view.
    emit detailChanged();
}

PartEditor* ProjectWindow::partEditor() const
{
    return qobject_cast<PartEditor*>(m_detail.get());
}

QWidget* ProjectWindow::mapEditorPlace() const
{
    return m_detailItem && m_detailItem->kind == ProjectItem::Kind::map ? m_detail.get() : nullptr;
}

// Null while a map is shown.
EditorModel* ProjectWindow::focusedEditor() const
{
    PartEditor* editor = partEditor();
    return editor ? &editor->editor() : nullptr;
}

MapEditorView* ProjectWindow::focusedMapView() const
{
    QWidget* place = mapEditorPlace();
    return place ? place->findChild<MapEditorView*>() : nullptr;
}

// Goes by the document's selection, not by the view on show, so it can give the map's model even
// when there is no view for it.
MapEditorModel* ProjectWindow::focusedMapEditor()
{
    const ProjectItem item = selection();
    if (item.kind != ProjectItem::Kind::map)
        return nullptr;
    return &m_mapEditors.editor(item.id, m_mapDocument);
}

// ---- Actions ------------------------------------------------------------------------

void ProjectWindow::registerUndo(const ArtworkDocument::Layout& before, const QString& actionName)
{
    // `before` must be the layout copied ahead of the edit. The callers below get here only once
    // the edit has succeeded, so a refused one leaves no undo step.
    m_artwork->registerUndo(before, actionName, m_stack);
}

QString ProjectWindow::problemText(const ProjectError& error)
{
    return QString::fromStdString(description(error));
}

void ProjectWindow::showProblem(const ProjectWriteError& error)
{
    showProblem(description(error));
}

// Shows one alert at a time: a newer problem closes the one before it.
void ProjectWindow::showProblem(const std::string& text)
{
    if (m_problemAlert)
        m_problemAlert->close();
    m_problemAlert = openAlert(this, QStringLiteral("Problem alert"), QString::fromStdString(text));
}

void ProjectWindow::startAddPart()
{
    // A sheet already up is left alone, so asking again does not stack a second one.
    if (m_addSheet)
        return;
    m_addSheet
        = NewDocumentSheet::openOnStoredChoice([this](const NewDocumentChoice& choice) { addPart(choice); }, this);
}

// The choice is stored before the part is added, so it is remembered even when the part is
// refused.
void ProjectWindow::addPart(const NewDocumentChoice& choice)
{
    QSettings settings;
    choice.save(settings);
    const ArtworkDocument::Layout before = m_artwork->layout();
    // This local part also serves the refusal, which is worded from the project as it was before
    // the attempt and the part that did not get in.
    ProjectPart part;
    part.document = documentFor(choice);
    if (auto added = m_artwork->addPart(part.document); !added) {
        showProblem(refusalText("Adding a part", partRefusal(added.error(), before.project, part), added.error()));
        return;
    }
    registerUndo(before, QStringLiteral("Add Part"));
}

void ProjectWindow::startAddMap()
{
    // Repeats the button's condition for calls that do not come through the button.
    if (!m_addMap->isEnabled())
        return;
    if (QDialog* sheet = makeNewMapSheet(
            *m_artwork, [this](ProjectMap map) { addMap(std::move(map)); }, this)) {
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        makeSheet(sheet);
        sheet->open();
    }
}

void ProjectWindow::addMap(ProjectMap map)
{
    const ArtworkDocument::Layout before = m_artwork->layout();
    // A map's layers are shared between copies: the copy costs its list of layers.
    if (auto added = m_artwork->appendMap(map); !added) {
        showProblem(refusalText("Adding a map", mapRefusal(added.error(), before.project, map), added.error()));
        return;
    }
    registerUndo(before, QStringLiteral("Add Map"));
}

// Opens the name sheet and remembers in m_renaming what it is for; commitRename() picks that up
// when the sheet is accepted. An identity no longer in the project gives an empty field.
void ProjectWindow::startRename(const ProjectItem& item)
{
    QString name;
    if (item.kind == ProjectItem::Kind::part) {
        if (const auto index = m_artwork->partIndex(item.id))
            name = QString::fromStdString(m_artwork->project().parts()[size_t(*index)].name);
    } else if (const auto map = m_artwork->map(item.id)) {
        name = QString::fromStdString(map->name);
    }
    // Only one rename sheet exists at a time; the earlier one goes before m_renaming is pointed at
    // the new item.
    delete m_renameAlert;
    m_renaming = item;

    QLineEdit* field = nameField(name);
    field->setObjectName(QStringLiteral("Name"));
    const RenameSheet made = makeRenameSheet(
        item.kind == ProjectItem::Kind::part ? QStringLiteral("Rename Part") : QStringLiteral("Rename Map"), field,
        this);
    QDialog* alert = made.sheet;
    alert->setObjectName(QStringLiteral("Rename alert"));
    // commitRename() needs m_renaming still set, so this has to run before the finished handler
    // below clears it.
    connect(alert, &QDialog::accepted, this, [this, field] { commitRename(field->text()); });
    // Clears the target after a cancel. The comparison keeps a sheet that has since been replaced
    // from clearing the target of its successor.
    connect(alert, &QDialog::finished, this, [this, alert] {
        if (m_renameAlert == alert)
            m_renaming.reset();
    });
    m_renameAlert = alert;
    alert->open();
}

// Takes the target out of m_renaming as it starts, so one accepted sheet renames once and a call
// with no rename under way does nothing.
void ProjectWindow::commitRename(const QString& name)
{
    const auto item = std::exchange(m_renaming, std::nullopt);
    if (!item)
        return;
    const ArtworkDocument::Layout before = m_artwork->layout();
    const std::string newName = name.toStdString();
    const bool isMap = item->kind == ProjectItem::Kind::map;
    // Looked up for the refusal text only. For the second map, naming.map becomes 1 and
    // naming.part keeps its default; an identity not found gives -1.
    const auto index = isMap ? m_artwork->mapIndex(item->id) : m_artwork->partIndex(item->id);
    auto renamed = isMap ? m_artwork->renameMap(item->id, newName) : m_artwork->renamePart(item->id, newName);
    if (!renamed) {
        // The refusal speaks of the trimmed name, while the rename itself was given the text as
        // typed.
        const std::string trimmed = projectNames::trimmed(newName);
        projectLimits::Naming naming { .name = trimmed };
        (isMap ? naming.map : naming.part) = index.value_or(-1);
        showProblem(refusalText(isMap ? "Renaming the map" : "Renaming the part",
            textRefusal(renamed.error(), before.project, naming), renamed.error()));
        return;
    }
    // Renaming to the same name changes nothing and leaves no step.
    if (m_artwork->layout() == before)
        return;
    registerUndo(before, isMap ? QStringLiteral("Rename Map") : QStringLiteral("Rename Part"));
}

// A direction of -1 moves the part up and 1 moves it down, as the sidebar menu passes them.
void ProjectWindow::movePart(QUuid id, int64_t direction)
{
    const ArtworkDocument::Layout before = m_artwork->layout();
    m_artwork->movePart(id, direction);
    // A move that moved nothing leaves no step to undo.
    if (m_artwork->layout() == before)
        return;
    registerUndo(before, QStringLiteral("Move Part"));
}

// Has two ways to end without an undo step: a refusal, which is shown to the user, and a removal
// that left the layout as it was, which is silent.
void ProjectWindow::deletePart(QUuid id)
{
    const ArtworkDocument::Layout before = m_artwork->layout();
    if (auto removed = m_artwork->removePart(id); !removed) {
        showProblem(removed.error());
        return;
    }
    if (m_artwork->layout() == before)
        return;
    registerUndo(before, QStringLiteral("Delete Part"));
}

// Comparing layouts tells whether a map really went, so an identity that is already gone leaves no
// undo step.
void ProjectWindow::deleteMap(QUuid id)
{
    const ArtworkDocument::Layout before = m_artwork->layout();
    m_artwork->removeMap(id);
    if (m_artwork->layout() == before)
        return;
    registerUndo(before, QStringLiteral("Delete Map"));
}

} // namespace pixmoor
