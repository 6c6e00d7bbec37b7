/*
 * Drives the brush settings panel with simulated mouse clicks and key presses, then checks both
 * what the panel shows and what the editor model holds. Most tests build a PanelFixture, whose
 * model, view state and panel stay linked: a click changes the model or the view state, and the
 * panel's rows, checkmarks, toggle and texts are read back afterwards. The cases cover choosing
 * and deleting saved brushes, switching between custom and preset brushes, contrast in the dark
 * appearance, and spacing. The last test reaches the same panel through the side panel's popover
 * instead.
 */
#include "app/PixelContrast.hpp"
#include "app/controls/BrushSettingsPanel.hpp"
#include "app/controls/ControlsTestSupport.hpp"
#include "app/controls/CustomBrushControls.hpp"
#include "app/controls/EditorViewState.hpp"
#include "app/controls/PopoverHost.hpp"
#include "app/controls/RealSlider.hpp"
#include "app/controls/SegmentedControl.hpp"
#include "app/controls/SidePanel.hpp"
#include "editor/BrushStore.hpp"
#include "paint/Selection.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

using testing::controlsModel;

// The brush is cut from the whole area of a blank document in the given mode, so the mode decides
// which documents it suits. The result of copyRegion is dereferenced unchecked, so width and
// height must describe a region the document can supply.
SavedBrush saved(const char* name, TargetMode mode, int64_t width, int64_t height)
{
    return SavedBrush { QUuid::createUuid(), name,
        PixelBrush::fromSelection(
            *copyRegion(PixelDocument(mode), { 0, 0, width, height }), std::nullopt, std::nullopt) };
}

// The popover's content over a next320 model, shown.
struct PanelFixture {
    // The brushes go into the store before the panel is built, so the panel's first state already
    // includes them.
    explicit PanelFixture(std::vector<SavedBrush> brushes = {}, TargetMode mode = TargetMode::next320)
        : editor(controlsModel(mode))
    {
        editor->brushStore().setBrushes(std::move(brushes));
        panel = std::make_unique<BrushSettingsPanel>(*editor, view);
        panel->resize(360, 900);
        // Qt reports a child as visible only when its ancestors are shown too, so every
        // isVisible() check on the panel's parts depends on this call.
        panel->show();
    }
    // A check box takes clicks on its box and title, at its leading edge.
    void click(QAbstractButton* button)
    {
        // A check box can be laid out much wider than its title, and its centre may then lie
        // outside the area that reacts. The click therefore lands 6 pixels in from the left, at
        // half height.
        const bool box = qobject_cast<QCheckBox*>(button) != nullptr;
        QTest::mouseClick(button, Qt::LeftButton, {}, box ? QPoint(6, button->height() / 2) : button->rect().center());
    }
    // A floating stamp of the active brush on the canvas.
    void floatStamp()
    {
        editor->setPendingStamp(true);
        editor->placeStamp();
    }
    // Reads the labels afresh on each call, in display order, so a call after a deletion sees the
    // rows that are left.
    std::vector<QString> rowTexts() const
    {
        std::vector<QString> texts;
        for (const auto& row : panel->rows())
            texts.push_back(row.text->text());
        return texts;
    }
    // One flag per row, in the same order as rowTexts(), so a whole expected pattern can be
    // compared at once.
    std::vector<bool> checkmarks() const
    {
        std::vector<bool> shown;
        for (const auto& row : panel->rows())
            shown.push_back(row.checkmark->isVisible());
        return shown;
    }

    // The panel is built with references to the editor and the view, so both are declared before
    // it: members are destroyed in reverse order, and the panel goes first.
    std::unique_ptr<EditorModel> editor;
    EditorViewState view;
    std::unique_ptr<BrushSettingsPanel> panel;
};

TEST(BrushSettingsPanel, WithoutSuitableBrushesTheToggleIsOffAndTheHintShows)
{
    // A Spectrum brush does not suit a Layer 2 document.
    PanelFixture fixture({ saved("Cell", TargetMode::spectrum, 8, 8) });
    EXPECT_FALSE(fixture.panel->customBrushToggle()->isEnabled());
    EXPECT_TRUE(fixture.panel->hint()->isVisible());
    EXPECT_EQ(
        fixture.panel->hint()->text(), "Select artwork, then choose Pick Up as Brush from the selection options.");
    EXPECT_TRUE(fixture.panel->rows().empty());
    EXPECT_FALSE(fixture.panel->customBrushControls()->isVisible());
}

TEST(BrushSettingsPanel, RowsChooseABrushAndShowItsControls)
{
    PanelFixture fixture({ saved("Tree", TargetMode::next320, 12, 7), saved("Cell", TargetMode::spectrum, 8, 8),
        saved("Rock", TargetMode::nextLayer2, 3, 2) });
    // The Spectrum brush gets no row, so row numbers and store positions differ: "Rock" is row 1
    // but brush 2 in the store.
    EXPECT_EQ(fixture.rowTexts(), (std::vector<QString> { "Tree · 12×7", "Rock · 3×2" }));
    EXPECT_TRUE(fixture.panel->customBrushToggle()->isEnabled());
    EXPECT_FALSE(fixture.panel->hint()->isVisible());
    EXPECT_EQ(fixture.checkmarks(), (std::vector<bool> { false, false }));
    EXPECT_EQ(fixture.panel->rows()[0].remove->accessibleName(), "Delete Tree");
    EXPECT_GE(fixture.panel->rows()[0].choose->height(), 44);

    // No popover exists in this fixture, so the flag is raised by hand; otherwise the check that
    // choosing a brush leaves it raised would prove nothing.
    fixture.view.setShowBrushes(true);
    fixture.click(fixture.panel->rows()[1].choose);
    // Row 1 must lead to store entry 2. Using the row number as a store index would select the
    // Spectrum brush instead.
    EXPECT_EQ(fixture.editor->selectedBrushID(), fixture.editor->brushes()[2].id);
    EXPECT_TRUE(fixture.editor->useCustomBrush());
    EXPECT_TRUE(fixture.panel->customBrushToggle()->isChecked());
    EXPECT_EQ(fixture.checkmarks(), (std::vector<bool> { false, true }));
    EXPECT_TRUE(fixture.panel->customBrushControls()->isVisible());
    EXPECT_TRUE(fixture.view.showBrushes()) << "the popover stays open";

    // Switching the custom brush off keeps the checkmark and hides the controls.
    fixture.click(fixture.panel->customBrushToggle());
    EXPECT_FALSE(fixture.editor->useCustomBrush());
    EXPECT_EQ(fixture.checkmarks(), (std::vector<bool> { false, true }));
    EXPECT_FALSE(fixture.panel->customBrushControls()->isVisible());
}

TEST(BrushSettingsPanel, DeletingAsksFirstAndCancelKeepsTheBrush)
{
    PanelFixture fixture({ saved("Tree", TargetMode::next320, 12, 7), saved("Rock", TargetMode::next320, 3, 2) });
    // Tree is chosen so that deleting Rock can be shown to leave the selection alone. Its id is
    // kept because positions shift when brushes are removed.
    fixture.click(fixture.panel->rows()[0].choose);
    const QUuid tree = fixture.editor->brushes()[0].id;

    // Deleting another brush, after its confirmation, keeps the checkmark where it is.
    fixture.click(fixture.panel->rows()[1].remove);
    ASSERT_EQ(fixture.editor->brushes().size(), 2u) << "nothing is deleted before the confirmation";
    ASSERT_TRUE(fixture.panel->rows()[1].confirmation->isVisible());
    // The confirmation takes the place of the choose button, so the row cannot be chosen while it
    // is asking.
    EXPECT_FALSE(fixture.panel->rows()[1].choose->isVisible());
    fixture.click(fixture.panel->rows()[1].cancelDelete);
    EXPECT_EQ(fixture.editor->brushes().size(), 2u);
    EXPECT_FALSE(fixture.panel->rows()[1].confirmation->isVisible());
    // Cancelling must leave the row able to ask again, so the same row goes through remove a
    // second time and is then confirmed.
    fixture.click(fixture.panel->rows()[1].remove);
    fixture.click(fixture.panel->rows()[1].confirmDelete);
    ASSERT_EQ(fixture.editor->brushes().size(), 1u);
    EXPECT_EQ(fixture.rowTexts(), (std::vector<QString> { "Tree · 12×7" }));
    EXPECT_EQ(fixture.editor->selectedBrushID(), tree);
    EXPECT_EQ(fixture.checkmarks(), (std::vector<bool> { true }));

    // Deleting the chosen brush switches the custom brush off and takes its controls away.
    fixture.click(fixture.panel->rows()[0].remove);
    fixture.click(fixture.panel->rows()[0].confirmDelete);
    EXPECT_TRUE(fixture.editor->brushes().empty());
    EXPECT_FALSE(fixture.editor->selectedBrushID());
    EXPECT_FALSE(fixture.editor->useCustomBrush());
    EXPECT_FALSE(fixture.panel->customBrushControls()->isVisible());
    EXPECT_TRUE(fixture.panel->hint()->isVisible());
    EXPECT_FALSE(fixture.panel->customBrushToggle()->isEnabled());
}

// Choosing Tree and then deleting it leaves Rock in the store with nothing selected. A suitable
// brush is enough to enable the toggle, so the custom brush can be on while no row has a checkmark
// and no controls are shown.
TEST(BrushSettingsPanel, ToggleCanBeOnWithNoBrushChosen)
{
    PanelFixture fixture({ saved("Tree", TargetMode::next320, 12, 7), saved("Rock", TargetMode::next320, 3, 2) });
    fixture.click(fixture.panel->rows()[0].choose);
    fixture.click(fixture.panel->rows()[0].remove);
    fixture.click(fixture.panel->rows()[0].confirmDelete);
    ASSERT_TRUE(fixture.panel->customBrushToggle()->isEnabled());
    const int64_t revision = fixture.editor->revision();
    fixture.click(fixture.panel->customBrushToggle());
    EXPECT_TRUE(fixture.editor->useCustomBrush());
    // Switching the toggle must count as exactly one change of the model, not one for each setting
    // or signal involved.
    EXPECT_EQ(fixture.editor->revision(), revision + 1);
    EXPECT_EQ(fixture.checkmarks(), (std::vector<bool> { false }));
    EXPECT_FALSE(fixture.panel->customBrushControls()->isVisible());
}

// Each way of choosing the preset brush switches the custom brush off and
// drops the floating stamp.
struct PresetCase {
    const char* name;
    // Performs the user's gesture on the fixture's panel; size and round are the settings expected
    // after it.
    std::function<void(PanelFixture&)> choose;
    int64_t size;
    bool round;
};

// GoogleTest finds this overload by argument type and uses it to name the case in failure
// messages. Without it the struct would be printed as raw bytes.
void PrintTo(const PresetCase& c, std::ostream* os)
{
    *os << c.name;
}

class BrushPresetChoice : public ::testing::TestWithParam<PresetCase> { };

TEST_P(BrushPresetChoice, SwitchesTheCustomBrushOffAndDropsTheStamp)
{
    PanelFixture fixture({ saved("Tree", TargetMode::next320, 12, 7) });
    fixture.click(fixture.panel->rows()[0].choose);
    fixture.floatStamp();
    // Both must hold before the gesture, or the later checks that the stamp and the controls are
    // gone would pass without testing anything.
    ASSERT_TRUE(fixture.editor->pendingStamp());
    ASSERT_TRUE(fixture.panel->customBrushControls()->isVisible());
    // The stored preset size keeps its highlight under the custom brush.
    EXPECT_TRUE(fixture.panel->presetButton(1)->isChecked());

    GetParam().choose(fixture);
    EXPECT_FALSE(fixture.editor->useCustomBrush());
    EXPECT_FALSE(fixture.editor->pendingStamp());
    EXPECT_EQ(fixture.editor->settings().brushSize, GetParam().size);
    EXPECT_EQ(fixture.editor->settings().roundBrush, GetParam().round);
    EXPECT_FALSE(fixture.panel->customBrushControls()->isVisible());
    // Exactly the button of the resulting size may be checked. If that size is not among the
    // presets, as can happen with the slider, the loop expects no button to be checked at all.
    for (int64_t size : presetBrushSizes())
        EXPECT_EQ(fixture.panel->presetButton(size)->isChecked(), size == GetParam().size) << size;
    EXPECT_EQ(fixture.panel->sizeText()->text(), brushSizeText(GetParam().size));
}

// Cases start from size 1 and the square shape. Four key steps take the slider from 1 to 5, and
// picking the round shape leaves the size at 1. The names become part of the test names, so they
// must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Choices, BrushPresetChoice,
    ::testing::Values(
        PresetCase { "presetButton", [](PanelFixture& f) { f.click(f.panel->presetButton(16)); }, 16, false },
        PresetCase { "sizeSlider",
            [](PanelFixture& f) {
                f.panel->sizeSlider()->setFocus();
                for (int i = 0; i < 4; ++i)
                    QTest::keyClick(f.panel->sizeSlider(), Qt::Key_Right);
            },
            5, false },
        PresetCase { "roundShape", [](PanelFixture& f) { f.click(f.panel->shapePicker()->button(1)); }, 1, true }),
    [](const auto& info) { return std::string(info.param.name); });

// In the program's dark appearance the chosen preset size is told from the
// others at a glance: its fill stands at least 3 : 1 from theirs, measured on
// the popover's pixels beside the buttons' texts.
TEST(BrushSettingsPanel, TheChosenPresetStandsOutFromTheOthers)
{
    // Declared ahead of the fixture so that the panel is both built and destroyed while the dark
    // appearance is in force.
    const testing::DarkAppearance appearance;
    PanelFixture fixture;
    // Size 16 comes first because a new model starts at 1, so each click really changes the
    // choice.
    for (const int64_t chosen : { int64_t(16), int64_t(1) }) {
        fixture.click(fixture.panel->presetButton(chosen));
        const QImage pixels = fixture.panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Samples 6 pixels from the button's left edge at half height, clear of the centred text.
        // The widget position is used directly as an image position, which relies on one image
        // pixel for each widget pixel.
        const auto fill = [&](int64_t size) {
            const QPushButton* button = fixture.panel->presetButton(size);
            return pixels.pixel(button->mapTo(fixture.panel.get(), QPoint(6, button->height() / 2)));
        };
        for (const int64_t size : presetBrushSizes()) {
            if (size == chosen)
                continue;
            EXPECT_GE(testing::contrast(fill(chosen), fill(size)), 3.0)
                << chosen << " px against " << size << " px: " << std::hex << fill(chosen) << " against " << fill(size);
        }
    }
}

TEST(BrushSettingsPanel, ChoosingTheSelectedShapeChangesNothing)
{
    PanelFixture fixture({ saved("Tree", TargetMode::next320, 12, 7) });
    fixture.click(fixture.panel->rows()[0].choose);
    fixture.floatStamp();
    // Button 0 is already selected, so this click is not a choice of the preset brush. The
    // roundShape case clicks button 1 and does lose the custom brush and the stamp.
    fixture.click(fixture.panel->shapePicker()->button(0));
    EXPECT_TRUE(fixture.editor->useCustomBrush());
    EXPECT_TRUE(fixture.editor->pendingStamp());
    EXPECT_EQ(fixture.panel->shapePicker()->currentIndex(), 0);
}

TEST(BrushSettingsPanel, SpacingFollowsTheToolAndSheetButtonsCloseThePopover)
{
    PanelFixture fixture;
    EXPECT_EQ(fixture.panel->spacingText()->text(), "Spacing: 1 pixels");
    fixture.panel->spacingSlider()->setFocus();
    // Each key press moves the spacing by one, so two take it from 1 to 3.
    QTest::keyClick(fixture.panel->spacingSlider(), Qt::Key_Right);
    QTest::keyClick(fixture.panel->spacingSlider(), Qt::Key_Right);
    EXPECT_EQ(fixture.editor->settings().stampSpacing, 3);
    EXPECT_EQ(fixture.panel->spacingText()->text(), "Spacing: 3 pixels");
    // The dotted tool has a spacing of its own.
    fixture.editor->selectTool(PaintTool::dotted);
    EXPECT_EQ(fixture.panel->spacingText()->text(), "Spacing: 4 pixels");
    // The same slider now edits the dotted tool's value, taking it from 4 to 5, while the stamp
    // spacing must remain 3.
    QTest::keyClick(fixture.panel->spacingSlider(), Qt::Key_Right);
    EXPECT_EQ(fixture.editor->dottedSpacing(), 5);
    EXPECT_EQ(fixture.editor->settings().stampSpacing, 3);

    fixture.view.setShowBrushes(true);
    fixture.click(fixture.panel->drawingHelpersButton());
    EXPECT_FALSE(fixture.view.showBrushes());
    EXPECT_TRUE(fixture.editor->helpersDraft());
    // Drops the draft that the helpers button opened, so the Done button is tried from a plain
    // state.
    fixture.editor->setHelpersDraft(std::nullopt);
    fixture.view.setShowBrushes(true);
    fixture.click(fixture.panel->doneButton());
    EXPECT_FALSE(fixture.view.showBrushes());
}

TEST(BrushSettingsPanel, IsTheSidePanelsBrushPopover)
{
    auto editor = controlsModel(TargetMode::next320);
    editor->brushStore().setBrushes({ saved("Tree", TargetMode::next320, 12, 7) });
    EditorViewState view;
    SidePanel side(*editor, view);
    side.resize(116, 600);
    side.show();
    QTest::mouseClick(side.brushButton(), Qt::LeftButton);
    ASSERT_TRUE(side.brushPopover()->isVisible());
    // The cast gives null if the popover holds some other widget, hence the assertion before the
    // panel is used.
    auto* panel = qobject_cast<BrushSettingsPanel*>(side.brushPopover()->content());
    ASSERT_TRUE(panel);
    QTest::mouseClick(panel->rows()[0].choose, Qt::LeftButton);
    EXPECT_TRUE(side.brushPopover()->isVisible());
    // The side panel's button shows the size of the chosen brush, which proves that the choice
    // reached the shared model while the popover stayed open.
    EXPECT_EQ(side.brushButton()->text(), "12×7");
    QTest::mouseClick(panel->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(side.brushPopover()->isVisible());
}

} // namespace
} // namespace pixmoor
