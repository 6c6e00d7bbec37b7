#pragma once

// The two text palette formats, GIMP (.gpl) and JASC (.pal). PaletteFileFormat
// is their public face; these read and write the text only and leave the
// palette's validity test to it.

#include "formats/palettes/PaletteFileFormat.hpp"

namespace pixmoor::paletteText {

// The readers take at most PaletteFileFormat::maxTextFileSize bytes (the caller checks).
std::expected<PixmoorPalette, PaletteFormatError> readGpl(std::span<const uint8_t> bytes, std::string_view name);
std::expected<PixmoorPalette, PaletteFormatError> readPal(std::span<const uint8_t> bytes, std::string_view name);

std::vector<uint8_t> writeGpl(const PixmoorPalette& palette);
std::vector<uint8_t> writePal(const PixmoorPalette& palette);

} // namespace pixmoor::paletteText
