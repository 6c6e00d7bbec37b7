#include "editor/StrokePath.hpp"

#include "paint/Painting.hpp"

#include <algorithm>

namespace pixmoor {

std::vector<PixelPoint> StrokePath::points(PixelPoint to, int64_t spacing)
{
    if (!m_previous) {
        m_previous = to;
        return { to };
    }
    const int64_t step = std::max<int64_t>(spacing, 1);
    std::vector<PixelPoint> result;
    // The walk at spacing 1 holds every pixel of the line, its start first.
    const std::vector<PixelPoint> walk = linePoints(*m_previous, to, 1);
    for (size_t i = 1; i < walk.size(); ++i) {
        if (++m_travelled >= step) {
            result.push_back(walk[i]);
            m_travelled = 0;
        }
    }
    m_previous = to;
    return result;
}

} // namespace pixmoor
