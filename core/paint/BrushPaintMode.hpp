#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pixmoor {

// How a stroke decides the colour of each brush pixel. Six modes choose a colour
// (the current one, the brush's own, or one stepped along a colour ramp); the
// three pixel effects compute new pixels from what is already on the canvas.
// Stored in JSON as its raw value ("Matte", "Colour", ...), which is also the
// name shown to the user.
class BrushPaintMode {
public:
    enum Value : uint8_t {
        matte,
        colour,
        opaque,
        shade,
        cycle,
        multiCycle,
        smear,
        blend,
        smooth,
    };

    constexpr BrushPaintMode() = default;
    constexpr BrushPaintMode(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    // In declaration order.
    static std::span<const BrushPaintMode> allCases();
    // Exactly the raw values, case-sensitive.
    static std::optional<BrushPaintMode> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;

    // Smear, blend and smooth read the canvas instead of painting a colour.
    constexpr bool isPixelEffect() const { return m_value == smear || m_value == blend || m_value == smooth; }

private:
    Value m_value = matte;
};

void to_json(nlohmann::json& json, const BrushPaintMode& mode);
// Any string other than a raw value fails as corrupted data.
void from_json(const nlohmann::json& json, BrushPaintMode& mode);

} // namespace pixmoor

template <> struct std::hash<pixmoor::BrushPaintMode> {
    size_t operator()(const pixmoor::BrushPaintMode& mode) const noexcept { return std::hash<int>()(mode.value()); }
};
