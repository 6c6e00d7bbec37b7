#include "formats/project/ProjectJson.hpp"

#include "document/Json.hpp"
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

namespace pixmoor::projectJson {
namespace {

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
    {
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
    // (Such objects stand at odd depths: the root, a part or map, a tile
    // property or metatile, a map layer.)
    bool filtersKeys() const { return (m_depth & 1) == 1 && !skipping() && knownKeys().has_value(); }
    // A value or key passed over under a key no decoder reads, at what it
    // would cost held: false once that passes the budget.
    bool passOver(bool key) { return spend(key ? keyCost : valueCost); }
    bool passOver(uint64_t cost) { return spend(cost); }
    uint64_t budgetLeft() const { return m_spent < m_bounds.budget ? m_bounds.budget - m_spent : 0; }
    // Whether a key here is one no decoder reads: its value is dropped.
    bool drops(std::string_view key) const
    {
        const auto keys = knownKeys();
        return keys && std::find(keys->begin(), keys->end(), key) == keys->end();
    }
    // The longest spelling the next string value may have, where `text` is
    // the longest of any: an entry's "file" is held to what a ZIP entry name
    // can be (escaped, six bytes a byte at most).
    uint64_t longestValue(uint64_t text) const { return m_fileNext ? std::min(text, 6 * longestEntryName) : text; }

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
        if (m_fileNext && value.size() > longestEntryName)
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
        // A part or map: an object directly in the root's "parts" or "maps".
        bool quiet = false;
        if (m_depth == 2 && m_list) {
            if (m_list == &m_parts && ++m_parts > m_bounds.parts)
                return refuse(Verdict::tooManyParts);
            if (m_list == &m_maps && ++m_maps > m_bounds.maps)
                return refuse(Verdict::tooManyMaps);
            // Only the first part is kept for the programs that show it.
            quiet = m_firstPart && m_parts > 1;
        }
        // A tile property or metatile: root, "parts", a part, "properties"
        // or "metatiles", the object.
        if (m_depth == 4) {
            if (m_partList == PartList::properties && ++m_properties > m_bounds.properties)
                return refuse(Verdict::tooManyProperties);
            if (m_partList == PartList::metatiles && ++m_metatiles > m_bounds.metatiles)
                return refuse(Verdict::tooManyMetatiles);
        }
        return element() && spend(valueCost) && open(nlohmann::json::object(), quiet);
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override
    {
        if (skipped(true))
            return deeper();
        if (!expected(false))
            return false;
        if (m_depth == 1)
            m_list = m_shape != Shape::manifest ? nullptr
                : m_key[1] == "parts"           ? &m_parts
                : m_key[1] == "maps"            ? &m_maps
                                                : nullptr;
        // A tile property's values: root, "parts", a part, "properties", a
        // property, "values".
        const bool values = m_depth == 5 && m_partList == PartList::properties && m_key[5] == "values";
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
        if (!open(nlohmann::json::array()))
            return false;
        // A metatile's entries or a tile property's choices: root, "parts",
        // a part, "metatiles" or "properties", the object, the list.
        if (m_depth == 6) {
            if (m_partList == PartList::metatiles && m_key[5] == "entries")
                m_counted = { &m_entries, m_bounds.entries, Verdict::tooManyEntries };
            else if (m_partList == PartList::properties && m_key[5] == "choices")
                m_counted = { &m_choices, m_bounds.choices, Verdict::tooManyChoices };
            m_countDepth = m_counted.count ? m_depth : 0;
        }
        // A part's tile properties or metatiles: root, "parts", a part, the
        // list.
        if (m_depth == 4 && m_list == &m_parts)
            m_partList = m_key[3] == "properties" ? PartList::properties
                : m_key[3] == "metatiles"         ? PartList::metatiles
                                                  : PartList::none;
        return true;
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
        if (m_depth == 2)
            m_list = nullptr;
        return close();
    }
    bool key(string_t& value) override
    {
        if (m_skipDepth > 0)
            return true;
        if (m_depth < int64_t(m_key.size()))
            m_key[size_t(m_depth)] = value.size() <= shortString ? value : std::string();
        m_fileNext = false;
        if (!read(value)) {
            m_skipNext = true;
            return spend(keyCost);
        }
        if (!spend(keyCost + longPart(value)) || !held(value))
            return false;
        m_fileNext = m_depth == 3 && m_list && value == "file";
        m_listNext
            = m_shape == Shape::map && m_depth == 3 && m_key[1] == "layers" && (value == "cells" || value == "values");
        m_quietNext = m_quietDepth == 0 && !keptOfFirstPart(value);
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
        const bool tiles = m_key[3] == "cells";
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

    // Where only the first part is kept: the root's "format" and "parts",
    // and a part's "name" and "file"; everything else is counted only.
    bool keptOfFirstPart(const string_t& key) const
    {
        if (!m_firstPart || m_shape != Shape::manifest)
            return true;
        if (m_depth == 1)
            return key == "format" || key == "parts";
        if (m_depth == 3 && m_list == &m_parts)
            return key == "name" || key == "file";
        return true;
    }

    // The keys the decoders read in the object being built, or none where
    // they read it whole (a map's items) and every key is kept.
    using Keys = std::span<const std::string_view>;
    std::optional<Keys> knownKeys() const
    {
        static constexpr std::string_view root[] = { "format", "parts", "maps" };
        static constexpr std::string_view part[] = { "name", "file", "properties", "metatiles" };
        static constexpr std::string_view map[] = { "name", "file" };
        static constexpr std::string_view property[] = { "name", "kind", "choices", "values" };
        static constexpr std::string_view metatile[] = { "name", "width", "height", "entries" };
        static constexpr std::string_view mapRoot[]
            = { "name", "width", "height", "tilePart", "spritePart", "layers", "target", "tiles512", "tilemapColumns" };
        static constexpr std::string_view layer[]
            = { "name", "kind", "visible", "locked", "cells", "values", "items", "property", "source" };
        if (m_shape == Shape::manifest) {
            if (m_depth == 1)
                return Keys(root);
            if (m_depth == 3 && m_list == &m_parts)
                return Keys(part);
            if (m_depth == 3 && m_list == &m_maps)
                return Keys(map);
            if (m_depth == 5 && m_partList == PartList::properties)
                return Keys(property);
            if (m_depth == 5 && m_partList == PartList::metatiles)
                return Keys(metatile);
            return std::nullopt;
        }
        if (m_depth == 1)
            return Keys(mapRoot);
        if (m_depth == 3 && m_key[1] == "layers")
            return Keys(layer);
        return std::nullopt;
    }

    // Whether a container may open here: in the manifest only where the
    // decoders read one (the root object; its "parts" and "maps" lists of
    // objects; a part's "properties" and "metatiles" lists of objects; a
    // tile property's "choices" and "values" and a metatile's "entries"),
    // so that what it holds is counted by the limits of those, not only by
    // the budget. Anything else the decoders would refuse.
    bool expected(bool object)
    {
        if (m_shape != Shape::manifest)
            return true;
        const auto key = [&](int64_t depth, std::string_view name) { return m_key[size_t(depth)] == name; };
        bool fits = false;
        switch (m_depth) {
        case 0: fits = object; break;
        case 1: fits = !object && (key(1, "parts") || key(1, "maps")); break;
        case 2: fits = object && m_list != nullptr; break;
        case 3: fits = !object && m_list == &m_parts && (key(3, "properties") || key(3, "metatiles")); break;
        case 4: fits = object; break;
        case 5:
            fits = !object
                && (m_partList == PartList::properties      ? key(5, "choices") || key(5, "values")
                        : m_partList == PartList::metatiles ? key(5, "entries")
                                                            : false);
            break;
        default: break;
        }
        return fits || refuse(Verdict::notJson);
    }

    // Whether a decoder reads the key in the object being built.
    bool read(const string_t& key) const
    {
        const auto keys = knownKeys();
        return !keys || std::find(keys->begin(), keys->end(), key) != keys->end();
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
        if (m_depth != 1)
            return true;
        if (m_shape == Shape::map) {
            if (m_key[1] == "width")
                m_width = value;
            else if (m_key[1] == "height")
                m_height = value;
            return true;
        }
        if (m_key[1] == "format" && value > m_bounds.newestFormat) {
            m_format = value;
            return refuse(Verdict::newerFormat);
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
    // an element of a metatile's entries or a tile property's choices (root,
    // "parts", a part, "metatiles" or "properties", the object, the list) is
    // counted.
    [[gnu::always_inline]] bool element()
    {
        if (m_gathering)
            return refuse(Verdict::notJson);
        if (m_countDepth != 0 && m_depth == m_countDepth && ++*m_counted.count > m_counted.bound)
            return refuse(m_counted.verdict);
        return true;
    }

    bool gather(int64_t value)
    {
        if (++m_gathered > uint64_t(TileProperty::maxPatterns))
            return refuse(Verdict::notJson);
        if (++m_values > m_bounds.values)
            return refuse(Verdict::tooManyValues);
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
        m_fileNext = false;
        if (building())
            place(std::forward<Value>(value));
        m_quietNext = false;
        return true;
    }

    // A container opened; a `quiet` one, or one under a key only counted, is
    // followed to its end without being built.
    bool open(nlohmann::json container, bool quiet = false)
    {
        if (m_depth >= json::maxNesting)
            return refuse(Verdict::tooDeep);
        ++m_depth;
        m_fileNext = false;
        if (m_depth < int64_t(m_key.size()))
            m_key[size_t(m_depth)].clear();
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
        if (m_depth == m_countDepth) {
            m_countDepth = 0;
            m_counted = {};
        }
        if (m_depth == 4)
            m_partList = PartList::none;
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
    // The next value is a part's or map's "file"; the next value, or the
    // container being followed from this depth (0: none), is counted only.
    bool m_fileNext = false;
    bool m_quietNext = false;
    int64_t m_quietDepth = 0;
    int64_t m_depth = 0;
    // The containers being built, outermost first, and the slot the last key
    // of the innermost object made.
    std::vector<nlohmann::json*> m_stack;
    nlohmann::json* m_slot = nullptr;
    // The last short key read in each of the outer objects.
    std::array<std::string, 6> m_key;
    uint64_t* m_list = nullptr;
    uint64_t m_parts = 0;
    uint64_t m_maps = 0;
    uint64_t m_properties = 0;
    uint64_t m_values = 0;
    uint64_t m_metatiles = 0;
    uint64_t m_entries = 0;
    uint64_t m_choices = 0;
    // The list whose elements are counted (its depth, 0: none): a metatile's
    // entries or a tile property's choices.
    struct Counted {
        uint64_t* count = nullptr;
        uint64_t bound = 0;
        Verdict verdict = Verdict::fits;
    };
    Counted m_counted;
    int64_t m_countDepth = 0;
    // The list of a part being read (at depth 4).
    enum class PartList : uint8_t { none, properties, metatiles };
    PartList m_partList = PartList::none;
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

// What each character is outside strings, as the text follows it: part of a
// number, white space, what opens, closes or separates, or anything else.
constexpr uint8_t otherCharacter = 0, numberCharacter = 1, spaceCharacter = 2, structureCharacter = 3,
                  quoteCharacter = 4, nulCharacter = 5;
constexpr std::array<uint8_t, 256> jsonCharacterKinds = [] {
    std::array<uint8_t, 256> table {};
    for (const char c : std::string_view("0123456789+-.eE"))
        table[static_cast<uint8_t>(c)] = numberCharacter;
    for (const char c : std::string_view(" \t\n\r"))
        table[static_cast<uint8_t>(c)] = spaceCharacter;
    for (const char c : std::string_view("{}[],:"))
        table[static_cast<uint8_t>(c)] = structureCharacter;
    table['"'] = quoteCharacter;
    table[0] = nulCharacter;
    return table;
}();

// A byte stream as the istream the parser reads, 64 KiB at a time, with every
// run of white space outside strings cut to one space: the parser then steps
// over a run in one character however long it is. A piece handed over ends
// with each string's opening quote, so that when the parser asks for the
// string's characters it has told the builder everything before them: a
// string the builder drops is passed over here (the parser sees it empty), a
// key too long for the builder to read where it reads only the keys it knows
// is cut short at a character's start and the rest passed over, and any
// other string is cut off at the bound, before the parser holds more of it.
// A number is cut off at its bound the same way, wherever it stands.
class Text : public std::streambuf {
public:
    // `refused`: the builder refused what was passed over (its verdict says
    // why).
    enum class Fault : uint8_t { none, notJson, tooLong, tooLongNumber, tooDeep, refused };

    Text(ByteStream& in, Builder& builder, uint64_t longest, uint64_t longestNumber)
        : m_in(in)
        , m_builder(builder)
        , m_text(longest)
        , m_longestNumber(longestNumber)
    {
    }

    Fault fault() const { return m_fault; }

protected:
    int_type underflow() override
    {
        for (;;) {
            if (m_fault != Fault::none)
                return traits_type::eof();
            if (m_afterKey) {
                // The builder has the key: a value it drops is passed over
                // here, and the parser sees a 0 in its place.
                m_afterKey = false;
                if (m_builder.skipping()) {
                    m_skip = {};
                    m_skipping = true;
                } else if (m_builder.listsNext()) {
                    m_list = {};
                    m_listing = true;
                }
            }
            if (m_rawAt == m_rawEnd) {
                m_rawEnd = m_in.read(std::span(reinterpret_cast<uint8_t*>(m_raw.data()), m_raw.size()));
                m_rawAt = 0;
                if (m_rawEnd == 0)
                    return traits_type::eof();
            }
            if (m_stringStarts) {
                m_stringStarts = false;
                m_dropString = m_builder.skipping();
                m_cutKey = !m_dropString && m_stringIsKey && m_builder.filtersKeys();
                m_longest = m_stringIsKey ? m_text : m_builder.longestValue(m_text);
                m_dropped = {};
                m_stringLength = 0;
            }
            const size_t kept = squeeze();
            if (kept > 0) {
                setg(m_piece.data(), m_piece.data(), m_piece.data() + kept);
                return traits_type::to_int_type(m_piece[0]);
            }
        }
    }

private:
    static bool space(char c) { return jsonCharacterKinds[static_cast<uint8_t>(c)] == spaceCharacter; }
    static bool numeric(char c) { return jsonCharacterKinds[static_cast<uint8_t>(c)] == numberCharacter; }
    static constexpr const auto& kinds = jsonCharacterKinds;

    // Moves raw characters to the piece, up to a string's opening quote;
    // how many the piece holds.
    size_t squeeze()
    {
        char* const piece = m_piece.data();
        size_t kept = 0;
        // A dropped value starts a piece (the one before ended with its key),
        // and the members after it that the builder drops too go with it:
        // the parser sees one key and a 0.
        if (m_skipping) {
            do {
                if (!passValue())
                    return 0;
            } while (nextMemberDropped());
            if (m_fault != Fault::none)
                return 0;
            piece[kept++] = ':';
            piece[kept++] = '0';
        }
        // A layer's list of cells or values is read here, each element
        // handed to the builder as it comes: the parser sees a 0 in its
        // place (or the value itself, with its colon, where it is no list).
        if (m_listing) {
            const List::End end = passList();
            if (end == List::End::more || m_fault != Fault::none)
                return 0;
            piece[kept++] = ':';
            if (end == List::End::ended)
                piece[kept++] = '0';
        }
        while (m_rawAt < m_rawEnd && kept < m_piece.size()) {
            if (!m_inString) {
                // Numbers, literals and the commas between them, the bulk
                // of a long list, go straight over (in locals: the piece's
                // characters may alias any member).
                const char* const raw = m_raw.data();
                size_t at = m_rawAt;
                const size_t end = std::min(m_rawEnd, at + (m_piece.size() - kept));
                uint64_t number = m_numberLength;
                const uint64_t longest = m_longestNumber;
                const bool inObject = m_inObject;
                bool keyNext = m_keyNext;
                const size_t from = at;
                for (; at < end; ++at) {
                    const char c = raw[at];
                    const uint8_t kind = jsonCharacterKinds[static_cast<uint8_t>(c)];
                    if (kind == numberCharacter) {
                        if (++number > longest)
                            break;
                    } else if (kind == otherCharacter) {
                        number = 0;
                    } else if (c == ',') {
                        number = 0;
                        keyNext = inObject;
                    } else {
                        break;
                    }
                }
                if (at > from) {
                    std::memcpy(piece + kept, raw + from, at - from);
                    kept += at - from;
                    m_rawAt = at;
                    m_numberLength = number;
                    m_keyNext = keyNext;
                    m_afterSpace = false;
                    if (number > longest) {
                        m_fault = Fault::tooLongNumber;
                        break;
                    }
                    continue;
                }
            }
            if (m_inString) {
                if (m_cutKey && m_stringLength >= longestKey && m_dropped.between()) {
                    // The parser has a key no decoder reads: the rest of it
                    // is passed over.
                    m_cutKey = false;
                    m_dropString = true;
                }
                if (m_dropString) {
                    passDropped();
                    if (m_rawAt == m_rawEnd || m_fault != Fault::none)
                        break;
                }
            }
            const char c = m_raw[m_rawAt++];
            if (c == '\0') {
                m_fault = Fault::notJson;
                break;
            }
            if (m_inString) {
                const bool closes = !m_escaped && c == '"';
                if (m_cutKey && !closes && step(static_cast<uint8_t>(c)) != Step::on) {
                    m_fault = Fault::notJson;
                    break;
                }
                if (m_escaped)
                    m_escaped = false;
                else if (c == '\\')
                    m_escaped = true;
                else if (closes) {
                    m_inString = false;
                    piece[kept++] = c;
                    // The piece ends with a key, so that the builder has it
                    // before its value is read.
                    if (m_stringIsKey) {
                        m_afterKey = true;
                        break;
                    }
                    continue;
                }
                if (m_dropString)
                    continue;
                if (++m_stringLength > m_longest) {
                    // Past a bound below the one of every string: an entry's
                    // path that no entry can have.
                    m_fault = m_longest < m_text ? Fault::notJson : Fault::tooLong;
                    break;
                }
            } else {
                const uint8_t kind = kinds[static_cast<uint8_t>(c)];
                if (kind == numberCharacter) {
                    if (++m_numberLength > m_longestNumber) {
                        m_fault = Fault::tooLongNumber;
                        break;
                    }
                    m_afterSpace = false;
                    piece[kept++] = c;
                    continue;
                }
                m_numberLength = 0;
                if (kind == spaceCharacter) {
                    m_rawAt = spaceRun(m_rawAt);
                    if (m_afterSpace)
                        continue;
                    m_afterSpace = true;
                    piece[kept++] = ' ';
                    continue;
                }
                if (kind == structureCharacter)
                    follow(c);
                else if (c == '"') {
                    m_inString = true;
                    m_stringStarts = true;
                    m_stringIsKey = m_keyNext;
                    m_keyNext = false;
                    m_afterSpace = false;
                    piece[kept++] = c;
                    break;
                }
            }
            m_afterSpace = false;
            piece[kept++] = c;
        }
        return kept;
    }

    // A layer's list being read: what comes next, and the token it is in.
    struct List {
        enum class End : uint8_t { more, ended, notList };
        enum class Expect : uint8_t { colon, open, value, valueOrClose, commaOrClose };
        enum class Token : uint8_t { none, number, literal };
        Expect expect = Expect::colon;
        Token token = Token::none;
        const char* literal = "";
        bool negative = false;
        bool leadingZero = false;
        bool overflow = false;
        uint64_t value = 0;
        uint64_t digits = 0;
        uint64_t length = 0;
    };

    // A layer's cells or values, with the colon before them: null or
    // integers, checked as the parser would check them (anything else is
    // not what a layer holds), each handed to the builder as it ends.
    // `more` when more must arrive first or on a fault; `notList` when the
    // value after the colon is not a list, which the parser then reads.
    [[gnu::noinline]] List::End passList()
    {
        List& l = m_list;
        const char* const raw = m_raw.data();
        size_t at = m_rawAt;
        const size_t end = m_rawEnd;
        const auto failed = [&](Fault fault) {
            m_rawAt = at;
            m_fault = fault;
            return List::End::more;
        };
        while (at < end) {
            const char c = raw[at];
            if (l.token == List::Token::number) {
                if (c >= '0' && c <= '9') {
                    if (l.leadingZero)
                        return failed(Fault::notJson);
                    if (++l.length > m_longestNumber)
                        return failed(Fault::tooLongNumber);
                    l.leadingZero = l.digits == 0 && c == '0';
                    if (++l.digits > 19)
                        l.overflow = true;
                    else
                        l.value = l.value * 10 + uint64_t(c - '0');
                    ++at;
                    continue;
                }
                // What ends an integer: anything else of a number makes one
                // that no layer holds.
                if (l.digits == 0 || numeric(c) || l.overflow
                    || l.value > (l.negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX)))
                    return failed(Fault::notJson);
                const int64_t value = l.negative ? int64_t(0 - l.value) : int64_t(l.value);
                l.token = List::Token::none;
                l.expect = List::Expect::commaOrClose;
                if (!m_builder.listElement(value))
                    return failed(Fault::refused);
                continue;
            }
            if (l.token == List::Token::literal) {
                if (c != *l.literal)
                    return failed(Fault::notJson);
                ++at;
                if (*++l.literal == '\0') {
                    l.token = List::Token::none;
                    l.expect = List::Expect::commaOrClose;
                    if (!m_builder.listElement(std::nullopt))
                        return failed(Fault::refused);
                }
                continue;
            }
            if (space(c)) {
                at = spaceRun(at);
                continue;
            }
            switch (l.expect) {
            case List::Expect::colon:
                if (c != ':')
                    return failed(Fault::notJson);
                ++at;
                l.expect = List::Expect::open;
                break;
            case List::Expect::open:
                if (c != '[') {
                    m_rawAt = at;
                    m_listing = false;
                    m_builder.listNotThere();
                    return List::End::notList;
                }
                ++at;
                if (!m_builder.listStarts())
                    return failed(Fault::refused);
                l.expect = List::Expect::valueOrClose;
                break;
            case List::Expect::value:
            case List::Expect::valueOrClose:
                if (c == ']' && l.expect == List::Expect::valueOrClose)
                    return listEnds(at + 1);
                if (c == 'n') {
                    l.token = List::Token::literal;
                    l.literal = "ull";
                } else if (c == '-' || (c >= '0' && c <= '9')) {
                    l.token = List::Token::number;
                    l.negative = c == '-';
                    l.value = l.negative ? 0 : uint64_t(c - '0');
                    l.digits = l.negative ? 0 : 1;
                    l.leadingZero = c == '0';
                    l.overflow = false;
                    l.length = 1;
                } else {
                    return failed(Fault::notJson);
                }
                ++at;
                break;
            case List::Expect::commaOrClose:
                if (c == ']')
                    return listEnds(at + 1);
                if (c != ',')
                    return failed(Fault::notJson);
                ++at;
                l.expect = List::Expect::value;
                break;
            }
        }
        m_rawAt = at;
        return List::End::more;
    }

    List::End listEnds(size_t at)
    {
        m_rawAt = at;
        m_listing = false;
        if (!m_builder.listEnds()) {
            m_fault = Fault::refused;
            return List::End::more;
        }
        return List::End::ended;
    }

    // A value the builder drops, with the colon before it, checked as the
    // parser would check it and passed over (its strings eight bytes at a
    // time where they are plain): true once it has ended, false when more
    // must arrive first or on a fault.
    [[gnu::noinline, gnu::cold]] bool passValue()
    {
        Skip& k = m_skip;
        while (m_rawAt < m_rawEnd) {
            // Whole values and members that have arrived go in a loop of
            // their own; the steps below take what it leaves.
            if (k.token == Skip::Token::none) {
                if (passQuickly())
                    return true;
                if (m_fault != Fault::none || m_rawAt == m_rawEnd)
                    return false;
            }
            if (k.token == Skip::Token::string) {
                passDropped();
                if (m_fault != Fault::none || m_rawAt == m_rawEnd)
                    return false;
                ++m_rawAt; // the closing quote
                k.token = Skip::Token::none;
                if (k.key)
                    k.expect = Skip::Expect::colon;
                else if (valuePassed())
                    return true;
                continue;
            }
            const char c = m_raw[m_rawAt];
            if (k.token == Skip::Token::number) {
                if (numeric(c)) {
                    // However long: the parser never holds it, and it costs
                    // the budget as one value.
                    const char* const raw = m_raw.data();
                    m_rawAt = digitRun(m_rawAt);
                    if (m_rawAt == m_rawEnd || !numeric(raw[m_rawAt]))
                        continue;
                    do {
                        if (!numberStep(raw[m_rawAt]))
                            return fail(Fault::notJson);
                    } while (++m_rawAt < m_rawEnd && numeric(raw[m_rawAt]));
                    continue;
                }
                if ((k.number != 1 && k.number != 2 && k.number != 4 && k.number != 7) || k.magnitude.overflows())
                    return fail(Fault::notJson);
                k.token = Skip::Token::none;
                if (valuePassed())
                    return true;
                continue;
            }
            if (k.token == Skip::Token::literal) {
                if (c != *k.literal)
                    return fail(Fault::notJson);
                ++m_rawAt;
                if (*++k.literal == '\0') {
                    k.token = Skip::Token::none;
                    if (valuePassed())
                        return true;
                }
                continue;
            }
            ++m_rawAt;
            if (space(c)) {
                m_rawAt = spaceRun(m_rawAt);
                continue;
            }
            using Expect = Skip::Expect;
            switch (k.expect) {
            case Expect::colon:
                if (c != ':')
                    return fail(Fault::notJson);
                k.expect = Expect::value;
                break;
            case Expect::value:
            case Expect::valueOrClose:
                if (c == ']' && k.expect == Expect::valueOrClose) {
                    if (closeSkipped(false))
                        return true;
                    break;
                }
                // Each value passed over costs what it would held.
                if (!m_builder.passOver(false))
                    return fail(Fault::refused);
                if (c == '{' || c == '[') {
                    if (m_builder.depth() + int64_t(k.objects.size()) >= json::maxNesting)
                        return fail(Fault::tooDeep);
                    k.objects.push_back(c == '{');
                    k.expect = c == '{' ? Expect::keyOrClose : Expect::valueOrClose;
                } else if (c == '"') {
                    startSkippedString(false);
                } else if (c == '-' || (c >= '0' && c <= '9')) {
                    k.token = Skip::Token::number;
                    k.number = 0;
                    k.magnitude = {};
                    numberStep(c);
                } else if (c == 't' || c == 'f' || c == 'n') {
                    k.token = Skip::Token::literal;
                    k.literal = c == 't' ? "rue" : c == 'f' ? "alse" : "ull";
                } else {
                    return fail(Fault::notJson);
                }
                break;
            case Expect::key:
            case Expect::keyOrClose:
                if (c == '}' && k.expect == Expect::keyOrClose) {
                    if (closeSkipped(true))
                        return true;
                } else if (c == '"') {
                    if (!m_builder.passOver(true))
                        return fail(Fault::refused);
                    startSkippedString(true);
                } else {
                    return fail(Fault::notJson);
                }
                break;
            case Expect::commaOrClose:
                if (c == ',')
                    k.expect = k.objects.back() ? Expect::key : Expect::value;
                else if (c == '}' || c == ']') {
                    if (closeSkipped(c == '}'))
                        return true;
                } else {
                    return fail(Fault::notJson);
                }
                break;
            }
            if (m_fault != Fault::none)
                return false;
        }
        return false;
    }

    // After a dropped member, whether the next (all in what has arrived) is
    // another whose key the builder drops, with a key of plain ASCII: if so,
    // its key is passed, costing what it would held, and its value is next.
    [[gnu::noinline, gnu::cold]] bool nextMemberDropped()
    {
        const char* const raw = m_raw.data();
        size_t at = m_rawAt;
        at = spaces(at);
        if (at == m_rawEnd || raw[at] != ',')
            return false;
        at = spaces(at + 1);
        if (at == m_rawEnd || raw[at] != '"')
            return false;
        const size_t from = ++at;
        const size_t last = std::min(m_rawEnd, from + longestKey);
        while (at < last && plain(raw[at]))
            ++at;
        if (at == last || raw[at] != '"' || !m_builder.drops(std::string_view(raw + from, at - from)))
            return false;
        if (!m_builder.passOver(true))
            return fail(Fault::refused);
        m_rawAt = at + 1;
        m_skip = {};
        m_skipping = true;
        return true;
    }

    // Printable ASCII other than '"' and '\\': a string's character as it
    // stands.
    static bool plain(char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; }

    static constexpr size_t none = SIZE_MAX;

    // Passes the values and members of the dropped value that have arrived
    // whole, each checked as the parser would check it and costing what it
    // would held, in a loop of its own; stops before anything it does not
    // take at once (a value cut by the end of what has arrived, a long
    // number, an escape the steps below check, a fault), which the steps of
    // passValue then take. True when the dropped value itself has ended.
    bool passQuickly()
    {
        using Expect = Skip::Expect;
        Skip& k = m_skip;
        const char* const raw = m_raw.data();
        const int64_t depth = m_builder.depth() + int64_t(k.objects.size());
        for (;;) {
            size_t at = spaces(m_rawAt);
            if (at == m_rawEnd)
                return false;
            uint64_t cost = 0;
            const bool inObject = !k.objects.empty() && k.objects.back();
            switch (k.expect) {
            case Expect::colon:
                if (raw[at] != ':')
                    return false;
                at = spaces(at + 1);
                break;
            case Expect::value:
            case Expect::valueOrClose: break;
            case Expect::key:
            case Expect::keyOrClose:
            case Expect::commaOrClose:
                if (k.expect == Expect::commaOrClose) {
                    if (raw[at] != ',')
                        return false;
                    at = spaces(at + 1);
                }
                if (inObject) {
                    at = quickKey(at, cost);
                    if (at == none)
                        return false;
                }
                break;
            }
            at = quickValue(at, depth, cost);
            if (at == none || cost > m_builder.budgetLeft())
                return false;
            m_builder.passOver(cost);
            m_rawAt = at;
            if (k.expect != Expect::commaOrClose && valuePassed())
                return true;
        }
    }

    // A member's key, its colon and what follows it, from `at`: where its
    // value starts, or none.
    size_t quickKey(size_t at, uint64_t& cost)
    {
        if (at == m_rawEnd || m_raw[at] != '"')
            return none;
        at = quickString(at + 1);
        if (at == none)
            return none;
        cost += Builder::keyCost;
        at = spaces(at + 1);
        if (at == m_rawEnd || m_raw[at] != ':')
            return none;
        return spaces(at + 1);
    }

    // A whole value from `at`, within `depth` containers: where it ends, or
    // none. Its cost and its keys' are added to `cost`.
    size_t quickValue(size_t at, int64_t depth, uint64_t& cost)
    {
        const char* const raw = m_raw.data();
        if (at >= m_rawEnd)
            return none;
        cost += Builder::valueCost;
        const char c = raw[at];
        if (c == '"') {
            const size_t close = quickString(at + 1);
            return close == none ? none : close + 1;
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return quickNumber(at);
        if (c == 't' || c == 'f' || c == 'n') {
            const std::string_view word = c == 't' ? "true" : c == 'f' ? "false" : "null";
            if (m_rawEnd - at < word.size() || std::memcmp(raw + at, word.data(), word.size()) != 0)
                return none;
            return at + word.size();
        }
        if (c != '[' && c != '{')
            return none;
        if (depth >= json::maxNesting)
            return none;
        const bool object = c == '{';
        const char closing = object ? '}' : ']';
        at = spaces(at + 1);
        if (at == m_rawEnd)
            return none;
        if (raw[at] == closing)
            return at + 1;
        for (;;) {
            if (object) {
                at = quickKey(at, cost);
                if (at == none)
                    return none;
            }
            at = quickValue(at, depth + 1, cost);
            if (at == none)
                return none;
            at = spaces(at);
            if (at == m_rawEnd)
                return none;
            if (raw[at] == closing)
                return at + 1;
            if (raw[at] != ',')
                return none;
            at = spaces(at + 1);
        }
    }

    // A string's characters from `at`, checked as the parser would check
    // them: where its closing quote stands, or none.
    size_t quickString(size_t at) const
    {
        const auto* const raw = reinterpret_cast<const uint8_t*>(m_raw.data());
        const size_t end = m_rawEnd;
        const auto hex = [&](size_t from) -> int32_t {
            if (end - from < 4)
                return -1;
            uint32_t code = 0;
            for (size_t i = from; i < from + 4; ++i) {
                const uint8_t d = raw[i];
                const int digit = d >= '0' && d <= '9' ? d - '0'
                    : d >= 'a' && d <= 'f'             ? d - 'a' + 10
                    : d >= 'A' && d <= 'F'             ? d - 'A' + 10
                                                       : -1;
                if (digit < 0)
                    return -1;
                code = code * 16 + uint32_t(digit);
            }
            return int32_t(code);
        };
        // Short strings byte by byte, long ones eight bytes at a time.
        for (size_t shortEnd = std::min(end, at + 16); at < shortEnd && plain(char(raw[at]));)
            ++at;
        for (;;) {
            if (at < end && plain(char(raw[at])))
                at = plainRun(at);
            if (at >= end)
                return none;
            const uint8_t c = raw[at];
            if (c == '"')
                return at;
            if (c >= 0x20 && c < 0x80 && c != '\\') {
                ++at;
                continue;
            }
            if (c == '\\') {
                if (at + 1 >= end)
                    return none;
                const uint8_t e = raw[at + 1];
                if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
                    at += 2;
                    continue;
                }
                if (e != 'u')
                    return none;
                const int32_t code = hex(at + 2);
                if (code < 0 || (code >= 0xDC00 && code <= 0xDFFF))
                    return none;
                at += 6;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (end - at < 2 || raw[at] != '\\' || raw[at + 1] != 'u')
                        return none;
                    const int32_t low = hex(at + 2);
                    if (low < 0xDC00 || low > 0xDFFF)
                        return none;
                    at += 6;
                }
                continue;
            }
            // UTF-8 of two to four bytes, as the parser takes it.
            uint8_t low = 0x80, high = 0xBF;
            size_t continuations = 0;
            if (c >= 0xC2 && c <= 0xDF)
                continuations = 1;
            else if (c >= 0xE0 && c <= 0xEF) {
                continuations = 2;
                low = c == 0xE0 ? 0xA0 : 0x80;
                high = c == 0xED ? 0x9F : 0xBF;
            } else if (c >= 0xF0 && c <= 0xF4) {
                continuations = 3;
                low = c == 0xF0 ? 0x90 : 0x80;
                high = c == 0xF4 ? 0x8F : 0xBF;
            } else {
                return none;
            }
            if (end - at <= continuations)
                return none;
            for (size_t i = 1; i <= continuations; ++i) {
                const uint8_t b = raw[at + i];
                if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF))
                    return none;
            }
            at += continuations + 1;
        }
    }

    // A number from `at`, by its grammar, -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?,
    // of `quickDigits` characters at most and with an exponent of two digits
    // at most (so that it cannot pass the largest number, 1.8 × 10^308):
    // where it ends, or none.
    static constexpr size_t quickDigits = 200;
    size_t quickNumber(size_t at) const
    {
        const char* const raw = m_raw.data();
        const size_t end = m_rawEnd, begin = at;
        const auto digit = [&](size_t i) { return i < end && raw[i] >= '0' && raw[i] <= '9'; };
        const auto digits = [&](size_t i) {
            while (digit(i))
                ++i;
            return i;
        };
        if (at < end && raw[at] == '-')
            ++at;
        if (!digit(at))
            return none;
        at = raw[at] == '0' ? at + 1 : digits(at);
        if (at < end && raw[at] == '.') {
            const size_t from = at + 1;
            at = digits(from);
            if (at == from)
                return none;
        }
        if (at < end && (raw[at] == 'e' || raw[at] == 'E')) {
            ++at;
            if (at < end && (raw[at] == '+' || raw[at] == '-'))
                ++at;
            const size_t from = at;
            at = digits(from);
            if (at == from || at - from > 2)
                return none;
        }
        // A number cut by the end of what has arrived, or one the grammar
        // refuses ("01", "1.2.3"), or a long one: the steps take it.
        if (at >= end || numeric(raw[at]) || at - begin > quickDigits)
            return none;
        return at;
    }

    bool fail(Fault fault)
    {
        m_fault = fault;
        return false;
    }

    void startSkippedString(bool key)
    {
        m_skip.token = Skip::Token::string;
        m_skip.key = key;
        m_dropped = {};
    }

    // A value inside the dropped one has ended: true when that was the
    // dropped value itself.
    bool valuePassed()
    {
        if (m_skip.objects.empty()) {
            m_skipping = false;
            return true;
        }
        m_skip.expect = Skip::Expect::commaOrClose;
        return false;
    }

    bool closeSkipped(bool object)
    {
        if (m_skip.objects.empty() || m_skip.objects.back() != object) {
            fail(Fault::notJson);
            return false;
        }
        m_skip.objects.pop_back();
        return valuePassed();
    }

    // Where a run of digits of a long number that starts at `at` ends, eight
    // at a time, past the significant digits its magnitude keeps (the rest
    // only count, or say whether one is not zero).
    size_t digitRun(size_t at)
    {
        Magnitude& m = m_skip.magnitude;
        const int n = m_skip.number;
        if ((n != 2 && n != 4) || m.digits.size() < Magnitude::kept)
            return at;
        constexpr uint64_t ones = 0x0101010101010101u;
        constexpr uint64_t highs = 0x8080808080808080u;
        const size_t from = at;
        uint64_t nonzero = 0;
        while (at + 8 <= m_rawEnd) {
            uint64_t v = 0;
            std::memcpy(&v, m_raw.data() + at, 8);
            const uint64_t d = v - ones * '0';
            // Each byte '0' to '9': no borrow out of it, and below 10.
            if (((d | (d + ones * (0x80 - 10))) & highs) != 0 || (v & highs) != 0)
                break;
            nonzero |= d;
            at += 8;
        }
        m.more = m.more || nonzero != 0;
        if (n == 2)
            m.point = std::min(m.point + int64_t(at - from), Magnitude::largest);
        return at;
    }

    // A number's grammar, one character on, -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?,
    // with its magnitude.
    bool numberStep(char c)
    {
        int& n = m_skip.number;
        Magnitude& m = m_skip.magnitude;
        const bool digit = c >= '0' && c <= '9';
        switch (n) {
        case 0:
            if (c == '-')
                return (n = 8), true;
            [[fallthrough]];
        case 8:
            if (!digit)
                return false;
            n = c == '0' ? 1 : 2;
            m.integerDigit(c);
            return true;
        case 1:
        case 2:
            if (digit && n == 2)
                return m.integerDigit(c), true;
            if (c == '.')
                return (n = 3), true;
            if (c == 'e' || c == 'E')
                return (n = 5), true;
            return false;
        case 3:
        case 4:
            if (digit)
                return (n = 4), m.fractionDigit(c), true;
            if ((c == 'e' || c == 'E') && n == 4)
                return (n = 5), true;
            return false;
        case 5:
            if (c == '+' || c == '-')
                return (n = 6), m.negativeExponent = c == '-', true;
            [[fallthrough]];
        case 6:
        case 7:
            if (!digit)
                return false;
            n = 7;
            m.exponent = std::min(m.exponent * 10 + (c - '0'), Magnitude::largest);
            return true;
        default: return false;
        }
    }

    // Whether the next string is a key: the containers open, and the
    // separators between their members.
    void follow(char c)
    {
        switch (c) {
        case '{':
            m_objects.push_back(true);
            m_keyNext = true;
            break;
        case '[':
            m_objects.push_back(false);
            m_keyNext = false;
            break;
        case '}':
        case ']':
            if (!m_objects.empty())
                m_objects.pop_back();
            m_keyNext = false;
            break;
        case ',': m_keyNext = m_inObject; break;
        case ':': m_keyNext = false; break;
        default: break;
        }
        m_inObject = !m_objects.empty() && m_objects.back();
    }

    // Steps over a dropped string's characters up to its closing quote (or
    // the end of what has arrived), checking them as the parser would. Runs
    // of plain ASCII go eight bytes at a time. A fault is not JSON.
    void passDropped()
    {
        while (m_rawAt < m_rawEnd) {
            if (m_dropped.between())
                m_rawAt = plainRun(m_rawAt);
            if (m_rawAt == m_rawEnd)
                return;
            switch (step(static_cast<uint8_t>(m_raw[m_rawAt]))) {
            case Step::on: ++m_rawAt; break;
            case Step::closes: return; // the main loop closes the string
            case Step::fault: return notJson();
            }
        }
    }

    // Where the run of printable ASCII other than '"' and '\\' that starts
    // at `at` ends, whole words of eight bytes at a time.
    size_t plainRun(size_t at) const
    {
        constexpr uint64_t ones = 0x0101010101010101u;
        constexpr uint64_t highs = 0x8080808080808080u;
        const auto hasZero = [](uint64_t v) { return (v - ones) & ~v & highs; };
        while (at + 8 <= m_rawEnd) {
            uint64_t v = 0;
            std::memcpy(&v, m_raw.data() + at, 8);
            const uint64_t below = (v - ones * 0x20) & ~v & highs; // a byte under 0x20
            if ((v & highs) | below | hasZero(v ^ (ones * '"')) | hasZero(v ^ (ones * '\\')))
                break;
            at += 8;
        }
        return at;
    }

    // Where the white space from `at` ends (none there, most often, is seen
    // at once).
    size_t spaces(size_t at) const { return at < m_rawEnd && space(m_raw[at]) ? spaceRun(at) : at; }

    // Where the run of white space that starts at `at` ends, whole words of
    // eight bytes at a time.
    size_t spaceRun(size_t at) const
    {
        constexpr uint64_t lows = 0x7F7F7F7F7F7F7F7Fu;
        constexpr uint64_t ones = 0x0101010101010101u;
        // 0x80 in each byte that is zero.
        const auto zeros = [](uint64_t v) { return ~(((v & lows) + lows) | v | lows); };
        while (at + 8 <= m_rawEnd) {
            uint64_t v = 0;
            std::memcpy(&v, m_raw.data() + at, 8);
            const uint64_t blank = zeros(v ^ (ones * ' ')) | zeros(v ^ (ones * '\n')) | zeros(v ^ (ones * '\t'))
                | zeros(v ^ (ones * '\r'));
            if (blank != ~lows)
                break;
            at += 8;
        }
        while (at < m_rawEnd && space(m_raw[at]))
            ++at;
        return at;
    }

    enum class Step : uint8_t { on, closes, fault };

    // One character of a string checked as the parser would check it: no
    // control character, escapes that are escapes (a high surrogate followed
    // by a low one), UTF-8 that is UTF-8.
    Step step(uint8_t c)
    {
        Dropped& d = m_dropped;
        if (d.hex > 0) {
            const int digit = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f'             ? c - 'a' + 10
                : c >= 'A' && c <= 'F'             ? c - 'A' + 10
                                                   : -1;
            if (digit < 0)
                return Step::fault;
            d.code = d.code * 16 + uint32_t(digit);
            if (--d.hex == 0) {
                const bool high = d.code >= 0xD800 && d.code <= 0xDBFF;
                const bool low = d.code >= 0xDC00 && d.code <= 0xDFFF;
                if (low != d.needLow)
                    return Step::fault;
                d.needLow = high;
            }
        } else if (d.escaped) {
            d.escaped = false;
            if (c == 'u') {
                d.hex = 4;
                d.code = 0;
            } else if (d.needLow || !std::strchr("\"\\/bfnrt", c) || c == 0) {
                return Step::fault;
            }
        } else if (d.needLow) {
            if (c != '\\')
                return Step::fault;
            d.escaped = true;
        } else if (d.continuations > 0) {
            if (c < d.low || c > d.high)
                return Step::fault;
            d.low = 0x80;
            d.high = 0xBF;
            --d.continuations;
        } else if (c >= 0x20 && c < 0x80) {
            if (c == '"')
                return Step::closes;
            if (c == '\\')
                d.escaped = true;
        } else if (!startSequence(c)) {
            return Step::fault;
        }
        return Step::on;
    }

    // The byte that starts a multi-byte UTF-8 sequence, and what the next one
    // may be (no overlong forms, no surrogates, nothing past U+10FFFF).
    bool startSequence(uint8_t c)
    {
        Dropped& d = m_dropped;
        d.low = 0x80;
        d.high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            d.continuations = 1;
        else if (c >= 0xE0 && c <= 0xEF) {
            d.continuations = 2;
            if (c == 0xE0)
                d.low = 0xA0;
            if (c == 0xED)
                d.high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            d.continuations = 3;
            if (c == 0xF0)
                d.low = 0x90;
            if (c == 0xF4)
                d.high = 0x8F;
        } else
            return false;
        return true;
    }

    void notJson() { m_fault = Fault::notJson; }

    struct Dropped {
        bool escaped = false;
        int hex = 0;
        uint32_t code = 0;
        bool needLow = false;
        int continuations = 0;
        uint8_t low = 0x80;
        uint8_t high = 0xBF;

        // Between two characters, where a string may be cut.
        bool between() const { return !escaped && hex == 0 && !needLow && continuations == 0; }
    };

    // What says whether a number passed over, however long, passes the
    // largest double, which the parser (reading as a double any number that
    // is no 64-bit integer) refuses: its first significant digits, whether a
    // nonzero one follows them, and the power of ten just above the first
    // (0.d1d2… × 10^power, sums held far from overflow).
    struct Magnitude {
        // Rounding to the largest double is decided within its 309 digits.
        static constexpr size_t kept = 800;
        static constexpr int64_t largest = int64_t(1) << 50;
        std::string digits;
        bool more = false;
        int64_t point = 0;
        int64_t exponent = 0;
        bool negativeExponent = false;

        void significant(char c)
        {
            if (digits.size() < kept)
                digits.push_back(c);
            else if (c != '0')
                more = true;
        }
        void integerDigit(char c)
        {
            if (c == '0' && digits.empty())
                return;
            significant(c);
            point = std::min(point + 1, largest);
        }
        void fractionDigit(char c)
        {
            if (c == '0' && digits.empty())
                point = std::max(point - 1, -largest);
            else
                significant(c);
        }
        bool overflows() const
        {
            if (digits.empty())
                return false;
            const int64_t power = point + (negativeExponent ? -exponent : exponent);
            // Below 10^308 or at least 10^309, beside 1.797… × 10^308.
            if (power != 309)
                return power > 309;
            std::string spelled = "0." + digits + (more ? "1" : "") + "e309";
            double value = 0;
            const auto [end, failure] = std::from_chars(spelled.data(), spelled.data() + spelled.size(), value);
            return failure == std::errc::result_out_of_range;
        }
    };

    // A dropped value being passed over: its containers open (whether each is
    // an object), what comes next, and the token it is in.
    struct Skip {
        enum class Expect : uint8_t { colon, value, valueOrClose, key, keyOrClose, commaOrClose };
        enum class Token : uint8_t { none, string, number, literal };
        std::vector<bool> objects;
        Magnitude magnitude;
        Expect expect = Expect::colon;
        Token token = Token::none;
        bool key = false;
        int number = 0;
        const char* literal = "";
    };

    ByteStream& m_in;
    Builder& m_builder;
    bool m_listing = false;
    List m_list;
    uint64_t m_text;
    bool m_afterKey = false;
    bool m_skipping = false;
    Skip m_skip;
    uint64_t m_longestNumber;
    // The bound of the string being read.
    uint64_t m_longest = 0;
    uint64_t m_numberLength = 0;
    // Each open container, whether an object; whether the next string is a
    // key, and the one being read; whether it is checked for a cut.
    std::vector<bool> m_objects;
    bool m_inObject = false;
    bool m_keyNext = false;
    bool m_stringIsKey = false;
    bool m_cutKey = false;
    Fault m_fault = Fault::none;
    bool m_inString = false;
    bool m_escaped = false;
    bool m_afterSpace = false;
    bool m_stringStarts = false;
    bool m_dropString = false;
    uint64_t m_stringLength = 0;
    Dropped m_dropped;
    // On the heap: a stack grown past what is mapped has no way to say
    // there is no memory.
    std::vector<char> m_raw = std::vector<char>(64 * 1024);
    size_t m_rawAt = 0;
    size_t m_rawEnd = 0;
    std::vector<char> m_piece = std::vector<char>(64 * 1024);
};

} // namespace

Read read(ByteStream& in, Shape shape, const Bounds& bounds, Keep keep)
{
    Read result;
    Builder builder(shape, bounds, keep, result);
    Text text(in, builder, bounds.text, bounds.number);
    std::istream stream(&text);
    bool parsed = false;
    bool outOfMemory = false;
    try {
        parsed = nlohmann::json::sax_parse(stream, &builder);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }
    Verdict verdict = outOfMemory ? Verdict::outOfMemory : builder.verdict();
    if (text.fault() == Text::Fault::tooLong && verdict != Verdict::newerFormat)
        verdict = Verdict::tooLongText;
    else if (text.fault() == Text::Fault::tooLongNumber && verdict != Verdict::newerFormat)
        verdict = Verdict::tooLongNumber;
    else if (text.fault() == Text::Fault::tooDeep && verdict != Verdict::newerFormat)
        verdict = Verdict::tooDeep;
    // The parser reads on to the end of the text after the value, so that
    // anything there but white space fails it; a NUL byte, or a dropped
    // string the parser would refuse, ends the text here.
    else if (verdict == Verdict::fits && (!parsed || text.fault() != Text::Fault::none))
        verdict = Verdict::notJson;
    if (verdict != Verdict::fits) {
        release(result.value);
        result.values = {};
        result.cells = {};
        result.layerValues = {};
        result.verdict = verdict;
        result.format = builder.format();
        return result;
    }
    result.spent = builder.spent();
    result.text = builder.text();
    return result;
}

void release(nlohmann::json& value) noexcept
{
    if (auto* list = value.get_ptr<nlohmann::json::array_t*>()) {
        while (!list->empty()) {
            release(list->back());
            list->pop_back();
        }
    } else if (auto* members = value.get_ptr<nlohmann::json::object_t*>()) {
        while (!members->empty()) {
            const auto last = std::prev(members->end());
            release(last->second);
            members->erase(last);
        }
    }
    value = nullptr;
}

namespace {

template <class List> List* gatheredList(const nlohmann::json& value, std::vector<List>& lists)
{
    if (!value.is_binary() || !value.get_binary().has_subtype() || value.get_binary().subtype() >= lists.size())
        return nullptr;
    return &lists[size_t(value.get_binary().subtype())];
}

} // namespace

MapCellList* gatheredCells(const nlohmann::json& value, Read& read)
{
    return gatheredList(value, read.cells);
}

MapValueList* gatheredLayerValues(const nlohmann::json& value, Read& read)
{
    return gatheredList(value, read.layerValues);
}

std::vector<int64_t>* gatheredValues(const nlohmann::json& value, Read& read)
{
    if (!value.is_binary() || !value.get_binary().has_subtype() || value.get_binary().subtype() >= read.values.size())
        return nullptr;
    return &read.values[size_t(value.get_binary().subtype())];
}

} // namespace pixmoor::projectJson
