#include "editor/EditorModel.hpp"

#include "paint/Painting.hpp"

namespace pixmoor {

// Brush strokes are laid down one stamp at a time: plain stamps are painted in
// place at once; the stamps of an antialiased stroke are collected and the
// whole stroke is redrawn from the baseline as one coverage mask after every
// move, so no pixel is blended twice.

bool EditorModel::showsPatternPreview() const
{
    return m_document.mode().patternSize().has_value() && m_patternPreview.transforms();
}

bool EditorModel::antialiasesGesture() const
{
    if ((m_tool != PaintTool::pencil && m_tool != PaintTool::dotted) || showsPatternPreview() || !m_baseline)
        return false;
    // TODO: true when the painting core antialiases a stroke with the effective
    // settings, once coverage masks are built there; until then every stroke is
    // painted stamp by stamp.
    return false;
}

void EditorModel::stamp(PixelPoint point)
{
    // Both read now, so pressure and colour changes take effect at the next stamp.
    const bool collect = antialiasesGesture();
    const PaintSettings effective = effectiveSettings();
    if (collect) {
        m_antialiasedStamps.push_back({ point, effective.brushSize });
        emit changed(Field::antialiasedStamps);
    } else {
        paint(m_document, point, effective, m_stampPhase, m_previousStamp);
        documentPainted();
    }
    setStampPhase(m_stampPhase + 1);
    setPreviousStamp(point);
}

void EditorModel::renderAntialiasedStroke()
{
    if (!antialiasesGesture())
        return;
    // TODO: redraw the collected stamps from the baseline through a coverage
    // mask (pencil paths simplified) once the painting core has coverage masks.
}

void EditorModel::sprayTick()
{
    if (m_tool != PaintTool::airbrush || !m_baseline)
        return;
    // Sprays look round on screen: next640 pixels are half as wide only with halfWidth set.
    const TargetMode mode = m_document.mode();
    const double aspect = mode == TargetMode::next640 ? (m_document.format.halfWidth ? 0.5 : 1.0) : mode.pixelAspect();
    for (PixelPoint point : m_airbrushStroke.points(m_previous, m_sprayRadius, m_sprayDensity, aspect))
        stamp(point);
    incrementRevision();
}

} // namespace pixmoor
