/*
 * Supplies the shape table's rows with counts, elements and strings, reading a layer's items
 * through a pointer that may be null. Each function casts its untyped owner back, so a caller must
 * pass the exact type expected.
 */
#include "formats/project/ManifestShape.hpp"

namespace pixmoor::manifestShape {

// The item rows carry no text of their own, so a new string in an item must be visited here to
// count. A property named "hp" with value "10" gives two strings.
void visitItemTexts(const void* owner, const TextVisit& visit)
{
    const MapLayer& layer = *static_cast<const MapLayer*>(owner);
    if (!layer.items)
        return;
    layer.items->forEachChunk([&](std::span<const MapItem> chunk) {
        for (const MapItem& item : chunk) {
            visit(item.name);
            visit(item.type);
            for (const auto& [key, value] : item.properties) {
                visit(key);
                visit(value);
            }
        }
    });
}

// A layer without items counts as zero, like an empty list.
uint64_t itemCount(const void* owner)
{
    const MapLayer& layer = *static_cast<const MapLayer*>(owner);
    return layer.items ? uint64_t(layer.items->size()) : 0;
}

uint64_t itemPropertyCount(const void* owner)
{
    return uint64_t(static_cast<const MapItem*>(owner)->properties.size());
}

void layerItems(const void* owner, const ElementVisit& visit)
{
    const MapLayer& layer = *static_cast<const MapLayer*>(owner);
    if (!layer.items)
        return;
    // Each item's address becomes the owner that itemPropertyCount casts back.
    layer.items->forEachChunk([&](std::span<const MapItem> chunk) {
        for (const MapItem& item : chunk)
            visit(&item);
    });
}

void projectParts(const void* project, const ElementVisit& visit)
{
    for (const ProjectPart& part : static_cast<const Project*>(project)->parts())
        visit(&part);
}

void projectMaps(const void* project, const ElementVisit& visit)
{
    for (const ProjectMap& map : static_cast<const Project*>(project)->maps())
        visit(&map);
}

uint64_t partCount(const void* project)
{
    return static_cast<const Project*>(project)->parts().size();
}

uint64_t mapCount(const void* project)
{
    return static_cast<const Project*>(project)->maps().size();
}

} // namespace pixmoor::manifestShape
