// Point painting: the painting entry, pixel writes, lines, clearing and the
// eyedropper.
#include "paint/Painting.hpp"

#include "paint/PaintSettings.hpp"
#include "paint/PaintingHooks.hpp"
#include "paint/PixelWriter.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace pixmoor {

namespace {

// The integer line walk from `from` to `to` in every octant: calls step(point)
// for each point after the start, the end point last.
template <typename Step> void walkLine(PixelPoint from, PixelPoint to, Step step)
{
    const int64_t dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
    const int64_t sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
    int64_t err = dx - dy;
    PixelPoint p = from;
    while (p != to) {
        const int64_t e2 = 2 * err;
        if (e2 >= -dy) {
            err -= dy;
            p.x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            p.y += sy;
        }
        step(p);
    }
}

} // namespace

// ---- The painting entry -----------------------------------------------------

void paint(PixelDocument& document, PixelPoint point, const PaintSettings& settings, int64_t phase,
    std::optional<PixelPoint> from)
{
    if (isFarFromCanvas(point))
        return;
    // The specialised painters in their fixed order; the eraser skips them all.
    if (!settings.erasing) {
        if (settings.perspective.enabled && settings.customBrush
            && painting_hooks::paintPerspectiveStamp(document, point, settings, phase, from))
            return;
        if (settings.paintMode.isPixelEffect() && painting_hooks::paintPixelEffect(document, point, settings, from))
            return;
        if (settings.customBrush && painting_hooks::paintCustomBrush(document, point, settings, phase))
            return;
    }

    // The plain brush.
    const std::span<const PixelPoint> footprint = settings.footprint();
    if (!settings.erasing && settings.paintMode == BrushPaintMode::shade) {
        // Shading reads the colours it changes, so the whole stamp with all its
        // symmetry copies is gathered first and every colour moves once.
        std::vector<PixelPoint> pixels;
        SymmetryCopier(settings.symmetry, document.format).appendStampPixels(point, footprint, pixels);
        shadePixels(document, pixels, settings);
        return;
    }

    const bool cycles = settings.paintMode == BrushPaintMode::cycle || settings.paintMode == BrushPaintMode::multiCycle;
    if (!settings.erasing && cycles) {
        // One colour for the whole stamp: the settings' colour stepped `phase`
        // places along its ramp (not the previous stamp's colour stepped once).
        PaintSettings cycled = settings;
        if (!document.format.mode.usesAttributes())
            cycled.index = settings.cycled(settings.index, phase, document.format.mode.colourCount());
        else if (settings.drawsPaper())
            cycled.paper = settings.cycled(settings.paper, phase, 8);
        else
            cycled.ink = settings.cycled(settings.ink, phase, 8);
        PixelWriter(document, cycled).writeStamp(point, footprint);
        return;
    }

    PixelWriter(document, settings).writeStamp(point, footprint);
}

void writePixel(PixelDocument& document, int64_t x, int64_t y, const PaintSettings& settings)
{
    if (isFarFromCanvas({ x, y }))
        return;
    PixelWriter(document, settings).write(x, y);
}

void shadePixels(PixelDocument& document, std::span<const PixelPoint> points, const PaintSettings& settings)
{
    // Every colour is shaded from its value before the call and at most once,
    // so the order of the list does not change the result: positions are
    // sorted and repeats dropped instead of keeping a visited set.
    const int64_t w = document.format.width, h = document.format.height;
    std::vector<int64_t> positions;
    positions.reserve(points.size());
    for (const PixelPoint& p : points)
        if (document.contains(p))
            positions.push_back(p.y * w + p.x);
    if (positions.empty() || document.frame().pixels.size() != size_t(w * h))
        return;
    std::ranges::sort(positions);
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());

    const TargetMode mode = document.format.mode;
    if (!mode.usesAttributes()) {
        const int64_t limit = mode.colourCount();
        // Reads go through colourIndex (the palette bank of nibble modes), so
        // all new values are worked out before the buffer is written.
        const auto steps = settings.shadedColours(settings.index, limit);
        std::vector<uint8_t> shaded(positions.size());
        for (size_t i = 0; i < positions.size(); ++i) {
            const uint8_t colour = document.colourIndex({ positions[i] % w, positions[i] / w });
            shaded[i] = document.storedColourIndex(steps[colour]);
        }
        uint8_t* pixels = document.frame().pixels.mutableData();
        for (size_t i = 0; i < positions.size(); ++i)
            pixels[positions[i]] = shaded[i];
        return;
    }

    // Attribute modes: the pixel's kind (ink 1, paper 0) picks the cell field,
    // and each (cell, field) pair moves once. Pixel bits, BRIGHT and FLASH stay.
    const uint8_t* pixels = document.frame().pixels.data();
    std::vector<int64_t> fields; // cell × 2 + (1 for INK, 0 for PAPER)
    fields.reserve(positions.size());
    for (int64_t position : positions) {
        const bool ink = pixels[position] != 0;
        if (ink ? settings.writeInk : settings.writePaper)
            fields.push_back(document.format.cellIndex({ position % w, position / w }) * 2 + (ink ? 1 : 0));
    }
    if (fields.empty() || document.frame().attributes.size() < size_t(document.format.cellCount()))
        return;
    std::ranges::sort(fields);
    fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
    const auto steps = settings.shadedColours(settings.drawsPaper() ? settings.paper : settings.ink, 8);
    uint8_t* cells = document.frame().attributes.mutableData();
    for (int64_t field : fields) {
        uint8_t& cell = cells[field / 2];
        if (field % 2 == 1)
            cell = uint8_t((cell & ~0x07) | steps[cell & 7]);
        else
            cell = uint8_t((cell & ~0x38) | (steps[(cell >> 3) & 7] << 3));
    }
}

// ---- Lines and outlines -------------------------------------------------------

std::vector<PixelPoint> linePoints(PixelPoint from, PixelPoint to, int64_t spacing)
{
    const int64_t every = std::max<int64_t>(spacing, 1);
    std::vector<PixelPoint> points { from };
    if (isBeyondWalkLimit(from) || isBeyondWalkLimit(to))
        return points;
    int64_t step = 0;
    walkLine(from, to, [&](PixelPoint p) {
        if (++step % every == 0)
            points.push_back(p);
    });
    return points;
}

void line(PixelDocument& document, PixelPoint from, PixelPoint to, const PaintSettings& settings)
{
    if (isBeyondWalkLimit(from) || isBeyondWalkLimit(to))
        return;
    const std::vector<PixelPoint> points = linePoints(from, to, settings.stampSpacing);
    const std::array<PixelPoint, 2> path { from, to };
    if (painting_hooks::paintAntialiasedStroke(document, path, false, points, settings))
        return;
    for (size_t k = 0; k < points.size(); ++k)
        paint(document, points[k], settings, int64_t(k), k == 0 ? std::nullopt : std::optional(points[k - 1]));
}

void rectangle(PixelDocument& document, PixelPoint from, PixelPoint to, const PaintSettings& settings)
{
    const std::array<PixelPoint, 4> corners { from, PixelPoint { to.x, from.y }, to, PixelPoint { from.x, to.y } };
    polyline(document, corners, true, settings);
}

void polyline(PixelDocument& document, std::span<const PixelPoint> points, bool closed, const PaintSettings& settings)
{
    if (points.empty())
        return;
    if (std::ranges::any_of(points, isBeyondWalkLimit))
        return;
    std::vector<PixelPoint> vertices(points.begin(), points.end());
    if (closed)
        vertices.push_back(points.front());

    // One spacing counter for the whole outline, so dashes run on round corners.
    const int64_t every = std::max<int64_t>(settings.stampSpacing, 1);
    std::vector<PixelPoint> taken { vertices.front() };
    int64_t counter = 0;
    for (size_t v = 1; v < vertices.size(); ++v) {
        const bool closing = closed && v + 1 == vertices.size();
        walkLine(vertices[v - 1], vertices[v], [&](PixelPoint p) {
            if (++counter < every)
                return;
            counter = 0;
            if (!(closing && p == vertices.front()))
                taken.push_back(p);
        });
    }

    if (painting_hooks::paintAntialiasedStroke(document, points, closed, taken, settings))
        return;
    for (size_t k = 0; k < taken.size(); ++k)
        paint(document, taken[k], settings, int64_t(k), k == 0 ? std::nullopt : std::optional(taken[k - 1]));
}

// ---- Clearing and sampling ----------------------------------------------------

void clear(PixelDocument& document)
{
    Frame& f = document.frame();
    f.pixels.assign(size_t(document.format.width * document.format.height), 0);
    switch (document.format.mode.cellData()) {
    case TargetMode::CellData::paletteOffset: f.attributes.assign(size_t(document.format.cellCount()), 0); break;
    case TargetMode::CellData::attribute: f.attributes.assign(size_t(document.format.cellCount()), 7); break;
    case TargetMode::CellData::none: f.attributes = Frame::fillerCells(); break;
    }
}

std::optional<PaintSettings> sampledSettings(
    const PixelDocument& document, PixelPoint at, const PaintSettings& preserving)
{
    if (!document.contains(at))
        return std::nullopt;
    PaintSettings sampled = preserving;
    if (!document.format.mode.usesAttributes()) {
        sampled.index = document.colourIndex(at);
        return sampled;
    }
    const uint8_t cell = document.attributes()[size_t(document.format.cellIndex(at))];
    sampled.ink = cell & 7;
    sampled.paper = (cell >> 3) & 7;
    sampled.bright = (cell & 0x40) != 0;
    sampled.paperBit = document.pixels()[size_t(at.y * document.format.width + at.x)] == 0;
    return sampled;
}

} // namespace pixmoor
