#pragma once

#include "pictures/SourceImage.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Decoders for the common still pictures that are faster than Qt's readers and
// give exactly the colours SourceImage::fromData gets through Qt: PNG of up to 8
// bits a channel (8-bit RGB and RGBA read here with ISA-L's inflate, the other
// kinds with libspng) and JPEG in RGB, YCbCr or grey (libjpeg-turbo), both only
// without colour-space data that Qt would convert (an ICC profile, or for PNG a
// gamma or chromaticities that no sRGB chunk overrides). Everything else, and
// any file they fail on, is left to Qt.
namespace pixmoor::DirectDecoders {

// The one frame of a still PNG or JPEG, or no value when the file is not one
// these decoders take (Qt decides then, also on damaged files and pictures over
// the limits).
std::optional<SourceImage> decoded(std::span<const uint8_t> bytes);

// A colour as fromData gives it for one straight-alpha RGBA pixel: Qt's
// premultiplication (c × a rounded to 8 bits), then SourceImage::unpremultiplied.
SourceColour straightColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);

} // namespace pixmoor::DirectDecoders
