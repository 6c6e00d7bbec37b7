#pragma once

// The cases of an enumeration with their stored names, in their listed order:
// one table serves `allCases`, `fromRawValue`, `rawValue` and the JSON forms
// of every enumeration that is stored by name.

#include "document/Json.hpp"

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace pixmoor {

template <class T, size_t N> struct RawNames {
    std::array<T, N> cases;
    std::array<std::string_view, N> names;

    constexpr std::span<const T> allCases() const { return cases; }
    // Exact, case-sensitive match.
    constexpr std::optional<T> find(std::string_view raw) const
    {
        for (size_t i = 0; i < N; ++i)
            if (names[i] == raw)
                return cases[i];
        return std::nullopt;
    }
    // The stored name of a case (cases are listed in their enumeration order).
    constexpr std::string_view name(T value) const { return names[size_t(value.value())]; }
    // A JSON string naming a case; any other string is dataCorrupted.
    T read(const nlohmann::json& json) const
    {
        auto found = find(json::string(json));
        if (!found)
            json::fail(JsonError::dataCorrupted, "unknown case name");
        return *found;
    }
};

} // namespace pixmoor
