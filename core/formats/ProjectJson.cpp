#include "formats/ProjectJson.hpp"

#include "document/Json.hpp"
#include "maps/TileProperty.hpp"

#include <array>
#include <istream>
#include <streambuf>
#include <string>

namespace pixmoor::projectJson {
namespace {

// A byte stream as the istream the parser reads, 64 KiB at a time, with every
// run of white space outside strings cut to one space: the parser then steps
// over a run in one character however long it is.
class Text : public std::streambuf {
public:
    explicit Text(ByteStream& in)
        : m_in(in)
    {
    }

protected:
    int_type underflow() override
    {
        for (;;) {
            const size_t got = m_in.read(std::span(reinterpret_cast<uint8_t*>(m_piece.data()), m_piece.size()));
            if (got == 0)
                return traits_type::eof();
            const size_t kept = squeeze(got);
            if (kept > 0) {
                setg(m_piece.data(), m_piece.data(), m_piece.data() + kept);
                return traits_type::to_int_type(m_piece[0]);
            }
        }
    }

private:
    static bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // Moves the piece's kept characters to its front; how many.
    size_t squeeze(size_t size)
    {
        char* const piece = m_piece.data();
        size_t kept = 0;
        for (size_t i = 0; i < size; ++i) {
            const char c = piece[i];
            if (m_inString) {
                if (m_escaped)
                    m_escaped = false;
                else if (c == '\\')
                    m_escaped = true;
                else if (c == '"')
                    m_inString = false;
            } else if (space(c)) {
                if (m_afterSpace)
                    continue;
                m_afterSpace = true;
                piece[kept++] = ' ';
                continue;
            } else if (c == '"') {
                m_inString = true;
            }
            m_afterSpace = false;
            piece[kept++] = c;
        }
        return kept;
    }

    ByteStream& m_in;
    bool m_inString = false;
    bool m_escaped = false;
    bool m_afterSpace = false;
    std::array<char, 64 * 1024> m_piece {};
};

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

    bool null() override { return element() && spend(valueCost) && put(nullptr); }
    bool boolean(bool value) override { return element() && spend(valueCost) && put(value); }
    bool number_integer(number_integer_t value) override
    {
        if (m_gathering)
            return gather(value);
        return element() && spend(valueCost) && put(value);
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        if (m_gathering)
            return value <= uint64_t(INT64_MAX) ? gather(int64_t(value)) : refuse(Verdict::notJson);
        return element() && spend(valueCost) && put(value);
    }
    bool number_float(number_float_t value, const string_t&) override
    {
        return element() && spend(valueCost) && put(value);
    }
    bool string(string_t& value) override
    {
        return element() && spend(valueCost + longPart(value)) && put(std::move(value));
    }
    bool binary(binary_t& value) override
    {
        return element() && spend(valueCost + value.size()) && put(std::move(value));
    }
    bool start_object(std::size_t) override
    {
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
        return open(nlohmann::json::array());
    }
    bool end_array() override
    {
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
        if (m_depth < int64_t(m_key.size()))
            m_key[size_t(m_depth)] = value.size() <= shortString ? value : std::string();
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
};

} // namespace

Read read(ByteStream& in, Shape shape, const Bounds& bounds, Keep keep)
{
    Read result;
    Text text(in);
    std::istream stream(&text);
    Builder builder(shape, bounds, keep, result);
    const bool parsed = nlohmann::json::sax_parse(stream, &builder);
    if (builder.verdict() != Verdict::fits || !parsed) {
        const Verdict verdict = builder.verdict() != Verdict::fits ? builder.verdict() : Verdict::notJson;
        result = Read();
        result.verdict = verdict;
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
