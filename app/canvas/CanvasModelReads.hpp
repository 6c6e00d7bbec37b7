#pragma once

#include "document/PixelDocument.hpp"
#include "document/PixelPoint.hpp"
#include "document/PixelRegion.hpp"
#include "paint/PerspectiveSettings.hpp"

#include <optional>

namespace pixmoor {

class EditorModel;

// The few values the canvas derives from the editor model's fields to show its
// provisional state. Each is computed on every call from the model as it is
// now; nothing is cached.
namespace canvas_reads {

// The document as the canvas shows it.
PixelDocument shownDocument(const EditorModel& editor);
// The perspective in force: the open draft's, else the painting settings',
// switched on while the fill paints the brush in perspective.
PerspectiveSettings effectivePerspective(const EditorModel& editor);
// The pending text's rectangle, cut at the right and bottom canvas edges.
std::optional<PixelRegion> pendingTextBounds(const EditorModel& editor);
// The last pointer pixel of a running airbrush stroke.
std::optional<PixelPoint> airbrushCentre(const EditorModel& editor);
// A paste or a stamp floats over the canvas.
bool hasFloatingPlacement(const EditorModel& editor);

} // namespace canvas_reads

} // namespace pixmoor
