#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace pixmoor {

struct CanvasFormat;

// A point on the perspective plane (plane units), or a canvas position in doubles.
struct PlanePoint {
    double x = 0;
    double y = 0;

    friend bool operator==(const PlanePoint&, const PlanePoint&) = default;
};

// The tilted plane a perspective brush is laid on: three rotations in degrees,
// the plane's distance beyond the reference distance (512 canvas pixels), the
// size of a brush pixel on the plane and an optional centre in canvas pixels.
// Stored with a part's painting options; values from a file may be out of
// range, so users test `isValid()` before painting with them.
struct PerspectiveSettings {
    bool enabled = false;
    double pitch = 0; // degrees about the canvas x axis, -180...180
    double yaw = 0; // degrees about the canvas y axis, -180...180
    double roll = 0; // degrees about the viewing axis, -180...180
    double depth = 0; // canvas pixels beyond 512, -384...2048
    double brushScale = 1; // canvas pixels per brush pixel at the reference distance, 0.125...8
    std::optional<double> centreX; // absent: the canvas width × 0.5; else -16384...16384
    std::optional<double> centreY; // absent: the canvas height × 0.5; else -16384...16384
    bool showGrid = true;
    int64_t gridSpacing = 32; // plane units, 1...256

    // Every field finite and in its range (bounds inclusive).
    bool isValid() const;

    // The plane's origin in canvas coordinates.
    PlanePoint centre(const CanvasFormat& format) const;

    friend bool operator==(const PerspectiveSettings&, const PerspectiveSettings&) = default;
};

void to_json(nlohmann::json& json, const PerspectiveSettings& settings);
// Every key but "centreX" and "centreY" is required; ranges are not checked
// (that is `isValid`'s job), only the JSON types and that "gridSpacing" is an integer.
void from_json(const nlohmann::json& json, PerspectiveSettings& settings);

} // namespace pixmoor
