#include "pictures/GIFTiming.hpp"

#include <algorithm>

namespace pixmoor::GIFTiming {

std::vector<std::optional<double>> delays(std::span<const uint8_t> bytes)
{
    std::vector<std::optional<double>> result;
    if (bytes.size() < 13 || !std::equal(bytes.begin(), bytes.begin() + 3, "GIF"))
        return result;
    size_t p = 13;
    auto skipColourTable = [&](uint8_t packed) {
        if (packed & 0x80)
            p += 3 * (size_t(2) << (packed & 7));
    };
    // Skips a chain of data sub-blocks; false when it runs past the end.
    auto skipSubBlocks = [&] {
        while (p < bytes.size()) {
            const size_t length = bytes[p++];
            if (length == 0)
                return true;
            p += length;
        }
        return false;
    };
    skipColourTable(bytes[10]);
    std::optional<double> pending;
    while (p < bytes.size()) {
        const uint8_t introducer = bytes[p++];
        if (introducer == 0x3B)
            break;
        if (introducer == 0x21) {
            if (p >= bytes.size())
                break;
            const uint8_t label = bytes[p++];
            if (label == 0xF9 && p + 5 <= bytes.size() && bytes[p] >= 3)
                pending = double(bytes[p + 2] | bytes[p + 3] << 8) / 100.0;
            if (!skipSubBlocks())
                break;
        } else if (introducer == 0x2C) {
            if (p + 10 > bytes.size())
                break;
            const uint8_t packed = bytes[p + 8];
            p += 9;
            skipColourTable(packed);
            p += 1; // the code size
            if (p > bytes.size() || !skipSubBlocks())
                break;
            result.push_back(pending);
            pending.reset();
        } else {
            break;
        }
    }
    return result;
}

} // namespace pixmoor::GIFTiming
