#pragma once

// Strict JSON reading shared by every keyed JSON form of the program.
//
// Each value type provides `to_json` and `from_json` next to it (found by
// nlohmann-json through argument-dependent lookup). `from_json` reads strictly:
// required keys must be present, types must match exactly (an integer field
// takes only an integer, never a float or a string), integers are range-checked
// before they are narrowed, unknown keys are ignored. A failure throws
// `JsonDecodeFailure` inside the reader; callers use `decodeJson`, which turns
// every failure into a `JsonError` value and never yields a partial value.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pixmoor {

// The failures of a keyed JSON decoder.
enum class JsonError {
    syntax,        // the bytes are not JSON text
    keyNotFound,   // a required key is missing
    typeMismatch,  // a value has the wrong JSON type
    dataCorrupted, // a value has the right type but is not allowed (out of range, unknown case)
};

std::string description(JsonError error);

struct JsonDecodeFailure {
    JsonError error;
    std::string context;
};

namespace json {

[[noreturn]] void fail(JsonError error, std::string context = {});

// The object's value under key; keyNotFound when absent, typeMismatch when `object` is no object.
const nlohmann::json& required(const nlohmann::json& object, std::string_view key);
// The value under key, or null when the key is absent (or its value is null).
const nlohmann::json* optional(const nlohmann::json& object, std::string_view key);

void expectObject(const nlohmann::json& value);
void expectArray(const nlohmann::json& value);
// The object's array under key, failing with dataCorrupted when it holds more than limit elements.
const nlohmann::json& boundedArray(const nlohmann::json& object, std::string_view key, size_t limit);

int64_t integer(const nlohmann::json& value,
    int64_t min = std::numeric_limits<int64_t>::min(),
    int64_t max = std::numeric_limits<int64_t>::max());
double number(const nlohmann::json& value);
bool boolean(const nlohmann::json& value);
std::string string(const nlohmann::json& value);

// Convenience: required key read as integer / bool / string.
int64_t integerAt(const nlohmann::json& object, std::string_view key,
    int64_t min = std::numeric_limits<int64_t>::min(),
    int64_t max = std::numeric_limits<int64_t>::max());
bool booleanAt(const nlohmann::json& object, std::string_view key);
std::string stringAt(const nlohmann::json& object, std::string_view key);
double numberAt(const nlohmann::json& object, std::string_view key);

// An array of integers each in 0...255, as bytes.
std::vector<uint8_t> byteArray(const nlohmann::json& value);

// A binary value of `bytes`, made so that running out of memory while it is
// made leaves nothing behind: the library's own binary() names the value's
// type before it allocates the value, and its cleanup then frees a value
// that was never made (a crash, not a refusal).
nlohmann::json binaryValue(nlohmann::json::binary_t bytes);

template <class T>
T decodeValue(const nlohmann::json& value)
{
    T result {};
    from_json(value, result);
    return result;
}

template <class T>
std::vector<T> arrayOf(const nlohmann::json& value)
{
    expectArray(value);
    std::vector<T> result;
    result.reserve(value.size());
    for (const auto& element : value)
        result.push_back(decodeValue<T>(element));
    return result;
}

// The deepest nesting of arrays and objects any JSON text is read with: far
// deeper than anything the program writes (a dozen levels at most), while a
// crafted text of a million brackets costs nothing to refuse.
inline constexpr int64_t maxNesting = 128;

// Whether the text's arrays and objects nest no deeper than maxNesting (a
// quick pass over its bytes that skips strings; the text need not be JSON).
bool nestingWithin(std::span<const uint8_t> bytes, int64_t limit = maxNesting);

// Frees `value` back to front, what it holds first, and never throws nor
// allocates: the library's own destructor gathers an array's or object's
// elements anew before it frees them, which needs memory just where there may
// be none left (and ends the program when it has none, as a destructor must
// not throw).
template <class Json> void releaseValue(Json& value) noexcept
{
    if (auto* list = value.template get_ptr<typename Json::array_t*>()) {
        while (!list->empty()) {
            releaseValue(list->back());
            list->pop_back();
        }
    } else if (auto* members = value.template get_ptr<typename Json::object_t*>()) {
        while (!members->empty()) {
            const auto last = std::prev(members->end());
            releaseValue(last->second);
            members->erase(last);
        }
    }
    value = nullptr;
}
inline void release(nlohmann::json& value) noexcept
{
    releaseValue(value);
}
inline void release(nlohmann::ordered_json& value) noexcept
{
    releaseValue(value);
}

// A JSON value freed by release() when it goes, on a failure too: what code
// that may run out of memory builds or reads. Its arrays and objects are built
// in place (a key set, an element added), never as temporaries, which the
// library's destructor would free.
template <class Json> class BasicOwned : public Json {
public:
    BasicOwned() = default;
    BasicOwned(Json&& value) noexcept
        : Json(std::move(value))
    {
    }
    BasicOwned(BasicOwned&& other) noexcept
        : Json(std::move(static_cast<Json&>(other)))
    {
    }
    BasicOwned& operator=(BasicOwned&& other) noexcept
    {
        if (this != &other) {
            releaseValue(static_cast<Json&>(*this));
            Json::operator=(std::move(static_cast<Json&>(other)));
        }
        return *this;
    }
    BasicOwned(const BasicOwned&) = delete;
    BasicOwned& operator=(const BasicOwned&) = delete;
    ~BasicOwned() { releaseValue(static_cast<Json&>(*this)); }
};
using Owned = BasicOwned<nlohmann::json>;
using OrderedOwned = BasicOwned<nlohmann::ordered_json>;

// Parses JSON text without exceptions; nullopt on a syntax error or a text
// nested deeper than maxNesting. Running out of memory throws std::bad_alloc,
// with what was read so far freed.
std::optional<Owned> parse(std::span<const uint8_t> bytes);
std::optional<Owned> parse(std::string_view text);

} // namespace json

// Decodes a T from a JSON value with T's strict reader.
template <class T>
std::expected<T, JsonError> decodeJson(const nlohmann::json& value)
{
    try {
        return json::decodeValue<T>(value);
    } catch (const JsonDecodeFailure& failure) {
        return std::unexpected(failure.error);
    } catch (const nlohmann::json::out_of_range&) {
        return std::unexpected(JsonError::keyNotFound);
    } catch (const nlohmann::json::exception&) {
        return std::unexpected(JsonError::typeMismatch);
    }
}

template <class T>
std::expected<T, JsonError> decodeJson(std::span<const uint8_t> bytes)
{
    auto value = json::parse(bytes);
    if (!value)
        return std::unexpected(JsonError::syntax);
    return decodeJson<T>(*value);
}

template <class T>
std::expected<T, JsonError> decodeJson(std::string_view text)
{
    auto value = json::parse(text);
    if (!value)
        return std::unexpected(JsonError::syntax);
    return decodeJson<T>(*value);
}

} // namespace pixmoor
