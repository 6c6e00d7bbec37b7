#pragma once

#include "document/SharedBox.hpp"
#include "maps/MapItem.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace pixmoor {

// A layer's items, shared between copies of a map until one of them changes
// them: an undo snapshot of a map, or the map as last saved, costs nothing
// for its items, and the first change made to a shared list makes it that
// copy's own. Read as a std::vector of MapItem; every access that may change
// the list (the non-const ones) makes it this copy's own first. Copies are
// read on other threads (exports, previews) while the editor changes the map:
// the list is changed in place only when the ownership test of SharedBox
// finds every other copy's reads finished.
class MapItemList {
public:
    using value_type = MapItem;
    using iterator = std::vector<MapItem>::iterator;
    using const_iterator = std::vector<MapItem>::const_iterator;

    MapItemList() = default;
    MapItemList(std::vector<MapItem> items)
        : m_items(items.empty() ? Items() : Items::make(std::move(items)))
    {
    }
    MapItemList(std::initializer_list<MapItem> items)
        : MapItemList(std::vector<MapItem>(items))
    {
    }

    const std::vector<MapItem>& list() const { return m_items ? *m_items : none(); }
    size_t size() const { return m_items ? m_items->size() : 0; }
    bool empty() const { return size() == 0; }
    const_iterator begin() const { return list().begin(); }
    const_iterator end() const { return list().end(); }
    const MapItem& operator[](size_t index) const { return list()[index]; }
    const MapItem& at(size_t index) const { return list().at(index); }
    const MapItem& front() const { return list().front(); }
    const MapItem& back() const { return list().back(); }

    // The list as this copy's own, to change.
    std::vector<MapItem>& own()
    {
        if (!m_items)
            m_items = Items::make();
        return m_items.mutableValue();
    }
    iterator begin() { return own().begin(); }
    iterator end() { return own().end(); }
    MapItem& operator[](size_t index) { return own()[index]; }
    MapItem& at(size_t index) { return own().at(index); }
    MapItem& front() { return own().front(); }
    MapItem& back() { return own().back(); }
    void push_back(MapItem item) { own().push_back(std::move(item)); }
    iterator erase(iterator position) { return own().erase(position); }
    // Takes out the item at `index`, which must be in the list: a list that
    // other copies share is copied once without it, rather than copied
    // whole and then closed up.
    void eraseAt(size_t index)
    {
        if (m_items && !m_items.isOnlyOwner()) {
            const std::vector<MapItem>& shared = *m_items;
            std::vector<MapItem> rest;
            rest.reserve(shared.size() - 1);
            rest.insert(rest.end(), shared.begin(), shared.begin() + std::ptrdiff_t(index));
            rest.insert(rest.end(), shared.begin() + std::ptrdiff_t(index) + 1, shared.end());
            m_items = rest.empty() ? Items() : Items::make(std::move(rest));
            return;
        }
        own().erase(own().begin() + std::ptrdiff_t(index));
    }
    void resize(size_t count, const MapItem& item = {}) { own().resize(count, item); }
    void clear() { m_items.reset(); }

    // Lists shared by two copies are equal without a look at their items.
    friend bool operator==(const MapItemList& a, const MapItemList& b)
    {
        return a.m_items == b.m_items || a.list() == b.list();
    }

private:
    static const std::vector<MapItem>& none()
    {
        static const std::vector<MapItem> empty;
        return empty;
    }

    using Items = SharedBox<std::vector<MapItem>>;
    Items m_items;
};

void to_json(nlohmann::json& json, const MapItemList& items);
void to_json(nlohmann::ordered_json& json, const MapItemList& items);

} // namespace pixmoor
