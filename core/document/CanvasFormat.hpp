#pragma once

#include "document/PixelPoint.hpp"
#include "document/TargetMode.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace pixmoor {

// A screen mode with a canvas size and the half-width display flag.
struct CanvasFormat {
    TargetMode mode = TargetMode::spectrum;
    int64_t width = 256;
    int64_t height = 192;
    // Pixels of a next640 canvas are shown at half width; carried but without
    // effect in every other mode.
    bool halfWidth = false;

    static constexpr int64_t minSize = 1;
    static constexpr int64_t maxSize = 4096;

    CanvasFormat() = default;
    CanvasFormat(TargetMode mode, int64_t width, int64_t height, bool halfWidth)
        : mode(mode), width(width), height(height), halfWidth(halfWidth)
    {
    }
    // A missing width or height is the mode's default; nothing is clamped or aligned.
    static CanvasFormat make(TargetMode mode, std::optional<int64_t> width, std::optional<int64_t> height,
        bool halfWidth);

    // Whether a width × height canvas is allowed in this mode.
    static bool isValidSize(TargetMode mode, int64_t width, int64_t height);
    bool isValid() const { return isValidSize(mode, width, height); }

    // The number of cell bytes every frame of this size carries (768 in modes without cells).
    int64_t cellCount() const;
    int64_t cellColumns() const { return width / mode.cellWidth(); }
    // Row-major cell index of a point inside the canvas (modes with cells only).
    int64_t cellIndex(PixelPoint point) const
    {
        return (point.y / mode.cellHeight()) * (width / mode.cellWidth()) + point.x / mode.cellWidth();
    }
    double pixelAspect() const;
    int64_t colourCount() const { return mode.colourCount(); }

    friend bool operator==(const CanvasFormat&, const CanvasFormat&) = default;
};

void to_json(nlohmann::json& json, const CanvasFormat& format);
void from_json(const nlohmann::json& json, CanvasFormat& format);

} // namespace pixmoor

template <>
struct std::hash<pixmoor::CanvasFormat> {
    size_t operator()(const pixmoor::CanvasFormat& f) const noexcept
    {
        size_t h = std::hash<pixmoor::TargetMode>()(f.mode);
        h = h * 1000003u ^ std::hash<int64_t>()(f.width);
        h = h * 1000003u ^ std::hash<int64_t>()(f.height);
        return h * 2u + (f.halfWidth ? 1u : 0u);
    }
};
