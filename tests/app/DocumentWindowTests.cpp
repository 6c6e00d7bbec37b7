#include "BlankParts.hpp"
#include "EventCeiling.hpp"
#include "PostedEvents.hpp"
#include "app/AppTestSupport.hpp"
#include "app/SheetPlacement.hpp"
#include "app/WindowFixture.hpp"
#include "app/canvas/CanvasView.hpp"
#include "app/controls/FileDialogs.hpp"
#include "app/controls/SidePanel.hpp"
#include "app/panels/ImageImportFlow.hpp"
#include "app/panels/ImageImportSheet.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/CustomizeToolbarDialog.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/EditorCommands.hpp"
#include "app/shell/EditorToolbar.hpp"
#include "app/shell/PixmoorApp.hpp"
#include "app/shell/ProjectWindow.hpp"
#include "app/shell/ToolOptionsGroup.hpp"
#include "app/shell/ToolbarArrangement.hpp"
#include "editor/EditorModel.hpp"
#include "formats/png/PixmoorPNG.hpp"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace pixmoor {
namespace {

// Every test starts with nothing stored and no window left over.
class DocumentWindowTest : public support::WindowFixture, public ::testing::Test {
protected:
    static QAction* action(QWidget& window, const QString& text)
    {
        for (QAction* found : window.findChildren<QAction*>())
            if (found->text() == text)
                return found;
        return nullptr;
    }

    // Answers the next modal dialog of type Dialog once it is up: `answer`
    // reads and closes it. A modal dialog runs its own event loop, so the
    // answer comes from a timer that looks for it.
    template <typename Dialog, typename Answer> static void answerModal(QObject* owner, Answer answer)
    {
        auto* poll = new QTimer(owner);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
            if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
                poll->stop();
                poll->deleteLater();
                answer(dialog);
            }
        });
        poll->start(10);
    }

    // A Document Setup made as a user makes it: a small picture imported
    // through File ▸ Import Image… (its chooser and its sheet) into a window
    // of its own, or a New Document sheet's Create. The window set up, and in
    // `before` its project before the setup; null if a step never came.
    DocumentWindow* setUpAsAUserDoes(bool importing, std::optional<Project>* before = nullptr)
    {
        if (!importing) {
            DocumentWindow* window = m_app.newWindow();
            if (!waitFor([&] { return window->setupSheet() && window->setupSheet()->isVisible(); }))
                return nullptr;
            if (before)
                *before = window->artwork().project();
            support::createNextDocument(*window->setupSheet(), TargetMode::next320);
            return window;
        }
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString file = path("Picture.png");
        if (!picture.save(file))
            return nullptr;
        auto* first = newWindow();
        action(*first, QStringLiteral("Import Image…"))->trigger();
        DocumentWindow* window = m_app.windows().back();
        if (window == first)
            return nullptr;
        if (before)
            *before = window->artwork().project();
        QFileDialog* chooser = nullptr;
        if (!waitFor([&] { return (chooser = window->findChild<QFileDialog*>()) && chooser->isVisible(); }))
            return nullptr;
        // Typed into the chooser's name field, then Return, as a user would.
        auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name)
            return nullptr;
        name->setFocus();
        QTest::keyClicks(name, file);
        QTest::keyClick(name, Qt::Key_Return);
        QPointer<ImageImportSheet> sheet;
        if (!waitFor([&] { return (sheet = window->findChild<ImageImportSheet*>()) && sheet->isVisible(); }))
            return nullptr;
        auto* confirm = sheet->findChild<QPushButton*>(QStringLiteral("Import confirm"));
        if (!confirm || !waitFor([&] { return confirm->isEnabled(); }))
            return nullptr;
        QTest::mouseClick(confirm, Qt::LeftButton);
        if (!waitFor([&] { return !sheet || !sheet->isVisible(); }))
            return nullptr;
        return window;
    }

    static QMenu* viewMenu(DocumentWindow& window)
    {
        for (QAction* item : window.menuBar()->actions())
            if (item->menu() && item->menu()->title() == QStringLiteral("&View"))
                return item->menu();
        return nullptr;
    }
};

NewDocumentChoice storedNextChoice()
{
    NewDocumentChoice choice;
    choice.format = CanvasFormat(TargetMode::next320, 320, 256, true);
    choice.machine = Machine::next;
    return choice;
}

TEST_F(DocumentWindowTest, NewWindowShowsTheSheetWithTheStoredChoice)
{
    QSettings settings;
    storedNextChoice().save(settings);
    DocumentWindow* window = m_app.newWindow();
    // The document is made from the stored choice before the sheet shows.
    EXPECT_EQ(window->artwork().project().parts().front().document.format.mode, TargetMode::next320);
    ASSERT_TRUE(waitFor([&] { return window->setupSheet() && window->setupSheet()->isVisible(); }));
    EXPECT_EQ(window->setupSheet()->choice(), storedNextChoice());
    EXPECT_EQ(window->setupSheet()->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(window->artwork().setup());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Untitled[*]"));
    EXPECT_FALSE(window->isWindowModified());
}

TEST_F(DocumentWindowTest, CreateStoresTheChoiceAndIsUndoneOnceAsDocumentSetup)
{
    DocumentWindow* window = m_app.newWindow();
    ASSERT_TRUE(waitFor([&] { return window->setupSheet() && window->setupSheet()->isVisible(); }));
    const Project before = window->artwork().project();
    const QUuid beforeID = window->artwork().partIDs().front();
    const auto oldEditor = window->partEditors().editor(beforeID, window->artwork());

    NewDocumentSheet* sheet = window->setupSheet();
    support::createNextDocument(*sheet, TargetMode::next320);

    // The choice is the next default; the project is one part in the new mode.
    QSettings settings;
    const NewDocumentChoice stored = NewDocumentChoice::load(settings);
    EXPECT_EQ(stored.machine, Machine::next);
    EXPECT_EQ(stored.format.mode, TargetMode::next320);
    EXPECT_EQ(window->artwork().project().parts().front().document.format.mode, TargetMode::next320);
    ASSERT_EQ(window->artwork().project().parts().size(), 1u);
    EXPECT_EQ(window->undoStack().undoText(), QStringLiteral("Document Setup"));
    // Nothing is painted yet: the new document is as unedited as the one it replaced.
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Untitled[*]"));
    // The editors of the old load are gone.
    const QUuid newID = window->artwork().partIDs().front();
    EXPECT_NE(window->partEditors().editor(newID, window->artwork()), oldEditor);
    const auto setUpEditor = window->partEditors().editor(newID, window->artwork());
    EXPECT_EQ(window->partEditors().editor(newID, window->artwork()), setUpEditor);

    // Undo through the Edit menu puts the old project back; there is no redo
    // and the stored choice stays.
    action(*window, QStringLiteral("Undo Document Setup"))->trigger();
    EXPECT_EQ(window->artwork().project(), before);
    EXPECT_NE(window->artwork().partIDs().front(), beforeID);
    EXPECT_FALSE(window->undoStack().canUndo());
    EXPECT_FALSE(window->undoStack().canRedo());
    EXPECT_EQ(NewDocumentChoice::load(settings), stored);
    EXPECT_NE(window->partEditors().editor(window->artwork().partIDs().front(), window->artwork()), setUpEditor);
    EXPECT_FALSE(window->isWindowModified());
}

class DocumentSetupUndo : public DocumentWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    static QToolButton* panelUndo(DocumentWindow& window)
    {
        for (const SidePanel* panel : window.findChildren<SidePanel*>())
            if (panel->isVisible())
                return panel->viewButton(ViewButton::undo);
        return nullptr;
    }
};

// The side panel's Undo is the editor's: it neither undoes the window's
// "Document Setup" nor counts it, so one click next to the canvas never
// throws away an import or a new document. Edit ▸ Undo names the setup and
// undoes it once, with nothing to redo.
TEST_P(DocumentSetupUndo, SidePanelUndoLeavesItAndEditUndoUndoesItOnce)
{
    QSettings settings;
    storedNextChoice().save(settings);
    std::optional<Project> before;
    DocumentWindow* window = setUpAsAUserDoes(GetParam(), &before);
    ASSERT_NE(window, nullptr);
    flushPostedEvents();
    ASSERT_EQ(window->undoStack().undoText(), QStringLiteral("Document Setup"));
    const Project setUp = window->artwork().project();
    const int steps = window->undoStack().count();

    QToolButton* undo = panelUndo(*window);
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->isEnabled());
    testing::saveScreenShot(
        QString::fromLatin1(GetParam() ? "side-panel-after-import" : "side-panel-after-new-document"));
    // Clicked all the same (a disabled button takes no click; the rule is the
    // editor's, so it is asked directly too).
    QTest::mouseClick(undo, Qt::LeftButton);
    window->projectWindow().focusedEditor()->undo();
    flushPostedEvents();
    EXPECT_EQ(window->artwork().project(), setUp);
    EXPECT_EQ(window->undoStack().count(), steps);
    EXPECT_EQ(window->undoStack().undoText(), QStringLiteral("Document Setup"));

    // Edit ▸ Undo names the setup and undoes it, once; Redo is not offered,
    // neither in the menu nor on the panel.
    QAction* undoSetup = action(*window, QStringLiteral("Undo Document Setup"));
    ASSERT_NE(undoSetup, nullptr);
    EXPECT_TRUE(undoSetup->isEnabled());
    undoSetup->trigger();
    flushPostedEvents();
    EXPECT_EQ(window->artwork().project(), *before);
    EXPECT_FALSE(window->undoStack().canUndo());
    EXPECT_FALSE(window->undoStack().canRedo());
    QAction* redo = action(*window, QStringLiteral("Redo"));
    ASSERT_NE(redo, nullptr);
    EXPECT_FALSE(redo->isEnabled());
    ASSERT_NE(panelUndo(*window), nullptr);
    EXPECT_FALSE(panelUndo(*window)->isEnabled());
}

// After a stroke on what the setup made, the side panel's Undo undoes the
// stroke and stops there, greyed, with the setup next in Edit ▸ Undo.
TEST_P(DocumentSetupUndo, SidePanelUndoStopsAtItAfterAStroke)
{
    QSettings settings;
    storedNextChoice().save(settings);
    DocumentWindow* window = setUpAsAUserDoes(GetParam());
    ASSERT_NE(window, nullptr);
    flushPostedEvents();
    const Project setUp = window->artwork().project();

    EditorModel& editor = *window->projectWindow().focusedEditor();
    editor.selectTool(PaintTool::pencil);
    editor.beginGesture(1, 1, false);
    editor.endGesture(false);
    ASSERT_NE(window->artwork().project(), setUp);
    flushPostedEvents();
    QToolButton* undo = panelUndo(*window);
    ASSERT_NE(undo, nullptr);
    ASSERT_TRUE(undo->isEnabled());
    QTest::mouseClick(undo, Qt::LeftButton);
    flushPostedEvents();
    EXPECT_EQ(window->artwork().project(), setUp);
    EXPECT_FALSE(panelUndo(*window)->isEnabled());
    window->projectWindow().focusedEditor()->undo();
    flushPostedEvents();
    EXPECT_EQ(window->artwork().project(), setUp);
    EXPECT_EQ(window->undoStack().undoText(), QStringLiteral("Document Setup"));
    EXPECT_NE(action(*window, QStringLiteral("Undo Document Setup")), nullptr);
}

// Runs an Edit menu item as a user does: the menu opened over the window
// (a popup, so the field keeps the keyboard) and the item clicked.
bool clickEditItem(DocumentWindow& window, const QString& title, const QString& shot = {})
{
    QMenu* edit = nullptr;
    for (QAction* item : window.menuBar()->actions())
        if (item->menu() && item->menu()->title() == QStringLiteral("&Edit"))
            edit = item->menu();
    if (!edit)
        return false;
    QWidget* active = QApplication::activeWindow();
    edit->popup(window.mapToGlobal(QPoint(20, 20)));
    if (!QTest::qWaitFor([&] { return edit->isVisible(); }, eventCeilingMs))
        return false;
    QAction* chosen = nullptr;
    for (QAction* item : edit->actions())
        if (item->text() == title && item->isVisible() && item->isEnabled())
            chosen = item;
    if (!chosen) {
        edit->hide();
        return false;
    }
    if (!shot.isEmpty()) {
        // Drawn before the look: the menu over the window.
        if (!QTest::qWaitForWindowExposed(edit, eventCeilingMs))
            return false;
        edit->repaint();
        window.repaint();
        testing::saveScreenShot(shot);
    }
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->actionGeometry(chosen).center());
    if (!QTest::qWaitFor([&] { return !edit->isVisible(); }, eventCeilingMs))
        return false;
    // The offscreen platform activates every window it shows, menus too; a
    // desktop gives the activation back when the menu closes: so here.
    flushPostedEvents();
    if (active && QApplication::activeWindow() != active)
        active->activateWindow();
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == active; }, eventCeilingMs);
}

// The text fields that make the editor take text: the text tool's, in its
// options popover, and the frame bar's delay field.
enum class TypingField { textTool, frameDelay };

class EditUndoWhileTyping : public DocumentWindowTest, public ::testing::WithParamInterface<TypingField> { };

// With a text field of the editor focused, Edit's Undo is the field's own: it
// undoes the typing, never the import, and the preview items are left out.
TEST_P(EditUndoWhileTyping, EditUndoActsOnTheFieldAndKeepsTheImport)
{
    QSettings settings;
    storedNextChoice().save(settings);
    DocumentWindow* window = setUpAsAUserDoes(true);
    ASSERT_NE(window, nullptr);
    flushPostedEvents();
    ASSERT_EQ(window->undoStack().undoText(), QStringLiteral("Document Setup"));
    const PixelDocument imported = window->artwork().project().parts().front().document;
    const int steps = window->undoStack().count();
    EditorModel& editor = *window->projectWindow().focusedEditor();

    QWidget* field = nullptr;
    if (GetParam() == TypingField::textTool) {
        editor.selectTool(PaintTool::text);
        flushPostedEvents();
        QToolButton* options = nullptr;
        for (QToolButton* button : window->findChildren<QToolButton*>())
            if (button->text() == QStringLiteral("Text settings") && button->isVisible())
                options = button;
        ASSERT_NE(options, nullptr);
        options->click();
        QPlainTextEdit* text = nullptr;
        ASSERT_TRUE(waitFor([&] {
            for (QPlainTextEdit* found : window->findChildren<QPlainTextEdit*>())
                if (found->accessibleName() == QStringLiteral("Text to draw") && found->isVisible())
                    text = found;
            return text != nullptr;
        }));
        field = text;
    } else {
        editor.setShowFrames(true);
        QLineEdit* delay = nullptr;
        ASSERT_TRUE(waitFor([&] {
            delay = window->findChild<QLineEdit*>(QStringLiteral("Frame delay"));
            return delay && delay->isVisible();
        }));
        field = delay;
    }
    field->activateWindow();
    field->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitFor([&] { return editor.textInputFocused() && field->hasFocus(); }));
    QTest::keyClicks(field, QStringLiteral("12"));
    const auto typed = [&] {
        if (auto* line = qobject_cast<QLineEdit*>(field))
            return line->text();
        return qobject_cast<QPlainTextEdit*>(field)->toPlainText();
    };
    const QString before = typed();
    ASSERT_TRUE(before.contains(QStringLiteral("12")));

    // The menu offers the field's plain Undo, not the window's step, and
    // leaves Deselect and the preview items out.
    window->commands().refresh();
    EXPECT_EQ(action(*window, QStringLiteral("Undo Document Setup")), nullptr);
    EXPECT_FALSE(window->commands().action(MenuCommand::deselect)->isVisible());
    EXPECT_FALSE(window->commands().action(MenuCommand::applyPreview)->isVisible());
    EXPECT_FALSE(window->commands().action(MenuCommand::cancelPreview)->isVisible());
    ASSERT_TRUE(clickEditItem(*window, QStringLiteral("Undo"),
        GetParam() == TypingField::textTool ? QStringLiteral("edit-menu-text-tool-field")
                                            : QStringLiteral("edit-menu-frame-delay-field")));
    flushPostedEvents();
    EXPECT_NE(typed(), before);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_TRUE(editor.textInputFocused());
    EXPECT_EQ(window->artwork().project().parts().front().document, imported);
    EXPECT_EQ(window->undoStack().undoText(), QStringLiteral("Document Setup"));
    EXPECT_EQ(window->undoStack().count(), steps);

    // Select All and Cut act on the field too.
    ASSERT_TRUE(clickEditItem(*window, QStringLiteral("Redo")));
    EXPECT_EQ(typed(), before);
    ASSERT_TRUE(clickEditItem(*window, QStringLiteral("Select All")));
    ASSERT_TRUE(clickEditItem(*window, QStringLiteral("Delete")));
    EXPECT_TRUE(typed().isEmpty());
    EXPECT_EQ(window->artwork().project().parts().front().document, imported);

    // Focus gone, the window's step is Edit's Undo again.
    field->clearFocus();
    ASSERT_TRUE(waitFor([&] { return !editor.textInputFocused(); }));
    window->commands().refresh();
    QAction* undoSetup = action(*window, QStringLiteral("Undo Document Setup"));
    ASSERT_NE(undoSetup, nullptr);
    EXPECT_TRUE(undoSetup->isEnabled());
    EXPECT_TRUE(window->commands().action(MenuCommand::deselect)->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Fields, EditUndoWhileTyping, ::testing::Values(TypingField::textTool, TypingField::frameDelay),
    [](const ::testing::TestParamInfo<TypingField>& info) {
        return std::string(info.param == TypingField::textTool ? "TextTool" : "FrameDelay");
    });

// While the frames of an imported animation play, Edit's Undo is disabled and
// does nothing: the editor refuses its steps then, and the window's with them.
TEST_F(DocumentWindowTest, EditUndoIsDisabledWhileFramesPlay)
{
    DocumentWindow* window = newWindow();
    auto animation = EditorModel::makeShared(PixelDocument(TargetMode::next320), BrushModeSettings(), false);
    animation->addFrame(true);
    ASSERT_EQ(animation->document().frames().size(), 2u);
    window->applySetup(animation->document());
    flushPostedEvents();
    ASSERT_EQ(window->undoStack().undoText(), QStringLiteral("Document Setup"));
    const Project setUp = window->artwork().project();
    EditorModel& editor = *window->projectWindow().focusedEditor();

    editor.startPlayback();
    ASSERT_TRUE(editor.isPlaying());
    flushPostedEvents();
    QAction* undo = window->commands().action(MenuCommand::undo);
    window->commands().refresh();
    EXPECT_FALSE(undo->isEnabled());
    window->commands().undo();
    undo->trigger();
    flushPostedEvents();
    EXPECT_EQ(window->artwork().project().parts().front().document.frames().size(), 2u);
    EXPECT_EQ(window->undoStack().undoText(), QStringLiteral("Document Setup"));

    editor.stopPlayback();
    window->commands().refresh();
    EXPECT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_NE(window->artwork().project(), setUp);
    EXPECT_FALSE(window->undoStack().canUndo());
}

INSTANTIATE_TEST_SUITE_P(Setups, DocumentSetupUndo, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool>& info) { return std::string(info.param ? "Import" : "NewDocument"); });

// A new document is unedited until something changes in it, whichever mode the
// New Document sheet chose; a setup over an edited document keeps it edited.
TEST_F(DocumentWindowTest, NewDocumentOfAnyModeIsCleanUntilEdited)
{
    for (const TargetMode mode : { TargetMode::spectrum, TargetMode::next320, TargetMode::timexHiColour,
             TargetMode::loRes, TargetMode::sprites4 }) {
        auto* window = newWindow(false);
        ASSERT_TRUE(waitFor([&] { return window->setupSheet() && window->setupSheet()->isVisible(); }));
        NewDocumentChoice choice = NewDocumentChoice::defaultChoice();
        choice.machine = *Machine::firstDisplaying(mode);
        choice.format = CanvasFormat(mode, mode.width(), mode.height(), false);
        window->finishSetup(choice);
        EXPECT_EQ(window->artwork().project().parts().front().document.format.mode, mode);
        EXPECT_FALSE(window->isWindowModified()) << mode.rawValue();

        // Painting marks it.
        EditorModel& editor = *window->projectWindow().focusedEditor();
        editor.selectTool(PaintTool::pencil);
        editor.beginGesture(1, 1, false);
        editor.endGesture(false);
        EXPECT_TRUE(waitFor([&] { return window->isWindowModified(); })) << mode.rawValue();

        // A second setup over the edited document leaves it edited.
        window->applySetup(PixelDocument(TargetMode::next320));
        EXPECT_TRUE(window->isWindowModified()) << mode.rawValue();
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window;
    }
}

// The first window's New Document sheet opens over the middle of its window,
// inside the screen, not in the window's top left corner.
TEST_F(DocumentWindowTest, NewDocumentSheetOpensCentredOverItsWindow)
{
    DocumentWindow* window = m_app.newWindow();
    ASSERT_TRUE(waitFor([&] { return window->setupSheet() && window->setupSheet()->isVisible(); }));
    EXPECT_TRUE(testing::placedOverItsWindow(*window->setupSheet()));
}

// The New Document sheet opens once the window system shows the window (by
// then a window manager has placed it), never before: its first frame is
// where it stays.
TEST_F(DocumentWindowTest, NewDocumentSheetWaitsForTheWindowOnScreen)
{
    auto* window = new DocumentWindow(makeForNewWindow(false), &m_app);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    flushPostedEvents();
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_FALSE(window->windowHandle()->isExposed());
    EXPECT_EQ(window->setupSheet(), nullptr);

    window->hide();
    window->setAttribute(Qt::WA_DontShowOnScreen, false);
    window->show();
    ASSERT_TRUE(waitFor([&] { return window->setupSheet() && window->setupSheet()->isVisible(); }));
    EXPECT_TRUE(window->windowHandle()->isExposed());
}

TEST_F(DocumentWindowTest, SetupChoiceWithULAPlusOrPaletteReachesTheDocument)
{
    NewDocumentChoice choice = NewDocumentChoice::defaultChoice();
    choice.ulaPlus = true;
    EXPECT_EQ(documentFor(choice).ulaPlus, std::optional(PixelDocument::ulaPlusDefault()));
    choice = storedNextChoice();
    PixelDocument plain = documentFor(choice);
    choice.palette = plain.pixmoorPalette();
    choice.palette->colours[1] = { 7, 0, 7 };
    EXPECT_EQ(documentFor(choice).pixmoorPalette().colours[1], choice.palette->colours[1]);
}

TEST_F(DocumentWindowTest, CancelledSheetKeepsTheDocumentWithoutUndo)
{
    DocumentWindow* window = m_app.newWindow();
    ASSERT_TRUE(waitFor([&] { return window->setupSheet() && window->setupSheet()->isVisible(); }));
    const Project before = window->artwork().project();
    QTest::mouseClick(
        window->setupSheet()->findChild<QPushButton*>(QStringLiteral("New document cancel")), Qt::LeftButton);
    EXPECT_EQ(window->artwork().project(), before);
    EXPECT_FALSE(window->undoStack().canUndo());
    EXPECT_FALSE(window->isWindowModified());
}

TEST_F(DocumentWindowTest, ClosePromptOnAnEditedDocument)
{
    DocumentWindow* window = newWindow();
    QPointer<DocumentWindow> alive = window;
    // An unedited window closes at once.
    EXPECT_TRUE(window->close());
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);

    window = new DocumentWindow(makeForNewWindow(true), &m_app);
    alive = window;
    window->show();
    window->applySetup(PixelDocument(TargetMode::loRes));
    window->artwork().addPart(PixelDocument(TargetMode::loRes));
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_FALSE(window->close());
    ASSERT_TRUE(window->prompt());
    EXPECT_EQ(window->prompt()->objectName(), QStringLiteral("Close prompt"));
    EXPECT_TRUE(window->prompt()->text().contains(QStringLiteral("Untitled")));

    // Cancel keeps the window.
    QSignalSpy cancelled(window, &DocumentWindow::closeCancelled);
    QTest::mouseClick(window->prompt()->findChild<QPushButton*>(QStringLiteral("Cancel")), Qt::LeftButton);
    EXPECT_EQ(cancelled.count(), 1);
    flushPostedEvents();
    EXPECT_TRUE(alive && alive->isVisible());

    // Don't Save closes it.
    EXPECT_FALSE(window->close());
    ASSERT_TRUE(waitFor([&] { return window->prompt() && window->prompt()->isVisible(); }));
    QTest::mouseClick(window->prompt()->findChild<QPushButton*>(QStringLiteral("Don't Save")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !alive;
    }));
}

TEST_F(DocumentWindowTest, OptionChangesMarkTheDocumentEdited)
{
    auto* window = newWindow();
    BrushModeSettings options = window->artwork().project().parts().front().options;
    options.showFrames = !options.showFrames;
    window->artwork().setOptions(options, window->artwork().currentID());
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->prompt());
}

TEST_F(DocumentWindowTest, SaveThenReopenGivesTheSameDocument)
{
    auto* window = newWindow();
    PixelDocument document(TargetMode::next320);
    document.asset().frames.front().pixels.set(5, 7);
    window->applySetup(document);
    window->artwork().addPart(PixelDocument(TargetMode::sprites8));
    const Project edited = window->artwork().project();

    QSignalSpy saved(window, &DocumentWindow::saved);
    const QString file = path("Saved.pixmoor");
    window->saveTo(file);
    ASSERT_TRUE(waitFor([&] { return saved.count() == 1; }));
    EXPECT_FALSE(saved.front().front().value<std::optional<QString>>());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Saved.pixmoor[*]"));
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(m_app.recentFiles().front(), file);

    // Opening it again raises the open window.
    m_app.openFile(file);
    EXPECT_EQ(m_app.windows().size(), 1u);
    EXPECT_EQ(m_app.windowFor(file), window);
    delete window;

    QSignalSpy opened(&m_app, &PixmoorApp::opened);
    m_app.openFile(file);
    ASSERT_TRUE(waitFor([&] { return opened.count() == 1; }));
    DocumentWindow* reopened = m_app.windowFor(file);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->artwork().project(), edited);
    EXPECT_FALSE(reopened->isWindowModified());
    EXPECT_FALSE(reopened->artwork().setup());
}

// Reverting cannot be undone, so the menu item asks first: Cancel keeps every
// edit; Revert reads the file back and drops the history.
TEST_F(DocumentWindowTest, RevertToSavedAsksBeforeDroppingTheEdits)
{
    auto* window = newWindow();
    window->applySetup(PixelDocument(TargetMode::next320));
    QSignalSpy saved(window, &DocumentWindow::saved);
    window->saveTo(path("Revert.pixmoor"));
    ASSERT_TRUE(waitFor([&] { return saved.count() == 1; }));
    const Project onDisk = window->artwork().project();
    window->artwork().addPart(PixelDocument(TargetMode::sprites8));
    const Project edited = window->artwork().project();
    ASSERT_NE(edited, onDisk);

    QAction* revert = action(*window, QStringLiteral("Revert to Saved"));
    ASSERT_NE(revert, nullptr);
    revert->trigger();
    ASSERT_TRUE(window->prompt());
    EXPECT_EQ(window->prompt()->objectName(), QStringLiteral("Revert prompt"));
    EXPECT_TRUE(window->prompt()->text().contains(QStringLiteral("Revert.pixmoor")));
    QTest::mouseClick(window->prompt()->findChild<QPushButton*>(QStringLiteral("Cancel")), Qt::LeftButton);
    flushPostedEvents();
    EXPECT_EQ(window->artwork().project(), edited);
    EXPECT_TRUE(window->isWindowModified());

    revert->trigger();
    ASSERT_TRUE(waitFor([&] { return window->prompt() && window->prompt()->isVisible(); }));
    QTest::mouseClick(window->prompt()->findChild<QPushButton*>(QStringLiteral("Revert")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return window->artwork().project() == onDisk; }));
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_FALSE(window->undoStack().canUndo());
}

// The sidebar (and its Add Part and Add Map buttons) starts collapsed for one
// part; the View menu shows and hides it, naming what it will do.
TEST_F(DocumentWindowTest, ViewMenuShowsAndHidesTheCollapsedSidebar)
{
    auto* window = newWindow();
    window->resize(1400, 900);
    ProjectWindow& project = window->projectWindow();
    ASSERT_TRUE(waitFor([&] { return project.focusedEditor() != nullptr; }));
    EXPECT_FALSE(project.sidebarShown());

    QMenu* view = viewMenu(*window);
    ASSERT_NE(view, nullptr);
    QAction* sidebar = view->findChild<QAction*>(QStringLiteral("Toggle Sidebar"));
    ASSERT_NE(sidebar, nullptr);
    EXPECT_EQ(sidebar->shortcut(), QKeySequence(Qt::Key_F9));
    emit view->aboutToShow();
    EXPECT_EQ(sidebar->text(), QStringLiteral("Show Sidebar"));

    sidebar->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(project.sidebarShown());
    EXPECT_TRUE(project.sidebarToolbar()->isVisible());
    emit view->aboutToShow();
    EXPECT_EQ(sidebar->text(), QStringLiteral("Hide Sidebar"));

    sidebar->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(project.sidebarShown());
    emit view->aboutToShow();
    EXPECT_EQ(sidebar->text(), QStringLiteral("Show Sidebar"));
}

// The View menu opens the toolbar's customisation sheet, also once every
// item is off the bar and the bar (with its context menu) has gone.
TEST_F(DocumentWindowTest, ViewMenuCustomizesTheToolbarEvenWhenItIsEmpty)
{
    ToolbarArrangement empty = ToolbarArrangement::standard();
    while (!empty.items(TargetMode::next320).empty())
        empty.remove(TargetMode::next320, 0);
    ToolbarArrangement::save(editorToolbarIdentifier(), empty);
    auto* window = newWindow();
    window->applySetup(PixelDocument(TargetMode::next320));
    ASSERT_TRUE(waitFor([&] { return EditorToolbar::shown(window) != nullptr; }));
    EditorToolbar* toolbar = EditorToolbar::shown(window);
    ASSERT_TRUE(waitFor([&] { return !toolbar->toolbar()->isVisible(); }));

    QMenu* view = viewMenu(*window);
    ASSERT_NE(view, nullptr);
    QAction* customize = view->findChild<QAction*>(QStringLiteral("Customize Toolbar"));
    ASSERT_NE(customize, nullptr);
    EXPECT_EQ(customize->text(), QStringLiteral("Customize Toolbar…"));
    emit view->aboutToShow();
    EXPECT_TRUE(customize->isEnabled());
    customize->trigger();
    CustomizeToolbarDialog* dialog = toolbar->customizeDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), window);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Restore Defaults")), Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Done")), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return toolbar->toolbar()->isVisible(); }));
    EXPECT_EQ(toolbar->items(), toolbarItems(TargetMode::next320));
}

// Save As of a new document opens in the last folder used (not the program's
// working folder); of a saved one, beside its file.
TEST_F(DocumentWindowTest, SaveAsOpensInTheLastFolderUsedOrBesideTheFile)
{
    ASSERT_TRUE(QDir(m_folder.path()).mkpath(QStringLiteral("used")));
    rememberDialogFolder(path("used/Picture.png"));
    auto* window = newWindow();
    window->applySetup(PixelDocument(TargetMode::next320));
    // Notes the save dialog's proposal, and cancels.
    const auto proposal = [window] {
        auto shown = std::make_shared<QString>();
        answerModal<QFileDialog>(window, [shown](QFileDialog* dialog) {
            *shown = dialog->selectedFiles().value(0);
            dialog->reject();
        });
        return shown;
    };
    auto shown = proposal();
    window->saveAs();
    EXPECT_EQ(QFileInfo(*shown).absolutePath(), path("used"));
    EXPECT_TRUE(QFileInfo(*shown).fileName().startsWith(QStringLiteral("Untitled."))) << shown->toStdString();

    QSignalSpy saved(window, &DocumentWindow::saved);
    window->saveTo(path("Saved.pixmoor"));
    ASSERT_TRUE(waitFor([&] { return saved.count() == 1; }));
    shown = proposal();
    window->saveAs();
    EXPECT_EQ(*shown, path("Saved.pixmoor"));
}

TEST_F(DocumentWindowTest, FailedSaveAlertsAndKeepsTheOldFile)
{
    auto* window = newWindow();
    window->applySetup(PixelDocument(TargetMode::loRes));
    window->artwork().addPart(PixelDocument(TargetMode::loRes));
    QSignalSpy saved(window, &DocumentWindow::saved);
    window->saveTo(path("missing-folder/Doc.pixmoor"));
    ASSERT_TRUE(waitFor([&] { return saved.count() == 1; }));
    EXPECT_TRUE(saved.front().front().value<std::optional<QString>>());
    ASSERT_TRUE(window->prompt());
    EXPECT_TRUE(window->prompt()->text().contains(QStringLiteral("could not be saved")));
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_TRUE(window->filePath().isEmpty());
}

// Ctrl+Shift+S is Save As: the platform's own Save As key is empty here, so
// the menu names it, and the key opens the save dialog.
TEST_F(DocumentWindowTest, ControlShiftSOpensSaveAs)
{
    auto* window = newWindow();
    window->applySetup(PixelDocument(TargetMode::next320));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, eventCeilingMs));
    QAction* saveAs = action(*window, QStringLiteral("Save As…"));
    ASSERT_NE(saveAs, nullptr);
    EXPECT_EQ(saveAs->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));

    // Notes the dialog's title, and cancels.
    auto title = std::make_shared<QString>();
    answerModal<QFileDialog>(window, [title](QFileDialog* dialog) {
        *title = dialog->windowTitle();
        dialog->reject();
    });
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitFor([&] { return !title->isEmpty(); }));
    EXPECT_EQ(*title, QStringLiteral("Save As"));
}

// A PNG holds the first part alone. Saved so, a window that holds more (a
// second part, a map) stays edited: closing it asks, and the part and the map
// are not lost without a question. A project of one plain part is saved whole.
TEST_F(DocumentWindowTest, ProjectSavedAsPNGStaysEditedWhileItHoldsMore)
{
    auto* window = newWindow();
    window->applySetup(PixelDocument(TargetMode::tiles4));
    window->artwork().addPart(PixelDocument(TargetMode::sprites8));
    const std::string tiles = window->artwork().project().parts().front().name;
    ASSERT_TRUE(window->artwork().appendMap(ProjectMap("Level", 4, 3, tiles, {})));

    // Confirms the warning that the second part and the map are left out.
    auto warned = std::make_shared<QString>();
    answerModal<QMessageBox>(window, [warned](QMessageBox* box) {
        *warned = box->text();
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("Save as PNG"))
                button->click();
    });
    QSignalSpy saved(window, &DocumentWindow::saved);
    window->saveTo(path("proj.png"));
    ASSERT_TRUE(waitFor([&] { return saved.count() == 1; }));
    EXPECT_FALSE(saved.front().front().value<std::optional<QString>>());
    EXPECT_TRUE(warned->contains(QStringLiteral("1 other part"))) << warned->toStdString();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("proj.png[*]"));
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_EQ(window->artwork().project().parts().size(), 2u);
    EXPECT_EQ(window->artwork().project().maps().size(), 1u);

    // Closing asks; the part and the map stay.
    EXPECT_FALSE(window->close());
    ASSERT_TRUE(window->prompt());
    EXPECT_EQ(window->prompt()->objectName(), QStringLiteral("Close prompt"));
    QTest::mouseClick(window->prompt()->findChild<QPushButton*>(QStringLiteral("Cancel")), Qt::LeftButton);
    flushPostedEvents();
    EXPECT_TRUE(window->isVisible());

    // With the second part and the map gone, the PNG holds the window whole.
    window->artwork().removeMap(window->artwork().mapIDs().front());
    window->artwork().removePart(window->artwork().partIDs().back());
    window->saveTo(path("proj.png"));
    ASSERT_TRUE(waitFor([&] { return saved.count() == 2; }));
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_TRUE(window->close());
}

// The texts of the error alerts that the part editors of a window show.
std::vector<std::string> errorAlerts(const QWidget& window)
{
    std::vector<std::string> texts;
    for (const QMessageBox* alert : window.findChildren<QMessageBox*>(QStringLiteral("Error alert")))
        if (alert->isVisible())
            texts.push_back((alert->text() + u' ' + alert->informativeText()).toStdString());
    return texts;
}

// Timex Hi-Res has two colours: its new documents must not open with options
// it refuses, neither when made nor when saved and opened again, while options
// that are really damaged still raise the alert.
TEST_F(DocumentWindowTest, TimexHiResDocumentsOpenWithoutAFalseAlert)
{
    NewDocumentChoice hiRes;
    hiRes.machine = Machine::timex;
    hiRes.format = CanvasFormat(TargetMode::timexHiRes, 512, 192, true);
    QSettings settings;
    hiRes.save(settings);

    DocumentWindow* window = m_app.newWindow();
    ASSERT_TRUE(waitFor([&] { return window->setupSheet() && window->setupSheet()->isVisible(); }));
    // The window behind the sheet already shows the stored mode: no alert there either.
    flushPostedEvents();
    EXPECT_EQ(errorAlerts(*window), std::vector<std::string>());
    QTest::mouseClick(
        window->setupSheet()->findChild<QPushButton*>(QStringLiteral("New document create")), Qt::LeftButton);
    flushPostedEvents();
    const ProjectPart& part = window->artwork().project().parts().front();
    ASSERT_EQ(part.document.format.mode, TargetMode::timexHiRes);
    EXPECT_TRUE(part.options.isValid(part.document.format));
    const auto editor = window->partEditors().editor(window->artwork().currentID(), window->artwork());
    EXPECT_FALSE(editor->errorMessage());
    EXPECT_EQ(errorAlerts(*window), std::vector<std::string>());

    QSignalSpy saved(window, &DocumentWindow::saved);
    const QString file = path("HiRes.pixmoor");
    window->saveTo(file);
    ASSERT_TRUE(waitFor([&] { return saved.count() == 1; }));
    delete window;

    // A document PNG as earlier versions wrote it (the unfitted 0...7 default
    // ramps) opens quietly too; one with an enabled ramp beyond the two colours does not.
    const auto writePNG = [&](const char* name, ColourRamp ramp) {
        BrushModeSettings options;
        options.ramps.front() = ramp;
        const auto bytes = PixmoorPNG::encode(PixelDocument(TargetMode::timexHiRes), options);
        EXPECT_TRUE(bytes.has_value());
        QFile out(path(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(bytes->data()), qint64(bytes->size()));
        return path(name);
    };
    const struct {
        QString file;
        bool alert;
    } cases[] = {
        { file, false },
        { writePNG("Old.png", ColourRamp { 0, 7, false }), false },
        { writePNG("Damaged.png", ColourRamp { 0, 5, true }), true },
    };
    for (const auto& [opened, alert] : cases) {
        QSignalSpy done(&m_app, &PixmoorApp::opened);
        m_app.openFile(opened);
        ASSERT_TRUE(waitFor([&] { return done.count() == 1; })) << opened.toStdString();
        DocumentWindow* reopened = m_app.windowFor(opened);
        ASSERT_TRUE(reopened);
        EXPECT_TRUE(waitFor([&] { return errorAlerts(*reopened).size() == (alert ? 1u : 0u); }))
            << opened.toStdString();
        if (alert) {
            EXPECT_NE(errorAlerts(*reopened).front().find("Could not restore painting options."), std::string::npos);
        }
        delete reopened;
    }
}

TEST_F(DocumentWindowTest, UnreadableFileGetsNoWindow)
{
    const QString file = path("Broken.pixmoor");
    QFile broken(file);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a document");
    broken.close();
    QSignalSpy failed(&m_app, &PixmoorApp::openFailed);
    m_app.openFile(file);
    ASSERT_TRUE(waitFor([&] { return failed.count() == 1; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_app.windows().empty());
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* alert = qobject_cast<QMessageBox*>(widget))
            alert->close();
}

TEST_F(DocumentWindowTest, WindowOpensAtTheStoredSizeWithinTheScreen)
{
    DocumentWindow* window = newWindow();
    // 1400 × 900 on a screen that has room for it, else the screen's size.
    const QSize screen = window->screen()->availableGeometry().size();
    EXPECT_LE(window->width(), std::min(1400, screen.width()));
    EXPECT_LE(window->height(), std::min(900, screen.height()));
    if (screen.width() >= 1400 && screen.height() >= 900) {
        EXPECT_EQ(window->size(), QSize(1400, 900));
    }
    delete window;

    QSettings().setValue(QStringLiteral("documentWindowSize"), QStringLiteral("{20000, 15000}"));
    window = newWindow();
    EXPECT_LE(window->width(), screen.width());
    EXPECT_LE(window->height(), screen.height());
}

TEST_F(DocumentWindowTest, ImportImageOpensAWindowThatAsksForAPicture)
{
    QSettings settings;
    storedNextChoice().save(settings);
    auto* window = newWindow();
    const Project before = window->artwork().project();

    // Right after New in the File menu, with its shortcut.
    QMenu* file = window->menuBar()->findChild<QMenu*>();
    ASSERT_NE(file, nullptr);
    QStringList titles;
    for (QAction* item : file->actions())
        titles.push_back(item->text());
    ASSERT_GE(titles.size(), 2);
    EXPECT_EQ(titles.mid(0, 2), QStringList({ QStringLiteral("New"), QStringLiteral("Import Image…") }));
    QAction* importImage = file->actions()[1];
    EXPECT_EQ(importImage->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+I")));
    EXPECT_TRUE(importImage->isEnabled());

    importImage->trigger();
    ASSERT_EQ(m_app.windows().size(), 2u);
    DocumentWindow* opened = m_app.windows().back();
    EXPECT_EQ(opened->artwork().project().parts().front().document.format, storedNextChoice().format);
    // Its first step is the picture file chooser of the import, not the New Document sheet.
    ImageImportFlow* flow = nullptr;
    ASSERT_TRUE(waitFor([&] { return (flow = opened->findChild<ImageImportFlow*>()) && flow->isChoosing(); }));
    EXPECT_EQ(opened->setupSheet(), nullptr);
    // Neither the stored choice nor the first window changed.
    EXPECT_EQ(NewDocumentChoice::load(settings), storedNextChoice());
    EXPECT_EQ(window->artwork().project(), before);
    for (QFileDialog* dialog : opened->findChildren<QFileDialog*>())
        dialog->reject();
}

// An imported picture is work the user brought: its window asks before it
// closes (Ctrl+W), like any edited one; undoing the import leaves nothing to save.
TEST_F(DocumentWindowTest, ImportedPictureAsksBeforeItsWindowCloses)
{
    QSettings settings;
    storedNextChoice().save(settings);
    std::optional<Project> blank;
    DocumentWindow* window = setUpAsAUserDoes(true, &blank);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->artwork().project(), *blank);
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_TRUE(window->undoStack().canUndo());

    QPointer<DocumentWindow> alive = window;
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, eventCeilingMs));
    QTest::keySequence(window, QKeySequence::Close);
    ASSERT_TRUE(waitFor([&] { return window->prompt() && window->prompt()->isVisible(); }));
    EXPECT_EQ(window->prompt()->objectName(), QStringLiteral("Close prompt"));
    QTest::mouseClick(window->prompt()->findChild<QPushButton*>(QStringLiteral("Cancel")), Qt::LeftButton);
    QTest::qWait(0);
    ASSERT_TRUE(alive);

    // Undone, the window is back to the unedited document it opened with.
    action(*window, QStringLiteral("Undo Document Setup"))->trigger();
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_TRUE(window->close());
}

TEST_F(DocumentWindowTest, HelpOpensTheManualInstalledWithTheProgram)
{
    const std::optional<QUrl> manual = ArtworkDocument::manualURL();
    ASSERT_TRUE(manual);
    EXPECT_TRUE(manual->isLocalFile());
    auto* window = new DocumentWindow(makeForNewWindow(true), &m_app);
    // The page goes to whatever opens local pages; here, a browser widget.
    QTextBrowser browser;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "setSource");
    QAction* help = window->findChild<QAction*>(QStringLiteral("Pixmoor Help"));
    ASSERT_NE(help, nullptr);
    help->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(browser.source(), *manual);
    EXPECT_EQ(browser.documentTitle(), QStringLiteral("Pixmoor manual"));
    EXPECT_EQ(window->prompt(), nullptr);
}

// Where nothing can show web pages (as under the offscreen platform here),
// Help says so and where the installed manual is; only a manual that is not
// installed is reported as one that could not be opened.
TEST_F(DocumentWindowTest, HelpWithoutAPageViewerSaysWhereTheManualIs)
{
    const std::optional<QUrl> manual = ArtworkDocument::manualURL();
    ASSERT_TRUE(manual);
    auto* window = newWindow();
    window->findChild<QAction*>(QStringLiteral("Pixmoor Help"))->trigger();
    ASSERT_TRUE(waitFor([&] { return window->prompt() && window->prompt()->isVisible(); }));
    EXPECT_EQ(window->prompt()->text(), QStringLiteral("No program to show the Pixmoor manual was found."));
    // The path is shown whole, wherever the program stands (a path wider than
    // a line goes on over the next lines), and copied as it is.
    const QString detail = QStringLiteral("Open “%1” in a web browser to read it.").arg(manual->toLocalFile());
    EXPECT_EQ(
        window->prompt()->informativeText().remove(QChar(0x200B)).replace(QChar(0x2011), QLatin1Char('-')), detail);
    QTest::keyClick(window->prompt(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), window->prompt()->text() + QStringLiteral("\n\n") + detail);
    EXPECT_TRUE(QFileInfo(manual->toLocalFile()).isFile());
    window->prompt()->close();

    struct Case {
        std::optional<QUrl> manual;
        QString text;
        QString detail;
    };
    const Case cases[] = {
        { std::nullopt, QStringLiteral("The Pixmoor manual could not be opened."),
            QStringLiteral("It is not installed with this copy of Pixmoor.") },
        { QUrl::fromLocalFile(QStringLiteral("/usr/share/pixmoor/manual/index.html")),
            QStringLiteral("No program to show the Pixmoor manual was found."),
            QStringLiteral("Open “/usr/share/pixmoor/manual/index.html” in a web browser to read it.") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(manualAlert(c.manual), std::pair(c.text, c.detail));
}

// Every field and button of the editing window takes its colours from one
// dark scheme: none keeps the light system colours (a white field, dark text
// on the dark window).
TEST_F(DocumentWindowTest, EditingWindowControlsAreDarkWithLightText)
{
    auto* window = shownWindow(
        std::make_unique<ArtworkDocument>(PixelDocument(CanvasFormat(TargetMode::spectrum, 256, 192, false))));
    EditorModel* editor = nullptr;
    ASSERT_TRUE(waitFor([&] { return (editor = window->projectWindow().focusedEditor()) != nullptr; }));
    editor->setShowFrames(true);
    editor->setShowAssets(true);
    editor->setMagnifierEnabled(true);
    QApplication::processEvents();
    auto* view = window->findChild<QWidget*>(QStringLiteral("Editor view"));
    ASSERT_NE(view, nullptr);
    int checked = 0;
    for (QWidget* control : view->findChildren<QWidget*>()) {
        // A control with a style sheet names its own colours there.
        if (!control->isVisibleTo(view) || control->isWindow() || !control->styleSheet().isEmpty())
            continue;
        const QPalette& colours = control->palette();
        const std::string kind
            = std::string(control->metaObject()->className()) + " " + control->objectName().toStdString();
        if (qobject_cast<QLineEdit*>(control) || qobject_cast<QAbstractSpinBox*>(control)) {
            EXPECT_LT(colours.color(QPalette::Active, QPalette::Base).lightness(), 80) << kind;
            EXPECT_GT(colours.color(QPalette::Active, QPalette::Text).lightness(), 180) << kind;
            ++checked;
        } else if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control)) {
            EXPECT_LT(colours.color(QPalette::Active, QPalette::Button).lightness(), 80) << kind;
            EXPECT_GT(colours.color(QPalette::Active, QPalette::ButtonText).lightness(), 180) << kind;
            ++checked;
        }
    }
    // The frame bar's delay field, the magnifier's stepper and many buttons.
    EXPECT_GT(checked, 30);
}

struct WindowLayoutCase {
    const char* name;
    CanvasFormat format;
    PaintTool tool;
    bool panels; // the asset list and the frame bar shown
    double fit; // the zoom that shows the whole picture in a 1400 × 900 window
};

class WindowLayoutTable : public DocumentWindowTest, public ::testing::WithParamInterface<WindowLayoutCase> { };

// In a window of the standard size the whole picture is in view at the fit
// zoom the canvas reports, and every toolbar item is on the bar.
TEST_P(WindowLayoutTable, PictureAndToolbarFitTheWindow)
{
    const WindowLayoutCase& row = GetParam();
    auto* window = shownWindow(std::make_unique<ArtworkDocument>(PixelDocument(row.format)));
    window->resize(1400, 900);
    EditorModel* editor = nullptr;
    ASSERT_TRUE(waitFor([&] { return (editor = window->projectWindow().focusedEditor()) != nullptr; }));
    editor->selectTool(row.tool);
    editor->setShowAssets(row.panels);
    editor->setShowFrames(row.panels);
    auto* canvas = window->findChild<CanvasView*>(QStringLiteral("canvas"));
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(waitFor([&] { return editor->canvasFit() == canvas->shownScale(); }));
    EXPECT_EQ(editor->canvasFit(), row.fit);
    EXPECT_FALSE(editor->zoomScale());
    const QRectF picture = canvas->drawingRect();
    EXPECT_TRUE(QRectF(canvas->rect()).contains(picture))
        << picture.width() << " × " << picture.height() << " in " << canvas->width() << " × " << canvas->height();
    // At the next zoom step the picture would not fit.
    EXPECT_TRUE(picture.width() * 2 > canvas->width() || picture.height() * 2 > canvas->height() || row.fit >= 1);

    auto* toolbar = window->findChild<QToolBar*>(QStringLiteral("editor"));
    ASSERT_NE(toolbar, nullptr);
    QApplication::processEvents();
    for (QAction* action : toolbar->actions()) {
        QWidget* item = toolbar->widgetForAction(action);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isVisible()) << action->objectName().toStdString();
        EXPECT_LE(item->geometry().right(), toolbar->width()) << action->objectName().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(DocumentWindow, WindowLayoutTable,
    ::testing::Values(WindowLayoutCase { "spectrum", CanvasFormat(TargetMode::spectrum, 256, 192, false),
                          PaintTool::pencil, false, 4 },
        WindowLayoutCase {
            "spectrumPanels", CanvasFormat(TargetMode::spectrum, 256, 192, false), PaintTool::text, true, 4 },
        WindowLayoutCase { "hiRes", CanvasFormat(TargetMode::timexHiRes, 512, 192, false), PaintTool::fill, false, 4 },
        WindowLayoutCase { "next640", CanvasFormat(TargetMode::next640, 640, 256, true), PaintTool::select, true, 2 },
        WindowLayoutCase {
            "tiles4Select", CanvasFormat(TargetMode::tiles4, 128, 128, false), PaintTool::select, false, 6 },
        WindowLayoutCase {
            "tiles4SelectPanels", CanvasFormat(TargetMode::tiles4, 128, 128, false), PaintTool::select, true, 6 }),
    [](const ::testing::TestParamInfo<WindowLayoutCase>& info) { return std::string(info.param.name); });

// What the tool options show: a tool, and the editing state it is in.
struct ToolState {
    const char* name;
    PaintTool tool;
    std::function<void(EditorModel&)> setUp;
};

std::vector<ToolState> toolStates()
{
    std::vector<ToolState> states;
    for (PaintTool tool : PaintTool::allCases())
        states.push_back({ "", tool, nullptr });
    const auto selection = [](EditorModel& editor) { editor.setSelection(PixelRegion { 0, 0, 8, 8 }); };
    states.push_back({ "freeform pickup", PaintTool::select,
        [](EditorModel& editor) { editor.setPickupShape(BrushPickupShape::freeform); } });
    states.push_back({ "filled, brush perspective", PaintTool::polygon, [](EditorModel& editor) {
                          editor.setFilledShapes(true);
                          FillSettings fill = editor.fillOptions();
                          fill.style = FillStyle::brushPerspective;
                          editor.setFillOptions(fill);
                      } });
    states.push_back({ "with a selection", PaintTool::pencil, selection });
    states.push_back({ "with a selection", PaintTool::polygon, selection });
    states.push_back(
        { "floating stamp", PaintTool::select, [](EditorModel& editor) { editor.setPendingStamp(true); } });
    return states;
}

struct ToolbarScreen {
    const char* name;
    QSize window;
    TargetMode mode;
};

class ToolbarPlaces : public DocumentWindowTest, public ::testing::WithParamInterface<ToolbarScreen> { };

// The editor toolbar's items after the tool options keep their places and
// their titles (or their lack) whichever tool is chosen, in whatever state:
// the options ask the bar for the room of the widest tool's, and their own
// controls stay inside the room they get.
TEST_P(ToolbarPlaces, ItemsStayPutWhateverTheTool)
{
    const ToolbarScreen& screen = GetParam();
    auto* window = shownWindow(std::make_unique<ArtworkDocument>(PixelDocument(screen.mode)));
    window->resize(screen.window);
    EditorModel* editor = nullptr;
    ASSERT_TRUE(waitFor([&] { return (editor = window->projectWindow().focusedEditor()) != nullptr; }));
    EditorToolbar* toolbar = EditorToolbar::shown(window);
    ASSERT_NE(toolbar, nullptr);
    ASSERT_TRUE(waitFor([&] { return toolbar->toolbar()->width() > screen.window.width() - 20; }));
    flushPostedEvents();

    // Each button's x, style and visibility.
    const auto places = [&] {
        std::vector<std::tuple<int, Qt::ToolButtonStyle, bool>> found;
        for (QAction* action : toolbar->toolbar()->actions())
            if (auto* button = qobject_cast<QToolButton*>(toolbar->toolbar()->widgetForAction(action)))
                found.emplace_back(
                    button->mapTo(toolbar->toolbar(), QPoint()).x(), button->toolButtonStyle(), button->isVisible());
        return found;
    };
    editor->selectTool(PaintTool::pencil);
    flushPostedEvents();
    const auto pencil = places();
    ASSERT_FALSE(pencil.empty());
    testing::saveScreenShot(QStringLiteral("toolbar-%1-pencil").arg(QString::fromLatin1(screen.name)));
    const bool compact = toolbar->isCompact();
    ToolOptionsGroup* options = toolbar->toolOptions();
    for (const ToolState& state : toolStates()) {
        SCOPED_TRACE(std::string(state.tool.rawValue()) + " " + state.name);
        editor->selectTool(state.tool);
        if (state.setUp)
            state.setUp(*editor);
        flushPostedEvents();
        EXPECT_EQ(toolbar->isCompact(), compact);
        EXPECT_TRUE(places() == pencil);
        if (state.tool == PaintTool::select && !state.setUp)
            testing::saveScreenShot(QStringLiteral("toolbar-%1-select").arg(QString::fromLatin1(screen.name)));
        // Every shown control of the options is whole inside their room.
        for (QWidget* control : options->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control->isVisible()) {
                EXPECT_LE(control->geometry().right(), options->width() - 1) << control->objectName().toStdString();
            }
        }
        editor->setSelection(std::nullopt);
        editor->setPendingStamp(false);
        editor->setFilledShapes(false);
        editor->setPickupShape(BrushPickupShape::rectangle);
    }
    // The wide screen has room for every title beside the widest tool's.
    if (screen.window.width() >= 1920) {
        EXPECT_FALSE(compact);
    }
}

INSTANTIATE_TEST_SUITE_P(DocumentWindow, ToolbarPlaces,
    ::testing::Values(ToolbarScreen { "spectrum1280", QSize(1280, 720), TargetMode::spectrum },
        ToolbarScreen { "spectrum1920", QSize(1920, 1080), TargetMode::spectrum },
        ToolbarScreen { "tiles4At1280", QSize(1280, 720), TargetMode::tiles4 },
        ToolbarScreen { "tiles4At1920", QSize(1920, 1080), TargetMode::tiles4 }),
    [](const ::testing::TestParamInfo<ToolbarScreen>& info) { return std::string(info.param.name); });

// With every panel of the part editor shown (the asset list and the frame
// bar, as the project stores them) a 1280 × 720 window keeps the sidebar's
// strip whole: Add Part and Add Map with their titles, nothing under the
// strip's extension button.
TEST_F(DocumentWindowTest, SidebarStripIsWholeBesideEveryPanelAt1280)
{
    ProjectPart title = support::part("Title", TargetMode::spectrum);
    title.options.showAssets = true;
    title.options.showFrames = true;
    auto project = Project::fromParts({ title, support::part("Hero", TargetMode::sprites8) });
    ASSERT_TRUE(project.has_value());
    auto* window = shownWindow(std::make_unique<ArtworkDocument>(*project), QSize(1272, 676));
    ASSERT_TRUE(waitFor([&] { return window->projectWindow().focusedEditor() != nullptr; }));
    flushPostedEvents();
    ProjectWindow& projectWindow = window->projectWindow();
    ASSERT_TRUE(projectWindow.sidebarShown());
    EXPECT_LE(window->width(), 1280);
    QToolBar* strip = projectWindow.sidebarToolbar();
    int shown = 0;
    for (QAction* action : strip->actions()) {
        auto* button = qobject_cast<QToolButton*>(strip->widgetForAction(action));
        if (!button)
            continue;
        SCOPED_TRACE(action->text().toStdString());
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        EXPECT_GE(button->width(), button->sizeHint().width());
        EXPECT_LE(button->geometry().right(), strip->width() - 1);
        ++shown;
    }
    EXPECT_EQ(shown, 2);
    const QToolButton* extension = strip->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    EXPECT_TRUE(!extension || !extension->isVisible());
    // The frame bar gave way, its controls still whole.
    auto* frameBar = window->findChild<QWidget*>(QStringLiteral("Frame bar"));
    ASSERT_NE(frameBar, nullptr);
    ASSERT_TRUE(frameBar->isVisible());
    for (QWidget* control : frameBar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->isVisible()) {
            EXPECT_LE(control->geometry().right(), frameBar->width() - 1) << control->objectName().toStdString();
        }
    }
    testing::saveScreenShot(QStringLiteral("sidebar-assets-1280"));
}

} // namespace
} // namespace pixmoor
