#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pixmoor {

struct PixelDocument;

// Machine screen dumps (.scr) of the current frame: the bytes that, loaded into
// the screen memory of a ZX Spectrum or of a Timex machine in hi-colour mode,
// show the picture.
namespace ScreenFile {

// The Spectrum display file: 192 rows of 32 bytes, stored in the machine's
// interleaved row order.
inline constexpr int64_t bitmapSize = 6144;
// A ULA+ palette appended to a dump: one byte per register, 64 registers.
inline constexpr int64_t ulaPlusSize = 64;

// Byte offset of pixel row y (0...191), byte column c (0...31) in the display
// file: bits 12-11 of the offset are bits 7-6 of y, bits 10-8 are bits 2-0 of
// y, bits 7-5 are bits 5-3 of y and bits 4-0 are c.
constexpr int64_t offset(int64_t y, int64_t c)
{
    return (y / 64) * 2048 + (y % 8) * 256 + ((y / 8) % 8) * 32 + c;
}

// The ULA+ register byte of a colour (3-bit levels): green in bits 7-5, red in
// bits 4-2 and the two high bits of blue in bits 1-0.
constexpr uint8_t ulaPlusByte(uint8_t red, uint8_t green, uint8_t blue)
{
    return uint8_t(green * 32 + red * 4 + blue / 2);
}

// 6912 bytes (6976 with a ULA+ palette) for a 256 × 192 spectrum document;
// no value for any other mode or size.
std::optional<std::vector<uint8_t>> spectrum(const PixelDocument& document);
// 12288 bytes (12352 with a ULA+ palette) for a 256 × 192 timexHiColour
// document; no value for any other mode or size.
std::optional<std::vector<uint8_t>> timexHiColour(const PixelDocument& document);

// Writes the display file of the document's current frame (256 × 192 pixel
// bytes, any non-zero byte is ink) into the first 6144 bytes of `output`.
void writeBitmap(const PixelDocument& document, std::span<uint8_t> output);
// The same for a bare 256 × 192 row-major pixel buffer.
void writeBitmap(std::span<const uint8_t> pixels, std::span<uint8_t> output);

} // namespace ScreenFile

} // namespace pixmoor
