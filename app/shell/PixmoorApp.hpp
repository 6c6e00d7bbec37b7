#pragma once

#include <QApplication>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QMenu;
class QWidget;

Q_DECLARE_LOGGING_CATEGORY(openLog)

namespace pixmoor {

class DocumentWindow;

// The editor's application object. Every event of the GUI thread passes
// through its notify(): the commands of menus, keys and buttons, the results
// that background work posts back, timers and painting. That is where running
// out of memory on the GUI thread (std::bad_alloc, a length_error from a
// container asked to grow past what can be had, or a thread that cannot be
// started for want of memory) ends: it never reaches Qt's event loop, which
// would abort the program and lose every window's unsaved work. The document
// window the event was for (or else the active one) shows the memory alert
// and keeps its document; the event counts as not handled, so a close that
// ran out keeps its window. Work that can tell more than the guard (the
// window's Save, say, which names the file) catches its own and says so
// itself. Events of other threads are told on the standard error only.
class PixmoorApplication : public QApplication {
    Q_OBJECT
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

// What memory ran out doing, as its alert says ("Memory ran out while " ...).
inline constexpr const char* commandInProgress = "carrying out the command";

// What running out of memory on the GUI thread left undone, as the memory
// alert tells it.
enum class RanOut {
    // The command, of which nothing was done: "Memory ran out while carrying
    // out the command." and the advice.
    command,
    // An edit was made, and what shows it afterwards (a map's view and its
    // checks) could not be brought up to date; the view tries again itself.
    refresh,
};

// The memory alert's text for `what`.
QString memoryAlertText(RanOut what);

// What the guard above does once memory has run out on the GUI thread with
// `window` (where there is one) as the window the work was for; it never
// throws. Also for work run outside the event loop (a test calling a slot).
void refuseForMemory(DocumentWindow* window, RanOut what = RanOut::command) noexcept;

// The same for work of `from` (a view in a document window, whose window
// shows the alert): it caught the exception itself to say `what`.
void refuseForMemoryOf(QObject* from, RanOut what) noexcept;

// The application's document system: it makes new untitled windows, opens
// files in windows of their own (raising the window of a file already open),
// keeps the Open Recent list in the settings and quits by closing each window
// in turn, each with its close prompt.
class PixmoorApp : public QObject {
    Q_OBJECT
public:
    static constexpr const char* recentKey = "recentDocuments";
    static constexpr int recentLimit = 10;

    using QObject::QObject;
    ~PixmoorApp() override;

    // The open windows, oldest first.
    std::vector<DocumentWindow*> windows() const;
    // The window showing a file, if one does.
    DocumentWindow* windowFor(const QString& path) const;

    // A new window on a document from the stored New Document choice, showing
    // the New Document sheet.
    DocumentWindow* newWindow();
    // Reads each file off the main thread and shows it in a window of its own
    // once read; a file that cannot be read gets an alert and no window.
    void openFiles(const QStringList& paths);
    void openFile(const QString& path);
    void openWithDialog(QWidget* parent);

    QStringList recentFiles() const;
    void addRecentFile(const QString& path);
    // Adds an "Open Recent" submenu that lists the files afresh each time it opens.
    void addRecentMenu(QMenu* menu);

    // Counts a window among the open ones; every window made with this
    // application calls it.
    void track(DocumentWindow* window);

    // Closes the windows one after another; a window whose prompt is cancelled
    // stops the quit. The application ends with its last window.
    void quit();

signals:
    // A file was read and its window shown.
    void opened(pixmoor::DocumentWindow* window);
    // A file could not be read; `error` is the alert's detail.
    void openFailed(const QString& path, const QString& error);

private:
    void continueQuit();

    std::vector<QPointer<DocumentWindow>> m_windows;
    bool m_quitting = false;
};

} // namespace pixmoor
