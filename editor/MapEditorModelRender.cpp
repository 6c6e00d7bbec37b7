#include "editor/MapEditorModel.hpp"

#include "editor/MapImages.hpp"
#include "formats/ProjectPart.hpp"
#include "maps/MapRenderer.hpp"

namespace pixmoor {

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
