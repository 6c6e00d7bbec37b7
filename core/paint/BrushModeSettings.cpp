#include "paint/BrushModeSettings.hpp"

#include "document/CanvasFormat.hpp"
#include "document/Json.hpp"

#include <algorithm>

namespace pixmoor {

namespace {

// More ramps than this cannot be valid and are not worth reading: six are
// required, the rest of the slack only keeps the error "invalid" rather than
// "corrupted" for a file with a few extra entries.
constexpr size_t maxStoredRamps = 256;

} // namespace

BrushModeSettings BrushModeSettings::forMode(TargetMode mode)
{
    BrushModeSettings options;
    options.ramps = ColourRamp::defaultRamps(rampLimit(mode));
    return options;
}

BrushModeSettings BrushModeSettings::withDefaultRampsFitted(TargetMode mode) const
{
    BrushModeSettings fitted = *this;
    const ColourRamp unfitted = ColourRamp::defaultRamps().front();
    const ColourRamp fitting = ColourRamp::defaultRamps(rampLimit(mode)).front();
    for (ColourRamp& ramp : fitted.ramps)
        if (ramp == unfitted)
            ramp = fitting;
    return fitted;
}

bool BrushModeSettings::isValid(const CanvasFormat& format) const
{
    if (ramps.size() != ColourRamp::standardCount)
        return false;
    int64_t limit = rampLimit(format.mode);
    if (!std::ranges::all_of(ramps, [limit](const ColourRamp& r) { return r.first < limit && r.last < limit; }))
        return false;
    if (perspective && !perspective->isValid())
        return false;
    if (helpers && !helpers->isValid(format))
        return false;
    return true;
}

std::string encodeCompact(const BrushModeSettings& settings)
{
    // Every document written lays this out: freed without the library's
    // destructor, which needs memory just where it may have run out.
    json::Owned value;
    to_json(value, settings);
    return value.dump();
}

void to_json(nlohmann::json& json, const BrushModeSettings& settings)
{
    // Key by key and element by element, in place: what is made is freed by
    // the owner of `json`, never as a temporary.
    json = nlohmann::json::object();
    json["mode"] = settings.mode;
    nlohmann::json& ramps = json["ramps"];
    ramps = nlohmann::json::array();
    for (const ColourRamp& ramp : settings.ramps) {
        ramps.emplace_back();
        to_json(ramps.back(), ramp);
    }
    json["reverse"] = settings.reverse;
    if (settings.perspective)
        to_json(json["perspective"], *settings.perspective);
    if (settings.helpers)
        to_json(json["helpers"], *settings.helpers);
    if (settings.showFrames)
        json["showFrames"] = *settings.showFrames;
    if (settings.showAssets)
        json["showAssets"] = *settings.showAssets;
}

void from_json(const nlohmann::json& json, BrushModeSettings& settings)
{
    BrushModeSettings result;
    result.mode = json::decodeValue<BrushPaintMode>(json::required(json, "mode"));
    const auto& ramps = json::required(json, "ramps");
    json::expectArray(ramps);
    if (ramps.size() > maxStoredRamps)
        json::fail(JsonError::dataCorrupted, "too many colour ramps");
    result.ramps = json::arrayOf<ColourRamp>(ramps);
    result.reverse = json::booleanAt(json, "reverse");
    if (const auto* perspective = json::optional(json, "perspective"))
        result.perspective = json::decodeValue<PerspectiveSettings>(*perspective);
    if (const auto* helpers = json::optional(json, "helpers"))
        result.helpers = json::decodeValue<DrawingHelpers>(*helpers);
    if (const auto* showFrames = json::optional(json, "showFrames"))
        result.showFrames = json::boolean(*showFrames);
    if (const auto* showAssets = json::optional(json, "showAssets"))
        result.showAssets = json::boolean(*showAssets);
    settings = std::move(result);
}

} // namespace pixmoor
