/*
 * Builds the widget in which one map is edited and keeps it in step with its model. Model changes
 * and panel edits go through scheduleRefresh, which folds them into one queued refreshNow; that
 * reads the model again, updates the panels and opens whichever dialog the model's state asks for.
 * Closing an alert or sheet clears that state in the model, so the next refresh does not open it
 * again. An export passes from the chooser to startExport, is built and written on a worker
 * thread, and returns through finishExport on the main thread. m_exporting stays set over that
 * whole path, so a refresh in between cannot start a second export.
 */
#include "app/maps/MapEditorView.hpp"

#include "app/controls/FileDialogs.hpp"
#include "app/controls/PanelParts.hpp"
#include "app/look/AlertText.hpp"
#include "app/look/ElidedText.hpp"
#include "app/look/SheetPlacer.hpp"
#include "app/maps/ItemSheet.hpp"
#include "app/maps/LayersPanel.hpp"
#include "app/maps/MapCanvas.hpp"
#include "app/maps/MapSymbols.hpp"
#include "app/maps/MapToolstrip.hpp"
#include "app/maps/MapViewGeometry.hpp"
#include "app/maps/MapViewText.hpp"
#include "app/maps/TilePalette.hpp"
#include "app/shell/PixmoorApp.hpp"
#include "document/HandedOver.hpp"
#include "editor/MapEditorModel.hpp"
#include "exports/MapExport.hpp"
#include "formats/project/ProjectPart.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <limits>
#include <new>
#include <stdexcept>

namespace pixmoor {

namespace {

// The line a breach's words are cut to, in pixels: no wider than the canvas
// column of the narrowest window.
constexpr int breachLineWidth = 360;

// A plain frame draws its line in the palette's WindowText colour, so the grey is set there. The
// caller's layout takes ownership of the parentless frame.
QFrame* divider(QFrame::Shape shape)
{
    auto* line = new QFrame;
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    QPalette colours = line->palette();
    colours.setColor(QPalette::WindowText, QColor(60, 60, 60));
    line->setPalette(colours);
    return line;
}

// The map editor is always dark.
QPalette darkPalette(QPalette colours)
{
    const QColor ground = QColor::fromRgbF(0.12f, 0.12f, 0.12f);
    colours.setColor(QPalette::Window, ground);
    colours.setColor(QPalette::Base, QColor(40, 40, 40));
    colours.setColor(QPalette::AlternateBase, QColor(48, 48, 48));
    colours.setColor(QPalette::Button, QColor(51, 51, 51));
    colours.setColor(QPalette::WindowText, QColor(235, 235, 235));
    colours.setColor(QPalette::Text, QColor(235, 235, 235));
    colours.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    colours.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    colours.setColor(QPalette::Highlight, QColor(10, 132, 255));
    // setColor without a group writes the colour for every group, so the disabled greys have to
    // come after the general ones or they would be overwritten.
    colours.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(110, 110, 110));
    colours.setColor(QPalette::Disabled, QPalette::WindowText, QColor(110, 110, 110));
    return colours;
}

// The extension of an export's proposed name ("map" of "Cave.map"), or none.
QString proposedExtension(const QString& name)
{
    // Takes what follows the last dot: "Cave.old.map" gives "map", and "Cave" gives an empty
    // string, which callers treat as no extension.
    return QFileInfo(name).suffix();
}

} // namespace

QFileDialog* MapEditorView::exportDialog(QWidget* parent, const QString& name, bool folder)
{
    auto* dialog = new QFileDialog(parent, folder ? QStringLiteral("Export Folder") : QStringLiteral("Export"));
    dialog->setObjectName(dialog->windowTitle());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile accepts a name that does not exist yet, which is the usual case for a file and for a
    // new folder alike.
    dialog->setFileMode(QFileDialog::AnyFile);
    if (folder) {
        // The program's own dialog, whose labels can say that the name given
        // is the folder's: a name like "Level.tmj" would otherwise look like
        // the map file's.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setLabelText(QFileDialog::FileName, QStringLiteral("Folder name:"));
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Export Folder"));
        // The note goes into a new row below the dialog's own, across its full width. Should the
        // dialog's layout not be a grid, the note is left out and the dialog still works.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
            auto* note = new QLabel(QStringLiteral("This export is several files: a new folder of this name is "
                                                   "made here, holding the map file and its tile-set pictures."));
            note->setObjectName(QStringLiteral("Export folder note"));
            note->setWordWrap(true);
            grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
        }
    } else if (const QString extension = proposedExtension(name); !extension.isEmpty()) {
        // For "Cave.map" the filter reads "MAP files (*.map)", and a name typed without an
        // extension gets "map" as its suffix.
        dialog->setNameFilter(QStringLiteral("%1 files (*.%2)").arg(extension.toUpper(), extension));
        dialog->setDefaultSuffix(extension);
    }
    startInFolder(*dialog, parent, name);
    return dialog;
}

namespace {

// The chooser a view starts with, until setTargetChooser replaces it.
void chooseWithDialog(
    QWidget* parent, const QString& name, bool folder, std::function<void(std::optional<QString>)> done)
{
    openFileDialog(MapEditorView::exportDialog(parent, name, folder), std::move(done));
}

} // namespace

// The model is held by reference and has to outlive the view. Most widgets are made without a
// parent and get one when they are added to a layout.
MapEditorView::MapEditorView(MapEditorModel& editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_chooser(chooseWithDialog)
{
    setObjectName(QStringLiteral("Map editor"));
    // Single shot: one failed refresh earns one retry, and refreshRanOut starts the timer again if
    // that retry fails too.
    m_refreshRetry = new QTimer(this);
    m_refreshRetry->setSingleShot(true);
    m_refreshRetry->setInterval(refreshRetryMs);
    connect(m_refreshRetry, &QTimer::timeout, this, &MapEditorView::scheduleRefresh);
    // Starts from the inherited palette, so roles that darkPalette does not name keep their
    // colours. Without the auto fill a plain child widget would not paint its Window colour.
    setPalette(darkPalette(palette()));
    setAutoFillBackground(true);
    // Two pages, of which refreshShown picks one on each pass.
    m_stack = new QStackedLayout(this);

    // Placeholder.
    m_placeholder = new QWidget;
    m_placeholder->setObjectName(QStringLiteral("No Tile Part"));
    auto* unavailable = new QVBoxLayout(m_placeholder);
    unavailable->addStretch(1);
    auto* symbol = new QLabel;
    symbol->setPixmap(mapSymbol(QStringLiteral("square.grid.3x3"), QColor(150, 150, 150)).pixmap(48, 48));
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setForegroundRole(QPalette::PlaceholderText);
    auto* title = new QLabel(QStringLiteral("No Tile Part"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    auto* description = new QLabel(QStringLiteral("This map's tile part is missing or has no patterns."));
    description->setAlignment(Qt::AlignCenter);
    description->setForegroundRole(QPalette::PlaceholderText);
    for (QWidget* widget :
        { static_cast<QWidget*>(symbol), static_cast<QWidget*>(title), static_cast<QWidget*>(description) })
        unavailable->addWidget(widget);
    unavailable->addStretch(1);
    m_stack->addWidget(m_placeholder);

    // Editor: side column, canvas column, toolstrip.
    m_content = new QWidget;
    auto* columns = new QHBoxLayout(m_content);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    auto* side = new QWidget;
    // The side column and the toolstrip have fixed widths, so the middle column, added with
    // stretch, takes up any change in the window's width.
    side->setFixedWidth(240);
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(0);
    m_palette = new TilePalette(editor);
    m_layers = new LayersPanel(editor);
    m_layers->setFixedHeight(300);
    sideColumn->addWidget(m_palette, 1);
    sideColumn->addWidget(divider(QFrame::HLine));
    sideColumn->addWidget(m_layers);

    auto* middle = new QWidget;
    auto* middleColumn = new QVBoxLayout(middle);
    middleColumn->setContentsMargins(0, 0, 0, 0);
    middleColumn->setSpacing(0);
    m_breachBox = new QWidget;
    m_breachBox->setObjectName(QStringLiteral("Map breaches"));
    m_breachBox->setAutoFillBackground(true);
    QPalette warning = m_breachBox->palette();
    warning.setColor(QPalette::Window, QColor(255, 59, 48, 191));
    warning.setColor(QPalette::WindowText, Qt::white);
    m_breachBox->setPalette(warning);
    m_breachRows = new QVBoxLayout(m_breachBox);
    m_breachRows->setContentsMargins(8, 8, 8, 8);
    m_breachRows->setSpacing(2);
    m_canvas = new MapCanvas(editor);
    auto* statusLine = new QWidget;
    statusLine->setFixedHeight(28);
    auto* status = new QHBoxLayout(statusLine);
    status->setContentsMargins(10, 0, 10, 0);
    // The status names the tile part, whose name may be a megabyte long: it
    // shows what fits and never widens the window.
    m_status = new ElidingLabel;
    m_status->setObjectName(QStringLiteral("Map status"));
    m_tool = new ElidingLabel;
    m_tool->setObjectName(QStringLiteral("Map tool"));
    // Plain text keeps a name that contains markup characters from being drawn as rich text.
    for (QLabel* label : { m_status, m_tool }) {
        label->setFont(panel::captionFont(label->font()));
        label->setForegroundRole(QPalette::PlaceholderText);
        label->setTextFormat(Qt::PlainText);
    }
    status->addWidget(m_status, 1);
    status->addWidget(m_tool);
    middleColumn->addWidget(m_breachBox);
    middleColumn->addWidget(m_canvas, 1);
    middleColumn->addWidget(statusLine);

    m_toolstrip = new MapToolstrip(editor);
    m_toolstrip->setFixedWidth(116);

    columns->addWidget(side);
    columns->addWidget(divider(QFrame::VLine));
    columns->addWidget(middle, 1);
    columns->addWidget(divider(QFrame::VLine));
    columns->addWidget(m_toolstrip);
    m_stack->addWidget(m_content);

    // A change of scale does two things: the canvas is refreshed at once, while the rest of the
    // view waits for the queued pass.
    connect(&editor, &MapEditorModel::changed, this, [this](MapEditorModel::Field field) {
        // The pointer moves with every drag step; the canvas repaints itself.
        if (field != MapEditorModel::Field::pointer && field != MapEditorModel::Field::grab)
            scheduleRefresh();
        if (field == MapEditorModel::Field::scale)
            m_canvas->refresh();
    });
    // Each class declares its own `edited` signal, so the cast finds which one to connect. All
    // three end in the same scheduled refresh.
    for (auto* source :
        { static_cast<QObject*>(m_canvas), static_cast<QObject*>(m_layers), static_cast<QObject*>(m_toolstrip) }) {
        if (auto* canvas = qobject_cast<MapCanvas*>(source))
            connect(canvas, &MapCanvas::edited, this, &MapEditorView::scheduleRefresh);
        else if (auto* layers = qobject_cast<LayersPanel*>(source))
            connect(layers, &LayersPanel::edited, this, &MapEditorView::scheduleRefresh);
        else if (auto* strip = qobject_cast<MapToolstrip*>(source))
            connect(strip, &MapToolstrip::edited, this, &MapEditorView::scheduleRefresh);
    }
    // Runs directly rather than queued, so the right page and its contents are in place when the
    // constructor returns.
    refreshNow();
}

void MapEditorView::setUndoManager(UndoManager* manager)
{
    m_editor.setUndoManager(manager);
}

void MapEditorView::scheduleRefresh()
{
    // Many changes within one event cost one refresh: the first sets the flag and queues the call,
    // and later ones return here until refreshNow has cleared it.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, &MapEditorView::refreshNow, Qt::QueuedConnection);
}

// Null while no alert is up: the box is deleted after it closes, and the QPointer then reads as
// null. The edit alert and the item sheet work the same way.
QMessageBox* MapEditorView::exportAlert() const
{
    return m_alert;
}

QMessageBox* MapEditorView::editAlert() const
{
    return m_editAlert;
}

ItemSheet* MapEditorView::itemSheet() const
{
    return m_itemSheet;
}

bool MapEditorView::showsPlaceholder() const
{
    return m_stack->currentWidget() == m_placeholder;
}

// Returns the first view that is visible and shows its editor rather than the placeholder, or
// null. A view on a hidden page is not visible and is passed over.
MapEditorModel* MapEditorView::activeEditor(const QWidget* window)
{
    if (!window)
        return nullptr;
    auto views = window->findChildren<MapEditorView*>();
    // findChildren looks at descendants and never at the widget itself, so a window that is a map
    // editor is added by hand, in front.
    if (auto* self = qobject_cast<const MapEditorView*>(window))
        views.prepend(const_cast<MapEditorView*>(self));
    for (MapEditorView* view : views)
        if (view->isVisible() && !view->showsPlaceholder())
            return &view->m_editor;
    return nullptr;
}

void MapEditorView::refreshNow()
{
    // Cleared before the work starts, so that a change made during this refresh queues another one
    // instead of being swallowed by the flag.
    m_refreshPending = false;
    try {
        refreshShown();
    } catch (const std::bad_alloc&) {
        // Containers throw length_error instead of bad_alloc when asked for more than they can
        // ever hold; both are handled as running out of memory.
        refreshRanOut();
    } catch (const std::length_error&) {
        refreshRanOut();
    }
}

void MapEditorView::refreshShown()
{
    const ProjectMap* map = m_editor.artwork().findMap(m_editor.id());
    const auto tiles = m_editor.tilePart();
    // Three things are needed for the editor page: the map is still in the document, it has a tile
    // part, and that part's mode has a pattern size. Otherwise the panels are not refreshed and
    // the placeholder shows.
    const bool editable = map && tiles && tiles->document.format.mode.patternSize();
    m_stack->setCurrentWidget(editable ? m_content : m_placeholder);
    const auto count = m_editor.artwork().changeCount();
    if (editable) {
        m_status->setText(mapview::statusText(*map, tiles->name));
        m_tool->setText(QString::fromUtf8(m_editor.tool().rawValue()));
        // With a sprites layer active the palette offers the sprite part, and falls back to the
        // tile part when there is none. On other layers it shows the tile part.
        const auto items = m_editor.activeItemsLayer();
        std::optional<ProjectPart> shown;
        if (items && map->layers[size_t(*items)].kind == MapLayer::Kind::sprites)
            shown = m_editor.spritePart();
        m_palette->setPart(shown ? *shown : *tiles);
        m_palette->refresh();
        m_layers->refresh();
        m_toolstrip->refresh();
        m_canvas->refresh();
        // Breaches are read again only when the document changed, and not
        // during a drag: they take a pass over the whole map, and a drag's
        // moves must cost what they change; its end reads them again. Last,
        // so that the rest shows the edit where memory runs out here.
        const bool dragging = m_editor.dragStart().has_value();
        // With breaches read at count 7, a refresh at 7 skips this, one at 8 reads them again, and
        // one at 8 during a drag leaves them until a refresh after the drag. A document without a
        // count is read on each refresh outside a drag. While m_breachesKnown is false, at first
        // or after a failed refresh, they are read even during a drag.
        if (!m_breachesKnown || ((!count || count != m_breachesCount) && !dragging)) {
            if (m_beforeChecks)
                m_beforeChecks();
            m_breaches = m_editor.breaches();
            m_breachesCount = count;
            m_breachesKnown = true;
            showBreaches(m_breaches);
            m_canvas->setBreaches(m_breaches);
        }
    }
    // These run on the placeholder page too, so a problem held by the model is still shown when
    // the map cannot be edited. Each returns at once if its dialog is already up or the model asks
    // for nothing.
    presentExport();
    presentProblem();
    presentEditProblem();
    presentItemSheet();
    // Reached when nothing above threw. The count is the one read at the start of this pass, and a
    // waiting retry is no longer needed.
    m_shownWhole = true;
    m_refreshedAt = count;
    m_refreshRetry->stop();
}

void MapEditorView::refreshRanOut() noexcept
{
    // Nothing here may throw: the exception is over.
    try {
        // A retry already waiting is left alone, since starting the timer again would push it back
        // with each further failure.
        if (!m_refreshRetry->isActive())
            m_refreshRetry->start();
    } catch (...) {
        // Tried again at the next change instead.
    }
    // The breaches shown are of the document before; they are read again.
    m_breachesKnown = false;
    const auto count = m_editor.artwork().changeCount();
    // Only a refresh after an edit is told of (a document without change
    // counts counts each refresh as one), and each edit once.
    const bool edited = m_shownWhole && (!count || count != m_refreshedAt);
    // Example: the view last showed count 4 and an edit makes it 5. The first failure at 5 is told
    // of and stored in m_refusedAt, the retry that fails at 5 stays silent, and a failure at 6 is
    // told of again. Before the first whole refresh nothing is told.
    if (!edited || (count && m_refusedAt == count))
        return;
    m_refusedAt = count;
    refuseForMemoryOf(this, RanOut::refresh);
}

void MapEditorView::showBreaches(const std::vector<MapBreach>& breaches)
{
    // Each row is a line of a mark and a message.
    while (QLayoutItem* item = m_breachRows->takeAt(0)) {
        // takeAt hands the item over to the caller, and deleting a layout item does not delete the
        // widget it holds, so both are deleted. For a row the item is the QHBoxLayout itself: its
        // parts go first, item->widget() is null, and deleting the item deletes the layout.
        if (QLayout* line = item->layout())
            while (QLayoutItem* part = line->takeAt(0)) {
                delete part->widget();
                delete part;
            }
        delete item->widget();
        delete item;
    }
    QStringList messages;
    for (const MapBreach& breach : breaches) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        auto* mark = new QLabel;
        mark->setPixmap(mapSymbol(QStringLiteral("exclamationmark.triangle.fill"), Qt::white).pixmap(14, 14));
        mark->setAlignment(Qt::AlignTop);
        auto* row = new QLabel;
        row->setTextFormat(Qt::PlainText);
        row->setWordWrap(true);
        row->setFont(panel::captionFont(row->font()));
        // A message names a map or part: a long name is cut to a line of the
        // narrowest canvas column, so that it never widens the window.
        const QString message = QString::fromStdString(breach.message);
        const elided::ShownParagraph shown = elided::layOutParagraph(row->fontMetrics(), message, breachLineWidth);
        row->setText(shown.text);
        if (shown.cut)
            row->setToolTip(elided::toolTip(message));
        line->addWidget(mark);
        line->addWidget(row, 1);
        m_breachRows->addLayout(line);
        messages << QString::fromStdString(breach.message);
    }
    // Holds the messages uncut, one to a line, although the rows above may show them shortened.
    m_breachBox->setAccessibleDescription(messages.join(QLatin1Char('\n')));
    // A hidden box takes no room in the column, so the canvas gets its height when there is
    // nothing to report.
    m_breachBox->setVisible(!breaches.empty());
}

void MapEditorView::presentExport()
{
    // Each refresh comes through here while the export is still pending in the model; without the
    // flag each would open another save dialog.
    if (m_exporting || !m_editor.pendingExport())
        return;
    m_exporting = true;
    // A copy, because the model's pending export may be replaced while the dialog is open, and the
    // callback has to work on the one it was opened for.
    const auto pending = *m_editor.pendingExport();
    QPointer<MapEditorView> self(this);
    // The dialog comes at once: nothing of the export is made before a place is chosen.
    m_chooser(this, QString::fromStdString(pending.name), pending.folder, [self, pending](std::optional<QString> path) {
        // The answer may arrive after the view has been destroyed, and the QPointer is null by
        // then.
        if (!self)
            return;
        // Cancelling also drops the request from the model; left pending, it would bring the
        // dialog back at the next refresh.
        if (!path) {
            self->m_exporting = false;
            self->m_editor.setPendingExport(std::nullopt);
            return;
        }
        // One file keeps its format's extension when the name typed has none.
        QString target = *path;
        const QString extension = proposedExtension(QString::fromStdString(pending.name));
        // With "Cave.map" proposed, "Dungeon" becomes "Dungeon.map", while "Dungeon.txt" is kept
        // as typed. A folder's name is never extended.
        if (!pending.folder && !extension.isEmpty() && QFileInfo(target).suffix().isEmpty())
            target += QLatin1Char('.') + extension;
        self->startExport(pending, target);
    });
}

void MapEditorView::startExport(MapEditorModel::PendingExport pending, QString target)
{
    // Shared by the view, the ticker and the worker, so the progress number outlives whichever of
    // them goes first. Comparing it with m_exportRun tells a callback whether its export is still
    // the current one.
    auto run = std::make_shared<ExportRun>();
    run->source = pending.source;
    m_exportRun = run;

    m_progress = new QProgressDialog(this);
    m_progress->setObjectName(QStringLiteral("Export progress"));
    m_progress->setWindowTitle(QStringLiteral("Export"));
    // Named as the user named it in the dialog: the file or folder written.
    m_progress->setLabelText(QStringLiteral("Exporting “%1”…").arg(QFileInfo(QDir::cleanPath(target)).fileName()));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("Cancel export"));
    m_progress->setCancelButton(cancel);
    // Busy until the export first tells how far it has come.
    m_progress->setRange(0, 0);
    // Shown by the timer below, not by the dialog's own guess.
    m_progress->setMinimumDuration(std::numeric_limits<int>::max());
    // Reaching the maximum must neither hide nor reset the sheet; finishExport closes it when the
    // thread is done.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    makeSheet(m_progress);
    m_progress->setAttribute(Qt::WA_DeleteOnClose);
    m_progress->hide();
    // Cancel merely asks the thread to stop. The export counts as running until the thread has
    // ended and finishExport has been called.
    connect(m_progress, &QProgressDialog::canceled, this, [this, run] {
        if (m_exportRun == run)
            m_exportThread.request_stop();
    });
    // A child of the sheet, so the ticking ends when the sheet is deleted.
    auto* ticker = new QTimer(m_progress);
    ticker->setInterval(50);
    QElapsedTimer started;
    started.start();
    // The worker never touches a widget: it stores a number, and this timer reads it on the main
    // thread. The check for wasCanceled keeps a tick that comes after Cancel from opening the
    // hidden sheet again.
    connect(ticker, &QTimer::timeout, m_progress, [this, run, started] {
        if (!m_progress || m_exportRun != run || m_progress->wasCanceled())
            return;
        // Relaxed order is enough because the number stands alone and no other data is read on the
        // strength of it. At 0 the bar stays in its busy state.
        if (const int done = run->progress.load(std::memory_order_relaxed); done > 0) {
            if (m_progress->maximum() == 0)
                m_progress->setRange(0, 1000);
            m_progress->setValue(done);
        }
        // Looked at every 50 ms, so the sheet opens at the first tick at or after 300 ms, and an
        // export that ends sooner never shows it.
        if (!m_progress->isVisible() && started.elapsed() >= progressDelay)
            m_progress->open();
    });
    ticker->start();

    // The thread works on the export's own copies; the result comes back to
    // the view on the main thread, and is dropped with the view.
    m_exportThread = std::jthread([this, run, pending = std::move(pending), target](std::stop_token stop) {
        // Making the files is most of the work; writing them the rest. A
        // Cancel while they are written still leaves nothing behind.
        const auto report = [run](double done) { run->progress.store(int(done * 900), std::memory_order_relaxed); };
        // Stays empty on success, after a Cancel, and when memory runs out even for the words;
        // finishExport then raises no alert.
        std::optional<std::string> problem;
        try {
            // A report of 0.5 is stored as 450 of the bar's 1000 and one of 1.0 as 900, which
            // leaves the last tenth for the writing.
            auto built = pending.build(report, stop);
            // Asked before looking at the result, since a build that was stopped may come back as
            // an error, and a Cancel is not something to warn about. The write below drops its
            // error after a stop for the same reason.
            if (stop.stop_requested())
                problem = std::nullopt;
            else if (!built)
                problem = built.error();
            else if (auto written = built->write(target, stop); !written && !stop.stop_requested())
                problem = description(written.error());
        } catch (const std::bad_alloc&) {
            // Making or writing the files ran out: nothing escapes this thread.
            problem = std::nullopt;
            // Making the message takes memory as well. If that fails, `problem` keeps the empty
            // value it was just given.
            try {
                problem = MapExport::description(MapExport::ExportError::outOfMemory());
            } catch (const std::bad_alloc&) {
            }
        }
        // Posting needs memory too; without it the view hears nothing, and
        // the thread still ends.
        try {
            QMetaObject::invokeMethod(
                this, handedOver([this, problem = std::move(problem)] { finishExport(problem); }),
                Qt::QueuedConnection);
        } catch (const std::bad_alloc&) {
            // A fixed string needs no memory to be built, unlike a message put together here.
            std::fputs("Pixmoor: a map export ended, and memory ran out telling its window\n", stderr);
        }
    });
}

void MapEditorView::finishExport(std::optional<std::string> problem)
{
    // The thread posts this call as its last piece of work, so the join waits briefly at most. It
    // leaves m_exportThread free for the next export.
    if (m_exportThread.joinable())
        m_exportThread.join();
    // Taken out before the sheet is closed: closing a QProgressDialog emits `canceled`, and the
    // handler in startExport then finds no matching run and requests no stop.
    const auto run = std::move(m_exportRun);
    if (m_progress)
        m_progress->close();
    // Cleared before presentExport below, which would otherwise return at once and leave a waiting
    // export without its dialog.
    m_exporting = false;
    if (problem)
        m_editor.setExportProblem(std::move(*problem));
    // An export chosen while this one ran waits its turn.
    const auto& pending = m_editor.pendingExport();
    // The sources are compared by address. The same one means the pending export is the one just
    // finished, so it is cleared; a different one was chosen meanwhile, and its dialog opens now.
    if (pending && run && pending->source == run->source)
        m_editor.setPendingExport(std::nullopt);
    else
        presentExport();
}

QProgressDialog* MapEditorView::exportProgress() const
{
    return m_progress;
}

void MapEditorView::presentProblem()
{
    // Clearing the problem on close is what keeps the next refresh from showing the same alert
    // again.
    presentAlert(m_alert, m_editor.exportProblem(), QStringLiteral("Export Refused"), QStringLiteral("Export Refused"),
        [this] { m_editor.setExportProblem(std::nullopt); });
}

void MapEditorView::presentEditProblem()
{
    presentAlert(m_editAlert, m_editor.editProblem(), QStringLiteral("Pixmoor"), QStringLiteral("Edit Refused"),
        [this] { m_editor.setEditProblem(std::nullopt); });
}

void MapEditorView::presentAlert(QPointer<QMessageBox>& alert, const std::optional<std::string>& text,
    const QString& title, const QString& name, std::function<void()> closed)
{
    // `alert` refers to the caller's own member, so it is filled in here and reads null once the
    // box is deleted. A text that arrives while the box is up does not replace the one shown.
    if (alert || !text)
        return;
    alert = new QMessageBox(QMessageBox::Warning, title, QString(), QMessageBox::NoButton, this);
    alert->setObjectName(name);
    setAlertText(alert, QString::fromStdString(*text));
    makeSheet(alert);
    QPushButton* ok = alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    ok->setObjectName(QStringLiteral("OK"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // `finished` comes for the OK button and the Escape key alike, so the model's problem is
    // cleared however the box is closed.
    connect(alert, &QMessageBox::finished, this, std::move(closed));
    alert->open();
}

void MapEditorView::presentItemSheet()
{
    if (m_itemSheet || !m_editor.editingItem())
        return;
    const auto layer = m_editor.activeItemsLayer();
    const auto index = m_editor.selectedItem();
    const ProjectMap* map = m_editor.artwork().findMap(m_editor.id());
    const MapItem* item = nullptr;
    // The selection may no longer match the document, for instance after an undo, so the map, the
    // layer's item list and the index range are checked before the item is read.
    if (layer && index && map) {
        const auto& items = map->layers[size_t(*layer)].items;
        if (items && *index >= 0 && *index < int64_t(items->size()))
            item = &(*items)[size_t(*index)];
    }
    // Turning the state off keeps later refreshes from coming back here for an item that is not
    // there.
    if (!item) {
        // Nothing to edit: the sheet would be empty.
        m_editor.setEditingItem(false);
        return;
    }
    // Copied when the sheet opens, so the edited item goes back to the layer and place it was read
    // from even if the selection changes meanwhile.
    const int64_t layerIndex = *layer;
    const int64_t itemIndex = *index;
    m_itemSheet = new ItemSheet(
        *item, [this, layerIndex, itemIndex](MapItem edited) { m_editor.setItem(edited, itemIndex, layerIndex); },
        this);
    m_itemSheet->setAttribute(Qt::WA_DeleteOnClose);
    // Runs whether the sheet was accepted or dismissed, and the refresh brings the panels up to
    // date with what was stored.
    connect(m_itemSheet, &QDialog::finished, this, [this] {
        m_editor.setEditingItem(false);
        scheduleRefresh();
    });
    m_itemSheet->open();
}

// ---- Zoom ------------------------------------------------------------------------

void MapEditorView::zoomIn()
{
    m_editor.setScale(mapview::zoomedIn(m_editor.scale()));
}

void MapEditorView::zoomOut()
{
    m_editor.setScale(mapview::zoomedOut(m_editor.scale()));
}

bool MapEditorView::canZoomIn() const
{
    // At the last step zoomedIn gives the scale back unchanged, so an exact comparison of the two
    // doubles is enough; canZoomOut does the same at the other end.
    return mapview::zoomedIn(m_editor.scale()) != m_editor.scale();
}

bool MapEditorView::canZoomOut() const
{
    return mapview::zoomedOut(m_editor.scale()) != m_editor.scale();
}

// If the steps were 1, 2, 3 and 4 and 800 x 600 were left inside the inset, a map of 256 x 192
// points would get 3: it takes 768 x 576 there and would need 1024 x 768 at 4.
double MapEditorView::fittingScale(QSizeF mapPoints, QSize room)
{
    const double width = double(room.width() - 2 * MapCanvas::inset);
    const double height = double(room.height() - 2 * MapCanvas::inset);
    // Steps up from the smallest while the next still fits.
    double scale = mapview::zoomedIn(0.0);
    for (double next = mapview::zoomedIn(scale); next != scale; next = mapview::zoomedIn(scale)) {
        // One side too long is enough to stop, while an exact fit still counts. A room smaller
        // than its insets gives a negative size, so the loop ends at once with the smallest step.
        if (mapPoints.width() * next > width || mapPoints.height() * next > height)
            break;
        scale = next;
    }
    return scale;
}

void MapEditorView::fitMap()
{
    const ProjectMap* map = m_editor.artwork().findMap(m_editor.id());
    if (!map)
        return;
    const double cell = double(m_editor.cellSize());
    // The map's size is counted in cells, so 20 x 15 cells of 16 points make 320 x 240 points at
    // scale 1. The viewport is measured rather than the canvas, as it is the part that shows the
    // map.
    m_editor.setScale(
        fittingScale(QSizeF(double(map->width) * cell, double(map->height) * cell), m_canvas->viewport()->size()));
}

} // namespace pixmoor
