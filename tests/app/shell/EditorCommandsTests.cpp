/*
 * Tests the menu commands at three levels. The rule functions come first, called directly:
 * commandEnabled() over a table of editor states, and targetEditor() for choosing which editor a
 * command acts on. Next, an EditorCommands object with a bare menu bar runs brush operations on
 * one model. Last, real windows show that menu items and zoom keys reach the editor or map in
 * front of them. Where actions are used, refresh() comes before reading or triggering them, and
 * the window tests clear the stored settings and the shared ActiveEditor around each run.
 */
#include "app/shell/ActiveEditor.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/EditorCommandRules.hpp"
#include "app/shell/EditorCommands.hpp"
#include "app/shell/ProjectWindow.hpp"
#include "editor/EditorModel.hpp"
#include "editor/MapEditorModel.hpp"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace pixmoor {
namespace {

using C = MenuCommand;

// Every command, from the first to the last.
std::vector<MenuCommand> allCommands()
{
    std::vector<MenuCommand> commands;
    // Relies on the enumerators being consecutive, with exportPNG first and drawingHelpers last. A
    // command added after drawingHelpers would be left out of the loops that use this list until
    // the bound is moved.
    for (int command = int(C::exportPNG); command <= int(C::drawingHelpers); ++command)
        commands.push_back(MenuCommand(command));
    return commands;
}

// One editor state and what it should allow. The state function receives a new model in the given
// mode, and the name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct RuleCase {
    std::string name;
    TargetMode mode;
    std::function<void(EditorModel&)> state;
    std::map<MenuCommand, bool> expected;
};

class CommandRules : public ::testing::TestWithParam<RuleCase> { };

TEST_P(CommandRules, EnableByTheTargetsState)
{
    auto model = EditorModel::makeShared(PixelDocument(GetParam().mode), BrushModeSettings(), false);
    // Each case prepares its own model, so nothing carries over from one row to the next.
    GetParam().state(*model);
    // Only the commands named in the row are checked; leaving one out says nothing about it.
    for (const auto& [command, enabled] : GetParam().expected)
        EXPECT_EQ(commandEnabled(command, model.get()), enabled) << "command " << int(command);
}

void idle(EditorModel&) { }

// The shortest complete stroke, begun and ended on one pixel. It gives the model something to
// undo, which the states below use to show that Undo is off for another reason than an empty
// history.
void paintOnce(EditorModel& model)
{
    model.beginGesture(2, 2, false);
    model.endGesture(false);
}

INSTANTIATE_TEST_SUITE_P(States, CommandRules,
    ::testing::Values(
        RuleCase { "spectrumIdle", TargetMode::spectrum, idle,
            { { C::exportPNG, true }, { C::exportScreen, true }, { C::exportTiles, false },
                { C::exportSprites, false }, { C::antialias, false }, { C::stepAntialias, false },
                { C::palettes, false }, { C::highlightPriority, false }, { C::halfWidthPixels, false },
                { C::undo, false }, { C::cut, false }, { C::paste, true }, { C::selectAll, true },
                { C::toggleEraser, true }, { C::sampleColour, true }, { C::stampBrush, false },
                { C::applyPreview, false }, { C::cancelPreview, false }, { C::removeLastVertex, false },
                { C::togglePerspective, true }, { C::perspectiveSettings, true },
                { C::pickUpSelection, false }, { C::flipHorizontal, false }, { C::flipVertical, false },
                { C::rotateBrush, false } } },
        RuleCase { "spectrumWithULAPlus", TargetMode::spectrum,
            [](EditorModel& model) {
                // Works on a copy and hands it back through setDocument(), since document() is not
                // the way to change the model. Compare spectrumIdle: the same mode without the
                // extra palette has the palettes command off.
                PixelDocument document = model.document();
                document.setULAPlus(PixelDocument::ulaPlusDefault());
                model.setDocument(document);
            },
            { { C::palettes, true }, { C::highlightPriority, false } } },
        RuleCase { "next320Idle", TargetMode::next320, idle,
            { { C::antialias, true }, { C::stepAntialias, true }, { C::palettes, true },
                { C::highlightPriority, true }, { C::exportScreen, false }, { C::halfWidthPixels, false } } },
        RuleCase { "next640", TargetMode::next640, idle, { { C::halfWidthPixels, true } } },
        RuleCase { "tiles", TargetMode::tiles4, idle, { { C::exportTiles, true }, { C::exportSprites, false } } },
        RuleCase { "afterAStroke", TargetMode::next320, paintOnce, { { C::undo, true }, { C::redo, false } } },
        RuleCase { "playing", TargetMode::next320,
            [](EditorModel& model) {
                // With a stroke already made, Undo would be on as in afterAStroke, so its being
                // off here comes from playback.
                paintOnce(model);
                model.setIsPlaying(true);
            },
            { { C::undo, false }, { C::tool, true } } },
        RuleCase { "textFocus", TargetMode::next320,
            [](EditorModel& model) {
                // The stroke again rules out an empty history. Typing in a field switches off
                // commands that would clash with text editing, while choosing tools, symmetry and
                // fitting the canvas stay on.
                paintOnce(model);
                model.setTextInputFocused(true);
            },
            { { C::undo, false }, { C::paste, false }, { C::selectAll, false }, { C::deselect, false },
                { C::sampleColour, false }, { C::toggleEraser, false }, { C::increaseSize, false },
                { C::decreaseSize, false }, { C::removeLastVertex, false }, { C::toggleSymmetry, true },
                { C::tool, true }, { C::fitCanvas, true } } },
        RuleCase { "gesture", TargetMode::next320,
            [](EditorModel& model) { model.beginGesture(2, 2, false); },
            { { C::paintingMode, false }, { C::antialias, false }, { C::stepAntialias, false },
                { C::drawingHelpers, false }, { C::tool, true }, { C::toggleMagnifier, true },
                { C::togglePerspective, false }, { C::perspectiveSettings, false } } },
        RuleCase { "rectangleSelection", TargetMode::next320, [](EditorModel& model) { model.selectAll(); },
            { { C::cut, true }, { C::copy, true }, { C::pickUpSelection, true } } },
        RuleCase { "customBrushActive", TargetMode::next320,
            [](EditorModel& model) {
                // Picking up turns the selected 8 × 4 pixels into the active brush. Afterwards
                // there is nothing left to pick up, but the brush can be stamped, flipped and
                // rotated.
                model.setSelection(PixelRegion { 0, 0, 8, 4 });
                model.pickUpBrush();
            },
            { { C::pickUpSelection, false }, { C::stampBrush, true }, { C::flipHorizontal, true },
                { C::flipVertical, true }, { C::rotateBrush, true } } },
        RuleCase { "customBrushOff", TargetMode::next320,
            [](EditorModel& model) {
                model.setSelection(PixelRegion { 0, 0, 8, 4 });
                model.pickUpBrush();
                // The same steps as the case before with the brush switched off at the end, so the
                // difference in the results is due to this call.
                model.setUseCustomBrush(false);
            },
            { { C::stampBrush, false }, { C::flipHorizontal, false }, { C::rotateBrush, false } } },
        RuleCase { "freeformSelection", TargetMode::next320,
            [](EditorModel& model) {
                model.selectAll();
                // The selection from selectAll() is there in both cases; the freeform shape alone
                // turns cut, copy and pick-up off, where rectangleSelection has them on. Deselect
                // still works.
                model.assignPickupShape(BrushPickupShape::freeform);
            },
            { { C::cut, false }, { C::copy, false }, { C::paste, true }, { C::deselect, true },
                { C::pickUpSelection, false } } },
        RuleCase { "polygonBetweenClicks", TargetMode::next320,
            [](EditorModel& model) {
                PathDraft draft(PathKind::polygon);
                // Three corners placed and no drag in progress, as drawing is left at its default.
                // The last corner can be removed and the shape applied.
                draft.vertices = { { 1, 1 }, { 5, 1 }, { 5, 5 } };
                model.setPathDraft(draft);
            },
            { { C::removeLastVertex, true }, { C::applyPreview, true }, { C::cancelPreview, true } } },
        RuleCase { "polygonWhileDragging", TargetMode::next320,
            [](EditorModel& model) {
                PathDraft draft(PathKind::polygon);
                draft.vertices = { { 1, 1 }, { 5, 1 }, { 5, 5 } };
                // The only difference from the previous case. While a drag is under way the draft
                // can be cancelled, but neither applied nor shortened.
                draft.drawing = true;
                model.setPathDraft(draft);
            },
            { { C::removeLastVertex, false }, { C::applyPreview, false }, { C::cancelPreview, true } } },
        RuleCase { "curveDraft", TargetMode::next320,
            [](EditorModel& model) { model.setPathDraft(PathDraft(PathKind::curve)); },
            { { C::removeLastVertex, false } } },
        RuleCase { "helpersDraftOpen", TargetMode::next320, [](EditorModel& model) { model.openDrawingHelpers(); },
            { { C::applyPreview, true }, { C::cancelPreview, true } } },
        // Without a custom brush nothing is projected: a valid plane applies at once.
        RuleCase { "perspectiveDraftOpen", TargetMode::next320,
            [](EditorModel& model) { model.openPerspectiveSettings(); },
            { { C::applyPreview, true }, { C::cancelPreview, true } } },
        // The brush transform is applied and cancelled by its own sheet only.
        RuleCase { "brushTransformOpen", TargetMode::next320,
            [](EditorModel& model) {
                // The transform works on a custom brush, so one is picked up before
                // beginBrushGeometry() is called.
                model.setSelection(PixelRegion { 0, 0, 8, 4 });
                model.pickUpBrush();
                model.beginBrushGeometry();
            },
            { { C::applyPreview, false }, { C::cancelPreview, false }, { C::transformBrush, true } } },
        RuleCase { "perspectiveDraftInvalid", TargetMode::next320,
            [](EditorModel& model) {
                model.openPerspectiveSettings();
                // Dereferenced without a check: openPerspectiveSettings() must have created the
                // draft by now. The copy is changed and set back as a whole.
                PerspectiveSettings plane = *model.perspectiveDraft();
                // A pitch of 200 makes the plane invalid. Applying is refused, unlike in
                // perspectiveDraftOpen, but cancelling has to remain possible so that the user can
                // leave the draft.
                plane.pitch = 200;
                model.setPerspectiveDraft(plane);
            },
            { { C::applyPreview, false }, { C::cancelPreview, true } } }),
    [](const auto& info) { return info.param.name; });

TEST(CommandRulesTest, NothingIsEnabledWithoutATarget)
{
    for (const MenuCommand command : allCommands())
        EXPECT_FALSE(commandEnabled(command, nullptr)) << int(command);
}

TEST(CommandRulesTest, TheTargetIsTheFocusedEditorNeverPastAFocusedMap)
{
    // Two editors of the same kind, because only their identity matters: the expectations compare
    // pointers.
    auto focused = EditorModel::makeShared(PixelDocument(TargetMode::spectrum), BrushModeSettings(), false);
    auto active = EditorModel::makeShared(PixelDocument(TargetMode::spectrum), BrushModeSettings(), false);
    ArtworkDocument artwork(Project::fromParts({ ProjectPart { "T", PixelDocument(TargetMode::tiles4), {}, {}, {} } },
        { ProjectMap("M", 2, 2, "T", std::nullopt) })
                                .value());
    // The map model is built on this object and this one on the artwork, so the order of
    // declaration matters: destruction runs backwards and takes the map model away first.
    ArtworkMapDocument maps(artwork);
    MapEditorModel map(maps, artwork.mapIDs()[0]);
    // The inputs of targetEditor() in the order it takes them, then the editor it should return.
    struct Row {
        EditorModel* focused;
        const MapEditorModel* map;
        EditorModel* active;
        EditorModel* expected;
    };
    // In turn: a focused editor wins over everything else; a focused map without one yields no
    // editor, even though another is active; with neither focused the active editor is used; with
    // nothing at all the result is null.
    for (const Row& row :
        { Row { focused.get(), &map, active.get(), focused.get() }, Row { nullptr, &map, active.get(), nullptr },
            Row { nullptr, nullptr, active.get(), active.get() }, Row { nullptr, nullptr, nullptr, nullptr } })
        EXPECT_EQ(targetEditor(row.focused, row.map, row.active), row.expected);
    // A focused map alone: Undo and Redo follow it, the zoom commands act on
    // it, nothing else is enabled.
    for (const MenuCommand command : allCommands())
        EXPECT_EQ(commandEnabled(command, nullptr, &map),
            (command == C::undo && map.canUndo()) || (command == C::redo && map.canRedo()) || command == C::zoomIn
                || command == C::zoomOut || command == C::fitCanvas)
            << int(command);
}

TEST(BrushMenuTest, ItemsRunTheTargetsBrushOperations)
{
    PixelDocument document(TargetMode::next320);
    // A blank brush looks the same after a flip, so the picture gets a mark before the model is
    // built from it.
    document.frame().pixels.set(1, 3);
    auto model = EditorModel::makeShared(document, BrushModeSettings(), false);
    // The commands ask this function for their focus instead of keeping a model. It captures by
    // reference, so the model has to outlive the commands, which the order of declaration ensures.
    EditorCommands commands([&] { return EditorCommands::Focus { model.get(), nullptr }; });
    QMenuBar bar;
    commands.addMenus(&bar);
    model->setSelection(PixelRegion { 0, 0, 6, 2 });
    // A disabled QAction ignores trigger(), and the actions learn of the new selection through
    // refresh(). Without this call the pick-up could silently do nothing.
    commands.refresh();
    commands.action(C::pickUpSelection)->trigger();
    ASSERT_EQ(model->brushes().size(), 1u);
    // A separate copy that receives the same operations directly. Comparing after each step shows
    // which command went wrong, as the steps add up: the rotation acts on a brush already flipped
    // both ways.
    PixelBrush expected = model->brushes()[0].brush;
    const std::vector<std::pair<MenuCommand, std::function<void(PixelBrush&)>>> steps {
        { C::flipHorizontal, [](PixelBrush& brush) { brush.flip(true); } },
        { C::flipVertical, [](PixelBrush& brush) { brush.flip(false); } },
        { C::rotateBrush, [](PixelBrush& brush) { brush.rotateClockwise(); } },
    };
    for (const auto& [command, change] : steps) {
        commands.refresh();
        ASSERT_TRUE(commands.action(command)->isEnabled()) << int(command);
        commands.action(command)->trigger();
        change(expected);
        EXPECT_EQ(model->activeCustomBrush(), expected) << int(command);
    }
    // The brush was picked up 6 wide and 2 high. The flips keep that size and the quarter turn
    // swaps it, so the width ends at 2; this also proves that the expected brush itself was
    // changed.
    EXPECT_EQ(expected.width, 2);
}

// ---- Menus of real windows --------------------------------------------------------

class MenuWindowsTest : public ::testing::Test {
protected:
    // Settings are stored outside the process and could otherwise carry choices from an earlier
    // test into this one.
    void SetUp() override { QSettings().clear(); }
    void TearDown() override
    {
        // Windows go before the shared active editor is cleared, so that closing them cannot leave
        // one set for the next test.
        m_windows.clear();
        ActiveEditor::shared().setEditor(nullptr);
    }

    DocumentWindow* open(TargetMode mode)
    {
        auto artwork = std::make_unique<ArtworkDocument>(
            Project::fromParts({ ProjectPart { "Part", PixelDocument(mode), BrushModeSettings(), {}, {} } }, {})
                .value());
        m_windows.push_back(std::make_unique<DocumentWindow>(std::move(artwork)));
        m_windows.back()->show();
        // Lets the new window finish setting up, so that its part editor is in place when the
        // caller asks for it.
        QApplication::processEvents();
        return m_windows.back().get();
    }

    // A window on a project of one tile part and a 2 × 2 map of it, shown.
    DocumentWindow& openWithMap()
    {
        auto artwork = std::make_unique<ArtworkDocument>(
            Project::fromParts({ ProjectPart { "T", PixelDocument(TargetMode::tiles4), {}, {}, {} } },
                { ProjectMap("M", 2, 2, "T", std::nullopt) })
                .value());
        m_windows.push_back(std::make_unique<DocumentWindow>(std::move(artwork)));
        // Unlike open(), this returns without processing events. The callers first choose the map
        // and then process events once for both changes.
        m_windows.back()->show();
        return *m_windows.back();
    }

    // Needs a window that is showing a part: the pointer is dereferenced at once, and
    // focusedEditor() has to be non-null for that.
    static EditorModel& editorOf(DocumentWindow& window) { return *window.projectWindow().focusedEditor(); }

    static QAction* item(DocumentWindow& window, MenuCommand command)
    {
        // Refreshing here means that callers get an action whose enabled state and text match the
        // window as it is now. The answer can be out of date after the next change, so the tests
        // fetch the item again each time.
        window.commands().refresh();
        return window.commands().action(command);
    }

    std::vector<std::unique_ptr<DocumentWindow>> m_windows;
};

TEST_F(MenuWindowsTest, ItemsActOnTheirOwnWindowsEditor)
{
    DocumentWindow* first = open(TargetMode::next320);
    DocumentWindow* second = open(TargetMode::next320);
    // The second window's part editor is the active one; the first window's
    // menu still acts on the first window's editor.
    ASSERT_EQ(ActiveEditor::shared().editor().get(), &editorOf(*second));
    // The first window's menu is used while the second window's editor is the active one, which is
    // the case where following ActiveEditor would select in the wrong window.
    item(*first, C::selectAll)->trigger();
    EXPECT_TRUE(editorOf(*first).selection().has_value());
    EXPECT_FALSE(editorOf(*second).selection().has_value());

    // Two steps up from the starting size: 1, 2, 3. The first window's size must stay at 1.
    item(*second, C::increaseSize)->trigger();
    item(*second, C::increaseSize)->trigger();
    EXPECT_EQ(editorOf(*second).settings().brushSize, 3);
    EXPECT_EQ(editorOf(*first).settings().brushSize, 1);
    second->commands().toolAction(PaintTool::ellipse)->trigger();
    EXPECT_EQ(editorOf(*second).tool(), PaintTool::ellipse);
    EXPECT_NE(editorOf(*first).tool(), PaintTool::ellipse);
}

TEST_F(MenuWindowsTest, ActivatingAWindowMakesItsEditorTheActiveOne)
{
    DocumentWindow* first = open(TargetMode::next320);
    DocumentWindow* second = open(TargetMode::spectrum);
    // Sent by hand and handled before sendEvent() returns, so the result does not depend on
    // whether the platform really moves the focus between windows.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(first, &activate);
    EXPECT_EQ(ActiveEditor::shared().editor().get(), &editorOf(*first));
    QApplication::sendEvent(second, &activate);
    EXPECT_EQ(ActiveEditor::shared().editor().get(), &editorOf(*second));
    // Closing the second window lets go of its editor.
    m_windows.pop_back();
    // The first window is still open, yet its editor does not step in: there is no active editor
    // until a window is activated again.
    EXPECT_EQ(ActiveEditor::shared().editor(), nullptr);
}

TEST_F(MenuWindowsTest, BrushSizeStaysWithinOneAndThirtyTwo)
{
    DocumentWindow* window = open(TargetMode::next320);
    // A new editor starts at size 1, so this is already the lower end. The test looks only at the
    // size, so it holds whether the item is disabled or the step is limited.
    item(*window, C::decreaseSize)->trigger();
    EXPECT_EQ(editorOf(*window).settings().brushSize, 1);
    // The size is set straight to the upper end on a copy of the settings, which saves 31 menu
    // steps from 1.
    PaintSettings settings = editorOf(*window).settings();
    settings.brushSize = 32;
    editorOf(*window).setSettings(settings);
    item(*window, C::increaseSize)->trigger();
    EXPECT_EQ(editorOf(*window).settings().brushSize, 32);
}

TEST_F(MenuWindowsTest, AShownMapTakesThePartCommandsAway)
{
    DocumentWindow& window = openWithMap();
    window.artwork().setCurrentMapID(window.artwork().mapIDs()[0]);
    QApplication::processEvents();
    // The project does have a part, but with the map in front no editor is the target, so the part
    // commands are off instead of changing a picture the user cannot see.
    EXPECT_EQ(window.commands().target(), nullptr);
    EXPECT_FALSE(item(window, C::exportPNG)->isEnabled());
    EXPECT_FALSE(item(window, C::paste)->isEnabled());
    EXPECT_FALSE(item(window, C::tool)->isEnabled());
}

// The zoom keys of the system (Ctrl++ and Ctrl+=, Ctrl+-) and Ctrl+0 run the
// View menu's zoom items on the canvas in front, as the side panel's buttons.
TEST_F(MenuWindowsTest, ZoomKeysZoomThePartCanvas)
{
    DocumentWindow* window = open(TargetMode::next320);
    // Window shortcuts fire only in the active window, so the key presses below would be lost
    // without this.
    window->activateWindow();
    QApplication::processEvents();
    EditorModel& model = editorOf(*window);
    // Gives the model a known fit scale to start from. The first zoom in leaves it for an explicit
    // scale one step up, so the keys go 2 to 3, 3 to 4 and back to 3.
    model.setCanvasFit(2);
    window->commands().refresh();
    EXPECT_EQ(item(*window, C::zoomIn)->text(), QStringLiteral("Zoom In"));
    EXPECT_EQ(item(*window, C::zoomOut)->text(), QStringLiteral("Zoom Out"));
    EXPECT_EQ(item(*window, C::fitCanvas)->shortcut(), QKeySequence(QStringLiteral("Ctrl+0")));
    QTest::keyClick(window, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(model.zoomScale(), std::optional<double>(3));
    QTest::keyClick(window, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(model.zoomScale(), std::optional<double>(4));
    QTest::keyClick(window, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(model.zoomScale(), std::optional<double>(3));
    // Noted before the key press, because fitting is checked as a change in this counter and not
    // by a fixed number.
    const int64_t resets = model.viewportReset();
    QTest::keyClick(window, Qt::Key_0, Qt::ControlModifier);
    // No value means that the canvas is fitted and no scale of its own is set. The counter must
    // move as well, by exactly one for one key press.
    EXPECT_EQ(model.zoomScale(), std::nullopt);
    EXPECT_EQ(model.viewportReset(), resets + 1);
}

TEST_F(MenuWindowsTest, ZoomKeysZoomTheMapInFront)
{
    DocumentWindow& window = openWithMap();
    window.activateWindow();
    window.artwork().setCurrentMapID(window.artwork().mapIDs()[0]);
    QApplication::processEvents();
    MapEditorModel* map = window.projectWindow().focusedMapEditor();
    ASSERT_NE(map, nullptr);
    ASSERT_NE(window.projectWindow().focusedMapView(), nullptr);
    window.commands().refresh();
    // Starts from a scale set by hand, so the steps do not depend on how the map was first fitted:
    // 3 goes up to 4, then twice down to 2.
    map->setScale(3);
    QTest::keyClick(&window, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(map->scale(), 4);
    QTest::keyClick(&window, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(map->scale(), 2);
    // A 2 × 2 map of 8-point tiles fits the canvas at the largest step.
    QTest::keyClick(&window, Qt::Key_0, Qt::ControlModifier);
    // At 12 the map measures 2 × 8 × 12 = 192 points a side.
    EXPECT_EQ(map->scale(), 12);
}

TEST_F(MenuWindowsTest, AntialiasStepsThroughTheLevelsAndShowsTheChoice)
{
    DocumentWindow* window = open(TargetMode::next320);
    EditorModel& model = editorOf(*window);
    // Set explicitly so that the cycle has a known start. The three steps then pass through low
    // and high and come back to none, which shows that the command wraps round.
    model.setAntialias(AntialiasLevel::none);
    const std::vector<AntialiasLevel::Value> expected { AntialiasLevel::low, AntialiasLevel::high,
        AntialiasLevel::none };
    for (const AntialiasLevel::Value level : expected) {
        item(*window, C::stepAntialias)->trigger();
        EXPECT_EQ(model.antialias(), level);
    }
    // The grid toggle is named for the document's kind.
    EXPECT_EQ(item(*window, C::grid)->text(), QStringLiteral("Drawing Grid"));
    // A window in another mode, opened next to the first, must get its own wording and its own
    // rules: a different grid name, and no antialiasing to step through.
    DocumentWindow* ula = open(TargetMode::spectrum);
    EXPECT_EQ(item(*ula, C::grid)->text(), QStringLiteral("Attribute Grid"));
    EXPECT_FALSE(item(*ula, C::stepAntialias)->isEnabled());
}

} // namespace
} // namespace pixmoor
