/*
 * Checks how the EditorModel moves between tools and what it finally paints with. Tool switches
 * pass through selectTool() and toggleEraser(), which remember the tool to return to, tidy up
 * selections and drafts, and do nothing while a gesture is in progress. The painting side is read
 * through effectiveSettings(), which lays temporary state such as the pressed button, the pressure
 * or a draft over the stored settings without changing them. Most tests start from a fresh next320
 * model, so revisions are counted from 0.
 */
#include "EditorTestSupport.hpp"

#include <gtest/gtest.h>

using namespace pixmoor;
using namespace pixmoor::testing;

// The raw names and their order are both fixed here, and each name must lead back to its tool.
// Renaming or moving a tool therefore fails this test.
TEST(PaintTool, NamesInListOrder)
{
    std::vector<std::string_view> names;
    for (PaintTool tool : PaintTool::allCases()) {
        names.push_back(tool.rawValue());
        EXPECT_EQ(PaintTool::fromRawValue(tool.rawValue()), tool);
        EXPECT_FALSE(tool.systemImage().empty());
    }
    EXPECT_EQ(names,
        (std::vector<std::string_view> { "Dotted", "Pencil", "Line", "Curve", "Polygon", "Filled Freehand", "Rectangle",
            "Circle", "Ellipse", "Fill", "Airbrush", "Eraser", "Select", "Stamp", "Text", "Colour Picker" }));
    EXPECT_EQ(PaintTool(PaintTool::sample).systemImage(), "eyedropper");
    EXPECT_EQ(PaintTool(PaintTool::freehandShape).systemImage(), "scribble.variable");
    // The lookup is by exact raw name: case counts, and the sample tool answers to "Colour
    // Picker", not to its name in the code.
    EXPECT_FALSE(PaintTool::fromRawValue("pencil"));
    EXPECT_FALSE(PaintTool::fromRawValue("Sample"));
}

// Choosing the eraser while it is active goes back to the tool used before it, so selectTool() and
// toggleEraser() act alike there. The tool to go back to follows the user: pencil at first, then
// line.
TEST(EditorTools, EraserTogglesBackToThePreviousTool)
{
    auto model = makeModel(TargetMode::next320);
    model->selectTool(PaintTool::eraser);
    EXPECT_EQ(model->tool(), PaintTool::eraser);
    model->selectTool(PaintTool::eraser);
    EXPECT_EQ(model->tool(), PaintTool::pencil);
    model->toggleEraser();
    EXPECT_EQ(model->tool(), PaintTool::eraser);
    model->toggleEraser();
    EXPECT_EQ(model->tool(), PaintTool::pencil);

    model->selectTool(PaintTool::line);
    // Set while the line tool is active, to show that turning the eraser on drops a selection.
    model->setSelection(PixelRegion { 0, 0, 8, 8 });
    model->toggleEraser();
    EXPECT_FALSE(model->selection());
    model->toggleEraser();
    EXPECT_EQ(model->tool(), PaintTool::line);
    EXPECT_EQ(model->previousTool(), PaintTool::line);
}

// The picker remembers where it came from, and choosing it a second time returns there. From fill
// to sample and back, the previous tool stays fill, so the picker itself does not become a tool to
// return to.
TEST(EditorTools, ColourPickerIsOneShot)
{
    auto model = makeModel(TargetMode::next320);
    model->selectTool(PaintTool::fill);
    model->selectTool(PaintTool::sample);
    EXPECT_EQ(model->tool(), PaintTool::sample);
    EXPECT_EQ(model->toolBeforeSampling(), PaintTool::fill);
    EXPECT_EQ(model->previousTool(), PaintTool::fill);
    model->selectTool(PaintTool::sample);
    EXPECT_EQ(model->tool(), PaintTool::fill);
    EXPECT_EQ(model->previousTool(), PaintTool::fill);
}

// Switching to the select tool keeps the region, outline and mask together, and switching to
// another tool clears all three. The first switch costs five redraws and the second six, which
// takes the revision from 5 to 11.
TEST(EditorTools, OnlyTheSelectToolKeepsTheSelection)
{
    auto model = makeModel(TargetMode::next320);
    const std::vector<PixelPoint> outline { { 1, 1 }, { 9, 1 }, { 5, 9 } };
    // One entry for each pixel of the 8 × 8 region, so the mask matches the selection in size.
    const std::vector<uint8_t> mask(64, 1);
    model->setSelection(PixelRegion { 0, 0, 8, 8 });
    model->setSelectionOutline(outline);
    model->setSelectionMask(mask);
    model->setHelpersDraft(model->drawingHelpers());

    model->selectTool(PaintTool::select);
    EXPECT_EQ(model->tool(), PaintTool::select);
    EXPECT_EQ(model->selection(), (PixelRegion { 0, 0, 8, 8 }));
    EXPECT_EQ(model->selectionOutline(), outline);
    EXPECT_EQ(model->selectionMask(), mask);
    EXPECT_FALSE(model->helpersDraft());
    // The perspective and colour replacement cancelled, the closed draft, then
    // the discarded path draft and pending text (each redraws even when there
    // was none); nothing floated, so nothing was dropped.
    EXPECT_EQ(model->revision(), 5);

    model->selectTool(PaintTool::pencil);
    EXPECT_FALSE(model->selection());
    EXPECT_TRUE(model->selectionOutline().empty());
    EXPECT_FALSE(model->selectionMask());
    // As above, and once more for the cleared selection.
    EXPECT_EQ(model->revision(), 11);
}

// Each kind of gesture is started alone by setting the one field that marks it, so that each is
// shown to block a switch by itself. A refused switch has no side effects: tool, selection and
// revision stay as they were.
TEST(EditorTools, NoSwitchDuringAGesture)
{
    struct Gesture {
        const char* name;
        std::function<void(EditorModel&)> begin;
    };
    const Gesture gestures[] = {
        { "stroke", [](EditorModel& m) { m.setBaseline(m.document()); } },
        { "sample", [](EditorModel& m) { m.setSamplingSettings(m.settings()); } },
        { "selection drag", [](EditorModel& m) { m.setSelecting(true); } },
        { "text drag",
            [](EditorModel& m) {
                m.setTextDragOrigin(PixelPoint { 3, 3 });
            } },
        { "paste drag",
            [](EditorModel& m) {
                m.setPasteDragOrigin(PixelPoint { 3, 3 });
            } },
    };
    for (const Gesture& gesture : gestures) {
        SCOPED_TRACE(gesture.name);
        auto model = makeModel(TargetMode::next320);
        // Set before the gesture, because a switch that got through would clear it and so give
        // itself away.
        model->setSelection(PixelRegion { 0, 0, 8, 8 });
        gesture.begin(*model);
        EXPECT_TRUE(model->gestureInProgress());
        model->selectTool(PaintTool::fill);
        model->toggleEraser();
        EXPECT_EQ(model->tool(), PaintTool::pencil);
        EXPECT_TRUE(model->selection());
        EXPECT_EQ(model->revision(), 0);
    }
    auto model = makeModel(TargetMode::next320);
    EXPECT_FALSE(model->gestureInProgress());
    EXPECT_FALSE(model->strokeInProgress());
    // A baseline, the document as it was when the stroke began, is what marks a stroke as running.
    model->setBaseline(model->document());
    EXPECT_TRUE(model->strokeInProgress());
}

// Turning symmetry off keeps the last mode that was not off, and the next toggle brings that one
// back. A model that had none yet starts with leftRight.
TEST(EditorTools, SymmetryComesBackInItsLastMode)
{
    auto model = makeModel(TargetMode::next320);
    model->toggleSymmetry();
    EXPECT_EQ(model->settings().symmetry.mode, SymmetryMode::leftRight);
    model->setSymmetryMode(SymmetryMode::radial);
    model->toggleSymmetry();
    EXPECT_EQ(model->settings().symmetry.mode, SymmetryMode::off);
    model->toggleSymmetry();
    EXPECT_EQ(model->settings().symmetry.mode, SymmetryMode::radial);
    model->setSymmetryMode(SymmetryMode::off);
    EXPECT_EQ(model->lastSymmetryMode(), SymmetryMode::radial);
    // Three toggles and two direct changes of mode, each a redraw.
    EXPECT_EQ(model->revision(), 5);

    PaintSettings settings = model->settings();
    settings.symmetry.centreX = 10.5;
    settings.symmetry.centreY = 20;
    model->setSettings(settings);
    // Attached after the centre was set, so it counts nothing but the reset. The settings are
    // reported twice, and the reset has two coordinates to clear.
    FieldRecorder recorder(*model);
    model->resetSymmetryCentre();
    EXPECT_FALSE(model->settings().symmetry.centreX);
    EXPECT_FALSE(model->settings().symmetry.centreY);
    EXPECT_EQ(recorder.count(EditorModel::Field::settings), 2u);
}

// An unfinished polygon lives on between clicks, so the draft alone must not block the editor. It
// counts as a gesture from begin() until finish(), and until then the switch to the pencil is
// refused.
TEST(EditorTools, PathDraftIsAGestureOnlyWhileDragged)
{
    auto model = makeModel(TargetMode::next320);
    model->selectTool(PaintTool::polygon);
    PathDraft draft(PathKind::polygon);
    draft.begin({ 1, 1 });
    model->setPathDraft(draft);
    EXPECT_TRUE(model->gestureInProgress());
    model->selectTool(PaintTool::pencil);
    EXPECT_EQ(model->tool(), PaintTool::polygon);

    // Ends the first drag and adds a second vertex the same way, which leaves (1, 1) and (9, 1)
    // with no drag open.
    draft.finish(false);
    draft.begin({ 9, 1 });
    draft.finish(false);
    model->setPathDraft(draft);
    EXPECT_FALSE(model->gestureInProgress());

    // Three removals follow for two vertices. The last finds an empty draft, leaves it empty and
    // still redraws, hence 3 more.
    const int64_t revision = model->revision();
    model->removeLastPathVertex();
    EXPECT_EQ(model->pathDraft()->vertices, (std::vector<PixelPoint> { { 1, 1 } }));
    model->removeLastPathVertex();
    model->removeLastPathVertex();
    EXPECT_TRUE(model->pathDraft()->vertices.empty());
    EXPECT_EQ(model->revision(), revision + 3);

    // Clearing the draft and then removing from no draft at all add one redraw between them.
    model->setPathDraft(std::nullopt);
    model->removeLastPathVertex();
    EXPECT_EQ(model->revision(), revision + 4);
}

// The dotted tool has a spacing of its own, 4 at first, and the other tool tried here uses the one
// in the settings, 1 at first. The same getter and setter serve both, so the active tool decides
// which value is read or written, and neither write touches the other.
TEST(EditorTools, StampSpacingBelongsToTheDottedToolOrTheSettings)
{
    auto model = makeModel(TargetMode::next320);
    model->selectTool(PaintTool::dotted);
    EXPECT_EQ(model->stampSpacing(), 4);
    model->setStampSpacing(6);
    EXPECT_EQ(model->dottedSpacing(), 6);
    EXPECT_EQ(model->settings().stampSpacing, 1);
    // The painting code sees the dotted spacing in the ordinary field, so it needs no knowledge of
    // the tool.
    EXPECT_EQ(model->effectiveSettings().stampSpacing, 6);

    model->selectTool(PaintTool::pencil);
    EXPECT_EQ(model->stampSpacing(), 1);
    model->setStampSpacing(0);
    // Zero is stored as given; the setter applies no lower bound.
    EXPECT_EQ(model->settings().stampSpacing, 0);
    EXPECT_EQ(model->dottedSpacing(), 6);
}

// The size is scaled and rounded, but stays between 1 and the brush size: 7 at 0.5 is 3.5 and
// becomes 4, pressure 0 still paints one pixel, and 1.5 is held at 7. Without a pressure the size
// is unchanged.
TEST(EditorTools, PressureScalesTheBrush)
{
    auto model = makeModel(TargetMode::next320);
    PaintSettings settings = model->settings();
    settings.brushSize = 7;
    model->setSettings(settings);
    const std::pair<std::optional<double>, int64_t> cases[]
        = { { 0.5, 4 }, { 0.0, 1 }, { 1.5, 7 }, { std::nullopt, 7 } };
    for (auto [pressure, size] : cases) {
        model->setPressure(pressure);
        EXPECT_EQ(model->effectiveSettings().brushSize, size) << pressure.value_or(-1);
    }
}

namespace {

// The two fields after the mode are the input, the last two the expected result: whether the
// palette index is replaced by the background, and whether paper is painted instead of ink.
struct ButtonCase {
    const char* name;
    TargetMode mode;
    bool secondary;
    bool background;
    bool paletteIndexIsBackground;
    bool paperBit;
};

// The background index is part of the fill options, so it is set there, by changing a copy and
// assigning it whole.
std::unique_ptr<EditorModel> modelWithBackground(TargetMode mode, uint8_t background)
{
    auto model = makeModel(mode);
    FillSettings fill = model->fillOptions();
    fill.backgroundIndex = background;
    model->setFillOptions(fill);
    return model;
}

class EffectiveColours : public ::testing::TestWithParam<ButtonCase> { };

} // namespace

// The secondary button and drawing with the background each swap foreground and background, so
// together they cancel out: next320Both paints with 9 again. The index 9 and the background 42
// differ, which shows where the result came from.
TEST_P(EffectiveColours, SecondaryButtonAndBackgroundDrawing)
{
    const ButtonCase& c = GetParam();
    auto model = modelWithBackground(c.mode, 42);
    PaintSettings settings = model->settings();
    settings.index = 9;
    settings.ink = 2;
    settings.paper = 5;
    model->setSettings(settings);
    model->setSecondaryButton(c.secondary);
    model->setDrawWithBackground(c.background);

    const PaintSettings effective = model->effectiveSettings();
    EXPECT_EQ(effective.index, c.paletteIndexIsBackground ? 42 : 9);
    EXPECT_EQ(effective.paperBit, c.paperBit);
    EXPECT_FALSE(effective.erasing);
    // Ink and paper themselves are not swapped; only the paper bit says which of the two is
    // painted.
    EXPECT_EQ(effective.ink, 2);
    EXPECT_EQ(effective.paper, 5);
}

// Spectrum has no palette index to replace, so its secondary button changes the paper bit and
// leaves the index at 9.
INSTANTIATE_TEST_SUITE_P(Buttons, EffectiveColours,
    ::testing::Values(ButtonCase { "next320Primary", TargetMode::next320, false, false, false, false },
        ButtonCase { "next320Secondary", TargetMode::next320, true, false, true, true },
        ButtonCase { "next320Background", TargetMode::next320, false, true, true, true },
        ButtonCase { "next320Both", TargetMode::next320, true, true, false, false },
        ButtonCase { "spectrumSecondary", TargetMode::spectrum, true, false, false, true },
        ButtonCase { "timexHiResSecondary", TargetMode::timexHiRes, true, false, true, true }),
    [](const auto& info) { return std::string(info.param.name); });

// In next320 the eraser paints the background index, so 42 takes the place of the stored erase
// index. Spectrum keeps its erase index 3 and takes its background from the paper, 6, and its
// foreground from the ink.
TEST(EditorTools, EraserErasesWithTheBackgroundInPaletteModes)
{
    for (TargetMode mode : { TargetMode::next320, TargetMode::spectrum }) {
        auto model = modelWithBackground(mode, 42);
        PaintSettings settings = model->settings();
        settings.eraseIndex = 3;
        settings.paper = 6;
        model->setSettings(settings);
        model->selectTool(PaintTool::eraser);

        const PaintSettings effective = model->effectiveSettings();
        EXPECT_TRUE(effective.erasing);
        EXPECT_EQ(effective.eraseIndex, mode == TargetMode::next320 ? 42 : 3);
        EXPECT_EQ(model->backgroundColour(), mode == TargetMode::next320 ? 42 : 6);
        EXPECT_EQ(model->foregroundColour(), mode == TargetMode::next320 ? settings.index : settings.ink);
    }
}

// A level set for the gesture goes before the preference, and a perspective draft goes before the
// stored perspective. Both show up in the effective settings alone.
TEST(EditorTools, AntialiasOfTheGestureOrThePreference)
{
    TestEnvironment environment;
    auto model = makeModel(PixelDocument(TargetMode::next320), {}, environment);
    model->setAntialias(AntialiasLevel::high);
    EXPECT_EQ(model->effectiveSettings().antialias, AntialiasLevel::high);
    model->setGestureAntialias(AntialiasLevel::low);
    EXPECT_EQ(model->effectiveSettings().antialias, AntialiasLevel::low);

    PerspectiveSettings draft;
    draft.pitch = 45;
    model->setPerspectiveDraft(draft);
    EXPECT_EQ(model->effectiveSettings().perspective, draft);
    EXPECT_EQ(model->settings().perspective, PerspectiveSettings());
}
