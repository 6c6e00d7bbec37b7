#pragma once

// Helpers shared by the stored JSON forms of the map types: optional keys
// and the tables of stored names of their enumerations.

#include "document/Json.hpp"
#include "maps/MapItem.hpp"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pixmoor {

namespace json {
class Writer;
}

// The item's JSON written straight into `out`, as to_json makes it: keys in
// the order ordered_json keeps them (asSet) or sorted, as json keeps them.
enum class KeyOrder : uint8_t { asSet, sorted };
void writeJson(json::Writer& out, const MapItem& item, KeyOrder order);

} // namespace pixmoor

namespace pixmoor::mapjson {

// Writes the value under key only when it is present (absent fields have no key).
template <class Json, class T> void putIfPresent(Json& json, const char* key, const std::optional<T>& value)
{
    if (value)
        json[key] = *value;
}

// Reads an optional key (missing or null: none) with `read`, one of the json:: readers.
template <class Read>
auto readIfPresent(const nlohmann::json& json, std::string_view key, Read read) -> std::optional<decltype(read(json))>
{
    if (const auto* value = json::optional(json, key))
        return read(*value);
    return std::nullopt;
}

} // namespace pixmoor::mapjson
