#pragma once

// The builder of a project file's JSON values as the parser hands them over,
// counting what they cost against the reader's bounds.

#include "document/Json.hpp"
#include "formats/project/ManifestShape.hpp"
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

namespace shape = manifestShape;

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
        , m_next(shape == Shape::manifest ? shape::manifest : shape::map)
    {
        using Limit = shape::Limit;
        m_limits[size_t(Limit::partCount)] = { bounds.parts, Verdict::tooManyParts };
        m_limits[size_t(Limit::mapCount)] = { bounds.maps, Verdict::tooManyMaps };
        m_limits[size_t(Limit::propertyCount)] = { bounds.properties, Verdict::tooManyProperties };
        m_limits[size_t(Limit::propertyValues)] = { bounds.values, Verdict::tooManyValues };
        m_limits[size_t(Limit::metatileCount)] = { bounds.metatiles, Verdict::tooManyMetatiles };
        m_limits[size_t(Limit::metatileEntries)] = { bounds.entries, Verdict::tooManyEntries };
        m_limits[size_t(Limit::propertyChoices)] = { bounds.choices, Verdict::tooManyChoices };
    }

    Verdict verdict() const { return m_verdict; }
    uint64_t spent() const { return m_spent; }
    uint64_t text() const { return m_text; }
    int64_t format() const { return m_format; }
    int64_t depth() const { return m_depth; }
    // Whether the value being read (or, between values, the next one) is
    // dropped: what the text passes over of a string there.
    bool skipping() const { return m_skipNext || m_skipDepth > 0; }
    // Whether the object being read keeps only the keys the decoders know:
    // a key there longer than any of them is dropped with its value.
    bool filtersKeys() const { return !skipping() && filtering(); }
    // A value or key passed over under a key no decoder reads, at what it
    // would cost held: false once that passes the budget.
    bool passOver(bool key) { return spend(key ? keyCost : valueCost); }
    bool passOver(uint64_t cost) { return spend(cost); }
    uint64_t budgetLeft() const { return m_spent < m_bounds.budget ? m_bounds.budget - m_spent : 0; }
    // Whether a key here is one no decoder reads: its value is dropped.
    bool drops(std::string_view key) const
    {
        return m_skipDepth == 0 && filtering() && shape::keyed(m_levels[m_levelCount - 1].node, key) == shape::none;
    }
    // The longest spelling the next string value may have, where `text` is
    // the longest of any: an entry's "file" is held to what a ZIP entry name
    // can be (escaped, six bytes a byte at most).
    uint64_t longestValue(uint64_t text) const { return pathNext() ? std::min(text, 6 * longestEntryName) : text; }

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
        if (pathNext() && value.size() > longestEntryName)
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
        if (m_counted != shape::Limit::none && !counts(m_counted))
            return false;
        // Only the first part is kept for the programs that show it.
        if (m_next == shape::part)
            quiet = m_firstPart && m_counts[size_t(shape::Limit::partCount)] > 1;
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
        const bool values
            = m_next < shape::nodeCount && shape::nodes[m_next].gathered == shape::Gathered::propertyValues;
        if (!element() || !spend(valueCost))
            return false;
        if (values) {
            // Gathered into a list of their own, which the property's value
            // stands for.
            const uint64_t index = m_result.values.size();
            if (m_gather) {
                m_result.values.emplace_back();
                put(nlohmann::json::binary({}, index));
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
        m_next = m_levelCount == 0 ? shape::readWhole : shape::keyed(m_levels[m_levelCount - 1].node, value);
        if (m_next == shape::none) {
            m_skipNext = true;
            return spend(keyCost);
        }
        if (!spend(keyCost + longPart(value)) || !held(value))
            return false;
        const shape::Node* row = m_next < shape::nodeCount ? &shape::nodes[m_next] : nullptr;
        m_listNext = m_shape == Shape::map && row
            && (row->gathered == shape::Gathered::cells || row->gathered == shape::Gathered::values);
        // Where only the first part is kept, the rest is counted only.
        m_quietNext = m_quietDepth == 0 && m_firstPart && row && !row->firstPart;
        if (building())
            m_slot = &m_stack.back()->operator[](value);
        return true;
    }
    // A map layer's cells or values come next (root, "layers", a layer, the
    // key): the text reads the list and hands over its elements.
    bool listsNext() const { return m_listNext; }
    void listNotThere() { m_listNext = false; }
    // The list opens: gathered as it comes into the compact list the layer
    // holds, which the layer's value stands for.
    bool listStarts()
    {
        m_listNext = false;
        const bool tiles = shape::nodes[m_next].gathered == shape::Gathered::cells;
        const uint64_t index = tiles ? m_result.cells.size() : m_result.layerValues.size();
        if (!spend(valueCost))
            return false;
        if (building()) {
            if (tiles)
                m_result.cells.emplace_back();
            else
                m_result.layerValues.emplace_back();
            put(nlohmann::json::binary({}, index));
        } else {
            put(nlohmann::json::array());
        }
        m_cells = 0;
        m_wideLayer = false;
        return startGathering(tiles ? GatherKind::cells : GatherKind::values);
    }
    bool listElement(std::optional<int64_t> value) { return gatherCell(value); }
    // The list closes; the 0 the parser then sees in its place is dropped.
    bool listEnds()
    {
        m_gathering = false;
        --m_depth;
        if (building()) {
            if (m_gatherKind == GatherKind::cells)
                m_result.cells.back() = m_cellGrower.finish();
            else
                m_result.layerValues.back() = m_valueGrower.finish();
        }
        m_skipNext = true;
        return true;
    }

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

    // Whether the object being read keeps only the keys its rows name.
    bool filtering() const
    {
        if (m_levelCount == 0 || m_gathering)
            return false;
        const Level& level = m_levels[m_levelCount - 1];
        return !level.array && shape::filters(level.node);
    }

    // The next value is a part's or map's "file".
    bool pathNext() const { return m_next < shape::nodeCount && shape::nodes[m_next].path; }

    // One more element of a counted list, against the limit that bounds it.
    bool counts(shape::Limit limit)
    {
        const Counted& bound = m_limits[size_t(limit)];
        if (++m_counts[size_t(limit)] > bound.bound)
            return refuse(bound.verdict);
        return true;
    }

    // Whether a container may open here: in the manifest only where the
    // decoders read one of its form (the root object, the lists of parts,
    // maps, tile properties, metatiles, choices, values and entries, and the
    // objects in the first four), so that what it holds is counted by the
    // limits of those, not only by the budget. Anything else the decoders
    // would refuse.
    bool expected(bool object)
    {
        if (m_shape != Shape::manifest)
            return true;
        const shape::Form form = m_next < shape::nodeCount ? shape::nodes[m_next].form : shape::Form::whole;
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
        if (m_next >= shape::nodeCount)
            return true;
        switch (shape::nodes[m_next].declares) {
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

    // The cells the map declares (its width and height where read before
    // the list, otherwise the most any map holds).
    uint64_t declaredCells() const
    {
        int64_t declared = ProjectMap::maxCells;
        if (m_width && m_height) {
            int64_t count = 0;
            declared = *m_width < 1 || *m_height < 1 || __builtin_mul_overflow(*m_width, *m_height, &count)
                ? 0
                : std::min(count, ProjectMap::maxCells);
        }
        return uint64_t(declared);
    }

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

    // An element of a layer's cells or values, counted against the cells the
    // map declares and held as the layer will hold it: each leaf of 64
    // costs what it holds, 2 bytes an element until one does not fit them,
    // when the leaves so far cost what they hold widened.
    bool gatherCell(std::optional<int64_t> value)
    {
        if (++m_cells > declaredCells())
            return refuse(Verdict::notJson);
        const bool tiles = m_gatherKind == GatherKind::cells;
        std::optional<TileEntry> entry;
        if (tiles && value) {
            const auto made = TileEntry::fromPacked(*value);
            if (!made)
                return refuse(Verdict::notJson);
            entry = *made;
        }
        const bool fits = tiles ? MapCellCodec::narrow(entry).has_value() : MapValueCodec::narrow(value).has_value();
        const uint64_t narrowLeaf = MapCellList::narrowLeafBytes;
        const uint64_t wideLeaf = tiles ? MapCellList::wideLeafBytes : MapValueList::wideLeafBytes;
        const uint64_t leaves = (m_cells - 1 + MapCellList::leafSize - 1) / MapCellList::leafSize;
        if (!fits && !m_wideLayer) {
            m_wideLayer = true;
            uint64_t more = 0;
            if (__builtin_mul_overflow(leaves, wideLeaf - narrowLeaf, &more) || !spend(more))
                return false;
        }
        if ((m_cells - 1) % MapCellList::leafSize == 0 && !spend(m_wideLayer ? wideLeaf : narrowLeaf))
            return false;
        if (building()) {
            if (tiles)
                m_cellGrower.push_back(entry);
            else
                m_valueGrower.push_back(value);
        }
        return true;
    }

    // The container now innermost: what its elements stand for and count.
    void enter()
    {
        m_counted = m_countedValue = shape::Limit::none;
        if (m_levelCount == 0)
            return;
        const Level& level = m_levels[m_levelCount - 1];
        if (!level.array) {
            m_next = shape::readWhole; // until a key says
            return;
        }
        m_next = shape::element(level.node);
        if (m_next >= shape::nodeCount)
            return;
        const shape::Limit limit = shape::nodes[level.node].counted;
        (shape::nodes[m_next].form == shape::Form::object ? m_counted : m_countedValue) = limit;
    }

    bool refuse(Verdict verdict)
    {
        if (m_verdict == Verdict::fits)
            m_verdict = verdict;
        return false;
    }

    bool spend(uint64_t cost)
    {
        if (__builtin_add_overflow(m_spent, cost, &m_spent) || m_spent > m_bounds.budget)
            return refuse(Verdict::overBudget);
        if (m_spent > m_bounds.memory) {
            m_result.needed = needed();
            return refuse(Verdict::memoryShort);
        }
        return true;
    }

    // What the values would hold at least: what they hold now, and the rest
    // of the layer list being gathered as the map declares it.
    uint64_t needed() const
    {
        uint64_t total = m_spent;
        if (m_gathering && m_gatherKind != GatherKind::propertyValues && declaredCells() > m_cells) {
            const uint64_t leaf = m_wideLayer
                ? (m_gatherKind == GatherKind::cells ? MapCellList::wideLeafBytes : MapValueList::wideLeafBytes)
                : MapCellList::narrowLeafBytes;
            const uint64_t rest = (declaredCells() - m_cells) / MapCellList::leafSize * leaf;
            total = rest > UINT64_MAX - total ? UINT64_MAX : total + rest;
        }
        return total;
    }

    // Anything but an integer in a tile property's values is refused there;
    // an element of a counted list of values (a metatile's entries, a tile
    // property's choices) is counted.
    [[gnu::always_inline]] bool element()
    {
        if (m_gathering)
            return refuse(Verdict::notJson);
        return m_countedValue == shape::Limit::none || counts(m_countedValue);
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
        m_levels[m_levelCount++] = { m_next, array };
        enter();
        if (m_build && m_quietDepth == 0) {
            if (quiet || m_quietNext)
                m_quietDepth = m_depth;
            else
                m_stack.push_back(place(std::move(container)));
        }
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
        --m_levelCount;
        enter();
        if (m_build) {
            if (m_quietDepth == 0)
                m_stack.pop_back();
            else if (m_depth == m_quietDepth)
                m_quietDepth = 0;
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
    // The containers open but those dropped or gathered, outermost first:
    // the node each stands for, and whether it is an array.
    struct Level {
        shape::Index node = shape::none;
        bool array = false;
    };
    std::array<Level, size_t(json::maxNesting) + 1> m_levels {};
    int64_t m_levelCount = 0;
    // The node the next value stands for (shape::readWhole where the table
    // does not go).
    shape::Index m_next;
    // The elements counted so far of each counted list, by limit, and the
    // limit that counts an object or other value arriving in the innermost
    // container.
    struct Counted {
        uint64_t bound = UINT64_MAX;
        Verdict verdict = Verdict::fits;
    };
    std::array<Counted, shape::limitCount> m_limits {};
    std::array<uint64_t, shape::limitCount> m_counts {};
    shape::Limit m_counted = shape::Limit::none;
    shape::Limit m_countedValue = shape::Limit::none;
    bool m_gathering = false;
    GatherKind m_gatherKind = GatherKind::propertyValues;
    uint64_t m_gathered = 0;
    // The layer list being gathered: its lists, and whether an element has
    // not fitted 2 bytes.
    MapCellList::Grower m_cellGrower;
    MapValueList::Grower m_valueGrower;
    bool m_wideLayer = false;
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
    int64_t m_format = 0;
};

} // namespace pixmoor::projectJson::detail
