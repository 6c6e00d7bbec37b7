#include "editor/EditorModel.hpp"

namespace pixmoor {

void EditorModel::resetViewport()
{
    // Runs during gestures too. The magnifier's visibility and region stay.
    setZoomScale(std::nullopt);
    setViewportReset(m_viewportReset + 1);
    setMagnifierScale(12);
    setMagnifierCentre(PixelPoint { m_document.width() / 2, m_document.height() / 2 });
}

} // namespace pixmoor
