/*
 * Walks a GIF block by block with one read offset, which the colour table and sub-block helpers
 * advance as they pass over data. What a graphic control block sets is held until the next image
 * takes it, so blocks have to be met in file order. The delay list is drawn from the same walk,
 * while the pixel bound is plain arithmetic on an image's data size and code size.
 */
#include "pictures/GIFTiming.hpp"

#include <algorithm>

namespace pixmoor::GIFTiming {

std::vector<Image> images(std::span<const uint8_t> bytes, Damaged damaged)
{
    std::vector<Image> result;
    // The signature, version and screen descriptor take 13 bytes, so the flags read at offset 10
    // are there; the version is not compared.
    if (bytes.size() < 13 || !std::equal(bytes.begin(), bytes.begin() + 3, "GIF"))
        return result;
    size_t p = 13;
    // Passes over a colour table, giving its bytes (as many as are there).
    auto skipColourTable = [&](uint8_t packed) -> std::span<const uint8_t> {
        if ((packed & 0x80) == 0)
            return {};
        const size_t start = std::min(p, bytes.size());
        // Flags with low bits 7 give 3 * (2 << 7) = 768 bytes. The offset may land past the end
        // here, which later bounds checks catch.
        p += 3 * (size_t(2) << (packed & 7));
        return bytes.subspan(start, std::min(p, bytes.size()) - start);
    };
    // Passes over a chain of data sub-blocks, counting their bytes (those
    // of a sub-block the file cuts short too); false when it runs past the
    // end.
    auto skipSubBlocks = [&](uint64_t& data) {
        while (p < bytes.size()) {
            const size_t length = bytes[p++];
            if (length == 0)
                return true;
            // Compared with what remains, as the offset is at most the size here and the
            // subtraction cannot wrap.
            if (length > bytes.size() - p) {
                data += bytes.size() - p;
                return false;
            }
            p += length;
            data += length;
        }
        return false;
    };
    auto little16 = [&](size_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); };
    const std::span<const uint8_t> global = skipColourTable(bytes[10]);
    std::optional<double> pending;
    int transparent = -1;
    while (p < bytes.size()) {
        const uint8_t introducer = bytes[p++];
        if (introducer == 0x3B)
            break;
        if (introducer == 0x21) {
            if (p >= bytes.size())
                break;
            const uint8_t label = bytes[p++];
            if (label == 0xF9 && p + 5 <= bytes.size() && bytes[p] >= 3) {
                // The delay is in hundredths of a second, low byte first: bytes 0A 00 give 0.1.
                // The offset stays on the length byte, so the skip below passes over this block
                // too.
                pending = double(little16(p + 2)) / 100.0;
                transparent = (bytes[p + 1] & 1) != 0 ? bytes[p + 4] : -1;
            }
            uint64_t ignored = 0;
            if (!skipSubBlocks(ignored))
                break;
        } else if (introducer == 0x2C) {
            if (p + 10 > bytes.size())
                break;
            Image image;
            image.left = little16(p);
            image.top = little16(p + 2);
            image.width = little16(p + 4);
            image.height = little16(p + 6);
            const uint8_t packed = bytes[p + 8];
            image.interlaced = (packed & 0x40) != 0;
            p += 9;
            const std::span<const uint8_t> local = skipColourTable(packed);
            image.colours = (packed & 0x80) != 0 ? local : global;
            if (p >= bytes.size())
                break;
            image.minimumCodeSize = bytes[p++];
            image.dataStart = p;
            image.transparentIndex = transparent;
            if (!skipSubBlocks(image.dataBytes)) {
                image.whole = false;
                if (damaged == Damaged::kept)
                    result.push_back(image);
                break;
            }
            image.delay = pending;
            // Cleared so that a control block serves one image and does not leak into the next.
            pending.reset();
            transparent = -1;
            result.push_back(image);
        } else {
            break;
        }
    }
    return result;
}

std::vector<std::optional<double>> delays(std::span<const uint8_t> bytes)
{
    std::vector<std::optional<double>> result;
    for (const Image& image : images(bytes))
        result.push_back(image.delay);
    return result;
}

uint64_t mostPixels(uint64_t dataBytes, uint8_t minimumCodeSize)
{
    const unsigned codeBits = std::clamp<unsigned>(minimumCodeSize + 1u, 1u, 12u);
    // A GIF's data bytes stay far below 2^40, so none of this overflows.
    const uint64_t codes = std::min<uint64_t>(dataBytes, uint64_t(1) << 40) * 8 / codeBits;
    // Codes 1 … 4095 decode at most 2 … 4096 pixels, every one after at most 4096.
    constexpr uint64_t rising = 4095;
    // The sum of k + 1 over the codes: 3 codes give 2 + 3 + 4 = 9, which is 3 * 6 / 2.
    if (codes <= rising)
        return codes * (codes + 3) / 2;
    return rising * (rising + 3) / 2 + (codes - rising) * 4096;
}

} // namespace pixmoor::GIFTiming
