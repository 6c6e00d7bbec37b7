#pragma once

#include "document/PixelPoint.hpp"
#include "document/PixelRegion.hpp"
#include "paint/PixelBrush.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

namespace pixmoor {

// How a custom brush is reshaped. The raw values are the titles the transform
// panel lists.
class BrushTransformKind {
public:
    enum Value : uint8_t {
        resize,
        rotate,
        shearHorizontal,
        shearVertical,
        bendHorizontal,
        bendVertical,
    };

    constexpr BrushTransformKind() = default;
    constexpr BrushTransformKind(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    static constexpr std::array<BrushTransformKind, 6> allCases()
    {
        return { resize, rotate, shearHorizontal, shearVertical, bendHorizontal, bendVertical };
    }
    static constexpr std::optional<BrushTransformKind> fromRawValue(std::string_view raw)
    {
        for (BrushTransformKind kind : allCases())
            if (kind.rawValue() == raw)
                return kind;
        return std::nullopt;
    }
    constexpr std::string_view rawValue() const
    {
        switch (m_value) {
        case resize: return "Resize / stretch";
        case rotate: return "Rotate";
        case shearHorizontal: return "Shear horizontal";
        case shearVertical: return "Shear vertical";
        case bendHorizontal: return "Bend horizontal";
        case bendVertical: return "Bend vertical";
        }
        return "Resize / stretch";
    }

private:
    Value m_value = resize;
};

// The settings of one brush transform. `width` and `height` (pixels) serve
// `resize`, `angle` (degrees, −360...360) serves `rotate`, `amount` (−1...1)
// the shears and bends.
struct BrushTransform {
    BrushTransformKind kind = BrushTransformKind::resize;
    int64_t width = 8;
    int64_t height = 8;
    double angle = 0;
    double amount = 0;

    // Sets the target width (horizontal) or height to `value`, held to the
    // source brush's cell steps and to 640 pixels; keeping proportions, the
    // other side follows the source's aspect and the edited side is capped so
    // that it stays within 640. Nothing changes for an unusable source brush.
    void setDimension(int64_t value, bool horizontal, const PixelBrush& source, bool keepProportions);

    friend bool operator==(const BrushTransform&, const BrushTransform&) = default;
};

// The brush reshaped by the transform, nearest neighbour, in a box that holds
// the whole reshaped brush; the anchor follows its pixel. `aspect` is the
// width of a brush pixel over its height (1 or 0.5; none: the brush mode's),
// so that rotations turn the shape as it is shown. The brush itself when the
// transform changes nothing. None for an unusable brush, an angle or amount
// out of range, another aspect, a result beyond 640 pixels a side or an anchor
// beyond ±16384, or when `stop` is requested while the pixels are built.
std::optional<PixelBrush> transformed(const PixelBrush& brush, const BrushTransform& transform,
    std::optional<double> aspect = std::nullopt, std::stop_token stop = {});

// How a brush or selection is picked up from the canvas. The raw values are
// the titles shown.
class BrushPickupShape {
public:
    enum Value : uint8_t {
        rectangle,
        freeform,
    };

    constexpr BrushPickupShape() = default;
    constexpr BrushPickupShape(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    static constexpr std::array<BrushPickupShape, 2> allCases() { return { rectangle, freeform }; }
    static constexpr std::optional<BrushPickupShape> fromRawValue(std::string_view raw)
    {
        for (BrushPickupShape shape : allCases())
            if (shape.rawValue() == raw)
                return shape;
        return std::nullopt;
    }
    constexpr std::string_view rawValue() const { return m_value == freeform ? "Freeform" : "Rectangle"; }

private:
    Value m_value = rectangle;
};

namespace BrushPickupMask {

// The pixels of `region` that a lasso outline encloses (even-odd rule on the
// integer rows) together with the traced outline itself, row by row over the
// region (index (y − region.y) × region.width + (x − region.x)). None for fewer
// than 3 distinct points, a region side outside 1...640, or no pixel set.
// Outline edges with an end more than 2^20 pixels away are not traced.
std::optional<std::vector<uint8_t>> pixels(std::span<const PixelPoint> outline, const PixelRegion& region);

} // namespace BrushPickupMask

} // namespace pixmoor
