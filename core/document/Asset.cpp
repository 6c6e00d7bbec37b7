/*
 * Builds blank frames and assets for a target mode and converts assets to and from JSON. A blank
 * asset gets its single frame from the frame builder, while the JSON pair must agree on the same
 * seven keys. Mode and half-width are not written by the asset's own serialiser.
 */
#include "document/Asset.hpp"

#include "document/CanvasFormat.hpp"
#include "document/Json.hpp"

namespace pixmoor {

Frame Asset::blankFrame(TargetMode mode, int64_t width, int64_t height, bool halfWidth)
{
    CanvasFormat format(mode, width, height, halfWidth);
    Frame frame;
    // One byte per pixel whatever halfWidth says: 320 × 256 gives 81920 bytes. The mode and
    // halfWidth reach only the format, which sets the cell count below.
    frame.pixels = SharedBytes(size_t(width * height), 0);
    switch (mode.cellData()) {
    case TargetMode::CellData::none:
        frame.attributes = Frame::fillerCells();
        break;
    case TargetMode::CellData::attribute:
        frame.attributes = SharedBytes(size_t(format.cellCount()), 7);
        break;
    case TargetMode::CellData::paletteOffset:
        frame.attributes = SharedBytes(size_t(format.cellCount()), 0);
        break;
    }
    return frame;
}

Asset Asset::blank(std::string name, TargetMode mode, int64_t width, int64_t height, bool halfWidth)
{
    Asset asset;
    asset.name = std::move(name);
    asset.width = width;
    asset.height = height;
    asset.frames.push_back(blankFrame(mode, width, height, halfWidth));
    return asset;
}

void to_json(nlohmann::json& json, const Asset& asset)
{
    json = nlohmann::json {
        {"name", asset.name},
        {"width", asset.width},
        {"height", asset.height},
        {"frames", asset.frames},
        {"currentFrame", asset.currentFrame},
        {"frameDelay", asset.frameDelay},
        {"loopMode", asset.loopMode},
    };
}

void from_json(const nlohmann::json& json, Asset& asset)
{
    // Decoding fills a local, so an exception from a missing or malformed field leaves the
    // caller's asset as it was.
    Asset result;
    result.name = json::stringAt(json, "name");
    result.width = json::integerAt(json, "width");
    result.height = json::integerAt(json, "height");
    result.frames = json::arrayOf<Frame>(json::required(json, "frames"));
    result.currentFrame = json::integerAt(json, "currentFrame");
    result.frameDelay = json::decodeValue<FrameDelay>(json::required(json, "frameDelay"));
    result.loopMode = json::decodeValue<LoopMode>(json::required(json, "loopMode"));
    asset = std::move(result);
}

} // namespace pixmoor
