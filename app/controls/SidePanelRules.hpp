#pragma once

#include "app/controls/EditorViewState.hpp"
#include "editor/PaintTool.hpp"
#include "paint/PixelBrush.hpp"

#include <QString>

#include <array>
#include <optional>
#include <string>

namespace pixmoor {

class EditorModel;
struct PaintSettings;

// What the side panel shows and does, as plain functions of the editor model
// and the window's presentation state: the widgets only lay these out.

// A symbol with a caption.
struct IconLabel {
    std::string symbol;
    QString text;
    friend bool operator==(const IconLabel&, const IconLabel&) = default;
};

// The tools in grid order, two a row.
const std::array<PaintTool, 16>& toolOrder();
// A tool's title: its help text, accessible name and object name.
QString toolTitle(PaintTool tool);
// The tool's symbol; the four shape tools take their filled symbols while
// shapes are drawn filled.
std::string shapeSymbol(PaintTool tool, bool filledShapes);
// A long press or right click opens the tool's options: all tools but
// select, eraser and the colour picker.
bool hasToolOptions(PaintTool tool);

// The brush button: the active custom brush's size ("16×8" with "seal.fill"),
// else the preset brush's shape and size ("3 px").
IconLabel brushButtonLabel(const std::optional<PixelBrush>& activeBrush, const PaintSettings& settings);
IconLabel brushButtonLabel(const EditorModel& editor);

// The brush size sliders: the size as a real number; writing switches the
// custom brush off, drops a floating paste or stamp and stores the value
// rounded half away from zero.
double brushSizeValue(const EditorModel& editor);
void setBrushSize(EditorModel& editor, double value);

// The six view buttons, in grid order.
enum class ViewButton { undo, redo, zoomIn, zoomOut, splitMagnifier, fit };
struct ViewButtonSpec {
    ViewButton button;
    QString text;
    std::string symbol;
};
const std::array<ViewButtonSpec, 6>& viewButtons();
bool viewButtonEnabled(ViewButton button, const EditorModel& editor);
bool viewButtonSelected(ViewButton button, const EditorModel& editor);
// The accessible value: "On"/"Off" for the split magnifier, else empty.
QString viewButtonValue(ViewButton button, const EditorModel& editor);
void runViewButton(ViewButton button, EditorModel& editor);
// Flips the split magnifier, except during a gesture.
void toggleMagnifier(EditorModel& editor);

// A colour well: the colour it opens and the name its accessible label uses.
struct ColourWell {
    ColourTarget target;
    QString name;
    friend bool operator==(const ColourWell&, const ColourWell&) = default;
};
struct ColourWellPair {
    ColourWell back;
    ColourWell front;
    friend bool operator==(const ColourWellPair&, const ColourWellPair&) = default;
};
// PAPER behind INK in attribute documents; the background index behind the
// foreground index in every other document, Timex Hi-Res included.
ColourWellPair colourWells(const EditorModel& editor);
// "Choose INK colour", "Choose background 0 colour".
QString wellAccessibleName(const ColourWell& well);
// "Foreground colour" or "Background colour".
QString wellIdentifier(ColourTarget target);
// The well paints now: the foreground wells unless drawing with the
// background, the background wells while drawing with it.
bool wellIsDrawingColour(ColourTarget target, bool drawWithBackground);
// Exchanges the foreground and background colours.
void swapColours(EditorModel& editor);

// Selects the tool and, only when it became the tool, opens its options.
void selectToolShowingOptions(EditorModel& editor, EditorViewState& view, PaintTool tool);

} // namespace pixmoor
