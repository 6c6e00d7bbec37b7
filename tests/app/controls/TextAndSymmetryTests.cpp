/*
 * Exercises the text settings and symmetry panels as a user would, by clicking, stepping and
 * replacing text, and checks both what reaches the editor model and what the panel then shows.
 * Each panel test builds its own model with controlsModel and its own EditorViewState, so no
 * settings carry over from one test to the next. Flags such as showSymmetry and editingText live
 * in the view state, and the popover tests check that hiding a popover clears its flag there.
 */
#include "app/controls/ControlsTestSupport.hpp"
#include "app/controls/EditorViewState.hpp"
#include "app/controls/PopoverHost.hpp"
#include "app/controls/RealSlider.hpp"
#include "app/controls/SegmentedControl.hpp"
#include "app/controls/Stepper.hpp"
#include "app/controls/SymmetryPanel.hpp"
#include "app/controls/TextSettingsPanel.hpp"
#include "app/controls/ToolOptionPopovers.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

using testing::controlsModel;

TEST(TextSettings, CountsUserPerceivedCharacters)
{
    EXPECT_EQ(characterCount("TEXT"), 4);
    // e and a combining acute accent; a family emoji joined from four people.
    EXPECT_EQ(characterCount("e\u0301"), 1);
    // The emoji is seven code points, four people and three joiners, yet counts as one character;
    // the exclamation mark makes it 2.
    EXPECT_EQ(characterCount("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466!"), 2);
    EXPECT_EQ(characterCountText("ab"), "2 / 256 characters");
}

// The editing window hands every change of the text options to the editor.
void watchTextOptions(EditorModel& editor)
{
    // The editor is both sender and context, so the connection ends with it and the captured
    // reference cannot outlive it.
    QObject::connect(&editor, &EditorModel::changed, &editor, [&editor](EditorModel::Field field) {
        if (field == EditorModel::Field::textOptions)
            editor.textOptionsChanged();
    });
}

TEST(TextSettingsPanel, PastingPastTheLimitLeavesTheFirstCharacters)
{
    auto editor = controlsModel(TargetMode::next320);
    EditorViewState view;
    // Plays the part of the editing window, which this test does not build.
    watchTextOptions(*editor);
    TextSettingsPanel panel(*editor, view);
    panel.show();
    EXPECT_EQ(panel.countText()->text(), "4 / 256 characters");
    panel.textEditor()->setPlainText(QString(300, QLatin1Char('A')));
    // The cut has to reach the model and the text field alike, so both are checked: 300 letters go
    // in and 256 stay in each.
    EXPECT_EQ(editor->textOptions().text, std::string(256, 'A'));
    EXPECT_EQ(panel.textEditor()->toPlainText().size(), 256);
    EXPECT_EQ(panel.countText()->text(), "256 / 256 characters");

    // A character of several code points counts once, and is never cut.
    QString accents;
    for (int i = 0; i < 300; ++i)
        accents += QStringLiteral("e\u0301");
    panel.textEditor()->setPlainText(accents);
    EXPECT_EQ(characterCount(editor->textOptions().text), 256);
    // The model keeps UTF-8: e takes one byte and the combining accent two, so 256 characters fill
    // 768 bytes. A limit counted in bytes or code points would fail here.
    EXPECT_EQ(editor->textOptions().text.size(), 256u * 3);
    EXPECT_EQ(panel.countText()->text(), "256 / 256 characters");
}

TEST(TextSettingsPanel, SteppersHoldTheirRanges)
{
    auto editor = controlsModel(TargetMode::next320);
    EditorViewState view;
    TextSettingsPanel panel(*editor, view);
    // The member pointer names the model field that a stepper drives, so one loop can check three
    // different fields.
    struct Row {
        Stepper* stepper;
        int64_t minimum;
        int64_t maximum;
        int64_t TextSettings::*field;
    };
    for (const Row& row : { Row { panel.scaleStepper(), 1, 8, &TextSettings::scale },
             Row { panel.characterGapStepper(), 0, 8, &TextSettings::characterGap },
             Row { panel.lineGapStepper(), 0, 16, &TextSettings::lineGap } }) {
        // Twenty clicks are more than the widest range needs, 0 to 16, so the end is reached from
        // any starting value. Once the button is disabled, click() does nothing.
        for (int i = 0; i < 20; ++i)
            row.stepper->incrementButton()->click();
        EXPECT_EQ(editor->textOptions().*(row.field), row.maximum);
        EXPECT_FALSE(row.stepper->incrementButton()->isEnabled());
        for (int i = 0; i < 20; ++i)
            row.stepper->decrementButton()->click();
        EXPECT_EQ(editor->textOptions().*(row.field), row.minimum);
        EXPECT_FALSE(row.stepper->decrementButton()->isEnabled());
    }
    // The loop ended on the decrement clicks, so the labels now show the minimums, 1 and 0.
    EXPECT_EQ(panel.scaleStepper()->text(), "Scale: 1×");
    EXPECT_EQ(panel.lineGapStepper()->text(), "Line gap: 0 px");
    panel.fontPicker()->button(1)->click();
    EXPECT_EQ(editor->textOptions().font, BitmapFont::bold);
}

TEST(TextSettingsPanel, OpaqueBackgroundEnablingAndNote)
{
    auto ula = controlsModel(TargetMode::spectrum);
    EditorViewState view;
    TextSettingsPanel ulaPanel(*ula, view);
    ulaPanel.show();
    // The settings are copied, changed and set back whole, so only writePaper differs between the
    // two checks.
    PaintSettings settings = ula->settings();
    settings.writePaper = false;
    ula->setSettings(settings);
    EXPECT_FALSE(ulaPanel.opaqueBackground()->isEnabled());
    settings.writePaper = true;
    ula->setSettings(settings);
    EXPECT_TRUE(ulaPanel.opaqueBackground()->isEnabled());
    ulaPanel.opaqueBackground()->click();
    EXPECT_TRUE(ula->textOptions().opaqueBackground);
    // In this mode the note stays hidden even with the opaque background on; the second half shows
    // the mode where it appears.
    EXPECT_FALSE(ulaPanel.backgroundNoteText()->isVisible());

    auto next = controlsModel(TargetMode::next320);
    next->setBackgroundColour(9);
    TextSettingsPanel nextPanel(*next, view);
    // isVisible() is true only when the parents are shown too, so without this call the checks for
    // a hidden note would prove nothing.
    nextPanel.show();
    EXPECT_FALSE(nextPanel.backgroundNoteText()->isVisible());
    nextPanel.opaqueBackground()->click();
    EXPECT_TRUE(nextPanel.backgroundNoteText()->isVisible());
    EXPECT_EQ(nextPanel.backgroundNoteText()->text(), "The opaque background uses the background colour, index 9.");
    nextPanel.opaqueBackground()->click();
    EXPECT_FALSE(nextPanel.backgroundNoteText()->isVisible());
}

TEST(TextSettingsPanel, DoneAndHidingThePopoverEndTheTextFocus)
{
    auto editor = controlsModel(TargetMode::next320);
    EditorViewState view;
    QWidget anchor;
    anchor.show();
    PopoverHost* popover = makeOptionsHost(OptionsHost::textSettings, *editor, view, &anchor);
    popover->showBeside(&anchor, PopoverHost::Placement::below);
    // The popover builds its own panel, so the test has to look it up among the children.
    auto* panel = popover->findChild<TextSettingsPanel*>();
    ASSERT_NE(panel, nullptr);
    panel->textEditor()->setFocus();
    QApplication::processEvents();
    // The flags are set by hand after the focus events have run, so the checks start from known
    // values whatever the platform did with the focus.
    view.setEditingText(true);
    view.setShowText(true);
    panel->doneButton()->click();
    EXPECT_FALSE(view.editingText());
    EXPECT_FALSE(view.showText());

    // The flag is raised again because Done has just cleared it; this time the popover is hidden
    // directly, without the button.
    view.setEditingText(true);
    popover->hide();
    EXPECT_FALSE(view.editingText());
}

TEST(SymmetryOptions, CentreLabelsAndModes)
{
    SymmetrySettings symmetry;
    const CanvasFormat format = PixelDocument(TargetMode::spectrum).format;
    // With no stored centre the label gives the middle of the canvas, counted from pixel 0: (256 -
    // 1) / 2 = 127.5 across and (192 - 1) / 2 = 95.5 down. The last argument picks the axis, true
    // for X.
    EXPECT_EQ(symmetryCentreText(symmetry, format, true), "Centre X: 127.5");
    EXPECT_EQ(symmetryCentreText(symmetry, format, false), "Centre Y: 95.5");
    symmetry.centreX = 10;
    EXPECT_EQ(symmetryCentreText(symmetry, format, true), "Centre X: 10.0");
    // The picker has no entry for off, so default settings must still map to a mode that it
    // offers.
    EXPECT_EQ(shownSymmetryMode(SymmetrySettings()), SymmetryMode::leftRight);
    std::vector<QString> titles;
    for (SymmetryMode mode : symmetryPickerModes())
        titles.push_back(symmetryModeTitle(mode));
    // The order matters: the panel test below picks entries by index, 2 for both axes and 3 for
    // radial.
    EXPECT_EQ(titles, (std::vector<QString> { "Left / right", "Top / bottom", "Both axes", "Radial" }));
}

TEST(SymmetryPanel, EnabledRestoresTheLastModeAndRadialSwitchesOn)
{
    auto editor = controlsModel(TargetMode::spectrum);
    EditorViewState view;
    view.setShowSymmetry(true);
    SymmetryPanel panel(*editor, view);
    panel.show();
    EXPECT_EQ(panel.centreSlider(true)->maximumValue(), 255);
    EXPECT_EQ(panel.centreSlider(false)->maximumValue(), 191);
    EXPECT_EQ(panel.centreText(true)->text(), "Centre X: 127.5");
    EXPECT_FALSE(panel.copies()->isVisible());

    panel.enabled()->click();
    EXPECT_EQ(editor->settings().symmetry.mode, SymmetryMode::leftRight);
    // Emitting the signal runs the panel's handler as a user's pick would, but does not itself
    // move the combo box to that entry.
    panel.modePicker()->activated(2); // Both axes
    panel.enabled()->click();
    EXPECT_EQ(editor->settings().symmetry.mode, SymmetryMode::off);
    // While symmetry is off the picker reads left / right, yet the last mode is kept aside, and
    // the next click brings both axes back.
    EXPECT_EQ(panel.modePicker()->currentText(), "Left / right");
    panel.enabled()->click();
    EXPECT_EQ(editor->settings().symmetry.mode, SymmetryMode::both);

    // Symmetry is switched off first, so that the pick of radial alone has to turn it on.
    panel.enabled()->click();
    panel.modePicker()->activated(3); // Radial while off
    EXPECT_EQ(editor->settings().symmetry.mode, SymmetryMode::radial);
    EXPECT_EQ(editor->lastSymmetryMode(), SymmetryMode::radial);
    EXPECT_TRUE(panel.enabled()->isChecked());
    EXPECT_TRUE(panel.copies()->isVisible());
    EXPECT_EQ(panel.copies()->text(), "Copies: 6");
    // From 6 copies, ten clicks reach the maximum of 16 and the rest change nothing. The way down
    // to 2 takes fourteen, so twenty clicks cover both directions.
    for (int i = 0; i < 20; ++i)
        panel.copies()->incrementButton()->click();
    EXPECT_EQ(editor->settings().symmetry.segments, 16);
    for (int i = 0; i < 20; ++i)
        panel.copies()->decrementButton()->click();
    EXPECT_EQ(editor->settings().symmetry.segments, 2);

    panel.doneButton()->click();
    EXPECT_FALSE(view.showSymmetry());
}

TEST(SymmetryPanel, SlidersStoreHalfPixelsAndCentreOnCanvasForgetsThem)
{
    auto editor = controlsModel(TargetMode::spectrum);
    EditorViewState view;
    SymmetryPanel panel(*editor, view);
    panel.show();
    RealSlider* x = panel.centreSlider(true);
    // The centre snaps to the nearest half pixel: 40.3 lies between 40 and 40.5 and is stored as
    // 40.5.
    x->setSliderPosition(x->positionOf(40.3));
    // This must stop the test on failure, since the next line dereferences the optional.
    ASSERT_TRUE(editor->settings().symmetry.centreX.has_value());
    EXPECT_EQ(*editor->settings().symmetry.centreX, 40.5);
    EXPECT_EQ(panel.centreText(true)->text(), "Centre X: 40.5");
    panel.centreButton()->click();
    // Centring empties the stored value instead of writing 127.5, so the label falls back to the
    // middle worked out from the canvas.
    EXPECT_FALSE(editor->settings().symmetry.centreX.has_value());
    EXPECT_EQ(panel.centreText(true)->text(), "Centre X: 127.5");
}

TEST(SymmetryPanel, PopoverFollowsItsFlag)
{
    auto editor = controlsModel(TargetMode::spectrum);
    EditorViewState view;
    QWidget anchor;
    anchor.show();
    PopoverHost* popover = makeSymmetryPopover(*editor, view, &anchor);
    EXPECT_EQ(popover->fixedWidth(), 400);
    EXPECT_EQ(popover->maxHeight(), 650);
    view.setShowSymmetry(true);
    EXPECT_TRUE(popover->isVisible());
    // Hiding the popover itself has to clear the flag, or the view state would still say that it
    // is open.
    popover->hide();
    EXPECT_FALSE(view.showSymmetry());
}

} // namespace
} // namespace pixmoor
