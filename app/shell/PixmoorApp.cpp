#include "app/shell/PixmoorApp.hpp"

#include "app/controls/FileDialogs.hpp"
#include "app/look/AlertText.hpp"
#include "app/look/ElidedText.hpp"
#include "app/look/SheetPlacer.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/PanelSheet.hpp"
#include "document/MemoryRefusal.hpp"
#include "formats/files/DocumentFile.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>

Q_LOGGING_CATEGORY(openLog, "net.quenfold.pixmoor.open")

namespace pixmoor {

namespace {

// Paths compare by their canonical form, so that a file reached by two names
// opens once.
QString canonical(const QString& path)
{
    const QFileInfo info(path);
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? info.absoluteFilePath() : resolved;
}

int64_t frameCount(const Project& project)
{
    int64_t frames = 0;
    for (const ProjectPart& part : project.parts())
        for (const Asset& asset : part.document.assets)
            frames += int64_t(asset.frames.size());
    return frames;
}

// The document window `object` belongs to: its own, or the one its sheet,
// menu, action or control stands in.
DocumentWindow* documentWindowOf(QObject* object)
{
    for (; object; object = object->parent())
        if (auto* window = qobject_cast<DocumentWindow*>(object))
            return window;
    return nullptr;
}

DocumentWindow* activeDocumentWindow()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        if (DocumentWindow* window = documentWindowOf(popup))
            return window;
    return documentWindowOf(QApplication::activeWindow());
}

// A thread that cannot be started for want of memory for its stack.
bool isMemoryError(const std::system_error& error)
{
    return error.code() == std::errc::resource_unavailable_try_again || error.code() == std::errc::not_enough_memory;
}

bool onGUIThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

bool PixmoorApplication::notify(QObject* receiver, QEvent* event)
{
    // The window is found before the event is handled, as what handles it
    // may delete the receiver; the window itself goes only later (deleted
    // once its close has returned), and the pointer says so.
    QPointer<DocumentWindow> window;
    try {
        if (onGUIThread())
            window = documentWindowOf(receiver);
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    } catch (const std::system_error& error) {
        if (!isMemoryError(error))
            throw;
    }
    // Not done: a close that ran out keeps its window, a key or a click
    // counts as not taken.
    event->ignore();
    if (onGUIThread())
        refuseForMemory(window);
    else
        std::fputs("Pixmoor: memory ran out in work of a background thread, which was left undone\n", stderr);
    return false;
}

QString memoryAlertText(RanOut what)
{
    switch (what) {
    case RanOut::refresh:
        return QStringLiteral("The edit was made, but memory ran out while updating the map’s view and checks. "
                              "They are updated as soon as memory is free: close other documents or programs.");
    case RanOut::command: break;
    }
    return QString::fromStdString(memoryRanOut(commandInProgress));
}

void refuseForMemory(DocumentWindow* window, RanOut what) noexcept
{
    try {
        if (!window)
            window = activeDocumentWindow();
        if (window) {
            window->showMemoryAlert(what);
            return;
        }
        // No window to speak for: an alert of its own, one at a time.
        static QPointer<QMessageBox> shown;
        if (shown && shown->isVisible())
            return;
        const AlertMemory memory;
        shown = makeAlert(nullptr, QStringLiteral("Alert"), QStringLiteral("Pixmoor"), memoryAlertText(what));
        shown->open();
    } catch (...) {
        // Nothing that allocates: not even a message's formatting.
        std::fputs("Pixmoor: memory ran out, and again for its alert\n", stderr);
    }
}

void refuseForMemoryOf(QObject* from, RanOut what) noexcept
{
    refuseForMemory(documentWindowOf(from), what);
}

PixmoorApp::~PixmoorApp() = default;

std::vector<DocumentWindow*> PixmoorApp::windows() const
{
    std::vector<DocumentWindow*> open;
    for (const auto& window : m_windows)
        if (window)
            open.push_back(window);
    return open;
}

DocumentWindow* PixmoorApp::windowFor(const QString& path) const
{
    const QString wanted = canonical(path);
    for (DocumentWindow* window : windows())
        if (!window->filePath().isEmpty() && canonical(window->filePath()) == wanted)
            return window;
    return nullptr;
}

void PixmoorApp::track(DocumentWindow* window)
{
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), nullptr), m_windows.end());
    m_windows.emplace_back(window);
    connect(window, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, &PixmoorApp::continueQuit); });
    connect(window, &DocumentWindow::closeCancelled, this, [this] { m_quitting = false; });
}

DocumentWindow* PixmoorApp::newWindow()
{
    auto* window = new DocumentWindow(makeForNewWindow(false), this);
    window->show();
    return window;
}

void PixmoorApp::openFiles(const QStringList& paths)
{
    for (const QString& path : paths)
        openFile(path);
}

void PixmoorApp::openFile(const QString& path)
{
    if (DocumentWindow* open = windowFor(path)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    DocumentWindow* window = nullptr;
    try {
        window = new DocumentWindow(makeForNewWindow(true), this);
    } catch (const std::bad_alloc&) {
        // No memory for the window itself: refused as opening out of memory is.
        emit openFailed(QFileInfo(path).absoluteFilePath(),
            QString::fromStdString(memoryRanOut(ArtworkDocument::openingTheDocument)));
        return;
    }
    // Known by its file from the start, so that opening it again meanwhile
    // finds it rather than reading it twice.
    window->setFile(path);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The window shows at once and fills in when the file has been read off
    // the main thread, however big the file.
    window->showOpening();
    window->show();
    QTimer::singleShot(0, window, [absolute, clock] {
        qCInfo(openLog, "Window for %s shown in %lld ms", qUtf8Printable(absolute),
            static_cast<long long>(clock.elapsed()));
    });
    window->artwork().open(absolute, [this, window, absolute, clock](std::optional<QString> error) {
        if (error) {
            // The window goes and the failure is told before anything that
            // needs memory: when the error is that memory ran out, the alert
            // may find none left, and the refusal stands without it.
            window->hide();
            window->deleteLater();
            emit openFailed(absolute, *error);
            const QString title
                = QStringLiteral("The document “%1” could not be opened.").arg(QFileInfo(absolute).fileName());
            try {
                const AlertMemory memory;
                // A file that cannot be read leaves the recent list.
                QStringList recent = recentFiles();
                recent.removeAll(absolute);
                QSettings().setValue(QString::fromLatin1(recentKey), recent);
                auto* alert
                    = new QMessageBox(QMessageBox::Warning, QStringLiteral("Pixmoor"), QString(), QMessageBox::Ok);
                setAlertText(alert, title, *error);
                alert->setAttribute(Qt::WA_DeleteOnClose);
                // No window behind it: centred on the screen, with its frame.
                makeSheet(alert);
                alert->open();
            } catch (const std::bad_alloc&) {
                // Nothing that allocates: not even a message's formatting.
                std::fputs("Pixmoor: a document could not be opened, and memory ran out for its alert\n", stderr);
            }
            return;
        }
        window->setFile(absolute);
        addRecentFile(absolute);
        // Once the window has been laid out and drawn.
        QTimer::singleShot(0, window, [this, window, absolute, clock] {
            const Project& project = window->artwork().project();
            const CanvasFormat& format = project.parts().front().document.format;
            qCInfo(openLog, "Opened %s (%lld parts, first %lldx%lld %s, %lld frames) in %lld ms",
                qUtf8Printable(absolute), static_cast<long long>(project.parts().size()),
                static_cast<long long>(format.width), static_cast<long long>(format.height),
                std::string(format.mode.rawValue()).c_str(), static_cast<long long>(frameCount(project)),
                static_cast<long long>(clock.elapsed()));
            emit opened(window);
        });
    });
}

void PixmoorApp::openWithDialog(QWidget* parent)
{
    QFileDialog dialog(parent, QStringLiteral("Open"), dialogFolder(parent),
        QStringLiteral("Pixmoor documents (*.%1 *.png);;Pixmoor projects (*.%1);;PNG documents (*.png);;All files (*)")
            .arg(QString::fromLatin1(projectFileExtension)));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    openFiles(runFileDialog(dialog));
}

QStringList PixmoorApp::recentFiles() const
{
    return QSettings().value(QString::fromLatin1(recentKey)).toStringList();
}

void PixmoorApp::addRecentFile(const QString& path)
{
    QStringList recent = recentFiles();
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > recentLimit)
        recent.removeLast();
    QSettings().setValue(QString::fromLatin1(recentKey), recent);
}

void PixmoorApp::addRecentMenu(QMenu* menu)
{
    QMenu* recentMenu = menu->addMenu(QStringLiteral("Open Recent"));
    // Each item names its file; its tooltip gives the whole path.
    recentMenu->setToolTipsVisible(true);
    connect(recentMenu, &QMenu::aboutToShow, this, [this, recentMenu] {
        recentMenu->clear();
        const QStringList recent = recentFiles();
        for (const QString& path : recent)
            recentMenu->addAction(elided::menuText(QFileInfo(path).fileName()), this, [this, path] { openFile(path); })
                ->setToolTip(elided::toolTip(path));
        recentMenu->addSeparator();
        QAction* clear = recentMenu->addAction(
            QStringLiteral("Clear Menu"), this, [] { QSettings().remove(QString::fromLatin1(recentKey)); });
        clear->setEnabled(!recent.isEmpty());
    });
}

void PixmoorApp::quit()
{
    m_quitting = true;
    continueQuit();
}

void PixmoorApp::continueQuit()
{
    if (!m_quitting)
        return;
    const auto open = windows();
    const auto next
        = std::find_if(open.begin(), open.end(), [](DocumentWindow* window) { return window->isVisible(); });
    if (next == open.end()) {
        m_quitting = false;
        QApplication::quit();
        return;
    }
    // A window that closes goes away and brings the quit back here; one that
    // asks first does so when the user has answered.
    (*next)->close();
}

} // namespace pixmoor
