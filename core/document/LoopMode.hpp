#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace pixmoor {

// What follows the last frame of an animation. Stored as its raw value (0, 1, 2).
enum class LoopMode : uint8_t {
    once = 0,
    loop = 1,
    pingPong = 2,
};

namespace loop_mode {
inline constexpr std::array<LoopMode, 3> allCases {LoopMode::once, LoopMode::loop, LoopMode::pingPong};
constexpr std::optional<LoopMode> fromRawValue(int64_t raw)
{
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return static_cast<LoopMode>(raw);
}
constexpr uint8_t rawValue(LoopMode mode) { return static_cast<uint8_t>(mode); }
} // namespace loop_mode

void to_json(nlohmann::json& json, const LoopMode& mode);
void from_json(const nlohmann::json& json, LoopMode& mode);

} // namespace pixmoor
