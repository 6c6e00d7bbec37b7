#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// What the bytes of a picture file can possibly hold, checked before any
// decoder allocates the picture its header declares. A header costs nothing
// to write; the pixels it promises must arrive in the data, and compressed
// data can only hold so much: deflate at most 1032 bytes a byte, a Huffman-
// coded JPEG at least one bit for every 8 × 8 block. A file whose data cannot
// hold its picture is damaged or crafted, and is refused before any decoder
// reserves the picture.
namespace pixmoor::PictureCapacity {

// Pictures of up to this many pixels in all (every frame counted) are handed
// to the decoders whatever their data (a full HD picture), some tens of MiB at most.
inline constexpr int64_t smallPictures = int64_t(1) << 21;
// Above that, a file may declare at most this many pixels (every frame
// counted) for each of its bytes. An honest picture, even a flat one, stays
// far below it; an animation of tiny frames on a huge canvas, or a header
// over almost no data, does not.
inline constexpr int64_t pixelsPerByte = 2048;

// Whether a file of `fileBytes` may produce `pixels` decoded pixels in all.
bool withinExpansion(int64_t pixels, size_t fileBytes);

// Whether the image data of a PNG (and of each frame of an animated PNG) or of
// a JPEG can hold the picture its header declares, and whether the pixels
// that a PNG, JPEG or GIF declares (all frames) are within the expansion
// bound. True for other files (their size is checked as Qt reports it) and
// for files whose header cannot be read (the decoders refuse those).
bool dataCanHold(std::span<const uint8_t> bytes);

} // namespace pixmoor::PictureCapacity
