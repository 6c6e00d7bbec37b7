#pragma once

#include <QUuid>

#include <cstdint>
#include <map>
#include <memory>

namespace pixmoor {

class MapDocument;
class MapEditorModel;

// A window's map editor models, one per map, made when a map is first shown and
// all dropped when the document installs a whole new project (its load count
// changes), so that no model outlives the project it was made for.
class MapEditors {
public:
    MapEditors();
    ~MapEditors();

    MapEditorModel& editor(QUuid id, MapDocument& artwork);

    int64_t loads() const { return m_loads; }
    size_t count() const { return m_editors.size(); }

private:
    std::map<QUuid, std::unique_ptr<MapEditorModel>> m_editors;
    int64_t m_loads = 0;
};

} // namespace pixmoor
