/*
 * Checks how pointer gestures turn into pixels, undo steps and drafts, and how the drawing helpers
 * constrain them. The main table replays a gesture through the model and compares the result with
 * the same figure painted directly by the paint functions on a copy of the blank document. Single
 * tests then cover cancelling, refused presses, the colour picker, Shift constraints, path drafts
 * and the airbrush. In the direct calls, beginGesture() comes first and endGesture() last; its
 * argument is true to cancel. The helper tests at the end follow the panel's draft from opening to
 * applying or discarding it.
 */
#include "EditorTestSupport.hpp"

#include "paint/Fill.hpp"
#include "paint/Painting.hpp"
#include "paint/Shapes.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace pixmoor;
using namespace pixmoor::testing;

namespace {

PaintSettings plainSettings()
{
    // Index 7 differs from the 0 of a blank canvas, so painted pixels can be told from untouched
    // ones.
    PaintSettings settings;
    settings.index = 7;
    return settings;
}

// The points are the pointer's path: the first is the press and the last is where it is released.
struct GestureCase {
    std::string name;
    PaintTool tool;
    bool shift = false;
    bool squareShapes = false;
    int64_t spacing = 1;
    std::vector<PixelPoint> points;
    // Paints what the gesture should leave on a blank next320 document.
    std::function<void(PixelDocument&, const PaintSettings&)> expected;
};

class GestureTable : public ::testing::TestWithParam<GestureCase> { };

// The gesture must be one undo step whatever the number of points, and must leave no stroke,
// constraint or locked direction for the next one.
TEST_P(GestureTable, LeavesTheExpectedPixelsAndOneStep)
{
    const GestureCase& c = GetParam();
    auto model = makeModel(TargetMode::next320);
    model->setSettings(plainSettings());
    model->selectTool(c.tool);
    model->setStampSpacing(c.spacing);
    if (c.squareShapes) {
        // Changes a copy and sets it back whole, so the other helpers keep their values.
        DrawingHelpers helpers = model->drawingHelpers();
        helpers.squareShapes = true;
        model->setDrawingHelpers(helpers);
    }
    const PixelDocument blank = model->document();
    drag(*model, c.points, c.shift);

    PixelDocument expected = blank;
    // Uses the model's effective settings and not plainSettings(), so that the direct painting
    // follows what the chosen tool really paints with.
    PaintSettings settings = model->effectiveSettings();
    c.expected(expected, settings);
    EXPECT_EQ(model->document(), expected);
    EXPECT_EQ(model->undoStack().size(), 1u);
    EXPECT_FALSE(model->strokeInProgress());
    EXPECT_EQ(model->gestureConstraint(), DrawingConstraint::free);
    EXPECT_FALSE(model->lockedDirection());
}

INSTANTIATE_TEST_SUITE_P(EditorGestures, GestureTable,
    ::
        testing::
            Values(GestureCase { "ShiftPencilLocksTheFirstDirection", PaintTool::pencil, true, false, 1,
                       { { 0, 0 }, { 10, 2 }, { 15, 8 } },
                       [](PixelDocument& d, const PaintSettings& s) {
                           // The move to (10, 2) is nearest to horizontal and locks that
                           // direction, so (15, 8) lands on (15, 0) although it is closer to a
                           // diagonal.
                           line(d, { 0, 0 }, { 15, 0 }, s);
                       } },
                GestureCase { "ShiftRectangleIsSquare", PaintTool::rectangle, true, false, 1, { { 0, 0 }, { 10, 4 } },
                    [](PixelDocument& d, const PaintSettings& s) {
                        // The longer side decides: a drag of 10 by 4 becomes a square reaching
                        // (10, 10).
                        rectangle(d, { 0, 0 }, { 10, 10 }, s);
                    } },
                GestureCase { "SquareShapesWithoutShift", PaintTool::rectangle, false, true, 1, { { 0, 0 }, { 10, 4 } },
                    [](PixelDocument& d, const PaintSettings& s) {
                        // The helper gives the same square as Shift does.
                        rectangle(d, { 0, 0 }, { 10, 10 }, s);
                    } },
                GestureCase { "ShiftLineReDerivesItsDirection", PaintTool::line, true, false, 1,
                    { { 0, 0 }, { 10, 2 }, { 10, 9 } },
                    [](PixelDocument& d, const PaintSettings& s) {
                        // A line keeps no lock, unlike the pencil. (10, 2) alone would be
                        // horizontal, but (10, 9) is nearest to the diagonal and gives (10, 10).
                        line(d, { 0, 0 }, { 10, 10 }, s);
                    } },
                GestureCase { "LineKeepsOnlyTheLastOutline", PaintTool::line, false, false, 1,
                    { { 2, 2 }, { 10, 2 }, { 10, 10 } },
                    [](PixelDocument& d, const PaintSettings& s) {
                        // The outline is redrawn from the state before the press on each move, so
                        // nothing of the line to (10, 2) may remain.
                        line(d, { 2, 2 }, { 10, 10 }, s);
                    } },
                GestureCase { "DottedStampsEveryFourth", PaintTool::dotted, false, false, 4, { { 0, 0 }, { 12, 0 } },
                    [](PixelDocument& d, const PaintSettings& s) {
                        // Spacing counts from the press, which is itself stamped, and the end at
                        // 12 falls exactly on a multiple of 4.
                        for (int64_t x : { 0, 4, 8, 12 })
                            paint(d, { x, 0 }, s);
                    } },
                GestureCase { "DottedSpacingCarriesOverShortMoves", PaintTool::dotted, false, false, 4,
                    { { 0, 0 }, { 3, 0 }, { 6, 0 }, { 9, 0 }, { 12, 0 } },
                    [](PixelDocument& d, const PaintSettings& s) {
                        // The moves are 3 long, shorter than the spacing of 4. The distance left
                        // over must be carried on: nothing is stamped at 3, then 4 on reaching 6,
                        // 8 on reaching 9, and 12. Starting to count anew on each move would stamp
                        // only the press.
                        for (int64_t x : { 0, 4, 8, 12 })
                            paint(d, { x, 0 }, s);
                    } },
                GestureCase { "CircleGrowsAroundItsPress", PaintTool::circle, false, false, 1,
                    { { 20, 20 }, { 22, 20 }, { 25, 20 } },
                    [](PixelDocument& d,
                        const PaintSettings& s) { circle(d, { 20, 20 }, { 25, 20 }, false, s, FillSettings()); } },
                GestureCase { "EllipseInTheDraggedBox", PaintTool::ellipse, false, false, 1, { { 4, 4 }, { 20, 11 } },
                    [](PixelDocument& d, const PaintSettings& s) {
                        // An ellipse fills the box between press and release, whereas the circle
                        // above takes its press as the centre.
                        ellipse(d, { 4, 4 }, { 20, 11 }, false, s, FillSettings());
                    } },
                GestureCase { "ShapeReleasedWhereItWasPressed", PaintTool::rectangle, false, false, 1, { { 6, 6 } },
                    [](PixelDocument& d, const PaintSettings& s) {
                        // A press without a move still draws, as a shape whose two corners
                        // coincide.
                        rectangle(d, { 6, 6 }, { 6, 6 }, s);
                    } },
                GestureCase { "FillAtThePressOnly", PaintTool::fill, false, false, 1, { { 5, 5 }, { 7, 7 } },
                    [](PixelDocument& d, const PaintSettings& s) {
                        // Dragging on to (7, 7) adds no second fill.
                        fill(d, { 5, 5 }, s, FillSettings());
                    } }),
    [](const ::testing::TestParamInfo<GestureCase>& info) { return info.param.name; });

TEST(EditorGestures, FilledShapesUseTheFillOptions)
{
    FillSettings fill;
    // A pattern differs from the default style, so a tool that ignored the fill options would give
    // other pixels.
    fill.style = FillStyle::pattern;
    for (PaintTool tool : { PaintTool::rectangle, PaintTool::circle, PaintTool::ellipse }) {
        auto model = makeModel(TargetMode::next320);
        model->setSettings(plainSettings());
        model->selectTool(tool);
        model->setFilledShapes(true);
        model->setFillOptions(fill);
        // Copied before the drag, as the expected figure has to start from the blank canvas.
        PixelDocument expected = model->document();
        drag(*model, { { 10, 10 }, { 30, 24 } });
        const PaintSettings settings = model->effectiveSettings();
        if (tool == PaintTool::rectangle)
            filledRectangle(expected, { 10, 10 }, { 30, 24 }, settings, fill);
        else if (tool == PaintTool::circle)
            circle(expected, { 10, 10 }, { 30, 24 }, true, settings, fill);
        else
            ellipse(expected, { 10, 10 }, { 30, 24 }, true, settings, fill);
        EXPECT_EQ(model->document(), expected) << tool.rawValue();
        EXPECT_EQ(model->undoStack().size(), 1u);
    }
}

TEST(EditorGestures, FreehandShapeStartsAnewAtEveryPress)
{
    auto model = makeModel(TargetMode::next320);
    model->selectTool(PaintTool::freehandShape);
    drag(*model, { { 0, 0 }, { 10, 0 }, { 10, 10 } });
    // The second press replaces the first outline instead of adding to it.
    drag(*model, { { 50, 50 }, { 60, 50 } });
    EXPECT_EQ(model->pathDraft()->vertices, (std::vector<PixelPoint> { { 50, 50 }, { 60, 50 } }));
    // The press has already begun a new outline when it is cancelled, so the model must have kept
    // the earlier one to bring it back.
    drag(*model, { { 70, 70 }, { 80, 80 } }, false, true);
    EXPECT_EQ(model->pathDraft()->vertices, (std::vector<PixelPoint> { { 50, 50 }, { 60, 50 } }))
        << "a cancelled press keeps the outline before it";
}

TEST(EditorGestures, EraserDragClearsEveryPixelWhateverTheSpacing)
{
    auto model = makeModel(TargetMode::next320);
    model->setSettings(plainSettings());
    drag(*model, { { 0, 0 }, { 9, 0 } });
    model->selectTool(PaintTool::eraser);
    // If the eraser kept to this spacing, it would leave pixels such as 1, 2 and 3 standing. It
    // must clear 0 to 5 without gaps.
    model->setStampSpacing(4);
    drag(*model, { { 0, 0 }, { 5, 0 } });
    for (int64_t x = 0; x < 10; ++x)
        EXPECT_EQ(model->document().colourIndex({ x, 0 }), x <= 5 ? 0 : 7) << x;
    EXPECT_EQ(model->undoStack().size(), 2u);
}

TEST(EditorGestures, CancelledStrokeRestoresTheBaselineAndRecordsNothing)
{
    auto model = makeModel(TargetMode::next320);
    model->setSettings(plainSettings());
    // Drawing and undoing leaves one step to redo. A recorded stroke would throw it away, so its
    // survival shows that cancelling recorded nothing.
    drag(*model, { { 0, 0 }, { 4, 4 } });
    model->undo();
    ASSERT_EQ(model->redoStack().size(), 1u);
    const PixelDocument before = model->document();
    // The four tools change pixels in different ways: along the path, as a redrawn outline, at the
    // press, and by clearing.
    for (PaintTool tool : { PaintTool::pencil, PaintTool::line, PaintTool::fill, PaintTool::eraser }) {
        model->selectTool(tool);
        drag(*model, { { 1, 1 }, { 20, 9 } }, false, true);
        EXPECT_EQ(model->document(), before) << tool.rawValue();
        EXPECT_TRUE(model->undoStack().empty());
        EXPECT_EQ(model->redoStack().size(), 1u);
        EXPECT_FALSE(model->baseline());
    }
}

TEST(EditorGestures, PressIsRefusedWhileADraftIsOpenOrFramesPlay)
{
    // Three states that must block painting: an open helpers panel, running playback and an open
    // colour replacement.
    const std::vector<std::function<void(EditorModel&)>> blockers {
        [](EditorModel& m) { m.openDrawingHelpers(); },
        [](EditorModel& m) { m.setIsPlaying(true); },
        [](EditorModel& m) { m.setReplacementDraft(ColourReplacement()); },
    };
    for (size_t i = 0; i < blockers.size(); ++i) {
        auto model = makeModel(TargetMode::next320);
        model->setSettings(plainSettings());
        blockers[i](*model);
        const PixelDocument before = model->document();
        model->beginGesture(3, 3, false);
        EXPECT_FALSE(model->gestureInProgress()) << i;
        // The pointer events after a refused press still arrive, and without a gesture they must
        // do nothing.
        model->continueGesture(8, 3, false);
        model->endGesture(false);
        EXPECT_EQ(model->document(), before) << i;
        EXPECT_TRUE(model->undoStack().empty()) << i;
    }
}

TEST(EditorGestures, StrokeThatChangesNothingRecordsNoStepButRedraws)
{
    auto model = makeModel(TargetMode::next320);
    model->setSettings(plainSettings());
    drag(*model, { { 2, 2 } });
    ASSERT_EQ(model->undoStack().size(), 1u);
    const int64_t revision = model->revision();
    // Paints the same pixel in the same colour. The document ends up equal, so a step would be an
    // undo with no visible effect, but the revision must rise for the canvas to redraw.
    drag(*model, { { 2, 2 } });
    EXPECT_EQ(model->undoStack().size(), 1u);
    EXPECT_GT(model->revision(), revision);
}

TEST(EditorGestures, UndoKeepsTheLatestHundredStrokes)
{
    auto model = makeModel(TargetMode::next320);
    model->setSettings(plainSettings());
    // Stroke i paints pixel (i, 0), so the pixels tell which strokes were undone.
    for (int64_t i = 0; i < 101; ++i)
        drag(*model, { { i, 0 } });
    EXPECT_EQ(model->undoStack().size(), 100u);
    for (int i = 0; i < 100; ++i)
        model->undo();
    // The history keeps 100 of the 101 strokes. The oldest has dropped out and cannot be undone,
    // so pixel 0 stays painted while pixel 1 is clear again.
    EXPECT_EQ(model->document().colourIndex({ 0, 0 }), 7);
    EXPECT_EQ(model->document().colourIndex({ 1, 0 }), 0);
}

TEST(EditorGestures, ColourPickerFollowsThePointerAndReturnsToTheTool)
{
    PixelDocument document(TargetMode::next320);
    document = withPixel(withPixel(document, 1, 1, 3), 2, 1, 5);
    auto model = makeModel(document);
    model->selectTool(PaintTool::fill);
    // Kept to compare with after the cancelled pick, which must bring back the whole settings and
    // not just the index.
    const PaintSettings original = model->settings();

    model->selectTool(PaintTool::sample);
    model->beginGesture(1, 1, false);
    EXPECT_EQ(model->settings().index, 3);
    // Shift is held here and must not keep the picker from following the pointer.
    model->continueGesture(2, 1, true);
    EXPECT_EQ(model->settings().index, 5);
    model->endGesture(false);
    EXPECT_EQ(model->settings().index, 5);
    // The picker is used for one pick: on release the tool chosen before it comes back.
    EXPECT_EQ(model->tool(), PaintTool::fill);
    EXPECT_FALSE(model->samplingSettings());

    model->setSettings(original);
    model->selectTool(PaintTool::sample);
    model->beginGesture(1, 1, false);
    // Cancelling also returns to the fill tool, but with the settings from before the press.
    model->endGesture(true);
    EXPECT_EQ(model->settings(), original);
    EXPECT_EQ(model->tool(), PaintTool::fill);
    EXPECT_EQ(model->document(), document);
    EXPECT_TRUE(model->undoStack().empty());
}

TEST(EditorGestures, PencilPaintsTheSourcePixelOfAFlippedPattern)
{
    auto model = makeModel(TargetMode::tiles4);
    PaintSettings settings = plainSettings();
    settings.index = 1;
    model->setSettings(settings);
    PatternFlips flips;
    // With the 8-pixel pattern mirrored in x, what shows at column 1 is source column 7 - 1 = 6,
    // and that is the pixel to paint.
    flips.mirrorX = true;
    model->setPatternPreview(flips);
    ASSERT_TRUE(model->showsPatternPreview());
    drag(*model, { { 1, 0 } });
    // Entry 0 of the undo stack is the document before the stroke. Pixel 6 must differ from it and
    // pixel 1, where the pointer was, must not.
    EXPECT_NE(model->document().colourIndex({ 6, 0 }), model->undoStack().document(0).colourIndex({ 6, 0 }));
    EXPECT_EQ(model->document().colourIndex({ 1, 0 }), model->undoStack().document(0).colourIndex({ 1, 0 }));
}

TEST(EditorGestures, ShiftDuringAPencilStrokeReanchorsAtTheLastPoint)
{
    auto model = makeModel(TargetMode::next320);
    model->setSettings(plainSettings());
    model->beginGesture(0, 0, false);
    model->continueGesture(5, 3, false);
    EXPECT_EQ(model->gestureConstraint(), DrawingConstraint::free);
    // Shift comes down in mid-stroke. The constraint is anchored at the last point, (5, 3), and
    // not at the press, so what is already painted stays connected; the move to (6, 3) locks
    // horizontal.
    model->continueGesture(6, 3, true);
    EXPECT_EQ(model->gestureConstraint(), DrawingConstraint::octants);
    EXPECT_EQ(model->constraintAnchor(), (PixelPoint { 5, 3 }));
    EXPECT_EQ(model->lockedDirection(), ConstraintDirection::horizontal);
    model->continueGesture(12, 9, true);
    // The pointer is at (12, 9), but the locked direction keeps the stroke on row 3.
    EXPECT_EQ(model->helperPrevious(), (PixelPoint { 12, 3 }));
    // Releasing Shift frees the stroke again from there.
    model->continueGesture(12, 9, false);
    EXPECT_EQ(model->lockedDirection(), std::nullopt);
    EXPECT_EQ(model->constraintAnchor(), (PixelPoint { 12, 3 }));
    EXPECT_EQ(model->helperPrevious(), (PixelPoint { 12, 9 }));
    model->endGesture(false);
    EXPECT_EQ(model->gestureConstraint(), DrawingConstraint::free);
    EXPECT_FALSE(model->gestureAntialias());
}

TEST(EditorGestures, StillPointerLocksNothing)
{
    auto model = makeModel(TargetMode::next320);
    model->beginGesture(4, 4, true);
    // No distance means no direction. The lock must wait for the first real move, here straight
    // down to (4, 9).
    model->continueGesture(4, 4, true);
    EXPECT_FALSE(model->lockedDirection());
    model->continueGesture(4, 9, true);
    EXPECT_EQ(model->lockedDirection(), ConstraintDirection::vertical);
    model->endGesture(true);
}

TEST(EditorGestures, OctantsMeasureOnScreen)
{
    // The pointer moves by (12, 4) in pixels. With half-width pixels this looks like 6 by 4 on
    // screen, about 34 degrees and so nearest to the diagonal. With full-width pixels it is 12 by
    // 4, about 18 degrees and nearest to horizontal.
    for (auto [halfWidth, direction] : { std::pair { true, ConstraintDirection::diagonalDown },
             std::pair { false, ConstraintDirection::horizontal } }) {
        auto model = makeModel(PixelDocument::blank(TargetMode::next640, 640, 256, halfWidth));
        model->beginGesture(20, 20, true);
        model->continueGesture(32, 24, true);
        EXPECT_EQ(model->lockedDirection(), direction) << halfWidth;
        model->endGesture(true);
    }
}

TEST(EditorGestures, CommittedHorizontalConstraintLeavesRectanglesAlone)
{
    auto model = makeModel(TargetMode::next320);
    DrawingHelpers helpers = model->drawingHelpers();
    helpers.constraint = DrawingConstraint::horizontal;
    model->setDrawingHelpers(helpers);
    // A constraint set in the helpers wins over Shift, which would otherwise ask for octants.
    EXPECT_EQ(model->constraintForGesture(true), DrawingConstraint::horizontal);
    model->selectTool(PaintTool::rectangle);
    model->beginGesture(0, 0, false);
    model->continueGesture(10, 4, false);
    // A horizontal constraint would flatten the rectangle to (10, 0). It applies to strokes and
    // lines, not to a box drawn by its corners.
    EXPECT_EQ(model->helperPrevious(), (PixelPoint { 10, 4 }));
    model->endGesture(true);
    model->selectTool(PaintTool::select);
    model->beginGesture(0, 0, true);
    model->continueGesture(10, 4, true);
    // The selection tool ignores Shift and the set constraint alike.
    EXPECT_EQ(model->helperPrevious(), (PixelPoint { 10, 4 }));
    model->endGesture(true);
}

TEST(EditorGestures, PolygonCornerIsConstrainedFromThePreviousCorner)
{
    auto model = makeModel(TargetMode::next320);
    model->selectTool(PaintTool::polygon);
    for (PixelPoint p : { PixelPoint { 0, 0 }, PixelPoint { 10, 0 }, PixelPoint { 10, 10 } })
        drag(*model, { p });
    ASSERT_TRUE(model->pathDraft());
    EXPECT_EQ(model->pathDraft()->vertices.size(), 3u);
    // Measured from the last corner (10, 10), the press is 7 to the left and 2 down. That is
    // nearest to horizontal, so the new corner becomes (3, 10).
    model->beginGesture(3, 12, true);
    model->endGesture(false);
    EXPECT_EQ(model->pathDraft()->vertices.back(), (PixelPoint { 3, 10 }));
    EXPECT_TRUE(model->undoStack().empty());
}

TEST(EditorGestures, CurvePlacesItsEndsThenMovesItsControlFreely)
{
    auto model = makeModel(TargetMode::next320);
    model->selectTool(PaintTool::curve);
    drag(*model, { { 0, 0 }, { 10, 0 } });
    ASSERT_TRUE(model->pathDraft());
    EXPECT_EQ(model->pathDraft()->vertices, (std::vector<PixelPoint> { { 0, 0 }, { 10, 0 } }));
    // The control point begins halfway between the ends, (0 + 10) / 2 = 5, which leaves the curve
    // straight until it is moved.
    EXPECT_EQ(model->pathDraft()->control, (PixelPoint { 5, 0 }));
    // With both ends placed, a further drag moves the control point. Shift is held but must not
    // constrain it.
    drag(*model, { { 5, 5 }, { 6, 9 } }, true);
    EXPECT_EQ(model->pathDraft()->control, (PixelPoint { 6, 9 }));
    // Cancelling brings back the control point at (6, 9) and leaves the two ends as they are.
    drag(*model, { { 2, 2 } }, false, true);
    EXPECT_EQ(model->pathDraft()->control, (PixelPoint { 6, 9 }));
    EXPECT_EQ(model->pathDraft()->vertices.size(), 2u);
    EXPECT_FALSE(model->gestureInProgress());
}

TEST(EditorGestures, AirbrushSpraysAtThePressAndAtEveryTick)
{
    // The density gives the number of dots per spray, held between 1 and 64: 100 becomes 64, 0
    // becomes 1 and 8 stays 8.
    for (auto [density, count] : { std::pair<int64_t, int64_t> { 100, 64 }, { 0, 1 }, { 8, 8 } }) {
        auto model = makeModel(TargetMode::next320);
        model->setSettings(plainSettings());
        model->selectTool(PaintTool::airbrush);
        model->setSprayDensity(density);
        model->beginGesture(100, 100, false);
        EXPECT_EQ(model->stampPhase(), count) << density;
        // Stands in for the repeating timer while the button is held. stampPhase() counts the dots
        // so far, so it doubles.
        model->sprayTick();
        EXPECT_EQ(model->stampPhase(), 2 * count) << density;
        // Moving only moves the centre.
        const PixelDocument before = model->document();
        model->continueGesture(40, 40, false);
        EXPECT_EQ(model->document(), before);
        EXPECT_EQ(model->previous(), (PixelPoint { 40, 40 }));
        model->endGesture(false);
        EXPECT_EQ(model->undoStack().size(), 1u);
        const int64_t revision = model->revision();
        // A late tick after the release must not spray; even the revision stays the same.
        model->sprayTick();
        EXPECT_EQ(model->revision(), revision);
    }
}

TEST(EditorGestures, AirbrushRadiusZeroStaysWithinAPixel)
{
    auto model = makeModel(TargetMode::next320);
    model->setSettings(plainSettings());
    model->selectTool(PaintTool::airbrush);
    model->setSprayRadius(0);
    model->setSprayDensity(64);
    model->beginGesture(50, 50, false);
    model->endGesture(false);
    // The dots are scattered, so exact pixels cannot be expected. The whole canvas is searched for
    // one further than a pixel from the press.
    for (int64_t y = 0; y < 256; ++y)
        for (int64_t x = 0; x < 320; ++x) {
            if (model->document().colourIndex({ x, y }) != 0) {
                EXPECT_TRUE(std::abs(x - 50) <= 1 && std::abs(y - 50) <= 1) << x << "," << y;
            }
        }
}

// ---- Drawing helpers draft ----------------------------------------------------

TEST(EditorHelpers, GridSwitchesFollowTheMode)
{
    auto spectrum = makeModel(TargetMode::spectrum);
    // Remembers the switch that should not move: in this mode showing the grid means the attribute
    // cells, 8 pixels wide.
    const bool custom = spectrum->drawingHelpers().grid.showCustom;
    spectrum->setShowGrid(false);
    EXPECT_FALSE(spectrum->drawingHelpers().grid.showAttributes);
    EXPECT_EQ(spectrum->drawingHelpers().grid.showCustom, custom);
    EXPECT_EQ(spectrum->gridCellWidth(), 8);

    auto next = makeModel(TargetMode::next320);
    // Here the roles are reversed: the grid switch controls the custom grid and leaves the
    // attribute switch alone.
    const bool attributes = next->drawingHelpers().grid.showAttributes;
    next->setShowGrid(false);
    EXPECT_FALSE(next->drawingHelpers().grid.showCustom);
    EXPECT_FALSE(next->showGrid());
    EXPECT_EQ(next->drawingHelpers().grid.showAttributes, attributes);
    next->setShowPixelGrid(true);
    EXPECT_TRUE(next->drawingHelpers().grid.showPixels);
    EXPECT_TRUE(next->showPixelGrid());
}

TEST(EditorHelpers, DraftEditsWaitForApply)
{
    auto model = makeModel(TargetMode::next320);
    int reports = 0;
    model->setOnOptionsChange([&] { ++reports; });
    // No panel is open, so the change takes effect at once and is reported to the host.
    model->setShowPixelGrid(true);
    EXPECT_EQ(reports, 1);

    DrawingHelpers committed = model->drawingHelpers();
    committed.grid.spacingX = 16;
    model->setDrawingHelpers(committed);
    model->openDrawingHelpers();
    ASSERT_TRUE(model->helpersDraft());
    DrawingHelpers draft = *model->helpersDraft();
    draft.grid.spacingX = 12;
    model->setHelpersDraft(draft);
    // The canvas shows the draft while the panel is open, so its effect can be seen before it is
    // applied.
    EXPECT_EQ(model->gridCellWidth(), 12);
    // With the panel open the same switch writes to the draft only: the visible grid changes, the
    // committed helpers keep theirs, and nothing is reported.
    model->setShowPixelGrid(false);
    EXPECT_FALSE(model->showPixelGrid());
    EXPECT_TRUE(model->drawingHelpers().grid.showPixels);
    EXPECT_EQ(reports, 1);
    // Discarding the draft brings back the committed spacing of 16 and the pixel grid.
    model->setHelpersDraft(std::nullopt);
    EXPECT_EQ(model->gridCellWidth(), 16);
    EXPECT_TRUE(model->showPixelGrid());

    model->openDrawingHelpers();
    model->setHelpersDraft(draft);
    model->applyHelpersDraft();
    EXPECT_FALSE(model->helpersDraft());
    EXPECT_EQ(model->drawingHelpers().grid.spacingX, 12);
    // Applying counts as one report, however many values the draft changed.
    EXPECT_EQ(reports, 2);
}

TEST(EditorHelpers, ApplyNeedsAValidGridAndNoGesture)
{
    auto model = makeModel(TargetMode::next320);
    const DrawingHelpers committed = model->drawingHelpers();
    // A spacing of 0 or 257 is out of range, and an origin of 320 lies just past the last column,
    // 319.
    for (auto change : std::vector<std::function<void(DrawingGrid&)>> {
             [](DrawingGrid& g) { g.spacingX = 0; },
             [](DrawingGrid& g) { g.spacingX = 257; },
             [](DrawingGrid& g) { g.originX = 320; },
         }) {
        model->openDrawingHelpers();
        DrawingHelpers draft = *model->helpersDraft();
        change(draft.grid);
        model->setHelpersDraft(draft);
        model->applyHelpersDraft();
        // The refused draft stays open with its wrong value, so it can be corrected, and the
        // committed helpers are untouched.
        EXPECT_EQ(model->helpersDraft(), draft);
        EXPECT_EQ(model->drawingHelpers(), committed);
        model->setHelpersDraft(std::nullopt);
    }
    model->beginGesture(1, 1, false);
    // The panel cannot open during a gesture, so the helpers a stroke relies on cannot change
    // under it.
    model->openDrawingHelpers();
    EXPECT_FALSE(model->helpersDraft());
    model->endGesture(true);
}

} // namespace
