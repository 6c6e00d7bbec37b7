#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The images of a GIF file as its blocks give them, walked without decoding
// any image data: what the import needs of a GIF beside Qt's reader (the
// delays, which Qt carries over from one frame to the next, what each
// image's data can possibly hold, and where its data and colours are for
// the import's own decoder of a picture at the frame limit).
namespace pixmoor::GIFTiming {

struct Image {
    // The delay time of the graphic control block before the image (since
    // the previous image), in seconds; none for an image without one.
    std::optional<double> delay;
    // The image's own rectangle on the logical screen.
    uint16_t left = 0, top = 0, width = 0, height = 0;
    // The LZW minimum code size and the bytes of its data sub-blocks (the
    // length bytes left out; of an image that is not `whole`, those there).
    uint8_t minimumCodeSize = 0;
    uint64_t dataBytes = 0;
    // Where its data sub-blocks start (the first length byte), whether its
    // rows are interlaced, the colour table it is drawn with (its own, or
    // the file's), and the transparent index of its graphic control block
    // (-1 for none).
    size_t dataStart = 0;
    bool interlaced = false;
    std::span<const uint8_t> colours;
    int transparentIndex = -1;
    // Whether its data sub-blocks are all there (see Damaged).
    bool whole = true;
};

// Every image of the file, in file order: the walk stops at the trailer or
// at the first block that runs past the end of the bytes, so a damaged file
// gives the images before the damage. Empty for bytes that are not a GIF.
// With Damaged::kept, an image whose data runs past the end is given too, as
// the last, not `whole` (its delay left out): a reader still draws it, with
// its transparent index.
enum class Damaged { dropped, kept };
std::vector<Image> images(std::span<const uint8_t> bytes, Damaged damaged = Damaged::dropped);

// The delay of every image, in file order (see Image::delay).
std::vector<std::optional<double>> delays(std::span<const uint8_t> bytes);

// The most pixels `dataBytes` bytes of LZW codes at `minimumCodeSize` can
// decode to: codes are at least minimumCodeSize + 1 bits (and at most 12);
// after a clear code the k-th code decodes at most k + 1 pixels, and no code
// more than 4096.
uint64_t mostPixels(uint64_t dataBytes, uint8_t minimumCodeSize);

} // namespace pixmoor::GIFTiming
