#pragma once

#include "paint/BrushPaintMode.hpp"
#include "paint/ColourRamp.hpp"
#include "paint/DrawingHelpers.hpp"
#include "paint/PerspectiveSettings.hpp"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace pixmoor {

struct CanvasFormat;

// The painting options stored with each part of a project and inside the
// document PNG. Values read from a file may not fit the document: callers test
// `isValid(format)` before using them.
struct BrushModeSettings {
    BrushPaintMode mode = BrushPaintMode::matte;
    std::vector<ColourRamp> ramps = ColourRamp::defaultRamps();
    bool reverse = false;
    std::optional<PerspectiveSettings> perspective;
    std::optional<DrawingHelpers> helpers;
    std::optional<bool> showFrames;
    std::optional<bool> showAssets;

    // The default options of a new part in `mode`: as a default-made value,
    // with the ramps fitted to the mode's colours so that they are valid for it.
    static BrushModeSettings forMode(TargetMode mode);

    // These options with every ramp that is the unfitted default (0...7,
    // disabled) fitted to `mode`, as earlier versions stored for modes of
    // fewer than eight colours; any other ramp is left as it is.
    BrushModeSettings withDefaultRampsFitted(TargetMode mode) const;

    // Exactly six ramps with both ends below the mode's ramp limit (enabled or
    // not), valid perspective and helpers valid for the format.
    bool isValid(const CanvasFormat& format) const;

    friend bool operator==(const BrushModeSettings&, const BrushModeSettings&) = default;
};

// The compact JSON form kept in the document PNG.
std::string encodeCompact(const BrushModeSettings& settings);

void to_json(nlohmann::json& json, const BrushModeSettings& settings);
// "mode", "ramps" and "reverse" are required; the optional keys are absent when
// missing or null. Types and the ramps' byte ranges are checked, validity is not.
void from_json(const nlohmann::json& json, BrushModeSettings& settings);

} // namespace pixmoor
