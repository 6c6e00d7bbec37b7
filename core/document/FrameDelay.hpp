#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pixmoor {

// How long each frame of an asset is shown: numerator / denominator seconds.
// The fraction is never reduced: 1/10 and 100/1000 are different values with
// different texts.
struct FrameDelay {
    int64_t numerator = 1;
    int64_t denominator = 10;

    // The document file stores each field in 32 unsigned bits.
    static constexpr int64_t maxField = 4294967295;

    static constexpr FrameDelay standard() { return {1, 10}; }
    static constexpr FrameDelay milliseconds(int64_t n) { return {n, 1000}; }

    constexpr bool isValid() const
    {
        return numerator >= 1 && numerator <= maxField && denominator >= 1 && denominator <= maxField;
    }
    double seconds() const { return static_cast<double>(numerator) / static_cast<double>(denominator); }

    // "100 ms" when the denominator is 1000, otherwise "1/10 s".
    std::string text() const;
    // Parses a user's entry: "100 ms", "1/10 s", "1/10", or a bare number of
    // milliseconds. No value when the entry is not accepted or not valid.
    static std::optional<FrameDelay> fromText(std::string_view text);

    friend bool operator==(const FrameDelay&, const FrameDelay&) = default;
};

void to_json(nlohmann::json& json, const FrameDelay& delay);
void from_json(const nlohmann::json& json, FrameDelay& delay);

} // namespace pixmoor
