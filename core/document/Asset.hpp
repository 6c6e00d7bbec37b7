#pragma once

#include "document/FrameDelay.hpp"
#include "document/Frame.hpp"
#include "document/FrameList.hpp"
#include "document/LoopMode.hpp"
#include "document/TargetMode.hpp"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace pixmoor {

// A named image of a document with its own size and animation.
struct Asset {
    std::string name;
    int64_t width = 0;
    int64_t height = 0;
    FrameList frames;
    int64_t currentFrame = 0;
    FrameDelay frameDelay = FrameDelay::standard();
    LoopMode loopMode = LoopMode::loop;

    // One blank frame: zero pixels and the mode's blank cell bytes.
    static Asset blank(std::string name, TargetMode mode, int64_t width, int64_t height, bool halfWidth);
    static Frame blankFrame(TargetMode mode, int64_t width, int64_t height, bool halfWidth);

    Frame& frame() { return frames[size_t(currentFrame)]; }
    const Frame& frame() const { return frames[size_t(currentFrame)]; }

    friend bool operator==(const Asset&, const Asset&) = default;
};

void to_json(nlohmann::json& json, const Asset& asset);
void from_json(const nlohmann::json& json, Asset& asset);

} // namespace pixmoor
