/*
 * Turns the stored pixels of the current frame into the raw bytes of tile and sprite pattern
 * files. The public functions choose the pattern size and packing from the document's mode, and
 * written() does the walk for both.
 */
#include "formats/patterns/PatternFile.hpp"

#include "document/PixelDocument.hpp"

namespace pixmoor::PatternFile {

namespace {

// Every whole size × size pattern of the current frame, in reading order;
// 4-bit pixels packed two a byte, or 8-bit pixels as they are.
std::vector<uint8_t> written(const PixelDocument& document, int64_t size, bool nibbles)
{
    const int64_t width = document.width(), height = document.height();
    const uint8_t* pixels = document.pixels().data();
    std::vector<uint8_t> out;
    const int64_t across = width / size, down = height / size;
    out.reserve(size_t(across * down * size * size / (nibbles ? 2 : 1)));
    // Only whole patterns are visited: at a width of 40 and a size of 16, x0 takes 0 and 16, and
    // the last 8 columns are not written.
    for (int64_t y0 = 0; y0 + size <= height; y0 += size)
        for (int64_t x0 = 0; x0 + size <= width; x0 += size)
            for (int64_t y = y0; y < y0 + size; ++y) {
                const uint8_t* row = pixels + y * width + x0;
                if (!nibbles) {
                    out.insert(out.end(), row, row + size);
                    continue;
                }
                // Pixels go in pairs, so size has to be even. Values 3 and 10 make the byte 0x3A;
                // the cast drops any high bits of the left pixel and the mask those of the right
                // one.
                for (int64_t x = 0; x < size; x += 2)
                    out.push_back(uint8_t((row[x] << 4) | (row[x + 1] & 15)));
            }
    return out;
}

} // namespace

std::optional<std::vector<uint8_t>> tiles(const PixelDocument& document)
{
    if (document.mode() != TargetMode::tiles4)
        return std::nullopt;
    return written(document, 8, true);
}

std::optional<std::vector<uint8_t>> sprites(const PixelDocument& document)
{
    if (document.mode() == TargetMode::sprites8)
        return written(document, 16, false);
    if (document.mode() == TargetMode::sprites4)
        return written(document, 16, true);
    return std::nullopt;
}

} // namespace pixmoor::PatternFile
