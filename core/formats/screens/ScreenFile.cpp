/*
 * Turns a 256 × 192 document into the bytes of a screen dump. Each dump function first refuses a
 * document of another mode or size, then fills a zeroed buffer with the bitmap, puts the
 * attributes behind it and appends the palette, if there is one, last. The bitmap and the
 * hi-colour attributes are both placed through offset(), which keeps the two halves in the same
 * row order.
 */
#include "formats/screens/ScreenFile.hpp"

#include "document/PixelDocument.hpp"

#include <algorithm>

namespace pixmoor::ScreenFile {

namespace {

constexpr int64_t screenWidth = 256;
constexpr int64_t screenHeight = 192;
constexpr int64_t bytesPerRow = screenWidth / 8;

bool isFullScreen(const PixelDocument& document, TargetMode mode)
{
    return document.mode() == mode && document.width() == screenWidth && document.height() == screenHeight;
}

void appendULAPlus(const PixelDocument& document, std::vector<uint8_t>& out)
{
    if (!document.ulaPlus)
        return;
    for (const NextColour& c : *document.ulaPlus)
        out.push_back(ulaPlusByte(c.red(), c.green(), c.blue()));
}

} // namespace

void writeBitmap(std::span<const uint8_t> pixels, std::span<uint8_t> output)
{
    for (int64_t y = 0; y < screenHeight; ++y) {
        const uint8_t* row = pixels.data() + y * screenWidth;
        for (int64_t c = 0; c < bytesPerRow; ++c) {
            uint8_t byte = 0;
            // The leftmost pixel lands in bit 7: pixel 10 of a row is c = 1, k = 2 and sets 0x20
            // in the second byte.
            for (int k = 0; k < 8; ++k)
                if (row[c * 8 + k] != 0)
                    byte |= uint8_t(0x80 >> k);
            output[size_t(offset(y, c))] = byte;
        }
    }
}

void writeBitmap(const PixelDocument& document, std::span<uint8_t> output)
{
    writeBitmap(document.pixels().span(), output);
}

std::optional<std::vector<uint8_t>> spectrum(const PixelDocument& document)
{
    if (!isFullScreen(document, TargetMode::spectrum))
        return std::nullopt;
    std::vector<uint8_t> out(size_t(bitmapSize + 768), 0);
    writeBitmap(document, out);
    const SharedBytes& cells = document.attributes();
    // Fewer than 768 cells leave the rest of the block zero, so a palette still starts at byte
    // 6912.
    std::copy_n(cells.data(), std::min<size_t>(cells.size(), 768), out.begin() + bitmapSize);
    appendULAPlus(document, out);
    return out;
}

std::optional<std::vector<uint8_t>> timexHiColour(const PixelDocument& document)
{
    if (!isFullScreen(document, TargetMode::timexHiColour))
        return std::nullopt;
    std::vector<uint8_t> out(size_t(2 * bitmapSize), 0);
    writeBitmap(document, out);
    // Row 1, column 2 is read from cell 34 and written at 6144 + 258 = 6402.
    const SharedBytes& cells = document.attributes();
    // One attribute byte per 8 × 1 cell, laid out like the display file.
    for (int64_t y = 0; y < screenHeight; ++y)
        for (int64_t c = 0; c < bytesPerRow; ++c)
            out[size_t(bitmapSize + offset(y, c))] = cells[size_t(y * bytesPerRow + c)];
    appendULAPlus(document, out);
    return out;
}

} // namespace pixmoor::ScreenFile
