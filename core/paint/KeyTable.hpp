#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace pixmoor {

// An open-addressed table from keys to values, for the many lookups of one
// piece of work (a repaint's canvas pixels and mask blocks, a path
// reduction's ranges) where a std::map or std::unordered_map would cost more
// than the work looked up. Keys and values lie side by side: one cache line a
// lookup.
template <typename Key, typename Value> class KeyTable {
public:
    // A key no caller uses: canvas positions, packed block rows and columns
    // and packed ranges of path points are far below it.
    static constexpr Key empty = std::numeric_limits<Key>::max();

    // Room for `count` keys without growing.
    void reserve(size_t count)
    {
        if (count * 2 > m_entries.size())
            resize(std::bit_ceil(count * 2));
    }

    // Forgets every key.
    void clear()
    {
        m_entries.clear();
        m_count = 0;
        m_shift = 64;
    }

    // The key's value; null when the key is not there.
    const Value* find(Key key) const
    {
        if (m_entries.empty())
            return nullptr;
        for (size_t at = home(key);; at = (at + 1) & (m_entries.size() - 1)) {
            if (m_entries[at].key == key)
                return &m_entries[at].value;
            if (m_entries[at].key == empty)
                return nullptr;
        }
    }

    // Adds the key (not `empty`) with the value; the value already there when
    // the key is. Whether it was added.
    std::pair<const Value*, bool> insert(Key key, const Value& value)
    {
        if ((m_count + 1) * 2 > m_entries.size())
            resize(std::max<size_t>(64, m_entries.size() * 2));
        size_t at = home(key);
        for (; m_entries[at].key != empty; at = (at + 1) & (m_entries.size() - 1))
            if (m_entries[at].key == key)
                return { &m_entries[at].value, false };
        m_entries[at] = { key, value };
        ++m_count;
        return { &m_entries[at].value, true };
    }

private:
    struct Entry {
        Key key = empty;
        Value value {};
    };

    size_t home(Key key) const { return size_t((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> m_shift); }

    void resize(size_t capacity)
    {
        std::vector<Entry> entries(capacity);
        std::swap(entries, m_entries);
        m_shift = 64 - std::countr_zero(capacity);
        m_count = 0;
        for (const Entry& e : entries)
            if (e.key != empty)
                insert(e.key, e.value);
    }

    std::vector<Entry> m_entries;
    size_t m_count = 0;
    int m_shift = 64;
};

} // namespace pixmoor
