#pragma once

#include "app/shell/NewDocumentChoice.hpp"
#include "app/shell/NewDocumentSheet.hpp"
#include "app/shell/PanelSheet.hpp"
#include "app/shell/PartEditors.hpp"
#include "app/shell/PixmoorApp.hpp"
#include "formats/project/Project.hpp"

#include <QDateTime>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QUndoStack>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QStackedWidget;

namespace pixmoor {

class ArtworkDocument;
class DocumentWindow;
class EditorCommands;
class PixmoorApp;
class ProjectWindow;
class SaveIndicator;
class UndoManager;

// The first document of a new window: blank in the choice's format, with the
// choice's palette and, when it asks for it, the default ULA+ palette.
PixelDocument documentFor(const NewDocumentChoice& choice);
// The alert of Help when the manual cannot be shown, its text and detail:
// `manual` is the installed manual that no program could show, none when it
// is not installed.
std::pair<QString, QString> manualAlert(const std::optional<QUrl>& manual);
// The document of a new window, made from the stored choice. A window for a
// file gets no set-up (the file's project replaces it); an untitled one shows
// the New Document sheet first.
std::unique_ptr<ArtworkDocument> makeForNewWindow(bool forFile);
// File > "Import Image…": a new window on a document made from the stored
// choice, which starts by asking for a picture to import. The stored choice
// is not changed, nor any open document.
DocumentWindow* openImportWindow(PixmoorApp* app);

// One document's window: its ArtworkDocument and undo stack, the set-up flow of
// a new document, the title with the modified mark, saving and the close
// prompt. Its content is the project window: the sidebar of parts and maps and
// the editor of the selected one.
class DocumentWindow : public QMainWindow {
    Q_OBJECT
public:
    // Takes the document over. `app` supplies New, Open and Quit; without one
    // those menu items are absent.
    DocumentWindow(std::unique_ptr<ArtworkDocument> artwork, PixmoorApp* app = nullptr, QWidget* parent = nullptr);
    ~DocumentWindow() override;

    ArtworkDocument& artwork() const { return *m_artwork; }
    QUndoStack& undoStack() { return m_undo; }
    // The window's undo history as the editor models see it.
    UndoManager& undoManager() const { return *m_undoManager; }
    ProjectWindow& projectWindow() const { return *m_project; }
    // The window's menu commands that act on its editors.
    EditorCommands& commands() const { return *m_commands; }
    PartEditors& partEditors();
    // The file the document was read from or last saved to; empty while untitled.
    const QString& filePath() const { return m_path; }
    // Whether the project differs from the one in the file (or the one made for
    // an untitled window).
    bool isEdited() const;
    // The name in the title: the file's name, or "Untitled".
    QString displayName() const;

    // The New Document sheet of the set-up, while it is open.
    NewDocumentSheet* setupSheet() const { return m_sheet; }
    // The close prompt or the last alert, while shown.
    QMessageBox* prompt() const { return m_prompt; }
    // Whether a save is being written. Closing the window meanwhile waits for
    // it, then asks only about changes made since it began.
    bool isSaving() const { return m_savingProject.has_value(); }
    // What the window shows of a running or finished save.
    SaveIndicator& saveIndicator() const { return *m_saveIndicator; }

    // Shows that the file is still being read; the document's first change
    // replaces it.
    void showOpening();
    // Marks the document as the one in `path` (just read from it).
    void setFile(const QString& path);

    // Saving. `save` writes to the document's file (asking first when the file
    // changed on disk since it was read or saved) or, while untitled, asks for
    // a file; `saveTo` writes to the given file, its type taken from its name.
    // The file is written off the GUI thread; a save asked for while one runs
    // is written after it, with what was edited meanwhile.
    void save();
    void saveAs();
    void saveTo(const QString& path);
    // Memory ran out on the GUI thread in work for this window (the guard of
    // PixmoorApplication::notify says so here): the alert tells it, once while
    // shown however often the same work runs out again, and a close or a
    // quit waiting on a save waits no longer, and a save whose end ran out
    // no longer shows as running. The document is left as the work left it:
    // the project's operations each put a whole new value in place, so it is
    // the project from before the operation or the one after it. The alert
    // is made with the window, so that showing it needs hardly any memory;
    // it says `what` was left undone.
    void showMemoryAlert(RanOut what = RanOut::command);
    // The memory alert, shown or not.
    QMessageBox* memoryAlert() const { return m_memoryAlert; }

    // Reads the file again, dropping every edit and the undo history.
    void revertToSaved();
    // File > "Revert to Saved": asks first, then reverts.
    void askToRevert();

    // What a set-up step puts in the window: a blank document of the New
    // Document sheet, or content the user brought (an imported picture).
    enum class SetupContent { blank, content };
    // The set-up step of a new window: the project becomes a one-part project
    // for `document`, undoable once as "Document Setup". Content marks the
    // window edited; a blank document over an unedited one does not.
    void applySetup(const PixelDocument& document, SetupContent content = SetupContent::content);
    // Create of the set-up sheet: stores the choice and applies its document.
    void finishSetup(const NewDocumentChoice& choice);

signals:
    // A save ended; `error` holds the alert's detail when it failed.
    void saved(const std::optional<QString>& error);
    // The user cancelled the close prompt (so a quit stops here).
    void closeCancelled();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void addSidebarItem();
    void addSaveIndicator();
    void consumeSetup();
    void refreshTitle();
    void startSave(const QString& path);
    void finishSave(const QString& path, const std::optional<QString>& error);
    void askToClose();
    void abandonClose();
    // Makes the memory alert, hidden and ready to show.
    void makeMemoryAlert();
    void rememberDiskState();
    bool changedOnDisk() const;
    void showAlert(const QString& text, const QString& detail);
    // No memory to start a save: nothing started, the alert says so.
    void refuseSave(const QString& path);

    std::unique_ptr<ArtworkDocument> m_artwork;
    QPointer<PixmoorApp> m_app;
    QUndoStack m_undo;
    UndoManager* m_undoManager = nullptr;
    QString m_path;
    // The project as it stands in the file, for the modified mark; the
    // project values share their frames, so comparing is cheap.
    Project m_savedProject;
    // The project being written and where, while a save runs.
    std::optional<Project> m_savingProject;
    QString m_savingPath;
    // Where to save again once the running save ends.
    std::optional<QString> m_queuedSave;
    QDateTime m_diskModified;
    qint64 m_diskSize = -1;
    bool m_shownOnce = false;
    // Close once the running save has ended (after the close prompt's Save,
    // or a close asked for while a save ran).
    bool m_closeAfterSave = false;
    bool m_closeConfirmed = false;

    QPointer<NewDocumentSheet> m_sheet;
    QPointer<QMessageBox> m_prompt;
    QPointer<QMessageBox> m_memoryAlert;
    RanOut m_memoryAlertSays = RanOut::command;
    // Held while the memory alert shows.
    std::optional<AlertMemory> m_alertMemory;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_opening = nullptr;
    ProjectWindow* m_project = nullptr;
    EditorCommands* m_commands = nullptr;
    SaveIndicator* m_saveIndicator = nullptr;
};

} // namespace pixmoor
