#pragma once

// The builder of a project file's JSON values as the parser hands them over,
// counting what they cost against the reader's bounds.

#include "document/Json.hpp"
#include "formats/project/ManifestShapeWalk.hpp"
#include "formats/project/ProjectJson.hpp"
#include "maps/ProjectMap.hpp"
#include "maps/TileProperty.hpp"
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <istream>
#include <new>
#include <optional>
#include <span>
#include <streambuf>
#include <string>

namespace pixmoor::projectJson::detail {

// What a list gathered apart holds: a tile property's values, or a map
// layer's cells or values.
enum class GatherKind : uint8_t { propertyValues, cells, values };

// Builds the values as the parser hands them over (as nlohmann's own DOM
// parser does), counting what they cost and the entries the bounds name.
class Builder : public nlohmann::json_sax<nlohmann::json> {
public:
    // What a value costs held: its node, and for a key the map node and key
    // string that hold it. Strings longer than fit in place cost their
    // characters too. A gathered tile property value costs its 8 bytes.
    static constexpr uint64_t valueCost = 16;
    static constexpr uint64_t keyCost = 80;
    static constexpr uint64_t gatheredCost = sizeof(int64_t);

    Builder(Shape shape, const Bounds& bounds, Keep keep, Read& result)
        : m_shape(shape)
        , m_bounds(bounds)
        , m_build(keep != Keep::nothing)
        , m_gather(keep == Keep::all)
        , m_firstPart(keep == Keep::firstPart)
        , m_result(result)
        , m_walk(shape, bounds)
    {
    }

    Verdict verdict() const { return m_verdict; }
    uint64_t spent() const { return m_spent; }
    uint64_t held() const { return m_held; }
    uint64_t counted(shape::Limit limit) const { return m_walk.counted(limit); }
    uint64_t text() const { return m_text; }
    int64_t format() const { return m_format; }
    int64_t depth() const { return m_depth; }
    // Whether the value being read (or, between values, the next one) is
    // dropped: what the text passes over of a string there.
    bool skipping() const { return m_skipNext || m_skipDepth > 0; }
    // Whether the object being read keeps only the keys the decoders know:
    // a key there longer than any of them is dropped with its value.
    bool filtersKeys() const { return !skipping() && !m_gathering && m_walk.filtering(); }
    // A value or key passed over under a key no decoder reads, at what it
    // would cost held (never held): false once that passes the budget.
    bool passOver(bool key) { return budget(key ? keyCost : valueCost); }
    bool passOver(uint64_t cost) { return budget(cost); }
    uint64_t budgetLeft() const { return m_spent < m_bounds.budget ? m_bounds.budget - m_spent : 0; }
    // Whether a key here is one no decoder reads: its value is dropped.
    bool drops(std::string_view key) const { return m_skipDepth == 0 && !m_gathering && m_walk.drops(key); }
    // The longest spelling the next string value may have, where `text` is
    // the longest of any: an entry's "file" is held to what a ZIP entry name
    // can be (escaped, six bytes a byte at most).
    uint64_t longestValue(uint64_t text) const
    {
        return m_walk.pathNext() ? std::min(text, 6 * longestEntryName) : text;
    }

    bool null() override
    {
        if (skipped())
            return true;
        return element() && spend(valueCost) && put(nullptr);
    }
    bool boolean(bool value) override { return skipped() || (element() && spend(valueCost) && put(value)); }
    bool number_integer(number_integer_t value) override
    {
        if (skipped())
            return true;
        if (m_gathering)
            return gather(value);
        return declared(value) && element() && spend(valueCost) && put(value);
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        if (skipped())
            return true;
        if (m_gathering) {
            if (value > uint64_t(INT64_MAX))
                return refuse(Verdict::notJson);
            return gather(int64_t(value));
        }
        return declared(value <= uint64_t(INT64_MAX) ? int64_t(value) : INT64_MAX) && element() && spend(valueCost)
            && put(value);
    }
    bool number_float(number_float_t value, const string_t&) override
    {
        return skipped() || (element() && spend(valueCost) && put(value));
    }
    bool string(string_t& value) override
    {
        if (skipped())
            return true;
        if (m_walk.pathNext() && value.size() > longestEntryName)
            return refuse(Verdict::notJson);
        return element() && spend(valueCost + longPart(value)) && held(value) && put(std::move(value));
    }
    bool binary(binary_t& value) override
    {
        return skipped() || (element() && spend(valueCost + value.size()) && put(std::move(value)));
    }
    bool start_object(std::size_t) override
    {
        if (skipped(true))
            return deeper();
        if (!expected(true))
            return false;
        // An object in a counted list: a part or map, a tile property or
        // metatile.
        bool quiet = false;
        if (m_walk.countedObject() != shape::Limit::none && !counts(m_walk.countedObject()))
            return false;
        // Only the first part is kept for the programs that show it.
        if (m_walk.next() == shape::part)
            quiet = m_firstPart && m_walk.counted(shape::Limit::partCount) > 1;
        return element() && spend(valueCost) && open(nlohmann::json::object(), false, quiet);
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override
    {
        if (skipped(true))
            return deeper();
        if (!expected(false))
            return false;
        // A tile property's values.
        const bool values = m_walk.row() && m_walk.row()->gathered == shape::Gathered::propertyValues;
        if (!element() || !spend(valueCost))
            return false;
        if (values) {
            // Gathered into a list of their own, which the property's value
            // stands for.
            const uint64_t index = m_result.values.size();
            if (m_gather) {
                m_result.values.emplace_back();
                put(json::binaryValue(nlohmann::json::binary_t({}, index)));
            } else {
                put(nlohmann::json::array());
            }
            return startGathering(GatherKind::propertyValues);
        }
        return open(nlohmann::json::array(), true);
    }
    bool end_array() override
    {
        if (m_skipDepth > 0)
            return close();
        if (m_gathering) {
            m_gathering = false;
            --m_depth;
            // The list takes exactly its values, its memory touched once.
            if (m_gather)
                m_result.values.back().assign(m_scratch.begin(), m_scratch.end());
            m_scratch.clear();
            return true;
        }
        return close();
    }
    bool key(string_t& value) override
    {
        if (m_skipDepth > 0)
            return true;
        if (!m_walk.key(value)) {
            m_skipNext = true;
            return budget(keyCost);
        }
        if (m_walk.countedKey() != shape::Limit::none && !counts(m_walk.countedKey()))
            return false;
        if (!spend(keyCost + longPart(value)) || !held(value))
            return false;
        const shape::Node* row = m_walk.row();
        m_listNext = m_shape == Shape::map && row
            && (row->gathered == shape::Gathered::cells || row->gathered == shape::Gathered::values);
        // Where only the first part is kept, the rest is counted only.
        m_quietNext = m_quietDepth == 0 && m_firstPart && row && !row->firstPart;
        if (building())
            m_slot = &m_stack.back()->operator[](value);
        return true;
    }
    // A map layer's cells or values come next (the table's gathered lists of
    // a map): the text reads the list and hands over its elements.
    bool listsNext() const { return m_listNext; }
    void listNotThere() { m_listNext = false; }
    // The list opens: gathered as it comes into the compact list the layer
    // holds, which the layer's value stands for; an element of it; the list
    // closes, and the 0 the parser then sees in its place is dropped
    // (ProjectJsonLayerLists.hpp).
    bool listStarts();
    bool listElement(std::optional<int64_t> value);
    bool listRun(std::optional<int64_t> value, uint64_t count);
    bool listEnds();

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        return refuse(Verdict::notJson);
    }

private:
    static uint64_t longPart(const string_t& value) { return value.size() > shortString ? value.size() : 0; }

    // A kept string's bytes counted against the texts' total.
    bool held(const string_t& value)
    {
        if (__builtin_add_overflow(m_text, longPart(value), &m_text) || m_text > m_bounds.textTotal)
            return refuse(Verdict::tooMuchText);
        return true;
    }

    // Whether values are being built here: not where nothing is kept, nor
    // within (or for) a value only counted.
    bool building() const { return m_build && m_quietDepth == 0 && !m_quietNext; }

    // One more element of a counted list, against the limit that bounds it.
    bool counts(shape::Limit limit)
    {
        const auto passed = m_walk.count(limit);
        return !passed || refuse(*passed);
    }

    // Whether a container may open here: in the manifest only where the
    // decoders read one of its form (the root object, the lists of parts,
    // maps, tile properties, metatiles, choices, values and entries, and the
    // objects in the first four), so that what it holds is counted by the
    // limits of those, not only by the budget. Anything else the decoders
    // would refuse.
    // In a map, every value its rows name is a string, number, true, false
    // or null, and a layer or item an object: a container there is refused
    // as it opens (the decoder would refuse it), never built.
    bool expected(bool object)
    {
        const shape::Form form = m_walk.row() ? m_walk.row()->form : shape::Form::whole;
        if (m_shape != Shape::manifest)
            return (form != shape::Form::value && (object || form != shape::Form::object)) || refuse(Verdict::notJson);
        return (object ? form == shape::Form::object : form == shape::Form::list) || refuse(Verdict::notJson);
    }

    // A value under a key no decoder reads, or inside one, is dropped; a
    // dropped container is then followed to its end.
    bool skipped(bool container = false)
    {
        if (m_skipDepth > 0)
            return true;
        if (!m_skipNext)
            return false;
        m_skipNext = false;
        if (container)
            m_skipDepth = m_depth + 1;
        return true;
    }

    // One level into a dropped container: only its depth is kept.
    bool deeper()
    {
        if (m_depth >= json::maxNesting)
            return refuse(Verdict::tooDeep);
        ++m_depth;
        return true;
    }

    // A map's root "width" and "height", which bound its layers' cells, and
    // the manifest's root "format", refused as soon as it is newer than read.
    bool declared(int64_t value)
    {
        if (!m_walk.row())
            return true;
        switch (m_walk.row()->declares) {
        case shape::Declares::none: break;
        case shape::Declares::width: m_width = value; break;
        case shape::Declares::height: m_height = value; break;
        case shape::Declares::format:
            if (value > m_bounds.newestFormat) {
                m_format = value;
                return refuse(Verdict::newerFormat);
            }
            break;
        }
        return true;
    }

    // The cells the map declares; an element of a layer's cells or values;
    // what the values would hold at least (ProjectJsonLayerLists.hpp).
    uint64_t declaredCells() const;
    bool gatherCell(std::optional<int64_t> value);
    uint64_t needed() const;

    bool startGathering(GatherKind kind)
    {
        if (m_depth >= json::maxNesting)
            return refuse(Verdict::tooDeep);
        ++m_depth;
        m_gathering = true;
        m_gatherKind = kind;
        m_gathered = 0;
        return true;
    }

    bool refuse(Verdict verdict)
    {
        if (m_verdict == Verdict::fits)
            m_verdict = verdict;
        return false;
    }

    // A value built: it costs the budget and is held (within a map layer,
    // until the layer is decoded).
    bool spend(uint64_t cost)
    {
        if (!budget(cost))
            return false;
        if (m_layerDepth > 0)
            m_transient += cost;
        return hold(cost);
    }

    bool budget(uint64_t cost)
    {
        if (__builtin_add_overflow(m_spent, cost, &m_spent) || m_spent > m_bounds.budget)
            return refuse(Verdict::overBudget);
        return true;
    }

    // What is held grows by `cost`, about to be taken; past what was free
    // when last looked, or a step of it further, what is free is looked at
    // again (ProjectJsonMemory.hpp).
    bool hold(uint64_t cost)
    {
        const uint64_t before = m_held;
        m_held = cost > UINT64_MAX - m_held ? UINT64_MAX : m_held + cost;
        return m_held <= m_nextLook || lookAgain(before);
    }
    // What is held shrinks: `cost` was freed.
    void letGo(uint64_t cost) { m_held -= std::min(m_held, cost); }
    bool lookAgain(uint64_t taken);
    // A map's layer or item, its text ended: decoded, its JSON freed.
    bool layerEnds(nlohmann::json& value);
    bool itemEnds(nlohmann::json& value);
    void containerOpens(bool array);
    bool containerCloses();
    bool trackList();
    void undecodable();

    // Anything but an integer in a tile property's values is refused there;
    // an element of a counted list of values (a metatile's entries, a tile
    // property's choices) is counted.
    [[gnu::always_inline]] bool element()
    {
        if (m_gathering)
            return refuse(Verdict::notJson);
        return m_walk.countedValue() == shape::Limit::none || counts(m_walk.countedValue());
    }

    bool gather(int64_t value)
    {
        if (++m_gathered > uint64_t(TileProperty::maxPatterns))
            return refuse(Verdict::notJson);
        if (!counts(shape::Limit::propertyValues))
            return false;
        if (!spend(gatheredCost))
            return false;
        if (m_gather)
            m_scratch.push_back(value);
        return true;
    }

    // The value in its place: the root, the next element of the array being
    // built, or the slot the last key made.
    template <class Value> nlohmann::json* place(Value&& value)
    {
        if (m_stack.empty()) {
            m_result.value = nlohmann::json(std::forward<Value>(value));
            return &m_result.value;
        }
        nlohmann::json& parent = *m_stack.back();
        if (parent.is_array()) {
            parent.get_ref<nlohmann::json::array_t&>().emplace_back(std::forward<Value>(value));
            return &parent.get_ref<nlohmann::json::array_t&>().back();
        }
        *m_slot = nlohmann::json(std::forward<Value>(value));
        return m_slot;
    }

    template <class Value> bool put(Value&& value)
    {
        if (building())
            place(std::forward<Value>(value));
        m_quietNext = false;
        return true;
    }

    // A container opened; a `quiet` one, or one under a key only counted, is
    // followed to its end without being built.
    bool open(nlohmann::json container, bool array, bool quiet = false)
    {
        if (m_depth >= json::maxNesting)
            return refuse(Verdict::tooDeep);
        ++m_depth;
        if (m_build && m_quietDepth == 0) {
            if (quiet || m_quietNext) {
                m_quietDepth = m_depth;
            } else {
                m_stack.push_back(place(std::move(container)));
                if (m_shape == Shape::map)
                    containerOpens(array);
            }
        }
        m_walk.open(array);
        m_quietNext = false;
        return true;
    }

    bool close()
    {
        if (m_skipDepth > 0) {
            if (m_depth == m_skipDepth)
                m_skipDepth = 0;
            --m_depth;
            return true;
        }
        m_walk.close();
        if (m_build) {
            if (m_quietDepth == 0) {
                if (m_shape == Shape::map && !containerCloses())
                    return false;
                m_stack.pop_back();
            } else if (m_depth == m_quietDepth) {
                m_quietDepth = 0;
            }
        }
        --m_depth;
        return true;
    }

    Shape m_shape;
    Bounds m_bounds;
    bool m_build;
    bool m_gather;
    bool m_firstPart;
    Read& m_result;
    Verdict m_verdict = Verdict::fits;
    uint64_t m_spent = 0;
    uint64_t m_text = 0;
    // The next value, or the container being followed from this depth (0:
    // none), is counted only.
    bool m_quietNext = false;
    int64_t m_quietDepth = 0;
    int64_t m_depth = 0;
    // The containers being built, outermost first, and the slot the last key
    // of the innermost object made.
    std::vector<nlohmann::json*> m_stack;
    nlohmann::json* m_slot = nullptr;
    // Where the values stand in the table of the file's shape.
    ShapeWalk m_walk;
    bool m_gathering = false;
    GatherKind m_gatherKind = GatherKind::propertyValues;
    uint64_t m_gathered = 0;
    // The layer list being gathered: its lists, and what a leaf of it costs
    // in the widest form its elements have needed so far.
    MapCellList::Grower m_cellGrower;
    MapValueList::Grower m_valueGrower;
    uint64_t m_leafBytes = MapCellList::narrowLeafBytes;
    bool m_listNext = false;
    // The values of the list being gathered, grown as they come (at most
    // TileProperty::maxPatterns of them) and kept for the next list.
    std::vector<int64_t> m_scratch;
    // A value under a key no decoder reads comes next; the depth of the
    // dropped container being followed (0: none).
    bool m_skipNext = false;
    int64_t m_skipDepth = 0;
    // The map's declared size, and the elements the layer list being
    // gathered has had.
    std::optional<int64_t> m_width;
    std::optional<int64_t> m_height;
    uint64_t m_cells = 0;
    // The cells the map declares, as the layer list being gathered started
    // (declaredCells(): the map's size cannot change inside the list).
    uint64_t m_listCells = 0;
    int64_t m_format = 0;
    // What the values hold now (Read::held); what they may hold, as last
    // looked; when to look again.
    uint64_t m_held = 0;
    uint64_t m_allowed = UINT64_MAX;
    uint64_t m_nextLook = 0;
    // A map's layer list, layer, items list and item being built: their
    // depths (0: none). What the JSON values built within the layer hold
    // (freed once it is decoded), and what of it the item's started at; the
    // layer's items decoded so far; what the list being gathered holds.
    int64_t m_layersDepth = 0;
    int64_t m_layerDepth = 0;
    int64_t m_itemsDepth = 0;
    int64_t m_itemDepth = 0;
    uint64_t m_transient = 0;
    uint64_t m_itemStart = 0;
    MapItemList::Builder m_items;
    uint64_t m_listHeld = 0;
};

} // namespace pixmoor::projectJson::detail

#include "formats/project/ProjectJsonLayerLists.hpp"
#include "formats/project/ProjectJsonMemory.hpp"
