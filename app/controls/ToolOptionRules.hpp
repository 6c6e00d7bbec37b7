#pragma once

#include "editor/PaintTool.hpp"
#include "paint/BrushTransform.hpp"
#include "paint/FillSettings.hpp"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace pixmoor {

class EditorModel;
class EditorViewState;

// Which options panel a popover hosts, how it is sized, and when the toolbar
// offers the painting-mode button: plain functions of the tool and the model.

enum class OptionsHost { paintingMode, textSettings, fillOptions, shapeSize, airbrush };

struct HostSize {
    int width = 0;
    // None: no scroll area, the host takes its content's height.
    std::optional<int> maxHeight;
    friend bool operator==(const HostSize&, const HostSize&) = default;
};

// The options panel a long press on the tool opens.
OptionsHost toolOptionsHost(PaintTool tool);
HostSize hostSize(OptionsHost host);
// The object name of a host, which names its place for tests and tools.
QString hostName(OptionsHost host);

// The tool fills areas: fill, filled freehand, and the four shapes while
// shapes are drawn filled.
bool toolFills(PaintTool tool, bool filledShapes);
// The tool paints with a painting mode.
bool toolUsesPaintMode(PaintTool tool, bool filledShapes);
// The captions of the toolbar's settings buttons that open the airbrush and
// fill options popovers: "Radius 8 · Density 8", "Fill: Solid".
QString spraySettingsLabel(const EditorModel& editor);
QString fillSettingsLabel(const EditorModel& editor);
QString spraySettingsLabel(int64_t radius, int64_t density);
QString fillSettingsLabel(FillStyle style);

// The toolbar shows the painting-mode button: beside the airbrush settings,
// and for tools painted with a mode that do not fill.
bool showsPaintingModeButton(PaintTool tool, bool filledShapes);
// Disabled during a gesture.
bool paintingModeButtonEnabled(const EditorModel& editor);

// The "Selection options" menu, in order.
enum class EditCommand { replaceColours, pickUpBrush, selectAll, deselect };
struct EditMenuItem {
    EditCommand command;
    QString title;
};
const std::array<EditMenuItem, 4>& editMenu();
bool editCommandEnabled(EditCommand command, const EditorModel& editor);
void runEditCommand(EditCommand command, EditorModel& editor);

// The "Selection / pickup shape" choices, in order.
QString pickupShapeTitle(BrushPickupShape shape);

// The "Done" of an options panel: closes its toolbar popover (when it has
// one) and the long-press popover, whichever shows it.
void closeOptions(EditorViewState& view, OptionsHost host);

} // namespace pixmoor
