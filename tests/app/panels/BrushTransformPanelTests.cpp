/*
 * Drives the brush transform panel through its widgets and checks the editor model, the labels and
 * the preview jobs that follow. A fixture builds a model with one saved brush, opens its transform
 * and shows the panel. Edits go from a control to the model's settings and may start a job on a
 * manual runner, which computes nothing until a test runs that job, so the busy, stale, failed and
 * ready states can each be examined. Tests must therefore run a preview before they expect its
 * result or an enabled Apply button.
 */
#include "app/panels/BrushTransformPanel.hpp"

#include "app/controls/BrushPreview.hpp"
#include "app/controls/RealSlider.hpp"
#include "app/controls/Stepper.hpp"
#include "app/panels/PreviewSheetParts.hpp"
#include "editor/EditorTestSupport.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace pixmoor {
namespace {

using testing::ManualPreviewRunner;
using testing::TestEnvironment;

// A document of the mode big enough for the brush, and a brush cut from it
// whose pixels are all ink (colour 1).
CanvasFormat roomFor(TargetMode mode, int64_t width, int64_t height)
{
    // The standard size is the least used, and larger requests round up to a multiple of 16: a
    // width of 500 gives 515 / 16 = 32 whole units, so 512 if the standard width is no larger.
    const PixelDocument standard(mode);
    return CanvasFormat(mode, std::max(standard.width(), (width + 15) / 16 * 16),
        std::max(standard.height(), (height + 15) / 16 * 16), false);
}

PixelBrush inkBrush(TargetMode mode, int64_t width, int64_t height)
{
    PixelDocument document(roomFor(mode, width, height));
    // Fills the whole frame before the copy, so the region holds one colour wherever it is cut.
    document.frame().pixels.assign(document.frame().pixels.size(), 1);
    const auto selection = copyRegion(document, { 0, 0, width, height });
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // has to return a brush.
    EXPECT_TRUE(selection);
    PixelBrush brush = PixelBrush::fromSelection(*selection, std::nullopt, std::nullopt);
    EXPECT_TRUE(brush.isValid());
    return brush;
}

// An editor whose only saved brush, "Tile", is a width × height ink block in
// use, with its transform open and the panel shown.
struct TransformFixture {
    TransformFixture(TargetMode mode, int64_t width, int64_t height)
        : model(testing::makeModel(PixelDocument(roomFor(mode, width, height)), {}, environment))
    {
        source = SavedBrush { QUuid::createUuid(), "Tile", inkBrush(mode, width, height) };
        model->brushStore().setBrushes({ source });
        // The brush is stored, selected and put in use before the transform opens, so the
        // transform has this brush as its source.
        model->setSelectedBrushID(source.id);
        model->setUseCustomBrush(true);
        model->beginBrushGeometry();
        EXPECT_TRUE(model->brushGeometrySource());
        panel = std::make_unique<BrushTransformPanel>(*model);
        panel->resize(560, 720);
        panel->show();
        QApplication::processEvents();
    }
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // On the box itself: a check box is only clickable over its box and text.
    void toggleKeepProportions()
    {
        QCheckBox* box = panel->keepProportionsToggle();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    // A drag of the slider to the position of `value`.
    static void slide(RealSlider* slider, double value)
    {
        // The cast selects QSlider's setValue, which takes an integer position. It signals a
        // change just as a drag does, but only if the position differs from the current one.
        static_cast<QSlider*>(slider)->setValue(slider->positionOf(value));
    }
    // Asks whether the widget is hidden within the panel, whatever the state of the window around
    // it.
    bool shows(QWidget* widget) const { return widget->isVisibleTo(panel.get()); }
    const BrushTransform& settings() const { return model->brushGeometrySettings(); }

    // Member order matters: the runner reference and the model are both initialised from the
    // environment, so it comes first. Destruction runs in reverse, taking the panel down before
    // the model it refers to, and the model before the environment.
    TestEnvironment environment;
    // Finished jobs stay in the list, so run(n) means the preview started n-th since the fixture
    // was built, counting from 0.
    ManualPreviewRunner& runner = *environment.previews;
    std::unique_ptr<EditorModel> model;
    SavedBrush source;
    std::unique_ptr<BrushTransformPanel> panel;
};

// The source size and toggle state set the scene, act makes the edit, and the last width and
// height are the size expected afterwards.
struct SizeCase {
    std::string name;
    TargetMode mode;
    int64_t sourceWidth, sourceHeight;
    bool keepProportions;
    std::function<void(TransformFixture&)> act;
    int64_t width, height;
};

class TransformSizes : public ::testing::TestWithParam<SizeCase> { };

TEST_P(TransformSizes, SizeControlsFollowTheSourcesStepsAndProportions)
{
    const SizeCase& c = GetParam();
    TransformFixture f(c.mode, c.sourceWidth, c.sourceHeight);
    // The panel opens with proportions kept, so only rows that want them free click the box; the
    // assertion after it confirms that starting point.
    if (!c.keepProportions)
        f.toggleKeepProportions();
    ASSERT_EQ(f.panel->keepProportions(), c.keepProportions);
    c.act(f);
    EXPECT_EQ(f.settings().width, c.width);
    EXPECT_EQ(f.settings().height, c.height);
    EXPECT_EQ(f.panel->widthStepper()->text(), QStringLiteral("Width: %1 px").arg(c.width));
    EXPECT_EQ(f.panel->heightStepper()->text(), QStringLiteral("Height: %1 px").arg(c.height));
    // The limit is the same for each mode and ratio. In the row capped at 160 × 640 the width
    // button stays enabled although the height has no room left, because only the width is
    // compared with 640.
    EXPECT_EQ(f.panel->widthStepper()->maximum(), 640);
    EXPECT_EQ(f.panel->widthStepper()->incrementButton()->isEnabled(), c.width < 640);
    // Every size edit asks for one preview at most while the first computes.
    EXPECT_LE(f.runner.jobs.size(), 1u);
}

void doubleSize(TransformFixture& f)
{
    f.click(f.panel->doubleButton());
}
void halfSize(TransformFixture& f)
{
    f.click(f.panel->halfButton());
}

// With proportions kept, the height follows the width. A 10 × 40 source asked for width 200 would
// need height 800, so the width stops at 640 × 10 / 40 = 160. Halving 15 × 9 gives 7.5 and 4.5,
// hence 8 and 5; kept in proportion, 8 × 9 / 15 = 4.8 also gives 5. In spectrum mode 24 halves to
// 12 and rounds up to 16, then 16 × 16 / 24 = 10.7 rounds up to 16 as well.
INSTANTIATE_TEST_SUITE_P(Sizes, TransformSizes,
    ::testing::Values(SizeCase { "widthKeepsProportions", TargetMode::next320, 20, 10, true,
                          [](TransformFixture& f) { f.slide(f.panel->widthSlider(), 30); }, 30, 15 },
        SizeCase { "widthCappedSoTheHeightFits", TargetMode::next320, 10, 40, true,
            [](TransformFixture& f) { f.slide(f.panel->widthSlider(), 200); }, 160, 640 },
        SizeCase { "doubleTwice", TargetMode::next320, 20, 10, true,
            [](TransformFixture& f) {
                // Each click works from the current size, not the source: 20 × 10 becomes 40 × 20,
                // then 80 × 40.
                doubleSize(f);
                doubleSize(f);
            },
            80, 40 },
        SizeCase { "doubleStopsAt640", TargetMode::next320, 400, 200, true, doubleSize, 640, 320 },
        SizeCase { "doubleOfTheLargestStays", TargetMode::next320, 640, 640, false, doubleSize, 640, 640 },
        SizeCase { "halfRoundsHalvesUp", TargetMode::next320, 15, 9, false, halfSize, 8, 5 },
        SizeCase { "halfKeepingProportions", TargetMode::next320, 15, 9, true, halfSize, 8, 5 },
        SizeCase { "spectrumHalfInWholeCells", TargetMode::spectrum, 24, 16, true, halfSize, 16, 16 },
        SizeCase { "hiColourHalfRoundsTheWidthToACell", TargetMode::timexHiColour, 8, 5, false, halfSize, 8, 3 },
        SizeCase { "spectrumHeightSliderMinimumIsACell", TargetMode::spectrum, 24, 16, false,
            [](TransformFixture& f) {
                // A position below the minimum ends at one cell, so sliding to 0 leaves height 8
                // and never an empty brush.
                EXPECT_EQ(f.panel->heightSlider()->minimumValue(), 8);
                f.slide(f.panel->heightSlider(), 0);
            },
            24, 8 },
        SizeCase { "spectrumSteppersMoveByACell", TargetMode::spectrum, 24, 16, false,
            [](TransformFixture& f) {
                // Both steps are 8 pixels here: 24 - 8 = 16 across and 16 + 8 = 24 down.
                f.click(f.panel->widthStepper()->decrementButton());
                f.click(f.panel->heightStepper()->incrementButton());
            },
            16, 24 },
        SizeCase { "hiColourStepsEightAcrossOneDown", TargetMode::timexHiColour, 16, 5, false,
            [](TransformFixture& f) {
                // This mode steps by 8 across but by single pixels down, so 16 × 5 becomes 24 × 6.
                f.click(f.panel->widthStepper()->incrementButton());
                f.click(f.panel->heightStepper()->incrementButton());
            },
            24, 6 },
        SizeCase { "keepProportionsBackOnRestoresTheHeight", TargetMode::next320, 20, 10, false,
            [](TransformFixture& f) {
                // The height moves alone while proportions are free. Turning them back on keeps
                // the width and derives the height again from the source: 20 × 10 / 20 = 10.
                f.slide(f.panel->heightSlider(), 30);
                EXPECT_EQ(f.settings().height, 30);
                f.toggleKeepProportions();
            },
            20, 10 }),
    [](const auto& info) { return info.param.name; });

TEST(BrushTransformPanel, PreviewStatesFromOpeningToApply)
{
    TransformFixture f(TargetMode::next320, 20, 10);
    BrushTransformPanel& panel = *f.panel;
    // Just opened: the source stands in as the preview; nothing computes, nothing applies.
    EXPECT_EQ(panel.sourceTitle()->text(), QStringLiteral("Source · 20×10"));
    EXPECT_EQ(panel.resultTitle()->text(), QStringLiteral("Preview · 20×10"));
    EXPECT_FALSE(f.shows(panel.busyRow()));
    EXPECT_FALSE(f.shows(panel.errorText()));
    EXPECT_FALSE(panel.applyButton()->isEnabled());
    EXPECT_TRUE(f.runner.jobs.empty());
    EXPECT_TRUE(f.shows(panel.resizeControls()));

    // The picker alone starts a preview; a result equal to the source does not apply.
    panel.kindPicker()->activated(1);
    EXPECT_EQ(f.settings().kind, BrushTransformKind::rotate);
    EXPECT_TRUE(f.shows(panel.rotateControls()));
    EXPECT_FALSE(f.shows(panel.resizeControls()));
    EXPECT_TRUE(f.shows(panel.busyRow()));
    EXPECT_FALSE(panel.applyButton()->isEnabled());
    // The angle is still untouched, so this job succeeds yet gives back the source, and Apply has
    // to stay disabled even with the busy row gone.
    ASSERT_TRUE(f.runner.run(0));
    EXPECT_FALSE(f.shows(panel.busyRow()));
    EXPECT_FALSE(panel.applyButton()->isEnabled());

    // Presets run from -90° to 90° in steps of 45°, so index 4 is the quarter turn that swaps 20 ×
    // 10 into 10 × 20.
    f.click(panel.anglePreset(4));
    EXPECT_EQ(f.settings().angle, 90);
    EXPECT_EQ(panel.angleLabel()->text(), QStringLiteral("Angle: 90°"));
    ASSERT_TRUE(f.runner.run(1));
    EXPECT_EQ(panel.resultTitle()->text(), QStringLiteral("Preview · 10×20"));
    EXPECT_EQ(panel.resultPreview()->brush(), *f.model->brushGeometryPreview());
    // Fatal on failure, because a click on a disabled button does nothing and the checks after it
    // would mislead.
    ASSERT_TRUE(panel.applyButton()->isEnabled());

    f.click(panel.applyButton());
    // Applying adds a second brush named after the source and the kind of transform, leaves the
    // original as it was, and closes the transform.
    ASSERT_EQ(f.model->brushes().size(), 2u);
    EXPECT_EQ(f.model->brushes()[0], f.source);
    EXPECT_EQ(f.model->brushes()[1].name, "Tile · Rotate");
    EXPECT_EQ(f.model->brushes()[1].brush.width, 10);
    EXPECT_FALSE(f.model->brushGeometrySource());
    EXPECT_FALSE(f.shows(panel.kindPicker()));
}

TEST(BrushTransformPanel, AFailedTransformShowsItsMessageInRedUntilAnEditSucceeds)
{
    // Turned by 45°, a 500-pixel square needs more than 640 pixels.
    TransformFixture f(TargetMode::next320, 500, 500);
    BrushTransformPanel& panel = *f.panel;
    // Emits the signal that a user's choice would send; changing the index from code does not emit
    // activated.
    panel.kindPicker()->activated(1);
    // Finishes the unturned preview first, so the failure below can come only from the 45° edit,
    // where the square spans about 500 × 1.414 = 707 pixels.
    f.runner.runAll();
    f.click(panel.anglePreset(3));
    f.runner.runAll();
    EXPECT_FALSE(f.model->brushGeometryPreview());
    ASSERT_TRUE(f.shows(panel.errorText()));
    EXPECT_EQ(panel.errorText()->text().toStdString(), EditorModel::brushGeometryFailure);
    EXPECT_EQ(panel.errorText()->palette().color(QPalette::WindowText).red(), 220);
    EXPECT_EQ(panel.resultTitle()->text(), QStringLiteral("Preview unavailable"));
    // The earlier good preview is cleared too, so no outdated picture stands beside the message.
    EXPECT_FALSE(panel.resultPreview()->brush().isValid());
    EXPECT_FALSE(panel.applyButton()->isEnabled());

    // A quarter turn keeps the square at 500 × 500, which fits again; one successful result clears
    // the error without reopening the panel.
    f.click(panel.anglePreset(4));
    f.runner.runAll();
    EXPECT_FALSE(f.shows(panel.errorText()));
    EXPECT_EQ(panel.resultTitle()->text(), QStringLiteral("Preview · 500×500"));
    EXPECT_TRUE(panel.applyButton()->isEnabled());
}

// A drag sends many edits while one transform computes: they wait, and when
// it publishes one transform starts for the latest settings.
TEST(BrushTransformPanel, SliderDragsCoalesceAndTheLatestWins)
{
    TransformFixture f(TargetMode::next320, 40, 24);
    BrushTransformPanel& panel = *f.panel;
    panel.kindPicker()->activated(1);
    ASSERT_EQ(f.runner.jobs.size(), 1u);
    for (int angle = 1; angle <= 30; ++angle)
        f.slide(panel.angleSlider(), angle);
    EXPECT_EQ(f.settings().angle, 30);
    EXPECT_EQ(panel.angleLabel()->text(), QStringLiteral("Angle: 30°"));
    // The loop made 30 edits, yet only the job started by the picker exists; the rest are
    // remembered as one pending request.
    EXPECT_EQ(f.runner.jobs.size(), 1u);
    EXPECT_TRUE(panel.previewPending());

    // The first result is for settings already edited: shown as the last
    // preview, never applied, and the sheet stays busy.
    ASSERT_TRUE(f.runner.run(0));
    EXPECT_TRUE(f.shows(panel.busyRow()));
    EXPECT_FALSE(panel.applyButton()->isEnabled());
    // The follow-up job starts from the event loop and not inside the finishing one, so events
    // must be processed before the second job can be counted.
    QApplication::processEvents();
    ASSERT_EQ(f.runner.jobs.size(), 2u);
    EXPECT_FALSE(panel.previewPending());

    ASSERT_TRUE(f.runner.run(1));
    BrushTransform latest = f.settings();
    // Compared with a direct transform of the saved brush, which shows that the result comes from
    // the source and the latest settings, not from the earlier preview.
    EXPECT_EQ(f.model->brushGeometryPreview(), transformed(f.source.brush, latest, 1.0));
    EXPECT_TRUE(panel.applyButton()->isEnabled());
    EXPECT_FALSE(f.shows(panel.busyRow()));

    // Cancel while computing: the task's result never arrives and nothing is saved.
    f.slide(panel.angleSlider(), 31);
    // With no job computing, the edit starts its own at once, without a turn of the event loop.
    ASSERT_EQ(f.runner.jobs.size(), 3u);
    f.click(panel.cancelButton());
    // False means the cancelled job delivered nothing.
    EXPECT_FALSE(f.runner.run(2));
    EXPECT_FALSE(f.model->brushGeometrySource());
    EXPECT_FALSE(f.model->brushGeometryPreview());
    EXPECT_EQ(f.model->brushes(), std::vector<SavedBrush> { f.source });
}

TEST(BrushTransformPanel, AmountAndAngleLabelsAndNotes)
{
    struct LabelCase {
        double value;
        QString angle, amount;
    };
    // One value goes through both formatters. Angles drop their fraction toward zero, so 44.9
    // reads 44° and -0.5 reads 0° without a minus sign. Amounts are fractions shown as rounded
    // percentages: 0.126 is 12.6%, shown as 13%.
    for (const LabelCase& c :
        { LabelCase { -45, "Angle: -45°", "Amount: -4500%" }, LabelCase { 44.9, "Angle: 44°", "Amount: 4490%" },
            LabelCase { -0.5, "Angle: 0°", "Amount: -50%" }, LabelCase { 0.126, "Angle: 0°", "Amount: 13%" } }) {
        EXPECT_EQ(angleText(c.value), c.angle) << c.value;
        EXPECT_EQ(amountText(c.value), c.amount) << c.value;
    }

    // The closing note depends on the mode: this one works in cells, while the second fixture
    // below uses a mode with the note about uncovered areas.
    TransformFixture f(TargetMode::spectrum, 16, 16);
    BrushTransformPanel& panel = *f.panel;
    EXPECT_EQ(panel.closingNote()->text(),
        QStringLiteral("Sizes round up to whole 8 × 8 cells, and each cell keeps its most common INK and PAPER, so "
                       "colours can change."));
    const std::vector<QString> presets { "-90°", "-45°", "0°", "45°", "90°" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(panel.anglePreset(i)->text(), presets[size_t(i)]);

    panel.kindPicker()->activated(2);
    EXPECT_TRUE(f.shows(panel.amountControls()));
    EXPECT_TRUE(panel.kindNote()->text().startsWith(QStringLiteral("Shear displaces")));
    f.slide(panel.amountSlider(), -0.5);
    EXPECT_EQ(f.settings().amount, -0.5);
    EXPECT_EQ(panel.amountLabel()->text(), QStringLiteral("Amount: -50%"));
    // One key press moves by a hundredth, exactly.
    panel.amountSlider()->setFocus();
    QTest::keyClick(panel.amountSlider(), Qt::Key_Right);
    // Exact equality on a double, so the slider must yield the same value as the literal, with no
    // drift from adding steps.
    EXPECT_EQ(f.settings().amount, -0.49);
    panel.kindPicker()->activated(5);
    EXPECT_EQ(f.settings().kind, BrushTransformKind::bendVertical);
    // The amount carries over from shear to bend, so changing the kind does not reset it.
    EXPECT_EQ(f.settings().amount, -0.49);
    EXPECT_TRUE(panel.kindNote()->text().startsWith(QStringLiteral("Bend curves")));

    TransformFixture palette(TargetMode::next320, 8, 8);
    EXPECT_EQ(palette.panel->closingNote()->text(),
        QStringLiteral("Areas uncovered by rotating, shearing or bending are left out of the brush."));
    // Opening and cancelling changes nothing.
    const PixelDocument document = palette.model->document();
    palette.click(palette.panel->cancelButton());
    // Brushes and document are both compared with their state before the cancel, since the
    // transform must leave neither altered.
    EXPECT_EQ(palette.model->brushes(), std::vector<SavedBrush> { palette.source });
    EXPECT_EQ(palette.model->document(), document);
}

} // namespace
} // namespace pixmoor
