/*
 * Drives a shown ProjectWindow over an ArtworkDocument and checks that its sidebar, menus, alerts
 * and editors agree with the project, and that edits are recorded on one shared QUndoStack. The
 * fixture's open() builds document, stack, manager and window in that order; a test then acts
 * through the window, an editor or the document and reads the result back. Views are often
 * replaced by queued work, so settleAndDelete() has to run before they are looked up again. Steps
 * that succeed and commands that are refused are run from two tables of cases. The last tests
 * reach the 4 GiB limit with frames that share one buffer.
 */
#include "app/shell/ActiveEditor.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/NewDocumentSheet.hpp"
#include "app/shell/PartEditor.hpp"
#include "app/shell/ProjectWindow.hpp"

#include "app/maps/MapEditorView.hpp"
#include "app/panels/TilePropertiesPanel.hpp"
#include "editor/EditorModel.hpp"
#include "editor/MapEditorModel.hpp"
#include "editor/UndoManager.hpp"
#include "formats/png/PixmoorPNG.hpp"
#include "formats/project/CommandRefusal.hpp"
#include "app/AppTestSupport.hpp"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace pixmoor {
namespace {

// Runs queued work and deletes what was let go of later.
void settleAndDelete()
{
    // Handling one event can queue another or let go of another object, so several rounds are run.
    // processEvents() leaves deferred deletions alone when called like this, outside an event
    // loop, so they are sent by name.
    for (int round = 0; round < 5; ++round) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

using pixmoor::support::part;

// Screen A, sprites B, screen C, tiles T, and map M on T and B.
Project windowProject()
{
    // The tests count on these positions: A is 0, B is 1, C is 2 and T is 3. The sprite part
    // stands between the two screens, so the project's order differs from the sidebar's order by
    // kind.
    return Project::fromParts({ part("A", TargetMode::spectrum), part("B", TargetMode::sprites8),
                                  part("C", TargetMode::next320), part("T", TargetMode::tiles4) },
        { ProjectMap("M", 4, 4, "T", "B") })
        .value();
}

using pixmoor::support::partNames;

// Members are public because the case tables below reach them from lambdas that get the fixture by
// reference.
class ProjectWindowTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Settings outlast a test, and adding a part stores the choice made, so they are cleared
        // before the window is built.
        QSettings().clear();
        open(windowProject());
    }
    void TearDown() override
    {
        // The window goes first, while its document and undo stack still exist. The active editor
        // is shared by the whole process, so it is emptied to keep this test's model from reaching
        // the next one.
        m_window.reset();
        ActiveEditor::shared().setEditor(nullptr);
    }

    void open(Project project)
    {
        // The old window refers to the old document and stack, so it must be gone before the lines
        // below replace them.
        m_window.reset();
        m_artwork = std::make_unique<ArtworkDocument>(std::move(project));
        m_undo = std::make_unique<QUndoStack>();
        m_manager = new QUndoStackManager(m_undo.get());
        m_window = std::make_unique<ProjectWindow>(*m_artwork, m_undo.get(), m_manager);
        m_window->resize(1200, 800);
        m_window->show();
        settleAndDelete();
    }

    // The index is the position in the project and not the row in the sidebar. It shifts when a
    // part is moved or removed, so keep the QUuid itself across such a change.
    QUuid id(size_t index) const { return m_artwork->partIDs()[index]; }

    QAction* menuItem(const ProjectItem& item, const QString& text)
    {
        // The fixture owns the menu, which keeps the returned action valid until the next call
        // replaces it. The text must match exactly, with the "…" where there is one; no match
        // gives null.
        m_menu.reset(m_window->contextMenu(item));
        for (QAction* action : m_menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    QStringList sidebarRows() const
    {
        QStringList rows;
        // Walks the tree from top to bottom. A row with a parent gets two spaces in front, so a
        // part named "Tiles" could not be taken for the heading "Tiles".
        for (QTreeWidgetItemIterator it(m_window->sidebar()); *it; ++it)
            rows << ((*it)->parent() ? QStringLiteral("  ") : QString()) + (*it)->text(0);
        return rows;
    }

    // Members are destroyed from the last to the first, so the menu and the window go before the
    // stack and the document they work on.
    std::unique_ptr<ArtworkDocument> m_artwork;
    std::unique_ptr<QUndoStack> m_undo;
    QUndoStackManager* m_manager = nullptr;
    std::unique_ptr<ProjectWindow> m_window;
    std::unique_ptr<QMenu> m_menu;
};

TEST_F(ProjectWindowTest, SidebarListsPartsByKindThenMaps)
{
    // C comes before B here although the project holds A, B, C, T: parts are grouped by kind and
    // keep the project's order within their group.
    EXPECT_EQ(
        sidebarRows(), (QStringList { "Screens", "  A", "  C", "Sprites", "  B", "Tiles", "  T", "Maps", "  M" }));
    EXPECT_TRUE(m_window->sidebarShown());
    EXPECT_TRUE(m_window->addMapAction()->isEnabled());
    // The current part is highlighted and shown.
    EXPECT_EQ(m_window->sidebar()->currentItem()->text(0), QStringLiteral("A"));
    ASSERT_NE(m_window->partEditor(), nullptr);
    EXPECT_EQ(m_window->partEditor()->id(), id(0));
}

TEST_F(ProjectWindowTest, AScreenOnlyProjectKeepsEverySectionAndCannotAddAMap)
{
    open(Project(part("Screen", TargetMode::spectrum)));
    // The headings stay when their sections are empty. With no tile part in the project, the
    // action that adds a map is disabled.
    EXPECT_EQ(sidebarRows(), (QStringList { "Screens", "  Screen", "Sprites", "Tiles", "Maps" }));
    EXPECT_FALSE(m_window->addMapAction()->isEnabled());
    // One part: the sidebar starts collapsed, and adding a part leaves it so.
    EXPECT_FALSE(m_window->sidebarShown());
    NewDocumentChoice choice;
    m_window->addPart(choice);
    EXPECT_FALSE(m_window->sidebarShown());
}

TEST_F(ProjectWindowTest, AddPartThroughTheToolbarUsesTheSheetsChoiceAsOneStep)
{
    // The click goes to the button the toolbar made for the action, so the path from the button to
    // the sheet is tested along with the command.
    auto* button = qobject_cast<QToolButton*>(m_window->sidebarToolbar()->widgetForAction(m_window->addPartAction()));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    settleAndDelete();
    NewDocumentSheet* sheet = m_window->addPartSheet();
    ASSERT_NE(sheet, nullptr);
    support::createNextDocument(*sheet, TargetMode::sprites4);
    settleAndDelete();

    EXPECT_EQ(partNames(*m_artwork), (std::vector<std::string> { "A", "B", "C", "T", "Sprites" }));
    EXPECT_EQ(m_artwork->project().parts().back().document.format.mode, TargetMode::sprites4);
    EXPECT_EQ(m_artwork->currentID(), m_artwork->partIDs().back());
    // Adding the part and making it the current one count as a single step, so one undo takes the
    // part away again.
    EXPECT_EQ(m_undo->count(), 1);
    EXPECT_EQ(m_undo->undoText(), QStringLiteral("Add Part"));
    QSettings settings;
    // The choice made in the sheet is also written to the settings, where a later load() finds it.
    EXPECT_EQ(NewDocumentChoice::load(settings).format.mode, TargetMode::sprites4);
    EXPECT_EQ(m_window->partEditor()->id(), m_artwork->partIDs().back());
    m_undo->undo();
    EXPECT_EQ(partNames(*m_artwork), (std::vector<std::string> { "A", "B", "C", "T" }));
}

// One command that must succeed: act carries it out, actionName is the text its undo step bears,
// and parts are the names in project order afterwards, checked again after redo.
struct WindowStepCase {
    const char* name;
    std::function<void(ProjectWindowTest&, ProjectWindow&)> act;
    QString actionName;
    std::vector<std::string> parts;
};

class ProjectWindowSteps : public ProjectWindowTest, public ::testing::WithParamInterface<WindowStepCase> { };

TEST_P(ProjectWindowSteps, AreOneUndoStepWithTheirName)
{
    const Project before = m_artwork->project();
    GetParam().act(*this, *m_window);
    settleAndDelete();
    EXPECT_EQ(partNames(*m_artwork), GetParam().parts);
    // Exactly one step is required before going on, since the undo below is expected to bring back
    // the whole project as it was copied at the start.
    ASSERT_EQ(m_undo->count(), 1);
    EXPECT_EQ(m_undo->undoText(), GetParam().actionName);
    m_undo->undo();
    EXPECT_EQ(m_artwork->project(), before);
    m_undo->redo();
    EXPECT_EQ(partNames(*m_artwork), GetParam().parts);
}

INSTANTIATE_TEST_SUITE_P(Sidebar, ProjectWindowSteps,
    ::testing::Values(WindowStepCase { "RenamePart",
                          [](ProjectWindowTest& test, ProjectWindow& window) {
                              test.menuItem(ProjectItem::part(test.id(0)), QStringLiteral("Rename…"))->trigger();
                              auto* field = window.renameAlert()->findChild<QLineEdit*>(QStringLiteral("Name"));
                              EXPECT_EQ(field->text(), QStringLiteral("A"));
                              // The spaces around the name are dropped: the expected part is
                              // "Title".
                              field->setText(QStringLiteral("  Title  "));
                              QTest::mouseClick(window.renameAlert()->findChild<QPushButton*>(QStringLiteral("Rename")),
                                  Qt::LeftButton);
                          },
                          QStringLiteral("Rename Part"), { "Title", "B", "C", "T" } },
        WindowStepCase { "MoveDown",
            [](ProjectWindowTest& test, ProjectWindow&) {
                // A part moves past the nearest one of its own kind. A at 0 changes places with C
                // at 2, while the sprite part B between them keeps its place: C, B, A, T.
                test.menuItem(ProjectItem::part(test.id(0)), QStringLiteral("Move Down"))->trigger();
            },
            QStringLiteral("Move Part"), { "C", "B", "A", "T" } },
        WindowStepCase { "MoveUp",
            [](ProjectWindowTest& test, ProjectWindow&) {
                test.menuItem(ProjectItem::part(test.id(2)), QStringLiteral("Move Up"))->trigger();
            },
            QStringLiteral("Move Part"), { "C", "B", "A", "T" } },
        WindowStepCase { "DeletePart",
            [](ProjectWindowTest& test, ProjectWindow&) {
                // C can be deleted because no map refers to it; map M uses T and B.
                test.menuItem(ProjectItem::part(test.id(2)), QStringLiteral("Delete"))->trigger();
            },
            QStringLiteral("Delete Part"), { "A", "B", "T" } },
        WindowStepCase { "DeleteMap",
            [](ProjectWindowTest& test, ProjectWindow&) {
                // The parts stay as they were, so this case rests on the step's name and on undo
                // restoring the project.
                test.menuItem(ProjectItem::map(test.m_artwork->mapIDs()[0]), QStringLiteral("Delete"))->trigger();
            },
            QStringLiteral("Delete Map"), { "A", "B", "C", "T" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectWindowTest, RenamingAMapIsItsOwnStepAndKeepsPartReferences)
{
    // The id is taken before the rename and still finds the map afterwards, so a rename changes
    // the name and not the identity.
    const QUuid map = m_artwork->mapIDs()[0];
    menuItem(ProjectItem::map(map), QStringLiteral("Rename…"))->trigger();
    EXPECT_EQ(m_window->renameAlert()->windowTitle(), QStringLiteral("Rename Map"));
    m_window->renameAlert()->findChild<QLineEdit*>(QStringLiteral("Name"))->setText(QStringLiteral("World"));
    QTest::mouseClick(m_window->renameAlert()->findChild<QPushButton*>(QStringLiteral("Rename")), Qt::LeftButton);
    EXPECT_EQ(m_artwork->map(map)->name, "World");
    EXPECT_EQ(m_undo->undoText(), QStringLiteral("Rename Map"));
}

// One command that must be refused: text is the alert's exact wording, and the project and the
// undo stack must come out unchanged.
struct ProblemCase {
    const char* name;
    std::function<void(ProjectWindowTest&, ProjectWindow&)> act;
    QString text;
    // Runs before the project is taken as the one that must stay.
    std::function<void(ProjectWindowTest&)> prepare = {};
};

class ProjectWindowProblems : public ProjectWindowTest, public ::testing::WithParamInterface<ProblemCase> { };

TEST_P(ProjectWindowProblems, ShowTheAlertAndChangeNothing)
{
    // This has to run before the copy is taken, or what it adds would count as a change made by
    // the refused command. It must also record no undo step, as the count is expected to be 0.
    if (GetParam().prepare)
        GetParam().prepare(*this);
    const Project before = m_artwork->project();
    GetParam().act(*this, *m_window);
    settleAndDelete();
    ASSERT_NE(m_window->problemAlert(), nullptr);
    EXPECT_TRUE(m_window->problemAlert()->isVisible());
    EXPECT_EQ(m_window->problemAlert()->text(), GetParam().text);
    EXPECT_EQ(m_artwork->project(), before);
    EXPECT_EQ(m_undo->count(), 0);
    QTest::mouseClick(m_window->problemAlert()->button(QMessageBox::Ok), Qt::LeftButton);
    settleAndDelete();
    // Once OK is clicked and the queued work is done, the window lets go of the alert and gives
    // null again.
    EXPECT_EQ(m_window->problemAlert(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sidebar, ProjectWindowProblems,
    ::testing::Values(ProblemCase { "EmptyPartName",
                          [](ProjectWindowTest& test, ProjectWindow& window) {
                              window.startRename(ProjectItem::part(test.id(1)));
                              // Three spaces are trimmed to an empty name, which is refused.
                              // commitRename() is called directly, so the dialog's field and
                              // button play no part.
                              window.commitRename(QStringLiteral("   "));
                          },
                          QStringLiteral("A part needs a name.") },
        ProblemCase { "DuplicateMapName",
            [](ProjectWindowTest& test, ProjectWindow& window) {
                window.startRename(ProjectItem::map(test.m_artwork->mapIDs()[1]));
                // "m" clashes with the map "M", so names are compared without regard to case. The
                // map being renamed is "N", which the case's prepare step has added as the second
                // one.
                window.commitRename(QStringLiteral("m"));
            },
            QStringLiteral("Another part or map has that name."),
            [](ProjectWindowTest& test) {
                ASSERT_TRUE(test.m_artwork->appendMap(ProjectMap("N", 2, 2, "T", std::nullopt)));
            } },
        ProblemCase { "PartUsedByAMap",
            [](ProjectWindowTest& test, ProjectWindow& window) { window.deletePart(test.id(3)); },
            QStringLiteral("The map “M” uses this part.") },
        ProblemCase { "MapOnAMissingPart",
            [](ProjectWindowTest&, ProjectWindow& window) {
                // No part is called "Nowhere". The expected text comes from the project's own
                // error, so the window must show that wording unchanged.
                window.addMap(ProjectMap("Other", 2, 2, "Nowhere", std::nullopt));
            },
            QString::fromStdString(description(ProjectError::missingPart("Nowhere"))) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectWindowTest, MenusEnableWhatCanHappen)
{
    // The only sprite part cannot move down although a screen and a tile part follow.
    EXPECT_FALSE(menuItem(ProjectItem::part(id(1)), QStringLiteral("Move Down"))->isEnabled());
    EXPECT_FALSE(menuItem(ProjectItem::part(id(1)), QStringLiteral("Move Up"))->isEnabled());
    EXPECT_TRUE(menuItem(ProjectItem::part(id(0)), QStringLiteral("Move Down"))->isEnabled());
    EXPECT_TRUE(menuItem(ProjectItem::part(id(0)), QStringLiteral("Delete"))->isEnabled());
    open(Project(part("Only", TargetMode::spectrum)));
    // The last part of a project cannot be deleted. A could be, above, as other parts remain and
    // no map uses it.
    EXPECT_FALSE(menuItem(ProjectItem::part(id(0)), QStringLiteral("Delete"))->isEnabled());
}

TEST_F(ProjectWindowTest, AMoveThatMovesNothingRecordsNoStep)
{
    // The second argument is the direction: 1 is down and -1 is up. These calls bypass the menu,
    // whose items are disabled here, so movePart() itself must notice that B has no other sprite
    // part to pass and A no screen above it.
    m_window->movePart(id(1), 1);
    m_window->movePart(id(0), -1);
    EXPECT_EQ(partNames(*m_artwork), (std::vector<std::string> { "A", "B", "C", "T" }));
    EXPECT_EQ(m_undo->count(), 0);
}

TEST_F(ProjectWindowTest, AddedMapIsShownAndItsUndoShowsThePartAgain)
{
    m_window->addMap(ProjectMap("Level", 3, 3, "T", std::nullopt));
    // The document's current map changes at once, while the views follow with the queued work.
    // That is why the editors are looked at after settling.
    ASSERT_TRUE(m_artwork->currentMapID());
    EXPECT_EQ(m_undo->undoText(), QStringLiteral("Add Map"));
    settleAndDelete();
    EXPECT_NE(m_window->mapEditorPlace(), nullptr);
    // The window shows either a part's editor or a map's place, so the part editor is null while a
    // map is current.
    EXPECT_EQ(m_window->partEditor(), nullptr);
    EXPECT_EQ(m_window->sidebar()->currentItem()->text(0), QStringLiteral("Level"));
    m_undo->undo();
    settleAndDelete();
    EXPECT_FALSE(m_artwork->currentMapID());
    ASSERT_NE(m_window->partEditor(), nullptr);
    EXPECT_EQ(m_window->partEditor()->id(), m_artwork->currentID());
}

TEST_F(ProjectWindowTest, TheMapEditorEditsThroughTheWindowsHistory)
{
    m_window->addMap(ProjectMap("Level", 3, 3, "T", std::nullopt));
    settleAndDelete();
    auto* view = m_window->mapEditorPlace()->findChild<MapEditorView*>();
    ASSERT_NE(view, nullptr);
    // The map editor's change turns up on the window's own stack, under the name "Map Settings".
    // Undo therefore has one order across parts and maps.
    view->editor().setTilemapColumns(80);
    EXPECT_EQ(m_undo->undoText(), QStringLiteral("Map Settings"));
    EXPECT_TRUE(view->editor().canUndo());
}

TEST_F(ProjectWindowTest, ChoosingARowSelectsThePartOrMap)
{
    QTreeWidget* list = m_window->sidebar();
    // value(0) gives null when no row has the text, where indexing an empty list would be an
    // error.
    auto row
        = [list](const QString& text) { return list->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0); };
    list->setCurrentItem(row(QStringLiteral("M")));
    EXPECT_EQ(m_artwork->currentMapID(), m_artwork->mapIDs()[0]);
    // Choosing a map leaves the current part as it was, so there is a part to go back to when the
    // map is no longer shown.
    EXPECT_EQ(m_artwork->currentID(), id(0));
    list->setCurrentItem(row(QStringLiteral("C")));
    EXPECT_FALSE(m_artwork->currentMapID());
    EXPECT_EQ(m_artwork->currentID(), id(2));
    settleAndDelete();
    EXPECT_EQ(m_window->partEditor()->id(), id(2));
    // A section heading is no selection: the highlight stays on the part.
    list->setCurrentItem(row(QStringLiteral("Tiles")));
    // The highlight is back on C at once, with no queued work run in between.
    EXPECT_EQ(list->currentItem()->text(0), QStringLiteral("C"));
}

TEST_F(ProjectWindowTest, ALoadSetsTheSidebarAgain)
{
    // The sidebar is hidden first, so the load has something to change: four parts open it, and a
    // single part closes it again.
    m_window->setSidebarShown(false);
    m_artwork->apply(windowProject());
    settleAndDelete();
    EXPECT_TRUE(m_window->sidebarShown());
    m_artwork->apply(Project(part("One", TargetMode::spectrum)));
    settleAndDelete();
    EXPECT_FALSE(m_window->sidebarShown());
}

// ---- The part editor between model and project ---------------------------------------

TEST_F(ProjectWindowTest, PartEditorWritesTheModelsChangesIntoTheProject)
{
    PartEditor* editor = m_window->partEditor();
    ASSERT_NE(editor, nullptr);
    EditorModel& model = editor->editor();
    // The model uses the manager of the window's stack, so strokes and sidebar commands undo in
    // one order.
    EXPECT_EQ(model.undoManager(), m_manager);
    EXPECT_EQ(ActiveEditor::shared().editor().get(), &model);

    model.setForegroundColour(2);
    // Beginning and ending a gesture on the same pixel makes one stroke. The project must hold the
    // result as soon as the gesture ends.
    model.beginGesture(5, 5, false);
    model.endGesture(false);
    EXPECT_EQ(m_artwork->project().parts()[0].document, model.document());
    model.setShowFrames(true);
    EXPECT_EQ(m_artwork->project().parts()[0].options, model.brushModeSettings());

    // The model's undo step, taken while a map is shown, brings its part back.
    m_artwork->setCurrentMapID(m_artwork->mapIDs()[0]);
    settleAndDelete();
    // With a map shown, no part's model is the active editor.
    EXPECT_EQ(ActiveEditor::shared().editor(), nullptr);
    m_undo->undo(); // showFrames is no step; the stroke is
    settleAndDelete();
    EXPECT_FALSE(m_artwork->currentMapID());
    EXPECT_EQ(m_artwork->currentID(), id(0));
    // The stroke was the single change to the document, so after its undo the part equals a new,
    // blank one.
    EXPECT_EQ(m_artwork->project().parts()[0].document, PixelDocument(TargetMode::spectrum));
}

TEST_F(ProjectWindowTest, AChangeForAPartNoLongerThereIsRefusedWithAMessage)
{
    // Holding the shared pointer keeps the model alive after its part and the editor are gone,
    // which lets a late change be tried below.
    const auto model = m_window->partEditor()->sharedEditor();
    const QUuid gone = id(0);
    ASSERT_TRUE(m_artwork->removePart(gone));
    settleAndDelete();
    const Project before = m_artwork->project();
    ASSERT_TRUE(model->onDocumentChange());
    // The first pair of brackets fetches the model's callback and the second calls it, as a change
    // to the document would.
    model->onDocumentChange()();
    EXPECT_EQ(m_artwork->project(), before);
    ASSERT_TRUE(model->errorMessage());
    EXPECT_EQ(*model->errorMessage(), PartEditor::missingPartMessage);
}

TEST_F(ProjectWindowTest, TheTilePropertiesSheetShowsWhileAskedForAndEditsThroughTheWindowsHistory)
{
    m_artwork->selectPart(id(3));
    settleAndDelete();
    const auto model = m_window->partEditor()->sharedEditor();
    // Counts the panels that are visible, as one that merely exists but is hidden must not count
    // as an open sheet.
    auto shownSheets = [this] {
        int shown = 0;
        for (const TilePropertiesPanel* panel : m_window->findChildren<TilePropertiesPanel*>())
            shown += panel->isVisible() ? 1 : 0;
        return shown;
    };
    EXPECT_EQ(shownSheets(), 0);
    model->setShowTileProperties(true);
    settleAndDelete();
    ASSERT_EQ(shownSheets(), 1);
    auto* panel = m_window->findChild<TilePropertiesPanel*>();
    auto* kind = panel->findChild<QComboBox*>(QStringLiteral("New property kind"));
    kind->setCurrentIndex(kind->findText(QStringLiteral("On or off")));
    panel->findChild<QLineEdit*>(QStringLiteral("New property name"))->setText(QStringLiteral("Solid"));
    QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("Add property")), Qt::LeftButton);
    ASSERT_EQ(m_artwork->project().parts()[3].properties.size(), 1u);
    EXPECT_EQ(m_undo->undoText(), QStringLiteral("Add Property"));
    // Closing the sheet with its button has to clear the model's flag too, or a later request
    // would not be a change.
    QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("Tile properties done")), Qt::LeftButton);
    settleAndDelete();
    EXPECT_FALSE(model->showTileProperties());
    EXPECT_EQ(shownSheets(), 0);

    // The part editor goes while its sheet is open; back on the part, the next
    // request opens the sheet again.
    model->setShowTileProperties(true);
    settleAndDelete();
    ASSERT_EQ(shownSheets(), 1);
    m_artwork->selectPart(id(0));
    settleAndDelete();
    EXPECT_EQ(shownSheets(), 0);
    m_artwork->selectPart(id(3));
    settleAndDelete();
    // The part gets its earlier model back, so the next lines test whether a request on that same
    // model can open the sheet again.
    ASSERT_EQ(m_window->partEditor()->sharedEditor(), model);
    EXPECT_EQ(shownSheets(), 0);
    model->setShowTileProperties(true);
    settleAndDelete();
    EXPECT_EQ(shownSheets(), 1);
}

TEST_F(ProjectWindowTest, SelectingAnotherPartMakesItsModelTheActiveOne)
{
    // Keeping this pointer holds the first model alive, so finding the same pointer later means it
    // is the same model and not a new one at a reused address.
    const auto first = m_window->partEditor()->sharedEditor();
    m_artwork->selectPart(id(2));
    settleAndDelete();
    const auto second = m_window->partEditor()->sharedEditor();
    EXPECT_NE(first, second);
    EXPECT_EQ(ActiveEditor::shared().editor(), second);
    // Back to the first part: the same model, reconnected.
    m_artwork->selectPart(id(0));
    settleAndDelete();
    EXPECT_EQ(m_window->partEditor()->sharedEditor(), first);
    EXPECT_EQ(ActiveEditor::shared().editor(), first);
}

// Two Layer 2 parts of 4096 × 4096 pixels whose frames share one buffer: 255
// frames of that size count just under the 4 GiB the documents of a project
// may count together.
Project bigPartsProject(size_t firstFrames, size_t secondFrames, int64_t secondHeight = 4096)
{
    // At one byte a pixel, a 4096 × 4096 frame is 16 MiB. 255 of them make 4080 MiB, and 256 make
    // exactly 4 GiB before any allowance is added.
    std::vector<ProjectPart> parts;
    for (const auto& [name, frames, height] :
        { std::tuple { "Big", firstFrames, int64_t(4096) }, std::tuple { "Bigger", secondFrames, secondHeight } }) {
        PixelDocument document = PixelDocument::blank(TargetMode::next320, 4096, height, true);
        // Repeats the first frame the given number of times. The limit counts every frame in full,
        // though the pixels are held once.
        document.assets[0].frames = FrameList(frames, document.assets[0].frames[0]);
        parts.push_back(part(name, TargetMode::next320));
        parts.back().document = std::move(document);
    }
    return Project::fromParts(std::move(parts)).value();
}

// What a command that would take the documents of `made` past 4 GiB together says.
QString documentsPassed(std::string_view doing, const Project& made)
{
    // Takes the project as it would be after the refused command. The total runs over all its
    // documents, as the limit is on their sum and not on any one part.
    uint64_t bytes = 0;
    for (const ProjectPart& part : made.parts())
        bytes += PixmoorPNG::documentBytes(part.document);
    return QString::fromStdString(refusalText(
        doing, CommandRefusal { CommandRefusal::Amount::projectBytes, bytes, PixmoorPNG::defaultDocumentLimit }));
}

TEST_F(ProjectWindowTest, APartsNewFrameIsHeldToTheDocumentsOfTheWholeProject)
{
    // 200 and 54 frames: the shown part takes one more frame, not two,
    // though it would take far more alone.
    open(bigPartsProject(200, 54));
    EditorModel& editor = m_window->partEditor()->editor();
    // 200 + 54 frames become 255 in all, which still fits.
    editor.addFrame(false);
    EXPECT_EQ(editor.errorMessage(), std::nullopt);
    EXPECT_EQ(m_artwork->project().parts()[0].document.frames().size(), 201u);
    editor.addFrame(false);
    ASSERT_TRUE(editor.errorMessage());
    // The refused frame would have been the 256th, so the expected text is worked out from a
    // project with 202 and 54 frames.
    EXPECT_EQ(QString::fromStdString(*editor.errorMessage()), documentsPassed("Adding a frame", bigPartsProject(202, 54)));
    // A refused frame leaves both copies alone: the model's document and the project's part each
    // stay at 201 frames.
    EXPECT_EQ(editor.document().frames().size(), 201u);
    EXPECT_EQ(m_artwork->project().parts()[0].document.frames().size(), 201u);
}

TEST_F(ProjectWindowTest, AddPartPastTheDocumentsOfTheProjectSaysSo)
{
    // The second part takes all that 255 frames leave but less than a row:
    // no new part fits, and the alert says why.
    const uint64_t big = PixmoorPNG::documentBytes(bigPartsProject(255, 1).parts()[0].document);
    const uint64_t fixed = PixmoorPNG::documentAllowance + PixmoorPNG::frameAllowance + 768;
    // What the first part and the fixed costs leave is divided by 4096 bytes a row. The division
    // rounds down, so fewer than 4096 bytes stay free.
    const int64_t rows = int64_t((PixmoorPNG::defaultDocumentLimit - big - fixed) / 4096);
    open(bigPartsProject(255, 1, rows));
    const ArtworkDocument::Layout before = m_artwork->layout();
    m_window->addPart(NewDocumentChoice());
    EXPECT_EQ(m_artwork->layout(), before);
    EXPECT_EQ(m_undo->count(), 0);
    ASSERT_NE(m_window->problemAlert(), nullptr);
    EXPECT_TRUE(m_window->problemAlert()->isVisible());
    // It says what adding the part would make, not what a file holds.
    EXPECT_TRUE(m_window->problemAlert()->text().startsWith(QStringLiteral("Adding a part would make ")))
        << m_window->problemAlert()->text().toStdString();
    // Just the start and the end are compared, so the test does not depend on the amount the alert
    // names between them.
    EXPECT_TRUE(m_window->problemAlert()->text().endsWith(
        QStringLiteral(" of frames in the project's documents; a project holds at most 4 GiB of frames.")));
}

} // namespace
} // namespace pixmoor
