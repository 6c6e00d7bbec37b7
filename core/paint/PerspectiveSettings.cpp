/*
 * Checks perspective settings against fixed ranges, resolves their centre on a canvas and converts
 * them to and from JSON. An absent centre coordinate stays absent through all of this: it passes
 * the range check, is left out of the JSON and reads back as absent, so it follows the canvas size
 * whenever centre() is asked.
 */
#include "paint/PerspectiveSettings.hpp"

#include "document/CanvasFormat.hpp"
#include "document/Json.hpp"

#include <cmath>

namespace pixmoor {

namespace {

// NaN fails every comparison, so this also rejects it.
bool inRange(double value, double low, double high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

} // namespace

bool PerspectiveSettings::isValid() const
{
    // A depth of -384 leaves the plane's origin 512 - 384 = 128 from the viewer, still beyond the
    // near depth of 16.
    return inRange(pitch, -180, 180) && inRange(yaw, -180, 180) && inRange(roll, -180, 180)
        && inRange(depth, -384, 2048) && inRange(brushScale, 0.125, 8) && (!centreX || inRange(*centreX, -16384, 16384))
        && (!centreY || inRange(*centreY, -16384, 16384)) && gridSpacing >= 1 && gridSpacing <= 256;
}

PlanePoint PerspectiveSettings::centre(const CanvasFormat& format) const
{
    // Each axis falls back on its own: with only centreX = 10 on a 320 × 256 canvas the result is
    // (10, 128).
    return { centreX.value_or(static_cast<double>(format.width) * 0.5),
        centreY.value_or(static_cast<double>(format.height) * 0.5) };
}

void to_json(nlohmann::json& json, const PerspectiveSettings& settings)
{
    // Key by key, in place: no temporary the library's destructor would free.
    json = nlohmann::json::object();
    json["enabled"] = settings.enabled;
    json["pitch"] = settings.pitch;
    json["yaw"] = settings.yaw;
    json["roll"] = settings.roll;
    json["depth"] = settings.depth;
    json["brushScale"] = settings.brushScale;
    json["showGrid"] = settings.showGrid;
    json["gridSpacing"] = settings.gridSpacing;
    if (settings.centreX)
        json["centreX"] = *settings.centreX;
    if (settings.centreY)
        json["centreY"] = *settings.centreY;
}

void from_json(const nlohmann::json& json, PerspectiveSettings& settings)
{
    // Decoded into a fresh object and assigned last, so an exception part way leaves the caller's
    // settings as they were.
    PerspectiveSettings result;
    result.enabled = json::booleanAt(json, "enabled");
    result.pitch = json::numberAt(json, "pitch");
    result.yaw = json::numberAt(json, "yaw");
    result.roll = json::numberAt(json, "roll");
    result.depth = json::numberAt(json, "depth");
    result.brushScale = json::numberAt(json, "brushScale");
    if (const auto* x = json::optional(json, "centreX"))
        result.centreX = json::number(*x);
    if (const auto* y = json::optional(json, "centreY"))
        result.centreY = json::number(*y);
    result.showGrid = json::booleanAt(json, "showGrid");
    result.gridSpacing = json::integerAt(json, "gridSpacing");
    settings = result;
}

} // namespace pixmoor
