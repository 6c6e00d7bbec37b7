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

    // x <= p.x < x + width and y <= p.y < y + height (without overflowing).
    constexpr bool contains(PixelPoint p) const
    {
        return p.x >= x && p.y >= y && p.x - x < width && p.y - y < height;
    }

    friend bool operator==(const PixelRegion&, const PixelRegion&) = default;
};

// Keys "x", "y", "width", "height", all required integers (defined in PixelSelection.cpp).
void to_json(nlohmann::json& json, const PixelRegion& region);
void from_json(const nlohmann::json& json, PixelRegion& region);

} // namespace pixmoor
