#include "editor/MapEditorModel.hpp"

#include "editor/MapImages.hpp"
#include "formats/ProjectPart.hpp"
#include "maps/MapRegion.hpp"
#include "maps/MapRenderer.hpp"

#include <algorithm>

namespace pixmoor {

namespace {

// The cells that draw differently between two maps, as one rectangle: none
// when the maps draw alike; the whole map when what is drawn changed in a way
// other than cells (size, layers, visibility).
std::optional<MapRegion> changedCells(const ProjectMap& before, const ProjectMap& after)
{
    const MapRegion whole { 0, 0, after.width, after.height };
    if (before.width != after.width || before.height != after.height || before.layers.size() != after.layers.size())
        return whole;
    int64_t left = after.width, top = after.height, right = -1, bottom = -1;
    for (size_t index = 0; index < after.layers.size(); ++index) {
        const MapLayer& old = before.layers[index];
        const MapLayer& now = after.layers[index];
        if (old.kind != now.kind)
            return whole;
        if (now.kind != MapLayer::Kind::tiles)
            continue;
        if (old.visible != now.visible || !old.cells != !now.cells)
            return whole;
        if (!now.visible || !now.cells || *old.cells == *now.cells)
            continue;
        if (old.cells->size() != now.cells->size())
            return whole;
        const MapCellList& oldCells = *old.cells;
        const MapCellList& newCells = *now.cells;
        for (size_t cell = 0; cell < newCells.size(); ++cell) {
            // Leaves the two maps share hold the same cells: skip them whole.
            if (cell % MapCellList::leafSize == 0 && oldCells.sharesLeafWith(newCells, cell)) {
                cell += MapCellList::leafSize - 1;
                continue;
            }
            if (oldCells[cell] == newCells[cell])
                continue;
            const int64_t column = int64_t(cell) % after.width;
            const int64_t row = int64_t(cell) / after.width;
            left = std::min(left, column);
            right = std::max(right, column);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
    }
    if (right < 0)
        return std::nullopt;
    return MapRegion { left, top, right - left + 1, bottom - top + 1 };
}

} // namespace

// The canvas asks for the picture on every paint. A redraw with the project
// unchanged (the document's change count as last seen) answers at once; after
// any other change the map and the tile document are compared by value (frame
// buffers by identity first), and only a real change of the map, the tile
// document or the active layer draws again. Tool, brush, selection, zoom and
// the sprite part play no part.
QImage MapEditorModel::renderedImage()
{
    const ProjectMap* map = m_document->findMap(m_id);
    const ProjectPart* tiles = map ? tilePartOf(*map) : nullptr;
    if (!tiles)
        return {};
    const std::optional<uint64_t> changeCount = m_document->changeCount();
    if (m_rendered && m_rendered->active == m_activeLayer) {
        if (changeCount && m_rendered->changeCount == changeCount)
            return m_rendered->image;
        if (m_rendered->tiles == tiles->document && m_rendered->map == *map) {
            m_rendered->changeCount = changeCount;
            return m_rendered->image;
        }
    }

    // A single layer is never dimmed.
    const std::optional<int64_t> active = map->layers.size() >= 2 ? std::optional(m_activeLayer) : std::nullopt;

    // A change of some cells (a stroke, a fill) draws only their rectangle
    // again, into the picture itself when nobody else holds it (else into a
    // copy, so that a picture handed out never changes); a change that draws
    // nothing differently keeps the picture.
    if (m_rendered && m_rendered->active == m_activeLayer && !m_rendered->image.isNull()
        && m_rendered->tiles == tiles->document) {
        const auto changed = changedCells(m_rendered->map, *map);
        if (!changed || changed->width * changed->height < map->width * map->height) {
            if (changed) {
                QImage image = m_rendered->image;
                m_rendered->image = QImage();
                const std::span<uint8_t> bytes(image.bits(), size_t(image.sizeInBytes()));
                if (!MapRenderer::redraw(bytes, *map, tiles->document, active, *changed))
                    image = QImage();
                m_rendered->image = image;
            }
            m_rendered->map = *map;
            m_rendered->changeCount = changeCount;
            if (!m_rendered->image.isNull())
                return m_rendered->image;
        }
    }

    QImage image;
    if (auto bytes = MapRenderer::rgba(*map, tiles->document, active)) {
        const int64_t cell = cellSize();
        image = imageFromRGBA(std::move(*bytes), map->width * cell, map->height * cell);
    }
    if (!m_rendered)
        m_rendered = std::make_unique<Rendered>();
    m_rendered->map = *map;
    m_rendered->tiles = tiles->document;
    m_rendered->active = m_activeLayer;
    m_rendered->image = image;
    m_rendered->changeCount = changeCount;
    return image;
}

QImage MapEditorModel::tileImage(int64_t pattern, const ProjectPart& part)
{
    const auto& format = part.document.format;
    const auto size = format.mode.patternSize();
    if (!size || pattern < 0)
        return {};
    const int64_t columns = format.width / *size;
    const int64_t rows = format.height / *size;
    if (pattern >= columns * rows)
        return {};
    auto found = m_partImages.find(part.name);
    if (found == m_partImages.end() || !(found->second.first == part.document))
        found = m_partImages.insert_or_assign(part.name, std::pair(part.document, documentImage(part.document))).first;
    const QImage& picture = found->second.second;
    if (picture.isNull())
        return {};
    return picture.copy(int(*size * (pattern % columns)), int(*size * (pattern / columns)), int(*size), int(*size));
}

} // namespace pixmoor
