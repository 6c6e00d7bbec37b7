#include "editor/EditorModel.hpp"

#include "paint/BrushStamp.hpp"
#include "paint/Selection.hpp"

namespace pixmoor {

// What the canvas draws and the values its overlays read, computed on every
// read from the model's fields. The provisional objects are composed with the
// operations and arguments their commits use, so what the canvas shows is what
// committing writes (the pattern flips aside, which are never written).

PixelDocument EditorModel::displayDocument() const
{
    if (m_replacementDraft && m_replacementPreview)
        return *m_replacementPreview;
    // A copy shares every frame until one of the steps below writes.
    PixelDocument shown = m_document;
    const PaintSettings effective = effectiveSettings();
    if (const auto brush = m_pendingStamp ? activeCustomBrush() : std::nullopt)
        pixmoor::stamp(shown, *brush, m_pastePosition, m_settings.symmetry, &effective, 0, m_pendingEffectSource);
    else if (m_pendingPaste)
        pixmoor::paste(shown, *m_pendingPaste, m_pastePosition);
    if (m_pendingText)
        text(shown, m_textOptions, *m_pendingText, effective);
    if (m_pathDraft)
        m_pathDraft->render(shown, m_filledShapes, effective, m_fillOptions);
    if (showsPatternPreview())
        return previewingPatterns(shown, m_patternPreview);
    return shown;
}

PerspectiveSettings EditorModel::effectivePerspective() const
{
    PerspectiveSettings perspective = m_perspectiveDraft ? *m_perspectiveDraft : m_settings.perspective;
    if (m_fillOptions.style == FillStyle::brushPerspective)
        perspective.enabled = true;
    return perspective;
}

std::optional<PixelPoint> EditorModel::airbrushCentre() const
{
    if (m_tool == PaintTool::airbrush && m_baseline)
        return m_previous;
    return std::nullopt;
}

} // namespace pixmoor
