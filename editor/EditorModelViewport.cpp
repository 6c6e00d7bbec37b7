#include "editor/EditorModel.hpp"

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

// TODO: these zoom stops move to the core's canvas zoom policy when the canvas
// viewport value is built; until then the model keeps the part of it it needs.
constexpr std::array<double, 17> zoomSteps { 0.125, 0.25, 0.5, 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128 };

// The canvas zoom stops of a format, ascending: the fixed steps (for half-width
// pixels only those below 1 and the even ones) and the fit scale.
std::vector<double> canvasZoomSteps(const CanvasFormat& format, double fit)
{
    const bool halfWidth = format.pixelAspect() == 0.5;
    std::vector<double> steps;
    for (double step : zoomSteps)
        if (!halfWidth || step < 1 || std::fmod(step, 2) == 0)
            steps.push_back(step);
    // The view reports the fit; one that is no scale at all is left out (sorting needs numbers).
    if (std::isfinite(fit) && fit > 0)
        steps.push_back(fit);
    std::ranges::sort(steps);
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    return steps;
}

// The next stop in or out from `current`; a scale a hair off a stop does not step to that same stop.
std::optional<double> zoomStep(const std::vector<double>& steps, double current, bool in)
{
    if (in) {
        const auto next = std::ranges::find_if(steps, [&](double step) { return step > current * 1.0001; });
        return next == steps.end() ? std::nullopt : std::optional(*next);
    }
    const auto previous
        = std::ranges::find_if(steps.rbegin(), steps.rend(), [&](double step) { return step < current * 0.9999; });
    return previous == steps.rend() ? std::nullopt : std::optional(*previous);
}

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
    return zoomStep(canvasZoomSteps(m_document.format, m_canvasFit), current, in);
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
