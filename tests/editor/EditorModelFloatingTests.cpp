/*
 * Drives an EditorModel through the things that hover over the canvas before they become pixels: a
 * pasted selection, a stamp, pending text, and polygon, curve or freehand outlines. A test builds
 * a model, sends pointer gestures through drag() or begin-, continue- and endGesture(), then
 * confirms, commits, drops or cancels. What floats must leave the document and the undo stack
 * alone until it is committed, and a commit is one undo step. The last two arguments of drag() are
 * the Shift key and whether the gesture ends cancelled. One table checks stampRange() by itself,
 * without a model.
 */
#include "EditorTestSupport.hpp"

#include "editor/FloatingPlacement.hpp"
#include "paint/BitmapText.hpp"
#include "paint/Selection.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace pixmoor;
using namespace pixmoor::testing;

namespace {

// A model of the mode with an 8 × 8 (or smaller) selection of ink or colour 1 floating at (0, 0).
std::unique_ptr<EditorModel> withFloatingPaste(TargetMode mode, const TestEnvironment& environment = {})
{
    // The clipboard has to be filled before paste(), and the model must be built on the same
    // environment, or it would find nothing to paste.
    putOnClipboard(environment, inkSelection(mode));
    auto model = makeModel(PixelDocument(mode), {}, environment);
    model->paste();
    return model;
}

// ---- Where a stamp may lie -------------------------------------------------------

PixelBrush brushOfSize(TargetMode mode, int64_t width, int64_t height, std::optional<PixelPoint> anchor = std::nullopt)
{
    PixelBrush brush;
    brush.mode = mode;
    brush.width = width;
    brush.height = height;
    brush.anchor = anchor;
    return brush;
}

// The expected range holds pointer positions, not brush corners; brush.origin() turns a position
// into the corner of the brush placed there.
struct StampRangeCase {
    std::string name;
    CanvasFormat format;
    PixelBrush brush;
    StampRange expected;
};

class StampRanges : public ::testing::TestWithParam<StampRangeCase> { };

// Compares the two ends with the table, then checks independently of it that the brush still
// overlaps the canvas at both ends.
TEST_P(StampRanges, KeepPartOfTheBrushOnTheCanvas)
{
    const StampRangeCase& c = GetParam();
    const StampRange range = stampRange(c.brush, c.format);
    EXPECT_EQ(range.lowest, c.expected.lowest);
    EXPECT_EQ(range.highest, c.expected.highest);
    // At both ends at least one column and one row of the brush lies on the canvas.
    for (PixelPoint at : { range.lowest, range.highest }) {
        // The brush covers origin up to, but not including, origin plus size, so these four
        // comparisons say that it overlaps the canvas on both axes.
        const PixelPoint origin = c.brush.origin(at);
        EXPECT_LT(origin.x, c.format.width);
        EXPECT_GT(origin.x + c.brush.width, 0);
        EXPECT_LT(origin.y, c.format.height);
        EXPECT_GT(origin.y + c.brush.height, 0);
    }
    // The axes are clamped separately: x is far too low and takes the lowest x, while y is far too
    // high and takes the highest y.
    EXPECT_EQ(range.clamped({ -100000, 100000 }), (PixelPoint { range.lowest.x, range.highest.y }));
}

// Where single pixels count, a range has canvas + brush - 1 positions: 320 + 5 - 1 = 324, from -2
// to 321. Anchoring the same brush at (0, 2) shifts this to -4 to 319 without changing its length.
// In whole cells, a brush two cells wide on 32 cells has 33 places, hence 264 pixels from 0 to
// 263. Hi-colour counts cells across but single rows down: 192 + 16 - 1 = 207, from -7 to 199.
INSTANTIATE_TEST_SUITE_P(EditorFloating, StampRanges,
    ::testing::Values(StampRangeCase { "SpectrumCells", CanvasFormat(TargetMode::spectrum, 256, 192, false),
                          brushOfSize(TargetMode::spectrum, 16, 16), { { 0, 0 }, { 263, 199 } } },
        StampRangeCase { "SingleColumnsInNext320", CanvasFormat(TargetMode::next320, 320, 256, false),
            brushOfSize(TargetMode::next320, 5, 3), { { -2, -1 }, { 321, 256 } } },
        StampRangeCase { "HiColourStepsOneRowDown", CanvasFormat(TargetMode::timexHiColour, 256, 192, false),
            brushOfSize(TargetMode::timexHiColour, 16, 16), { { 0, -7 }, { 263, 199 } } },
        StampRangeCase { "AnchorMovesTheRange", CanvasFormat(TargetMode::next320, 320, 256, false),
            brushOfSize(TargetMode::next320, 5, 3, PixelPoint { 0, 2 }), { { -4, 0 }, { 319, 257 } } }),
    [](const auto& info) { return info.param.name; });

// ---- Floating paste --------------------------------------------------------------------

struct FloatingDragCase {
    // The field `to` is how far the pointer travels from its press at (3, 3), not where it ends;
    // `expected` is the resulting corner of the paste, which starts at (0, 0).
    std::string name;
    TargetMode mode;
    PixelPoint to;
    PixelPoint expected;
};

class FloatingPasteDrag : public ::testing::TestWithParam<FloatingDragCase> { };

TEST_P(FloatingPasteDrag, MovesInCellStepsAndStaysOnTheCanvas)
{
    const FloatingDragCase& c = GetParam();
    auto model = withFloatingPaste(c.mode);
    ASSERT_TRUE(model->pendingPaste());
    const PixelDocument before = model->document();
    // The press at (3, 3) has to hit the paste to pick it up. The halfway point makes the move
    // arrive in two parts, so an error that adds up between moves would show in the final
    // position.
    drag(*model, { { 3, 3 }, { 3 + c.to.x / 2, 3 + c.to.y / 2 }, { 3 + c.to.x, 3 + c.to.y } });
    EXPECT_EQ(model->pastePosition(), c.expected);
    // The selection rectangle has to travel with the paste, since it marks where the paste floats.
    EXPECT_EQ(model->selection()->x, c.expected.x);
    EXPECT_EQ(model->selection()->y, c.expected.y);
    EXPECT_FALSE(model->pasteDragOrigin());
    // Moving a paste is provisional: no pixel is written and no undo step is recorded.
    EXPECT_EQ(model->document(), before);
    EXPECT_TRUE(model->undoStack().empty());
}

// Whole cells round to the nearest one: a move of 21 gives 24 and a move of 10 gives 8. The far
// stop in Spectrum mode is 256 - 8 = 248 and 192 - 8 = 184. Hi-colour rounds only across; rows
// move singly, so 10 stays 10 and the paste can go down to row 191.
INSTANTIATE_TEST_SUITE_P(EditorFloating, FloatingPasteDrag,
    ::testing::Values(FloatingDragCase { "SpectrumWholeCells", TargetMode::spectrum, { 21, 10 }, { 24, 8 } },
        FloatingDragCase { "SpectrumStopsAtTheLastCell", TargetMode::spectrum, { 1000, 1000 }, { 248, 184 } },
        FloatingDragCase { "HiColourCellsAcrossRowsDown", TargetMode::timexHiColour, { 21, 10 }, { 24, 10 } },
        FloatingDragCase { "HiColourStopsAtTheLastRow", TargetMode::timexHiColour, { 1000, 1000 }, { 248, 191 } },
        FloatingDragCase { "Next320Pixels", TargetMode::next320, { 21, 10 }, { 21, 10 } },
        FloatingDragCase { "Next320NeverLeavesTheCanvas", TargetMode::next320, { -50, -50 }, { 0, 0 } }),
    [](const auto& info) { return info.param.name; });

TEST(EditorFloating, CancelledDragPutsThePasteBack)
{
    auto model = withFloatingPaste(TargetMode::next320);
    // Pressed at (2, 2) and released at (30, 40), the paste moves by (28, 38).
    drag(*model, { { 2, 2 }, { 30, 40 } });
    ASSERT_EQ(model->pastePosition(), (PixelPoint { 28, 38 }));
    // This press lies inside the moved paste, so it starts a second drag. Cancelling it goes back
    // to the position before this gesture, not to (0, 0) where the paste first appeared.
    drag(*model, { { 30, 40 }, { 100, 100 } }, false, true);
    EXPECT_EQ(model->pastePosition(), (PixelPoint { 28, 38 }));
    EXPECT_EQ(model->selection(), (PixelRegion { 28, 38, 8, 8 }));
}

TEST(EditorFloating, PressOutsideThePastePaintsNothingWhateverTheTool)
{
    auto model = withFloatingPaste(TargetMode::next320);
    // setTool() and not selectTool(), because selectTool() would drop the paste that this test
    // needs.
    model->setTool(PaintTool::pencil);
    const PixelDocument before = model->document();
    // The press at (50, 50) is outside the 8 × 8 paste. It neither reaches the pencil nor moves or
    // commits the paste.
    drag(*model, { { 50, 50 }, { 60, 60 } });
    EXPECT_EQ(model->document(), before);
    EXPECT_TRUE(model->pendingPaste());
    EXPECT_EQ(model->pastePosition(), (PixelPoint { 0, 0 }));
    EXPECT_TRUE(model->undoStack().empty());
}

TEST(EditorFloating, CommitKeepsTheSelectionAndDropClearsIt)
{
    auto model = withFloatingPaste(TargetMode::next320);
    // Grabbing at (1, 1) and letting go at (11, 21) puts the paste at (10, 20), where the
    // selection must remain after the commit.
    drag(*model, { { 1, 1 }, { 11, 21 } });
    model->commitPlacement();
    EXPECT_EQ(model->selection(), (PixelRegion { 10, 20, 8, 8 }));
    EXPECT_EQ(model->undoStack().size(), 1u);

    auto dropped = withFloatingPaste(TargetMode::next320);
    // The return value tells whether something was floating, which is why a second call gives
    // false.
    EXPECT_TRUE(dropped->dropFloatingPlacement());
    EXPECT_FALSE(dropped->selection());
    EXPECT_FALSE(dropped->hasFloatingPlacement());
    EXPECT_FALSE(dropped->dropFloatingPlacement()) << "nothing floats any more";
    EXPECT_TRUE(dropped->undoStack().empty());
}

TEST(EditorFloating, NoCommitWhileThePasteIsDragged)
{
    auto model = withFloatingPaste(TargetMode::next320);
    // Pressing inside the paste starts a drag. Until it ends the position is not final, so
    // commitPlacement() must do nothing and leave the paste pending.
    model->beginGesture(1, 1, false);
    EXPECT_FALSE(model->canCommitPlacement());
    model->commitPlacement();
    EXPECT_TRUE(model->pendingPaste());
    // The argument of endGesture() says whether the gesture is cancelled; false is an ordinary
    // release.
    model->endGesture(false);
    EXPECT_TRUE(model->canCommitPlacement());
}

TEST(EditorFloating, SwitchingToolsDropsThePasteAndDiscardsTheDrafts)
{
    auto model = withFloatingPaste(TargetMode::next320);
    // Places a text draft beside the paste, so that one change of tool has two kinds of
    // provisional content to clear.
    model->setPendingText(PixelPoint { 3, 3 });
    model->selectTool(PaintTool::select);
    EXPECT_FALSE(model->hasFloatingPlacement());
    EXPECT_FALSE(model->selection()) << "the dropped paste takes its rectangle along";
    EXPECT_FALSE(model->pendingText());
    EXPECT_TRUE(model->undoStack().empty());
}

// ---- Stamp tool -----------------------------------------------------------------------

TEST(EditorFloating, StampToolWithoutABrushAsksForOne)
{
    auto model = makeModel(TargetMode::next320);
    model->selectTool(PaintTool::stamp);
    // A single point is a press and release in place. With no brush it must give a message and
    // leave neither a stamp nor a selection behind.
    drag(*model, { { 10, 10 } });
    EXPECT_EQ(model->errorMessage(), "Pick up a selection or choose a saved custom brush first.");
    EXPECT_FALSE(model->pendingStamp());
    EXPECT_FALSE(model->selection());
}

TEST(EditorFloating, StampWithoutAnActiveBrushShowsAndCommitsNothing)
{
    auto model = makeModel(TargetMode::next320);
    // Sets the pending flag directly to reach a state with a stamp but no brush. Confirming is
    // allowed there and clears the flag, but it must not record an undo step.
    model->setPendingStamp(true);
    model->placeStamp();
    EXPECT_FALSE(model->selection());
    EXPECT_TRUE(model->canCommitPlacement());
    model->confirm();
    EXPECT_FALSE(model->pendingStamp());
    EXPECT_TRUE(model->undoStack().empty());
}

// ---- Pending text -------------------------------------------------------------------------

std::unique_ptr<EditorModel> withText(std::string text = "TEXT")
{
    // The text tool is active on return but nothing is placed yet; the first press of a test does
    // that.
    auto model = makeModel(TargetMode::next320);
    TextSettings options;
    options.text = std::move(text);
    model->setTextOptions(options);
    model->selectTool(PaintTool::text);
    return model;
}

TEST(EditorText, PressPlacesTheTextAndADragOnItMovesIt)
{
    auto model = withText();
    drag(*model, { { 10, 10 } });
    EXPECT_EQ(model->pendingText(), (PixelPoint { 10, 10 }));
    // TEXT in the 5 × 7 font with one-pixel gaps: 23 × 7 from (10, 10).
    EXPECT_EQ(model->pendingTextBounds(), (PixelRegion { 10, 10, 23, 7 }));
    // (12, 12) lies within the 23 × 7 bounds, so the text is grabbed there and moves by the
    // pointer's (4, 2) instead of jumping to the pointer.
    drag(*model, { { 12, 12 }, { 16, 14 } });
    EXPECT_EQ(model->pendingText(), (PixelPoint { 14, 12 }));
    drag(*model, { { 100, 50 } });
    EXPECT_EQ(model->pendingText(), (PixelPoint { 100, 50 })) << "a press elsewhere moves the text there";
    EXPECT_TRUE(model->undoStack().empty());
    EXPECT_FALSE(model->textDragOrigin());
}

TEST(EditorText, CancelledGestureReturnsTheTextToWhereItWas)
{
    auto model = withText();
    drag(*model, { { 10, 10 } });
    // The press at (200, 100) misses the text and would place it anew; cancelling must undo that
    // jump as well as the drag after it.
    drag(*model, { { 200, 100 }, { 210, 110 } }, false, true);
    EXPECT_EQ(model->pendingText(), (PixelPoint { 10, 10 }));
    EXPECT_FALSE(model->textBeforeGesture());

    auto fresh = withText();
    drag(*fresh, { { 5, 5 } }, false, true);
    EXPECT_FALSE(fresh->pendingText()) << "a cancelled first placement leaves no text";
}

TEST(EditorText, DragStopsTheTextsCornerAtTheCanvasEdge)
{
    auto model = withText();
    drag(*model, { { 300, 10 } });
    // From (300, 10) the text still covers (301, 11), so this is a drag by (9, 239) that ends at
    // (309, 249).
    drag(*model, { { 301, 11 }, { 310, 250 } });
    EXPECT_EQ(model->pendingText(), (PixelPoint { 309, 249 }));
    // Pointer points past the canvas: the corner stops on the last column and row.
    drag(*model, { { 310, 250 }, { 400, 400 } });
    // The pointer's move of (90, 150) would put the corner at (399, 399); it is held at 319 and
    // 255, the last column and row.
    EXPECT_EQ(model->pendingText(), (PixelPoint { 319, 255 }));
    EXPECT_EQ(model->pendingTextBounds(), (PixelRegion { 319, 255, 1, 1 })) << "cut at the canvas edges";
}

TEST(EditorText, CommitWritesTheTextAsOneStep)
{
    auto model = withText();
    drag(*model, { { 10, 10 } });
    // Taken while the text is already pending, so the later inequality proves that the pixels came
    // from confirm() and not from the press.
    const PixelDocument before = model->document();
    ASSERT_TRUE(model->canCommitText());
    // Has to be taken before confirm(), because the preview shows the text only while it is
    // pending.
    const PixelDocument shown = model->displayDocument();
    model->confirm();
    EXPECT_EQ(model->document(), shown) << "what the canvas showed is what was written";
    EXPECT_NE(model->document(), before);
    EXPECT_FALSE(model->pendingText());
    EXPECT_EQ(model->undoStack().size(), 1u);
}

TEST(EditorText, EmptyTextIsNotCommitted)
{
    auto model = withText("");
    drag(*model, { { 10, 10 } });
    EXPECT_FALSE(model->canCommitText());
    // Called although committing is not allowed: it must be refused without losing the placed
    // position.
    model->commitText();
    EXPECT_TRUE(model->pendingText());
    EXPECT_TRUE(model->undoStack().empty());
}

TEST(EditorText, TextKeepsItsFirst256UserPerceivedCharacters)
{
    // "é" as e and a combining accent: three bytes, one character.
    std::string decomposed;
    for (int i = 0; i < 300; ++i)
        decomposed += "e\xCC\x81";
    // Counting bytes or code points would cut the accented text too early. Its 300 characters take
    // 900 bytes, of which 256 × 3 = 768 stay. The third text has exactly 256 characters and must
    // come back whole.
    for (const auto& [text, kept] : { std::pair { std::string(300, 'A'), std::string(256, 'A') },
             std::pair { decomposed, decomposed.substr(0, 256 * 3) },
             std::pair { std::string(256, 'B'), std::string(256, 'B') } }) {
        auto model = withText(text);
        model->textOptionsChanged();
        EXPECT_EQ(model->textOptions().text, kept);
    }
}

// ---- Path drafts, confirm and cancel ------------------------------------------------

TEST(EditorFloating, PolygonDraftOfTwoCornersCannotBeConfirmed)
{
    auto model = makeModel(TargetMode::next320);
    model->selectTool(PaintTool::polygon);
    drag(*model, { { 0, 0 } });
    drag(*model, { { 10, 0 } });
    const PixelDocument before = model->document();
    // Two corners enclose no area, so confirm() keeps the draft open and the corners are not lost.
    model->confirm();
    EXPECT_TRUE(model->pathDraft());
    EXPECT_EQ(model->document(), before);
    // The third corner makes the polygon complete enough to confirm, and what was previewed is
    // then what gets written.
    drag(*model, { { 10, 10 } });
    const PixelDocument shown = model->displayDocument();
    model->confirm();
    EXPECT_FALSE(model->pathDraft());
    EXPECT_EQ(model->document(), shown);
    EXPECT_EQ(model->undoStack().size(), 1u);
}

TEST(EditorFloating, CurveCommitsOnceItsEndsArePlaced)
{
    auto model = makeModel(TargetMode::next320);
    model->selectTool(PaintTool::curve);
    model->beginGesture(0, 0, false);
    model->continueGesture(10, 0, false);
    // Confirmed between press and release: the end point can still move, so the draft has to
    // survive.
    model->confirm();
    EXPECT_TRUE(model->pathDraft()) << "not while the ends are being dragged";
    model->endGesture(false);
    model->confirm();
    EXPECT_FALSE(model->pathDraft());
    EXPECT_EQ(model->undoStack().size(), 1u);
}

TEST(EditorFloating, SwitchingToolsDiscardsThePathDraftWithoutDrawingIt)
{
    auto model = makeModel(TargetMode::next320);
    model->selectTool(PaintTool::freehandShape);
    // A freehand outline stays a draft after release, which leaves something for the change of
    // tool to discard.
    drag(*model, { { 0, 0 }, { 10, 0 }, { 10, 10 } });
    ASSERT_TRUE(model->pathDraft());
    const PixelDocument before = model->document();
    model->selectTool(PaintTool::pencil);
    EXPECT_FALSE(model->pathDraft());
    EXPECT_EQ(model->document(), before);
    EXPECT_TRUE(model->undoStack().empty());
}

TEST(EditorFloating, ConfirmServesTheOpenPanelDraftFirst)
{
    auto model = makeModel(TargetMode::next320);
    model->selectTool(PaintTool::polygon);
    for (PixelPoint p : { PixelPoint { 0, 0 }, PixelPoint { 10, 0 }, PixelPoint { 10, 10 } })
        drag(*model, { p });
    model->openDrawingHelpers();
    // An open panel takes the first confirm for itself, so the finished polygon below it needs a
    // second one.
    model->confirm();
    EXPECT_FALSE(model->helpersDraft());
    EXPECT_TRUE(model->pathDraft()) << "the first confirm applies only the helpers";
    model->confirm();
    EXPECT_FALSE(model->pathDraft());
}

TEST(EditorFloating, CancelClosesThePanelDraftThenDropsEverythingProvisional)
{
    TestEnvironment environment;
    auto model = withFloatingPaste(TargetMode::next320, environment);
    // The setters put text and a path beside the paste directly, since choosing their tools would
    // drop it.
    model->setPendingText(PixelPoint { 40, 40 });
    model->setPathDraft(PathDraft(PathKind::polygon));
    model->openDrawingHelpers();
    // The first cancel closes only the panel; the second drops the paste, its selection, the text
    // and the path together.
    model->cancel();
    EXPECT_FALSE(model->helpersDraft());
    EXPECT_TRUE(model->pendingPaste());
    EXPECT_TRUE(model->pendingText());
    EXPECT_TRUE(model->pathDraft());
    model->cancel();
    EXPECT_FALSE(model->pendingPaste());
    EXPECT_FALSE(model->pendingText());
    EXPECT_FALSE(model->pathDraft());
    EXPECT_FALSE(model->selection());
    EXPECT_TRUE(model->undoStack().empty());
}

TEST(EditorFloating, CancelKeepsASelectionWhenNothingFloats)
{
    auto model = makeModel(TargetMode::next320);
    model->setSelection(PixelRegion { 1, 2, 3, 4 });
    model->setPendingText(PixelPoint { 40, 40 });
    // The selection goes with a cancel only when it belongs to a floating paste. This one was set
    // on its own and stays.
    model->cancel();
    EXPECT_EQ(model->selection(), (PixelRegion { 1, 2, 3, 4 }));
    EXPECT_FALSE(model->pendingText());
}

} // namespace
