/*
 * Builds a curve, polygon or traced outline from pointer drags and draws it. A drag starts with
 * begin(), which saves the path as it stands, goes on with move() and ends in finish(), which
 * keeps the new path or puts the saved one back. The drawing flag gates these steps, so a second
 * start or a stray move changes nothing. Rendering works from the current state, even in the
 * middle of a drag.
 */
#include "paint/PathDraft.hpp"

#include "document/PixelDocument.hpp"
#include "paint/Shapes.hpp"

#include <algorithm>

namespace pixmoor {

bool PathDraft::canApply() const
{
    if (drawing)
        return false;
    if (kind == PathKind::curve)
        return vertices.size() == 2;
    // Three distinct points in one pass: the first, the first that differs
    // from it, and any point that differs from both.
    if (vertices.empty())
        return false;
    const PixelPoint first = vertices.front();
    const auto second = std::ranges::find_if(vertices, [&](PixelPoint p) { return p != first; });
    if (second == vertices.end())
        return false;
    // Points A, B, A, B fail here, while A, A, B, C pass with C as the third distinct point.
    return std::any_of(second, vertices.end(), [&](PixelPoint p) { return p != first && p != *second; });
}

void PathDraft::begin(PixelPoint point)
{
    if (drawing)
        return;
    oldVertices = vertices;
    oldControl = control;
    drawing = true;
    switch (kind) {
    case PathKind::curve:
        // Both ends start on the pressed point, so move() has a second one to drag.
        if (placingEndpoints)
            vertices = { point, point };
        control = point;
        break;
    case PathKind::polygon: vertices.push_back(point); break;
    case PathKind::freehand: vertices = { point }; break;
    }
}

void PathDraft::move(PixelPoint point)
{
    if (!drawing)
        return;
    switch (kind) {
    case PathKind::curve:
        if (placingEndpoints && vertices.size() == 2) {
            vertices[1] = point;
            // The midpoint, each coordinate halved towards zero.
            control = PixelPoint { (vertices[0].x + point.x) / 2, (vertices[0].y + point.y) / 2 };
        } else {
            control = point;
        }
        break;
    case PathKind::polygon:
        if (!vertices.empty())
            vertices.back() = point;
        break;
    case PathKind::freehand:
        // A pointer resting on one pixel adds no repeated points.
        if (vertices.empty() || vertices.back() != point)
            vertices.push_back(point);
        break;
    }
}

void PathDraft::finish(bool cancelled)
{
    if (!drawing)
        return;
    if (cancelled) {
        vertices = std::move(oldVertices);
        control = oldControl;
    } else if (kind == PathKind::curve) {
        // A cancelled first drag leaves this flag set, so the next drag places the end points
        // again.
        placingEndpoints = false;
    }
    drawing = false;
    oldVertices.clear();
    oldControl.reset();
}

void PathDraft::removeLastVertex()
{
    if (kind == PathKind::polygon && !drawing && !vertices.empty())
        vertices.pop_back();
}

void PathDraft::render(PixelDocument& into, bool filled, const PaintSettings& settings, const FillSettings& fill) const
{
    if (kind == PathKind::curve) {
        if (vertices.size() == 2 && control)
            curve(into, vertices[0], *control, vertices[1], settings);
        return;
    }
    // The path closes only once the drag is over and it has at least three vertices.
    polygon(into, vertices, kind == PathKind::freehand || filled, !drawing && vertices.size() > 2, settings, fill);
}

} // namespace pixmoor
