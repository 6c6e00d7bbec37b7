/*
 * Edits a map's stack of layers and the items on them, finds the item under a point and picks
 * unused names. Indexes are checked before anything changes, so a bad one makes the call a no-op
 * or an empty result. Item edits reach their list through one lookup, which gives null both for a
 * missing layer and for a layer without items. Indexes are positions, so removing or moving an
 * entry shifts others, and a caller must not reuse old ones afterwards.
 */
#include "maps/LayerOperations.hpp"

#include "maps/MapCells.hpp"
#include "maps/ProjectMap.hpp"

#include <algorithm>
#include <unordered_set>

namespace pixmoor {

namespace {

// The base when it is free, else the first of base + " 2", " 3", … that is.
// At most names.size() candidates are taken, so the search ends.
std::string freeName(std::string_view base, const std::unordered_set<std::string>& names)
{
    // With "Layer" and "Layer 3" in use the result is "Layer 2": gaps are filled and the highest
    // number plays no part.
    std::string candidate(base);
    for (int64_t number = 2; names.contains(candidate); ++number)
        candidate = std::string(base) + " " + std::to_string(number);
    return candidate;
}

// The pointer leads into the layer itself, so it must not be kept across a change to map.layers,
// which may move or destroy that layer.
MapItemList* itemsOf(ProjectMap& map, int64_t layer)
{
    auto* found = mapcells::layerAt(map, layer);
    return found && found->items ? &*found->items : nullptr;
}

} // namespace

std::expected<int64_t, MapSizeError> addLayer(ProjectMap& map, MapLayer::Kind kind, std::string name)
{
    // The layer is built in full before the stack is touched, so an error returns with the map
    // unchanged.
    auto layer = MapLayer::make(std::move(name), kind, map.width, map.height);
    if (!layer)
        return std::unexpected(layer.error());
    map.layers.push_back(std::move(*layer));
    return static_cast<int64_t>(map.layers.size()) - 1;
}

void removeLayer(ProjectMap& map, int64_t at)
{
    if (map.layers.size() < 2 || !mapcells::layerAt(map, at))
        return;
    map.layers.erase(map.layers.begin() + static_cast<std::ptrdiff_t>(at));
}

void moveLayers(ProjectMap& map, const std::set<int64_t>& fromOffsets, int64_t toOffset)
{
    const auto count = static_cast<int64_t>(map.layers.size());
    if (fromOffsets.empty() || toOffset < 0 || toOffset > count)
        return;
    // The set is sorted, so checking its smallest and largest offset covers those between.
    if (*fromOffsets.begin() < 0 || *fromOffsets.rbegin() >= count)
        return;
    std::vector<MapLayer> moved;
    moved.reserve(fromOffsets.size());
    for (int64_t offset : fromOffsets)
        moved.push_back(std::move(map.layers[static_cast<size_t>(offset)]));
    // `toOffset` counts positions before the removal, so it must drop by the number of moved
    // layers below it. With A B C D, offsets {0, 2} and `toOffset` 3, two are below it; B D
    // remain, and inserting at 3 − 2 = 1 gives B A C D.
    const auto before = std::ranges::count_if(fromOffsets, [&](int64_t offset) { return offset < toOffset; });
    // Erasing from the highest offset down keeps the remaining offsets valid.
    for (auto offset = fromOffsets.rbegin(); offset != fromOffsets.rend(); ++offset)
        map.layers.erase(map.layers.begin() + static_cast<std::ptrdiff_t>(*offset));
    map.layers.insert(map.layers.begin() + static_cast<std::ptrdiff_t>(toOffset - before),
        std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
}

std::string unusedLayerName(const ProjectMap& map, std::string_view base)
{
    std::unordered_set<std::string> names;
    for (const auto& layer : map.layers)
        names.insert(layer.name);
    return freeName(base, names);
}

std::optional<int64_t> addItem(ProjectMap& map, MapItem item, int64_t layer)
{
    auto* items = itemsOf(map, layer);
    if (!items)
        return std::nullopt;
    items->push_back(std::move(item));
    return static_cast<int64_t>(items->size()) - 1;
}

void setItem(ProjectMap& map, MapItem item, int64_t at, int64_t layer)
{
    auto* items = itemsOf(map, layer);
    if (items && at >= 0 && static_cast<uint64_t>(at) < items->size())
        items->set(static_cast<size_t>(at), std::move(item));
}

void removeItem(ProjectMap& map, int64_t at, int64_t layer)
{
    auto* items = itemsOf(map, layer);
    if (items && at >= 0 && static_cast<uint64_t>(at) < items->size())
        items->erase(static_cast<size_t>(at));
}

std::optional<int64_t> item(const ProjectMap& map, int64_t atX, int64_t y, int64_t layer, int64_t size)
{
    const auto* found = mapcells::layerAt(map, layer);
    if (!found || !found->items)
        return std::nullopt;
    const auto& items = *found->items;
    // Inside a box when 0 ≤ point − edge < size; a difference past 64 bits is outside.
    const auto inside = [size](int64_t point, int64_t edge) {
        int64_t difference = 0;
        return !__builtin_sub_overflow(point, edge, &difference) && difference >= 0 && difference < size;
    };
    const MapItemList::Reader read(items);
    // Later items are drawn over earlier ones, so the first hit from the back is the topmost. A
    // `size` of zero or less matches nothing.
    for (auto index = static_cast<int64_t>(items.size()) - 1; index >= 0; --index) {
        const MapItem& candidate = read[static_cast<size_t>(index)];
        if (inside(atX, candidate.x) && inside(y, candidate.y))
            return index;
    }
    return std::nullopt;
}

std::string unusedItemName(const ProjectMap& map, std::string_view base)
{
    // Only the base (number 1 here) and the base followed by " N" for N from
    // 2, as std::to_string spells N, are candidates. Of n items at most n take
    // one, so the first free number is at most n + 1: a flag for each number
    // up to there, rather than a set of every name of the map.
    size_t count = 0;
    for (const auto& layer : map.layers)
        if (layer.items)
            count += layer.items->size();
    // Indexes run from 0 to count + 1, and 0 stays unused. With 3 items there are 5 flags, and
    // numbers 1 to 4 cannot all be taken.
    std::vector<uint8_t> taken(count + 2);
    // Gives the number a name occupies, or 0 when it blocks no candidate. For base "Tree", "Tree"
    // gives 1 and "Tree 3" gives 3, while "Tree 03", "Tree 1" and "Trees" give 0.
    const auto numberOf = [&](std::string_view name) -> uint64_t {
        if (!name.starts_with(base))
            return 0;
        name.remove_prefix(base.size());
        if (name.empty())
            return 1;
        if (name.size() < 2 || name.size() > 20 || name[0] != ' ' || name[1] == '0')
            return 0;
        uint64_t number = 0;
        for (const char digit : name.substr(1)) {
            // Once `number` exceeds this bound, another digit would take it past the last flag, so
            // stopping loses nothing and prevents overflow. With 5 flags the bound is 0, so " 12"
            // is dropped at its second digit.
            if (digit < '0' || digit > '9' || number > (taken.size() - 1) / 10)
                return 0;
            number = number * 10 + uint64_t(digit - '0');
        }
        return number >= 2 ? number : 0;
    };
    for (const auto& layer : map.layers)
        if (layer.items)
            for (const auto& item : *layer.items)
                if (const uint64_t number = numberOf(item.name); number > 0 && number < taken.size())
                    taken[number] = 1;
    uint64_t number = 1;
    // Needs no bounds check, because at least one flag from 1 to count + 1 is clear.
    while (taken[number])
        ++number;
    return number == 1 ? std::string(base) : std::string(base) + " " + std::to_string(number);
}

} // namespace pixmoor
