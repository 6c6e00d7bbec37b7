#include "editor/AntialiasedRedraw.hpp"

#include "paint/Antialiasing.hpp"
#include "paint/CoverageMask.hpp"
#include "paint/Painting.hpp"

#include <algorithm>
#include <cstring>

namespace pixmoor {

namespace {

// Pixels are restored in tiles: a long stroke wandering over the canvas
// touches few of them, where its bounding box would take most of the canvas.
constexpr int64_t tileSide = coveredTileSide;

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

// Whether the two show the same frame of the same format.
bool showsSameFrame(const PixelDocument& document, const PixelDocument& baseline)
{
    return document.format == baseline.format && document.currentAsset == baseline.currentAsset
        && document.assets.size() == baseline.assets.size() && document.currentFrame() == baseline.currentFrame();
}

// Copies the area (regions inside the canvas) of the baseline's current frame
// into the document's: its pixels, and the cells it touches where the
// document's cells were written.
// False when the two do not show the same frame of the same format, and
// nothing was copied.
bool restoreArea(PixelDocument& document, const PixelDocument& baseline, std::span<const PixelRegion> area)
{
    if (!showsSameFrame(document, baseline))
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

void AntialiasedRedraw::reset()
{
    *this = AntialiasedRedraw();
}

void AntialiasedRedraw::forgetDocument()
{
    m_painted = Painted::unknown;
}

void AntialiasedRedraw::forgetSegments()
{
    m_stampCount = 0;
    m_finishedStamps = 0;
    m_finishedSegments = 0;
    m_segments.clear();
    m_runPoints.clear();
    m_reduction.forget();
}

void AntialiasedRedraw::appendRunSegments(std::span<const AntialiasedStamp> stamps, size_t first, size_t end)
{
    if (first != m_runStart || m_runPoints.empty()) {
        // A new run: its path starts at the last point of the run before it.
        m_runStart = first;
        m_runEnd = first > 0 ? first - 1 : 0;
        m_runPoints.clear();
        m_reduction.forget();
    }
    for (; m_runEnd < end; ++m_runEnd)
        m_runPoints.push_back(stamps[m_runEnd].point);
    const std::vector<PixelPoint> path = m_reduction.simplified(m_runPoints);
    const int64_t size = stamps[first].size;
    if (path.size() == 1)
        m_segments.push_back({ path.front(), path.front(), size });
    for (size_t i = 1; i < path.size(); ++i)
        m_segments.push_back({ path[i - 1], path[i], size });
}

size_t AntialiasedRedraw::collectSegments(std::span<const AntialiasedStamp> stamps, bool dots)
{
    // Stamps are only ever added during a stroke; a list that is shorter, or
    // whose first or last known stamp changed, starts over.
    if (stamps.size() < m_stampCount
        || (m_stampCount > 0 && (stamps.front() != m_firstStamp || stamps[m_stampCount - 1] != m_lastStamp)))
        forgetSegments();
    const size_t unchanged = m_finishedSegments;
    // The segments of the last run are worked out again below.
    m_segments.resize(m_finishedSegments);
    if (dots) {
        // Each stamp is one dot, final as soon as it is made.
        for (size_t i = m_finishedStamps; i < stamps.size(); ++i)
            m_segments.push_back({ stamps[i].point, stamps[i].point, stamps[i].size });
        m_finishedStamps = stamps.size();
        m_finishedSegments = m_segments.size();
    } else {
        // A run followed by a run of another size no longer changes; the last
        // one is reduced again as it grows.
        size_t first = m_finishedStamps;
        // The stamps the last call saw from there on share the last run's
        // size: only the new ones are looked at.
        size_t seen = std::max(m_stampCount, first);
        while (first < stamps.size()) {
            size_t end = std::max(first, seen);
            seen = 0;
            while (end < stamps.size() && stamps[end].size == stamps[first].size)
                ++end;
            appendRunSegments(stamps, first, end);
            if (end < stamps.size()) {
                m_finishedStamps = end;
                m_finishedSegments = m_segments.size();
            }
            first = end;
        }
    }
    m_stampCount = stamps.size();
    if (!stamps.empty()) {
        m_firstStamp = stamps.front();
        m_lastStamp = stamps.back();
    }
    return unchanged;
}

bool AntialiasedRedraw::isLastDrawn(const PixelDocument& document, const PixelDocument& baseline) const
{
    if (!showsSameFrame(document, baseline))
        return false;
    switch (m_painted) {
    case Painted::nothing: return document.frame().pixels.sharesStorageWith(baseline.frame().pixels);
    case Painted::covered: return document.frame().pixels.data() == m_drawnPixels;
    case Painted::unknown: break;
    }
    return false;
}

void AntialiasedRedraw::restore(
    PixelDocument& document, const PixelDocument& baseline, std::span<const CoveredPixel> changed)
{
    if (m_painted == Painted::nothing)
        return;
    if (m_painted == Painted::covered && m_coverage) {
        // What the last draw painted: the pixels covered now, and those whose
        // coverage just went, with their copies.
        std::vector<CoveredPixel> painted = m_coverage->mask().covered(0);
        painted.insert(painted.end(), changed.begin(), changed.end());
        if (restoreArea(document, baseline, paintedArea(painted, m_paintedWith, document.format)))
            return;
    }
    document = baseline;
}

void AntialiasedRedraw::draw(PixelDocument& document, const PixelDocument& baseline,
    std::span<const AntialiasedStamp> stamps, bool dots, const PaintSettings& settings)
{
    if (!isLastDrawn(document, baseline))
        forgetDocument();
    // What lies outside these bounds could paint nothing on the canvas.
    const CoverageKey key { settings.antialias, settings.roundBrush, coverageBounds(document, settings), dots };
    if (key != m_key) {
        // The document still shows the old coverage: its pixels go back first.
        restore(document, baseline, {});
        m_painted = Painted::nothing;
        m_key = key;
        m_coverage.emplace(key.level, key.round, key.clip);
        forgetSegments();
    }
    const size_t unchanged = collectSegments(stamps, dots);
    const std::vector<CoveredPixel> changed = m_coverage->assign(m_segments, settings.index, unchanged);

    // The stamps carry their own brush sizes.
    PaintSettings paintedWith = settings;
    paintedWith.brushSize = 0;
    if (m_painted == Painted::covered && paintedWith == m_paintedWith) {
        // Only the pixels whose coverage changed are painted again, where
        // symmetry is on with their copies and every other write that lands
        // on those.
        const bool repainted = paintsCoveredPixelsApart(baseline, settings)
            ? repaintCovered(document, baseline, changed, settings)
            : repaintCoveredCopies(document, baseline, m_coverage->mask(), settings.index, changed, settings);
        if (repainted) {
            m_drawnPixels = document.frame().pixels.data();
            return;
        }
    }

    // The whole stroke painted afresh on the baseline.
    restore(document, baseline, changed);
    paintCovered(document, m_coverage->mask().covered(settings.index), settings);
    m_paintedWith = std::move(paintedWith);
    m_painted = Painted::covered;
    m_drawnPixels = document.frame().pixels.data();
}

} // namespace pixmoor
