/*
 * Checks that an antialiased stroke, which the model repaints at every pointer move, always looks
 * like the whole stroke painted once on the document as it was at the press. The helpers rebuild
 * that expected picture from the model's own stamps, baseline and effective settings: they gather
 * coverage in one CoverageMask and paint it in a single pass. Parameterised suites run this
 * comparison after each move, with fixed settings and with settings, history or document changed
 * in mid-stroke. The remaining tests cover cancelling, pressure, the level held from the press,
 * and strokes that paint directly. The expected picture has to be built while the gesture is still
 * open.
 */
#include "EditorTestSupport.hpp"

#include "paint/Antialiasing.hpp"
#include "paint/CoverageMask.hpp"
#include "paint/Painting.hpp"

#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>

using namespace pixmoor;
using namespace pixmoor::testing;

namespace {

// Drops the stamp sizes, so the result is enough only for a stroke that kept one brush size
// throughout.
std::vector<PixelPoint> stampPoints(const EditorModel& model)
{
    std::vector<PixelPoint> points;
    for (const AntialiasedStamp& s : model.antialiasedStamps())
        points.push_back(s.point);
    return points;
}

// The whole stroke of one brush size painted at once on the baseline: the
// pencil's path reduced to few segments, or one dot a stamp.
PixelDocument redrawnWhole(const EditorModel& model, bool dots)
{
    // The effective settings are read, not the plain ones, because during a stroke they hold the
    // antialias level of the press.
    const PaintSettings settings = model.effectiveSettings();
    CoverageMask mask(settings.antialias);
    const std::vector<PixelPoint> points = stampPoints(model);
    // The tolerance of 0.75 has to match the model's own reduction, or the expected edges would
    // differ by some pixels. Dots are not reduced, since each stamp has to leave its own mark.
    const std::vector<PixelPoint> path = dots ? points : CoverageMask::simplified(points, 0.75);
    for (size_t i = 0; i < path.size(); ++i) {
        // A segment from a point to itself is a single dot. A pencil path has just one point right
        // after the press; with more points, index 0 adds nothing because a segment needs the
        // point before it.
        if (dots || path.size() == 1)
            mask.addStroke(path[i], path[i], settings.brushSize, settings.roundBrush);
        else if (i > 0)
            mask.addStroke(path[i - 1], path[i], settings.brushSize, settings.roundBrush);
    }
    // Painting starts from a copy of the baseline and happens once, after all coverage is
    // gathered. Painting segment by segment would blend the pixels where segments overlap more
    // than once.
    PixelDocument document = *model.baseline();
    paintCovered(document, mask.covered(settings.index), settings);
    return document;
}

// Counts any colour other than 0 and `full` as a blend, so it only tells the truth on a canvas
// that held nothing but colour 0 before the stroke.
bool hasPartlyCoveredPixel(const PixelDocument& document, uint8_t full)
{
    for (int64_t y = 0; y < document.height(); ++y)
        for (int64_t x = 0; x < document.width(); ++x)
            if (const uint8_t c = document.colourIndex({ x, y }); c != 0 && c != full)
                return true;
    return false;
}

// Round brush of size 3 in colour 255 (white: partly covered pixels take greys).
PaintSettings roundBrushSettings()
{
    PaintSettings settings;
    settings.index = 255;
    settings.brushSize = 3;
    settings.roundBrush = true;
    return settings;
}

// The baseline with two segments of coverage of a round brush, each from a
// stamp's point with its size to the next point, painted on it.
PixelDocument twoSegments(const EditorModel& model, AntialiasedStamp first, AntialiasedStamp second, PixelPoint end)
{
    const PaintSettings settings = model.effectiveSettings();
    CoverageMask mask(settings.antialias);
    // Each segment takes the size of the stamp it is given as its start, so a caller sets the size
    // of the joining segment through `second`.
    mask.addStroke(first.point, second.point, first.size, true);
    mask.addStroke(second.point, end, second.size, true);
    PixelDocument document = *model.baseline();
    paintCovered(document, mask.covered(settings.index), settings);
    return document;
}

// A model antialiasing at `level` and painting with `settings`.
std::unique_ptr<EditorModel> antialiasingModel(
    PixelDocument document, AntialiasLevel level, const PaintSettings& settings = roundBrushSettings())
{
    auto model = makeModel(std::move(document));
    // The level is set before the settings, so the tests depend on it surviving a call to
    // setSettings.
    model->setAntialias(level);
    model->setSettings(settings);
    return model;
}

TEST(EditorAntialiasedStrokes, TwentyOneStampsReduceToThreePoints)
{
    auto model = antialiasingModel(PixelDocument(TargetMode::next320), AntialiasLevel::low);

    model->beginGesture(0, 0, false);
    model->continueGesture(10, 0, false);
    model->continueGesture(10, 10, false);
    EXPECT_TRUE(model->antialiasesGesture());
    // The press gives one stamp and each of the two moves ten more, one per pixel: 1 + 10 + 10 =
    // 21. The corner is shared and not stamped twice.
    EXPECT_EQ(model->antialiasedStamps().size(), 21u);
    EXPECT_EQ(CoverageMask::simplified(stampPoints(*model), 0.75),
        (std::vector<PixelPoint> { { 0, 0 }, { 10, 0 }, { 10, 10 } }));

    // Built before the release because it reads the baseline and the effective settings of the
    // running gesture.
    const PixelDocument expected = twoSegments(*model, { { 0, 0 }, 3 }, { { 10, 0 }, 3 }, { 10, 10 });
    EXPECT_EQ(model->document(), expected);
    EXPECT_TRUE(hasPartlyCoveredPixel(model->document(), 255));

    model->endGesture(false);
    EXPECT_EQ(model->document(), expected);
    // Three redraws of the stroke still make a single undo step.
    EXPECT_EQ(model->undoStack().size(), 1u);
    EXPECT_FALSE(model->gestureAntialias());
}

// A stroke redrawn at every move ends as the whole stroke drawn once: pixels
// of earlier redraws that the reduced path no longer covers go back to the
// baseline, and no pixel blends twice.
struct ProgressiveCase {
    std::string name;
    PixelDocument document;
    PaintTool tool = PaintTool::pencil;
    AntialiasLevel level = AntialiasLevel::low;
    // Applied on top of roundBrushSettings; may be empty, which leaves those settings as they are.
    std::function<void(PaintSettings&)> adjust;
    // In stamps along the path; anything above 1 makes even the pencil leave separate dots.
    int64_t spacing = 1;
};

void PrintTo(const ProgressiveCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgressiveRedraw : public ::testing::TestWithParam<ProgressiveCase> { };

TEST_P(ProgressiveRedraw, EveryMoveShowsTheWholeStrokeDrawnOnce)
{
    const ProgressiveCase& c = GetParam();
    PaintSettings settings = roundBrushSettings();
    if (c.adjust)
        c.adjust(settings);
    auto model = antialiasingModel(c.document, c.level, settings);
    model->selectTool(c.tool);
    model->setStampSpacing(c.spacing);
    // Only a pencil with spacing 1 draws a joined path. Every other tool, and a pencil with wider
    // spacing, leaves dots, and the expected picture must follow the same rule.
    const bool dots = c.tool != PaintTool::pencil || c.spacing > 1;

    // Back and forth over itself, with turns the reduced path smooths away later.
    const std::vector<PixelPoint> path { { 40, 40 }, { 60, 42 }, { 61, 43 }, { 62, 60 }, { 45, 58 }, { 44, 41 },
        { 70, 41 }, { 71, 30 }, { 20, 30 }, { 21, 31 }, { 22, 32 }, { 70, 70 } };
    model->beginGesture(path[0].x, path[0].y, false);
    // Without an antialiased gesture there are no stamps to rebuild the stroke from, so the test
    // stops here.
    ASSERT_TRUE(model->antialiasesGesture());
    EXPECT_EQ(model->document(), redrawnWhole(*model, dots));
    for (size_t i = 1; i < path.size(); ++i) {
        model->continueGesture(path[i].x, path[i].y, false);
        // Compared after each move and not just at the end, because a pixel left over from an
        // earlier redraw could be covered again by a later move.
        ASSERT_EQ(model->document(), redrawnWhole(*model, dots)) << "after move " << i;
    }
    // Guards against a stroke with hard edges only, for which the comparisons above would say
    // nothing about blending.
    EXPECT_TRUE(hasPartlyCoveredPixel(model->document(), settings.index));
    // Copied by value while the gesture is open, as the comparison comes after endGesture. Passing
    // true there cancels the stroke, which must bring back this very document and leave no undo
    // step.
    const PixelDocument baseline = *model->baseline();
    model->endGesture(true);
    EXPECT_EQ(model->document(), baseline);
    EXPECT_TRUE(model->undoStack().empty());
}

SymmetrySettings symmetry(SymmetryMode mode, int64_t segments = 6)
{
    SymmetrySettings s;
    s.mode = mode;
    s.segments = segments;
    return s;
}

// The cases reach the dots in two ways: PencilWideSpacingDots keeps the pencil and sets a spacing
// of 3, while DottedWritesPaletteBanks changes the tool as well. PencilPath is the plain case,
// with the defaults of ProgressiveCase throughout.
INSTANTIATE_TEST_SUITE_P(EditorAntialiasedStrokes, ProgressiveRedraw,
    ::testing::Values(ProgressiveCase { "PencilPath", PixelDocument(TargetMode::next320) },
        ProgressiveCase { "PencilHighSquareEvenBrush", PixelDocument(TargetMode::next320), PaintTool::pencil,
            AntialiasLevel::high,
            [](PaintSettings& s) {
                // An even size has no middle pixel, so the brush cannot sit symmetrically around
                // the stamp's point as the default size of 3 does.
                s.brushSize = 6;
                s.roundBrush = false;
            } },
        ProgressiveCase { "PencilRadialSymmetry", PixelDocument(TargetMode::next320), PaintTool::pencil,
            AntialiasLevel::low, [](PaintSettings& s) { s.symmetry = symmetry(SymmetryMode::radial, 5); } },
        ProgressiveCase { "PencilMirrorsOnHalfWidthPixels", PixelDocument::blank(TargetMode::next640, 640, 256, true),
            PaintTool::pencil, AntialiasLevel::low,
            [](PaintSettings& s) {
                s.symmetry = symmetry(SymmetryMode::both);
                s.index = 13;
                s.roundBrush = true;
            } },
        ProgressiveCase { "PencilWideSpacingDots", PixelDocument(TargetMode::next320), PaintTool::pencil,
            AntialiasLevel::low, nullptr, 3 },
        ProgressiveCase { "DottedWritesPaletteBanks", PixelDocument::blank(TargetMode::sprites4, 128, 128, false),
            PaintTool::dotted, AntialiasLevel::low, [](PaintSettings& s) { s.index = 0x27; }, 4 }),
    [](const ::testing::TestParamInfo<ProgressiveCase>& info) { return info.param.name; });

// The whole stroke drawn once as its stamps stand: one dot a stamp, or the
// pencil's runs of one size, each joined to the run before it and reduced.
PixelDocument wholeStrokeInRuns(const EditorModel& model)
{
    const PaintSettings settings = model.effectiveSettings();
    const std::vector<AntialiasedStamp>& stamps = model.antialiasedStamps();
    // Worked out from the model instead of the test case, so the helper fits any stroke, including
    // one whose settings were changed on the way.
    const bool dots = model.tool() != PaintTool::pencil || settings.stampSpacing > 1;
    CoverageMask mask(settings.antialias);
    // Each pass handles one run of equal sizes, the stamps from `first` up to but not including
    // `end`. The inner loop moves `end` at least one step, so the outer loop always ends.
    for (size_t first = 0; first < stamps.size();) {
        const int64_t size = stamps[first].size;
        size_t end = first;
        while (end < stamps.size() && stamps[end].size == size)
            ++end;
        std::vector<PixelPoint> run;
        // A pencil run after the first one starts one stamp early, at the last point of the run
        // before it, or there would be a gap at each change of size. With sizes 3 for stamps 0 to
        // 10 and 5 from stamp 11, the second run starts at stamp 10 and its joining segment gets
        // size 5. Dots need no joining.
        for (size_t i = dots || first == 0 ? first : first - 1; i < end; ++i)
            run.push_back(stamps[i].point);
        // Each run is reduced by itself, so smoothing never reaches across a change of size.
        const std::vector<PixelPoint> path = dots ? run : CoverageMask::simplified(run, 0.75);
        for (size_t i = 0; i < path.size(); ++i) {
            if (dots || path.size() == 1)
                mask.addStroke(path[i], path[i], size, settings.roundBrush);
            else if (i > 0)
                mask.addStroke(path[i - 1], path[i], size, settings.roundBrush);
        }
        first = end;
    }
    PixelDocument document = *model.baseline();
    // All runs share one mask and are painted once with the settings of the moment. A colour
    // changed to 9 in mid-stroke therefore recolours the part drawn before the change too.
    paintCovered(document, mask.covered(settings.index), settings);
    return document;
}

// One pointer move of a scripted stroke, after a change made during the stroke.
struct ScriptedMove {
    PixelPoint to;
    // Runs before the pointer moves to `to`, so the change already applies to the stamps of that
    // move. Empty means no change. The first entry of a script is the press, for which this is not
    // called.
    std::function<void(EditorModel&, QUndoStack&)> before;
};

// The first of `moves` is where the stroke is pressed, so the list must not be empty.
struct ScriptedCase {
    std::string name;
    PixelDocument document;
    std::vector<ScriptedMove> moves;
    PaintTool tool = PaintTool::pencil;
    std::function<void(PaintSettings&)> adjust;
};

void PrintTo(const ScriptedCase& c, std::ostream* os)
{
    *os << c.name;
}

// Changes settings as the side panel or a pen's pressure would during a stroke.
std::function<void(EditorModel&, QUndoStack&)> changing(std::function<void(PaintSettings&)> change)
{
    // Starts from the model's current settings and touches only what `change` does, so the changes
    // of earlier moves add up. `change` is captured by value because the returned function is
    // called long after this one has returned.
    return [change](EditorModel& model, QUndoStack&) {
        PaintSettings s = model.settings();
        change(s);
        model.setSettings(s);
    };
}

std::function<void(EditorModel&, QUndoStack&)> sized(int64_t size)
{
    return changing([size](PaintSettings& s) { s.brushSize = size; });
}

class ScriptedRedraw : public ::testing::TestWithParam<ScriptedCase> { };

// Whatever changes during a stroke, every move that antialiases shows the
// whole stroke drawn once on the baseline, and the release keeps it.
TEST_P(ScriptedRedraw, EveryMoveShowsTheWholeStrokeDrawnOnce)
{
    const ScriptedCase& c = GetParam();
    // Declared before the model, so it is destroyed after it; the model's undo manager holds a
    // pointer to this stack.
    QUndoStack stack;
    PaintSettings settings = roundBrushSettings();
    if (c.adjust)
        c.adjust(settings);
    auto model = antialiasingModel(c.document, AntialiasLevel::low, settings);
    model->setUndoManager(new QUndoStackManager(&stack));
    // An earlier plain stroke far from this one, to undo from the window.
    model->setAntialias(AntialiasLevel::none);
    drag(*model, { { 100, 100 }, { 110, 104 } });
    // Has to be back on before the press, since a stroke keeps the level it was pressed with.
    model->setAntialias(AntialiasLevel::low);
    model->selectTool(c.tool);

    model->beginGesture(c.moves.front().to.x, c.moves.front().to.y, false);
    ASSERT_EQ(model->document(), wholeStrokeInRuns(*model));
    for (size_t i = 1; i < c.moves.size(); ++i) {
        if (c.moves[i].before)
            c.moves[i].before(*model, stack);
        model->continueGesture(c.moves[i].to.x, c.moves[i].to.y, false);
        // A script may switch to a mode that does not antialias. Moves made in that state paint
        // directly and are not compared; the next antialiased move must again show the whole
        // stroke.
        if (model->antialiasesGesture()) {
            ASSERT_EQ(model->document(), wholeStrokeInRuns(*model)) << "after move " << i;
        }
    }
    // Makes sure that the script ended on a move that was compared, so `last` is a checked
    // picture.
    ASSERT_TRUE(model->antialiasesGesture());
    const PixelDocument last = model->document();
    // The release must neither repaint nor drop anything, whatever was changed on the way.
    model->endGesture(false);
    EXPECT_EQ(model->document(), last);
}

PixelDocument sprites4Document()
{
    return PixelDocument::blank(TargetMode::sprites4, 128, 128, false);
}

// RunsSplitAgain goes through the sizes 3, 3, 5, 3, 6, 6, 5, 3, which makes six runs, with 5 and 3
// coming back after other sizes. A model that collected coverage by size alone, without regard to
// the order, would join the wrong points. DottedRunsOfSizes changes size in the same manner, but
// its dots are never joined.
INSTANTIATE_TEST_SUITE_P(EditorAntialiasedStrokes, ScriptedRedraw,
    ::testing::Values(
        // Pressure splits the path into runs again and again, back to sizes seen before.
        ScriptedCase { "RunsSplitAgain", PixelDocument(TargetMode::next320),
            { { { 20, 20 } }, { { 40, 22 } }, { { 45, 30 }, sized(5) }, { { 30, 40 }, sized(3) },
                { { 31, 41 }, sized(6) }, { { 50, 60 } }, { { 20, 21 }, sized(5) }, { { 60, 20 }, sized(3) } } },
        ScriptedCase { "DottedRunsOfSizes", PixelDocument(TargetMode::next320),
            { { { 20, 20 } }, { { 40, 22 } }, { { 45, 30 }, sized(5) }, { { 30, 40 }, sized(2) } }, PaintTool::dotted },
        // The colour, the brush shape and the symmetry change what every pixel of the stroke shows.
        ScriptedCase { "SettingsChangeMidStroke", PixelDocument(TargetMode::next320),
            { { { 20, 20 } }, { { 40, 22 } }, { { 45, 30 }, changing([](PaintSettings& s) { s.index = 9; }) },
                { { 30, 40 }, changing([](PaintSettings& s) { s.roundBrush = false; }) },
                { { 60, 44 }, changing([](PaintSettings& s) { s.symmetry.mode = SymmetryMode::leftRight; }) },
                { { 70, 30 }, sized(4) },
                { { 50, 20 }, changing([](PaintSettings& s) { s.symmetry.mode = SymmetryMode::off; }) },
                { { 52, 21 } } } },
        // Stamps painted straight in while the mode does not antialias are gone at the next redraw.
        ScriptedCase { "PlainStampsBetween", PixelDocument(TargetMode::next320),
            { { { 20, 20 } }, { { 40, 22 } }, { { 45, 30 }, changing([](PaintSettings& s) {
                                                   // Shade mode with an enabled ramp is the same pair
                                                   // that the ShadeMode case of DirectStrokes uses to
                                                   // get a stroke without antialiasing. The following
                                                   // move sets matte, which brings antialiasing back
                                                   // within the same gesture.
                                                   s.paintMode = BrushPaintMode::shade;
                                                   s.colourRamps[0].enabled = true;
                                               }) },
                { { 30, 40 }, changing([](PaintSettings& s) { s.paintMode = BrushPaintMode::matte; }) },
                { { 35, 45 } } } },
        // The window's history undoes the earlier stroke under this one; the
        // model's own Undo waits for the release.
        ScriptedCase { "UndoInTheMiddle", PixelDocument(TargetMode::next320),
            { { { 20, 20 } }, { { 40, 22 } }, { { 45, 30 }, [](EditorModel&, QUndoStack& stack) { stack.undo(); } },
                { { 30, 40 }, [](EditorModel& model, QUndoStack&) { model.undo(); } }, { { 35, 45 } } } },
        ScriptedCase { "DocumentReplacedMidStroke", PixelDocument(TargetMode::next320),
            { { { 20, 20 } }, { { 40, 22 } },
                { { 45, 30 },
                    [](EditorModel& model, QUndoStack&) { model.setDocument(withPixel(model.document(), 5, 5, 3)); } },
                { { 30, 40 } } } },
        // Palette banks written into cells: the whole stroke is painted again at every move.
        ScriptedCase { "BanksWithRunsOfSizes", sprites4Document(),
            { { { 20, 20 } }, { { 40, 22 } }, { { 45, 30 }, sized(5) }, { { 30, 40 }, sized(3) },
                { { 70, 90 }, changing([](PaintSettings& s) { s.writePaper = false; }) }, { { 72, 95 } } },
            PaintTool::pencil, [](PaintSettings& s) { s.index = 0x27; } }),
    [](const ::testing::TestParamInfo<ScriptedCase>& info) { return info.param.name; });

TEST(EditorAntialiasedStrokes, CancelledStrokeLeavesNothingForTheNext)
{
    auto model = antialiasingModel(PixelDocument(TargetMode::next320), AntialiasLevel::high);
    const PixelDocument before = model->document();
    model->beginGesture(10, 10, false);
    model->continueGesture(60, 30, false);
    model->continueGesture(20, 50, false);
    model->endGesture(true);
    EXPECT_EQ(model->document(), before);
    EXPECT_TRUE(model->undoStack().empty());

    // A new stroke crossing the cancelled one's path.
    const std::vector<PixelPoint> path { { 60, 10 }, { 15, 40 }, { 50, 55 }, { 51, 56 } };
    model->beginGesture(path[0].x, path[0].y, false);
    for (size_t i = 1; i < path.size(); ++i) {
        model->continueGesture(path[i].x, path[i].y, false);
        // The expected picture knows only the stamps of the new stroke, so any coverage or stamp
        // left from the cancelled one would show as a difference.
        ASSERT_EQ(model->document(), wholeStrokeInRuns(*model)) << "after move " << i;
    }
    model->endGesture(false);
    // Exactly one step: the cancelled stroke added none, and one undo therefore leads back to the
    // untouched document.
    ASSERT_EQ(model->undoStack().size(), 1u);
    model->undo();
    EXPECT_EQ(model->document(), before);
}

TEST(EditorAntialiasedStrokes, PressureChangeStartsANewRunJoinedWithTheNewSize)
{
    PaintSettings settings = roundBrushSettings();
    auto model = antialiasingModel(PixelDocument(TargetMode::next320), AntialiasLevel::low, settings);
    model->beginGesture(20, 20, false);
    model->continueGesture(30, 20, false);
    settings.brushSize = 5;
    model->setSettings(settings);
    model->continueGesture(30, 30, false);
    ASSERT_EQ(model->antialiasedStamps().size(), 21u);
    // Stamp 0 is the press at (20, 20) and stamp 10 the end of the first move at (30, 20), still
    // with size 3. Stamp 11 at (30, 21) is the first one made after the change. Stamps already
    // collected keep their size.
    EXPECT_EQ(model->antialiasedStamps()[10].size, 3);
    EXPECT_EQ(model->antialiasedStamps()[11].size, 5);

    // The joining segment takes the new size.
    EXPECT_EQ(model->document(), twoSegments(*model, { { 20, 20 }, 3 }, { { 30, 20 }, 5 }, { 30, 30 }));
    model->endGesture(false);
}

TEST(EditorAntialiasedStrokes, StrokeKeepsTheLevelOfItsPress)
{
    auto model = makeModel(TargetMode::next320);
    model->setAntialias(AntialiasLevel::low);
    model->beginGesture(5, 5, false);
    model->setAntialias(AntialiasLevel::none);
    model->continueGesture(15, 9, false);
    // The level set to none during the stroke is not used until the next press; the effective
    // settings go on reporting the one in force.
    EXPECT_EQ(model->effectiveSettings().antialias, AntialiasLevel::low);
    EXPECT_TRUE(model->antialiasesGesture());
    // Stamps follow the longer axis: from (5, 5) to (15, 9) there are ten steps in x, plus the
    // press.
    EXPECT_EQ(model->antialiasedStamps().size(), 11u);
    model->endGesture(false);
    EXPECT_FALSE(model->antialiasesGesture());
}

// Strokes that paint stamp by stamp although antialiasing is on.
struct DirectCase {
    std::string name;
    TargetMode mode;
    // Called after the common settings are in place, so it can build on them; may be empty.
    std::function<void(EditorModel&)> prepare;
};

void PrintTo(const DirectCase& c, std::ostream* os)
{
    *os << c.name;
}

class DirectStrokes : public ::testing::TestWithParam<DirectCase> { };

TEST_P(DirectStrokes, PaintEveryStampAtOnce)
{
    const DirectCase& c = GetParam();
    // The same stroke with antialiasing on and off.
    std::vector<PixelDocument> results;
    // Both levels go through identical steps, so `results` ends up with the antialiased attempt
    // first and the plain stroke second.
    for (AntialiasLevel level : { AntialiasLevel::high, AntialiasLevel::none }) {
        auto model = makeModel(c.mode);
        model->setAntialias(level);
        PaintSettings settings;
        settings.index = 1;
        settings.ink = 1;
        settings.brushSize = 3;
        model->setSettings(settings);
        if (c.prepare)
            c.prepare(*model);
        model->beginGesture(1, 0, false);
        model->continueGesture(6, 0, false);
        EXPECT_FALSE(model->antialiasesGesture());
        EXPECT_TRUE(model->antialiasedStamps().empty());
        // Although no stamps are collected, the phase still advances: one stamp at x = 1 and five
        // more up to x = 6.
        EXPECT_EQ(model->stampPhase(), 6);
        model->endGesture(false);
        results.push_back(model->document());
    }
    EXPECT_EQ(results[0], results[1]);
}

// The first three cases are modes that never antialias here. The other two use modes that do
// antialias in the tests above or have no such limit by themselves, and `prepare` brings in the
// condition that turns it off.
INSTANTIATE_TEST_SUITE_P(EditorAntialiasedStrokes, DirectStrokes,
    ::testing::Values(DirectCase { "Spectrum", TargetMode::spectrum },
        DirectCase { "TimexHiRes", TargetMode::timexHiRes }, DirectCase { "TimexHiColour", TargetMode::timexHiColour },
        DirectCase { "ShadeMode", TargetMode::next320,
            [](EditorModel& m) {
                PaintSettings s = m.settings();
                s.paintMode = BrushPaintMode::shade;
                s.colourRamps[0].enabled = true;
                m.setSettings(s);
            } },
        DirectCase { "FlippedPatternPreview", TargetMode::tiles4,
            [](EditorModel& m) {
                PatternFlips flips;
                flips.mirrorX = true;
                m.setPatternPreview(flips);
            } }),
    [](const ::testing::TestParamInfo<DirectCase>& info) { return info.param.name; });

TEST(EditorAntialiasedStrokes, EraserAndAirbrushNeverCollectStamps)
{
    // The line tool goes through the same checks as the two tools in the test's name.
    for (PaintTool tool : { PaintTool::eraser, PaintTool::airbrush, PaintTool::line }) {
        auto model = makeModel(TargetMode::next320);
        model->setAntialias(AntialiasLevel::high);
        model->selectTool(tool);
        model->beginGesture(10, 10, false);
        model->continueGesture(20, 10, false);
        EXPECT_FALSE(model->antialiasesGesture()) << tool.rawValue();
        EXPECT_TRUE(model->antialiasedStamps().empty()) << tool.rawValue();
        model->endGesture(true);
    }
}

} // namespace
