// Flood fill, and painting a set of pixels: the common end of the flood fill and
// filled shapes.
#include "paint/Fill.hpp"

#include "paint/FillSettings.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/PixelWriter.hpp"

#include <algorithm>

namespace pixmoor {

std::vector<PixelPoint> floodRegion(const PixelDocument& document, PixelPoint at)
{
    if (!document.contains(at))
        return {};
    const int64_t w = document.format.width, h = document.format.height;
    const SharedBytes& pixels = document.frame().pixels;
    if (pixels.size() != size_t(w * h))
        return {};
    // The stored byte decides: ink or paper bit in the attribute modes, the
    // nibble (whatever the palette offset) in the 4-bit modes.
    const uint8_t target = pixels[size_t(at.y * w + at.x)];
    std::vector<uint8_t> visited(size_t(w * h), 0);
    std::vector<int64_t> queue;
    std::vector<PixelPoint> region;
    queue.push_back(at.y * w + at.x);
    visited[size_t(queue.front())] = 1;
    auto enqueue = [&](int64_t position) {
        if (!visited[size_t(position)]) {
            visited[size_t(position)] = 1;
            queue.push_back(position);
        }
    };
    for (size_t head = 0; head < queue.size(); ++head) {
        const int64_t position = queue[head];
        if (pixels[size_t(position)] != target)
            continue;
        const int64_t x = position % w, y = position / w;
        region.push_back({ x, y });
        if (x > 0)
            enqueue(position - 1);
        if (x + 1 < w)
            enqueue(position + 1);
        if (y > 0)
            enqueue(position - w);
        if (y + 1 < h)
            enqueue(position + w);
    }
    return region;
}

void fill(PixelDocument& document, PixelPoint at, const PaintSettings& settings, const FillSettings& fill)
{
    const std::vector<PixelPoint> region = floodRegion(document, at);
    if (!region.empty())
        fillPixels(document, region, settings, fill);
}

void fillPixels(PixelDocument& document, std::span<const PixelPoint> points, const PaintSettings& settings,
    const FillSettings& fill)
{
    (void)fill; // every style is painted solid for now
    std::vector<PixelPoint> kept;
    kept.reserve(points.size());
    for (const PixelPoint& p : points)
        if (document.contains(p))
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
    PixelWriter writer(document, pixelSettings);
    for (const PixelPoint& p : kept)
        writer.write(p.x, p.y);
}

} // namespace pixmoor
