/*
 * Implements per-pattern properties: looking up, labelling and limiting values, editing the value
 * list, and JSON. Editing runs from setValue through clamped, then store for each pattern, then
 * trimTrailingZeros once at the end. Reading JSON bypasses that path and fills the list directly,
 * so the lookup and label code has to cope with values beyond the kind's range.
 */
#include "maps/TileProperty.hpp"

#include "document/RawNames.hpp"
#include "maps/MapJson.hpp"

#include <algorithm>

namespace pixmoor {

namespace {

// rawValue indexes the names by the enum's numeric value, so the names must stay in the order of
// the Kind::Value enumerators.
constexpr RawNames<TileProperty::Kind, 3> kindNames {
    { TileProperty::Kind::flag, TileProperty::Kind::choice, TileProperty::Kind::number },
    { "flag", "choice", "number" },
};

} // namespace

std::span<const TileProperty::Kind> TileProperty::Kind::allCases()
{
    return kindNames.allCases();
}

std::optional<TileProperty::Kind> TileProperty::Kind::fromRawValue(std::string_view raw)
{
    return kindNames.find(raw);
}

std::string_view TileProperty::Kind::rawValue() const
{
    return kindNames.names[m_value];
}

TileProperty::TileProperty(std::string name, Kind kind, std::vector<std::string> choices)
    : name(std::move(name))
    , kind(kind)
{
    // The parameter hides the member of the same name, hence this->. For other kinds the list
    // passed in is dropped.
    if (kind == Kind::choice)
        this->choices = std::move(choices);
}

int64_t TileProperty::value(int64_t tile) const
{
    if (tile < 0 || static_cast<uint64_t>(tile) >= values.size())
        return 0;
    return values[static_cast<size_t>(tile)];
}

std::string TileProperty::label(int64_t value) const
{
    switch (kind) {
    case Kind::flag: return value == 0 ? "Off" : "On";
    case Kind::choice:
        // Values read from a file are not clamped, so a choice value may index nothing. With three
        // choices, 2 gives the last name and 3 gives "3".
        if (value >= 0 && static_cast<uint64_t>(value) < choices.size())
            return choices[static_cast<size_t>(value)];
        return std::to_string(value);
    case Kind::number: return std::to_string(value);
    }
    return std::to_string(value);
}

int64_t TileProperty::maximum() const
{
    switch (kind) {
    case Kind::flag: return 1;
    // An empty list gives 0 rather than -1, which keeps the upper bound in clamped from falling
    // below its lower bound of 0.
    case Kind::choice: return choices.empty() ? 0 : static_cast<int64_t>(choices.size()) - 1;
    case Kind::number: return 255;
    }
    return 0;
}

int64_t TileProperty::clamped(int64_t value) const
{
    if (kind == Kind::flag)
        return value > 0 ? 1 : 0;
    return std::clamp<int64_t>(value, 0, maximum());
}

void TileProperty::store(int64_t value, int64_t tile)
{
    // The range is tested before the cast, because a negative number would become a huge index.
    if (tile < 0 || tile >= maxPatterns)
        return;
    const auto index = static_cast<size_t>(tile);
    // Patterns skipped over by the growth get 0, the value they already read as: storing at tile 5
    // in a list of two makes six elements, with 2 to 4 zero.
    if (index >= values.size())
        values.resize(index + 1, 0);
    values[index] = value;
}

// Equality compares the lists element by element, so a trailing zero would make two properties
// differ though every pattern reads the same. A list 0, 3, 0 becomes 0, 3; one of zeros becomes
// empty.
void TileProperty::trimTrailingZeros()
{
    while (!values.empty() && values.back() == 0)
        values.pop_back();
}

void to_json(nlohmann::json& json, const TileProperty::Kind& kind)
{
    json = std::string(kind.rawValue());
}

void from_json(const nlohmann::json& json, TileProperty::Kind& kind)
{
    kind = kindNames.read(json);
}

namespace {

// Made in place in `json`, whose owner frees what was made should memory run out.
template <class Json> void propertyJson(Json& json, const TileProperty& property)
{
    // ordered_json keeps keys in insertion order, so the order of these assignments is the order
    // written.
    json = Json::object();
    json["name"] = property.name;
    json["kind"] = std::string(property.kind.rawValue());
    json["choices"] = property.choices;
    json["values"] = property.values;
}

} // namespace

void to_json(nlohmann::json& json, const TileProperty& property)
{
    propertyJson(json, property);
}

void to_json(nlohmann::ordered_json& json, const TileProperty& property)
{
    propertyJson(json, property);
}

void from_json(const nlohmann::json& json, TileProperty& property)
{
    // Everything is read into a local and moved over at the end, so a failure partway leaves the
    // caller's property as it was.
    TileProperty result;
    result.name = json::stringAt(json, "name");
    result.kind = json::decodeValue<TileProperty::Kind>(json::required(json, "kind"));
    const auto& choices = json::required(json, "choices");
    json::expectArray(choices);
    result.choices.reserve(choices.size());
    for (const auto& choice : choices)
        result.choices.push_back(json::string(choice));
    const auto& values = json::required(json, "values");
    json::expectArray(values);
    result.values.reserve(values.size());
    for (const auto& value : values)
        result.values.push_back(json::integer(value));
    property = std::move(result);
}

} // namespace pixmoor
