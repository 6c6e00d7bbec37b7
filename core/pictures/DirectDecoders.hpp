#pragma once

#include "pictures/SourceImage.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Decoders for the common still pictures that are faster than Qt's readers and
// give exactly the colours SourceImage::fromData gets through Qt: PNG (RGB and
// RGBA of 8 or 16 bits read here with ISA-L's inflate, the other kinds with
// libspng) and JPEG in RGB, YCbCr or grey (libjpeg-turbo). Where Qt converts
// colours (a PNG's gamma, chromaticities or ICC profile, a JPEG's profile), the
// colour space is the one Qt's reader makes of the same chunks or segments,
// and the conversion is Qt's own transform, run on bands of decoded rows on
// helper threads while the rest decodes; 16-bit samples go to 8 bits through
// Qt's own conversion. Which decoder reads a file is settled from its header
// and chunks before any pixels are reserved; a file whose data fails the
// decoder that took it goes to Qt, no other decoder repeating the work.
// Everything else is left to Qt: 16-bit grey, 16-bit with a transparent
// colour, CMYK JPEG, damaged files.
// The readers live one to a file: DirectPNG (the choice of decoder for a PNG
// and its common photo read directly), DirectSpng (the PNGs read through
// libspng), DirectJPEG, and DirectColours (the colour conversions and helper
// threads they share).
namespace pixmoor::DirectDecoders {

// The one frame of a still PNG or JPEG, or no value when the file is not one
// these decoders take (Qt decides then, also on damaged files and pictures over
// the limits).
std::optional<SourceImage> decoded(std::span<const uint8_t> bytes);

// A colour as fromData gives it for one straight-alpha RGBA pixel: Qt's
// premultiplication (c × a rounded to 8 bits), then SourceImage::unpremultiplied.
SourceColour straightColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);

} // namespace pixmoor::DirectDecoders
