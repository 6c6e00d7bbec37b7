/*
 * Parses JSON text into an owned tree and provides the strict readers that take typed values out
 * of it. Parsing first scans the bracket depth, then lets nlohmann's SAX parser drive Builder,
 * which puts each value straight into its place in the tree; refused text gives nullopt. The
 * readers report failure differently, by throwing through fail(), and those ending in "At" look
 * the key up with required() before checking the value's type.
 */
#include "document/Json.hpp"

namespace pixmoor {

std::string description(JsonError error)
{
    switch (error) {
    case JsonError::syntax:
        return "The data is not valid JSON.";
    case JsonError::keyNotFound:
        return "A required value is missing.";
    case JsonError::typeMismatch:
        return "A value has the wrong type.";
    case JsonError::dataCorrupted:
        return "A value is out of range.";
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

namespace json {

void fail(JsonError error, std::string context)
{
    throw JsonDecodeFailure {error, std::move(context)};
}

void expectObject(const nlohmann::json& value)
{
    if (!value.is_object())
        fail(JsonError::typeMismatch, "expected an object");
}

void expectArray(const nlohmann::json& value)
{
    if (!value.is_array())
        fail(JsonError::typeMismatch, "expected an array");
}

const nlohmann::json& boundedArray(const nlohmann::json& object, std::string_view key, size_t limit)
{
    const auto& value = required(object, key);
    expectArray(value);
    if (value.size() > limit)
        fail(JsonError::dataCorrupted, std::string(key) + " too long");
    return value;
}

const nlohmann::json& required(const nlohmann::json& object, std::string_view key)
{
    expectObject(object);
    auto it = object.find(key);
    if (it == object.end())
        fail(JsonError::keyNotFound, std::string(key));
    return *it;
}

const nlohmann::json* optional(const nlohmann::json& object, std::string_view key)
{
    expectObject(object);
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    // Points into the object itself, so it lasts only as long as that member does.
    return &*it;
}

int64_t integer(const nlohmann::json& value, int64_t min, int64_t max)
{
    // The library's parser stores non-negative integers as unsigned, and is_number_integer() is
    // true for those too, so this case must come first.
    if (value.is_number_unsigned()) {
        uint64_t v = value.get<uint64_t>();
        // The comparison with the int64 maximum comes before the casts: 9223372036854775808 would
        // otherwise wrap to the int64 minimum and pass the default range.
        if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) || static_cast<int64_t>(v) > max
            || static_cast<int64_t>(v) < min)
            fail(JsonError::dataCorrupted, "integer out of range");
        return static_cast<int64_t>(v);
    }
    // Floats match neither test, so 1.0 ends as a typeMismatch even though it is whole.
    if (value.is_number_integer()) {
        int64_t v = value.get<int64_t>();
        if (v < min || v > max)
            fail(JsonError::dataCorrupted, "integer out of range");
        return v;
    }
    fail(JsonError::typeMismatch, "expected an integer");
}

double number(const nlohmann::json& value)
{
    // Integers count as numbers here, so 3 reads as 3.0; beyond 2^53 an integer may be rounded.
    if (!value.is_number())
        fail(JsonError::typeMismatch, "expected a number");
    return value.get<double>();
}

bool boolean(const nlohmann::json& value)
{
    if (!value.is_boolean())
        fail(JsonError::typeMismatch, "expected a Boolean");
    return value.get<bool>();
}

std::string string(const nlohmann::json& value)
{
    if (!value.is_string())
        fail(JsonError::typeMismatch, "expected a string");
    return value.get<std::string>();
}

int64_t integerAt(const nlohmann::json& object, std::string_view key, int64_t min, int64_t max)
{
    return integer(required(object, key), min, max);
}

bool booleanAt(const nlohmann::json& object, std::string_view key)
{
    return boolean(required(object, key));
}

std::string stringAt(const nlohmann::json& object, std::string_view key)
{
    return string(required(object, key));
}

double numberAt(const nlohmann::json& object, std::string_view key)
{
    return number(required(object, key));
}

nlohmann::json binaryValue(nlohmann::json::binary_t bytes)
{
    // Made by its constructor, which takes the type only once the value is
    // made; then the bytes move in, which allocates nothing.
    nlohmann::json value(nlohmann::json::value_t::binary);
    value.get_binary() = std::move(bytes);
    return value;
}

std::vector<uint8_t> byteArray(const nlohmann::json& value)
{
    expectArray(value);
    std::vector<uint8_t> bytes;
    bytes.reserve(value.size());
    // 256 or -1 fails as dataCorrupted and 1.5 as typeMismatch; the range check makes the
    // narrowing lossless.
    for (const auto& element : value)
        bytes.push_back(static_cast<uint8_t>(integer(element, 0, 255)));
    return bytes;
}

bool nestingWithin(std::span<const uint8_t> bytes, int64_t limit)
{
    int64_t depth = 0;
    bool inString = false, escaped = false;
    for (const uint8_t byte : bytes) {
        if (inString) {
            // An escaped byte is skipped whatever it is. In "a\"[" the backslash keeps the inner
            // quote from ending the string, so the bracket is not counted.
            if (escaped)
                escaped = false;
            else if (byte == '\\')
                escaped = true;
            else if (byte == '"')
                inString = false;
        } else if (byte == '"') {
            inString = true;
        } else if (byte == '[' || byte == '{') {
            // With a limit of 2, "[[" passes and the third bracket stops the scan at once.
            if (++depth > limit)
                return false;
        } else if ((byte == ']' || byte == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

namespace {

// Builds the parsed value in `root`, whose owner frees it should the parse
// fail: every value is made in its place (an empty array or object, a
// scalar), so that nothing the library would free with its own destructor is
// left behind when memory runs out.
class Builder {
public:
    using Json = nlohmann::json;
    explicit Builder(Json& root)
        : m_root(root)
    {
    }

    bool null() { return placed(nullptr); }
    bool boolean(bool value) { return placed(value); }
    bool number_integer(Json::number_integer_t value) { return placed(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return placed(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return placed(value); }
    bool string(Json::string_t& value) { return placed(std::move(value)); }
    bool binary(Json::binary_t& value) { return placed(json::binaryValue(std::move(value))); }
    bool start_object(std::size_t)
    {
        Json& made = place(Json::object());
        // The address stays good while this container is open: its parent gains no further element
        // until it closes, so the parent's array cannot reallocate and move it.
        m_open.push_back(&made);
        return true;
    }
    bool key(Json::string_t& name)
    {
        // The member is made as null, and the value that follows fills it. A repeated key finds
        // the earlier member, so the last value wins.
        m_member = &(*m_open.back())[std::move(name)];
        return true;
    }
    bool end_object()
    {
        m_open.pop_back();
        return true;
    }
    bool start_array(std::size_t)
    {
        Json& made = place(Json::array());
        m_open.push_back(&made);
        return true;
    }
    bool end_array()
    {
        m_open.pop_back();
        return true;
    }
    // Returning false makes sax_parse() return false instead of throwing.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    template <class Value> bool placed(Value&& value)
    {
        place(std::forward<Value>(value));
        return true;
    }
    template <class Value> Json& place(Value&& value)
    {
        // Nothing is open only for the outermost value, which becomes the root.
        if (m_open.empty()) {
            m_root = Json(std::forward<Value>(value));
            return m_root;
        }
        Json& parent = *m_open.back();
        if (parent.is_array()) {
            parent.get_ref<Json::array_t&>().emplace_back(std::forward<Value>(value));
            return parent.get_ref<Json::array_t&>().back();
        }
        *m_member = Json(std::forward<Value>(value));
        return *m_member;
    }

    Json& m_root;
    // The containers begun but not yet ended, innermost last; a new value goes into the last one.
    std::vector<Json*> m_open;
    // Where the next value of the innermost object goes; set by key() and used by the place() call
    // right after it.
    Json* m_member = nullptr;
};

std::optional<Owned> parsed(std::span<const uint8_t> bytes)
{
    // Also bounds the recursion of releaseValue(), which goes one call deeper for each level of
    // the tree.
    if (!nestingWithin(bytes))
        return std::nullopt;
    Owned value;
    Builder builder(value);
    if (!nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &builder))
        return std::nullopt; // what was read goes with `value`
    return std::optional<Owned>(std::move(value));
}

} // namespace

std::optional<Owned> parse(std::span<const uint8_t> bytes)
{
    return parsed(bytes);
}

std::optional<Owned> parse(std::string_view text)
{
    // Views the same characters as bytes without copying, so both overloads accept and refuse
    // alike.
    return parsed(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

} // namespace json
} // namespace pixmoor
