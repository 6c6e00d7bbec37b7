// Painting a set of pixels: the common end of the flood fill and filled shapes.
#include "document/PixelDocument.hpp"

#include "document/FillSettings.hpp"
#include "document/PaintSettings.hpp"
#include "document/PixelWriter.hpp"

#include <algorithm>

namespace pixmoor {

void PixelDocument::fillPixels(
    std::span<const PixelPoint> points, const PaintSettings& settings, const FillSettings& fill)
{
    (void)fill; // every style is painted solid for now
    std::vector<PixelPoint> kept;
    kept.reserve(points.size());
    for (const PixelPoint& p : points)
        if (contains(p))
            kept.push_back(p);
    if (kept.empty())
        return;
    std::ranges::stable_sort(kept, [](PixelPoint a, PixelPoint b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });

    // Each pixel is painted as paint() would paint it with a one-pixel plain
    // brush in the "colour" mode: a write of the pixel and its symmetry copies.
    // Painting them through one writer detaches the frame once for the whole fill.
    PaintSettings pixelSettings = settings;
    pixelSettings.brushSize = 1;
    pixelSettings.customBrush.reset();
    pixelSettings.stampSpacing = 1;
    pixelSettings.paintMode = BrushPaintMode::colour;
    PixelWriter writer(*this, pixelSettings);
    for (const PixelPoint& p : kept)
        writer.write(p.x, p.y);
}

} // namespace pixmoor
