#include "editor/EditorModel.hpp"

#include "document/CanvasViewport.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace pixmoor {

// The view state that outlives the canvas view: the canvas zoom (none: fitted
// to the window at canvasFit, which the view reports), the split magnifier's
// scale and centre, and the counter that asks the view to fit the canvas again.

namespace {

constexpr int64_t smallestMagnifierScale = 2;
constexpr int64_t largestMagnifierScale = 32;

// Half-width pixels are magnified by even scales only, so that each stays whole.
int64_t magnifierStep(const CanvasFormat& format)
{
    return format.pixelAspect() == 0.5 ? 2 : 1;
}

} // namespace

void EditorModel::resetViewport()
{
    // Runs during gestures too. The magnifier's visibility and region stay.
    setZoomScale(std::nullopt);
    setViewportReset(m_viewportReset + 1);
    setMagnifierScale(12);
    setMagnifierCentre(PixelPoint { m_document.width() / 2, m_document.height() / 2 });
}

void EditorModel::setMagnifierCentre(int64_t x, int64_t y)
{
    if (gestureInProgress())
        return;
    setMagnifierCentre(PixelPoint { std::max(std::min(x, m_document.width() - 1), int64_t(0)),
        std::max(std::min(y, m_document.height() - 1), int64_t(0)) });
}

std::optional<double> EditorModel::canvasZoomStep(bool in) const
{
    const double current = m_zoomScale.value_or(m_canvasFit);
    const std::vector<double> steps = CanvasZoom::steps(m_document.format, m_canvasFit);
    return in ? CanvasZoom::stepAfter(current, steps) : CanvasZoom::stepBefore(current, steps);
}

void EditorModel::zoomIn()
{
    if (m_magnifierEnabled) {
        setMagnifierScale(std::min(m_magnifierScale + magnifierStep(m_document.format), largestMagnifierScale));
        return;
    }
    if (const auto scale = canvasZoomStep(true))
        setZoomScale(*scale);
}

void EditorModel::zoomOut()
{
    if (m_magnifierEnabled) {
        setMagnifierScale(std::max(m_magnifierScale - magnifierStep(m_document.format), smallestMagnifierScale));
        return;
    }
    if (const auto scale = canvasZoomStep(false))
        setZoomScale(*scale);
}

bool EditorModel::canZoomIn() const
{
    return m_magnifierEnabled ? m_magnifierScale < largestMagnifierScale : canvasZoomStep(true).has_value();
}

bool EditorModel::canZoomOut() const
{
    return m_magnifierEnabled ? m_magnifierScale > smallestMagnifierScale : canvasZoomStep(false).has_value();
}

} // namespace pixmoor
