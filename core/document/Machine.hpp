#pragma once

#include "document/TargetMode.hpp"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <span>
#include <string_view>

namespace pixmoor {

// The machine families that group the screen modes for the New Document choice.
class Machine {
public:
    enum Value : uint8_t { spectrum, timex, next };

    constexpr Machine() = default;
    constexpr Machine(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    static std::span<const Machine> allCases();
    static std::optional<Machine> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;
    std::string_view title() const;
    std::span<const TargetMode> modes() const;
    // Whether the machine offers the 64-colour ULA+ palette for its attribute modes.
    constexpr bool offersULAPlus() const { return m_value != timex; }

    // The first machine, in allCases order, that lists the mode.
    static std::optional<Machine> firstDisplaying(TargetMode mode);

private:
    Value m_value = spectrum;
};

void to_json(nlohmann::json& json, const Machine& machine);
void from_json(const nlohmann::json& json, Machine& machine);

} // namespace pixmoor
