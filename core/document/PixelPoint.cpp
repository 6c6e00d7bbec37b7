#include "document/PixelPoint.hpp"

#include "document/Json.hpp"

namespace pixmoor {

void to_json(nlohmann::json& json, const PixelPoint& point)
{
    json = nlohmann::json { { "x", point.x }, { "y", point.y } };
}

void from_json(const nlohmann::json& json, PixelPoint& point)
{
    // Both keys are required integers; anything else fails without touching the point.
    const int64_t x = json::integerAt(json, "x");
    const int64_t y = json::integerAt(json, "y");
    point = PixelPoint { x, y };
}

} // namespace pixmoor
