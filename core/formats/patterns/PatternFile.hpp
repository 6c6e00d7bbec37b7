#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace pixmoor {

struct PixelDocument;

// The Next's raw pattern files, written from the current frame of the current
// asset: headerless runs of patterns in reading order (pattern rows from the
// top, each from the left), each pattern's pixel rows from the top. Only the
// stored pixel values are written; the palette banks of sprites4 and tiles4
// cells are not part of either file.
namespace PatternFile {

// .til: 8 × 8 tiles of a tiles4 document, two pixels a byte (left pixel in the
// high nibble), 32 bytes a tile. No data in any other mode.
std::optional<std::vector<uint8_t>> tiles(const PixelDocument& document);
// .spr: 16 × 16 sprite patterns, 256 bytes each (one index a pixel) from a
// sprites8 document or 128 bytes each (two pixels a byte) from a sprites4 one.
// No data in any other mode.
std::optional<std::vector<uint8_t>> sprites(const PixelDocument& document);

} // namespace PatternFile

} // namespace pixmoor
