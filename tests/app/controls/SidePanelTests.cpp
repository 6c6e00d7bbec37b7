/*
 * Sends mouse events and clicks to a live SidePanel and to the option popovers, then reads the
 * model and the view state to see what they did. Control runs both ways: a click changes the model
 * or the state, and a change made directly on either must show in the buttons, popovers and sheet.
 * The tests rarely wait, as the widgets are expected to follow at once, and long presses use
 * clocks that the test fires by hand. A gesture begun on the model stands for a stroke in
 * progress, during which the controls must change nothing.
 */
#include "app/controls/ControlsTestSupport.hpp"
#include "app/controls/EditorViewState.hpp"
#include "app/controls/PopoverHost.hpp"
#include "app/controls/SheetHost.hpp"
#include "app/controls/SidePanel.hpp"
#include "app/controls/ToolOptionPopovers.hpp"
#include "editor/EditorTestSupport.hpp"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

using testing::controlsModel;
using testing::sendMouse;

// A side panel over a model, with long-press clocks the test fires.
struct SidePanelFixture {
    explicit SidePanelFixture(TargetMode mode = TargetMode::spectrum)
        : editor(controlsModel(mode))
        , panel(*editor, view, nullptr, timers.factory())
    {
        panel.resize(100, 560);
        panel.move(600, 0);
        panel.show();
    }
    // Runs before the members are destroyed, so popovers and sheets that a test left open are
    // closed through the state while the panel still exists.
    ~SidePanelFixture()
    {
        view.setToolOptions(std::nullopt);
        view.setShowBrushes(false);
        view.setColourPopup(std::nullopt);
    }
    // The long-press clock of a tool's button (made in grid order for the tools that have options).
    testing::ManualPressTimer* timer(PaintTool tool)
    {
        // Counts only the tools that have options, since no other tool gets a clock. Dotted is 0
        // and polygon 9; select is skipped, so text is 10 rather than 11. The index is right only
        // while the panel makes its clocks in grid order. A tool without options gives null.
        size_t index = 0;
        for (PaintTool each : toolOrder()) {
            if (!hasToolOptions(each))
                continue;
            if (each == tool)
                return timers.made[index];
            ++index;
        }
        return nullptr;
    }
    QPoint centre(PaintTool tool) { return panel.toolButton(tool)->rect().center(); }

    // The order of these members matters. The panel's constructor uses the timers, the model and
    // the view state, so they are built before it, and as the last member it is destroyed first.
    testing::ManualTimers timers;
    std::unique_ptr<EditorModel> editor;
    EditorViewState view;
    SidePanel panel;
};

TEST(SidePanel, GridShowsToolsInOrderWithTheirSymbolsAndSelection)
{
    SidePanelFixture fixture;
    for (PaintTool tool : toolOrder()) {
        QToolButton* button = fixture.panel.toolButton(tool);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->accessibleName(), toolTitle(tool));
        EXPECT_EQ(button->toolTip(), toolTitle(tool));
        EXPECT_EQ(button->isChecked(), fixture.editor->tool() == tool);
    }
    // Two a row, in order: Dotted | Pencil, Line | Curve ...
    const auto& order = toolOrder();
    // Steps through the order in pairs. Both tools of a pair share a y and the first lies to the
    // left; from the second pair on, each row must also lie below the one before, so at index 2
    // line is compared with dotted.
    for (size_t index = 0; index + 1 < order.size(); index += 2) {
        QToolButton* left = fixture.panel.toolButton(order[index]);
        QToolButton* right = fixture.panel.toolButton(order[index + 1]);
        EXPECT_EQ(left->y(), right->y());
        EXPECT_LT(left->x(), right->x());
        if (index >= 2) {
            EXPECT_GT(left->y(), fixture.panel.toolButton(order[index - 2])->y());
        }
    }

    fixture.panel.toolButton(PaintTool::circle)->click();
    EXPECT_EQ(fixture.editor->tool(), PaintTool::circle);
    EXPECT_TRUE(fixture.panel.toolButton(PaintTool::circle)->isChecked());
    EXPECT_FALSE(fixture.panel.toolButton(PaintTool::pencil)->isChecked());
    // A click never opens options.
    EXPECT_EQ(fixture.view.toolOptions(), std::nullopt);
}

TEST(SidePanel, LongPressSelectsAndOpensBeforeRelease)
{
    SidePanelFixture fixture;
    QToolButton* button = fixture.panel.toolButton(PaintTool::ellipse);
    // Only a press is sent and never a release, so whatever opens below is the work of the clock.
    sendMouse(button, QEvent::MouseButtonPress, Qt::LeftButton, fixture.centre(PaintTool::ellipse));
    testing::ManualPressTimer* timer = fixture.timer(PaintTool::ellipse);
    ASSERT_TRUE(timer->pending());
    EXPECT_EQ(timer->lastDelay, std::chrono::milliseconds(500));
    // Stands for the 500 milliseconds running out, so the test does not have to wait for them.
    timer->fire();
    EXPECT_EQ(fixture.editor->tool(), PaintTool::ellipse);
    EXPECT_EQ(fixture.view.toolOptions(), PaintTool::ellipse);
    PopoverHost* popover = fixture.panel.toolPopover(PaintTool::ellipse);
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->objectName(), "shapeSizeHost");
    // Beside the button, towards the canvas.
    EXPECT_LE(popover->geometry().right(), button->mapToGlobal(QPoint(0, 0)).x());

    // The platform closing it clears the flag.
    popover->hide();
    EXPECT_EQ(fixture.view.toolOptions(), std::nullopt);
}

TEST(SidePanel, MovingElevenPixelsOrReleasingEarlyOpensNothing)
{
    SidePanelFixture fixture;
    QToolButton* button = fixture.panel.toolButton(PaintTool::line);
    // Starts 5 pixels left of the centre, so that the 11 pixel move ends only 6 pixels right of
    // it.
    const QPoint start = fixture.centre(PaintTool::line) - QPoint(5, 0);
    testing::ManualPressTimer* timer = fixture.timer(PaintTool::line);

    sendMouse(button, QEvent::MouseButtonPress, Qt::LeftButton, start);
    sendMouse(button, QEvent::MouseMove, Qt::LeftButton, start + QPoint(10, 0));
    EXPECT_TRUE(timer->pending());
    // Distance counts from where the button was pressed and not from the last move. This step is
    // only 1 pixel further than the one before, yet the total of 11 cancels the press, where 10
    // was still allowed.
    sendMouse(button, QEvent::MouseMove, Qt::LeftButton, start + QPoint(11, 0));
    EXPECT_FALSE(timer->pending());
    // Fires the cancelled clock anyway, to show that a late expiry opens nothing.
    timer->fire();
    EXPECT_EQ(fixture.view.toolOptions(), std::nullopt);
    sendMouse(button, QEvent::MouseButtonRelease, Qt::LeftButton, start + QPoint(11, 0));

    // The second case releases at the starting point before the clock has run out. That cancels
    // the clock too, but the click still counts and selects the tool.
    sendMouse(button, QEvent::MouseButtonPress, Qt::LeftButton, start);
    sendMouse(button, QEvent::MouseButtonRelease, Qt::LeftButton, start);
    EXPECT_FALSE(timer->pending());
    EXPECT_EQ(fixture.view.toolOptions(), std::nullopt);
    // The release was an ordinary click.
    EXPECT_EQ(fixture.editor->tool(), PaintTool::line);
}

TEST(SidePanel, RightClickOpensAtOnceAndToolsWithoutOptionsOpenNothing)
{
    SidePanelFixture fixture;
    // No release is sent, so the right button acts on the press, without the delay of a long
    // press.
    sendMouse(fixture.panel.toolButton(PaintTool::fill), QEvent::MouseButtonPress, Qt::RightButton,
        fixture.centre(PaintTool::fill));
    EXPECT_EQ(fixture.editor->tool(), PaintTool::fill);
    EXPECT_EQ(fixture.view.toolOptions(), PaintTool::fill);
    EXPECT_EQ(fixture.panel.toolPopover(PaintTool::fill)->objectName(), "fillOptionsHost");
    EXPECT_TRUE(fixture.panel.toolPopover(PaintTool::fill)->isVisible());
    fixture.view.setToolOptions(std::nullopt);
    EXPECT_FALSE(fixture.panel.toolPopover(PaintTool::fill)->isVisible());

    // These three have no popover at all, so the lookup gives null. A full right click, press and
    // release, must leave the state empty.
    for (PaintTool tool : { PaintTool::select, PaintTool::eraser, PaintTool::sample }) {
        EXPECT_EQ(fixture.panel.toolPopover(tool), nullptr);
        sendMouse(fixture.panel.toolButton(tool), QEvent::MouseButtonPress, Qt::RightButton, fixture.centre(tool));
        sendMouse(fixture.panel.toolButton(tool), QEvent::MouseButtonRelease, Qt::RightButton, fixture.centre(tool));
        EXPECT_EQ(fixture.view.toolOptions(), std::nullopt) << tool.rawValue();
    }
}

// Tries each way in while a gesture runs: a long press, a right click and a view button. The tool
// must stay the pencil it was at the start, since changing it would alter the tool in the middle
// of a stroke.
TEST(SidePanel, NothingChangesDuringAGesture)
{
    SidePanelFixture fixture;
    fixture.editor->beginGesture(4, 4, false);
    ASSERT_TRUE(fixture.editor->gestureInProgress());
    QToolButton* button = fixture.panel.toolButton(PaintTool::curve);
    sendMouse(button, QEvent::MouseButtonPress, Qt::LeftButton, fixture.centre(PaintTool::curve));
    fixture.timer(PaintTool::curve)->fire();
    sendMouse(fixture.panel.toolButton(PaintTool::fill), QEvent::MouseButtonPress, Qt::RightButton,
        fixture.centre(PaintTool::fill));
    EXPECT_EQ(fixture.editor->tool(), PaintTool::pencil);
    EXPECT_EQ(fixture.view.toolOptions(), std::nullopt);
    fixture.panel.viewButton(ViewButton::splitMagnifier)->click();
    EXPECT_FALSE(fixture.editor->magnifierEnabled());
    // A checkable Qt button flips its own mark when clicked, so after a refusal the button has to
    // be brought back in line with the model.
    EXPECT_FALSE(fixture.panel.viewButton(ViewButton::splitMagnifier)->isChecked());
}

TEST(SidePanel, FilledShapesSwitchOnlyTheShapeIcons)
{
    SidePanelFixture fixture;
    std::map<PaintTool::Value, qint64> before;
    // A QIcon's cache key changes when its contents are replaced, so comparing keys shows which
    // icons were set anew. For the other tools the key must stay the same, which means their icons
    // may not even be rebuilt with the same drawing.
    for (PaintTool tool : toolOrder())
        before[tool.value()] = fixture.panel.toolButton(tool)->icon().cacheKey();
    fixture.editor->setFilledShapes(true);
    for (PaintTool tool : toolOrder()) {
        const bool shape = tool == PaintTool::rectangle || tool == PaintTool::circle || tool == PaintTool::ellipse
            || tool == PaintTool::polygon;
        EXPECT_EQ(fixture.panel.toolButton(tool)->icon().cacheKey() != before[tool.value()], shape) << tool.rawValue();
    }
}

TEST(SidePanel, BrushButtonAndItsPopover)
{
    SidePanelFixture fixture;
    QToolButton* brush = fixture.panel.brushButton();
    EXPECT_EQ(brush->accessibleName(), "Brush size and shape");
    EXPECT_EQ(brush->text(), "1 px");
    // Custom brushes are switched on but none is saved, so the button keeps following the preset
    // size and must go from 1 to 5 px.
    fixture.editor->setUseCustomBrush(true);
    // The settings are changed in a copy and handed back whole, which keeps the other values and
    // gives the model the chance to tell the button.
    PaintSettings settings = fixture.editor->settings();
    settings.brushSize = 5;
    fixture.editor->setSettings(settings);
    EXPECT_EQ(brush->text(), "5 px");

    brush->click();
    EXPECT_TRUE(fixture.view.showBrushes());
    EXPECT_TRUE(fixture.panel.brushPopover()->isVisible());
    EXPECT_EQ(fixture.panel.brushPopover()->fixedWidth(), 360);
    EXPECT_EQ(fixture.panel.brushPopover()->maxHeight(), 760);
    // Closing from the popover's side must clear the flag, just as the click set it.
    fixture.panel.brushPopover()->hide();
    EXPECT_FALSE(fixture.view.showBrushes());
}

TEST(SidePanel, ViewButtonsEnableAndRun)
{
    SidePanelFixture fixture;
    QToolButton* undo = fixture.panel.viewButton(ViewButton::undo);
    EXPECT_FALSE(undo->isEnabled());
    // An empty stroke from begin to end is enough to give Undo something to take back. Undoing it
    // leaves nothing more to undo and moves the step to Redo.
    fixture.editor->beginGesture(2, 2, false);
    fixture.editor->endGesture(false);
    EXPECT_TRUE(undo->isEnabled());
    undo->click();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(fixture.panel.viewButton(ViewButton::redo)->isEnabled());

    QToolButton* magnifier = fixture.panel.viewButton(ViewButton::splitMagnifier);
    EXPECT_EQ(magnifier->accessibleDescription(), "Off");
    magnifier->click();
    EXPECT_TRUE(fixture.editor->magnifierEnabled());
    EXPECT_TRUE(magnifier->isChecked());
    EXPECT_EQ(magnifier->accessibleDescription(), "On");
}

// The description "Drawing" marks the well that paints, and it moves when drawWithBackground
// changes. The swap exchanges the colours, 5 and 0, so the front well is then named after 0.
TEST(SidePanel, WellsOpenTheColourPopupAndSwap)
{
    SidePanelFixture fixture(TargetMode::next320);
    fixture.editor->setForegroundColour(5);
    EXPECT_EQ(fixture.panel.frontWell()->accessibleName(), "Choose 5 colour");
    EXPECT_EQ(fixture.panel.backWell()->accessibleName(), "Choose background 0 colour");
    EXPECT_EQ(fixture.panel.frontWell()->accessibleDescription(), "Drawing");
    EXPECT_EQ(fixture.panel.backWell()->accessibleDescription(), "");
    fixture.editor->setDrawWithBackground(true);
    EXPECT_EQ(fixture.panel.frontWell()->accessibleDescription(), "");
    EXPECT_EQ(fixture.panel.backWell()->accessibleDescription(), "Drawing");

    fixture.panel.swapButton()->click();
    EXPECT_EQ(fixture.editor->foregroundColour(), 0);
    EXPECT_EQ(fixture.editor->backgroundColour(), 5);
    EXPECT_EQ(fixture.panel.frontWell()->accessibleName(), "Choose 0 colour");

    fixture.panel.backWell()->click();
    EXPECT_EQ(fixture.view.colourPopup(), ColourTarget::nextBackground);
    EXPECT_TRUE(fixture.panel.colourSheet()->isVisible());
    EXPECT_EQ(fixture.panel.colourSheet()->windowTitle(), "Background index");
    // Dismissed by the platform: the target is cleared.
    fixture.panel.colourSheet()->reject();
    EXPECT_EQ(fixture.view.colourPopup(), std::nullopt);
}

TEST(ToolOptionPopovers, PaintingModeButtonOpensItsPopoverAndIsDisabledDuringAGesture)
{
    auto editor = controlsModel(TargetMode::spectrum);
    EditorViewState view;
    // Built without a panel, over a model and a view state alone. Being declared last, the button
    // is destroyed before the two it was given.
    PaintingModeButton button(*editor, view);
    button.show();
    EXPECT_EQ(button.text(), "Painting mode");
    button.click();
    EXPECT_TRUE(view.showPainting());
    EXPECT_TRUE(button.popover()->isVisible());
    EXPECT_EQ(button.popover()->objectName(), "paintingModePopover");
    button.popover()->hide();
    EXPECT_FALSE(view.showPainting());

    editor->beginGesture(1, 1, false);
    EXPECT_FALSE(button.isEnabled());
    editor->endGesture(false);
    EXPECT_TRUE(button.isEnabled());
}

TEST(ToolOptionPopovers, TextHostReleasesTheTextFocusWhenItHides)
{
    auto editor = controlsModel(TargetMode::spectrum);
    EditorViewState view;
    QWidget anchor;
    PopoverHost* host = makeOptionsHost(OptionsHost::textSettings, *editor, view, &anchor);
    anchor.show();
    host->showBeside(&anchor, PopoverHost::Placement::below);
    // Set after the host is shown, so that hiding it is the only thing left that can clear the
    // flag. Otherwise the state would claim that text is being edited with no field on show.
    view.setEditingText(true);
    host->hide();
    EXPECT_FALSE(view.editingText());
}

TEST(ToolOptionPopovers, SelectionMenuEnablesItsCommands)
{
    auto editor = controlsModel(TargetMode::spectrum);
    QWidget parent;
    QMenu* menu = makeSelectionMenu(*editor, &parent);
    // The actions are reached by position: replace colours, pick up as brush, select all,
    // deselect. The first two are disabled because the new model has no selection.
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Replace colours\u2026"));
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_TRUE(actions[2]->isEnabled());
    EXPECT_TRUE(actions[3]->isEnabled());
    actions[2]->trigger();
    // Select All also switches to the select tool, and the selection spans the full 256 pixels of
    // the picture's width.
    EXPECT_EQ(editor->tool(), PaintTool::select);
    ASSERT_TRUE(editor->selection().has_value());
    EXPECT_EQ(editor->selection()->width, 256);
    actions[3]->trigger();
    EXPECT_FALSE(editor->selection().has_value());
}

// "Replace colours…" waits for a selection that can be picked up and opens the
// replacement over it, as the Palette menu's command does.
TEST(ToolOptionPopovers, SelectionMenuReplacesColoursOfThePickableSelection)
{
    // Declared before the model that is given its services, so it is destroyed after it. It also
    // holds back the previews, which lets the test count the waiting ones.
    const testing::TestEnvironment environment;
    auto editor = EditorModel::makeShared(PixelDocument(TargetMode::next320), BrushModeSettings(), false, std::nullopt,
        std::nullopt, environment.environment());
    QWidget parent;
    QMenu* menu = makeSelectionMenu(*editor, &parent);
    QAction* replace = menu->actions()[0];
    // The menu is never opened here, so the signal that Qt sends before showing one is emitted by
    // hand. The action's enabled state is brought up to date at that moment and would otherwise be
    // stale.
    auto shown = [&] {
        emit menu->aboutToShow();
        return replace->isEnabled();
    };

    // A freeform selection without its lasso mask cannot be picked up.
    editor->setPickupShape(BrushPickupShape::freeform);
    editor->setSelection(PixelRegion { 8, 4, 16, 10 });
    EXPECT_FALSE(shown());
    // Triggers the disabled action all the same, to show that no draft is started.
    replace->trigger();
    EXPECT_FALSE(editor->replacementDraft());

    editor->setPickupShape(BrushPickupShape::rectangle);
    // Sets the same region again after the change of shape, so the case does not depend on whether
    // that change keeps a selection.
    editor->setSelection(PixelRegion { 8, 4, 16, 10 });
    ASSERT_TRUE(shown());
    replace->trigger();
    ASSERT_TRUE(editor->replacementDraft());
    EXPECT_EQ(editor->replacementDraft()->scope, ReplacementScope::selection);
    EXPECT_EQ(editor->replacementRegion(), (PixelRegion { 8, 4, 16, 10 }));
    // The draft stays busy because its one preview is queued and has not been run.
    EXPECT_TRUE(editor->replacementBusy());
    EXPECT_EQ(environment.previews->pending(), 1u);
    editor->cancelReplacement();
}

TEST(ToolOptionPopovers, PickupShapePickerListsRectangleFirstAndSelects)
{
    auto editor = controlsModel(TargetMode::spectrum);
    QWidget parent;
    QComboBox* picker = makePickupShapePicker(*editor, &parent);
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->itemText(0), "Rectangle");
    EXPECT_EQ(picker->itemText(1), "Freeform");
    // Emitting activated() by hand does not move the combo box's own index. Finding it at 1
    // afterwards shows that the picker took its position from the model, which also switched to
    // the select tool.
    picker->activated(1);
    EXPECT_EQ(editor->pickupShape(), BrushPickupShape::freeform);
    EXPECT_EQ(editor->tool(), PaintTool::select);
    EXPECT_EQ(picker->currentIndex(), 1);
}

} // namespace
} // namespace pixmoor
