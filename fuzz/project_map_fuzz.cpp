// Reads a stored map from arbitrary bytes: the reader must fail with a value or
// produce a map that survives validity testing, cell access and a write-read
// round trip unchanged. A valid map then goes through the machine rules, the
// renderer, the value resolution, the painting operations and the byte, JSON,
// Tiled and LDtk exports, which must all give a defined result for any stored size,
// column count or tile number.
#include "document/Json.hpp"
#include "document/PixelDocument.hpp"
#include "exports/LdtkExport.hpp"
#include "exports/MapExport.hpp"
#include "exports/TiledExport.hpp"
#include "formats/project/ProjectPart.hpp"
#include "maps/LayerOperations.hpp"
#include "maps/MapPainting.hpp"
#include "maps/MapRenderer.hpp"
#include "maps/MapRules.hpp"
#include "maps/ProjectMap.hpp"
#include "maps/ValueLayers.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <span>

using namespace pixmoor;

namespace {

// The last column or row of a stored size. A read map keeps any size, the
// smallest 64-bit integer included, whose predecessor overflows: the probe then
// stays at the size itself, which lies outside the map all the same.
int64_t lastBefore(int64_t size)
{
    int64_t last = 0;
    return __builtin_sub_overflow(size, 1, &last) ? size : last;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The project file caps its entries long before this.
    if (size > (1 << 20))
        return 0;
    auto map = decodeJson<ProjectMap>(std::span<const uint8_t>(data, size));
    if (!map)
        return 0;
    const bool valid = map->isValid();
    const int64_t lastColumn = lastBefore(map->width);
    const int64_t lastRow = lastBefore(map->height);
    // Any stored size is kept; what allocates by it asks first.
    if (auto cells = map->storageCells(); cells && *cells > size_t(ProjectMap::maxCells))
        std::abort();
    if (valid) {
        // Every cell of every layer is reachable, and the corners beyond are not.
        for (int64_t layer = 0; layer < static_cast<int64_t>(map->layers.size()); ++layer) {
            auto entry = map->entry(layer, lastColumn, lastRow);
            map->setEntry(entry, layer, lastColumn, lastRow);
            if (map->entry(layer, map->width, 0) || map->entry(layer, 0, -1))
                std::abort();
        }
    }
    // Any probe, even on an invalid map, stays inside the lists.
    if (!map->layers.empty()) {
        map->entry(0, lastColumn, lastRow);
        map->setEntry(std::nullopt, 0, lastColumn, lastRow);
    }

    // Written as the project file writes it, keys in their stored order.
    if (valid) {
        static const PixelDocument tiles4(TargetMode::tiles4);
        static const PixelDocument sprites8(TargetMode::sprites8);
        MapRules::breaches(*map, &tiles4, &sprites8);
        ProjectPart part;
        part.document = tiles4;
        // The renderer and the exports allocate by the map's size; keep the
        // fuzzer's memory small (their bounds are tested on their own).
        if (map->storageCells().value_or(SIZE_MAX) <= 4096) {
            MapRenderer::rgba(*map, tiles4, 0);
            MapExport::pixmoorJSON(*map, part);
            ProjectPart sprites;
            sprites.document = sprites8;
            MapExport::ldtkRefusal(*map);
            MapExport::ldtk(*map, part, &sprites, [] { return std::string("iid"); });
            MapExport::tiled(*map, part, &sprites);
            for (int64_t layer = 0; layer < static_cast<int64_t>(map->layers.size()); ++layer) {
                MapExport::tilemap(*map, layer, true);
                MapExport::values(*map, layer, part.properties);
            }
        }
        auto painted = *map;
        for (int64_t layer = 0; layer < static_cast<int64_t>(painted.layers.size()); ++layer) {
            floodFill(painted, layer, 0, 0, TileBrush());
            floodFillValue(painted, 1, layer, 0, 0, {});
            item(painted, 0, 0, layer, 16);
        }
        moveLayers(painted, { 0 }, static_cast<int64_t>(painted.layers.size()));
    }

    nlohmann::ordered_json stored = *map;
    auto text = stored.dump();
    auto again = decodeJson<ProjectMap>(std::string_view(text));
    if (!again || *again != *map || again->isValid() != valid)
        std::abort();
    return 0;
}
