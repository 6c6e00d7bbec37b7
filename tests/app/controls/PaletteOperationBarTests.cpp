/*
 * Checks the bar that arms palette operations and offers clear, undo and revert. A button click
 * only marks an operation as pending in the model, and the bar shows its hint from that state;
 * choosing a grid entry then carries the operation out from the foreground entry and clears the
 * mark. Undo steps back through the edits, while revert goes straight to the palette the bar
 * opened with.
 */
#include "app/controls/ControlsTestSupport.hpp"
#include "app/controls/PaletteIndexGrid.hpp"
#include "app/controls/PaletteOperationBar.hpp"
#include "app/controls/SegmentedControl.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

// A bar over a Layer 2 document, shown, with the foreground grid beside it.
struct BarFixture {
    // The given colours are put into the document before the model and the bar are built, so they
    // belong to the opening palette and do not count as edits.
    explicit BarFixture(std::vector<std::pair<uint8_t, NextColour>> entries = {})
    {
        PixelDocument document(TargetMode::next320);
        for (const auto& [index, colour] : entries)
            document.palette[index] = colour;
        editor = std::make_unique<EditorModel>(document, BrushModeSettings(), false);
        bar = std::make_unique<PaletteOperationBar>(*editor);
        bar->show();
    }
    // The bar refers to the model, so it is declared second and destroyed first.
    std::unique_ptr<EditorModel> editor;
    std::unique_ptr<PaletteOperationBar> bar;
};

TEST(PaletteOperationBar, OperationButtonsArmReplaceAndDisarm)
{
    BarFixture fixture;
    EditorModel& editor = *fixture.editor;
    editor.setForegroundColour(12);
    EXPECT_FALSE(fixture.bar->hintRow()->isVisible());
    fixture.bar->operationButton(PaletteOperation::copy)->click();
    EXPECT_EQ(editor.pendingPaletteOperation(), PaletteOperation::copy);
    EXPECT_TRUE(fixture.bar->hintRow()->isVisible());
    EXPECT_EQ(fixture.bar->hint()->text(), QStringLiteral("Tap the entry to copy with index 12."));
    EXPECT_FALSE(fixture.bar->spreadPicker()->isVisible());
    // One operation can be pending at a time: arming Spread replaces Copy without a click to
    // cancel it, and brings up the picker that Copy does not need.
    fixture.bar->operationButton(PaletteOperation::spread)->click();
    EXPECT_EQ(editor.pendingPaletteOperation(), PaletteOperation::spread);
    EXPECT_TRUE(fixture.bar->spreadPicker()->isVisible());
    EXPECT_TRUE(fixture.bar->operationButton(PaletteOperation::spread)->isChecked());
    EXPECT_FALSE(fixture.bar->operationButton(PaletteOperation::copy)->isChecked());
    // A second click on the armed button disarms it. Arming and disarming touch no colours, so
    // they leave nothing to undo.
    fixture.bar->operationButton(PaletteOperation::spread)->click();
    EXPECT_EQ(editor.pendingPaletteOperation(), std::nullopt);
    EXPECT_FALSE(editor.canUndo());
}

TEST(PaletteOperationBar, SpreadInRGBThroughTheGridFillsTheRamp)
{
    BarFixture fixture({ { 0, NextColour(7, 0, 0) }, { 4, NextColour(0, 0, 7) } });
    EditorModel& editor = *fixture.editor;
    PaletteIndexGrid grid(editor, ColourTarget::next);
    editor.setForegroundColour(0);
    fixture.bar->operationButton(PaletteOperation::spread)->click();
    fixture.bar->spreadPicker()->button(0)->click(); // RGB
    selectPaletteEntry(editor, 4, ColourTarget::next);
    // Entry 2 is halfway from 0 to 4. Red falls from 7 to 0 and blue rises from 0 to 7, so both
    // are 3.5 there and round up to 4.
    EXPECT_EQ(editor.document().palette[2], NextColour(4, 0, 4));
    EXPECT_EQ(editor.settings().index, 0);
    EXPECT_EQ(editor.pendingPaletteOperation(), std::nullopt);
    EXPECT_FALSE(fixture.bar->hintRow()->isVisible());
}

TEST(PaletteOperationBar, ClearThenOneUndoRestoresThePalette)
{
    BarFixture fixture;
    EditorModel& editor = *fixture.editor;
    // The palette is copied here, so it can be compared after the document has changed.
    const auto before = editor.document().palette;
    editor.setForegroundColour(30);
    EXPECT_FALSE(fixture.bar->undoButton()->isEnabled());
    EXPECT_FALSE(fixture.bar->revertButton()->isEnabled());
    fixture.bar->clearButton()->click();
    // Clear fills the whole palette with the foreground entry's colour, here that of entry 30.
    for (const NextColour& colour : editor.document().palette)
        ASSERT_EQ(colour, before[30]);
    EXPECT_TRUE(fixture.bar->undoButton()->isEnabled());
    EXPECT_TRUE(fixture.bar->revertButton()->isEnabled());
    // Many entries changed, but a single undo must bring them all back. Revert is then disabled
    // because the palette equals the opening one again.
    fixture.bar->undoButton()->click();
    EXPECT_EQ(editor.document().palette, before);
    EXPECT_FALSE(fixture.bar->revertButton()->isEnabled());
}

TEST(PaletteOperationBar, RevertReturnsToThePaletteOfTheOpening)
{
    BarFixture fixture;
    EditorModel& editor = *fixture.editor;
    const auto before = editor.document().palette;
    editor.setForegroundColour(3);
    // Two separate edits are made so that revert has to go back past both, not just the last. The
    // inequality check below makes sure there is something to revert.
    editor.applyPaletteOperation(PaletteOperation::copy, 9);
    editor.applyPaletteOperation(PaletteOperation::exchange, 100);
    ASSERT_NE(editor.document().palette, before);
    fixture.bar->revertButton()->click();
    EXPECT_EQ(editor.document().palette, before);
    EXPECT_FALSE(fixture.bar->revertButton()->isEnabled());
}

TEST(PaletteOperationBar, GoingAwayClearsThePendingOperation)
{
    BarFixture fixture;
    fixture.bar->operationButton(PaletteOperation::exchange)->click();
    // Hiding has to disarm the operation; otherwise the next entry chosen in a grid would still be
    // altered with no hint on view.
    fixture.bar->hide();
    EXPECT_EQ(fixture.editor->pendingPaletteOperation(), std::nullopt);
}

} // namespace
} // namespace pixmoor
