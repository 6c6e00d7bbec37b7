#include "editor/EditorModel.hpp"

namespace pixmoor {

// The committed drawing helpers, the panel's draft of them, and the
// straight-drawing constraint that every non-placement move passes through.

namespace {

// The attribute modes show and snap to their 8-pixel attribute cells.
bool showsAttributeGrid(const PixelDocument& document)
{
    return document.mode().usesAttributes();
}

} // namespace

DrawingConstraint EditorModel::constraintForGesture(bool shiftHeld) const
{
    // Shift adds octants on top of a free setting and changes no other setting.
    if (shiftHeld && m_drawingHelpers.constraint == DrawingConstraint::free)
        return DrawingConstraint::octants;
    return m_drawingHelpers.constraint;
}

bool EditorModel::usesLockedDirection() const
{
    switch (m_tool) {
    case PaintTool::dotted:
    case PaintTool::pencil:
    case PaintTool::freehandShape:
    case PaintTool::airbrush:
    case PaintTool::eraser: return true;
    default: return false;
    }
}

PixelPoint EditorModel::constrainedPoint(PixelPoint point, bool constrain)
{
    const DrawingConstraint constraint = constraintForGesture(constrain);
    if (constraint != m_gestureConstraint) {
        // Shift went down or up mid-gesture: a freehand stroke goes on straight from where it is.
        setGestureConstraint(constraint);
        setLockedDirection(std::nullopt);
        if (usesLockedDirection())
            setConstraintAnchor(m_helperPrevious);
    }
    const CanvasFormat& format = m_document.format;
    switch (m_tool) {
    case PaintTool::rectangle:
    case PaintTool::ellipse:
        if (m_drawingHelpers.squareShapes || constrain)
            return m_drawingHelpers.square(point, m_origin, format);
        return point;
    case PaintTool::select:
    case PaintTool::stamp:
    case PaintTool::text:
    case PaintTool::fill: return point;
    case PaintTool::curve:
        // A curve is held straight only while its end points are placed.
        if (m_pathDraft && !m_pathDraft->needsCurveEndpoints())
            return point;
        break;
    default: break;
    }
    const std::optional<ConstraintDirection> found
        = m_drawingHelpers.direction(m_constraintAnchor, point, format, constraint);
    const bool locks = usesLockedDirection();
    // The first decisive movement locks a freehand stroke's direction.
    if (locks && !m_lockedDirection)
        setLockedDirection(found);
    return m_drawingHelpers.constrained(point, m_constraintAnchor, locks ? m_lockedDirection : found, format);
}

void EditorModel::finishGestureState()
{
    setLockedDirection(std::nullopt);
    setGestureConstraint(DrawingConstraint::free);
    setGestureAntialias(std::nullopt);
}

void EditorModel::openDrawingHelpers()
{
    if (gestureInProgress())
        return;
    closePanels();
    setHelpersDraft(m_drawingHelpers);
    incrementRevision();
}

void EditorModel::applyHelpersDraft()
{
    if (!m_helpersDraft)
        return;
    // An invalid grid keeps the panel open.
    if (!m_helpersDraft->isValid(m_document.format) || gestureInProgress())
        return;
    setDrawingHelpers(*m_helpersDraft);
    setHelpersDraft(std::nullopt);
    optionsChanged();
}

void EditorModel::cancelHelpersDraft()
{
    setHelpersDraft(std::nullopt);
    incrementRevision();
}

bool EditorModel::showGrid() const
{
    const DrawingGrid& grid = shownGrid();
    return showsAttributeGrid(m_document) ? grid.showAttributes : grid.showCustom;
}

bool EditorModel::showPixelGrid() const
{
    return shownGrid().showPixels;
}

int64_t EditorModel::gridCellWidth() const
{
    if (showsAttributeGrid(m_document))
        return 8;
    return shownGrid().spacingX;
}

DrawingGrid& EditorModel::shownGrid()
{
    return m_helpersDraft ? m_helpersDraft->grid : m_drawingHelpers.grid;
}

const DrawingGrid& EditorModel::shownGrid() const
{
    return m_helpersDraft ? m_helpersDraft->grid : m_drawingHelpers.grid;
}

void EditorModel::gridEdited()
{
    // Observers are told whether or not the value changed; the draft's change
    // waits for Apply, the committed one is stored with the part at once.
    if (m_helpersDraft) {
        emit changed(Field::helpersDraft);
        incrementRevision();
    } else {
        emit changed(Field::drawingHelpers);
        optionsChanged();
    }
}

void EditorModel::setShowGrid(bool show)
{
    DrawingGrid& grid = shownGrid();
    (showsAttributeGrid(m_document) ? grid.showAttributes : grid.showCustom) = show;
    gridEdited();
}

void EditorModel::setShowPixelGrid(bool show)
{
    shownGrid().showPixels = show;
    gridEdited();
}

} // namespace pixmoor
