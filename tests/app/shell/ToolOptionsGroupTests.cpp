/*
 * Checks which controls the tool options group offers for an editor's tool and state, which of
 * them are enabled, and what they are called. Most of this runs without a widget: a table row puts
 * a fresh spectrum editor into a state, and free functions answer for it. The widget test at the
 * end works the full loop, in which a click changes the editor or the view state, and that change
 * decides which controls are visible or enabled next.
 */
#include "app/controls/EditorViewState.hpp"
#include "app/controls/IconRegistry.hpp"
#include "app/controls/PopoverHost.hpp"
#include "app/controls/SegmentedControl.hpp"
#include "app/shell/ToolOptionsGroup.hpp"
#include "editor/EditorModel.hpp"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pixmoor {
namespace {

using enum ToolOption;

std::unique_ptr<EditorModel> optionsModel()
{
    return std::make_unique<EditorModel>(PixelDocument(TargetMode::spectrum), BrushModeSettings(), false);
}

// Both lists are compared in order, and disabled has to follow the order of shown, because the
// test collects it by walking the shown controls.
struct OptionsCase {
    const char* name;
    PaintTool tool;
    std::function<void(EditorModel&)> setUp;
    std::vector<ToolOption> shown;
    // The shown controls that are disabled.
    std::vector<ToolOption> disabled;
};

class ToolOptionsTable : public ::testing::TestWithParam<OptionsCase> { };

TEST_P(ToolOptionsTable, ControlsAndEnablingFollowToolAndState)
{
    const OptionsCase& row = GetParam();
    auto editor = optionsModel();
    editor->setTool(row.tool);
    if (row.setUp)
        row.setUp(*editor);
    EXPECT_EQ(toolOptions(*editor), row.shown);
    std::vector<ToolOption> disabled;
    for (ToolOption option : toolOptions(*editor))
        if (!toolOptionEnabled(option, *editor))
            disabled.push_back(option);
    EXPECT_EQ(disabled, row.disabled);
}

// Alternates the height so that three vertices, (0,0), (5,7) and (10,0), span a real triangle. The
// drawing flag marks a drag in progress, which holds back some controls even when there are enough
// vertices.
PathDraft polygonDraft(int vertices, bool drawing = false)
{
    PathDraft draft(PathKind::polygon);
    for (int index = 0; index < vertices; ++index)
        draft.vertices.push_back({ index * 5, (index % 2) * 7 });
    draft.drawing = drawing;
    return draft;
}

// The polygon rows step through the life of a draft. With no draft, removing, applying and
// cancelling are disabled. Two vertices leave only Apply disabled, since a polygon needs three.
// With three vertices nothing is disabled, and during a drag only the shape style and Cancel
// remain usable.
INSTANTIATE_TEST_SUITE_P(ToolOptionsGroup, ToolOptionsTable,
    ::testing::Values(OptionsCase { "polygonWithoutDraft", PaintTool::polygon, nullptr,
                          { paintingMode, shapeStyle, removeLastVertex, pathApply, pathCancel },
                          { removeLastVertex, pathApply, pathCancel } },
        OptionsCase { "polygonWithTwoVertices", PaintTool::polygon,
            [](EditorModel& editor) { editor.setPathDraft(polygonDraft(2)); },
            { paintingMode, shapeStyle, removeLastVertex, pathApply, pathCancel }, { pathApply } },
        OptionsCase { "polygonReadyToApply", PaintTool::polygon,
            [](EditorModel& editor) { editor.setPathDraft(polygonDraft(3)); },
            { paintingMode, shapeStyle, removeLastVertex, pathApply, pathCancel }, {} },
        OptionsCase { "polygonWhileDragging", PaintTool::polygon,
            [](EditorModel& editor) { editor.setPathDraft(polygonDraft(3, true)); },
            { paintingMode, shapeStyle, removeLastVertex, pathApply, pathCancel },
            { paintingMode, removeLastVertex, pathApply } },
        OptionsCase {
            "curve", PaintTool::curve, nullptr, { paintingMode, pathApply, pathCancel }, { pathApply, pathCancel } },
        OptionsCase { "filledFreehand", PaintTool::freehandShape, nullptr, { fillSettings, pathApply, pathCancel },
            { pathApply, pathCancel } },
        OptionsCase { "outlineRectangle", PaintTool::rectangle, nullptr, { paintingMode, shapeStyle }, {} },
        OptionsCase { "filledRectangle", PaintTool::rectangle,
            [](EditorModel& editor) { editor.setFilledShapes(true); }, { fillSettings, shapeStyle }, {} },
        OptionsCase { "airbrush", PaintTool::airbrush, nullptr, { paintingMode, spraySettings }, {} },
        OptionsCase { "textNotPlaced", PaintTool::text, nullptr, { textSettings, textApply, textCancel },
            { textApply, textCancel } },
        OptionsCase { "textPlacedButEmpty", PaintTool::text,
            [](EditorModel& editor) {
                TextSettings text = editor.textOptions();
                // Only the text is emptied and the other text options stay. The textPlaced row
                // leaves the text a new editor starts with and expects Apply enabled, so here the
                // empty text alone holds it back.
                text.text.clear();
                editor.setTextOptions(text);
                editor.setPendingText(PixelPoint { 2, 2 });
            },
            { textSettings, textApply, textCancel }, { textApply } },
        OptionsCase { "textPlaced", PaintTool::text,
            [](EditorModel& editor) {
                editor.setPendingText(PixelPoint { 2, 2 });
            },
            { textSettings, textApply, textCancel }, {} },
        OptionsCase { "selectFreeform", PaintTool::select,
            [](EditorModel& editor) { editor.setPickupShape(BrushPickupShape::freeform); },
            { pickupShape, pickUp, selectionOptions }, { pickUp } },
        OptionsCase { "selectRectangleWithoutSelection", PaintTool::select, nullptr,
            { pickupShape, cut, copy, paste, selectionOptions }, { cut, copy } },
        OptionsCase { "selectWithSelection", PaintTool::select,
            [](EditorModel& editor) {
                editor.setSelection(PixelRegion { 0, 0, 8, 8 });
            },
            { pickupShape, cut, copy, paste, selectionOptions }, {} },
        OptionsCase { "pencilWithSelection", PaintTool::pencil,
            [](EditorModel& editor) {
                // A selection brings the clipboard controls to the pencil too, beside its painting
                // mode, but not the pickup shape, which the select rows have.
                editor.setSelection(PixelRegion { 0, 0, 8, 8 });
            },
            { paintingMode, cut, copy, paste, selectionOptions }, {} },
        OptionsCase { "floatingStampWhateverTheTool", PaintTool::select,
            [](EditorModel& editor) { editor.setPendingStamp(true); }, { placementApply, placementCancel }, {} },
        OptionsCase { "sampleShowsNothing", PaintTool::sample, nullptr, {}, {} },
        OptionsCase { "eraserShowsNothing", PaintTool::eraser, nullptr, {}, {} }),
    [](const auto& info) { return std::string(info.param.name); });

// Every button of the group that names a symbol has a drawing for it, so
// none falls back to its title alone.
TEST(ToolOptionsGroup, EverySymbolHasADrawing)
{
    // Casting the index reaches each option only while the enumerators run from 0 without gaps and
    // toolOptionCount is their number.
    for (size_t index = 0; index < toolOptionCount; ++index) {
        const std::string_view symbol = toolOptionSymbol(ToolOption(index));
        if (!symbol.empty()) {
            EXPECT_TRUE(icons::exists(symbol)) << symbol;
        }
    }
}

TEST(ToolOptionsGroup, TitlesFollowTheModel)
{
    auto editor = optionsModel();
    editor->setTool(PaintTool::airbrush);
    EXPECT_EQ(toolOptionTitle(spraySettings, *editor), QStringLiteral("Radius 8 · Density 8"));
    editor->setTool(PaintTool::fill);
    EXPECT_EQ(toolOptionTitle(fillSettings, *editor), QStringLiteral("Fill: Solid"));
    // One option carries two titles: cancelling a curve reads as Reset, cancelling a polygon as
    // Cancel.
    editor->setTool(PaintTool::curve);
    EXPECT_EQ(toolOptionTitle(pathCancel, *editor), QStringLiteral("Reset"));
    editor->setTool(PaintTool::polygon);
    EXPECT_EQ(toolOptionTitle(pathCancel, *editor), QStringLiteral("Cancel"));
}

TEST(ToolOptionsGroupWidget, ShowsTheControlsAndRunsThem)
{
    auto editor = optionsModel();
    EditorViewState view;
    ToolOptionsGroup group(*editor, view);
    // isVisible() is false for children of a widget that is not shown, so the group has to be
    // shown before the visibility checks mean anything.
    group.show();
    editor->setTool(PaintTool::rectangle);
    EXPECT_TRUE(group.control(paintingMode)->isVisible());
    EXPECT_FALSE(group.control(fillSettings)->isVisible());
    // Switching the shape style to Filled replaces the painting mode by the fill settings.
    group.shapeStylePicker()->button(1)->click();
    // The click has to reach the editor and come back as changed visibility, both before click()
    // returns.
    EXPECT_TRUE(editor->filledShapes());
    EXPECT_FALSE(group.control(paintingMode)->isVisible());
    // The cast is unchecked, so it holds only while the control of this option is a button.
    auto* fill = static_cast<QAbstractButton*>(group.control(fillSettings));
    EXPECT_TRUE(fill->isVisible());
    EXPECT_EQ(fill->text(), QStringLiteral("Fill: Solid"));
    fill->click();
    // The open state lives in the view state as well as in the popover, so both are checked. The
    // flag is cleared again before the tool changes.
    EXPECT_TRUE(view.showFill());
    EXPECT_TRUE(group.popover(fillSettings)->isVisible());
    view.setShowFill(false);

    editor->setTool(PaintTool::polygon);
    editor->setPathDraft(polygonDraft(3));
    static_cast<QAbstractButton*>(group.control(removeLastVertex))->click();
    // Stops here when the draft is gone, because the next line dereferences it.
    ASSERT_TRUE(editor->pathDraft());
    EXPECT_EQ(editor->pathDraft()->vertices.size(), 2u);
    static_cast<QAbstractButton*>(group.control(pathCancel))->click();
    EXPECT_FALSE(editor->pathDraft());
    EXPECT_FALSE(group.control(pathCancel)->isEnabled());

    // A floating stamp replaces the polygon's controls with its own pair, although the tool has
    // not changed.
    editor->setPendingStamp(true);
    EXPECT_TRUE(group.control(placementApply)->isVisible());
    EXPECT_EQ(group.control(placementApply)->objectName(), QStringLiteral("Apply"));
    static_cast<QAbstractButton*>(group.control(placementCancel))->click();
    EXPECT_FALSE(editor->hasFloatingPlacement());
}

} // namespace
} // namespace pixmoor
