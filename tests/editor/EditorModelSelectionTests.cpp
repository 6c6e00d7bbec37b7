/*
 * Checks how pointer gestures and commands make, restore and clear the editor's selection. A drag
 * updates the region as it goes; a freeform drag also gathers an outline and gets its mask when
 * the gesture ends. Region, outline and mask belong together, so cancelling a gesture restores all
 * of them and choosing another tool clears all of them. Changes of selection or pickup shape are
 * refused while a gesture is in progress.
 */
#include "EditorTestSupport.hpp"

#include <gtest/gtest.h>

using namespace pixmoor;
using namespace pixmoor::testing;

namespace {

// The points are the drag path, and a single point is a click. The expected region is x, y, width
// and height.
struct RectangleSelectionCase {
    std::string name;
    TargetMode mode;
    std::vector<PixelPoint> points;
    PixelRegion expected;
};

class RectangleSelection : public ::testing::TestWithParam<RectangleSelectionCase> { };

TEST_P(RectangleSelection, CoversTheDraggedPixelsOrCells)
{
    const RectangleSelectionCase& c = GetParam();
    auto model = makeModel(c.mode);
    model->selectTool(PaintTool::select);
    drag(*model, c.points);
    EXPECT_EQ(model->selection(), c.expected);
    // A rectangle is fully described by its region, so it has neither an outline nor a mask.
    // Selecting is also no edit and leaves no undo step.
    EXPECT_TRUE(model->selectionOutline().empty());
    EXPECT_FALSE(model->selectionMask());
    EXPECT_FALSE(model->selecting());
    EXPECT_FALSE(model->gestureInProgress());
    EXPECT_TRUE(model->undoStack().empty());
}

// Both ends of a drag are included: x 5 back to 2 covers 4 pixels. Attribute modes widen to whole
// cells, so on the Spectrum x 9 to 20 touches the cells at 8 and 16 and gives x 8, width 16.
INSTANTIATE_TEST_SUITE_P(EditorSelection, RectangleSelection,
    ::testing::Values(
        RectangleSelectionCase { "SpectrumClickSelectsItsCell", TargetMode::spectrum, { { 9, 3 } }, { 8, 0, 8, 8 } },
        RectangleSelectionCase {
            "SpectrumDragWidensToCells", TargetMode::spectrum, { { 9, 3 }, { 20, 3 } }, { 8, 0, 16, 8 } },
        RectangleSelectionCase {
            "HiColourCellsAreOneRowHigh", TargetMode::timexHiColour, { { 9, 3 } }, { 8, 3, 8, 1 } },
        RectangleSelectionCase { "Next320DragUpAndLeft", TargetMode::next320, { { 5, 4 }, { 2, 1 } }, { 2, 1, 4, 4 } },
        RectangleSelectionCase {
            "ClippedToTheCanvas", TargetMode::loRes, { { 120, 90 }, { 127, 95 } }, { 120, 90, 8, 6 } }),
    [](const auto& info) { return info.param.name; });

TEST(EditorSelection, LassoGathersItsOutlineAndMasksItAtTheRelease)
{
    auto model = makeModel(TargetMode::next320);
    model->setPickupShape(BrushPickupShape::freeform);
    // Setting the pickup shape also switches to the select tool, so the gesture below draws a
    // lasso and not a stroke.
    EXPECT_EQ(model->tool(), PaintTool::select);
    model->beginGesture(5, 5, false);
    model->continueGesture(9, 5, false);
    model->continueGesture(9, 5, false); // the same point twice adds it once
    model->continueGesture(9, 9, false);
    model->continueGesture(5, 9, false);
    EXPECT_EQ(model->selectionOutline(), (std::vector<PixelPoint> { { 5, 5 }, { 9, 5 }, { 9, 9 }, { 5, 9 } }));
    // The region is the box around the outline, and x 5 to 9 with both ends included is 5 pixels.
    EXPECT_EQ(model->selection(), (PixelRegion { 5, 5, 5, 5 }));
    EXPECT_FALSE(model->selectionMask()) << "no mask while the lasso is drawn";
    model->endGesture(false);
    ASSERT_TRUE(model->selectionMask());
    // The mask holds one byte for each pixel of the region, 5 × 5 = 25. All are 1 because this
    // lasso is the square itself, with its edges counted as inside.
    EXPECT_EQ(model->selectionMask()->size(), 25u);
    EXPECT_TRUE(std::ranges::all_of(*model->selectionMask(), [](uint8_t flag) { return flag == 1; }));
}

TEST(EditorSelection, CancelledGestureBringsBackTheSelectionBeforeIt)
{
    auto model = makeModel(TargetMode::next320);
    model->setPickupShape(BrushPickupShape::freeform);
    drag(*model, { { 5, 5 }, { 9, 5 }, { 9, 9 }, { 5, 9 } });
    // These are copies, so the drag below can't alter what the restored state is compared with.
    const auto selection = model->selection();
    const auto outline = model->selectionOutline();
    const auto mask = model->selectionMask();

    // The last argument ends this drag as cancelled. The copies the model kept for restoring must
    // be cleared as well, as checked further down.
    drag(*model, { { 20, 20 }, { 40, 20 }, { 40, 40 } }, false, true);
    EXPECT_EQ(model->selection(), selection);
    EXPECT_EQ(model->selectionOutline(), outline);
    EXPECT_EQ(model->selectionMask(), mask);
    EXPECT_TRUE(model->oldSelectionOutline().empty());
    EXPECT_FALSE(model->oldSelectionMask());
    EXPECT_FALSE(model->selectionBeforeDrag());
    EXPECT_FALSE(model->selecting());
}

TEST(EditorSelection, SelectionMovesAreNeverConstrained)
{
    auto model = makeModel(TargetMode::next320);
    model->selectTool(PaintTool::select);
    // The third argument asks for a constrained gesture. The selection must ignore it and reach
    // (10, 3), giving 11 × 4.
    model->beginGesture(0, 0, true);
    model->continueGesture(10, 3, true);
    EXPECT_EQ(model->selection(), (PixelRegion { 0, 0, 11, 4 }));
    model->endGesture(false);
}

TEST(EditorSelection, SelectAllTakesTheSelectToolsRectangleOverTheCurrentAsset)
{
    auto model = makeModel(TargetMode::next320);
    model->setPickupShape(BrushPickupShape::freeform);
    drag(*model, { { 5, 5 }, { 9, 5 }, { 9, 9 } });
    // The pencil drops the lasso but the shape stays freeform, so selectAll has to bring back both
    // the select tool and the rectangle.
    model->selectTool(PaintTool::pencil);
    model->addAsset();
    // The new asset is smaller than the 320-pixel canvas, so the region shows which of the two
    // selectAll measured.
    model->resizeAsset(64, 32);
    model->selectAll();
    EXPECT_EQ(model->tool(), PaintTool::select);
    EXPECT_EQ(model->pickupShape(), BrushPickupShape::rectangle);
    EXPECT_EQ(model->selection(), (PixelRegion { 0, 0, 64, 32 }));
    EXPECT_TRUE(model->selectionOutline().empty());
    EXPECT_FALSE(model->selectionMask());
}

TEST(EditorSelection, SelectAllIsRefusedDuringAStroke)
{
    auto model = makeModel(TargetMode::next320);
    // The model starts with the pencil, so this begins a stroke. The refused call must change
    // neither the selection nor the tool.
    model->beginGesture(3, 3, false);
    model->selectAll();
    EXPECT_FALSE(model->selection());
    EXPECT_EQ(model->tool(), PaintTool::pencil);
    model->endGesture(false);
}

TEST(EditorSelection, DeselectWithNothingToDropOnlyRedraws)
{
    auto model = makeModel(TargetMode::next320);
    // Attached after the model is built, so it records just the notifications that deselect
    // causes.
    FieldRecorder recorder(*model);
    const int64_t revision = model->revision();
    model->deselect();
    EXPECT_GT(model->revision(), revision);
    for (EditorModel::Field field : recorder.fields)
        EXPECT_EQ(field, EditorModel::Field::revision);
}

TEST(EditorSelection, ChoosingTheSelectToolKeepsTheSelectionAndAnyOtherToolClearsIt)
{
    auto model = makeModel(TargetMode::next320);
    model->setPickupShape(BrushPickupShape::freeform);
    drag(*model, { { 5, 5 }, { 9, 5 }, { 9, 9 } });
    const auto selection = model->selection();
    // Choosing the tool that is already active must not count as a change that clears the lasso.
    model->selectTool(PaintTool::select);
    EXPECT_EQ(model->selection(), selection);
    EXPECT_TRUE(model->selectionMask());
    EXPECT_FALSE(model->selectionOutline().empty());
    model->selectTool(PaintTool::pencil);
    EXPECT_FALSE(model->selection());
    EXPECT_FALSE(model->selectionMask());
    EXPECT_TRUE(model->selectionOutline().empty());
}

TEST(EditorSelection, PickupShapeIsRefusedDuringAGestureAndDeselectsOtherwise)
{
    auto model = makeModel(TargetMode::next320);
    model->selectTool(PaintTool::select);
    model->beginGesture(1, 1, false);
    // Refused without an error while the gesture is open: the shape simply stays a rectangle.
    model->setPickupShape(BrushPickupShape::freeform);
    EXPECT_EQ(model->pickupShape(), BrushPickupShape::rectangle);
    model->endGesture(false);
    // The click has left a selection. Without one, the check that the new shape deselects would
    // prove nothing.
    ASSERT_TRUE(model->selection());
    model->setPickupShape(BrushPickupShape::freeform);
    EXPECT_EQ(model->pickupShape(), BrushPickupShape::freeform);
    EXPECT_FALSE(model->selection());
}

} // namespace
