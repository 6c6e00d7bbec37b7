#pragma once

// JPEG in RGB, YCbCr or grey read with libjpeg-turbo, its embedded colour
// profile read and converted as Qt's reader does. Internal to the direct
// decoders (see DirectDecoders.hpp).
#include "pictures/SourceImage.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace pixmoor::DirectDecoders {

// Whether the bytes start as a JPEG does.
bool isJPEG(std::span<const uint8_t> bytes);

// The one frame of a JPEG, or no value when it is one left to Qt (CMYK,
// damaged or truncated data, pictures over the limits).
std::optional<SourceImage> decodedJPEG(std::span<const uint8_t> bytes);

} // namespace pixmoor::DirectDecoders
