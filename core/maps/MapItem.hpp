#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace pixmoor {

// An object or sprite placed freely on a map. On an objects layer `graphic` is a
// tile number of the map's tile part, on a sprites layer a pattern number of its
// sprite part. Names are not forced to be distinct.
struct MapItem {
    std::string name;
    // Free text chosen by the user.
    std::string type;
    int64_t graphic = 0;
    // Left and top edge of the item's box, in map pixels.
    int64_t x = 0;
    int64_t y = 0;
    std::map<std::string, std::string> properties;

    friend bool operator==(const MapItem&, const MapItem&) = default;
};

// All six keys are written and all are required on reading; "properties" is an
// object whose values are strings. ordered_json keeps the order name, type,
// graphic, x, y, properties; json sorts them.
void to_json(nlohmann::json& json, const MapItem& item);
void to_json(nlohmann::ordered_json& json, const MapItem& item);
void from_json(const nlohmann::json& json, MapItem& item);

} // namespace pixmoor
