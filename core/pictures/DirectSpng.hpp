#pragma once

// The PNGs the direct path leaves to libspng: palettes, grey, transparency
// chunks and interlacing at up to 8 bits a channel, and 16-bit colour or grey
// with alpha. Internal to the direct decoders (see DirectDecoders.hpp).
#include "pictures/SourceImage.hpp"

#include <QColorSpace>
#include <QImage>

#include <cstdint>
#include <optional>
#include <span>

namespace pixmoor::DirectDecoders {

// How Qt's reader presents a PNG's pixels: the colour space it gives them
// (from gAMA, cHRM, sRGB and iCCP, as Qt reads them) and the format it
// decodes them to.
struct QtPresentation {
    QColorSpace space; // invalid or sRGB: no conversion
    QImage::Format format = QImage::Format_Invalid;
};

// PNG of up to 8 bits a channel, as straight RGBA bytes: packed grey and
// palette rows through their colour table, the rest by libspng's own
// expansion to RGBA. No value for a file left to Qt.
std::optional<SourceImage> decodedSpngPNG(std::span<const uint8_t> bytes);

// PNG in colour or grey with alpha of 16 bits a channel, finished as Qt
// presents it (`qt`). No value for a file left to Qt.
std::optional<SourceImage> decodedSpngPNG16(std::span<const uint8_t> bytes, const QtPresentation& qt);

} // namespace pixmoor::DirectDecoders
