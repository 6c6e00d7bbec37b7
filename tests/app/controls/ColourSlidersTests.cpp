/*
 * Drives the colour sliders as a user would and checks three things against each other: the colour
 * stored in the palette, the printed text and the thumb. A slider move goes through the panel into
 * a live palette edit of the EditorModel, and the rows then show what the model stored. A press
 * and release around the moves makes them one undo step. A move without a press leaves the edit
 * open, so those tests call commitPaletteEdit() before they rely on it as a finished edit.
 */
#include "app/controls/ColourSliders.hpp"
#include "app/controls/ControlsTestSupport.hpp"
#include "app/controls/EditorViewState.hpp"
#include "app/controls/RealSlider.hpp"
#include "app/controls/SegmentedControl.hpp"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

// Foreground sliders over a Layer 2 document whose foreground entry is `colour`.
struct SlidersFixture {
    // The colour goes into the document before the model is built from it, so setting it up leaves
    // no undo step behind.
    explicit SlidersFixture(NextColour colour = NextColour(7, 3, 0))
    {
        PixelDocument document(TargetMode::next320);
        document.palette[9] = colour;
        editor = std::make_unique<EditorModel>(document, BrushModeSettings(), false);
        editor->setForegroundColour(9);
        // The sliders work on the editor and view passed here. Members are destroyed in reverse
        // order, so sliders must stay declared after both.
        sliders.reset(ColourSliders::forForeground(*editor, view));
        sliders->show();
    }
    NextColour stored() const { return editor->document().palette[9]; }
    QString printed(ColourChannel channel) const { return sliders->valueLabel(channel)->text(); }
    // One drag of a channel's slider through the given positions.
    void drag(ColourChannel channel, std::initializer_list<int> positions)
    {
        // Null when the current colour model has no row for the channel, so call this for channels
        // of that model.
        RealSlider* slider = sliders->slider(channel);
        // Holding the slider down groups the positions that follow into one edit, which the
        // release below ends.
        slider->setSliderDown(true);
        for (int position : positions)
            slider->setSliderPosition(position);
        slider->setSliderDown(false);
    }

    std::unique_ptr<EditorModel> editor;
    EditorViewState view;
    std::unique_ptr<ColourSliders> sliders;
};

// One colour model and the text its rows should print for the fixture's default colour 7, 3, 0.
// The name becomes the suffix of the test's name.
struct ReadingCase {
    const char* name;
    ColourModel model;
    std::vector<std::pair<ColourChannel, const char*>> printed;
};

class ColourSliderReadings : public ::testing::TestWithParam<ReadingCase> { };

TEST_P(ColourSliderReadings, RowsPrintTheStoredColour)
{
    SlidersFixture fixture;
    // The model is switched after the sliders are on screen, so this also checks that the rows
    // follow a change of the view state.
    fixture.view.setColourModel(GetParam().model);
    for (const auto& [channel, text] : GetParam().printed) {
        // Stops here if the row is missing, because printed() would go on to use that channel's
        // label.
        ASSERT_NE(fixture.sliders->slider(channel), nullptr);
        EXPECT_EQ(fixture.printed(channel), QString::fromLatin1(text));
    }
    // Holds as long as the picker lists the models in the order of their enum values.
    EXPECT_EQ(fixture.sliders->modelPicker()->currentIndex(), int(GetParam().model.value()));
}

// Worked from 7, 3, 0: the hue is 60 × 3 / 7, about 25.7, and the row prints 25. Magenta is 1 - 3
// / 7, about 0.571, which prints as 57.
INSTANTIATE_TEST_SUITE_P(Models, ColourSliderReadings,
    ::testing::Values(
        ReadingCase { "rgb", ColourModel::rgb,
            { { ColourChannel::red, "7" }, { ColourChannel::green, "3" }, { ColourChannel::blue, "0" } } },
        ReadingCase { "hsv", ColourModel::hsv,
            { { ColourChannel::hue, "25" }, { ColourChannel::saturation, "100" }, { ColourChannel::value, "100" } } },
        ReadingCase { "cmyk", ColourModel::cmyk,
            { { ColourChannel::cyan, "0" }, { ColourChannel::magenta, "57" }, { ColourChannel::yellow, "100" },
                { ColourChannel::black, "0" } } }),
    [](const auto& info) { return std::string(info.param.name); });

// Red passes through 3, 4 and 5 on its way to 6, yet one undo goes straight back to 2.
TEST(ColourSliders, OneDragIsOneUndoStepAndADragBackRecordsNone)
{
    SlidersFixture fixture(NextColour(2, 1, 1));
    fixture.drag(ColourChannel::red, { 3, 4, 5, 6 });
    EXPECT_EQ(fixture.stored(), NextColour(6, 1, 1));
    EXPECT_EQ(fixture.printed(ColourChannel::red), QStringLiteral("6"));
    ASSERT_TRUE(fixture.editor->canUndo());
    fixture.editor->undo();
    EXPECT_EQ(fixture.stored(), NextColour(2, 1, 1));
    EXPECT_FALSE(fixture.editor->canUndo());
    // The thumb has to follow an undo, which changes the colour without touching the slider.
    EXPECT_EQ(fixture.sliders->slider(ColourChannel::red)->value(), 2);

    // This drag changes the colour to 5 on the way but ends at the starting 2, so there is nothing
    // to undo.
    fixture.drag(ColourChannel::red, { 5, 2 });
    EXPECT_EQ(fixture.stored(), NextColour(2, 1, 1));
    EXPECT_FALSE(fixture.editor->canUndo());
}

TEST(ColourSliders, ThumbsSnapBackToTheStoredColour)
{
    SlidersFixture fixture;
    fixture.view.setColourModel(ColourModel::hsv);
    // Value 0 gives black, and black keeps no hue or saturation. Both rows read back 0, though the
    // colour before had hue 25 and saturation 100.
    fixture.drag(ColourChannel::value, { 0 });
    EXPECT_EQ(fixture.stored(), NextColour(0, 0, 0));
    EXPECT_EQ(fixture.printed(ColourChannel::hue), QStringLiteral("0"));
    EXPECT_EQ(fixture.printed(ColourChannel::saturation), QStringLiteral("0"));
    // Turning the hue of black still gives black, so the thumb must return to 0 and not stay at
    // 200.
    fixture.drag(ColourChannel::hue, { 200 });
    EXPECT_EQ(fixture.stored(), NextColour(0, 0, 0));
    EXPECT_EQ(fixture.sliders->slider(ColourChannel::hue)->value(), 0);
}

TEST(ColourSliders, KeyboardChangeWithoutADragOpensTheLiveEdit)
{
    SlidersFixture fixture(NextColour(2, 1, 1));
    // A single step, as from an arrow key, arrives without setSliderDown(). The colour changes at
    // once, but the edit stays open.
    fixture.sliders->slider(ColourChannel::green)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(fixture.stored(), NextColour(2, 2, 1));
    // Closes the open edit so that the undo below has a finished step to take back.
    fixture.editor->commitPaletteEdit();
    fixture.editor->undo();
    EXPECT_EQ(fixture.stored(), NextColour(2, 1, 1));
}

TEST(ColourSliders, ULAPlusBlueOffersFourLevelsAndFollowsTheBank)
{
    PixelDocument document(TargetMode::spectrum);
    document.ulaPlus = PixelDocument::ulaPlusDefault();
    auto editor = std::make_unique<EditorModel>(document, BrushModeSettings(), false);
    EditorViewState view;
    std::unique_ptr<ColourSliders> sliders(ColourSliders::forULAPlus(*editor, view, false));
    RealSlider* blue = sliders->slider(ColourChannel::blue);
    // Blue has four levels, 0 to 3, but is stored on the same 0 to 7 scale as red. Level 2 is
    // stored as 5, close to 2 × 7 / 3, while the label still prints the level.
    EXPECT_EQ(blue->maximumValue(), 3);
    // The palette register that the ink sliders edit under the current attribute flags.
    const int64_t ink = editor->attributeSwatch(false);
    blue->setSliderDown(true);
    blue->setSliderPosition(2);
    blue->setSliderDown(false);
    EXPECT_EQ((*editor->document().ulaPlus)[size_t(ink)].blue(), 5);
    EXPECT_EQ(sliders->valueLabel(ColourChannel::blue)->text(), QStringLiteral("2"));

    // BRIGHT moves the edited register 16 higher.
    editor->setAttributeFlags(1);
    EXPECT_EQ(editor->attributeSwatch(false), ink + 16);
    // Picks a red that differs from the stored one, so the move below is sure to be a change.
    const int red = (*editor->document().ulaPlus)[size_t(ink + 16)].red() == 7 ? 0 : 7;
    // A copy taken before the edit, to show that the register 16 lower is left alone.
    const NextColour bankZero = (*editor->document().ulaPlus)[size_t(ink)];
    sliders->slider(ColourChannel::red)->setSliderPosition(red);
    editor->commitPaletteEdit();
    EXPECT_EQ((*editor->document().ulaPlus)[size_t(ink + 16)].red(), red);
    EXPECT_EQ((*editor->document().ulaPlus)[size_t(ink)], bankZero);
    EXPECT_EQ((*editor->document().ulaPlus)[size_t(ink)].blue(), 5);
}

// The results are the value divided by the second argument, rounded to the nearest whole number
// with a half going up: 0.571 / 0.01 is 57.1 and prints 57, and 0.005 / 0.01 is 0.5 and prints 1.
TEST(ColourSliders, PrintedValues)
{
    EXPECT_EQ(ColourSliders::printedValue(351.4, 1), QStringLiteral("351"));
    EXPECT_EQ(ColourSliders::printedValue(0.571, 0.01), QStringLiteral("57"));
    EXPECT_EQ(ColourSliders::printedValue(0.005, 0.01), QStringLiteral("1"));
}

} // namespace
} // namespace pixmoor
