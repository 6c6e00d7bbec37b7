/*
 * Checks the free functions that decide what the side panel and the tool options show, without
 * building the panel itself. Expected results are mostly written out as tables, and a fresh model
 * or view state is made where a rule depends on one. Some functions only read the model, such as
 * those for labels and enabled states; others, such as swapColours and runViewButton, change it,
 * and the test then reads the model back. A gesture in progress is the guard shared by several
 * rules: tool changes and the magnifier switch are refused until endGesture().
 */
#include "app/controls/ControlsTestSupport.hpp"
#include "app/controls/EditorViewState.hpp"
#include "app/controls/IconRegistry.hpp"
#include "app/controls/SidePanelRules.hpp"
#include "app/controls/ToolOptionRules.hpp"

#include <gtest/gtest.h>

#include <set>

namespace pixmoor {
namespace {

using testing::controlsModel;

// The order matters beyond the list itself, because the panel lays the tools out two a row in this
// sequence. Moving one entry shifts each tool after it to another cell.
TEST(SidePanelRules, ToolGridFollowsItsOrderWithEveryToolOnce)
{
    std::vector<QString> titles;
    for (PaintTool tool : toolOrder())
        titles.push_back(toolTitle(tool));
    const std::vector<QString> expected { "Dotted", "Pencil", "Line", "Curve", "Fill", "Airbrush", "Rectangle",
        "Circle", "Ellipse", "Polygon", "Select", "Text", "Eraser", "Filled Freehand", "Stamp", "Colour Picker" };
    EXPECT_EQ(titles, expected);
    // A set drops duplicates, so a size of 16 shows that no tool value is listed twice.
    std::set<PaintTool::Value> seen;
    for (PaintTool tool : toolOrder())
        seen.insert(tool.value());
    EXPECT_EQ(seen.size(), 16u);
}

// The plain symbol is the baseline for both calls: unfilled must return it untouched, and filled
// may add ".fill" for the four shapes alone. The ellipse's "oval" becomes "oval.fill", while the
// freehand shape keeps "scribble.variable" even when filled is true.
TEST(SidePanelRules, OnlyTheFourShapesTakeFilledSymbols)
{
    for (PaintTool tool : PaintTool::allCases()) {
        const std::string plain(tool.systemImage());
        EXPECT_EQ(shapeSymbol(tool, false), plain) << plain;
        const bool shape = tool == PaintTool::rectangle || tool == PaintTool::circle || tool == PaintTool::ellipse
            || tool == PaintTool::polygon;
        EXPECT_EQ(shapeSymbol(tool, true), shape ? plain + ".fill" : plain) << plain;
    }
    EXPECT_EQ(shapeSymbol(PaintTool::ellipse, true), "oval.fill");
    EXPECT_EQ(shapeSymbol(PaintTool::freehandShape, true), "scribble.variable");
}

// Symbols are looked up by string, so a misspelt or undrawn name would still compile. Both the
// plain and the filled form of each tool are tried, because the panel changes between them at run
// time.
TEST(SidePanelRules, EverySymbolTheControlsShowHasADrawing)
{
    for (PaintTool tool : PaintTool::allCases()) {
        EXPECT_TRUE(icons::exists(shapeSymbol(tool, false))) << shapeSymbol(tool, false);
        EXPECT_TRUE(icons::exists(shapeSymbol(tool, true))) << shapeSymbol(tool, true);
    }
    for (const ViewButtonSpec& spec : viewButtons())
        EXPECT_TRUE(icons::exists(spec.symbol)) << spec.symbol;
    for (const char* symbol : { "seal.fill", "circle.fill", "square.fill", "arrow.left.arrow.right",
             "paintbrush.pointed", "slider.horizontal.3", "ellipsis.circle", "square", "perspective" })
        EXPECT_TRUE(icons::exists(symbol)) << symbol;
    // Shows that exists() can say no; without this the checks above would pass for a lookup that
    // accepts any name.
    EXPECT_FALSE(icons::exists("no.such.symbol"));
    EXPECT_FALSE(icons::pixmap("pencil.tip", 24, Qt::white).isNull());
}

TEST(SidePanelRules, ToolOptionsAndTheirHosts)
{
    // An empty host means that the tool has no options. The table names all sixteen tools, so a
    // new tool needs a row here as well as a place in the grid order.
    const std::vector<std::pair<PaintTool, std::optional<OptionsHost>>> rows {
        { PaintTool::dotted, OptionsHost::paintingMode },
        { PaintTool::pencil, OptionsHost::paintingMode },
        { PaintTool::line, OptionsHost::paintingMode },
        { PaintTool::curve, OptionsHost::paintingMode },
        { PaintTool::fill, OptionsHost::fillOptions },
        { PaintTool::airbrush, OptionsHost::airbrush },
        { PaintTool::rectangle, OptionsHost::shapeSize },
        { PaintTool::circle, OptionsHost::shapeSize },
        { PaintTool::ellipse, OptionsHost::shapeSize },
        { PaintTool::polygon, OptionsHost::shapeSize },
        { PaintTool::select, std::nullopt },
        { PaintTool::text, OptionsHost::textSettings },
        { PaintTool::eraser, std::nullopt },
        { PaintTool::freehandShape, OptionsHost::fillOptions },
        { PaintTool::stamp, OptionsHost::paintingMode },
        { PaintTool::sample, std::nullopt },
    };
    for (const auto& [tool, host] : rows) {
        EXPECT_EQ(hasToolOptions(tool), host.has_value()) << tool.rawValue();
        // toolOptionsHost() is asked only about tools that have a host; for select, eraser and
        // sample the test expects nothing of it.
        if (host) {
            EXPECT_EQ(toolOptionsHost(tool), *host) << tool.rawValue();
        }
    }
    EXPECT_EQ(hostSize(OptionsHost::fillOptions), (HostSize { 400, 600 }));
    EXPECT_EQ(hostSize(OptionsHost::paintingMode), (HostSize { 400, 730 }));
    EXPECT_EQ(hostSize(OptionsHost::textSettings), (HostSize { 400, 720 }));
    EXPECT_EQ(hostSize(OptionsHost::shapeSize), (HostSize { 400, 730 }));
    // The second number is optional and the airbrush host has none. An empty optional equals no
    // number, so giving this host a 0 would fail the comparison.
    EXPECT_EQ(hostSize(OptionsHost::airbrush), (HostSize { 360, std::nullopt }));
}

// A custom brush takes precedence over the preset: with a 16 by 8 brush the label ignores the size
// 3 in the settings. Without one, roundBrush picks the circle or the square and brushSize gives
// the text.
TEST(SidePanelRules, BrushLabelShowsTheCustomBrushOrThePreset)
{
    PaintSettings settings;
    settings.brushSize = 3;
    settings.roundBrush = true;
    PixelBrush brush;
    brush.width = 16;
    brush.height = 8;
    EXPECT_EQ(brushButtonLabel(brush, settings), (IconLabel { "seal.fill", QStringLiteral("16×8") }));
    EXPECT_EQ(brushButtonLabel(std::nullopt, settings), (IconLabel { "circle.fill", QStringLiteral("3 px") }));
    settings.roundBrush = false;
    settings.brushSize = 12;
    EXPECT_EQ(brushButtonLabel(std::nullopt, settings), (IconLabel { "square.fill", QStringLiteral("12 px") }));

    // A chosen brush that is not active (custom brushes off or no saved
    // brush) leaves the preset label.
    auto editor = controlsModel(TargetMode::spectrum);
    editor->setUseCustomBrush(true);
    // This overload takes the model and has to work out for itself whether a custom brush is
    // active. Switching custom brushes on is not enough, so the symbol is still that of a square
    // preset.
    EXPECT_EQ(brushButtonLabel(*editor).symbol, "square.fill");
}

TEST(SidePanelRules, BrushSizeRoundsHalvesAwayAndSwitchesTheCustomBrushOff)
{
    auto editor = controlsModel(TargetMode::spectrum);
    editor->setUseCustomBrush(true);
    // An exact half tells the rounding rules apart: 12.5 goes to 13 when halves round away from
    // zero, but would go to 12 if they rounded to the nearest even number. Just below the half,
    // 12.49 must give 12.
    setBrushSize(*editor, 12.5);
    EXPECT_EQ(editor->settings().brushSize, 13);
    EXPECT_FALSE(editor->useCustomBrush());
    setBrushSize(*editor, 12.49);
    EXPECT_EQ(editor->settings().brushSize, 12);
    // A floating stamp is dropped.
    editor->setPendingStamp(true);
    setBrushSize(*editor, 4);
    EXPECT_FALSE(editor->hasFloatingPlacement());
    EXPECT_EQ(brushSizeValue(*editor), 4.0);
}

// The kind of document selects the pair of wells. The spectrum and timexHiColour modes use paper
// and ink; the other five rows use the nextBackground and next pair, timexHiRes among them despite
// its similar name.
TEST(SidePanelRules, WellsByDocumentKind)
{
    struct Row {
        TargetMode mode;
        ColourTarget back;
        ColourTarget front;
    };
    const std::vector<Row> rows {
        { TargetMode::spectrum, ColourTarget::paper, ColourTarget::ink },
        { TargetMode::timexHiColour, ColourTarget::paper, ColourTarget::ink },
        { TargetMode::timexHiRes, ColourTarget::nextBackground, ColourTarget::next },
        { TargetMode::next320, ColourTarget::nextBackground, ColourTarget::next },
        { TargetMode::loRes16, ColourTarget::nextBackground, ColourTarget::next },
        { TargetMode::sprites4, ColourTarget::nextBackground, ColourTarget::next },
        { TargetMode::tiles4, ColourTarget::nextBackground, ColourTarget::next },
    };
    for (const Row& row : rows) {
        auto editor = controlsModel(row.mode);
        const ColourWellPair wells = colourWells(*editor);
        EXPECT_EQ(wells.back.target, row.back) << int(row.mode);
        EXPECT_EQ(wells.front.target, row.front) << int(row.mode);
        // The identifier depends on the well's role and not on the document, so ink and next both
        // give "Foreground colour". The accessible name checked below does vary.
        EXPECT_EQ(wellIdentifier(wells.front.target), "Foreground colour");
        EXPECT_EQ(wellIdentifier(wells.back.target), "Background colour");
    }

    auto attribute = controlsModel(TargetMode::spectrum);
    EXPECT_EQ(wellAccessibleName(colourWells(*attribute).front), "Choose INK colour");
    EXPECT_EQ(wellAccessibleName(colourWells(*attribute).back), "Choose PAPER colour");

    // Here the names carry the colour's index. Front and back are set to different numbers, 5 and
    // 0, so a name built from the wrong well would show.
    auto palette = controlsModel(TargetMode::next320);
    palette->setForegroundColour(5);
    palette->setBackgroundColour(0);
    EXPECT_EQ(wellAccessibleName(colourWells(*palette).front), "Choose 5 colour");
    EXPECT_EQ(wellAccessibleName(colourWells(*palette).back), "Choose background 0 colour");
}

TEST(SidePanelRules, ExactlyOneWellIsTheDrawingColour)
{
    for (bool background : { false, true }) {
        for (auto [back, front] : { std::pair { ColourTarget::paper, ColourTarget::ink },
                 std::pair { ColourTarget::nextBackground, ColourTarget::next } }) {
            // Inequality of two booleans means that exactly one is true. The next check settles
            // which: with background true it is the back well, with false the front one.
            EXPECT_NE(wellIsDrawingColour(back, background), wellIsDrawingColour(front, background));
            EXPECT_EQ(wellIsDrawingColour(back, background), background);
        }
    }
}

TEST(SidePanelRules, SwappingTwiceRestoresBothColours)
{
    // Runs the swap over both kinds of well pair. The colours 5 and 1 differ, so one swap must
    // show 1 and 5; with equal colours a swap that did nothing would pass.
    for (TargetMode mode : { TargetMode::spectrum, TargetMode::next320, TargetMode::timexHiRes }) {
        auto editor = controlsModel(mode);
        editor->setForegroundColour(5);
        editor->setBackgroundColour(1);
        swapColours(*editor);
        EXPECT_EQ(editor->foregroundColour(), 1);
        EXPECT_EQ(editor->backgroundColour(), 5);
        swapColours(*editor);
        EXPECT_EQ(editor->foregroundColour(), 5);
        EXPECT_EQ(editor->backgroundColour(), 1);
    }
}

// Options open only if the model really took the tool. In the second half a gesture is running, so
// the model stays on the pencil, and opening the fill options would show settings for a tool that
// is not selected.
TEST(SidePanelRules, SelectingWithOptionsOpensOnlyWhenTheToolChanged)
{
    auto editor = controlsModel(TargetMode::spectrum);
    EditorViewState view;
    selectToolShowingOptions(*editor, view, PaintTool::ellipse);
    EXPECT_EQ(editor->tool(), PaintTool::ellipse);
    EXPECT_EQ(view.toolOptions(), PaintTool::ellipse);

    // Clears the ellipse left by the first half, so that an empty value at the end can only mean
    // that nothing was opened.
    view.setToolOptions(std::nullopt);
    editor->selectTool(PaintTool::pencil);
    editor->beginGesture(3, 3, false);
    // Without a running gesture the tool change would be accepted and the refusal below would not
    // be tested.
    ASSERT_TRUE(editor->gestureInProgress());
    selectToolShowingOptions(*editor, view, PaintTool::fill);
    EXPECT_EQ(editor->tool(), PaintTool::pencil);
    EXPECT_EQ(view.toolOptions(), std::nullopt);
}

TEST(SidePanelRules, ViewButtonsFollowTheModel)
{
    auto editor = controlsModel(TargetMode::spectrum);
    EXPECT_FALSE(viewButtonEnabled(ViewButton::undo, *editor));
    EXPECT_FALSE(viewButtonEnabled(ViewButton::redo, *editor));
    EXPECT_TRUE(viewButtonEnabled(ViewButton::fit, *editor));
    EXPECT_EQ(viewButtonValue(ViewButton::splitMagnifier, *editor), "Off");

    editor->setMagnifierEnabled(true);
    // The ends of the magnifier's scale each disable one button: at 32 there is no zooming in, at
    // 2 no zooming out, and the opposite button stays enabled.
    editor->setMagnifierScale(32);
    EXPECT_FALSE(viewButtonEnabled(ViewButton::zoomIn, *editor));
    EXPECT_TRUE(viewButtonEnabled(ViewButton::zoomOut, *editor));
    editor->setMagnifierScale(2);
    EXPECT_TRUE(viewButtonEnabled(ViewButton::zoomIn, *editor));
    EXPECT_FALSE(viewButtonEnabled(ViewButton::zoomOut, *editor));
    EXPECT_TRUE(viewButtonSelected(ViewButton::splitMagnifier, *editor));
    EXPECT_EQ(viewButtonValue(ViewButton::splitMagnifier, *editor), "On");

    // The magnifier switch is refused during a stroke.
    editor->beginGesture(3, 3, false);
    // The same call is made twice, during and after the gesture. The first must leave the
    // magnifier on; the second turns it off, which shows that the gesture alone was blocking it.
    runViewButton(ViewButton::splitMagnifier, *editor);
    EXPECT_TRUE(editor->magnifierEnabled());
    editor->endGesture(false);
    runViewButton(ViewButton::splitMagnifier, *editor);
    EXPECT_FALSE(editor->magnifierEnabled());

    // A stroke makes Undo possible.
    editor->beginGesture(3, 3, false);
    editor->endGesture(false);
    EXPECT_TRUE(viewButtonEnabled(ViewButton::undo, *editor));
}

// In no row are both answers true: a tool shows the painting mode button, or fills, or does
// neither. The filled flag decides for the shapes, so an unfilled rectangle paints and a filled
// one fills; the stamp paints even with the flag set.
TEST(ToolOptionRules, PaintingModeButtonPlacesByToolAndShapeStyle)
{
    struct Row {
        PaintTool tool;
        bool filled;
        bool paintingMode;
        bool fills;
    };
    const std::vector<Row> rows {
        { PaintTool::airbrush, false, true, false },
        { PaintTool::pencil, false, true, false },
        { PaintTool::stamp, true, true, false },
        { PaintTool::rectangle, false, true, false },
        { PaintTool::rectangle, true, false, true },
        { PaintTool::polygon, true, false, true },
        { PaintTool::fill, false, false, true },
        { PaintTool::freehandShape, false, false, true },
        { PaintTool::text, false, false, false },
        { PaintTool::eraser, false, false, false },
        { PaintTool::select, false, false, false },
        { PaintTool::sample, false, false, false },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(showsPaintingModeButton(row.tool, row.filled), row.paintingMode) << row.tool.rawValue();
        EXPECT_EQ(toolFills(row.tool, row.filled), row.fills) << row.tool.rawValue();
    }
    auto editor = controlsModel(TargetMode::spectrum);
    EXPECT_TRUE(paintingModeButtonEnabled(*editor));
    editor->beginGesture(1, 1, false);
    EXPECT_FALSE(paintingModeButtonEnabled(*editor));
}

// Replacing colours and picking up a brush need a selection, while Select All and Deselect are
// enabled without one. Deselect is therefore enabled even when there is nothing to deselect.
TEST(ToolOptionRules, SelectionMenuAndPickupShapes)
{
    std::vector<QString> titles;
    for (const EditMenuItem& item : editMenu())
        titles.push_back(item.title);
    EXPECT_EQ(titles,
        (std::vector<QString> {
            QStringLiteral("Replace colours\u2026"), "Pick Up as Brush", "Select All", "Deselect" }));
    auto editor = controlsModel(TargetMode::spectrum);
    EXPECT_FALSE(editCommandEnabled(EditCommand::replaceColours, *editor));
    EXPECT_FALSE(editCommandEnabled(EditCommand::pickUpBrush, *editor));
    EXPECT_TRUE(editCommandEnabled(EditCommand::selectAll, *editor));
    EXPECT_TRUE(editCommandEnabled(EditCommand::deselect, *editor));
    editor->selectAll();
    EXPECT_TRUE(editCommandEnabled(EditCommand::replaceColours, *editor));
    EXPECT_TRUE(editCommandEnabled(EditCommand::pickUpBrush, *editor));
    std::vector<QString> shapes;
    for (BrushPickupShape shape : BrushPickupShape::allCases())
        shapes.push_back(pickupShapeTitle(shape));
    EXPECT_EQ(shapes, (std::vector<QString> { "Rectangle", "Freeform" }));
}

// Captions are read from the model at each call. Only the radius is changed between the two spray
// checks, so the density of 8 must carry over.
TEST(ToolOptionRules, SettingsButtonCaptions)
{
    auto editor = controlsModel(TargetMode::next320);
    EXPECT_EQ(spraySettingsLabel(*editor), QStringLiteral("Radius 8 · Density 8"));
    EXPECT_EQ(fillSettingsLabel(*editor), "Fill: Solid");
    FillSettings fill;
    fill.style = FillStyle::brushPerspective;
    editor->setFillOptions(fill);
    editor->setSprayRadius(3);
    EXPECT_EQ(fillSettingsLabel(*editor), "Fill: Brush perspective");
    EXPECT_EQ(spraySettingsLabel(*editor), QStringLiteral("Radius 3 · Density 8"));
}

// Options can be open through a host's own flag or through toolOptions. Closing always clears
// toolOptions, but touches only the flag tied to that host: airbrush clears showSpray, whereas
// shapeSize leaves showFill set.
TEST(ToolOptionRules, DoneClosesBothPresentations)
{
    EditorViewState view;
    view.setShowSpray(true);
    view.setToolOptions(PaintTool::airbrush);
    closeOptions(view, OptionsHost::airbrush);
    EXPECT_FALSE(view.showSpray());
    EXPECT_EQ(view.toolOptions(), std::nullopt);

    view.setShowFill(true);
    view.setToolOptions(PaintTool::rectangle);
    closeOptions(view, OptionsHost::shapeSize);
    EXPECT_TRUE(view.showFill());
    EXPECT_EQ(view.toolOptions(), std::nullopt);
}

} // namespace
} // namespace pixmoor
