#include "editor/EditorModel.hpp"

#include "editor/AntialiasPreference.hpp"

namespace pixmoor {

// The current tool and the values every gesture asks for. The eraser toggle is a
// pair (previousTool and the eraser); the colour picker is one-shot: it returns
// to toolBeforeSampling after one gesture or when chosen again.

void EditorModel::selectTool(PaintTool tool)
{
    if (gestureInProgress())
        return;
    closePanels();
    dropProvisionalObjects();
    if (tool != PaintTool::select) {
        setSelection(std::nullopt);
        setSelectionOutline({});
        setSelectionMask(std::nullopt);
        incrementRevision();
        if (tool == PaintTool::eraser) {
            toggleEraser();
            return;
        }
        if (tool == PaintTool::sample) {
            if (m_tool == PaintTool::sample) {
                setTool(m_toolBeforeSampling);
            } else {
                setToolBeforeSampling(m_tool);
                setTool(PaintTool::sample);
            }
            return;
        }
    }
    setTool(tool);
    setPreviousTool(tool);
}

void EditorModel::closePanels()
{
    cancelBrushGeometry();
    cancelPerspective();
    cancelReplacement();
    cancelHelpersDraft();
}

void EditorModel::dropProvisionalObjects()
{
    dropFloatingPlacement();
    discardPathDraft();
    discardPendingText();
}

void EditorModel::toggleEraser()
{
    if (gestureInProgress())
        return;
    deselect();
    if (m_tool == PaintTool::eraser) {
        setTool(m_previousTool);
    } else {
        setPreviousTool(m_tool);
        setTool(PaintTool::eraser);
    }
}

void EditorModel::toggleSymmetry()
{
    PaintSettings settings = m_settings;
    if (settings.symmetry.mode != SymmetryMode::off) {
        setLastSymmetryMode(settings.symmetry.mode);
        settings.symmetry.mode = SymmetryMode::off;
    } else {
        settings.symmetry.mode = m_lastSymmetryMode;
    }
    setSettings(std::move(settings));
    incrementRevision();
}

void EditorModel::setSymmetryMode(SymmetryMode mode)
{
    // Off is never remembered: switching symmetry back on needs a mode.
    if (mode != SymmetryMode::off)
        setLastSymmetryMode(mode);
    PaintSettings settings = m_settings;
    settings.symmetry.mode = mode;
    setSettings(std::move(settings));
    incrementRevision();
}

void EditorModel::resetSymmetryCentre()
{
    // Two changes, as the symmetry options make them: first x, then y.
    PaintSettings settings = m_settings;
    settings.symmetry.centreX = std::nullopt;
    setSettings(settings);
    settings.symmetry.centreY = std::nullopt;
    setSettings(std::move(settings));
    incrementRevision();
}

void EditorModel::removeLastPathVertex()
{
    if (m_pathDraft) {
        PathDraft draft = *m_pathDraft;
        draft.removeLastVertex();
        setPathDraft(std::move(draft));
    }
    incrementRevision();
}

int64_t EditorModel::stampSpacing() const
{
    return m_tool == PaintTool::dotted ? m_dottedSpacing : m_settings.stampSpacing;
}

void EditorModel::setStampSpacing(int64_t spacing)
{
    // Not clamped: spacings below 2 stamp at every pixel.
    if (m_tool == PaintTool::dotted) {
        setDottedSpacing(spacing);
    } else {
        PaintSettings settings = m_settings;
        settings.stampSpacing = spacing;
        setSettings(std::move(settings));
    }
    incrementRevision();
}

bool EditorModel::gestureInProgress() const
{
    // An open path draft between presses is no gesture; dragging one of its points is.
    return m_baseline || m_samplingSettings || m_selecting || (m_pathDraft && m_pathDraft->drawing) || m_textDragOrigin
        || m_pasteDragOrigin;
}

uint8_t EditorModel::foregroundColour() const
{
    return m_document.mode().usesAttributes() ? m_settings.ink : m_settings.index;
}

uint8_t EditorModel::backgroundColour() const
{
    return m_document.mode().usesAttributes() ? m_settings.paper : m_fillOptions.backgroundIndex;
}

PaintSettings EditorModel::effectiveSettings() const
{
    PaintSettings settings = m_settings;
    settings.antialias = m_gestureAntialias.value_or(m_antialiasPreference->level());
    settings.erasing = m_tool == PaintTool::eraser;
    const bool paletteMode = !m_document.mode().usesAttributes();
    if (paletteMode)
        settings.eraseIndex = backgroundColour();
    // The secondary button paints with the background colour, and so does the
    // primary one while drawing with the background; both together cancel out.
    const bool background = m_secondaryButton != m_drawWithBackground;
    settings.paperBit = background;
    if (background && paletteMode)
        settings.index = backgroundColour();
    settings.customBrush = activeCustomBrush();
    if (m_perspectiveDraft)
        settings.perspective = *m_perspectiveDraft;
    settings.stampSpacing = stampSpacing();
    settings.brushSize = m_settings.brushSizeAtPressure(m_pressure);
    return settings;
}

} // namespace pixmoor
