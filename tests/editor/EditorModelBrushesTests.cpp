/*
 * Checks how an EditorModel makes, chooses, edits and deletes saved brushes. Most tests start from
 * modelWithBrush, which selects a small block and picks it up, so that one brush is stored, chosen
 * and armed. Edits are then made through the model and read back from its brush list, which is
 * backed by a store that a test can fill beforehand through TestEnvironment. Other tests cover
 * refused pick-ups, brushes that do not suit the document's mode, and commands given during a
 * stroke.
 */
#include "EditorTestSupport.hpp"

#include "paint/BrushStamp.hpp"
#include "paint/Selection.hpp"

#include <gtest/gtest.h>

using namespace pixmoor;
using namespace pixmoor::testing;

namespace {

// A model whose canvas holds a 4 × 2 block of colour 5 at (2, 2), picked up as a brush.
std::unique_ptr<EditorModel> modelWithBrush(const TestEnvironment& environment = {})
{
    PixelDocument document(TargetMode::next320);
    for (int64_t y = 2; y < 4; ++y)
        for (int64_t x = 2; x < 6; ++x)
            document = withPixel(document, x, y, 5);
    // The block is painted before the model is made, so it is part of the starting document and
    // leaves the undo stack empty.
    auto model = makeModel(document, {}, environment);
    // The region is x, y, width and height: it covers x 2 to 5 and y 2 to 3, exactly the painted
    // block.
    model->setSelection(PixelRegion { 2, 2, 4, 2 });
    model->pickUpBrush();
    return model;
}

TEST(EditorBrushes, PickUpStoresChoosesAndArmsTheBrush)
{
    TestEnvironment environment;
    // Two brushes are already stored, so the picked one is the third and gets the number 3.
    environment.brushes->setBrushes(
        { SavedBrush { QUuid::createUuid(), "A", {} }, SavedBrush { QUuid::createUuid(), "B", {} } });
    auto model = modelWithBrush(environment);
    ASSERT_EQ(model->brushes().size(), 3u);
    const SavedBrush& made = model->brushes().back();
    EXPECT_EQ(made.name, "Brush 3");
    EXPECT_EQ(made.brush.width, 4);
    EXPECT_EQ(made.brush.transparentIndex, 0);
    EXPECT_FALSE(made.brush.anchor);
    EXPECT_EQ(model->selectedBrushID(), made.id);
    EXPECT_TRUE(model->useCustomBrush());
    EXPECT_EQ(model->tool(), PaintTool::stamp);
    EXPECT_FALSE(model->selection());
    EXPECT_EQ(model->activeCustomBrush(), made.brush);
    EXPECT_EQ(model->effectiveSettings().customBrush, made.brush);
    // Picking up changes the brush list and the tool but not the document, so there is nothing to
    // undo.
    EXPECT_TRUE(model->undoStack().empty());

    // Deleting one of three: the next pick-up is Brush 3 again.
    model->deleteBrushes(model->brushes()[0].id);
    // The first pick-up switched to the stamp tool and dropped the selection, so both have to be
    // set again.
    model->selectTool(PaintTool::select);
    model->setSelection(PixelRegion { 0, 0, 4, 4 });
    model->pickUpBrush();
    // The number follows the length of the list: two brushes are left, so the new one is 2 + 1 =
    // 3. The earlier Brush 3 is still there, which means names can repeat and only the id tells
    // brushes apart.
    EXPECT_EQ(model->brushes().back().name, "Brush 3");
}

TEST(EditorBrushes, PickUpLargerThanABrushIsRefusedWithAMessage)
{
    // The canvas is wider than the mode's usual one so that a selection of 641 pixels, one over
    // the limit of 640, fits on it.
    auto model = makeModel(PixelDocument::blank(TargetMode::next320, 1024, 256, false));
    model->setSelection(PixelRegion { 0, 0, 641, 8 });
    // The size is not part of this check; a selection that is too large is only refused by
    // pickUpBrush itself.
    ASSERT_TRUE(model->canPickUpBrush());
    model->pickUpBrush();
    EXPECT_TRUE(model->brushes().empty());
    ASSERT_TRUE(model->errorMessage());
    EXPECT_NE(model->errorMessage()->find("640"), std::string::npos);
    // A refused pick-up keeps the selection, whereas a successful one clears it.
    EXPECT_TRUE(model->selection());
}

TEST(EditorBrushes, FreeformPickUpNeedsItsMask)
{
    auto model = makeModel(TargetMode::next320);
    model->setPickupShape(BrushPickupShape::freeform);
    model->setSelection(PixelRegion { 0, 0, 4, 4 });
    EXPECT_FALSE(model->canPickUpBrush());
    // One entry per pixel of the 4 × 4 selection. The first is cleared so that the mask differs
    // from a plain rectangle.
    std::vector<uint8_t> mask(16, 1);
    mask[0] = 0;
    model->setSelectionMask(mask);
    ASSERT_TRUE(model->canPickUpBrush());
    model->pickUpBrush();
    ASSERT_EQ(model->brushes().size(), 1u);
    EXPECT_EQ(model->brushes()[0].brush.mask, mask);
}

TEST(EditorBrushes, ChoosingDeletingAndIncompatibleBrushes)
{
    auto model = modelWithBrush();
    const QUuid picked = model->brushes()[0].id;
    // A brush id that is not in the list is chosen all the same, and paints nothing.
    const QUuid stranger = QUuid::createUuid();
    model->useSavedBrush(stranger);
    EXPECT_EQ(model->selectedBrushID(), stranger);
    EXPECT_TRUE(model->useCustomBrush());
    EXPECT_FALSE(model->activeCustomBrush());
    // Deleting another brush keeps the choice; deleting the chosen one drops it.
    model->useSavedBrush(picked);
    model->deleteBrushes(stranger);
    EXPECT_EQ(model->selectedBrushID(), picked);
    model->deleteBrushes(picked);
    EXPECT_FALSE(model->selectedBrushID());
    EXPECT_FALSE(model->useCustomBrush());
    EXPECT_TRUE(model->brushes().empty());

    // ULA brushes are no choice in a next320 document, and not chosen at the start.
    TestEnvironment environment;
    const PixelBrush ula = PixelBrush::fromSelection(
        *copyRegion(PixelDocument(TargetMode::spectrum), { 0, 0, 8, 8 }), std::nullopt, std::nullopt);
    environment.brushes->setBrushes({ SavedBrush { QUuid::createUuid(), "ULA", ula } });
    auto next = makeModel(PixelDocument(TargetMode::next320), {}, environment);
    EXPECT_TRUE(next->compatibleBrushes().empty());
    EXPECT_FALSE(next->selectedBrushID());
    auto spectrum = makeModel(PixelDocument(TargetMode::spectrum), {}, environment);
    // The stored brush is chosen at the start because it suits this document, but it is not active
    // yet: choosing an id and painting with a custom brush are separate states.
    EXPECT_EQ(spectrum->selectedBrushID(), environment.brushes->brushes()[0].id);
    EXPECT_FALSE(spectrum->activeCustomBrush());
}

TEST(EditorBrushes, FlipsAnchorsAndTransparency)
{
    auto model = modelWithBrush();
    // A copy, because the commands below change the stored brush.
    const PixelBrush original = model->brushes()[0].brush;
    // Without a value the brush is turned by a quarter, so 4 × 2 becomes 2 × 4. Flipping along
    // both axes equals a half turn, and a second quarter turn completes the circle: 90 + 180 + 90
    // = 360 degrees, which must give back the original pixels.
    model->flipOrRotateBrush(std::nullopt);
    EXPECT_EQ(model->brushes()[0].brush.width, 2);
    EXPECT_EQ(model->brushes()[0].brush.height, 4);
    model->flipOrRotateBrush(true);
    model->flipOrRotateBrush(false);
    model->flipOrRotateBrush(std::nullopt);
    EXPECT_EQ(model->brushes()[0].brush.pixels, original.pixels);

    model->setBrushAnchor(PixelPoint { 16384, -16384 });
    EXPECT_EQ(model->brushes()[0].brush.anchor, (PixelPoint { 16384, -16384 }));
    // An anchor one past the limit is ignored, not clamped, so the previous one stays.
    model->setBrushAnchor(PixelPoint { 16385, 0 });
    EXPECT_EQ(model->brushes()[0].brush.anchor, (PixelPoint { 16384, -16384 }));
    model->setBrushAnchor(std::nullopt);
    EXPECT_FALSE(model->brushes()[0].brush.anchor);

    std::vector<SavedBrush> list = model->brushes();
    // One entry for each of the 4 × 2 pixels. The mask is put in through the store, and the model
    // has to see it there.
    list[0].brush.transparencyMask = std::vector<uint8_t>(8, 0);
    model->brushStore().setBrushes(list);
    // Setting an index leaves the mask alone; clearing it with nullopt removes both the index and
    // the mask.
    model->setBrushTransparentIndex(0);
    EXPECT_TRUE(model->brushes()[0].brush.transparencyMask);
    model->setBrushTransparentIndex(std::nullopt);
    EXPECT_FALSE(model->brushes()[0].brush.transparencyMask);
    EXPECT_FALSE(model->brushes()[0].brush.transparentIndex);
}

TEST(EditorBrushes, BrushCommandsWaitForTheStroke)
{
    auto model = modelWithBrush();
    // Copied before the stroke so that the whole list can be compared afterwards, not just its
    // length.
    const std::vector<SavedBrush> before = model->brushes();
    model->selectTool(PaintTool::pencil);
    model->beginGesture(1, 1, false);
    ASSERT_TRUE(model->strokeInProgress());
    // Outside a stroke even an unknown id would be chosen, so the unchanged choice below shows
    // that the command was ignored.
    model->useSavedBrush(QUuid::createUuid());
    model->deleteBrushes(before[0].id);
    model->flipOrRotateBrush(true);
    model->setBrushTransparentIndex(3);
    model->setBrushAnchor(PixelPoint { 1, 1 });
    EXPECT_EQ(model->brushes(), before);
    EXPECT_EQ(model->selectedBrushID(), before[0].id);
    model->endGesture(true);
}

} // namespace
