#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>

namespace pixmoor {

// An integer pixel position: x is the column (0 at the left), y the row (0 at the top).
struct PixelPoint {
    int64_t x = 0;
    int64_t y = 0;

    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
    friend auto operator<=>(const PixelPoint&, const PixelPoint&) = default;
};

void to_json(nlohmann::json& json, const PixelPoint& point);
void from_json(const nlohmann::json& json, PixelPoint& point);

} // namespace pixmoor

template <>
struct std::hash<pixmoor::PixelPoint> {
    size_t operator()(const pixmoor::PixelPoint& p) const noexcept
    {
        return std::hash<int64_t>()(p.x) * 1000003u ^ std::hash<int64_t>()(p.y);
    }
};
