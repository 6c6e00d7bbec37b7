/*
 * Checks the rules for a valid drawing grid and the panel that edits them. The panel works on a
 * draft in the EditorModel, which has to exist before the panel is built, by openDrawingHelpers()
 * or setHelpersDraft(). Toggles and steppers change the draft at once, and the warning and the
 * Apply button follow its validity. Apply commits the draft, while Cancel or a dismissed sheet
 * drops it and leaves the committed helpers as they were.
 */
#include "app/controls/ControlsTestSupport.hpp"
#include "app/controls/DrawingHelpersPanel.hpp"
#include "app/controls/SheetHost.hpp"
#include "app/controls/Stepper.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

using testing::controlsModel;

// One grid in one mode and the rule it should break.
struct ValidityCase {
    const char* name;
    TargetMode mode;
    int64_t spacingX;
    int64_t spacingY;
    int64_t originX;
    int64_t originY;
    bool snapDrawing;
    bool snapAttributes;
    // Empty when the grid is valid.
    std::optional<HelpersProblem> problem;
};

class HelpersValidity : public ::testing::TestWithParam<ValidityCase> { };

TEST_P(HelpersValidity, NamesTheRuleThatFails)
{
    const ValidityCase& row = GetParam();
    DrawingGrid grid;
    grid.spacingX = row.spacingX;
    grid.spacingY = row.spacingY;
    grid.originX = row.originX;
    grid.originY = row.originY;
    grid.snapDrawing = row.snapDrawing;
    grid.snapAttributes = row.snapAttributes;
    // Validity depends on the mode's canvas size and attribute cells, which are taken from a blank
    // document.
    const CanvasFormat format = PixelDocument(row.mode).format;
    EXPECT_EQ(gridProblem(grid, format), row.problem);
    // gridProblem() and isValid() must agree: a grid is valid exactly when no problem is named.
    EXPECT_EQ(!row.problem.has_value(), grid.isValid(format));
}

// With both snaps on, some grid line must fall on a cell edge. Spacing 8 from 3 gives 3, 11, 19
// and so on, which is never a multiple of 8. Spacing 6 from 2 reaches 8, and so does spacing 5
// from 3. Cells one pixel high meet any row. The rows for spacing and origin have both snaps off,
// so just the range rule can fail: spacing runs from 1 to 256, and origin 256 is one past the last
// column, 255.
INSTANTIATE_TEST_SUITE_P(DrawingHelpers, HelpersValidity,
    ::testing::Values(ValidityCase { "spectrumAligned", TargetMode::spectrum, 8, 8, 0, 0, true, true, std::nullopt },
        ValidityCase { "originX3", TargetMode::spectrum, 8, 8, 3, 0, true, true, HelpersProblem::gridsNeverMeet },
        ValidityCase { "originX3OneSnapOff", TargetMode::spectrum, 8, 8, 3, 0, false, true, std::nullopt },
        ValidityCase { "spacing6Origin2", TargetMode::spectrum, 6, 8, 2, 0, true, true, std::nullopt },
        ValidityCase { "spacing5AnyOrigin", TargetMode::spectrum, 5, 8, 3, 0, true, true, std::nullopt },
        ValidityCase { "hiColour8x3", TargetMode::timexHiColour, 8, 3, 0, 2, true, true, std::nullopt },
        ValidityCase { "spacing0", TargetMode::spectrum, 0, 8, 0, 0, false, false, HelpersProblem::spacing },
        ValidityCase { "spacing257", TargetMode::spectrum, 8, 257, 0, 0, false, false, HelpersProblem::spacing },
        ValidityCase { "originOffCanvas", TargetMode::spectrum, 8, 8, 256, 0, false, false, HelpersProblem::origin },
        ValidityCase { "attributeSnapInNext", TargetMode::next320, 8, 8, 0, 0, false, true,
            HelpersProblem::attributeSnapWithoutAttributes }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawingHelpersPanel, ApplyDisabledWithTheWarningWhileInvalid)
{
    auto editor = controlsModel(TargetMode::spectrum);
    // Opens the draft that the panel shows and edits.
    editor->openDrawingHelpers();
    DrawingHelpersPanel panel(*editor);
    panel.show();
    EXPECT_TRUE(panel.applyButton()->isEnabled());
    EXPECT_FALSE(panel.warningText()->isVisible());
    EXPECT_EQ(panel.toggle(DrawingHelpersPanel::Toggle::showAttributes)->text(), "Show 8 × 8 attribute grid");

    // Both snaps are needed for the failure. The three steps then move the origin to 3, where a
    // spacing of 8 misses the 8-pixel cells.
    panel.toggle(DrawingHelpersPanel::Toggle::snapDrawing)->click();
    panel.toggle(DrawingHelpersPanel::Toggle::snapAttributes)->click();
    for (int i = 0; i < 3; ++i)
        panel.stepper(DrawingHelpersPanel::Step::originX)->incrementButton()->click();
    ASSERT_EQ(editor->helpersDraft()->grid.originX, 3);
    EXPECT_FALSE(panel.applyButton()->isEnabled());
    EXPECT_TRUE(panel.warningText()->isVisible());
    EXPECT_EQ(panel.warningText()->text(), helpersWarning(HelpersProblem::gridsNeverMeet));
    // Apply is disabled, so the click does nothing and the draft stays open.
    panel.applyButton()->click();
    EXPECT_TRUE(editor->helpersDraft().has_value());

    // Turning one snap off makes it valid again, and Apply commits it.
    panel.toggle(DrawingHelpersPanel::Toggle::snapAttributes)->click();
    EXPECT_TRUE(panel.applyButton()->isEnabled());
    // A successful Apply ends the draft and makes its grid the committed one.
    panel.applyButton()->click();
    EXPECT_FALSE(editor->helpersDraft().has_value());
    EXPECT_EQ(editor->drawingHelpers().grid.originX, 3);
}

// A palette mode has no attribute cells, so the snap toggle is normally hidden there. While a
// stored draft has it on, it must stay visible, or the user could not clear the setting that
// blocks Apply.
TEST(DrawingHelpersPanel, StoredAttributeSnapInAPaletteModeCanBeTurnedOff)
{
    auto editor = controlsModel(TargetMode::next320);
    DrawingHelpers stored = DrawingHelpers::forMode(TargetMode::next320);
    stored.grid.snapAttributes = true;
    // Put in as a draft directly, since the panel does not offer this setting in the mode.
    editor->setHelpersDraft(stored);
    DrawingHelpersPanel panel(*editor);
    panel.show();
    QCheckBox* snap = panel.toggle(DrawingHelpersPanel::Toggle::snapAttributes);
    EXPECT_TRUE(snap->isVisible());
    EXPECT_FALSE(panel.toggle(DrawingHelpersPanel::Toggle::showAttributes)->isVisible());
    EXPECT_FALSE(panel.applyButton()->isEnabled());
    EXPECT_EQ(panel.warningText()->text(), helpersWarning(HelpersProblem::attributeSnapWithoutAttributes));
    snap->click();
    EXPECT_TRUE(panel.applyButton()->isEnabled());
    // Once off, the toggle has served its purpose and goes away.
    EXPECT_FALSE(snap->isVisible());
}

// The panel is not shown here, because ranges, texts and choices do not depend on visibility.
TEST(DrawingHelpersPanel, SteppersAndConstraintChoices)
{
    auto editor = controlsModel(TargetMode::spectrum);
    editor->openDrawingHelpers();
    DrawingHelpersPanel panel(*editor);
    // The origin must lie on the canvas of 256 × 192 pixels, so the last values are 255 and 191.
    EXPECT_EQ(panel.stepper(DrawingHelpersPanel::Step::originX)->maximum(), 255);
    EXPECT_EQ(panel.stepper(DrawingHelpersPanel::Step::originY)->maximum(), 191);
    EXPECT_EQ(panel.stepper(DrawingHelpersPanel::Step::spacingX)->minimum(), 1);
    EXPECT_EQ(panel.stepper(DrawingHelpersPanel::Step::spacingY)->maximum(), 256);
    EXPECT_EQ(panel.stepper(DrawingHelpersPanel::Step::spacingX)->text(), "Grid width: 8 pixels");
    QStringList titles;
    for (int i = 0; i < panel.constraintPicker()->count(); ++i)
        titles << panel.constraintPicker()->itemText(i);
    EXPECT_EQ(titles, (QStringList { "Free", "Horizontal", "Vertical", "Horizontal / vertical", "45° directions" }));
    // Emits the signal of a user's choice. Changing the current index in code would not emit it.
    // Entry 4 is the one titled 45° directions.
    panel.constraintPicker()->activated(4);
    EXPECT_EQ(editor->helpersDraft()->constraint, DrawingConstraint::octants);
}

TEST(DrawingHelpersPanel, CancelRestoresAndRedraws)
{
    auto editor = controlsModel(TargetMode::spectrum);
    editor->openDrawingHelpers();
    // A copy from before the edits, to compare with after Cancel.
    const DrawingHelpers committed = editor->drawingHelpers();
    QWidget window;
    window.show();
    SheetHost* sheet = makeDrawingHelpersSheet(*editor, &window);
    EXPECT_TRUE(sheet->isVisible());
    auto* panel = sheet->findChild<DrawingHelpersPanel*>();
    ASSERT_NE(panel, nullptr);
    // The revision rises when the canvas has to be redrawn, so it shows whether the draft is
    // previewed.
    const int64_t before = editor->revision();
    panel->toggle(DrawingHelpersPanel::Toggle::showPixels)->click();
    EXPECT_GT(editor->revision(), before);
    // The pixel grid is already on, though Apply has not been clicked.
    EXPECT_TRUE(editor->showPixelGrid());

    const int64_t beforeCancel = editor->revision();
    panel->cancelButton()->click();
    EXPECT_FALSE(editor->helpersDraft().has_value());
    EXPECT_EQ(editor->drawingHelpers(), committed);
    EXPECT_FALSE(editor->showPixelGrid());
    // Cancel redraws once, to take the previewed grid away again.
    EXPECT_EQ(editor->revision(), beforeCancel + 1);
    EXPECT_FALSE(sheet->isVisible());

    // Dismissed by the platform: the draft is dropped too.
    editor->openDrawingHelpers();
    // The same sheet comes back when a new draft is opened, so it follows the draft and is not
    // built for a single use.
    EXPECT_TRUE(sheet->isVisible());
    // Closes the sheet without the panel's Cancel button. A draft left behind here would stay in
    // effect with no panel to end it.
    sheet->reject();
    EXPECT_FALSE(editor->helpersDraft().has_value());
}

} // namespace
} // namespace pixmoor
