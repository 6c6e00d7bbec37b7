#pragma once

// PNG, still pictures of every kind Qt's reader reads alike. Internal to the
// direct decoders (see DirectDecoders.hpp).
#include "pictures/SourceImage.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace pixmoor::DirectDecoders {

// The one frame of a still PNG, or no value when the file is left to Qt.
std::optional<SourceImage> decodedStillPNG(std::span<const uint8_t> bytes);

} // namespace pixmoor::DirectDecoders
