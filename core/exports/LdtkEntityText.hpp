#pragma once

// An item's LDtk entity instance written straight into the export's text,
// apart from LdtkExport.hpp so that what includes that header does not see
// the JSON writer's namespace beside its own names.

#include "document/JsonWriter.hpp"
#include "exports/LdtkExport.hpp"

namespace pixmoor::MapExport {

// What ldtkEntities makes, written into `out` (keys sorted, as
// nlohmann::json keeps them), taking its iid as it is written.
void writeLdtkEntity(json::Writer& out, const MapItem& item, const LdtkEntityLayer& layer, LdtkState& state);

} // namespace pixmoor::MapExport
