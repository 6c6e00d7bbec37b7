#pragma once

#include "pictures/PngPicture.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pixmoor::AnimatedPNG {

// How a frame's area is left after it has been shown.
enum class Dispose : uint8_t { none = 0, background = 1, previous = 2 };
// How a frame's pixels meet the canvas: replace it, or composite over it.
enum class Blend : uint8_t { source = 0, over = 1 };

// One animation frame: where it sits on the canvas, how it is shown, and its
// compressed image data (pieces of the file's bytes).
struct Frame {
    std::vector<std::span<const uint8_t>> data;
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;
    uint16_t delayNumerator = 0;
    uint16_t delayDenominator = 0;
    Dispose dispose = Dispose::none;
    Blend blend = Blend::source;

    // The delay in seconds; a denominator of 0 means hundredths.
    double delaySeconds() const { return double(delayNumerator) / double(delayDenominator ? delayDenominator : 100); }
};

// An animated PNG as views into the file's bytes, which must outlive it.
struct Animation {
    int64_t width = 0; // the canvas, from the file's header
    int64_t height = 0;
    std::span<const uint8_t> header; // the header chunk's body
    std::vector<PngPicture::Chunk> shared; // palette and colour chunks every frame needs, whole
    std::vector<Frame> frames; // at least one, in play order
};

// Splits an animated PNG into its frames, walking its chunks once. No value
// when the bytes are not a PNG with an animation control chunk before its image
// data, or when the animation's chunks do not hold together (sequence numbers,
// frame count, frames outside the canvas, frames without data): such a file
// is read as the still picture of its image data. A default image that is not
// part of the animation is left out. Frames are counted from the frame
// controls that are there: the count the animation control declares is only
// compared with them, and more than `maxFrames` ends the walk.
std::optional<Animation> split(std::span<const uint8_t> bytes, int64_t maxFrames);

// The still PNG of one frame: the header with the frame's size, the shared
// chunks, the frame's data, written over `out`. Made one frame at a time into
// the same buffer, so that a file of many frames never holds more than one
// copy of its shared chunks, and its frames reuse the memory of the first.
void stillPNG(const Animation& animation, const Frame& frame, std::vector<uint8_t>& out);

} // namespace pixmoor::AnimatedPNG
