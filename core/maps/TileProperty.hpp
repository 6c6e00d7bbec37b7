#pragma once

#include <nlohmann/json_fwd.hpp>

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pixmoor {

// A small number given to every pattern of a tile part: a flag, a choice from a
// list of names, or a number from 0 to 255. Values layers, the map exports and
// the tile properties panel read it by pattern number.
struct TileProperty {
    class Kind {
    public:
        enum Value : uint8_t { flag, choice, number };

        constexpr Kind() = default;
        constexpr Kind(Value value)
            : m_value(value)
        {
        }
        constexpr operator Value() const { return m_value; }
        constexpr Value value() const { return m_value; }

        // flag, choice, number.
        static std::span<const Kind> allCases();
        // Exactly the stored names "flag", "choice", "number".
        static std::optional<Kind> fromRawValue(std::string_view raw);
        std::string_view rawValue() const;

    private:
        Value m_value = flag;
    };

    // The most patterns a part can have: a 4096 × 4096 canvas of 8 × 8 tiles.
    // `setValue` skips pattern numbers at or past it, so that no tile number can
    // make the value list grow past what any part needs.
    static constexpr int64_t maxPatterns = (4096 / 8) * (4096 / 8);

    std::string name;
    Kind kind = Kind::flag;
    // Names of the choices (value 0 names the first); empty for the other kinds.
    std::vector<std::string> choices;
    // The value of pattern i at index i; patterns past the end have value 0. After
    // `setValue` the list carries no trailing zeros. A stored file may hold values
    // outside the kind's range; they are kept as read.
    std::vector<int64_t> values;

    TileProperty() = default;
    // A new property with no values; the choices are kept only for the choice kind.
    TileProperty(std::string name, Kind kind, std::vector<std::string> choices = {});

    // The value of a pattern: the list element when the number indexes the list, else 0.
    int64_t value(int64_t tile) const;
    // "Off" / "On" for a flag; the choice's name when the value indexes one, else
    // the value in decimal; the value in decimal for a number.
    std::string label(int64_t value) const;
    // 1 for a flag, the number of choices − 1 (0 without choices), 255 for a number.
    int64_t maximum() const;
    // A value brought into the kind's range: flag 1 when above 0 else 0, choice
    // 0...maximum, number 0...255.
    int64_t clamped(int64_t value) const;

    // Sets the clamped value for each pattern number of the sequence, in order
    // (negative numbers and numbers at or past maxPatterns are skipped), then
    // drops trailing zeros.
    template <std::ranges::input_range Tiles>
    requires std::convertible_to<std::ranges::range_value_t<Tiles>, int64_t>
    void setValue(int64_t value, const Tiles& tiles)
    {
        const int64_t stored = clamped(value);
        for (auto tile : tiles)
            store(stored, static_cast<int64_t>(tile));
        trimTrailingZeros();
    }
    void setValue(int64_t value, std::initializer_list<int64_t> tiles)
    {
        setValue<std::initializer_list<int64_t>>(value, tiles);
    }

    friend bool operator==(const TileProperty&, const TileProperty&) = default;

private:
    void store(int64_t value, int64_t tile);
    void trimTrailingZeros();
};

void to_json(nlohmann::json& json, const TileProperty::Kind& kind);
void from_json(const nlohmann::json& json, TileProperty::Kind& kind);

// Keys "name", "kind", "choices", "values", all written and all required.
// Reading checks only the JSON shapes and the kind's name: it neither clamps
// values nor drops the choices of non-choice properties.
// ordered_json keeps the order above (a property written on its own); json
// sorts the keys (the project manifest).
void to_json(nlohmann::json& json, const TileProperty& property);
void to_json(nlohmann::ordered_json& json, const TileProperty& property);
void from_json(const nlohmann::json& json, TileProperty& property);

} // namespace pixmoor
