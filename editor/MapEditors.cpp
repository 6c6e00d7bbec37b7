/*
 * Looks up a map's model by id, emptying the cache first when the document's load count differs
 * from the stored one.
 */
#include "editor/MapEditors.hpp"

#include "editor/MapEditorModel.hpp"

namespace pixmoor {

MapEditors::MapEditors() = default;
MapEditors::~MapEditors() = default;

MapEditorModel& MapEditors::editor(QUuid id, MapDocument& artwork)
{
    if (const int64_t loads = artwork.loads(); loads != m_loads) {
        // References returned earlier dangle after this.
        m_editors.clear();
        m_loads = loads;
    }
    auto& slot = m_editors[id];
    if (!slot)
        slot = std::make_unique<MapEditorModel>(artwork, id);
    return *slot;
}

} // namespace pixmoor
