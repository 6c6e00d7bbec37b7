#pragma once

#include "document/ChunkedList.hpp"
#include "maps/MapItem.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

namespace pixmoor {

// What an item weighs in its layer's list: the properties it holds, which
// the project's limits count.
struct MapItemPropertyCount {
    static uint64_t of(const MapItem& item) { return item.properties.size(); }
};

// A layer's items, held in chunks that copies of the map share: an undo
// snapshot of a map, or the map as last saved, costs nothing for its items,
// and an edit (an item placed, moved, changed or removed, anywhere in the
// list) copies only the chunk it falls in and the few branches above it. Read
// as a list of MapItem (by index, or in order through its iterators); changed
// with set(), push_back(), insert() and erase(). Copies are read on other
// threads (exports, previews) while the editor changes the map (see
// ChunkedList).
class MapItemList : public ChunkedList<MapItem, MapItemPropertyCount> {
public:
    using List = ChunkedList<MapItem, MapItemPropertyCount>;
    using List::List;
    MapItemList() = default;
    MapItemList(List list)
        : List(std::move(list))
    {
    }

    // The properties of every item together.
    uint64_t propertyCount() const { return weight(); }
};

void to_json(nlohmann::json& json, const MapItemList& items);
void to_json(nlohmann::ordered_json& json, const MapItemList& items);

} // namespace pixmoor
