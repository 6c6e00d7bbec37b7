/*
 * Checks the perspective panel against the editor model's draft plane: what its texts show, which
 * field each control writes, and when Apply is allowed. Controls edit the draft, Apply moves it
 * into the painting settings and Cancel drops it. With a custom brush, opening or editing the
 * draft also queues a projection, which the tests run by hand through ManualPreviewRunner to hold
 * the panel in its busy, finished or failed state. The last test opens the sheet in a full editor
 * view and follows how it appears and disappears with the draft.
 */
#include "app/panels/PerspectivePanel.hpp"

#include "app/controls/BrushPreview.hpp"
#include "app/controls/RealSlider.hpp"
#include "app/controls/Stepper.hpp"
#include "app/shell/EditorView.hpp"
#include "editor/EditorTestSupport.hpp"
#include "paint/PerspectiveProjection.hpp"
#include "app/AppTestSupport.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pixmoor {
namespace {

using testing::makeModel;
using testing::ManualPreviewRunner;
using testing::TestEnvironment;
using Slider = PerspectivePanel::Slider;
using Step = PerspectivePanel::Step;
using Toggle = PerspectivePanel::Toggle;

using pixmoor::support::settle;

// A next320 document of the given size with a 4 × 2 brush picked up from its
// top-left corner (colour 7 on the first row), the active custom brush.
// Clicks a check box on its box: it takes clicks on its box and text only,
// not on the rest of the width its layout gives it, and the text's width
// follows the fonts of the machine.
void clickBox(QCheckBox* box)
{
    // The style is asked where the indicator lies for this box, since its place and size differ
    // between styles. The rectangle is in the box's own coordinates, as mouseClick expects.
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
}

std::unique_ptr<EditorModel> modelWithBrush(TestEnvironment& environment, int64_t width = 320, int64_t height = 256)
{
    PixelDocument document(CanvasFormat(TargetMode::next320, width, height, false));
    // Row 0 starts at index 0, so x is the pixel's index. The second row of the picked-up area
    // keeps the document's initial pixels.
    for (int64_t x = 0; x < 4; ++x)
        document.frame().pixels.set(size_t(x), 7);
    auto model = makeModel(std::move(document), {}, environment);
    // The selection must be set before the pick-up, because it decides the brush's size: 4 wide
    // and 2 high, which the captions later show as "4×2".
    model->setSelection(PixelRegion { 0, 0, 4, 2 });
    model->pickUpBrush();
    return model;
}

struct TextCase {
    QString shown;
    QString expected;
};

TEST(PerspectiveTexts, NumbersAreWrittenAsTheSheetShowsThem)
{
    // Depths and angles lose their fraction towards zero, so -7.9 becomes -7 and 12.99 becomes 12.
    // Scales keep three significant digits without trailing zeros: 0.125 stays whole, while 7.875
    // is rounded to 7.88.
    const TextCase cases[] {
        { depthText(-384), QStringLiteral("Depth: -384 · positive moves away") },
        { depthText(-7.9), QStringLiteral("Depth: -7 · positive moves away") },
        { brushScaleText(1), QStringLiteral("Brush scale: 1×") },
        { brushScaleText(0.125), QStringLiteral("Brush scale: 0.125×") },
        { brushScaleText(2.5), QStringLiteral("Brush scale: 2.5×") },
        { brushScaleText(7.875), QStringLiteral("Brush scale: 7.88×") },
        { angleText(QStringLiteral("Pitch · X"), -45), QStringLiteral("Pitch · X: -45°") },
        { angleText(QStringLiteral("Roll · Z"), 12.99), QStringLiteral("Roll · Z: 12°") },
    };
    for (const TextCase& row : cases)
        EXPECT_EQ(row.shown, row.expected);

    // No centre is the canvas middle, its fraction dropped.
    EXPECT_EQ(shownCentre(std::nullopt, 255), 127);
    EXPECT_EQ(shownCentre(std::nullopt, 256), 128);
    EXPECT_EQ(shownCentre(-3.5, 255), -3);
    // Values from a damaged file never reach an undefined conversion.
    EXPECT_EQ(wholeNumber(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(wholeNumber(std::numeric_limits<double>::infinity()), 0);
    // Finite values outside the range keep their sign and land near the ends of int64_t, about
    // ±9.22e18. Only values with no usable size, such as infinity, become 0.
    EXPECT_GT(wholeNumber(1e300), int64_t(9e18));
    EXPECT_LT(wholeNumber(-1e300), int64_t(-9e18));
}

TEST(PerspectivePanel, WithoutADraftShowsTheDefaultAndTheFirstEditOpensOne)
{
    TestEnvironment environment;
    // The odd width makes the middle fall on a half, 127.5, so the centre text also tests the
    // dropped fraction. The height gives an even 100.
    auto model = makeModel(PixelDocument(CanvasFormat(TargetMode::next320, 255, 200, false)), {}, environment);
    PerspectivePanel panel(*model);
    panel.show();

    EXPECT_FALSE(panel.toggle(Toggle::enabled)->isChecked());
    EXPECT_TRUE(panel.toggle(Toggle::showGrid)->isChecked());
    EXPECT_EQ(panel.sliderText(Slider::pitch)->text(), QStringLiteral("Pitch · X: 0°"));
    EXPECT_EQ(panel.sliderText(Slider::yaw)->text(), QStringLiteral("Yaw · Y: 0°"));
    EXPECT_EQ(panel.sliderText(Slider::roll)->text(), QStringLiteral("Roll · Z: 0°"));
    EXPECT_EQ(panel.sliderText(Slider::depth)->text(), QStringLiteral("Depth: 0 · positive moves away"));
    EXPECT_EQ(panel.sliderText(Slider::brushScale)->text(), QStringLiteral("Brush scale: 1×"));
    EXPECT_EQ(panel.stepper(Step::gridSpacing)->text(), QStringLiteral("Plane grid: 32 display pixels"));
    EXPECT_EQ(panel.stepper(Step::centreX)->text(), QStringLiteral("Plane centre X: 127"));
    EXPECT_EQ(panel.stepper(Step::centreY)->text(), QStringLiteral("Plane centre Y: 100"));
    EXPECT_FALSE(panel.applyButton()->isEnabled()) << "nothing to apply without a draft";
    EXPECT_EQ(panel.slider(Slider::depth)->accessibleName(), QStringLiteral("Plane depth"));
    EXPECT_EQ(panel.slider(Slider::brushScale)->accessibleName(), QStringLiteral("Perspective brush scale"));
    EXPECT_EQ(panel.slider(Slider::yaw)->accessibleName(), QStringLiteral("Yaw · Y"));

    clickBox(panel.toggle(Toggle::showGrid));
    ASSERT_TRUE(model->perspectiveDraft());
    // The draft starts from the same default the panel was showing, and the click changes one
    // field of it. Comparing whole settings catches an edit that touches anything else.
    PerspectiveSettings expected = perspectivePanelDefault();
    expected.showGrid = false;
    EXPECT_EQ(*model->perspectiveDraft(), expected);
    EXPECT_FALSE(panel.toggle(Toggle::showGrid)->isChecked());
    // Without a custom brush a valid plane applies at once.
    EXPECT_TRUE(panel.applyButton()->isEnabled());
    EXPECT_TRUE(panel.noBrushText()->isVisible());
    EXPECT_FALSE(panel.capturedPreview()->isVisible());
    EXPECT_FALSE(panel.failureText()->isVisible());
}

TEST(PerspectivePanel, CentreAndGridSteppersKeepToTheirRanges)
{
    TestEnvironment environment;
    auto model = makeModel(PixelDocument(CanvasFormat(TargetMode::next320, 255, 200, false)), {}, environment);
    // Opens the draft before the panel is made, so the lines below can read it without checking
    // that it exists.
    model->openPerspectiveSettings();
    PerspectivePanel panel(*model);
    panel.show();

    Stepper* centreX = panel.stepper(Step::centreX);
    QTest::mouseClick(centreX->incrementButton(), Qt::LeftButton);
    // With no stored centre the step starts from the shown middle: 127 plus 1 is stored as 128.
    // The other axis stays unset and keeps following the canvas.
    EXPECT_EQ(model->perspectiveDraft()->centreX, std::optional(128.0));
    EXPECT_EQ(model->perspectiveDraft()->centreY, std::nullopt) << "one field a step";
    EXPECT_EQ(centreX->text(), QStringLiteral("Plane centre X: 128"));
    QTest::mouseClick(panel.stepper(Step::centreY)->decrementButton(), Qt::LeftButton);
    EXPECT_EQ(model->perspectiveDraft()->centreY, std::optional(99.0));
    QTest::mouseClick(panel.centreButton(), Qt::LeftButton);
    // Centring clears both values instead of storing the middle as numbers. The text returns to
    // 127 because it is worked out from the canvas again.
    EXPECT_EQ(model->perspectiveDraft()->centreX, std::nullopt);
    EXPECT_EQ(model->perspectiveDraft()->centreY, std::nullopt);
    EXPECT_EQ(centreX->text(), QStringLiteral("Plane centre X: 127"));

    // The ends: the centre reaches the width itself, the grid 1 and 256.
    struct End {
        Step step;
        std::function<void(PerspectiveSettings&)> set;
        bool atMinimum;
    };
    const End ends[] {
        { Step::centreX, [](PerspectiveSettings& p) { p.centreX = 255; }, false },
        { Step::centreX, [](PerspectiveSettings& p) { p.centreX = 0; }, true },
        { Step::centreY, [](PerspectiveSettings& p) { p.centreY = 200; }, false },
        { Step::gridSpacing, [](PerspectiveSettings& p) { p.gridSpacing = 256; }, false },
        { Step::gridSpacing, [](PerspectiveSettings& p) { p.gridSpacing = 1; }, true },
    };
    for (const End& end : ends) {
        // Starts from the current draft, so values set by earlier rows remain and each row changes
        // a single field.
        PerspectiveSettings plane = *model->perspectiveDraft();
        end.set(plane);
        // The draft is changed in the model and not through the panel, so the buttons must follow
        // the model by themselves.
        model->setPerspectiveDraft(plane);
        Stepper* stepper = panel.stepper(end.step);
        QToolButton* blocked = end.atMinimum ? stepper->decrementButton() : stepper->incrementButton();
        QToolButton* open = end.atMinimum ? stepper->incrementButton() : stepper->decrementButton();
        EXPECT_FALSE(blocked->isEnabled()) << stepper->text().toStdString();
        EXPECT_TRUE(open->isEnabled()) << stepper->text().toStdString();
        // A click on the disabled button must leave the draft as it was, so a value cannot step
        // past its end.
        QTest::mouseClick(blocked, Qt::LeftButton);
        EXPECT_EQ(*model->perspectiveDraft(), plane) << stepper->text().toStdString();
    }
    // The last row left the spacing at 1. The text keeps its plural for it.
    EXPECT_EQ(panel.stepper(Step::gridSpacing)->text(), QStringLiteral("Plane grid: 1 display pixels"));
}

TEST(PerspectivePanel, SlidersWriteTheirFieldAndResetTurnsPerspectiveOn)
{
    TestEnvironment environment;
    auto model = makeModel(PixelDocument(TargetMode::next320), {}, environment);
    model->openPerspectiveSettings();
    PerspectivePanel panel(*model);
    panel.show();

    // Pairs a raw slider position with the value it must write. `field` is a pointer to the member
    // concerned, so one loop can check sliders that write different fields.
    struct SliderCase {
        Slider slider;
        int position;
        double PerspectiveSettings::*field;
        double expected;
        QString text;
    };
    // Angles are the position minus 180, so 135 gives -45. Depth runs from -384 at 0 to 2048 at
    // 304, a span of 2432, or 8 a position on average. Scale fits (position + 1) / 8: 0 gives
    // 0.125 and 63 gives 8.
    const SliderCase cases[] {
        { Slider::pitch, 135, &PerspectiveSettings::pitch, -45, QStringLiteral("Pitch · X: -45°") },
        { Slider::yaw, 360, &PerspectiveSettings::yaw, 180, QStringLiteral("Yaw · Y: 180°") },
        { Slider::roll, 0, &PerspectiveSettings::roll, -180, QStringLiteral("Roll · Z: -180°") },
        { Slider::depth, 0, &PerspectiveSettings::depth, -384, QStringLiteral("Depth: -384 · positive moves away") },
        { Slider::depth, 304, &PerspectiveSettings::depth, 2048, QStringLiteral("Depth: 2048 · positive moves away") },
        { Slider::brushScale, 0, &PerspectiveSettings::brushScale, 0.125, QStringLiteral("Brush scale: 0.125×") },
        { Slider::brushScale, 63, &PerspectiveSettings::brushScale, 8, QStringLiteral("Brush scale: 8×") },
    };
    for (const SliderCase& row : cases) {
        panel.slider(row.slider)->setSliderPosition(row.position);
        EXPECT_EQ((*model->perspectiveDraft()).*row.field, row.expected) << row.text.toStdString();
        EXPECT_EQ(panel.sliderText(row.slider)->text(), row.text);
        // The draft is not reset between rows, so validity is checked for the combination built up
        // so far and not for one field alone.
        EXPECT_TRUE(model->perspectiveDraft()->isValid()) << "the sliders stay within a valid plane";
    }

    QTest::mouseClick(panel.resetButton(), Qt::LeftButton);
    // The reset value is not the panel's default: it has perspective switched on, while a panel
    // without a draft shows it off.
    EXPECT_EQ(*model->perspectiveDraft(), perspectiveResetValue());
    EXPECT_TRUE(model->perspectiveDraft()->enabled);
    EXPECT_TRUE(panel.toggle(Toggle::enabled)->isChecked());
    // value() is in degrees here, unlike setSliderPosition(), which counts positions. Zero degrees
    // lies at position 180.
    EXPECT_EQ(panel.slider(Slider::pitch)->value(), 0);

    // Apply keeps the plane in the painting settings and ends the draft.
    QTest::mouseClick(panel.applyButton(), Qt::LeftButton);
    EXPECT_FALSE(model->perspectiveDraft());
    EXPECT_EQ(model->settings().perspective, perspectiveResetValue());
}

TEST(PerspectivePanel, ProjectionFollowsEveryChangeOfTheDraft)
{
    TestEnvironment environment;
    // Jobs wait here until a test runs them, and finished ones keep their place, so an index stays
    // valid. run() returns whether that job's result was published.
    ManualPreviewRunner& runner = *environment.previews;
    auto model = modelWithBrush(environment);
    ASSERT_TRUE(model->activeCustomBrush());
    model->openPerspectiveSettings();
    ASSERT_EQ(runner.jobs.size(), 1u) << "the command starts the first projection";
    PerspectivePanel panel(*model);
    panel.show();
    EXPECT_EQ(runner.jobs.size(), 1u) << "showing the panel asks for none";

    // Running: the busy line, Apply waits.
    EXPECT_TRUE(panel.progress()->isVisible());
    EXPECT_FALSE(panel.failureText()->isVisible());
    EXPECT_FALSE(panel.applyButton()->isEnabled());
    EXPECT_TRUE(panel.capturedPreview()->isVisible());
    EXPECT_FALSE(panel.noBrushText()->isVisible());
    EXPECT_EQ(panel.capturedPreview()->brush(), *model->activeCustomBrush());

    // Perspective painting off: the brush comes back as it is.
    ASSERT_TRUE(runner.run(0));
    EXPECT_FALSE(panel.progress()->isVisible());
    EXPECT_TRUE(panel.applyButton()->isEnabled());
    EXPECT_TRUE(panel.projectedPreview()->isVisible());
    EXPECT_FALSE(panel.projectedGround()->isVisible());
    EXPECT_EQ(panel.projectedCaption()->text(), QStringLiteral("Projected · 4×2"));

    // Each edit asks again; the older request never publishes.
    clickBox(panel.toggle(Toggle::enabled));
    panel.slider(Slider::brushScale)->setSliderPosition(15); // 2×
    ASSERT_EQ(runner.jobs.size(), 3u);
    EXPECT_TRUE(panel.progress()->isVisible());
    EXPECT_FALSE(panel.applyButton()->isEnabled());
    EXPECT_EQ(panel.projectedCaption()->text(), QStringLiteral("Projected · 4×2")) << "the last result stays";
    // Job 1 was replaced by job 2 before it ran, so its result must be dropped. Publishing it
    // would show a plane without the new scale.
    EXPECT_FALSE(runner.run(1));
    ASSERT_TRUE(runner.run(2));
    const PerspectiveSettings plane = *model->perspectiveDraft();
    const auto expected
        = projected(*model->activeCustomBrush(), model->perspectivePreviewPoint(), model->document().format, plane);
    ASSERT_TRUE(expected);
    EXPECT_EQ(panel.projectedPreview()->brush(), *expected);
    EXPECT_EQ(panel.projectedCaption()->text(),
        QStringLiteral("Projected · %1×%2").arg(expected->width).arg(expected->height));
    EXPECT_TRUE(panel.applyButton()->isEnabled());

    // A plane seen edge-on cannot carry the brush.
    panel.slider(Slider::pitch)->setSliderPosition(270); // 90°
    PerspectiveSettings edgeOn = *model->perspectiveDraft();
    // Confirms first that the projection itself has no result for this plane, so the failure shown
    // below comes from the geometry and not from the panel or the runner.
    ASSERT_FALSE(
        projected(*model->activeCustomBrush(), model->perspectivePreviewPoint(), model->document().format, edgeOn));
    runner.runAll();
    EXPECT_FALSE(model->perspectivePreview());
    EXPECT_EQ(panel.projectedCaption()->text(), QStringLiteral("Projection unavailable"));
    // The empty ground takes the preview's place when there is no projection; after a successful
    // one it was hidden and the preview shown.
    EXPECT_TRUE(panel.projectedGround()->isVisible());
    EXPECT_FALSE(panel.projectedPreview()->isVisible());
    EXPECT_TRUE(panel.failureText()->isVisible());
    EXPECT_FALSE(panel.progress()->isVisible());
    EXPECT_FALSE(panel.applyButton()->isEnabled());

    // Cancel drops the draft and stops the projection still running.
    panel.slider(Slider::pitch)->setSliderPosition(200);
    const size_t running = runner.jobs.size() - 1;
    QTest::mouseClick(panel.cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(model->perspectiveDraft());
    EXPECT_FALSE(model->perspectiveBusy());
    // Cancelling asks the job to stop, and running it afterwards must still publish nothing. Both
    // are checked, because a job may finish its work after the request.
    EXPECT_TRUE(runner.jobs[running]->stop.stop_requested());
    EXPECT_FALSE(runner.run(running));
    EXPECT_FALSE(model->perspectivePreview());
    EXPECT_EQ(model->settings().perspective, PerspectiveSettings()) << "Cancel changes no setting";
}

struct AspectCase {
    const char* name;
    CanvasFormat format;
    // The expected width of a canvas pixel relative to its height; 0.5 is a pixel half as wide as
    // it is high.
    double aspect;
};

class PerspectivePreviewAspect : public ::testing::TestWithParam<AspectCase> { };

TEST_P(PerspectivePreviewAspect, BothPreviewsUseTheCanvasPixelAspect)
{
    TestEnvironment environment;
    PixelDocument document(GetParam().format);
    auto model = makeModel(std::move(document), {}, environment);
    model->setSelection(PixelRegion { 0, 0, 8, 2 });
    model->pickUpBrush();
    ASSERT_TRUE(model->activeCustomBrush());
    model->openPerspectiveSettings();
    // The projection is finished before the panel is made, so the panel must take up a result that
    // already exists and not only later changes.
    environment.previews->runAll();
    PerspectivePanel panel(*model);
    panel.show();
    EXPECT_EQ(panel.capturedPreview()->aspect(), GetParam().aspect);
    EXPECT_EQ(panel.projectedPreview()->aspect(), GetParam().aspect);
    EXPECT_TRUE(panel.capturedPreview()->showAnchor());
    EXPECT_TRUE(panel.projectedPreview()->showAnchor());
}

INSTANTIATE_TEST_SUITE_P(Modes, PerspectivePreviewAspect,
    ::testing::Values(AspectCase { "next640HalfWidth", CanvasFormat(TargetMode::next640, 640, 256, true), 0.5 },
        AspectCase { "next640", CanvasFormat(TargetMode::next640, 640, 256, false), 1 },
        AspectCase { "timexHiRes", CanvasFormat(TargetMode::timexHiRes, 512, 192, false), 0.5 },
        AspectCase { "next320", CanvasFormat(TargetMode::next320, 320, 256, false), 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PerspectiveSheet, TheEditingWindowShowsItWhileTheDraftIsOpen)
{
    TestEnvironment environment;
    // The view is given the shared pointer, and the test keeps its own to read the model after the
    // sheet has closed.
    auto model = EditorModel::makeShared(PixelDocument(TargetMode::next320), BrushModeSettings(), true, std::nullopt,
        std::nullopt, environment.environment());
    EditorView view(model);
    view.resize(1000, 700);
    view.show();
    settle();

    model->openPerspectiveSettings();
    // Events are settled before each look at the sheet, because opening and closing it need not be
    // complete when the model's call returns.
    settle();
    QDialog* sheet = view.sheet(EditorView::Sheet::perspective);
    ASSERT_NE(sheet, nullptr);
    auto* panel = sheet->findChild<PerspectivePanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);

    // Its own Apply ends the draft, and the sheet goes with it.
    panel->slider(Slider::roll)->setSliderPosition(190);
    QTest::mouseClick(panel->applyButton(), Qt::LeftButton);
    settle();
    // The sheet is gone from the view by now, so the earlier `sheet` and `panel` pointers must not
    // be used again; the second part asks the view afresh.
    EXPECT_EQ(view.sheet(EditorView::Sheet::perspective), nullptr);
    EXPECT_EQ(model->settings().perspective.roll, 10);

    // Closed any other way, the draft is cancelled.
    model->openPerspectiveSettings();
    settle();
    ASSERT_NE(view.sheet(EditorView::Sheet::perspective), nullptr);
    // reject() is how a dialog closes without being accepted, for example on Escape. It does not
    // go through the panel's Cancel button, so the draft has to be dropped by whoever handles the
    // closing.
    view.sheet(EditorView::Sheet::perspective)->reject();
    settle();
    EXPECT_FALSE(model->perspectiveDraft());
    EXPECT_EQ(view.sheet(EditorView::Sheet::perspective), nullptr);
    // The roll is still the 10 applied earlier, so cancelling the second draft left the settings
    // alone.
    EXPECT_EQ(model->settings().perspective.roll, 10);
}

} // namespace
} // namespace pixmoor
