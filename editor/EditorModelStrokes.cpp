#include "editor/EditorModel.hpp"

#include "paint/Antialiasing.hpp"
#include "paint/Painting.hpp"

namespace pixmoor {

// Brush strokes are laid down one stamp at a time: plain stamps are painted in
// place at once; the stamps of an antialiased stroke are collected and the
// whole stroke is redrawn from the baseline as one coverage mask after every
// move, so no pixel is blended twice (AntialiasedRedraw does it at the cost of
// what changed since the last move).

bool EditorModel::showsPatternPreview() const
{
    return m_document.mode().patternSize().has_value() && m_patternPreview.transforms();
}

bool EditorModel::antialiasesGesture() const
{
    if ((m_tool != PaintTool::pencil && m_tool != PaintTool::dotted) || showsPatternPreview() || !m_baseline)
        return false;
    return antialiasesStroke(m_document, effectiveSettings());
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
        // Painted beside the antialiased stroke: its next redraw starts from the whole baseline.
        m_antialiasedRedraw.forgetDocument();
        documentPainted();
    }
    setStampPhase(m_stampPhase + 1);
    setPreviousStamp(point);
}

void EditorModel::renderAntialiasedStroke()
{
    if (!antialiasesGesture())
        return;
    const PaintSettings effective = effectiveSettings();
    const bool dots = m_tool != PaintTool::pencil || effective.stampSpacing > 1;
    m_antialiasedRedraw.draw(m_document, *m_baseline, m_antialiasedStamps, dots, effective);
    documentPainted();
}

void EditorModel::sprayTick()
{
    if (m_tool != PaintTool::airbrush || !m_baseline)
        return;
    // Sprays look round on screen: next640 pixels are half as wide only with halfWidth set.
    const double aspect = m_document.format.pixelAspect();
    for (PixelPoint point : m_airbrushStroke.points(m_previous, m_sprayRadius, m_sprayDensity, aspect))
        stamp(point);
    incrementRevision();
}

} // namespace pixmoor
