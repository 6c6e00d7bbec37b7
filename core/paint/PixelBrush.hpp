#pragma once

#include "document/NextColour.hpp"
#include "document/PixelPoint.hpp"
#include "document/TargetMode.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace pixmoor {

// A custom brush: a piece of a document, cut out with its palette, painted as a
// whole at every stamp point. Only the value is here so far; stamping, the
// transforms and the JSON form come with the custom-brush painting.
struct PixelBrush {
    TargetMode mode = TargetMode::spectrum;
    int64_t width = 0;
    int64_t height = 0;
    // Attribute modes: the bitmap bit (1 ink, 0 paper); other modes: the full
    // colour index into `palette` (palette bank × 16 + nibble in the 4-bit modes).
    std::vector<uint8_t> pixels;
    // Attribute modes: the brush's cell bytes, row by row; empty otherwise.
    std::vector<uint8_t> attributes;
    std::vector<NextColour> palette;
    // Pixel value that counts as transparent; absent: none is.
    std::optional<uint8_t> transparentIndex;
    // Shape of the brush (width × height): only pixels marked true belong to it.
    std::optional<std::vector<uint8_t>> mask;
    // When present it, rather than the pixel values, marks the transparent pixels.
    std::optional<std::vector<uint8_t>> transparencyMask;
    // The brush pixel placed at the stamp point; absent: (width / 2, height / 2).
    std::optional<PixelPoint> anchor;

    friend bool operator==(const PixelBrush&, const PixelBrush&) = default;
};

} // namespace pixmoor
