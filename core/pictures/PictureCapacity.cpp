#include "pictures/PictureCapacity.hpp"

#include "formats/BigEndian.hpp"

#include "pictures/GIFTiming.hpp"
#include "pictures/PngPicture.hpp"

#include <cstring>

namespace pixmoor::PictureCapacity {

namespace {

// Every frame's image data is held to the frame's own filtered rows: the
// image data to the whole canvas (it is a picture of it, also where it is not
// a frame of the animation), each frame of an animation to its rectangle.
// Frames are counted from the frame controls that are there, whatever the
// animation control declares.
bool pngCanHold(std::span<const uint8_t> bytes)
{
    const auto list = PngPicture::chunks(bytes);
    if (!list)
        return false;
    if (list->empty() || !list->front().is("IHDR") || list->front().body.size() != 13)
        return true;
    const auto header = list->front().body;
    const unsigned bits = PngPicture::bitsPerPixel(header[8], header[9]);
    const bool interlaced = header[12] != 0;
    if (bits == 0)
        return true;

    struct Frame {
        uint64_t width = 0, height = 0, data = 0;
    };
    auto holds = [&](const Frame& frame) {
        return PngPicture::deflateCanHold(
            frame.data, PngPicture::filteredBytes(frame.width, frame.height, bits, interlaced));
    };
    Frame image { readUInt32(header.data()), readUInt32(header.data() + 4), 0 };
    Frame frame;
    bool animated = false, imageDataSeen = false, frameIsImageData = false, inFrame = false;
    for (const PngPicture::Chunk& chunk : *list) {
        if (chunk.is("IDAT")) {
            image.data += chunk.body.size();
            imageDataSeen = true;
            if (frameIsImageData)
                frame.data += chunk.body.size();
        } else if (chunk.is("acTL") && !imageDataSeen) {
            animated = true;
        } else if (chunk.is("fcTL") && chunk.body.size() == 26 && animated) {
            if (inFrame && !holds(frame))
                return false;
            frame = { readUInt32(chunk.body.data() + 4), readUInt32(chunk.body.data() + 8), 0 };
            inFrame = true;
            frameIsImageData = !imageDataSeen;
        } else if (chunk.is("fdAT") && chunk.body.size() >= 4 && inFrame) {
            frameIsImageData = false;
            frame.data += chunk.body.size() - 4;
        }
    }
    return (!inFrame || holds(frame)) && holds(image);
}

// A JPEG's frame header gives its size; a Huffman-coded scan spends at least
// a bit on each 8 × 8 block of each component. Arithmetic coding can spend
// less, and is held to the program's limits only.
bool jpegCanHold(std::span<const uint8_t> bytes)
{
    size_t p = 2;
    while (p + 4 <= bytes.size()) {
        if (bytes[p] != 0xFF)
            return true;
        const uint8_t marker = bytes[p + 1];
        if (marker == 0xFF) {
            ++p;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            p += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return true; // a scan or the end before any frame header: the decoders refuse it
        const size_t length = size_t(bytes[p + 2]) << 8 | bytes[p + 3];
        const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader) {
            if (length < 8 || p + 2 + length > bytes.size())
                return true;
            const uint64_t height = uint64_t(bytes[p + 5]) << 8 | bytes[p + 6];
            const uint64_t width = uint64_t(bytes[p + 7]) << 8 | bytes[p + 8];
            if (width == 0 || height == 0)
                return true; // a height given at the end of the scan, which the decoders refuse
            // A component sampled at the full width has at least a quarter of
            // the picture's blocks (it may be sampled at a quarter height).
            const bool arithmetic = marker >= 0xC9;
            const uint64_t blocks = ((width + 7) / 8) * ((height + 7) / 8);
            return arithmetic || blocks <= (uint64_t(bytes.size()) + 8) * 8 * 4;
        }
        p += 2 + length;
    }
    return true;
}

// Each image's LZW data must hold its own rectangle; the logical screen
// around the images costs no data.
bool gifCanHold(std::span<const uint8_t> bytes)
{
    for (const GIFTiming::Image& image : GIFTiming::images(bytes))
        if (uint64_t(image.width) * image.height > GIFTiming::mostPixels(image.dataBytes, image.minimumCodeSize))
            return false;
    return true;
}

} // namespace

bool dataCanHold(std::span<const uint8_t> bytes)
{
    if (PngPicture::isPNG(bytes))
        return pngCanHold(bytes);
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return jpegCanHold(bytes);
    if (bytes.size() >= 13 && std::memcmp(bytes.data(), "GIF", 3) == 0)
        return gifCanHold(bytes);
    return true;
}

} // namespace pixmoor::PictureCapacity
