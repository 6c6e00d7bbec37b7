#pragma once

// What a map's values hold as the text is read (see ProjectJsonBuilder.hpp):
// its layers and items each decoded as soon as its text ends, its JSON freed
// then, and what is free looked at again as they grow.

#include "formats/project/ProjectJsonBuilder.hpp"

namespace pixmoor::projectJson::detail {

namespace held {

// The bytes the allocator takes for `bytes`: a header of 8, in steps of 16,
// 32 at least.
constexpr uint64_t chunk(uint64_t bytes)
{
    return std::max<uint64_t>(32, (bytes + 8 + 15) / 16 * 16);
}

// What a string holds beyond its own object: nothing while it sits in place.
inline uint64_t text(const std::string& value)
{
    return value.size() > shortString ? chunk(value.capacity() + 1) : 0;
}
inline uint64_t text(const std::optional<std::string>& value)
{
    return value ? text(*value) : 0;
}

// An item beyond its place in its layer's list: its texts, and a node of
// the tree a property (its links and its two strings).
inline uint64_t item(const MapItem& item)
{
    uint64_t total = text(item.name) + text(item.type);
    for (const auto& [key, value] : item.properties)
        total += chunk(4 * sizeof(void*) + sizeof(std::pair<const std::string, std::string>)) + text(key) + text(value);
    return total;
}

// A layer beyond its place in the map's list, its cells, values and items
// held as they came.
inline uint64_t layer(const MapLayer& layer)
{
    return text(layer.name) + text(layer.property) + text(layer.source);
}

// Adds `value` to `list`, holding the larger buffer before it is taken and
// letting the smaller go once it is freed; false (nothing added) when the
// larger cannot be held.
template <class Hold, class LetGo, class T> bool append(std::vector<T>& list, T&& value, Hold&& hold, LetGo&& letGo)
{
    const size_t capacity = list.capacity();
    if (list.size() < capacity) {
        list.push_back(std::move(value));
        return true;
    }
    // As the library grows a list: twice as large, one element at least.
    const size_t grown = capacity + std::max<size_t>(capacity, 1);
    if (!hold(uint64_t(grown) * sizeof(T)))
        return false;
    list.reserve(grown);
    list.push_back(std::move(value));
    letGo(uint64_t(capacity) * sizeof(T));
    return true;
}

} // namespace held

// The least the values take before what is free is looked at again.
inline constexpr uint64_t lookStep = uint64_t(4) << 20;

// Past the step: what is free now, beside what is held already (`taken`),
// says how much the values may hold. The next look comes after a quarter of
// what is left is held (or the step), so that programs taking memory at the
// same time each look again well before they have taken what each saw free.
inline bool Builder::lookAgain(uint64_t taken)
{
    uint64_t allowed = m_bounds.memory;
    if (m_bounds.gauge)
        if (const auto left = m_bounds.gauge->left())
            allowed = std::min(allowed, *left > UINT64_MAX - taken ? UINT64_MAX : taken + *left);
    m_allowed = allowed;
    if (m_held > allowed) {
        m_result.needed = needed();
        m_result.available = allowed;
        return refuse(Verdict::memoryShort);
    }
    const uint64_t step = std::max((allowed - m_held) / 4, lookStep);
    m_nextLook = std::min(allowed, step > UINT64_MAX - m_held ? UINT64_MAX : m_held + step);
    return true;
}

// A container of a map opens where the walk says what it stands for.
inline void Builder::containerOpens(bool array)
{
    const shape::Index node = m_walk.next();
    if (node == shape::layers && array) {
        // A later "layers" stands for the map's layers, as a later key does.
        m_layersDepth = m_depth;
        m_result.layers.clear();
    } else if (node == shape::layer && !array && m_layersDepth == m_depth - 1) {
        m_layerDepth = m_depth;
        m_transient = 0;
        m_items.clear();
    } else if (node == shape::items && array && m_layerDepth == m_depth - 1) {
        m_itemsDepth = m_depth;
        m_items.clear();
    } else if (m_itemsDepth > 0 && m_itemsDepth == m_depth - 1 && !array) {
        m_itemDepth = m_depth;
        // The item's own node was spent before it opened.
        m_itemStart = m_transient - std::min(m_transient, valueCost);
    }
}

// The innermost container of a map closes (still on the stack).
inline bool Builder::containerCloses()
{
    if (m_depth == m_itemDepth) {
        m_itemDepth = 0;
        return itemEnds(*m_stack.back());
    }
    if (m_depth == m_itemsDepth)
        m_itemsDepth = 0;
    else if (m_depth == m_layerDepth) {
        m_layerDepth = 0;
        return layerEnds(*m_stack.back());
    } else if (m_depth == m_layersDepth)
        m_layersDepth = 0;
    return true;
}

// A layer or item that does not decode makes the map none: what was decoded
// is freed, and nothing more is (its verdict is still the text's).
inline void Builder::undecodable()
{
    m_result.undecodable = true;
    m_result.layers = {};
    m_items.clear();
}

// The JSON of the value just closed, the last element of the list that holds
// it, goes.
inline void dropLast(std::vector<nlohmann::json*>& stack)
{
    nlohmann::json& list = *stack[stack.size() - 2];
    release(list.back());
    list.get_ref<nlohmann::json::array_t&>().pop_back();
}

inline bool Builder::itemEnds(nlohmann::json& value)
{
    std::optional<MapItem> item;
    if (!m_result.undecodable) {
        auto decoded = decodeJson<MapItem>(value);
        if (decoded)
            item = std::move(*decoded);
        else
            undecodable();
    }
    dropLast(m_stack);
    letGo(m_transient - m_itemStart);
    m_transient = m_itemStart;
    if (!item)
        return true;
    const uint64_t own = held::item(*item);
    // Items are held in chunks: a new one is held before it is made.
    if (m_items.startsChunk() && !hold(held::chunk(MapItemList::chunkBytes) + 2 * sizeof(void*)))
        return false;
    m_items.push_back(std::move(*item));
    return hold(own);
}

inline bool Builder::layerEnds(nlohmann::json& value)
{
    std::optional<MapLayer> layer;
    if (!m_result.undecodable) {
        // Its cells and values were gathered apart: the layer takes its
        // lists after it is decoded, its items as they were decoded.
        MapCellList* cells = nullptr;
        MapValueList* values = nullptr;
        if (value.is_object()) {
            if (const auto found = value.find("cells"); found != value.end())
                if ((cells = projectJson::gatheredCells(*found, m_result)))
                    *found = nullptr;
            if (const auto found = value.find("values"); found != value.end())
                if ((values = projectJson::gatheredLayerValues(*found, m_result)))
                    *found = nullptr;
        }
        auto decoded = decodeJson<MapLayer>(value);
        if (decoded) {
            layer = std::move(*decoded);
            if (cells)
                layer->cells = std::move(*cells);
            if (values)
                layer->values = std::move(*values);
            if (layer->items) {
                // The last chunk is made again with room for what it holds.
                const uint64_t spare = m_items.spareBytes();
                *layer->items = m_items.finish();
                letGo(held::chunk(MapItemList::chunkBytes) - held::chunk(MapItemList::chunkBytes - spare));
            }
        } else {
            undecodable();
        }
    }
    m_items.clear();
    m_result.cells.clear();
    m_result.layerValues.clear();
    dropLast(m_stack);
    // The layer's own node was spent before it opened.
    letGo(m_transient + valueCost);
    m_transient = 0;
    if (!layer)
        return true;
    const uint64_t own = held::layer(*layer);
    return held::append(
               m_result.layers, std::move(*layer), [&](uint64_t bytes) { return hold(bytes); },
               [&](uint64_t bytes) { letGo(bytes); })
        && hold(own);
}

} // namespace pixmoor::projectJson::detail
