#include "pictures/PictureCapacity.hpp"

#include "pictures/GIFTiming.hpp"
#include "pictures/SourceImage.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace pixmoor::PictureCapacity {

namespace {

__extension__ typedef unsigned __int128 Wide;

// The most a deflate stream inflates to, a byte of it: a match of 258 bytes
// coded in two bits.
constexpr Wide deflateRatio = 1032;

uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Whether `stream` bytes of zlib data can inflate to the pixels of a picture
// of width × height at `bits` bits a pixel (filter bytes left out, so that
// interlaced pictures are held to the same bound).
bool deflateCanHold(uint64_t stream, uint64_t width, uint64_t height, unsigned bits)
{
    const Wide needed = Wide(width) * height * bits / 8;
    return needed <= (Wide(stream) + 1) * deflateRatio;
}

unsigned pngBitsPerPixel(uint8_t depth, uint8_t colourType)
{
    switch (colourType) {
    case 0:
    case 3: return depth;
    case 2: return 3u * depth;
    case 4: return 2u * depth;
    case 6: return 4u * depth;
    default: return 0;
    }
}

// The chunks are walked as they come, checksums unread: what counts is how
// many bytes of image data each picture has, whole chunks only.
bool pngCanHold(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 8 + 25)
        return true;
    const uint8_t* ihdr = bytes.data() + 8;
    if (bigEndian32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0)
        return true;
    const uint64_t width = bigEndian32(ihdr + 8), height = bigEndian32(ihdr + 12);
    const unsigned bits = pngBitsPerPixel(ihdr[16], ihdr[17]);
    if (width == 0 || height == 0 || bits == 0)
        return true;

    struct Frame {
        uint64_t width = 0, height = 0, data = 0;
    };
    uint64_t imageData = 0;
    int64_t frameCount = 1;
    bool animated = false, frameHoldsImageData = false, imageDataSeen = false;
    Frame frame;
    auto frameHolds = [&] { return frame.width == 0 || deflateCanHold(frame.data, frame.width, frame.height, bits); };
    for (size_t p = 8; bytes.size() - p >= 12;) {
        const uint32_t length = bigEndian32(bytes.data() + p);
        if (length > bytes.size() - p - 12)
            break;
        const std::string_view type(reinterpret_cast<const char*>(bytes.data() + p + 4), 4);
        const uint8_t* body = bytes.data() + p + 8;
        if (type == "IDAT") {
            imageData += length;
            imageDataSeen = true;
            if (frameHoldsImageData)
                frame.data += length;
        } else if (type == "acTL" && length == 8 && !imageDataSeen) {
            animated = true;
            // A count no animation may have leaves the file a still picture.
            const int64_t count = bigEndian32(body);
            frameCount = count >= 1 && count <= SourceImage::maxFrames ? count : 1;
        } else if (type == "fcTL" && length == 26 && animated) {
            if (!frameHolds())
                return false;
            frame = { bigEndian32(body + 4), bigEndian32(body + 8), 0 };
            frameHoldsImageData = !imageDataSeen;
        } else if (type == "fdAT" && length >= 4 && animated) {
            frame.data += length - 4;
        } else if (type == "IEND") {
            break;
        }
        p += 12 + size_t(length);
    }
    if (!frameHolds())
        return false;
    const Wide pixels = Wide(width) * height * Wide(frameCount);
    if (pixels > Wide(INT64_MAX) || !withinExpansion(int64_t(pixels), bytes.size()))
        return false;
    // The image data is a picture of the whole canvas, also where it is not
    // a frame of the animation.
    return deflateCanHold(imageData, width, height, bits);
}

// A JPEG's frame header gives its size; a Huffman-coded scan spends at least
// a bit on each 8 × 8 block of each component. Arithmetic coding can spend less, and is held
// to the general bound only.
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
            if (!withinExpansion(int64_t(width * height), bytes.size()))
                return false;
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

// Qt's GIF reader gives every frame the size of the logical screen, however
// small the frames' own rectangles are.
bool gifCanHold(std::span<const uint8_t> bytes)
{
    const int64_t width = bytes[6] | bytes[7] << 8, height = bytes[8] | bytes[9] << 8;
    const int64_t frames = std::max<int64_t>(1, int64_t(GIFTiming::delays(bytes).size()));
    return withinExpansion(width * height * frames, bytes.size());
}

} // namespace

bool withinExpansion(int64_t pixels, size_t fileBytes)
{
    if (pixels <= smallPictures)
        return true;
    return Wide(pixels) <= Wide(fileBytes) * Wide(pixelsPerByte);
}

bool dataCanHold(std::span<const uint8_t> bytes)
{
    static constexpr uint8_t pngSignature[8] = { 137, 80, 78, 71, 13, 10, 26, 10 };
    if (bytes.size() >= 8 && std::equal(pngSignature, pngSignature + 8, bytes.begin()))
        return pngCanHold(bytes);
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return jpegCanHold(bytes);
    if (bytes.size() >= 13 && std::memcmp(bytes.data(), "GIF", 3) == 0)
        return gifCanHold(bytes);
    return true;
}

} // namespace pixmoor::PictureCapacity
