#include "editor/EditorModel.hpp"

#include "editor/AntialiasPreference.hpp"
#include "paint/Fill.hpp"
#include "paint/Painting.hpp"
#include "paint/Shapes.hpp"

#include <random>

namespace pixmoor {

// One pointer gesture: a press, moves and a release or cancel. What the gesture
// is gets decided at the press and is remembered only in the fields the press
// sets (samplingSettings, pasteDragOrigin, textDragOrigin, pathDraft.drawing,
// selecting, baseline); moves and the end ask them in that fixed order.
//
// Points: the canvas passes a display pixel R; the mapped point M is the source
// pixel under the previewed pattern flips; the working point P is M snapped to
// the drawing grid and, for moves that are not placements, constrained.

namespace {

constexpr bool isPathTool(PaintTool tool)
{
    return tool == PaintTool::curve || tool == PaintTool::polygon || tool == PaintTool::freehandShape;
}

constexpr PathKind pathKind(PaintTool tool)
{
    switch (tool) {
    case PaintTool::curve: return PathKind::curve;
    case PaintTool::polygon: return PathKind::polygon;
    default: return PathKind::freehand;
    }
}

} // namespace

PixelPoint EditorModel::mappedPoint(PixelPoint display) const
{
    return showsPatternPreview() ? patternSource(m_document, display, m_patternPreview) : display;
}

PixelPoint EditorModel::snappedPoint(PixelPoint point, bool placement) const
{
    return m_drawingHelpers.grid.snapped(point, placement, false, m_document.format);
}

void EditorModel::documentPainted()
{
    // The document was painted in place: comparing it with a copy would cost a
    // pass over its pixels, and it did change.
    emit changed(Field::document);
}

void EditorModel::beginGesture(int64_t x, int64_t y, bool constrain)
{
    commitPaletteEdit();
    if (m_baseline || m_replacementDraft || m_helpersDraft || m_isPlaying)
        return;
    const PixelPoint display { x, y };
    const PixelPoint mapped = mappedPoint(display);
    setPreviousDisplay(display);
    const bool floating = hasFloatingPlacement();
    const bool placement
        = m_tool == PaintTool::select || m_tool == PaintTool::stamp || m_tool == PaintTool::text || floating;
    const PixelPoint start = m_tool == PaintTool::sample ? mapped : snappedPoint(mapped, placement);
    setConstraintAnchor(start);
    setHelperPrevious(start);
    setLockedDirection(std::nullopt);
    setGestureConstraint(constraintForGesture(constrain));

    if (m_tool == PaintTool::sample) {
        samplePress(mapped);
    } else if (floating) {
        floatingPress(mapped);
    } else if (m_tool == PaintTool::text) {
        textPress(start, mapped);
    } else if (m_tool == PaintTool::stamp) {
        stampPress(start);
    } else if (m_tool == PaintTool::select) {
        selectionPress(start);
    } else if (isPathTool(m_tool)) {
        pathDraftPress(start, constrain);
    } else {
        strokePress(start, display);
    }
}

void EditorModel::continueGesture(int64_t x, int64_t y, bool constrain)
{
    const PixelPoint display { x, y };
    const PixelPoint mapped = mappedPoint(display);
    PixelPoint point = mapped;
    if (!m_samplingSettings) {
        const bool placement = m_selecting || m_pasteDragOrigin || m_textDragOrigin || m_tool == PaintTool::stamp;
        point = snappedPoint(mapped, placement);
        if (!placement)
            point = constrainedPoint(point, constrain);
    }

    if (m_samplingSettings) {
        if (auto sampled = sampledSettings(m_document, mapped, m_settings)) {
            setSettings(std::move(*sampled));
            incrementRevision();
        }
    } else if (m_textDragOrigin) {
        textMove(mapped);
    } else if (m_pathDraft && m_pathDraft->drawing) {
        PathDraft draft = *m_pathDraft;
        draft.move(point);
        setPathDraft(std::move(draft));
        incrementRevision();
    } else if (m_pasteDragOrigin) {
        floatingMove(mapped);
    } else if (m_selecting) {
        selectionMove(point);
    } else if (m_baseline) {
        strokeMove(point, display);
    }
    setHelperPrevious(point);
    setPreviousDisplay(display);
}

void EditorModel::endGesture(bool cancelled)
{
    if (m_samplingSettings) {
        if (cancelled)
            setSettings(*m_samplingSettings);
        setSamplingSettings(std::nullopt);
        setTool(m_toolBeforeSampling);
        incrementRevision();
    } else if (m_textDragOrigin) {
        textEnd(cancelled);
        return;
    } else if (m_pathDraft && m_pathDraft->drawing) {
        PathDraft draft = *m_pathDraft;
        draft.finish(cancelled);
        setPathDraft(std::move(draft));
        incrementRevision();
    } else if (m_pasteDragOrigin) {
        floatingEnd(cancelled);
        return;
    } else if (m_selecting) {
        selectionEnd(cancelled);
        return;
    } else {
        strokeEnd(cancelled);
        return;
    }
    finishGestureState();
}

void EditorModel::samplePress(PixelPoint point)
{
    if (m_samplingSettings)
        return;
    auto sampled = sampledSettings(m_document, point, m_settings);
    if (!sampled)
        return;
    setSamplingSettings(m_settings);
    setSettings(std::move(*sampled));
    incrementRevision();
}

void EditorModel::strokePress(PixelPoint point, PixelPoint display)
{
    setSelection(std::nullopt);
    setBaseline(m_document);
    setOrigin(point);
    setPrevious(point);
    setStampPhase(0);
    setPreviousStamp(std::nullopt);
    setAntialiasedStamps({});
    m_antialiasedRedraw.reset();
    // The whole stroke keeps the level of the press.
    setGestureAntialias(m_antialiasPreference->level());
    const PaintSettings effective = effectiveSettings();
    m_brushPath = BrushPath();
    m_brushPath.points(showsPatternPreview() ? display : point, effective.stampSpacing);

    if (m_tool == PaintTool::fill) {
        fill(m_document, point, effective, m_fillOptions);
        documentPainted();
    } else if (m_tool == PaintTool::airbrush) {
        // Sprays differ from stroke to stroke; within one they follow from the seed.
        std::random_device random;
        m_airbrushStroke.state = (uint64_t(random()) << 32) ^ uint64_t(random());
        sprayTick();
    } else {
        stamp(point);
        renderAntialiasedStroke();
    }
    incrementRevision();
}

void EditorModel::strokeMove(PixelPoint point, PixelPoint display)
{
    PaintSettings effective = effectiveSettings();
    switch (m_tool) {
    case PaintTool::dotted:
    case PaintTool::pencil:
        if (!showsPatternPreview()) {
            for (PixelPoint q : m_brushPath.points(point, effective.stampSpacing))
                stamp(q);
            renderAntialiasedStroke();
        } else {
            // The path runs in display pixels, so a stroke looks continuous on
            // the flipped preview; each stamp lands on its source pixel.
            for (PixelPoint q : m_brushPath.points(display, effective.stampSpacing))
                stamp(patternSource(m_document, q, m_patternPreview));
        }
        break;
    case PaintTool::eraser:
        // Every pixel of the segment is erased, whatever the stamp spacing.
        effective.stampSpacing = 1;
        if (!showsPatternPreview()) {
            line(m_document, m_previous, point, effective);
        } else {
            BrushPath path;
            path.points(m_previousDisplay, 1);
            for (PixelPoint q : path.points(display, 1))
                paint(m_document, patternSource(m_document, q, m_patternPreview), effective, 0, std::nullopt);
        }
        documentPainted();
        break;
    case PaintTool::line:
    case PaintTool::rectangle:
    case PaintTool::circle:
    case PaintTool::ellipse: shapeMove(point); break;
    default:
        // The fill happened at the press; the airbrush sprays from the canvas's timer.
        break;
    }
    setPrevious(point);
    incrementRevision();
}

void EditorModel::shapeMove(PixelPoint point)
{
    // The outline of the previous move (and the press's stamp) disappears.
    m_document = *m_baseline;
    const PaintSettings effective = effectiveSettings();
    switch (m_tool) {
    case PaintTool::line: line(m_document, m_origin, point, effective); break;
    case PaintTool::rectangle:
        if (m_filledShapes)
            filledRectangle(m_document, m_origin, point, effective, m_fillOptions);
        else
            rectangle(m_document, m_origin, point, effective);
        break;
    case PaintTool::circle: circle(m_document, m_origin, point, m_filledShapes, effective, m_fillOptions); break;
    case PaintTool::ellipse: ellipse(m_document, m_origin, point, m_filledShapes, effective, m_fillOptions); break;
    default: break;
    }
    documentPainted();
}

void EditorModel::strokeEnd(bool cancelled)
{
    if (!m_baseline) {
        finishGestureState();
        return;
    }
    if (!cancelled) {
        // One undo step for the whole stroke, and none when it changed nothing.
        recordUndo(*m_baseline);
    } else {
        m_document = *m_baseline;
        documentPainted();
    }
    setBaseline(std::nullopt);
    m_antialiasedRedraw.reset();
    incrementRevision();
    finishGestureState();
}

void EditorModel::pathDraftPress(PixelPoint point, bool constrain)
{
    setSelection(std::nullopt);
    PathDraft draft = m_pathDraft.value_or(PathDraft(pathKind(m_tool)));
    PixelPoint press = point;
    // A new polygon corner is constrained relative to the corner before it.
    if (draft.kind == PathKind::polygon && !draft.vertices.empty()) {
        setConstraintAnchor(draft.vertices.back());
        press = constrainedPoint(point, constrain);
    }
    setOrigin(press);
    setHelperPrevious(press);
    draft.begin(press);
    setPathDraft(std::move(draft));
    incrementRevision();
}

} // namespace pixmoor
