/*
 * Supplies one shared buffer of filler cells and converts frames to JSON objects holding two
 * arrays of byte values, and back.
 */
#include "document/Frame.hpp"
#include "document/FrameList.hpp"

#include "document/Json.hpp"

namespace pixmoor {

const SharedBytes& Frame::fillerCells()
{
    static const SharedBytes filler(768, 7);
    return filler;
}

void to_json(nlohmann::json& json, const Frame& frame)
{
    json = nlohmann::json {{"pixels", frame.pixels.vector()}, {"attributes", frame.attributes.vector()}};
}

void from_json(const nlohmann::json& json, Frame& frame)
{
    // Filled apart from the target, so a throw on either key leaves the caller's frame as it was.
    Frame result;
    result.pixels = SharedBytes(json::byteArray(json::required(json, "pixels")));
    result.attributes = SharedBytes(json::byteArray(json::required(json, "attributes")));
    frame = std::move(result);
}

void to_json(nlohmann::json& json, const FrameList& frames)
{
    json = frames.vector();
}

} // namespace pixmoor
