#include "formats/project/ProjectJson.hpp"

#include "document/Json.hpp"
#include "maps/ProjectMap.hpp"
#include "maps/TileProperty.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <istream>
#include <streambuf>
#include <string>

namespace pixmoor::projectJson {
namespace {

// Builds the values as the parser hands them over (as nlohmann's own DOM
// parser does), counting what they cost and the entries the bounds name.
class Builder : public nlohmann::json_sax<nlohmann::json> {
public:
    // What a value costs held: its node, and for a key the map node and key
    // string that hold it. Strings longer than fit in place cost their
    // characters too. A gathered tile property value costs its 8 bytes.
    static constexpr uint64_t valueCost = 16;
    static constexpr uint64_t keyCost = 80;
    static constexpr uint64_t shortString = 15;
    static constexpr uint64_t gatheredCost = sizeof(int64_t);

    Builder(Shape shape, const Bounds& bounds, Keep keep, Read& result)
        : m_shape(shape)
        , m_bounds(bounds)
        , m_build(keep != Keep::nothing)
        , m_gather(keep == Keep::all)
        , m_result(result)
    {
    }

    Verdict verdict() const { return m_verdict; }
    uint64_t spent() const { return m_spent; }
    int64_t format() const { return m_format; }
    // Whether the value being read (or, between values, the next one) is
    // dropped: what the text passes over of a string there.
    bool skipping() const { return m_skipNext || m_skipDepth > 0; }

    bool null() override { return skipped() || (element() && cell() && spend(valueCost) && put(nullptr)); }
    bool boolean(bool value) override
    {
        return skipped() || (element() && cell() && spend(valueCost) && put(value));
    }
    bool number_integer(number_integer_t value) override
    {
        if (skipped())
            return true;
        if (m_gathering)
            return gather(value);
        return declared(value) && element() && cell() && spend(valueCost) && put(value);
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        if (skipped())
            return true;
        if (m_gathering)
            return value <= uint64_t(INT64_MAX) ? gather(int64_t(value)) : refuse(Verdict::notJson);
        return declared(value <= uint64_t(INT64_MAX) ? int64_t(value) : INT64_MAX) && element() && cell()
            && spend(valueCost) && put(value);
    }
    bool number_float(number_float_t value, const string_t&) override
    {
        return skipped() || (element() && cell() && spend(valueCost) && put(value));
    }
    bool string(string_t& value) override
    {
        return skipped() || (element() && cell() && spend(valueCost + longPart(value)) && put(std::move(value)));
    }
    bool binary(binary_t& value) override
    {
        return skipped() || (element() && cell() && spend(valueCost + value.size()) && put(std::move(value)));
    }
    bool start_object(std::size_t) override
    {
        if (skipped(true))
            return deeper();
        if (!cell())
            return false;
        // A part or map: an object directly in the root's "parts" or "maps".
        if (m_depth == 2 && m_list) {
            if (m_list == &m_parts && ++m_parts > m_bounds.parts)
                return refuse(Verdict::tooManyParts);
            if (m_list == &m_maps && ++m_maps > m_bounds.maps)
                return refuse(Verdict::tooManyMaps);
        }
        // A tile property: root, "parts", a part, "properties", a property.
        if (m_depth == 4 && m_list == &m_parts && m_key[3] == "properties" && ++m_properties > m_bounds.properties)
            return refuse(Verdict::tooManyProperties);
        return element() && spend(valueCost) && open(nlohmann::json::object());
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override
    {
        if (skipped(true))
            return deeper();
        if (!cell())
            return false;
        // A map layer's cells or values: root, "layers", a layer, the list.
        const bool cells = m_shape == Shape::map && m_depth == 3 && m_key[1] == "layers"
            && (m_key[3] == "cells" || m_key[3] == "values");
        if (m_depth == 1)
            m_list = m_shape != Shape::manifest ? nullptr
                : m_key[1] == "parts"           ? &m_parts
                : m_key[1] == "maps"            ? &m_maps
                                                : nullptr;
        // A tile property's values: root, "parts", a part, "properties", a
        // property, "values".
        const bool values = m_depth == 5 && m_list == &m_parts && m_key[3] == "properties" && m_key[5] == "values";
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
            if (m_depth >= json::maxNesting)
                return refuse(Verdict::notJson);
            ++m_depth;
            m_gathering = true;
            m_gathered = 0;
            return true;
        }
        if (!open(nlohmann::json::array()))
            return false;
        if (cells) {
            m_cellDepth = m_depth;
            m_cells = 0;
        }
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
        if (!read(value)) {
            m_skipNext = true;
            return true;
        }
        if (!spend(keyCost + longPart(value)))
            return false;
        if (m_build)
            m_slot = &m_stack.back()->operator[](value);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        return refuse(Verdict::notJson);
    }

private:
    static uint64_t longPart(const string_t& value) { return value.size() > shortString ? value.size() : 0; }

    // Whether a decoder reads the key in the object being built. Where the
    // decoders read an object whole (a tile property, a metatile, a map's
    // items) every key is kept.
    bool read(const string_t& key) const
    {
        using Keys = std::initializer_list<std::string_view>;
        const auto among = [&](Keys keys) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
        if (m_shape == Shape::manifest) {
            if (m_depth == 1)
                return among({ "format", "parts", "maps" });
            if (m_depth == 3 && m_list == &m_parts)
                return among({ "name", "file", "properties", "metatiles" });
            if (m_depth == 3 && m_list == &m_maps)
                return among({ "name", "file" });
            return true;
        }
        if (m_depth == 1)
            return among({ "name", "width", "height", "tilePart", "spritePart", "layers", "target", "tiles512",
                "tilemapColumns" });
        if (m_depth == 3 && m_key[1] == "layers")
            return among({ "name", "kind", "visible", "locked", "cells", "values", "items", "property", "source" });
        return true;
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
            return refuse(Verdict::notJson);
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

    // An element directly in a map layer's cells or values, counted against
    // the cells the map declares (its width and height where read before
    // the list, otherwise the most any map holds).
    bool cell()
    {
        if (m_cellDepth == 0 || m_depth != m_cellDepth)
            return true;
        int64_t declared = ProjectMap::maxCells;
        if (m_width && m_height) {
            int64_t count = 0;
            declared = *m_width < 1 || *m_height < 1 || __builtin_mul_overflow(*m_width, *m_height, &count)
                ? 0
                : std::min(count, ProjectMap::maxCells);
        }
        if (++m_cells > uint64_t(declared))
            return refuse(Verdict::notJson);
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
        return true;
    }

    // Anything but an integer in a tile property's values is refused there.
    bool element() { return !m_gathering || refuse(Verdict::notJson); }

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
        if (m_build)
            place(std::forward<Value>(value));
        return true;
    }

    bool open(nlohmann::json container)
    {
        if (m_depth >= json::maxNesting)
            return refuse(Verdict::notJson);
        ++m_depth;
        if (m_depth < int64_t(m_key.size()))
            m_key[size_t(m_depth)].clear();
        if (m_build)
            m_stack.push_back(place(std::move(container)));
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
        if (m_depth == m_cellDepth)
            m_cellDepth = 0;
        --m_depth;
        if (m_build)
            m_stack.pop_back();
        return true;
    }

    Shape m_shape;
    Bounds m_bounds;
    bool m_build;
    bool m_gather;
    Read& m_result;
    Verdict m_verdict = Verdict::fits;
    uint64_t m_spent = 0;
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
    bool m_gathering = false;
    uint64_t m_gathered = 0;
    // The values of the list being gathered, grown as they come (at most
    // TileProperty::maxPatterns of them) and kept for the next list.
    std::vector<int64_t> m_scratch;
    // A value under a key no decoder reads comes next; the depth of the
    // dropped container being followed (0: none).
    bool m_skipNext = false;
    int64_t m_skipDepth = 0;
    // The map's declared size, and the layer list being counted (its depth,
    // 0: none) with the elements it has had.
    std::optional<int64_t> m_width;
    std::optional<int64_t> m_height;
    int64_t m_cellDepth = 0;
    uint64_t m_cells = 0;
    int64_t m_format = 0;
};

// A byte stream as the istream the parser reads, 64 KiB at a time, with every
// run of white space outside strings cut to one space: the parser then steps
// over a run in one character however long it is. A piece handed over ends
// with each string's opening quote, so that when the parser asks for the
// string's characters it has told the builder everything before them: a
// string the builder drops is passed over here (the parser sees it empty),
// and any other is cut off at the bound, before the parser holds more of it.
class Text : public std::streambuf {
public:
    enum class Fault : uint8_t { none, notJson, tooLong };

    Text(ByteStream& in, const Builder& builder, uint64_t longest)
        : m_in(in)
        , m_builder(builder)
        , m_longest(longest)
    {
    }

    Fault fault() const { return m_fault; }

protected:
    int_type underflow() override
    {
        for (;;) {
            if (m_fault != Fault::none)
                return traits_type::eof();
            if (m_rawAt == m_rawEnd) {
                m_rawEnd = m_in.read(std::span(reinterpret_cast<uint8_t*>(m_raw.data()), m_raw.size()));
                m_rawAt = 0;
                if (m_rawEnd == 0)
                    return traits_type::eof();
            }
            if (m_stringStarts) {
                m_stringStarts = false;
                m_dropString = m_builder.skipping();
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
    static bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // Moves raw characters to the piece, up to a string's opening quote;
    // how many the piece holds.
    size_t squeeze()
    {
        char* const piece = m_piece.data();
        size_t kept = 0;
        while (m_rawAt < m_rawEnd && kept < m_piece.size()) {
            if (m_inString && m_dropString)
                passDropped();
            if (m_rawAt == m_rawEnd || m_fault != Fault::none)
                break;
            const char c = m_raw[m_rawAt++];
            if (c == '\0') {
                m_fault = Fault::notJson;
                break;
            }
            if (m_inString) {
                if (m_escaped)
                    m_escaped = false;
                else if (c == '\\')
                    m_escaped = true;
                else if (c == '"') {
                    m_inString = false;
                    piece[kept++] = c;
                    continue;
                }
                if (m_dropString)
                    continue;
                if (++m_stringLength > m_longest) {
                    m_fault = Fault::tooLong;
                    break;
                }
            } else if (space(c)) {
                if (m_afterSpace)
                    continue;
                m_afterSpace = true;
                piece[kept++] = ' ';
                continue;
            } else if (c == '"') {
                m_inString = true;
                m_stringStarts = true;
                m_afterSpace = false;
                piece[kept++] = c;
                break;
            }
            m_afterSpace = false;
            piece[kept++] = c;
        }
        return kept;
    }

    // Steps over a dropped string's characters up to its closing quote (or
    // the end of what has arrived), checking them as the parser would: no
    // control character, escapes that are escapes (a high surrogate followed
    // by a low one), UTF-8 that is UTF-8. A fault is not JSON.
    void passDropped()
    {
        Dropped& d = m_dropped;
        while (m_rawAt < m_rawEnd) {
            const auto c = static_cast<uint8_t>(m_raw[m_rawAt]);
            if (d.hex > 0) {
                const int digit = c >= '0' && c <= '9' ? c - '0'
                    : c >= 'a' && c <= 'f'             ? c - 'a' + 10
                    : c >= 'A' && c <= 'F'             ? c - 'A' + 10
                                                       : -1;
                if (digit < 0)
                    return notJson();
                d.code = d.code * 16 + uint32_t(digit);
                if (--d.hex == 0) {
                    const bool high = d.code >= 0xD800 && d.code <= 0xDBFF;
                    const bool low = d.code >= 0xDC00 && d.code <= 0xDFFF;
                    if (low != d.needLow)
                        return notJson();
                    d.needLow = high;
                }
            } else if (d.escaped) {
                d.escaped = false;
                if (c == 'u') {
                    d.hex = 4;
                    d.code = 0;
                } else if (d.needLow || !std::strchr("\"\\/bfnrt", c) || c == 0) {
                    return notJson();
                }
            } else if (d.needLow) {
                if (c != '\\')
                    return notJson();
                d.escaped = true;
            } else if (d.continuations > 0) {
                if (c < d.low || c > d.high)
                    return notJson();
                d.low = 0x80;
                d.high = 0xBF;
                --d.continuations;
            } else if (c >= 0x20 && c < 0x80) {
                if (c == '"')
                    return; // the main loop closes the string
                if (c == '\\')
                    d.escaped = true;
            } else if (!startSequence(c)) {
                return notJson();
            }
            ++m_rawAt;
        }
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
    };

    ByteStream& m_in;
    const Builder& m_builder;
    uint64_t m_longest;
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
    Text text(in, builder, bounds.text);
    std::istream stream(&text);
    const bool parsed = nlohmann::json::sax_parse(stream, &builder);
    Verdict verdict = builder.verdict();
    if (text.fault() == Text::Fault::tooLong && verdict != Verdict::newerFormat)
        verdict = Verdict::tooLongText;
    // The parser reads on to the end of the text after the value, so that
    // anything there but white space fails it; a NUL byte, or a dropped
    // string the parser would refuse, ends the text here.
    else if (verdict == Verdict::fits && (!parsed || text.fault() != Text::Fault::none))
        verdict = Verdict::notJson;
    if (verdict != Verdict::fits) {
        const int64_t format = builder.format();
        result = Read();
        result.verdict = verdict;
        result.format = format;
        return result;
    }
    result.spent = builder.spent();
    return result;
}

std::vector<int64_t>* gatheredValues(const nlohmann::json& value, Read& read)
{
    if (!value.is_binary() || !value.get_binary().has_subtype() || value.get_binary().subtype() >= read.values.size())
        return nullptr;
    return &read.values[size_t(value.get_binary().subtype())];
}

} // namespace pixmoor::projectJson
