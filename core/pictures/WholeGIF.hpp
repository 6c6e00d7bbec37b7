#pragma once

#include "pictures/SourceImage.hpp"

#include <cstdint>
#include <optional>
#include <span>

// A GIF of one image that covers its logical screen, decoded here rather than
// by Qt: Qt's GIF reader refuses a picture of 16384 × 16384 pixels (the frame
// limit of the import), though it reads one of a pixel fewer. The colours are
// those Qt gives such a picture: the colour table's colours, opaque, and the
// transparent index clear.
namespace pixmoor::WholeGIF {

// The one frame, or no value for any other GIF, for data that does not
// decode to every pixel of the image, and for pictures past the frame limit
// (SourceImage::maxFramePixels).
std::optional<SourceImage> decoded(std::span<const uint8_t> bytes);

} // namespace pixmoor::WholeGIF
