/*
 * Exercises the controls for a saved custom brush by clicking them and comparing the model's
 * active brush with the preview, texts and enabled states. ControlsFixture stores one brush,
 * selects it and turns custom brushes on before it builds the controls. Clicks reach the brush
 * through the EditorModel, and the controls update themselves after them. Where a test changes the
 * model directly, by starting a stroke or setting an anchor, it calls sync() before it reads the
 * controls.
 */
#include "app/controls/BrushPreview.hpp"
#include "app/controls/ControlsTestSupport.hpp"
#include "app/controls/CustomBrushControls.hpp"
#include "app/controls/EditorViewState.hpp"
#include "app/controls/Stepper.hpp"
#include "editor/BrushStore.hpp"
#include "paint/Selection.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

using testing::controlsModel;

// A brush of the mode cut from a document whose pixel (1, 0) is set, so that
// flips and turns show.
PixelBrush markedBrush(TargetMode mode, int64_t width, int64_t height)
{
    PixelDocument document(mode);
    document.frame().pixels.set(1, 1);
    // The copied region is dereferenced unchecked, so width and height must describe a region that
    // the mode's canvas can supply.
    return PixelBrush::fromSelection(*copyRegion(document, { 0, 0, width, height }), std::nullopt, std::nullopt);
}

// Custom brush controls over a model whose only saved brush is chosen and armed.
struct ControlsFixture {
    // Takes the brush by value, so a caller that passes a named brush keeps its own copy to
    // compare with later.
    ControlsFixture(TargetMode mode, PixelBrush brush)
        : editor(controlsModel(mode))
    {
        editor->brushStore().setBrushes({ SavedBrush { QUuid::createUuid(), "Tree", std::move(brush) } });
        // The id was made in the line above and is read back from the model's list, which holds
        // just this brush.
        editor->selectBrush(editor->brushes()[0].id);
        editor->setUseCustomBrush(true);
        controls = std::make_unique<CustomBrushControls>(*editor, view);
        controls->resize(360, 700);
        // The controls must be shown, since isVisible() is false for children of a hidden window
        // and the tests check it.
        controls->show();
    }
    // Returns a copy, so a result kept from before a click does not change with the model. There
    // must be an active custom brush.
    PixelBrush active() const { return *editor->activeCustomBrush(); }
    // A check box takes clicks on its box and title, at its leading edge.
    void click(QAbstractButton* button)
    {
        const bool box = qobject_cast<QCheckBox*>(button) != nullptr;
        // A check box can be laid out wider than its box and title, and a click at its centre
        // could then miss both. Six pixels in from the left lands on the box.
        QTest::mouseClick(button, Qt::LeftButton, {}, box ? QPoint(6, button->height() / 2) : button->rect().center());
    }

    std::unique_ptr<EditorModel> editor;
    EditorViewState view;
    std::unique_ptr<CustomBrushControls> controls;
};

// The same change is made twice, once by the button and once directly on a local copy. The active
// brush, the saved brush and the preview must then all equal that copy.
TEST(CustomBrushControls, FlipsAndTurnChangeTheChosenBrushAndItsPreview)
{
    ControlsFixture fixture(TargetMode::next320, markedBrush(TargetMode::next320, 4, 2));
    PixelBrush expected = fixture.active();
    EXPECT_EQ(fixture.controls->preview()->brush(), expected);
    EXPECT_TRUE(fixture.controls->preview()->showAnchor());
    EXPECT_EQ(fixture.controls->preview()->height(), 100);

    // A button and the brush operation it should amount to.
    struct Step {
        QPushButton* button;
        std::function<void(PixelBrush&)> change;
    };
    // The steps build on each other: the turn acts on a brush already flipped both ways, and
    // expected carries the same history.
    for (const Step& step : { Step { fixture.controls->flipHorizontalButton(), [](PixelBrush& b) { b.flip(true); } },
             Step { fixture.controls->flipVerticalButton(), [](PixelBrush& b) { b.flip(false); } },
             Step { fixture.controls->rotateButton(), [](PixelBrush& b) { b.rotateClockwise(); } } }) {
        fixture.click(step.button);
        step.change(expected);
        EXPECT_EQ(fixture.active(), expected) << step.button->text().toStdString();
        EXPECT_EQ(fixture.editor->brushes()[0].brush, expected);
        EXPECT_EQ(fixture.controls->preview()->brush(), expected);
    }
    // The clockwise turn makes the 4 × 2 brush 2 wide and 4 high. With no anchor set, the handle
    // shows half of each side: 1, 2.
    EXPECT_EQ(fixture.active().width, 2);
    EXPECT_EQ(fixture.controls->handleText()->text(), "Brush handle: 1, 2");
    // During a stroke the flips stay enabled but change nothing.
    fixture.editor->beginGesture(3, 3, false);
    // The stroke was started on the model directly, so the controls are brought up to date by
    // hand.
    fixture.controls->sync();
    EXPECT_TRUE(fixture.controls->flipHorizontalButton()->isEnabled());
    fixture.click(fixture.controls->flipHorizontalButton());
    // expected was last changed by the turn, so equality shows that the click left the brush
    // alone.
    EXPECT_EQ(fixture.active(), expected);
    fixture.editor->endGesture(true);
}

// The anchor is optional. Without one the handle is the middle of the brush, which for 16 × 16 is
// 8, 8, and texts and steppers show that point.
TEST(CustomBrushControls, HandlePresetsAndSteppersMoveTheHandleAsTheModelAllows)
{
    ControlsFixture fixture(TargetMode::next320, markedBrush(TargetMode::next320, 16, 16));
    CustomBrushControls& controls = *fixture.controls;
    EXPECT_EQ(controls.handleText()->text(), "Brush handle: 8, 8");
    EXPECT_EQ(controls.handleXStepper()->text(), "Handle X: 8");

    // The tests pick corners by position in the menu: 1 is top right and 3 is bottom right.
    QList<QAction*> corners = controls.cornerMenu()->actions();
    ASSERT_EQ(corners.size(), 4);
    EXPECT_EQ(corners[1]->text(), "Top right");
    corners[1]->trigger();
    // Corners are the outermost pixels and not the edges beyond them, so the right column of a
    // brush 16 wide is 15.
    EXPECT_EQ(fixture.active().anchor, (PixelPoint { 15, 0 }));
    EXPECT_EQ(controls.handleText()->text(), "Brush handle: 15, 0");
    corners[3]->trigger();
    EXPECT_EQ(fixture.active().anchor, (PixelPoint { 15, 15 }));
    fixture.click(controls.centreButton());
    // Centring clears the anchor and does not store 8, 8, though the text reads the same as if it
    // had.
    EXPECT_FALSE(fixture.active().anchor);
    EXPECT_EQ(controls.handleText()->text(), "Brush handle: 8, 8");

    // One step up from the centre sets the anchor for the first time.
    fixture.click(controls.handleXStepper()->incrementButton());
    // Stepping X alone from the unset state must fill in both coordinates. X goes from the shown 8
    // to 9, and Y takes the shown 8.
    EXPECT_EQ(fixture.active().anchor, (PixelPoint { 9, 8 }));
    EXPECT_EQ(controls.handleXStepper()->text(), "Handle X: 9");
    fixture.click(controls.handleYStepper()->decrementButton());
    EXPECT_EQ(fixture.active().anchor, (PixelPoint { 9, 7 }));

    // The steppers end where the model's limit is.
    fixture.editor->setBrushAnchor(PixelPoint { PixelBrush::anchorLimit, -PixelBrush::anchorLimit });
    // Brings the steppers to the anchor set directly on the model, with X at its upper end and Y
    // at its lower end.
    controls.sync();
    EXPECT_FALSE(controls.handleXStepper()->incrementButton()->isEnabled());
    EXPECT_FALSE(controls.handleYStepper()->decrementButton()->isEnabled());
    // A click on the disabled button must not push the anchor past the limit.
    fixture.click(controls.handleXStepper()->incrementButton());
    EXPECT_EQ(fixture.active().anchor, (PixelPoint { PixelBrush::anchorLimit, -PixelBrush::anchorLimit }));
    EXPECT_EQ(controls.handleXStepper()->maximum(), PixelBrush::anchorLimit);
    EXPECT_EQ(controls.handleYStepper()->minimum(), -PixelBrush::anchorLimit);
}

// What the transparency controls should show for a marked brush of one mode.
struct TransparencyCase {
    const char* name;
    TargetMode mode;
    int64_t width, height;
    QString title;
    // Whether the index stepper shows while transparency is on. It is hidden in every mode while
    // transparency is off.
    bool indexStepper;
    QString note;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages, where it
// would otherwise dump the struct's bytes.
void PrintTo(const TransparencyCase& c, std::ostream* os)
{
    *os << c.name;
}

class CustomBrushTransparency : public ::testing::TestWithParam<TransparencyCase> { };

TEST_P(CustomBrushTransparency, TheToggleAndStepperFollowTheBrushMode)
{
    const TransparencyCase& c = GetParam();
    ControlsFixture fixture(c.mode, markedBrush(c.mode, c.width, c.height));
    CustomBrushControls& controls = *fixture.controls;
    EXPECT_EQ(controls.transparencyToggle()->text(), c.title);
    EXPECT_EQ(controls.note()->text(), c.note);
    // A picked-up brush starts with colour 0 transparent.
    EXPECT_TRUE(controls.transparencyToggle()->isChecked());
    EXPECT_EQ(controls.indexStepper()->isVisible(), c.indexStepper);

    fixture.click(controls.transparencyToggle());
    // Transparency off is stored as no index at all, which is different from index 0.
    EXPECT_FALSE(fixture.active().transparentIndex);
    EXPECT_FALSE(controls.transparencyToggle()->isChecked());
    EXPECT_FALSE(controls.indexStepper()->isVisible());
    fixture.click(controls.transparencyToggle());
    // Turning it back on starts from index 0.
    EXPECT_EQ(fixture.active().transparentIndex, 0);
    EXPECT_EQ(controls.indexStepper()->isVisible(), c.indexStepper);
    // The attribute modes speak of PAPER and have no index to choose, so the remaining checks do
    // not apply to them.
    if (!c.indexStepper)
        return;
    EXPECT_EQ(controls.indexStepper()->text(), "Index: 0");
    // Indices count from 0, so the last one is one less than the number of colours.
    EXPECT_EQ(controls.indexStepper()->maximum(), c.mode.colourCount() - 1);
    fixture.click(controls.indexStepper()->incrementButton());
    EXPECT_EQ(fixture.active().transparentIndex, 1);
    EXPECT_EQ(controls.indexStepper()->text(), "Index: 1");
}

// Two attribute modes with different cell heights, 8 and 1, check that the note names the mode's
// own cell size. The two palette modes share one note and show the stepper.
INSTANTIATE_TEST_SUITE_P(Modes, CustomBrushTransparency,
    ::testing::Values(TransparencyCase { "spectrum", TargetMode::spectrum, 8, 8, "Transparent PAPER", false,
                          "The brush is placed on whole 8 × 8 cells, and its colours recolour each cell it touches." },
        TransparencyCase { "timexHiColour", TargetMode::timexHiColour, 8, 2, "Transparent PAPER", false,
            "The brush is placed on whole 8 × 1 cells, and its colours recolour each cell it touches." },
        TransparencyCase { "layer2", TargetMode::next320, 5, 3, "Transparent index", true,
            "The brush's colours are matched to the canvas palette." },
        TransparencyCase { "sprites4", TargetMode::sprites4, 4, 4, "Transparent index", true,
            "The brush's colours are matched to the canvas palette." }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CustomBrushControls, PerspectiveAndTransformButtons)
{
    ControlsFixture fixture(TargetMode::next320, markedBrush(TargetMode::next320, 8, 8));
    CustomBrushControls& controls = *fixture.controls;
    // Opens the brush panel so that the checks below can tell which buttons close it. Switching
    // perspective leaves it open, while the transform and the perspective settings close it.
    fixture.view.setShowBrushes(true);
    EXPECT_EQ(controls.perspectiveButton()->text(), "Perspective off");
    fixture.click(controls.perspectiveButton());
    EXPECT_TRUE(fixture.editor->settings().perspective.enabled);
    EXPECT_EQ(controls.perspectiveButton()->text(), "Perspective on");
    fixture.click(controls.perspectiveButton());
    EXPECT_EQ(controls.perspectiveButton()->text(), "Perspective off");
    EXPECT_TRUE(fixture.view.showBrushes());

    // While a stroke is drawn the perspective row and the transform are off.
    fixture.editor->beginGesture(3, 3, false);
    controls.sync();
    EXPECT_FALSE(controls.perspectiveButton()->isEnabled());
    EXPECT_FALSE(controls.perspectiveSettingsButton()->isEnabled());
    EXPECT_FALSE(controls.transformButton()->isEnabled());
    fixture.editor->endGesture(true);
    // The end of the stroke must bring the buttons back, and the transform button is needed for
    // the next click.
    controls.sync();
    ASSERT_TRUE(controls.transformButton()->isEnabled());

    fixture.click(controls.transformButton());
    EXPECT_FALSE(fixture.view.showBrushes());
    ASSERT_TRUE(fixture.editor->brushGeometrySource());
    EXPECT_EQ(fixture.editor->brushGeometrySource()->name, "Tree");
    // Leaves the transform before the perspective settings are opened.
    fixture.editor->cancelBrushGeometry();

    // The transform has closed the panel, so it is opened again. Without this the check after the
    // next click would pass whatever the button did.
    fixture.view.setShowBrushes(true);
    fixture.click(controls.perspectiveSettingsButton());
    EXPECT_FALSE(fixture.view.showBrushes());
    EXPECT_TRUE(fixture.editor->perspectiveDraft());
}

TEST(CustomBrushControls, HalfWidthDocumentsPreviewHalfWidthPixels)
{
    // TargetMode is written out so that both pairs have the same type and mode is the class whose
    // rawValue() is called below.
    for (const auto& [mode, aspect] :
        { std::pair(TargetMode(TargetMode::timexHiRes), 0.5), std::pair(TargetMode(TargetMode::next320), 1.0) }) {
        ControlsFixture fixture(mode, markedBrush(mode, 8, 8));
        EXPECT_DOUBLE_EQ(fixture.controls->preview()->aspect(), aspect) << mode.rawValue();
    }
}

// A 12 × 7 brush has its far corner at 11, 6, one less than each side. The centre gives no anchor,
// which is how a centred handle is stored.
TEST(CustomBrushRules, HandlePresetAnchors)
{
    EXPECT_EQ(handlePresetAnchor(HandlePreset::centre, 12, 7), std::nullopt);
    EXPECT_EQ(handlePresetAnchor(HandlePreset::topLeft, 12, 7), (PixelPoint { 0, 0 }));
    EXPECT_EQ(handlePresetAnchor(HandlePreset::topRight, 12, 7), (PixelPoint { 11, 0 }));
    EXPECT_EQ(handlePresetAnchor(HandlePreset::bottomLeft, 12, 7), (PixelPoint { 0, 6 }));
    EXPECT_EQ(handlePresetAnchor(HandlePreset::bottomRight, 12, 7), (PixelPoint { 11, 6 }));
}

// A damaged brush (a side of zero or less, or no palette) shows the ground
// only and no transparency controls, rather than a stepper with no range.
TEST(CustomBrushControls, ADamagedBrushGetsNoTransparencyControls)
{
    // One fault per entry, each applied to a fresh brush, so a failure's index names the damage
    // that caused it.
    const std::vector<std::function<void(PixelBrush&)>> damages {
        [](PixelBrush& brush) { brush.width = 0; },
        [](PixelBrush& brush) { brush.height = -3; },
        [](PixelBrush& brush) { brush.palette.clear(); },
    };
    for (size_t i = 0; i < damages.size(); ++i) {
        PixelBrush damaged = markedBrush(TargetMode::next320, 4, 4);
        damages[i](damaged);
        // The brush goes into the store already damaged, so building and showing the controls has
        // to cope with it as well.
        ControlsFixture fixture(TargetMode::next320, damaged);
        EXPECT_FALSE(brushTransparencyShown(damaged)) << i;
        EXPECT_FALSE(fixture.controls->transparencyToggle()->isVisible()) << i;
        EXPECT_FALSE(fixture.controls->indexStepper()->isVisible()) << i;
        EXPECT_TRUE(fixture.controls->preview()->raster().isNull()) << i;
        // The flip button is still there for a damaged brush, and clicking it must leave the brush
        // unchanged.
        fixture.click(fixture.controls->flipHorizontalButton());
        EXPECT_EQ(fixture.active(), damaged) << "an invalid brush stays as it is";
    }
}

} // namespace
} // namespace pixmoor
