#include "app/canvas/CanvasModelReads.hpp"

#include "editor/EditorModel.hpp"
#include "paint/BitmapText.hpp"

#include <algorithm>

namespace pixmoor::canvas_reads {

PixelDocument shownDocument(const EditorModel& editor)
{
    // TODO: the model's composed display document (floating paste or stamp,
    // pending text, path draft, replacement preview, pattern flips) once the
    // model composes one; until then the canvas shows the document itself.
    return editor.document();
}

PerspectiveSettings effectivePerspective(const EditorModel& editor)
{
    PerspectiveSettings perspective = editor.perspectiveDraft().value_or(editor.settings().perspective);
    if (editor.fillOptions().style == FillStyle::brushPerspective)
        perspective.enabled = true;
    return perspective;
}

std::optional<PixelRegion> pendingTextBounds(const EditorModel& editor)
{
    const std::optional<PixelPoint> at = editor.pendingText();
    if (!at)
        return std::nullopt;
    const BitmapText text(editor.textOptions());
    const PixelDocument& document = editor.document();
    return PixelRegion { at->x, at->y, std::min(document.width() - at->x, text.width),
        std::min(document.height() - at->y, text.height) };
}

std::optional<PixelPoint> airbrushCentre(const EditorModel& editor)
{
    if (editor.tool() != PaintTool::airbrush || !editor.strokeInProgress())
        return std::nullopt;
    return editor.previous();
}

bool hasFloatingPlacement(const EditorModel& editor)
{
    return editor.pendingPaste().has_value() || editor.pendingStamp();
}

} // namespace pixmoor::canvas_reads
