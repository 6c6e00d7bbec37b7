#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The PNG pictures of the map exports, written with the document PNG's chunk
// helpers: 8-bit samples, no interlace.
namespace pixmoor::exportpng {

// Signature and IHDR of a picture; `colourType` 3 (indexed) or 6 (RGBA).
std::vector<uint8_t> start(int64_t width, int64_t height, uint8_t colourType);

// Appends the pixels (each row a filter byte 0, then its samples) and the end;
// none when zlib fails.
std::optional<std::vector<uint8_t>> finish(std::vector<uint8_t> out, std::span<const uint8_t> rows);

} // namespace pixmoor::exportpng
