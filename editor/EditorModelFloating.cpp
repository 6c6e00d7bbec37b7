#include "editor/EditorModel.hpp"

#include "editor/FloatingPlacement.hpp"
#include "paint/BrushStamp.hpp"
#include "paint/PerspectiveProjection.hpp"
#include "paint/Selection.hpp"

#include <algorithm>

namespace pixmoor {

// A floating object lies over the canvas until it is committed (one undo step)
// or dropped: a paste from the clipboard or a stamp of the active custom brush.
// They never float together. pastePosition is the paste's top-left corner, or
// the point a stamp's brush handle sits on; while something floats, selection()
// is the rectangle it covers. A stamp's brush is never stored: it is read afresh
// from activeCustomBrush(), so option and brush changes show at once.

bool EditorModel::hasFloatingPlacement() const
{
    return m_pendingPaste.has_value() || m_pendingStamp;
}

bool EditorModel::canCommitPlacement() const
{
    if (!hasFloatingPlacement() || m_pasteDragOrigin)
        return false;
    if (!m_pendingStamp || !m_settings.perspective.enabled)
        return true;
    // The committed perspective, not the open draft: that is what the stamp paints with.
    const auto brush = activeCustomBrush();
    return brush && projectedBrush(*brush, m_pastePosition, m_document.format, m_settings.perspective).has_value();
}

void EditorModel::placeStamp()
{
    const CanvasFormat& format = m_document.format;
    const auto brush = m_pendingStamp ? activeCustomBrush() : std::nullopt;
    if (brush) {
        const StampRange range = stampRange(*brush, format);
        setPastePosition(range.clamped(m_pastePosition));
        PixelPoint origin = brush->origin(m_pastePosition);
        PixelPoint size { brush->width, brush->height };
        const PerspectiveSettings& perspective = m_perspectiveDraft ? *m_perspectiveDraft : m_settings.perspective;
        if (perspective.enabled) {
            const auto projected = projectedBrush(*brush, m_pastePosition, format, perspective);
            if (!projected) {
                // The stamp keeps floating, showing no rectangle.
                setSelection(std::nullopt);
                incrementRevision();
                return;
            }
            origin = projected->origin;
            size = { projected->width, projected->height };
        }
        const int64_t x = std::max<int64_t>(origin.x, 0);
        const int64_t y = std::max<int64_t>(origin.y, 0);
        setSelection(PixelRegion {
            x, y, std::min(origin.x + size.x, format.width) - x, std::min(origin.y + size.y, format.height) - y });
        incrementRevision();
    } else if (m_pendingPaste) {
        // Not clamped: pasting and dragging keep the corner on the canvas.
        const PixelPoint at = m_pastePosition;
        setSelection(PixelRegion { at.x, at.y, std::min(format.width - at.x, m_pendingPaste->width),
            std::min(format.height - at.y, m_pendingPaste->height) });
        incrementRevision();
    }
    // A stamp without an active custom brush stays pending and shows nothing.
}

void EditorModel::commitPlacement()
{
    if (!canCommitPlacement())
        return;
    const auto brush = m_pendingStamp ? activeCustomBrush() : std::nullopt;
    const auto pasted = brush ? std::nullopt : m_pendingPaste;
    const PaintSettings effective = effectiveSettings();
    const PixelPoint at = m_pastePosition;
    const auto from = m_pendingEffectSource;
    setPendingPaste(std::nullopt);
    setPendingStamp(false);
    setPendingEffectSource(std::nullopt);
    // The selection stays: it outlines where the object landed.
    changeDocument([&](PixelDocument& document) {
        // The stamp projects the brush itself when perspective is on.
        if (brush)
            pixmoor::stamp(document, *brush, at, m_settings.symmetry, &effective, 0, from);
        else if (pasted)
            pixmoor::paste(document, *pasted, at);
    });
}

bool EditorModel::dropFloatingPlacement()
{
    if (!hasFloatingPlacement())
        return false;
    setPendingPaste(std::nullopt);
    setPendingStamp(false);
    setPendingEffectSource(std::nullopt);
    setPasteDragOrigin(std::nullopt);
    setSelection(std::nullopt);
    incrementRevision();
    return true;
}

void EditorModel::commitPathDraft()
{
    if (!m_pathDraft || !m_pathDraft->canApply())
        return;
    const PathDraft draft = *m_pathDraft;
    const PaintSettings effective = effectiveSettings();
    setPathDraft(std::nullopt);
    changeDocument([&](PixelDocument& document) { draft.render(document, m_filledShapes, effective, m_fillOptions); });
}

void EditorModel::discardPathDraft()
{
    setPathDraft(std::nullopt);
    incrementRevision();
}

void EditorModel::stampSettingsChanged()
{
    if (m_pendingStamp)
        placeStamp();
    else
        incrementRevision();
}

void EditorModel::confirm()
{
    if (m_helpersDraft) {
        applyHelpersDraft();
    } else if (m_replacementDraft) {
        applyReplacement();
    } else if (m_perspectiveDraft) {
        applyPerspective();
    } else if (m_pendingText) {
        commitText();
    } else if (m_pathDraft) {
        commitPathDraft();
    } else {
        commitPlacement();
    }
}

void EditorModel::cancel()
{
    if (m_helpersDraft) {
        cancelHelpersDraft();
    } else if (m_replacementDraft) {
        cancelReplacement();
    } else if (m_perspectiveDraft) {
        cancelPerspective();
    } else {
        discardPathDraft();
        discardPendingText();
        dropFloatingPlacement();
    }
}

// ---- Pointer gestures on floating objects ------------------------------------

void EditorModel::floatingPress(PixelPoint mapped)
{
    // A press outside the object starts nothing: it must be committed or dropped first.
    if (!m_selection || !m_selection->contains(mapped))
        return;
    setPasteDragOrigin(mapped);
    setPasteDragPosition(m_pastePosition);
}

void EditorModel::floatingMove(PixelPoint mapped)
{
    const CanvasFormat& format = m_document.format;
    // The unsnapped pointer offset applied to where the object lay when the drag began.
    const PixelPoint moved { mapped.x + m_pasteDragPosition.x - m_pasteDragOrigin->x,
        mapped.y + m_pasteDragPosition.y - m_pasteDragOrigin->y };
    // A paste asks for cell alignment, a stamp does not.
    const PixelPoint snapped = m_drawingHelpers.grid.snapped(moved, true, !m_pendingStamp, format);
    const PixelPoint step = placementStep(format.mode);
    const auto fit = [](int64_t value, int64_t canvas, int64_t step) {
        value = std::clamp<int64_t>(value, 0, std::max<int64_t>(canvas - step, 0));
        return value - value % step;
    };
    PixelPoint to { fit(snapped.x, format.width, step.x), fit(snapped.y, format.height, step.y) };
    if (const auto brush = m_pendingStamp ? activeCustomBrush() : std::nullopt) {
        // Where the canvas's cells and the brush's range do not meet, the stamp
        // follows the pointer and placeStamp() holds it in its range.
        const StampRange range = stampRange(*brush, format);
        if (range.highest.x < 0 || format.width - step.x < range.lowest.x)
            to.x = moved.x;
        if (range.highest.y < 0 || format.height - step.y < range.lowest.y)
            to.y = moved.y;
    }
    setPastePosition(to);
    placeStamp();
}

void EditorModel::floatingEnd(bool cancelled)
{
    if (cancelled) {
        setPastePosition(m_pasteDragPosition);
        placeStamp();
    }
    setPasteDragOrigin(std::nullopt);
    finishGestureState();
}

void EditorModel::stampPress(PixelPoint point)
{
    if (!activeCustomBrush()) {
        setErrorMessage("Pick up a selection or choose a saved custom brush first.");
        return;
    }
    // Moves of this gesture do not drag the stamp; a later press inside it does.
    setPendingStamp(true);
    setPendingEffectSource(point);
    setPastePosition(point);
    placeStamp();
}

} // namespace pixmoor
