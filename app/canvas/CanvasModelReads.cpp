/*
 * Forwards each read to the editor model, so that callers get by with a forward declaration of
 * EditorModel.
 */
#include "app/canvas/CanvasModelReads.hpp"

#include "editor/EditorModel.hpp"

namespace pixmoor::canvas_reads {

// Drop the result before the next pointer event: while it shares the frame's copy-on-write pixels,
// a stroke point copies them all.
PixelDocument shownDocument(const EditorModel& editor)
{
    return editor.displayDocument();
}

PerspectiveSettings effectivePerspective(const EditorModel& editor)
{
    return editor.effectivePerspective();
}

std::optional<PixelRegion> pendingTextBounds(const EditorModel& editor)
{
    return editor.pendingTextBounds();
}

std::optional<PixelPoint> airbrushCentre(const EditorModel& editor)
{
    return editor.airbrushCentre();
}

bool hasFloatingPlacement(const EditorModel& editor)
{
    return editor.hasFloatingPlacement();
}

} // namespace pixmoor::canvas_reads
