#include "formats/project/ManifestShape.hpp"

namespace pixmoor::manifestShape {

void visitItemTexts(const void* owner, const TextVisit& visit)
{
    const MapLayer& layer = *static_cast<const MapLayer*>(owner);
    if (!layer.items)
        return;
    for (const MapItem& item : *layer.items) {
        visit(item.name);
        visit(item.type);
        for (const auto& [key, value] : item.properties) {
            visit(key);
            visit(value);
        }
    }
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
