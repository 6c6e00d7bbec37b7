#pragma once

#include "document/PixelPoint.hpp"
#include "document/TargetMode.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pixmoor {

struct CanvasFormat;

// How a constrained drag is kept straight. Stored as its raw value, which is
// also the title shown to the user.
class DrawingConstraint {
public:
    enum Value : uint8_t {
        free,
        horizontal,
        vertical,
        axes, // horizontal or vertical, whichever the drag is nearer
        octants, // horizontal, vertical or one of the two 45° diagonals
    };

    constexpr DrawingConstraint() = default;
    constexpr DrawingConstraint(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    static std::span<const DrawingConstraint> allCases();
    static std::optional<DrawingConstraint> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;

private:
    Value m_value = free;
};

// The direction a constrained drag keeps. y grows downwards on the canvas, so
// along `diagonalDown` x and y grow together and along `diagonalUp` y falls as x grows.
enum class ConstraintDirection : uint8_t {
    horizontal,
    vertical,
    diagonalDown,
    diagonalUp,
};

// The user's custom grid with its snap and show switches. Spacing and origin are
// in canvas pixels.
struct DrawingGrid {
    int64_t spacingX = 8; // 1...256
    int64_t spacingY = 8; // 1...256
    int64_t originX = 0; // x of one vertical grid line, 0...width-1
    int64_t originY = 0; // y of one horizontal grid line, 0...height-1
    bool snapDrawing = false;
    bool snapPlacement = false;
    bool snapAttributes = false; // attribute modes only
    bool showCustom = true;
    bool showPixels = false;
    bool showAttributes = true;

    bool isValid(const CanvasFormat& format) const;

    // The point moved to the nearest allowed grid line or cell edge on each axis
    // (clamped into the canvas first); `placement` selects the switches for placed
    // items instead of drawing positions; `cellAligned` asks for attribute-cell
    // positions. An invalid grid returns the point unchanged.
    PixelPoint snapped(PixelPoint point, bool placement, bool cellAligned, const CanvasFormat& format) const;

    friend bool operator==(const DrawingGrid&, const DrawingGrid&) = default;
};

// The drawing aids stored with a part's painting options.
struct DrawingHelpers {
    DrawingConstraint constraint = DrawingConstraint::free;
    bool squareShapes = false;
    DrawingGrid grid;

    // The defaults for a document of the mode.
    static DrawingHelpers forMode(TargetMode mode);

    bool isValid(const CanvasFormat& format) const { return grid.isValid(format); }

    // The direction of a drag from `from` to `to` under `override`, or else under
    // `constraint`; none for a free constraint or a drag that has not moved.
    // Computed in display units (x scaled by the pixel aspect).
    std::optional<ConstraintDirection> direction(PixelPoint from, PixelPoint to, const CanvasFormat& format,
        std::optional<DrawingConstraint> override = std::nullopt) const;

    // `point` moved onto the line through `from` in `direction`, diagonals in whole
    // snap steps. Unchanged without a direction, with an invalid grid, or with a
    // coordinate beyond ±16384.
    PixelPoint constrained(PixelPoint point, PixelPoint from, std::optional<ConstraintDirection> direction,
        const CanvasFormat& format) const;

    // The corner opposite `from` of the square (on screen) nearest the rectangle
    // from `from` to `point`; unchanged with an invalid grid, a coordinate beyond
    // ±16384, or a zero-sized drag.
    PixelPoint square(PixelPoint point, PixelPoint from, const CanvasFormat& format) const;

    friend bool operator==(const DrawingHelpers&, const DrawingHelpers&) = default;
};

void to_json(nlohmann::json& json, const DrawingConstraint& constraint);
void from_json(const nlohmann::json& json, DrawingConstraint& constraint);
void to_json(nlohmann::json& json, const DrawingGrid& grid);
// All ten keys required; integers must be JSON integers. Validity is not tested.
void from_json(const nlohmann::json& json, DrawingGrid& grid);
void to_json(nlohmann::json& json, const DrawingHelpers& helpers);
void from_json(const nlohmann::json& json, DrawingHelpers& helpers);

} // namespace pixmoor

template <> struct std::hash<pixmoor::DrawingConstraint> {
    size_t operator()(const pixmoor::DrawingConstraint& c) const noexcept { return std::hash<int>()(c.value()); }
};
