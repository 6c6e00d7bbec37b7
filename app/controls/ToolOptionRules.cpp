/*
 * Decides from the tool, the model and the filled-shapes setting which options panel, captions,
 * buttons and commands the toolbar offers. Nothing is remembered between calls; only
 * runEditCommand() and closeOptions() act on the editor or the view. The four tools that isShape()
 * accepts are treated as one group in choosing a panel, in filling and in the use of a painting
 * mode, so a new shape belongs there first.
 */
#include "app/controls/ToolOptionRules.hpp"

#include "app/controls/EditorViewState.hpp"
#include "editor/EditorModel.hpp"

namespace pixmoor {

namespace {
bool isShape(PaintTool tool)
{
    return tool == PaintTool::polygon || tool == PaintTool::rectangle || tool == PaintTool::circle
        || tool == PaintTool::ellipse;
}
} // namespace

// Shapes are taken out before the switch. A tool with no case of its own gets the painting mode
// panel, so a newly added tool lands there silently.
OptionsHost toolOptionsHost(PaintTool tool)
{
    if (isShape(tool))
        return OptionsHost::shapeSize;
    switch (tool) {
    case PaintTool::freehandShape:
    case PaintTool::fill: return OptionsHost::fillOptions;
    case PaintTool::airbrush: return OptionsHost::airbrush;
    case PaintTool::text: return OptionsHost::textSettings;
    default: return OptionsHost::paintingMode;
    }
}

HostSize hostSize(OptionsHost host)
{
    switch (host) {
    case OptionsHost::paintingMode: return { 400, 730 };
    case OptionsHost::textSettings: return { 400, 720 };
    case OptionsHost::fillOptions: return { 400, 600 };
    case OptionsHost::shapeSize: return { 400, 730 };
    case OptionsHost::airbrush: return { 360, std::nullopt };
    }
    // Reached only by a value outside the enum, as each host has its case above.
    return { 400, 730 };
}

QString hostName(OptionsHost host)
{
    switch (host) {
    case OptionsHost::paintingMode: return QStringLiteral("paintingModePopover");
    case OptionsHost::textSettings: return QStringLiteral("textSettingsHost");
    case OptionsHost::fillOptions: return QStringLiteral("fillOptionsHost");
    case OptionsHost::shapeSize: return QStringLiteral("shapeSizeHost");
    case OptionsHost::airbrush: return QStringLiteral("airbrushHost");
    }
    return {};
}

QString spraySettingsLabel(const EditorModel& editor)
{
    return spraySettingsLabel(editor.sprayRadius(), editor.sprayDensity());
}

QString spraySettingsLabel(int64_t radius, int64_t density)
{
    return QStringLiteral("Radius %1 · Density %2").arg(radius).arg(density);
}

QString fillSettingsLabel(const EditorModel& editor)
{
    return fillSettingsLabel(editor.fillOptions().style);
}

QString fillSettingsLabel(FillStyle style)
{
    // A string view need not end in a zero byte, so its length goes along with its data.
    const std::string_view title = style.rawValue();
    return QStringLiteral("Fill: ") + QString::fromUtf8(title.data(), qsizetype(title.size()));
}

// The setting matters to shapes alone: a rectangle gives true with filledShapes on and false with
// it off, while fill gives true either way.
bool toolFills(PaintTool tool, bool filledShapes)
{
    return tool == PaintTool::fill || tool == PaintTool::freehandShape || (filledShapes && isShape(tool));
}

// For shapes this is the reverse of toolFills(): an outlined circle uses the mode, a filled one
// does not. The strokes, the stamp and the airbrush ignore filledShapes.
bool toolUsesPaintMode(PaintTool tool, bool filledShapes)
{
    switch (tool) {
    case PaintTool::dotted:
    case PaintTool::pencil:
    case PaintTool::line:
    case PaintTool::curve:
    case PaintTool::stamp:
    case PaintTool::airbrush: return true;
    default: return isShape(tool) && !filledShapes;
    }
}

bool showsPaintingModeButton(PaintTool tool, bool filledShapes)
{
    if (tool == PaintTool::airbrush)
        return true;
    // With filledShapes off a polygon does not fill and uses a mode, so the button shows; with it
    // on, both tests turn and the button goes. The text tool fails the second test either way.
    return !toolFills(tool, filledShapes) && toolUsesPaintMode(tool, filledShapes);
}

bool paintingModeButtonEnabled(const EditorModel& editor)
{
    return !editor.gestureInProgress();
}

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// order is that of the menu, whose actions are matched to these items by index.
const std::array<EditMenuItem, 4>& editMenu()
{
    static const std::array<EditMenuItem, 4> items { {
        { EditCommand::replaceColours, QStringLiteral("Replace colours…") },
        { EditCommand::pickUpBrush, QStringLiteral("Pick Up as Brush") },
        { EditCommand::selectAll, QStringLiteral("Select All") },
        { EditCommand::deselect, QStringLiteral("Deselect") },
    } };
    return items;
}

bool editCommandEnabled(EditCommand command, const EditorModel& editor)
{
    switch (command) {
    // Both act on the selection: they wait for one that can be picked up
    // (with its lasso mask when the pickup shape is freeform).
    case EditCommand::replaceColours:
    case EditCommand::pickUpBrush: return editor.canPickUpBrush();
    case EditCommand::selectAll:
    case EditCommand::deselect: return true;
    }
    return false;
}

// Asks again whether the command is enabled, since a menu action keeps the state it had when the
// menu last opened and the selection may have changed since.
void runEditCommand(EditCommand command, EditorModel& editor)
{
    if (!editCommandEnabled(command, editor))
        return;
    switch (command) {
    case EditCommand::replaceColours: editor.beginColourReplacement(); break;
    case EditCommand::pickUpBrush: editor.pickUpBrush(); break;
    case EditCommand::selectAll: editor.selectAll(); break;
    case EditCommand::deselect: editor.deselect(); break;
    }
}

QString pickupShapeTitle(BrushPickupShape shape)
{
    const std::string_view title = shape.rawValue();
    return QString::fromUtf8(title.data(), qsizetype(title.size()));
}

// Clears both flags without asking which popover is open. The shape size panel has no flag of its
// own here, so only the tool options are cleared for it.
void closeOptions(EditorViewState& view, OptionsHost host)
{
    switch (host) {
    case OptionsHost::paintingMode: view.setShowPainting(false); break;
    case OptionsHost::textSettings: view.setShowText(false); break;
    case OptionsHost::fillOptions: view.setShowFill(false); break;
    case OptionsHost::airbrush: view.setShowSpray(false); break;
    case OptionsHost::shapeSize: break;
    }
    view.setToolOptions(std::nullopt);
}

} // namespace pixmoor
