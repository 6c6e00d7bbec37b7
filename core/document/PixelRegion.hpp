#pragma once

#include "document/PixelPoint.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

namespace pixmoor {

// A rectangle of document pixels: top-left corner and size, in pixels.
struct PixelRegion {
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;

    // x <= p.x < x + width and y <= p.y < y + height. The differences are taken
    // unsigned, where they are exact once p is past the corner, so extreme
    // coordinates cannot overflow.
    constexpr bool contains(PixelPoint p) const
    {
        return p.x >= x && p.y >= y && width > 0 && height > 0 && uint64_t(p.x) - uint64_t(x) < uint64_t(width)
            && uint64_t(p.y) - uint64_t(y) < uint64_t(height);
    }

    friend bool operator==(const PixelRegion&, const PixelRegion&) = default;
};

// Keys "x", "y", "width", "height", all required integers (defined in PixelSelection.cpp).
void to_json(nlohmann::json& json, const PixelRegion& region);
void from_json(const nlohmann::json& json, PixelRegion& region);

} // namespace pixmoor
