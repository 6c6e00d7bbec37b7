/*
 * Turns editor state into what the side panel displays, and turns presses back into calls on the
 * editor. Nothing is cached here: labels, enabled flags and colour wells are worked out from the
 * model at each call, so callers must ask again after it changes. The only lasting data are two
 * constant tables, the tool order and the view buttons. A brush size change copies the paint
 * settings, alters one field and stores the whole copy.
 */
#include "app/controls/SidePanelRules.hpp"

#include "editor/EditorModel.hpp"

#include <cmath>

namespace pixmoor {

const std::array<PaintTool, 16>& toolOrder()
{
    // Neighbours pair up into rows: dotted with pencil, then line with curve, making eight rows
    // from sixteen tools. Moving one entry shifts the pairing of those after it.
    static constexpr std::array<PaintTool, 16> order { PaintTool::dotted, PaintTool::pencil, PaintTool::line,
        PaintTool::curve, PaintTool::fill, PaintTool::airbrush, PaintTool::rectangle, PaintTool::circle,
        PaintTool::ellipse, PaintTool::polygon, PaintTool::select, PaintTool::text, PaintTool::eraser,
        PaintTool::freehandShape, PaintTool::stamp, PaintTool::sample };
    return order;
}

QString toolTitle(PaintTool tool)
{
    const std::string_view title = tool.rawValue();
    return QString::fromUtf8(title);
}

std::string shapeSymbol(PaintTool tool, bool filledShapes)
{
    std::string symbol(tool.systemImage());
    // The freehand shape tool is not in this test, so it keeps its plain symbol even while shapes
    // are drawn filled.
    const bool shape = tool == PaintTool::polygon || tool == PaintTool::rectangle || tool == PaintTool::circle
        || tool == PaintTool::ellipse;
    if (filledShapes && shape)
        symbol += ".fill";
    return symbol;
}

bool hasToolOptions(PaintTool tool)
{
    return tool != PaintTool::select && tool != PaintTool::eraser && tool != PaintTool::sample;
}

IconLabel brushButtonLabel(const std::optional<PixelBrush>& activeBrush, const PaintSettings& settings)
{
    // An active custom brush takes precedence, and the preset's shape and size are then ignored.
    if (activeBrush)
        return { "seal.fill", QStringLiteral("%1×%2").arg(activeBrush->width).arg(activeBrush->height) };
    return { settings.roundBrush ? "circle.fill" : "square.fill", QStringLiteral("%1 px").arg(settings.brushSize) };
}

IconLabel brushButtonLabel(const EditorModel& editor)
{
    return brushButtonLabel(editor.activeCustomBrush(), editor.settings());
}

double brushSizeValue(const EditorModel& editor)
{
    return double(editor.settings().brushSize);
}

void setBrushSize(EditorModel& editor, double value)
{
    // Without this the active custom brush would still decide the button's label, and the new size
    // would not show there.
    editor.setUseCustomBrush(false);
    editor.dropFloatingPlacement();
    // The copy is taken after the two calls above, so any settings they change are kept rather
    // than overwritten by an older copy.
    PaintSettings settings = editor.settings();
    // A slider position of 2.4 is stored as 2, and 2.5 as 3.
    settings.brushSize = int64_t(std::round(value));
    editor.setSettings(std::move(settings));
}

const std::array<ViewButtonSpec, 6>& viewButtons()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::array<ViewButtonSpec, 6> buttons { {
        { ViewButton::undo, QStringLiteral("Undo"), "arrow.uturn.backward" },
        { ViewButton::redo, QStringLiteral("Redo"), "arrow.uturn.forward" },
        { ViewButton::zoomIn, QStringLiteral("Zoom in"), "plus.magnifyingglass" },
        { ViewButton::zoomOut, QStringLiteral("Zoom out"), "minus.magnifyingglass" },
        { ViewButton::splitMagnifier, QStringLiteral("Split magnifier"), "rectangle.split.2x1" },
        { ViewButton::fit, QStringLiteral("Fit"), "arrow.up.left.and.arrow.down.right" },
    } };
    return buttons;
}

bool viewButtonEnabled(ViewButton button, const EditorModel& editor)
{
    switch (button) {
    // The editor's own Undo and Redo leave the window's "Document Setup"
    // alone (Edit ▸ Undo undoes it) and do not count it.
    case ViewButton::undo: return editor.canUndo();
    case ViewButton::redo: return editor.canRedo();
    case ViewButton::zoomIn: return editor.canZoomIn();
    case ViewButton::zoomOut: return editor.canZoomOut();
    case ViewButton::splitMagnifier:
    case ViewButton::fit: return true;
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return true;
}

bool viewButtonSelected(ViewButton button, const EditorModel& editor)
{
    // The magnifier is the one button with a lasting state; the others act once and never look
    // selected.
    return button == ViewButton::splitMagnifier && editor.magnifierEnabled();
}

QString viewButtonValue(ViewButton button, const EditorModel& editor)
{
    if (button != ViewButton::splitMagnifier)
        return {};
    return editor.magnifierEnabled() ? QStringLiteral("On") : QStringLiteral("Off");
}

void runViewButton(ViewButton button, EditorModel& editor)
{
    // viewButtonEnabled is not consulted here: the actions go straight to the model, and only the
    // magnifier has a guard of its own.
    switch (button) {
    case ViewButton::undo: editor.undo(); break;
    case ViewButton::redo: editor.redo(); break;
    case ViewButton::zoomIn: editor.zoomIn(); break;
    case ViewButton::zoomOut: editor.zoomOut(); break;
    case ViewButton::splitMagnifier: toggleMagnifier(editor); break;
    case ViewButton::fit: editor.resetViewport(); break;
    }
}

void toggleMagnifier(EditorModel& editor)
{
    // A press during a gesture is dropped, not kept for later.
    if (!editor.gestureInProgress())
        editor.setMagnifierEnabled(!editor.magnifierEnabled());
}

ColourWellPair colourWells(const EditorModel& editor)
{
    if (editor.document().mode().usesAttributes())
        return { { ColourTarget::paper, QStringLiteral("PAPER") }, { ColourTarget::ink, QStringLiteral("INK") } };
    // With background 0 and foreground 7 the wells are named "background 0" and "7", which
    // wellAccessibleName turns into "Choose background 0 colour" and "Choose 7 colour".
    return { { ColourTarget::nextBackground, QStringLiteral("background %1").arg(editor.backgroundColour()) },
        { ColourTarget::next, QString::number(editor.settings().index) } };
}

QString wellAccessibleName(const ColourWell& well)
{
    return QStringLiteral("Choose ") + well.name + QStringLiteral(" colour");
}

QString wellIdentifier(ColourTarget target)
{
    const bool foreground = target == ColourTarget::ink || target == ColourTarget::next;
    return foreground ? QStringLiteral("Foreground colour") : QStringLiteral("Background colour");
}

bool wellIsDrawingColour(ColourTarget target, bool drawWithBackground)
{
    const bool foreground = target == ColourTarget::ink || target == ColourTarget::next;
    // Inequality of two flags picks the side in use: ink with the flag off gives true, ink with it
    // on gives false, and paper with it on gives true.
    return foreground != drawWithBackground;
}

void swapColours(EditorModel& editor)
{
    editor.commitPaletteEdit();
    // Both colours are read before either is written. With 7 and 0, reading the background after
    // the first write could no longer rely on the old pair.
    const uint8_t foreground = editor.foregroundColour();
    const uint8_t background = editor.backgroundColour();
    editor.setForegroundColour(background);
    editor.setBackgroundColour(foreground);
}

void selectToolShowingOptions(EditorModel& editor, EditorViewState& view, PaintTool tool)
{
    editor.selectTool(tool);
    // The model is asked again because the selection may not take effect; in that case the options
    // already shown stay as they are.
    if (editor.tool() == tool)
        view.setToolOptions(tool);
}

} // namespace pixmoor
