#pragma once

#include <cstdint>
#include <span>

// What the bytes of a picture file can possibly hold, checked before any
// decoder allocates the picture its header declares. A header costs nothing
// to write; the pixels it promises must arrive in the data, and each format's
// compression can only hold so much: a PNG frame's zlib stream at most 1032
// bytes of filtered rows a byte, a GIF image's LZW codes at most k + 1 pixels
// for the k-th code after a clear code and never more than 4096, a
// Huffman-coded JPEG at least one bit for every 8 × 8 block, a run-length
// coded BMP at most 255 pixels for each two bytes. Each frame is
// held to its own rectangle at its own bit depth, so that flat pictures and
// animations that change a little each frame, which compress extremely
// well, still read. A file whose data provably cannot hold its picture is
// damaged or crafted, and is refused before any decoder reserves the picture.
// A GIF's logical screen, which costs no data, is held to its images. An
// arithmetic-coded JPEG has no such bound, and is refused. Formats without
// one (TIFF, WebP, whose flat pictures take next to nothing) are held to the
// program's limits on pictures only (SourceImage::maxFramePixels and the
// rest).
namespace pixmoor::PictureCapacity {

// Whether the data of a PNG (every frame of an animated PNG, and its image
// data), a GIF (every image, and the screen), a Huffman-coded JPEG or a
// run-length coded BMP can hold the picture its header declares. False for a PNG whose chunks do not hold together (a chunk that
// runs past the end of the file or is damaged), which no decoder reads. True
// for other files and for files whose header cannot be read (the decoders
// refuse those).
bool dataCanHold(std::span<const uint8_t> bytes);

} // namespace pixmoor::PictureCapacity
