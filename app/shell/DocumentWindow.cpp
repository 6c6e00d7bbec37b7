#include "app/shell/DocumentWindow.hpp"

#include "app/controls/FileDialogs.hpp"
#include "app/look/AlertText.hpp"
#include "app/look/ElidedText.hpp"
#include "app/look/SheetPlacer.hpp"
#include "app/panels/ImageImportFlow.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/CustomizeToolbarDialog.hpp"
#include "app/shell/DocumentContent.hpp"
#include "app/shell/EditorCommands.hpp"
#include "app/shell/EditorToolbar.hpp"
#include "app/shell/NewDocumentSheet.hpp"
#include "app/shell/PanelSheet.hpp"
#include "app/shell/PixmoorApp.hpp"
#include "app/shell/ProjectWindow.hpp"
#include "app/shell/SaveConfirmation.hpp"
#include "app/shell/SaveIndicator.hpp"
#include "app/shell/WindowMenuBar.hpp"
#include "app/shell/WindowSizeKeeper.hpp"
#include "document/MemoryRefusal.hpp"
#include "editor/EditorModel.hpp"
#include "editor/UndoManager.hpp"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QUndoCommand>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <utility>

namespace pixmoor {

namespace {

// Runs `then` once, posted, when `watched` is first exposed; then goes.
class ExposeWatch : public QObject {
public:
    ExposeWatch(QWindow* watched, QObject* owner, std::function<void()> then)
        : QObject(owner)
        , m_watched(watched)
        , m_then(std::move(then))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_watched && event->type() == QEvent::Expose && m_watched->isExposed() && m_then) {
            m_watched->removeEventFilter(this);
            QTimer::singleShot(0, parent(), std::exchange(m_then, nullptr));
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWindow> m_watched;
    std::function<void()> m_then;
};

// The Document Setup step: undo puts the project from before back and leaves
// the stack, so the step is undone once and never offered for redo. `undone`
// runs after the project is back.
class SetupCommand final : public QUndoCommand {
public:
    SetupCommand(ArtworkDocument* artwork, Project previous, std::function<void()> undone)
        : QUndoCommand(QStringLiteral("Document Setup"))
        , m_artwork(artwork)
        , m_previous(std::move(previous))
        , m_undone(std::move(undone))
    {
    }

    void redo() override { }
    void undo() override
    {
        if (m_artwork)
            m_artwork->apply(m_previous);
        if (m_undone)
            m_undone();
        setObsolete(true);
    }

private:
    QPointer<ArtworkDocument> m_artwork;
    Project m_previous;
    std::function<void()> m_undone;
};

// A window-modal question that deletes itself once answered; its buttons are
// added by the caller and named after their titles.
QMessageBox* makePrompt(QWidget* parent, const QString& name, const QString& text, const QString& informative)
{
    auto* prompt
        = new QMessageBox(QMessageBox::Warning, QStringLiteral("Pixmoor"), QString(), QMessageBox::NoButton, parent);
    prompt->setObjectName(name);
    setAlertText(prompt, text, informative);
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    makeSheet(prompt);
    return prompt;
}

QPushButton* addPromptButton(QMessageBox* prompt, const QString& title, QMessageBox::ButtonRole role)
{
    QPushButton* button = prompt->addButton(title, role);
    button->setObjectName(title);
    return button;
}

} // namespace

PixelDocument documentFor(const NewDocumentChoice& choice)
{
    PixelDocument document(choice.format);
    if (choice.palette)
        (void)document.setPalette(*choice.palette);
    if (choice.ulaPlus)
        document.setULAPlus(PixelDocument::ulaPlusDefault());
    return document;
}

std::pair<QString, QString> manualAlert(const std::optional<QUrl>& manual)
{
    if (!manual)
        return { QStringLiteral("The Pixmoor manual could not be opened."),
            QStringLiteral("It is not installed with this copy of Pixmoor.") };
    return { QStringLiteral("No program to show the Pixmoor manual was found."),
        QStringLiteral("Open “%1” in a web browser to read it.").arg(QDir::toNativeSeparators(manual->toLocalFile())) };
}

std::unique_ptr<ArtworkDocument> makeForNewWindow(bool forFile)
{
    QSettings settings;
    const NewDocumentChoice choice = NewDocumentChoice::load(settings);
    return std::make_unique<ArtworkDocument>(
        documentFor(choice), forFile ? std::nullopt : std::optional(DocumentSetup::configure));
}

DocumentWindow* openImportWindow(PixmoorApp* app)
{
    QSettings settings;
    auto* window = new DocumentWindow(
        std::make_unique<ArtworkDocument>(documentFor(NewDocumentChoice::load(settings)), DocumentSetup::importImage),
        app);
    window->show();
    return window;
}

DocumentWindow::DocumentWindow(std::unique_ptr<ArtworkDocument> artwork, PixmoorApp* app, QWidget* parent)
    : QMainWindow(parent)
    , m_artwork(std::move(artwork))
    , m_app(app)
    , m_savedProject(m_artwork->project())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Document window"));
    new WindowSizeKeeper(this);

    m_undoManager = new QUndoStackManager(&m_undo);
    m_pages = new QStackedWidget;
    m_project = new ProjectWindow(*m_artwork, &m_undo, m_undoManager);
    m_pages->addWidget(m_project);
    m_opening = new ElidingLabel;
    m_opening->setObjectName(QStringLiteral("Opening"));
    m_opening->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(m_opening);
    setCentralWidget(m_pages);

    buildMenus();

    connect(m_artwork.get(), &ArtworkDocument::changed, this, [this](ArtworkDocument::Field field) {
        if (field == ArtworkDocument::Field::project)
            refreshTitle();
        // The file's project has arrived.
        m_pages->setCurrentWidget(m_project);
    });
    connect(m_artwork.get(), &ArtworkDocument::saveFinished, this,
        [this](const QString& path, const std::optional<QString>& error, bool) { finishSave(path, error); });
    refreshTitle();
    makeMemoryAlert();
    if (m_app)
        m_app->track(this);
}

DocumentWindow::~DocumentWindow()
{
    // The menus stop reading the editors, and the editors go before the
    // document they write into (the undo stack, a member, goes after them).
    delete m_commands;
    delete m_pages;
}

PartEditors& DocumentWindow::partEditors()
{
    return m_project->partEditors();
}

void DocumentWindow::buildMenus()
{
    m_commands = new EditorCommands(
        [this] {
            return EditorCommands::Focus { m_project->focusedEditor(), m_project->focusedMapEditor(),
                m_project->focusedMapView() };
        },
        this);
    setMenuBar(new WindowMenuBar);
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    if (m_app) {
        file->addAction(QStringLiteral("New"), QKeySequence::New, m_app, &PixmoorApp::newWindow);
        file->addAction(QStringLiteral("Import Image…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), m_app,
                [app = m_app.data()] { openImportWindow(app); })
            ->setObjectName(QStringLiteral("Import Image"));
        file->addAction(QStringLiteral("Open…"), QKeySequence::Open, m_app, [this] { m_app->openWithDialog(this); });
        m_app->addRecentMenu(file);
        file->addSeparator();
    }
    file->addAction(QStringLiteral("Close"), QKeySequence::Close, this, &QWidget::close);
    file->addAction(QStringLiteral("Save"), QKeySequence::Save, this, &DocumentWindow::save);
    // The platform's standard Save As key is empty here: name it.
    file->addAction(
        QStringLiteral("Save As…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this, &DocumentWindow::saveAs);
    QAction* revert = file->addAction(QStringLiteral("Revert to Saved"), this, &DocumentWindow::askToRevert);
    file->addSeparator();
    m_commands->addExportItems(file);
    // Not while a save runs: the file is being replaced.
    connect(file, &QMenu::aboutToShow, this,
        [this, revert] { revert->setEnabled(!m_path.isEmpty() && isEdited() && !isSaving()); });
    if (m_app) {
        file->addSeparator();
        file->addAction(QStringLiteral("Quit"), QKeySequence::Quit, m_app, &PixmoorApp::quit);
    }

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    m_commands->addEditItems(edit);
    // The Document Setup step is the window's, not an editor's: Undo reaches it
    // when it is next.
    m_commands->setWindowUndo(
        [this] { return m_undo.canUndo() && m_undo.undoText() == QLatin1String(EditorModel::documentSetupAction); },
        [this] { m_undo.undo(); });
    // The items name the step they undo or redo, as the history names it.
    m_commands->setStepNames([this](bool redoing) { return redoing ? m_undo.redoText() : m_undo.undoText(); });
    connect(&m_undo, &QUndoStack::indexChanged, m_commands, &EditorCommands::refresh);
    connect(&m_undo, &QUndoStack::undoTextChanged, m_commands, &EditorCommands::refresh);
    connect(&m_undo, &QUndoStack::redoTextChanged, m_commands, &EditorCommands::refresh);
    m_commands->addMenus(menuBar());
    addSidebarItem();
    addSaveIndicator();
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("Pixmoor Help"), this,
            [this] {
                // In the user's browser, or whatever opens local pages here.
                const std::optional<QUrl> manual = ArtworkDocument::manualURL();
                if (!manual || !QDesktopServices::openUrl(*manual)) {
                    const auto [text, detail] = manualAlert(manual);
                    showAlert(text, detail);
                }
            })
        ->setObjectName(QStringLiteral("Pixmoor Help"));
}

bool DocumentWindow::isEdited() const
{
    return !(m_artwork->project() == m_savedProject);
}

QString DocumentWindow::displayName() const
{
    return m_path.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(m_path).fileName();
}

void DocumentWindow::refreshTitle()
{
    setWindowTitle(elided::title(displayName()) + QStringLiteral("[*]"));
    setWindowFilePath(m_path);
    setWindowModified(isEdited());
}

void DocumentWindow::showOpening()
{
    m_opening->setText(QStringLiteral("Opening “%1”…").arg(displayName()));
    m_pages->setCurrentWidget(m_opening);
}

void DocumentWindow::setFile(const QString& path)
{
    m_path = QFileInfo(path).absoluteFilePath();
    m_savedProject = m_artwork->project();
    rememberDiskState();
    refreshTitle();
}

void DocumentWindow::rememberDiskState()
{
    const QFileInfo info(m_path);
    m_diskModified = info.exists() ? info.lastModified() : QDateTime();
    m_diskSize = info.exists() ? info.size() : -1;
}

bool DocumentWindow::changedOnDisk() const
{
    const QFileInfo info(m_path);
    if (!info.exists())
        return m_diskSize >= 0;
    return info.lastModified() != m_diskModified || info.size() != m_diskSize;
}

// ---- Set-up ---------------------------------------------------------------------

void DocumentWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // (Its size keeper has fitted it into its screen.) Once the window is on
    // screen, so that the sheet opens over it: a window system that places
    // the window itself (a window manager's placement) has moved it by the
    // time it exposes it, so the sheet's first frame is where it stays.
    QWindow* handle = windowHandle();
    if (!handle || handle->isExposed()) {
        QTimer::singleShot(0, this, &DocumentWindow::consumeSetup);
        return;
    }
    auto* exposed = new ExposeWatch(handle, this, [this] { consumeSetup(); });
    handle->installEventFilter(exposed);
}

void DocumentWindow::consumeSetup()
{
    const auto setup = m_artwork->setup();
    m_artwork->setSetup(std::nullopt);
    if (setup == DocumentSetup::importImage) {
        startImageImport(*this);
        return;
    }
    if (setup != DocumentSetup::configure)
        return;
    m_sheet
        = NewDocumentSheet::openOnStoredChoice([this](const NewDocumentChoice& choice) { finishSetup(choice); }, this);
}

void DocumentWindow::finishSetup(const NewDocumentChoice& choice)
{
    QSettings settings;
    choice.save(settings);
    applySetup(documentFor(choice), SetupContent::blank);
}

void DocumentWindow::applySetup(const PixelDocument& document, SetupContent content)
{
    // A blank new document is unedited until something is painted: it
    // replaces an unedited one as the state that needs no saving, and its
    // undo brings the earlier one back as such. An imported picture is work
    // the user would lose, so it needs saving like any edit.
    const bool unedited = content == SetupContent::blank && !isEdited();
    Project previous = m_artwork->project();
    m_artwork->setUp(document);
    std::function<void()> undone;
    if (unedited) {
        m_savedProject = m_artwork->project();
        undone = [this, previous] {
            m_savedProject = previous;
            refreshTitle();
        };
    }
    refreshTitle();
    m_undo.push(new SetupCommand(m_artwork.get(), std::move(previous), std::move(undone)));
}

// ---- Saving ---------------------------------------------------------------------

void DocumentWindow::save()
{
    if (isSaving()) {
        // The file changes on disk as it is written: no question about that.
        if (!m_queuedSave)
            m_queuedSave = m_savingPath;
        return;
    }
    if (m_path.isEmpty()) {
        saveAs();
        return;
    }
    if (changedOnDisk()) {
        QMessageBox question(
            QMessageBox::Warning, QStringLiteral("Save"), QString(), QMessageBox::Save | QMessageBox::Cancel, this);
        setAlertText(&question,
            QStringLiteral("The file “%1” has been changed by another program since it was opened or saved.")
                .arg(displayName()));
        question.setDefaultButton(QMessageBox::Cancel);
        if (question.exec() != QMessageBox::Save) {
            abandonClose();
            return;
        }
    }
    startSave(m_path);
}

void DocumentWindow::saveAs()
{
    QString filter = saveFilters().front();
    const QString suggested = m_path.isEmpty()
        ? QDir(dialogFolder(this))
              .filePath(QStringLiteral("Untitled.%1").arg(QString::fromLatin1(projectFileExtension)))
        : m_path;
    QFileDialog dialog(this, QStringLiteral("Save As"), suggested, saveFilters().join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectNameFilter(filter);
    const QStringList chosen = runFileDialog(dialog);
    if (chosen.isEmpty()) {
        abandonClose();
        return;
    }
    QString path = chosen.front();
    filter = dialog.selectedNameFilter();
    if (QFileInfo(path).suffix().isEmpty())
        path += filter == saveFilters().front() ? QStringLiteral(".%1").arg(QString::fromLatin1(projectFileExtension))
                                                : QStringLiteral(".png");
    saveTo(path);
}

void DocumentWindow::saveTo(const QString& path)
{
    if (!confirmSave(this, m_artwork->project(), DocumentContentType::forPath(path))) {
        abandonClose();
        return;
    }
    startSave(QFileInfo(path).absoluteFilePath());
}

void DocumentWindow::startSave(const QString& path)
{
    if (isSaving()) {
        m_queuedSave = path;
        return;
    }
    // What can run out of memory comes before anything of the window
    // changes: the copy of the project (a vector of every part and map) and
    // the writer's thread. Without them nothing is started, and the save is
    // refused as one that runs out while writing.
    std::optional<Project> snapshot;
    try {
        snapshot = m_artwork->snapshot();
        m_artwork->save(path, DocumentContentType::forPath(path), &m_undo);
    } catch (const std::bad_alloc&) {
        refuseSave(path);
        return;
    } catch (const std::length_error&) {
        refuseSave(path);
        return;
    }
    m_savingProject = std::move(snapshot);
    m_savingPath = path;
    // Only what the window shows is left: without memory for it the file is
    // still written, and its end shows as any does.
    try {
        m_saveIndicator->showSaving(QFileInfo(path).fileName(), m_closeAfterSave);
    } catch (const std::bad_alloc&) {
    }
}

void DocumentWindow::refuseSave(const QString& path)
{
    abandonClose();
    try {
        const AlertMemory memory;
        const QString error = description(DocumentWriteError { ProjectError::outOfMemory() });
        showAlert(QStringLiteral("The document “%1” could not be saved.").arg(QFileInfo(path).fileName()), error);
        emit saved(error);
    } catch (const std::bad_alloc&) {
        // Nothing that allocates: not even a message's formatting.
        std::fputs("Pixmoor: a document could not be saved, and memory ran out for its alert\n", stderr);
    }
}

void DocumentWindow::finishSave(const QString& path, const std::optional<QString>& error)
{
    const std::optional<Project> written = std::move(m_savingProject);
    m_savingProject.reset();
    const std::optional<QString> queued = std::exchange(m_queuedSave, std::nullopt);
    if (error) {
        m_saveIndicator->clear();
        abandonClose();
        showAlert(QStringLiteral("The document “%1” could not be saved.").arg(QFileInfo(path).fileName()), *error);
        emit saved(error);
        return;
    }
    m_path = path;
    // A PNG holds the first part alone: while the window holds more than the
    // file does, it stays edited, so that closing it asks.
    if (written)
        m_savedProject = DocumentContentType::forPath(path).conformsToPNG() ? pngContent(*written) : *written;
    rememberDiskState();
    refreshTitle();
    if (m_app)
        m_app->addRecentFile(path);
    m_saveIndicator->showSaved(QFileInfo(path).fileName());
    emit saved(std::nullopt);
    if (queued && (isEdited() || *queued != path)) {
        startSave(*queued);
        return;
    }
    if (!std::exchange(m_closeAfterSave, false))
        return;
    if (isEdited()) {
        // Edited while the file was written: the question is about those
        // changes alone.
        askToClose();
        return;
    }
    m_closeConfirmed = true;
    close();
}

void DocumentWindow::revertToSaved()
{
    if (m_path.isEmpty())
        return;
    m_artwork->open(m_path, [this](std::optional<QString> error) {
        if (error) {
            showAlert(QStringLiteral("The document “%1” could not be read.").arg(displayName()), *error);
            return;
        }
        m_undo.clear();
        setFile(m_path);
    });
}

// A one-part project opens with the sidebar collapsed, and with it the Add
// Part and Add Map buttons; this item brings it back without having to find
// the split handle at the window's edge.
void DocumentWindow::addSidebarItem()
{
    QMenu* view = nullptr;
    for (QAction* item : menuBar()->actions())
        if (item->menu() && item->menu()->title() == QLatin1String("&View"))
            view = item->menu();
    if (!view)
        return;
    view->addSeparator();
    QAction* sidebar = view->addAction(QStringLiteral("Show Sidebar"), QKeySequence(Qt::Key_F9), this,
        [this] { m_project->setSidebarShown(!m_project->sidebarShown()); });
    sidebar->setObjectName(QStringLiteral("Toggle Sidebar"));
    connect(view, &QMenu::aboutToShow, sidebar, [this, sidebar] {
        sidebar->setText(m_project->sidebarShown() ? QStringLiteral("Hide Sidebar") : QStringLiteral("Show Sidebar"));
    });
    // Also reachable when the user has taken every item off the bar, which
    // then hides, and with it its context menu.
    QAction* customize = view->addAction(QStringLiteral("Customize Toolbar…"), this, [this] {
        if (EditorToolbar* toolbar = EditorToolbar::shown(this))
            toolbar->customize();
    });
    customize->setObjectName(QStringLiteral("Customize Toolbar"));
    connect(view, &QMenu::aboutToShow, customize,
        [this, customize] { customize->setEnabled(EditorToolbar::shown(this) != nullptr); });
}

// A save of a big project takes seconds: the corner of the menu bar says
// what is being written, and when it is done. Where the desktop shows the
// menus itself, the window's status bar shows it instead, only while it has
// something to say.
void DocumentWindow::addSaveIndicator()
{
    m_saveIndicator = new SaveIndicator;
    if (!menuBar()->isNativeMenuBar()) {
        menuBar()->setCornerWidget(m_saveIndicator, Qt::TopRightCorner);
        return;
    }
    statusBar()->addPermanentWidget(m_saveIndicator, 1);
    statusBar()->hide();
    connect(m_saveIndicator, &SaveIndicator::changed, this,
        [this] { statusBar()->setVisible(!m_saveIndicator->text().isEmpty()); });
}

// Reverting drops every edit and the undo history with no way back, so the
// menu item asks first; the prompt is window-modal like the close prompt.
void DocumentWindow::askToRevert()
{
    if (m_path.isEmpty() || isSaving())
        return;
    QMessageBox* prompt = makePrompt(this, QStringLiteral("Revert prompt"),
        QStringLiteral("Do you want to revert the document “%1” to the version last saved?").arg(displayName()),
        QStringLiteral("Your changes since then will be lost, and they cannot be undone."));
    QPushButton* revert = addPromptButton(prompt, QStringLiteral("Revert"), QMessageBox::DestructiveRole);
    QPushButton* cancel = addPromptButton(prompt, QStringLiteral("Cancel"), QMessageBox::RejectRole);
    prompt->setDefaultButton(cancel);
    prompt->setEscapeButton(cancel);
    connect(prompt, &QMessageBox::buttonClicked, this, [this, revert](QAbstractButton* button) {
        if (button == revert)
            QTimer::singleShot(0, this, &DocumentWindow::revertToSaved);
    });
    m_prompt = prompt;
    prompt->open();
}

void DocumentWindow::showAlert(const QString& text, const QString& detail)
{
    m_prompt = openAlert(this, QStringLiteral("Alert"), text, detail);
}

void DocumentWindow::makeMemoryAlert()
{
    QMessageBox* alert = makeAlert(this, QStringLiteral("Memory alert"), QStringLiteral("Pixmoor"),
        memoryAlertText(RanOut::command));
    // Kept for the next time once closed.
    alert->setAttribute(Qt::WA_DeleteOnClose, false);
    // Whatever can be done ahead is done now, while there is memory: its
    // text is laid out (a selectable label holds it in a text document), the
    // box polished and sized, and drawn once, which fills the caches of its
    // font's glyphs and of the style's pictures.
    alert->ensurePolished();
    if (QLayout* layout = alert->layout())
        layout->activate();
    alert->adjustSize();
    QImage drawn(alert->size(), QImage::Format_ARGB32_Premultiplied);
    if (!drawn.isNull())
        alert->render(&drawn);
    connect(alert, &QDialog::finished, this, [this] { m_alertMemory.reset(); });
    m_memoryAlert = alert;
    m_memoryAlertSays = RanOut::command;
}

void DocumentWindow::showMemoryAlert(RanOut what)
{
    abandonClose();
    // A save whose end ran out is over all the same.
    if (!isSaving() && m_saveIndicator->isBusy())
        m_saveIndicator->clear();
    if (m_memoryAlert && m_memoryAlert->isVisible() && m_memoryAlertSays == what)
        return;
    // The reserve stays given up while the alert shows: the window goes on
    // drawing (the alert over it included) where the memory that ran out may
    // not yet be free. It is taken again once the alert is closed.
    if (!m_alertMemory)
        m_alertMemory.emplace();
    if (!m_memoryAlert)
        makeMemoryAlert();
    if (m_memoryAlertSays != what) {
        setAlertText(m_memoryAlert, memoryAlertText(what));
        m_memoryAlertSays = what;
    }
    if (!m_memoryAlert->isVisible())
        m_memoryAlert->open();
    m_prompt = m_memoryAlert;
}

// ---- Closing --------------------------------------------------------------------

// A save asked for by the close prompt did not happen: the window stays open.
void DocumentWindow::abandonClose()
{
    if (m_closeAfterSave) {
        m_closeAfterSave = false;
        emit closeCancelled();
    }
}

void DocumentWindow::closeEvent(QCloseEvent* event)
{
    if (isSaving()) {
        // Closing now would make this thread wait for the write: the window
        // closes once the file is written (asking first about changes made
        // since it began), and says so meanwhile.
        event->ignore();
        m_closeAfterSave = true;
        m_saveIndicator->showSaving(QFileInfo(m_savingPath).fileName(), true);
        return;
    }
    if (m_closeConfirmed || !isEdited()) {
        event->accept();
        return;
    }
    event->ignore();
    if (!m_prompt || !m_prompt->isVisible())
        askToClose();
}

// The prompt is window-modal and answers later, so the application keeps
// running (and other windows stay usable) while it is shown.
void DocumentWindow::askToClose()
{
    QMessageBox* prompt = makePrompt(this, QStringLiteral("Close prompt"),
        QStringLiteral("Do you want to save the changes made to the document “%1”?").arg(displayName()),
        QStringLiteral("Your changes will be lost if you don't save them."));
    QPushButton* saveButton = addPromptButton(prompt, QStringLiteral("Save"), QMessageBox::AcceptRole);
    QPushButton* discard = addPromptButton(prompt, QStringLiteral("Don't Save"), QMessageBox::DestructiveRole);
    QPushButton* cancel = addPromptButton(prompt, QStringLiteral("Cancel"), QMessageBox::RejectRole);
    prompt->setDefaultButton(saveButton);
    prompt->setEscapeButton(cancel);
    connect(prompt, &QMessageBox::buttonClicked, this, [this, saveButton, discard](QAbstractButton* button) {
        if (button == discard) {
            m_closeConfirmed = true;
            QTimer::singleShot(0, this, &QWidget::close);
        } else if (button == saveButton) {
            m_closeAfterSave = true;
            QTimer::singleShot(0, this, &DocumentWindow::save);
        } else {
            emit closeCancelled();
        }
    });
    m_prompt = prompt;
    prompt->open();
}

} // namespace pixmoor
