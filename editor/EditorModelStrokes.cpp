#include "editor/EditorModel.hpp"

#include "paint/Antialiasing.hpp"
#include "paint/CoverageMask.hpp"
#include "paint/Painting.hpp"

#include <algorithm>
#include <cstring>

namespace pixmoor {

// Brush strokes are laid down one stamp at a time: plain stamps are painted in
// place at once; the stamps of an antialiased stroke are collected and the
// whole stroke is redrawn from the baseline as one coverage mask after every
// move, so no pixel is blended twice.

namespace {

// A pencil path's points that lie within this distance of the line through
// their neighbours are left out.
constexpr double antialiasedPathTolerance = 0.75;

// Pixels are restored in tiles of this many pixels a side: a long stroke
// wandering over the canvas touches few of them, where its bounding box would
// take most of the canvas.
constexpr int64_t tileSide = 16;

// The region held to the canvas.
PixelRegion clipped(const PixelRegion& r, const CanvasFormat& format)
{
    const int64_t x0 = std::clamp<int64_t>(r.x, 0, format.width);
    const int64_t y0 = std::clamp<int64_t>(r.y, 0, format.height);
    const int64_t x1 = std::clamp<int64_t>(r.x + r.width, 0, format.width);
    const int64_t y1 = std::clamp<int64_t>(r.y + r.height, 0, format.height);
    return { x0, y0, x1 - x0, y1 - y0 };
}

// The canvas pixels that painting the entries may write, symmetry copies
// included, as tiles. Every copy is a mirror or a turn about the centre, which
// maps a tile into the box of its corners' copies; the margin takes the
// rounding to whole pixels and the pixels that fill a turned grid's holes.
std::vector<PixelRegion> paintedArea(
    std::span<const CoveredPixel> pixels, const PaintSettings& settings, const CanvasFormat& format)
{
    std::vector<PixelPoint> tiles;
    for (const CoveredPixel& p : pixels) {
        if (isFarFromCanvas(p.point))
            continue;
        const PixelPoint tile { p.point.x / tileSide - (p.point.x % tileSide < 0),
            p.point.y / tileSide - (p.point.y % tileSide < 0) };
        if (tiles.empty() || tiles.back() != tile)
            tiles.push_back(tile);
    }
    std::ranges::sort(tiles, [](PixelPoint a, PixelPoint b) { return std::pair(a.y, a.x) < std::pair(b.y, b.x); });
    tiles.erase(std::unique(tiles.begin(), tiles.end()), tiles.end());

    std::vector<PixelRegion> area;
    const bool mirrored = settings.symmetry.mode != SymmetryMode::off;
    const SymmetryCopier copier(settings.symmetry, format);
    std::vector<PixelPoint> copies;
    for (const PixelPoint& tile : tiles) {
        const int64_t left = tile.x * tileSide, top = tile.y * tileSide;
        if (const PixelRegion r = clipped({ left, top, tileSide, tileSide }, format); r.width > 0 && r.height > 0)
            area.push_back(r);
        if (!mirrored)
            continue;
        const int64_t right = left + tileSide - 1, bottom = top + tileSide - 1;
        copies.clear();
        for (PixelPoint corner : { PixelPoint { left, top }, PixelPoint { right, top }, PixelPoint { left, bottom },
                 PixelPoint { right, bottom } })
            copier.appendPixels(corner, copies);
        constexpr int64_t margin = 2;
        int64_t x0 = copies.front().x, x1 = x0, y0 = copies.front().y, y1 = y0;
        for (const PixelPoint& c : copies) {
            x0 = std::min(x0, c.x);
            x1 = std::max(x1, c.x);
            y0 = std::min(y0, c.y);
            y1 = std::max(y1, c.y);
        }
        if (const PixelRegion r
            = clipped({ x0 - margin, y0 - margin, x1 - x0 + 1 + 2 * margin, y1 - y0 + 1 + 2 * margin }, format);
            r.width > 0 && r.height > 0)
            area.push_back(r);
    }
    return area;
}

// Copies the area (regions inside the canvas) of the baseline's current frame
// into the document's: its pixels, and the cells it touches where the
// document's cells were written.
// False when the two do not show the same frame of the same format, and
// nothing was copied.
bool restoreArea(PixelDocument& document, const PixelDocument& baseline, std::span<const PixelRegion> area)
{
    if (document.format != baseline.format || document.currentAsset != baseline.currentAsset
        || document.assets.size() != baseline.assets.size() || document.currentFrame() != baseline.currentFrame())
        return false;
    const Frame& from = baseline.frame();
    Frame& to = document.frame();
    const int64_t width = document.format.width;
    if (from.pixels.size() != to.pixels.size() || from.attributes.size() != to.attributes.size()
        || from.pixels.size() != size_t(width * document.format.height))
        return false;
    if (area.empty())
        return true;
    if (!to.pixels.sharesStorageWith(from.pixels)) {
        uint8_t* pixels = to.pixels.mutableData();
        for (const PixelRegion& r : area)
            for (int64_t y = r.y; y < r.y + r.height; ++y) {
                const size_t at = size_t(y * width + r.x);
                std::memcpy(pixels + at, from.pixels.data() + at, size_t(r.width));
            }
    }
    if (!to.attributes.sharesStorageWith(from.attributes)) {
        const int64_t cellWidth = document.format.mode.cellWidth(), cellHeight = document.format.mode.cellHeight();
        const int64_t columns = cellWidth > 0 ? width / cellWidth : 0;
        if (cellWidth <= 0 || cellHeight <= 0
            || columns * (document.format.height / cellHeight) > int64_t(to.attributes.size())) {
            // Outside the area the cells are the baseline's too.
            to.attributes = from.attributes;
            return true;
        }
        uint8_t* cells = to.attributes.mutableData();
        for (const PixelRegion& r : area) {
            const int64_t firstColumn = r.x / cellWidth, lastColumn = (r.x + r.width - 1) / cellWidth;
            for (int64_t row = r.y / cellHeight; row <= (r.y + r.height - 1) / cellHeight; ++row) {
                const size_t at = size_t(row * columns + firstColumn);
                std::memcpy(cells + at, from.attributes.data() + at, size_t(lastColumn - firstColumn + 1));
            }
        }
    }
    return true;
}

} // namespace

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
        // Painted outside any known area: the next antialiased redraw starts from the whole baseline.
        m_antialiasedArea.reset();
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
    CoverageMask mask(effective.antialias);
    // What lies outside these bounds could paint nothing on the canvas.
    mask.clip(coverageBounds(m_document, effective));
    if (m_tool != PaintTool::pencil || effective.stampSpacing > 1) {
        // Each stamp is one dot.
        for (const AntialiasedStamp& s : m_antialiasedStamps)
            mask.addStroke(s.point, s.point, s.size, effective.roundBrush);
    } else {
        // A pencil path in runs of one brush size, each reduced to few
        // segments. A run starts at the last point of the run before it, so a
        // change of pressure leaves no gap; that joining segment takes the new size.
        std::vector<PixelPoint> run;
        for (size_t first = 0; first < m_antialiasedStamps.size();) {
            const int64_t size = m_antialiasedStamps[first].size;
            size_t end = first;
            while (end < m_antialiasedStamps.size() && m_antialiasedStamps[end].size == size)
                ++end;
            run.clear();
            for (size_t i = first > 0 ? first - 1 : 0; i < end; ++i)
                run.push_back(m_antialiasedStamps[i].point);
            const std::vector<PixelPoint> path = CoverageMask::simplified(run, antialiasedPathTolerance);
            if (path.size() == 1)
                mask.addStroke(path.front(), path.front(), size, effective.roundBrush);
            for (size_t i = 1; i < path.size(); ++i)
                mask.addStroke(path[i - 1], path[i], size, effective.roundBrush);
            first = end;
        }
    }
    const std::vector<CoveredPixel> covered = mask.covered(effective.index);

    // The whole stroke is painted afresh on the baseline, so no pixel blends
    // twice. Only the area the previous redraw painted goes back to the
    // baseline: copying the whole canvas back would cost a pass over every
    // pixel at every move.
    if (!m_antialiasedArea || !restoreArea(m_document, *m_baseline, *m_antialiasedArea))
        m_document = *m_baseline;
    m_antialiasedArea = paintedArea(covered, effective, m_document.format);
    paintCovered(m_document, covered, effective);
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
