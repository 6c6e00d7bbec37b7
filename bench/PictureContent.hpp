#pragma once

// Picture-like content for the document benchmarks: a shade a pixel with a
// little noise among it, so that zlib sees neither pure noise nor flat runs.
// Frames painted with different seeds differ.
#include "document/Frame.hpp"

#include <cstdint>

// Every pixel of the frame from `shade(x, y)`, but about one in `noiseOneIn`
// random (xorshift, seeded by `seed`).
template <class Shade>
inline void paintNoisy(
    pixmoor::Frame& frame, int64_t width, int64_t height, uint32_t seed, uint32_t noiseOneIn, const Shade& shade)
{
    uint8_t* px = frame.pixels.mutableData();
    uint32_t state = seed * 2654435761u + 1;
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            px[y * width + x] = state % noiseOneIn == 0 ? uint8_t(state >> 24) : shade(x, y);
        }
}

// Broad gradients, one pixel in 16 of noise.
inline void paintPicture(pixmoor::Frame& frame, int64_t width, int64_t height, uint32_t seed)
{
    paintNoisy(frame, width, height, seed, 16,
        [seed](int64_t x, int64_t y) { return uint8_t(((x + seed * 3) / 16 + y / 24) * 7); });
}
