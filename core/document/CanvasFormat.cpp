/*
 * Builds, checks and serialises a canvas's mode and size. Checking is a step of its own: make()
 * and from_json() take sizes as given, and isValidSize() decides whether the mode allows them.
 */
#include "document/CanvasFormat.hpp"

#include "document/Json.hpp"

namespace pixmoor {

CanvasFormat CanvasFormat::make(TargetMode mode, std::optional<int64_t> width, std::optional<int64_t> height,
    bool halfWidth)
{
    return CanvasFormat(mode, width.value_or(mode.width()), height.value_or(mode.height()), halfWidth);
}

bool CanvasFormat::isValidSize(TargetMode mode, int64_t width, int64_t height)
{
    if (width < minSize || width > maxSize || height < minSize || height > maxSize)
        return false;
    // Alignment depends on the mode: 256 × 100 passes for timexHiColour, which needs only the
    // width in eights, but fails for spectrum because 100 % 8 is 4.
    switch (mode) {
    case TargetMode::spectrum:
    case TargetMode::tiles4:
        return width % 8 == 0 && height % 8 == 0;
    case TargetMode::timexHiColour:
        return width % 8 == 0;
    case TargetMode::sprites4:
    case TargetMode::sprites8:
        return width % 16 == 0 && height % 16 == 0;
    default:
        return true;
    }
}

int64_t CanvasFormat::cellCount() const
{
    if (mode.cellData() == TargetMode::CellData::none)
        return 768;
    // Whole cells only, as both divisions round down: with 8 × 8 cells, 256 × 192 gives 32 × 24 =
    // 768.
    return (width / mode.cellWidth()) * (height / mode.cellHeight());
}

double CanvasFormat::pixelAspect() const
{
    if (mode == TargetMode::timexHiRes)
        return 0.5;
    if (mode == TargetMode::next640)
        return halfWidth ? 0.5 : 1.0;
    return 1.0;
}

void to_json(nlohmann::json& json, const CanvasFormat& format)
{
    json = nlohmann::json {
        {"mode", format.mode},
        {"width", format.width},
        {"height", format.height},
        {"halfWidth", format.halfWidth},
    };
}

void from_json(const nlohmann::json& json, CanvasFormat& format)
{
    // Filled on the side, so an exception while reading a field leaves the caller's format
    // unchanged.
    CanvasFormat result;
    result.mode = json::decodeValue<TargetMode>(json::required(json, "mode"));
    result.width = json::integerAt(json, "width");
    result.height = json::integerAt(json, "height");
    result.halfWidth = json::booleanAt(json, "halfWidth");
    format = result;
}

} // namespace pixmoor
