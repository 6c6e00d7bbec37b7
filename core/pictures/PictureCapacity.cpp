#include "pictures/PictureCapacity.hpp"

#include "formats/ByteOrder.hpp"

#include "pictures/GIFTiming.hpp"
#include "pictures/PngPicture.hpp"

#include <cstdlib>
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
// a bit on each 8 × 8 block of each component. An arithmetic-coded scan has
// no such bound: its coder spends a small fraction of a bit on a likely
// decision, and drops the zero bytes it would end with, so that a few hundred
// bytes decode to any size. Arithmetic coding is rare outside crafted files
// (few programs write it), and is not imported. Bytes between segments that
// are no marker are skipped to the next 0xFF, as the decoders skip them, so
// that the frame header is found wherever it stands.
bool jpegCanHold(std::span<const uint8_t> bytes)
{
    size_t p = 2;
    while (p + 4 <= bytes.size()) {
        if (bytes[p] != 0xFF) {
            ++p;
            continue;
        }
        const uint8_t marker = bytes[p + 1];
        if (marker == 0xFF) {
            ++p;
            continue;
        }
        // 0xFF 0x00 is no marker either: the decoders skip it with the junk.
        if (marker == 0x00 || marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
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
            return !arithmetic && blocks <= (uint64_t(bytes.size()) + 8) * 8 * 4;
        }
        p += 2 + length;
    }
    return true;
}

// Each image's LZW data must hold its own rectangle. The logical screen
// around the images costs no data, yet every frame is decoded at its size: it
// may be no larger than the images together, or than a screen of 2048 ×
// 2048 (a small picture on a larger screen, as some programs write it).
bool gifCanHold(std::span<const uint8_t> bytes)
{
    constexpr uint64_t screenWithoutImages = uint64_t(2048) * 2048;
    uint64_t images = 0;
    for (const GIFTiming::Image& image : GIFTiming::images(bytes)) {
        const uint64_t pixels = uint64_t(image.width) * image.height;
        if (pixels > GIFTiming::mostPixels(image.dataBytes, image.minimumCodeSize))
            return false;
        images += pixels;
    }
    const uint64_t screen = uint64_t(readUInt16LE(bytes.data() + 6)) * readUInt16LE(bytes.data() + 8);
    return screen <= screenWithoutImages || screen <= images;
}

// A run-length coded BMP (8 or 4 bits a pixel) draws each pixel with a code:
// a run of up to 255 pixels in two bytes, or a stretch of pixels each given.
// The codes that move on without drawing (the end of a line, a jump, the end
// of the picture) leave pixels blank; each counts here as the most a line can
// hold, and the end of the picture as nothing, so that a few bytes cannot
// declare a large blank picture; a picture of up to 2048 × 2048 may be
// blank. Other BMPs carry every pixel, which their reader finds missing.
bool bmpCanHold(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 34 || readUInt32LE(bytes.data() + 14) < 40)
        return true;
    const uint32_t compression = readUInt32LE(bytes.data() + 30);
    if (compression != 1 && compression != 2)
        return true;
    const bool fourBits = compression == 2;
    const uint64_t width = uint64_t(std::abs(int64_t(int32_t(readUInt32LE(bytes.data() + 18)))));
    const uint64_t height = uint64_t(std::abs(int64_t(int32_t(readUInt32LE(bytes.data() + 22)))));
    const uint64_t pixels = width * height;
    if (pixels <= uint64_t(2048) * 2048)
        return true;
    uint64_t covered = 0;
    for (size_t p = readUInt32LE(bytes.data() + 10); p + 2 <= bytes.size() && covered < pixels;) {
        const uint8_t count = bytes[p], code = bytes[p + 1];
        p += 2;
        if (count > 0) {
            covered += count;
        } else if (code == 0) {
            covered += width;
        } else if (code == 1) {
            break;
        } else if (code == 2) {
            if (p + 2 > bytes.size())
                break;
            covered += bytes[p] + (bytes[p + 1] > 0 ? width : 0);
            p += 2;
        } else {
            covered += code;
            const size_t data = fourBits ? (size_t(code) + 1) / 2 : code;
            p += data + (data & 1);
        }
    }
    return covered >= pixels;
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
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return bmpCanHold(bytes);
    return true;
}

} // namespace pixmoor::PictureCapacity
