#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pixmoor::GIFTiming {

// The delay of every image of a GIF file, in file order: the delay time of the
// graphic control block that comes before the image (since the previous image),
// in seconds; none for an image without one. Walks the file's block structure
// only (no image data is decoded) and stops at the trailer or at the first
// block that runs past the end of the bytes, so a damaged file gives the delays
// of the images before the damage. Empty for bytes that are not a GIF.
std::vector<std::optional<double>> delays(std::span<const uint8_t> bytes);

} // namespace pixmoor::GIFTiming
