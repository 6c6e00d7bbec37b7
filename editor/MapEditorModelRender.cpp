#include "editor/MapEditorModel.hpp"

#include "document/LargeBuffer.hpp"
#include "editor/MapImages.hpp"
#include "formats/project/ProjectPart.hpp"
#include "maps/MapRegion.hpp"
#include "maps/MapRenderer.hpp"

#include <algorithm>
#include <limits>
#include <new>

namespace pixmoor {

namespace {

// The map's picture is kept in blocks of blockCells × blockCells cells, each
// either drawn from the map as it is now or stale.
constexpr int64_t blockCells = 32;

int64_t blocksFor(int64_t cells)
{
    return (cells + blockCells - 1) / blockCells;
}

// Marks stale the blocks whose cells draw differently between two maps of
// the same size. False, with nothing marked, when what is drawn changed in a
// way other than cells (layers, visibility), which stales every block.
bool markChangedCells(const ProjectMap& before, const ProjectMap& after, std::vector<bool>& stale)
{
    if (before.width != after.width || before.height != after.height || before.layers.size() != after.layers.size())
        return false;
    const int64_t blockColumns = blocksFor(after.width);
    for (size_t index = 0; index < after.layers.size(); ++index) {
        const MapLayer& old = before.layers[index];
        const MapLayer& now = after.layers[index];
        if (old.kind != now.kind)
            return false;
        if (now.kind != MapLayer::Kind::tiles)
            continue;
        if (old.visible != now.visible || !old.cells != !now.cells)
            return false;
        if (!now.visible || !now.cells || *old.cells == *now.cells)
            continue;
        if (old.cells->size() != now.cells->size())
            return false;
        const MapCellList& oldCells = *old.cells;
        const MapCellList& newCells = *now.cells;
        for (size_t cell = 0; cell < newCells.size(); ++cell) {
            // Leaves the two maps share hold the same cells: skip them whole.
            if (cell % MapCellList::leafSize == 0 && oldCells.sharesLeafWith(newCells, cell)) {
                cell += MapCellList::leafSize - 1;
                continue;
            }
            const int64_t column = int64_t(cell) % after.width;
            const int64_t row = int64_t(cell) / after.width;
            const size_t block = size_t(row / blockCells * blockColumns + column / blockCells);
            if (!stale[block] && oldCells[cell] == newCells[cell])
                continue;
            // The rest of this row in a stale block needs no comparing.
            stale[block] = true;
            cell += size_t(std::min(blockCells - 1 - column % blockCells, after.width - 1 - column));
        }
    }
    return true;
}

// The memory of a map's picture: large-buffer memory (huge-page backed, and
// reused from pictures dropped before), whose pages are touched only where
// blocks are drawn, so that a canvas that shows a corner of a large map holds
// that corner. Its bytes are unspecified until drawn: every block of a new
// picture is stale, and drawing a block clears it first.
struct PictureMemory {
    void* bytes = nullptr;
    size_t size = 0;
};

// A picture of the map's size. Null for a tile document without patterns, a
// map without cells, or a picture past MapRenderer::maxImageBytes.
QImage blankPicture(const ProjectMap& map, const PixelDocument& tiles)
{
    const std::optional<int64_t> cell = tiles.format.mode.patternSize();
    constexpr int64_t largest = std::numeric_limits<int>::max() / 4;
    if (!cell || *cell < 1 || map.width < 1 || map.height < 1 || map.width > largest / *cell
        || map.height > largest / *cell)
        return {};
    const int64_t width = map.width * *cell;
    const int64_t height = map.height * *cell;
    if (uint64_t(width) * uint64_t(height) * 4 > MapRenderer::maxImageBytes)
        return {};
    auto* memory = new PictureMemory { nullptr, size_t(width * height) * 4 };
    try {
        memory->bytes = allocateLargeBuffer(memory->size);
    } catch (const std::bad_alloc&) {
        delete memory;
        return {};
    }
    return QImage(static_cast<uchar*>(memory->bytes), int(width), int(height), qsizetype(width) * 4,
        QImage::Format_RGBA8888_Premultiplied,
        [](void* info) {
            auto* owned = static_cast<PictureMemory*>(info);
            freeLargeBuffer(owned->bytes, owned->size);
            delete owned;
        },
        memory);
}

} // namespace

// The canvas asks for the picture on every paint. A redraw with the project
// unchanged (the document's change count as last seen) answers at once; after
// any other change the map and the tile document are compared by value (frame
// buffers by identity first), and only a real change of the map, the tile
// document or the active layer draws again. Tool, brush, selection, zoom and
// the sprite part play no part.
//
// A change of some cells (a stroke, a fill, their undo) only marks the blocks
// of the picture that hold them stale; so does a change of the tile document
// or of the active layer on a map of the same size. Stale blocks are drawn
// again when a caller needs them: a canvas that shows a corner of a large map
// draws only that corner, however much of the map an edit changed, and the
// picture is never copied or made again for it.
QImage MapEditorModel::renderedImage(std::optional<MapRegion> needed)
{
    const ProjectMap* map = m_document->findMap(m_id);
    const ProjectPart* tiles = map ? tilePartOf(*map) : nullptr;
    if (!tiles)
        return {};
    const std::optional<uint64_t> changeCount = m_document->changeCount();
    const bool current = m_rendered && m_rendered->active == m_activeLayer && m_rendered->tiles == tiles->document
        && ((changeCount && m_rendered->changeCount == changeCount) || m_rendered->map == *map);
    if (!current) {
        // The same picture serves when only cells, the tile document or the
        // active layer changed.
        const bool reuse = m_rendered && !m_rendered->image.isNull() && m_rendered->map.width == map->width
            && m_rendered->map.height == map->height
            && m_rendered->image.width() == int(map->width * cellSize())
            && m_rendered->image.height() == int(map->height * cellSize());
        if (reuse) {
            auto& stale = m_rendered->stale;
            if (m_rendered->active != m_activeLayer || !(m_rendered->tiles == tiles->document)
                || !markChangedCells(m_rendered->map, *map, stale))
                std::fill(stale.begin(), stale.end(), true);
        } else {
            // Every block is stale until it is asked for.
            if (!m_rendered)
                m_rendered = std::make_unique<Rendered>();
            m_rendered->image = blankPicture(*map, tiles->document);
            m_rendered->stale.assign(size_t(blocksFor(map->width) * blocksFor(map->height)), true);
        }
        m_rendered->map = *map;
        m_rendered->tiles = tiles->document;
        m_rendered->active = m_activeLayer;
    }
    m_rendered->changeCount = changeCount;
    if (m_rendered->image.isNull())
        return {};

    // The stale blocks among those asked for, a run of blocks in a row at a
    // time, drawn into the picture itself when nobody else holds it (else
    // into a copy, so that a picture handed out never changes).
    const MapRegion wanted = needed.value_or(MapRegion { 0, 0, map->width, map->height });
    const int64_t blockColumns = blocksFor(map->width);
    const int64_t firstColumn = std::clamp<int64_t>(wanted.column, 0, map->width) / blockCells;
    const int64_t firstRow = std::clamp<int64_t>(wanted.row, 0, map->height) / blockCells;
    const int64_t lastColumn = blocksFor(std::clamp<int64_t>(wanted.column + wanted.width, 0, map->width));
    const int64_t lastRow = blocksFor(std::clamp<int64_t>(wanted.row + wanted.height, 0, map->height));
    // A single layer is never dimmed.
    const std::optional<int64_t> active = map->layers.size() >= 2 ? std::optional(m_activeLayer) : std::nullopt;
    auto& stale = m_rendered->stale;
    std::span<uint8_t> bytes;
    for (int64_t row = firstRow; row < lastRow; ++row)
        for (int64_t column = firstColumn; column < lastColumn; ++column) {
            if (!stale[size_t(row * blockColumns + column)])
                continue;
            int64_t end = column;
            while (end < lastColumn && stale[size_t(row * blockColumns + end)])
                stale[size_t(row * blockColumns + end++)] = false;
            if (bytes.empty()) {
                QImage& image = m_rendered->image;
                bytes = std::span<uint8_t>(image.bits(), size_t(image.sizeInBytes()));
            }
            const MapRegion cells { column * blockCells, row * blockCells, (end - column) * blockCells, blockCells };
            MapRenderer::redraw(bytes, *map, tiles->document, active, cells);
            column = end;
        }
    return m_rendered->image;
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
