/*
 * Checks the colour ramps editor against its model: stepper limits in each mode, the swatches
 * drawn from a ramp's two ends, and which ramp slot an edit reaches. The slot on view lives in
 * EditorViewState while the ramps live in the editor's settings, so the tests change either side
 * and expect the widgets to follow. Both controls and direct writes to the settings are used.
 */
#include "app/controls/ColourRampsEditor.hpp"
#include "app/controls/ControlsTestSupport.hpp"
#include "app/controls/EditorViewState.hpp"
#include "app/controls/SegmentedControl.hpp"
#include "app/controls/Stepper.hpp"

#include <QAbstractButton>
#include <QCheckBox>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

using testing::controlsModel;

struct LimitCase {
    const char* name;
    TargetMode mode;
    // The highest colour index a ramp may use in that mode, not the number of colours.
    int64_t maximum;
};

class RampLimits : public ::testing::TestWithParam<LimitCase> { };

TEST_P(RampLimits, SteppersRunWithinTheModesLimit)
{
    auto editor = controlsModel(GetParam().mode);
    EditorViewState view;
    ColourRampsEditor ramps(*editor, view);
    EXPECT_EQ(ramps.firstStepper()->maximum(), GetParam().maximum);
    EXPECT_EQ(ramps.lastStepper()->maximum(), GetParam().maximum);
    EXPECT_EQ(ramps.firstStepper()->minimum(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, RampLimits,
    ::testing::Values(LimitCase { "spectrum", TargetMode::spectrum, 7 },
        LimitCase { "timexHiColour", TargetMode::timexHiColour, 7 }, LimitCase { "next640", TargetMode::next640, 15 },
        LimitCase { "next320", TargetMode::next320, 255 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColourRampsEditor, SwatchesFollowFirstAndLastEvenWhenDisabled)
{
    auto editor = controlsModel(TargetMode::next320);
    EditorViewState view;
    ColourRampsEditor ramps(*editor, view);
    EXPECT_EQ(ramps.swatches()->indices(), (std::vector<uint8_t> { 0, 1, 2, 3, 4, 5, 6, 7 }));
    EXPECT_EQ(ramps.firstStepper()->text(), QStringLiteral("First: 0"));

    // Writes slot 0 through a changed copy of the settings, bypassing the steppers, so the
    // swatches have to react to the model. The ramp is never enabled here.
    const auto set = [&](uint8_t first, uint8_t last) {
        PaintSettings settings = editor->settings();
        settings.colourRamps[0].first = first;
        settings.colourRamps[0].last = last;
        editor->setSettings(settings);
    };
    set(5, 2);
    // A first index above the last makes the ramp run downwards, with both ends included; equal
    // ends give a single swatch.
    EXPECT_EQ(ramps.swatches()->indices(), (std::vector<uint8_t> { 5, 4, 3, 2 }));
    set(9, 9);
    EXPECT_EQ(ramps.swatches()->indices(), (std::vector<uint8_t> { 9 }));

    auto spectrum = controlsModel(TargetMode::spectrum);
    ColourRampsEditor attribute(*spectrum, view);
    PaintSettings settings = spectrum->settings();
    settings.colourRamps[0].last = 9; // beyond the 8 INK colours
    spectrum->setSettings(settings);
    // An end outside the mode's colours leaves no swatches at all, yet the stepper still reports
    // the stored 9 instead of pulling it down to its maximum of 7.
    EXPECT_TRUE(attribute.swatches()->indices().empty());
    EXPECT_EQ(attribute.lastStepper()->value(), 9);
}

TEST(ColourRampsEditor, EditsWriteTheSlotOnViewAndTheSharedReverse)
{
    auto editor = controlsModel(TargetMode::next320);
    EditorViewState view;
    ColourRampsEditor ramps(*editor, view);
    const int64_t revision = editor->revision();
    // Slots count from 0 but labels from 1, so button 5 shows "ramp 6".
    ramps.slotPicker()->button(5)->click();
    EXPECT_EQ(view.rampSlot(), 5);
    EXPECT_EQ(ramps.enableSwitch()->text(), QStringLiteral("Enable ramp 6"));
    ramps.enableSwitch()->click();
    ramps.lastStepper()->incrementButton()->click();
    // A slot starts as 0 to 7 and disabled. The switch and one step of the last index make it 0 to
    // 8 and enabled, and slot 0 must keep its starting values.
    EXPECT_EQ(editor->settings().colourRamps[5], ColourRamp(0, 8, true));
    EXPECT_EQ(editor->settings().colourRamps[0], ColourRamp(0, 7, false));
    EXPECT_GT(editor->revision(), revision);

    ramps.reverseSwitch()->click();
    EXPECT_TRUE(editor->settings().reverseRamp);
    // Going back to slot 0 shows that slot's own enabled state, while the reverse switch stays on
    // because all slots share one setting.
    view.setRampSlot(0);
    EXPECT_EQ(ramps.enableSwitch()->text(), QStringLiteral("Enable ramp 1"));
    EXPECT_FALSE(ramps.enableSwitch()->isChecked());
    EXPECT_TRUE(ramps.reverseSwitch()->isChecked());
}

} // namespace
} // namespace pixmoor
