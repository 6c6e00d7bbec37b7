#pragma once

// Picture-like content for the document benchmarks: broad gradients with a
// little noise, so that zlib sees neither pure noise nor flat runs. Frames
// painted with different seeds differ.
#include "document/Frame.hpp"

#include <cstdint>

inline void paintPicture(pixmoor::Frame& frame, int64_t width, int64_t height, uint32_t seed)
{
    uint8_t* px = frame.pixels.mutableData();
    uint32_t state = seed * 2654435761u + 1;
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const uint8_t base = uint8_t(((x + seed * 3) / 16 + y / 24) * 7);
            px[y * width + x] = (state & 15) == 0 ? uint8_t(state >> 24) : base;
        }
}
