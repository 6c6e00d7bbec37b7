#include "paint/BrushPath.hpp"

#include "paint/Painting.hpp"

#include <algorithm>

namespace pixmoor {

std::vector<PixelPoint> BrushPath::points(PixelPoint to, int64_t spacing)
{
    if (!m_previous) {
        m_previous = to;
        return { to };
    }
    const int64_t every = std::max<int64_t>(spacing, 1);
    // The walk itself, every point kept; its start is the previous position.
    const std::vector<PixelPoint> walk = linePoints(*m_previous, to, 1);
    std::vector<PixelPoint> stamps;
    for (size_t k = 1; k < walk.size(); ++k) {
        if (++m_travelled >= every) {
            stamps.push_back(walk[k]);
            m_travelled = 0;
        }
    }
    m_previous = to;
    return stamps;
}

} // namespace pixmoor
