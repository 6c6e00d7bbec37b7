/*
 * Checks the texts a status line shows for an editor: the hints for the tool in hand, the standing
 * hint about clicks and gestures, and the document size with zoom and brush. Two tables put a
 * fresh editor into one state per row and compare what the free text functions return for it. The
 * widget tests then build the line over an editor and change the editor alone, so they show that
 * the labels follow it. The last test narrows a visible line step by step and measures the label
 * rectangles.
 */
#include "app/shell/StatusLine.hpp"
#include "editor/EditorModel.hpp"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pixmoor {
namespace {

std::unique_ptr<EditorModel> statusModel(TargetMode mode)
{
    return std::make_unique<EditorModel>(PixelDocument(mode), BrushModeSettings(), false);
}

// Lays the vertices on a straight line from the origin, so three of them are (0,0), (4,3) and
// (8,6). The hint rows need their number and the endpoint flag, not an outline that encloses
// anything.
PathDraft draftWith(PathKind kind, int vertices, bool placingEndpoints = true)
{
    PathDraft draft(kind);
    for (int index = 0; index < vertices; ++index)
        draft.vertices.push_back({ index * 4, index * 3 });
    draft.placingEndpoints = placingEndpoints;
    return draft;
}

// Reads the settings, lets the callback change them and writes the whole set back, so fields the
// callback leaves alone keep their values. The callback has run by the time this returns, which is
// why callers may capture locals by reference.
void withSettings(EditorModel& editor, const std::function<void(PaintSettings&)>& change)
{
    PaintSettings settings = editor.settings();
    change(settings);
    editor.setSettings(settings);
}

constexpr const char* drawsBase = "Click draws · right-click draws background · scroll pans · pinch zooms";
constexpr const char* selectsBase = "Click selects · scroll pans · pinch zooms";

// One row: the mode and tool to start from, an optional further change, and the exact texts
// expected. The name becomes the test's suffix, so it must be unique in the table and hold only
// letters, digits or underscores.
struct HintCase {
    const char* name;
    TargetMode mode;
    PaintTool tool;
    std::function<void(EditorModel&)> setUp;
    std::vector<QString> hints;
    const char* base;
};

class ToolHintTable : public ::testing::TestWithParam<HintCase> { };

TEST_P(ToolHintTable, HintsAndBaseHintFollowToolAndState)
{
    const HintCase& row = GetParam();
    auto editor = statusModel(row.mode);
    editor->setTool(row.tool);
    // Rows without a change pass nullptr, which makes an empty std::function, and calling one
    // throws std::bad_function_call.
    if (row.setUp)
        row.setUp(*editor);
    // Comparing whole vectors fixes the order and the number of hints, so an extra hint fails a
    // row as surely as a wrong one.
    EXPECT_EQ(toolHints(*editor), row.hints);
    EXPECT_EQ(baseHint(*editor), QString::fromUtf8(row.base));
}

const auto antialiasHigh = [](EditorModel& editor) { editor.setAntialias(AntialiasLevel::high); };

// Rows are best read in pairs. High antialias adds nothing to the pencil's brush hint in spectrum,
// while next320 adds "Antialias Low" at the low level. A curve draft of two vertices asks for the
// endpoints while they are being placed, and for bending once placingEndpoints is false.
INSTANTIATE_TEST_SUITE_P(StatusLine, ToolHintTable,
    ::testing::Values(
        HintCase { "pencilOnSpectrumIgnoresAntialias", TargetMode::spectrum, PaintTool::pencil, antialiasHigh,
            { "Brush: Matte" }, drawsBase },
        HintCase { "pencilOnNextNamesModeAndAntialias", TargetMode::next320, PaintTool::pencil,
            [](EditorModel& editor) {
                editor.setAntialias(AntialiasLevel::low);
                withSettings(editor, [](PaintSettings& settings) { settings.paintMode = BrushPaintMode::multiCycle; });
            },
            { "Brush: MultiCycle", "Antialias Low" }, drawsBase },
        HintCase { "hiResHasNoAntialias", TargetMode::timexHiRes, PaintTool::line, antialiasHigh, { "Brush: Matte" },
            drawsBase },
        HintCase { "polygonWithoutDraft", TargetMode::next320, PaintTool::polygon, antialiasHigh, { "0 vertices" },
            selectsBase },
        HintCase { "polygonWithOneVertex", TargetMode::next320, PaintTool::polygon,
            [](EditorModel& editor) { editor.setPathDraft(draftWith(PathKind::polygon, 1)); }, { "1 vertices" },
            selectsBase },
        HintCase { "fillOnSpectrum", TargetMode::spectrum, PaintTool::fill, nullptr, { "Fills use INK / PAPER" },
            drawsBase },
        HintCase { "fillOnHiColour", TargetMode::timexHiColour, PaintTool::fill, nullptr, { "Fills use INK / PAPER" },
            drawsBase },
        HintCase { "fillOnNextNamesIndex", TargetMode::nextLayer2, PaintTool::fill,
            [](EditorModel& editor) { withSettings(editor, [](PaintSettings& settings) { settings.index = 42; }); },
            { "Foreground: index 42" }, drawsBase },
        HintCase { "brushFillInAnyMode", TargetMode::spectrum, PaintTool::fill,
            [](EditorModel& editor) {
                FillSettings fill = editor.fillOptions();
                // The style alone changes the text: the plain fill gives "Fills use INK / PAPER"
                // in fillOnSpectrum, and brushWrap replaces that with the captured colours hint in
                // the same mode.
                fill.style = FillStyle::brushWrap;
                editor.setFillOptions(fill);
            },
            { "Fills use captured brush colours" }, drawsBase },
        HintCase { "filledRectangle", TargetMode::next320, PaintTool::rectangle,
            [](EditorModel& editor) {
                antialiasHigh(editor);
                editor.setFilledShapes(true);
            },
            { "Drag to set bounds", "Foreground: index 7", "Antialias High" }, drawsBase },
        HintCase { "outlineRectangle", TargetMode::next320, PaintTool::rectangle, antialiasHigh,
            { "Drag to set bounds", "Brush: Matte", "Antialias High" }, drawsBase },
        HintCase { "circle", TargetMode::spectrum, PaintTool::circle, nullptr,
            { "Drag from centre to edge", "Brush: Matte" }, drawsBase },
        HintCase { "airbrushHasOnlyItsHint", TargetMode::next320, PaintTool::airbrush, antialiasHigh,
            { "Hold to spray · drag to move" }, drawsBase },
        HintCase { "curveWithoutDraft", TargetMode::spectrum, PaintTool::curve, nullptr,
            { "Brush: Matte", "Drag the two endpoints" }, selectsBase },
        HintCase { "curvePlacingEndpoints", TargetMode::spectrum, PaintTool::curve,
            [](EditorModel& editor) { editor.setPathDraft(draftWith(PathKind::curve, 2, true)); },
            { "Brush: Matte", "Drag the two endpoints" }, selectsBase },
        HintCase { "curveBending", TargetMode::spectrum, PaintTool::curve,
            [](EditorModel& editor) { editor.setPathDraft(draftWith(PathKind::curve, 2, false)); },
            { "Brush: Matte", "Tap / drag the control point to bend" }, selectsBase },
        HintCase { "filledFreehand", TargetMode::spectrum, PaintTool::freehandShape, nullptr,
            { "Fills use INK / PAPER", "Draw a boundary · release to preview fill" }, selectsBase },
        HintCase { "textBeforePlacing", TargetMode::spectrum, PaintTool::text, nullptr, { "Tap to place text" },
            selectsBase },
        HintCase { "textPending", TargetMode::spectrum, PaintTool::text,
            [](EditorModel& editor) { editor.setPendingText(PixelPoint { 4, 4 }); }, { "Drag text to position" },
            selectsBase },
        HintCase { "sample", TargetMode::spectrum, PaintTool::sample, nullptr,
            { "Tap or drag to sample · lift to return to your tool" }, drawsBase },
        HintCase { "eraserHasNoHints", TargetMode::spectrum, PaintTool::eraser, nullptr, {}, drawsBase },
        HintCase { "selectOnSpectrumCells", TargetMode::spectrum, PaintTool::select, nullptr,
            { "Drag to select · 8 × 8 cells" }, selectsBase },
        HintCase { "selectOnHiColourCells", TargetMode::timexHiColour, PaintTool::select, nullptr,
            { "Drag to select · 8 × 1 cells" }, selectsBase },
        HintCase { "selectPixels", TargetMode::sprites8, PaintTool::select, nullptr, { "Drag to select pixels" },
            selectsBase },
        HintCase { "selectFreeform", TargetMode::spectrum, PaintTool::select,
            [](EditorModel& editor) { editor.setPickupShape(BrushPickupShape::freeform); },
            { "Draw a closed brush outline" }, selectsBase },
        HintCase { "selectionSize", TargetMode::spectrum, PaintTool::select,
            [](EditorModel& editor) { editor.setSelection(PixelRegion { 8, 8, 24, 16 }); }, { "24 × 16" },
            selectsBase },
        HintCase { "selectionUnderPencil", TargetMode::spectrum, PaintTool::pencil,
            [](EditorModel& editor) { editor.setSelection(PixelRegion { 0, 0, 8, 8 }); },
            { "Brush: Matte", "8 × 8" }, drawsBase },
        HintCase { "floatingStampCanBePlaced", TargetMode::spectrum, PaintTool::pencil,
            [](EditorModel& editor) { editor.setPendingStamp(true); },
            { "Brush: Matte", "Drag to select · 8 × 8 cells", "Drag to position" }, selectsBase },
        HintCase { "floatingStampWithoutProjection", TargetMode::next320, PaintTool::pencil,
            [](EditorModel& editor) {
                // With perspective on, the last hint becomes the warning about the projection,
                // where floatingStampCanBePlaced reads "Drag to position". Both rows keep the
                // pencil yet expect the selecting base hint, because a floating stamp overrides
                // the tool.
                withSettings(editor, [](PaintSettings& settings) { settings.perspective.enabled = true; });
                editor.setPendingStamp(true);
            },
            { "Brush: Matte", "Drag to select pixels", "Projection unavailable · reposition or change perspective" },
            selectsBase }),
    [](const auto& info) { return std::string(info.param.name); });

// An empty zoom means the view is fitted, and the ratio then comes from fit. When a zoom is given
// it wins, whatever fit says.
struct StatusSizeCase {
    const char* name;
    std::optional<double> zoom;
    double fit;
    int64_t brushSize;
    const char* text;
};

class SizeTextTable : public ::testing::TestWithParam<StatusSizeCase> { };

TEST_P(SizeTextTable, SizeZoomAndBrush)
{
    const StatusSizeCase& row = GetParam();
    auto editor = statusModel(TargetMode::spectrum);
    editor->setZoomScale(row.zoom);
    editor->setCanvasFit(row.fit);
    withSettings(*editor, [&](PaintSettings& settings) { settings.brushSize = row.brushSize; });
    EXPECT_EQ(statusSizeText(*editor), QString::fromUtf8(row.text));
}

// The ratio is rounded to whole numbers. No zoom and a fit of 3.2 give 3:1. A zoom of 0.25 is
// below one, so it is turned round to 1:4, with the fit of 3.2 ignored. The 2.5 row must give 3:1,
// where rounding halves to even would give 2:1.
INSTANTIATE_TEST_SUITE_P(StatusLine, SizeTextTable,
    ::testing::Values(StatusSizeCase { "fittedAt3point2", std::nullopt, 3.2, 1, "256 × 192 · 3:1 · 1 px" },
        StatusSizeCase { "quarterZoom", 0.25, 3.2, 4, "256 × 192 · 1:4 · 4 px" },
        StatusSizeCase { "zoomHalfRoundsAway", 2.5, 1.0, 16, "256 × 192 · 3:1 · 16 px" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StatusLineWidget, ShowsTheComputedTextsAndFollowsTheModel)
{
    auto editor = statusModel(TargetMode::spectrum);
    StatusLine line(*editor);
    EXPECT_EQ(line.modeLabel()->objectName(), QStringLiteral("Screen mode"));
    EXPECT_EQ(line.modeLabel()->text(), QString::fromUtf8(TargetMode(TargetMode::spectrum).title().data()));
    EXPECT_EQ(line.hintLabel()->objectName(), QStringLiteral("Tool hint"));
    EXPECT_EQ(line.hintLabel()->text(), QStringLiteral("Brush: Matte"));

    // From here on the line is only read: each change to the editor has to reach the labels by
    // itself, and at once, since no events are processed in between.
    editor->setTool(PaintTool::rectangle);
    EXPECT_EQ(line.hintLabel()->text(), QStringLiteral("Drag to set bounds · Brush: Matte"));
    editor->setTool(PaintTool::eraser);
    EXPECT_EQ(line.hintLabel()->text(), QString());
    EXPECT_EQ(line.baseHintLabel()->text(), QString::fromUtf8(drawsBase));
    editor->setZoomScale(8.0);
    EXPECT_EQ(line.sizeLabel()->text(), QStringLiteral("256 × 192 · 8:1 · 1 px"));
}

// What a label of the line shows: its elided text where it elides, else its text.
QString shown(const QLabel* label)
{
    // A label without the property gives an invalid QVariant. Testing for that, not for an empty
    // string, lets a label elided to nothing report an empty text instead of its full one.
    const QVariant elided = label->property("shownText");
    return elided.isValid() ? elided.toString() : label->text();
}

// In a narrow window the parts of the line give way by eliding their texts
// (the base hint, the mode and the size before the tool hints), never by
// overlapping, running together or cutting a text off unmarked.
TEST(StatusLineWidget, NarrowLinesElideTheirPartsWithoutOverlap)
{
    auto editor = statusModel(TargetMode::next320);
    editor->setTool(PaintTool::rectangle);
    StatusLine line(*editor);
    // Children of a hidden widget report isVisible() as false, so without this the loop below
    // would skip the labels and have no geometry to check.
    line.show();
    for (const int width : { 1200, 760, 520, 300, 160, 40 }) {
        line.resize(width, 28);
        // Lets pending layout work run, so that the geometry and elided texts read below belong to
        // the new width.
        QApplication::processEvents();
        const QList<QLabel*> labels = line.findChildren<QLabel*>();
        std::vector<QRect> taken;
        for (const QLabel* label : labels) {
            if (!label->isVisible() || shown(label).isEmpty())
                continue;
            const QRect area = label->geometry();
            EXPECT_GE(area.left(), 0) << width;
            EXPECT_LE(area.right(), width - 1) << width << " " << label->objectName().toStdString();
            // Widening by 4 on both sides asks for a gap as well as no overlap: a label starting
            // at 100 is tested from 96, so its left neighbour must end at 95 or before.
            for (const QRect& other : taken)
                EXPECT_FALSE(area.adjusted(-4, 0, 4, 0).intersects(other))
                    << width << " " << label->objectName().toStdString();
            taken.push_back(area);
            const QString text = shown(label);
            EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->contentsRect().width())
                << width << " " << text.toStdString();
            // A shortened text must end in the ellipsis character, so that a reader can tell
            // something is missing.
            if (text != label->text()) {
                EXPECT_TRUE(text.endsWith(QChar(0x2026))) << text.toStdString();
            }
        }
        if (width >= 1200) {
            for (const QLabel* label : labels)
                EXPECT_EQ(shown(label), label->text());
        }
        if (width == 520) {
            EXPECT_EQ(shown(line.sizeLabel()), line.sizeLabel()->text());
        }
        // The hints are cut only once nothing else of the line is left.
        if (shown(line.hintLabel()) != line.hintLabel()->text()) {
            EXPECT_EQ(taken.size(), 1u) << width;
        }
    }
}

} // namespace
} // namespace pixmoor
