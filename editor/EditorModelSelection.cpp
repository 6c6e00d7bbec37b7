#include "editor/EditorModel.hpp"

#include "paint/Selection.hpp"

#include <algorithm>

namespace pixmoor {

// The selection is a rectangle of the current frame, marked by the select tool
// as a dragged rectangle or a lasso (whose mask says which of its pixels lie
// inside the outline). While something floats it is the floating object's
// rectangle instead.

void EditorModel::deselect()
{
    cancelReplacement();
    cancelHelpersDraft();
    dropProvisionalObjects();
    setSelection(std::nullopt);
    setSelecting(false);
    incrementRevision();
    setSelectionOutline({});
    setSelectionMask(std::nullopt);
}

void EditorModel::selectAll()
{
    if (m_baseline)
        return;
    dropProvisionalObjects();
    // Directly: none of the side effects of choosing a tool.
    setTool(PaintTool::select);
    assignPickupShape(BrushPickupShape::rectangle);
    setSelectionOutline({});
    setSelectionMask(std::nullopt);
    setSelection(PixelRegion { 0, 0, m_document.width(), m_document.height() });
    incrementRevision();
}

void EditorModel::setPickupShape(BrushPickupShape shape)
{
    if (gestureInProgress())
        return;
    deselect();
    assignPickupShape(shape);
    setTool(PaintTool::select);
}

// ---- Pointer gestures of the select tool ----------------------------------------

void EditorModel::selectionPress(PixelPoint point)
{
    // What a cancel brings back.
    setSelectionBeforeDrag(m_selection);
    setSelecting(true);
    setOrigin(point);
    setOldSelectionOutline(m_selectionOutline);
    setOldSelectionMask(m_selectionMask);
    setSelectionOutline(
        m_pickupShape == BrushPickupShape::freeform ? std::vector { point } : std::vector<PixelPoint> {});
    setSelectionMask(std::nullopt);
    setSelectionMin(point);
    setSelectionMax(point);
    setSelection(selectionRegion(m_document, point, point));
    incrementRevision();
}

void EditorModel::selectionMove(PixelPoint point)
{
    if (m_pickupShape == BrushPickupShape::freeform) {
        if (m_selectionOutline.empty() || m_selectionOutline.back() != point) {
            // In place: a long lasso is not copied at every move.
            m_selectionOutline.push_back(point);
            emit changed(Field::selectionOutline);
        }
        setSelectionMin({ std::min(m_selectionMin.x, point.x), std::min(m_selectionMin.y, point.y) });
        setSelectionMax({ std::max(m_selectionMax.x, point.x), std::max(m_selectionMax.y, point.y) });
        setSelection(selectionRegion(m_document, m_selectionMin, m_selectionMax));
    } else {
        setSelection(selectionRegion(m_document, m_origin, point));
    }
    incrementRevision();
}

void EditorModel::selectionEnd(bool cancelled)
{
    if (cancelled) {
        setSelection(m_selectionBeforeDrag);
        setSelectionOutline(m_oldSelectionOutline);
        setSelectionMask(m_oldSelectionMask);
    } else if (m_pickupShape == BrushPickupShape::freeform && m_selection) {
        setSelectionMask(BrushPickupMask::pixels(m_selectionOutline, *m_selection));
    }
    setOldSelectionOutline({});
    setOldSelectionMask(std::nullopt);
    setSelecting(false);
    setSelectionBeforeDrag(std::nullopt);
    incrementRevision();
    finishGestureState();
}

} // namespace pixmoor
