#pragma once

// Small picture files that declare huge pictures, as someone handing the
// import a crafted file would make them: a header that promises millions of
// pixels over a few bytes of image data, for each reader the import has
// (the direct PNG path, libspng, Qt's PNG with colour-space chunks, 16-bit
// PNG, animated PNG, JPEG, GIF, BMP, TIFF, WebP), and animations of many
// large frames that each change one pixel. Used by the tests and the import
// benchmark.

// Included by path from the benchmarks too, so the test helpers beside it
// are named relative to this folder.
#include "../formats/HostileFiles.hpp"
#include "PictureSamples.hpp"
#include "formats/png/PixmoorPNG.hpp"
#include "formats/png/PixmoorPNGChunks.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace pixmoor::crafted {

using Bytes = std::vector<uint8_t>;

// A zlib stream that inflates to `count` zero bytes.
inline Bytes zeros(uint64_t count)
{
    return hostile::zeroStream(count);
}

inline Bytes header(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType)
{
    Bytes ihdr;
    PixmoorPNG::appendUInt32(ihdr, width);
    PixmoorPNG::appendUInt32(ihdr, height);
    ihdr.insert(ihdr.end(), { depth, colourType, 0, 0, 0 });
    return ihdr;
}

// A still PNG: the header, `chunks` before the image data, 12 bytes of image
// data (a zlib stream of a few zero bytes), the end.
inline Bytes png(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType,
    const std::vector<std::pair<std::string, Bytes>>& chunks)
{
    Bytes out(PixmoorPNG::signature.begin(), PixmoorPNG::signature.end());
    PixmoorPNG::appendChunk("IHDR", header(width, height, depth, colourType), out);
    for (const auto& [type, body] : chunks)
        PixmoorPNG::appendChunk(type, body, out);
    PixmoorPNG::appendChunk("IDAT", zeros(4), out);
    PixmoorPNG::appendChunk("IEND", {}, out);
    return out;
}

// A grey PNG of one bit a pixel whose every row is there (all black): its
// data holds the picture, whatever its size.
inline Bytes blackPNG(uint32_t width, uint32_t height)
{
    Bytes out(PixmoorPNG::signature.begin(), PixmoorPNG::signature.end());
    PixmoorPNG::appendChunk("IHDR", header(width, height, 1, 0), out);
    PixmoorPNG::appendChunk("IDAT", zeros((uint64_t(width + 7) / 8 + 1) * height), out);
    PixmoorPNG::appendChunk("IEND", {}, out);
    return out;
}

inline Bytes uint32s(std::initializer_list<uint32_t> values)
{
    Bytes body;
    for (const uint32_t value : values)
        PixmoorPNG::appendUInt32(body, value);
    return body;
}

// An animated PNG of `frames` frames of 1 × 1 on a canvas of width × height,
// the image data a few bytes, each frame's data a few bytes.
inline Bytes apng(uint32_t width, uint32_t height, uint32_t frames)
{
    Bytes out(PixmoorPNG::signature.begin(), PixmoorPNG::signature.end());
    PixmoorPNG::appendChunk("IHDR", header(width, height, 8, 6), out);
    PixmoorPNG::appendChunk("acTL", uint32s({ frames, 0 }), out);
    uint32_t sequence = 0;
    PixmoorPNG::appendChunk("IDAT", zeros(4), out); // a default image, not a frame
    for (uint32_t i = 0; i < frames; ++i) {
        Bytes control = uint32s({ sequence++, 1, 1, 0, 0, 0x0001000A, 0 });
        control.resize(26); // the delay (1/10 s), dispose and blend
        PixmoorPNG::appendChunk("fcTL", control, out);
        const Bytes stream = zeros(5);
        Bytes data(4 + stream.size());
        for (int k = 0; k < 4; ++k)
            data[size_t(k)] = uint8_t(sequence >> (24 - 8 * k));
        ++sequence;
        std::copy(stream.begin(), stream.end(), data.begin() + 4);
        PixmoorPNG::appendChunk("fdAT", data, out);
    }
    PixmoorPNG::appendChunk("IEND", {}, out);
    return out;
}

// A baseline JPEG of 16 × 16 written by Qt, its frame header then made to
// declare width × height: the scan holds four blocks of data.
inline Bytes jpeg(uint16_t width, uint16_t height)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray small;
    QBuffer buffer(&small);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    Bytes out(small.begin(), small.end());
    for (size_t p = 2; p + 9 < out.size();) {
        if (out[p] != 0xFF)
            break;
        const uint8_t marker = out[p + 1];
        const size_t length = size_t(out[p + 2]) << 8 | out[p + 3];
        if (marker == 0xC0 || marker == 0xC2) {
            out[p + 5] = uint8_t(height >> 8);
            out[p + 6] = uint8_t(height);
            out[p + 7] = uint8_t(width >> 8);
            out[p + 8] = uint8_t(width);
            break;
        }
        p += 2 + length;
    }
    return out;
}

// A GIF whose one image covers its screen of width × height (or a rectangle
// of imageWidth × imageHeight of it at x, y), the image's data a single pixel.
inline Bytes gif(uint16_t width, uint16_t height, int imageWidth = -1, int imageHeight = -1, int x = 0, int y = 0)
{
    const std::vector<std::array<uint8_t, 3>> palette { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } };
    samples::GIFFrame frame;
    frame.indices = { 1 };
    frame.width = imageWidth;
    frame.height = imageHeight;
    frame.x = x;
    frame.y = y;
    return samples::gif(width, height, palette, { frame });
}

// A PNG of 1 × 1 whose header is followed by a chunk of `type` declaring
// `length` bytes, of which three are there: 44 bytes in all.
inline Bytes pngDeclaring(const std::string& type, uint32_t length)
{
    Bytes out(PixmoorPNG::signature.begin(), PixmoorPNG::signature.end());
    PixmoorPNG::appendChunk("IHDR", header(1, 1, 8, 2), out);
    PixmoorPNG::appendUInt32(out, length);
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), { 'a', 'b', 'c' });
    return out;
}

// An animated PNG of 1 × 1 whose animation control declares `frames` frames
// (one is there), then, with `textLength`, an international text chunk
// declaring that many bytes, of which one is there.
inline Bytes apngDeclaring(uint32_t frames, uint32_t textLength)
{
    Bytes out(PixmoorPNG::signature.begin(), PixmoorPNG::signature.end());
    PixmoorPNG::appendChunk("IHDR", header(1, 1, 8, 6), out);
    PixmoorPNG::appendChunk("acTL", uint32s({ frames, 0 }), out);
    Bytes control = uint32s({ 0, 1, 1, 0, 0, 0x0001000A, 0 });
    control.resize(26);
    PixmoorPNG::appendChunk("fcTL", control, out);
    PixmoorPNG::appendChunk("IDAT", zeros(5), out);
    if (textLength > 0) {
        PixmoorPNG::appendUInt32(out, textLength);
        out.insert(out.end(), { 'i', 'T', 'X', 't', 0 });
    } else {
        PixmoorPNG::appendChunk("IEND", {}, out);
    }
    return out;
}

// A BMP's file header and the 40 bytes of information every version of its
// information header (`infoSize` bytes) starts with: the size, the bits a
// pixel, the compression (0 none, 1 run-length coded at 8 bits, 3 colour
// masks), the bytes of pixels and the colours of the palette.
inline Bytes bmpHeader(uint32_t fileSize, uint32_t pixelsAt, uint32_t infoSize, int32_t width, int32_t height,
    uint16_t bits, uint32_t compression, uint32_t pixelBytes, uint32_t colours)
{
    Bytes out { 'B', 'M' };
    samples::appendUInt32LE(out, fileSize);
    samples::appendUInt32LE(out, 0);
    samples::appendUInt32LE(out, pixelsAt);
    samples::appendUInt32LE(out, infoSize);
    samples::appendUInt32LE(out, uint32_t(width));
    samples::appendUInt32LE(out, uint32_t(height));
    samples::appendUInt16LE(out, 1);
    samples::appendUInt16LE(out, bits);
    samples::appendUInt32LE(out, compression);
    samples::appendUInt32LE(out, pixelBytes);
    samples::appendUInt32LE(out, 2835);
    samples::appendUInt32LE(out, 2835);
    samples::appendUInt32LE(out, colours);
    samples::appendUInt32LE(out, 0);
    return out;
}

// A 24-bit BMP header of width × height with no pixels after it.
inline Bytes bmp(int32_t width, int32_t height)
{
    return bmpHeader(54, 54, 40, width, height, 24, 0, 0, 0);
}

// A BMP of width × height at 8 bits a pixel, run-length coded: its codes
// `codes` after a palette of two colours.
inline Bytes rleBMP(int32_t width, int32_t height, const Bytes& codes)
{
    Bytes out = bmpHeader(uint32_t(62 + codes.size()), 62, 40, width, height, 8, 1, uint32_t(codes.size()), 2);
    out.insert(out.end(), { 0, 0, 0, 0, 0x20, 0x40, 0xF0, 0 }); // black, then orange (stored blue first)
    out.insert(out.end(), codes.begin(), codes.end());
    return out;
}

// Codes of a run-length coded BMP: `count` jumps of 255 pixels right and
// 255 lines down, then the end of the picture.
inline Bytes jumps(size_t count)
{
    Bytes codes;
    for (size_t i = 0; i < count; ++i)
        codes.insert(codes.end(), { 0, 2, 255, 255 });
    codes.insert(codes.end(), { 0, 1 });
    return codes;
}

// The baseline JPEG above, its frame header made that of an arithmetic-coded
// picture: the decoder reads its scan as arithmetic codes.
inline Bytes arithmeticJPEG(uint16_t width, uint16_t height)
{
    Bytes out = jpeg(width, height);
    for (size_t p = 2; p + 4 < out.size();) {
        if (out[p + 1] == 0xC0) {
            out[p + 1] = 0xC9;
            break;
        }
        p += 2 + (size_t(out[p + 2]) << 8 | out[p + 3]);
    }
    return out;
}

// An SVG drawing of width × height: its size is the drawing's own, whatever
// it draws.
inline Bytes svg(int width, int height)
{
    const std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width)
        + "\" height=\"" + std::to_string(height) + "\"><rect width=\"100%\" height=\"100%\" fill=\"red\"/></svg>";
    return { text.begin(), text.end() };
}

// The same drawing as a gzip file (.svgz).
inline Bytes svgz(int width, int height)
{
    const Bytes text = svg(width, height);
    const auto deflated = PixmoorPNG::deflated(text);
    // A zlib stream is two bytes, the deflate data, and four of Adler-32:
    // gzip wraps the same deflate data in its own header and trailer.
    Bytes out { 0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3 };
    out.insert(out.end(), deflated->begin() + 2, deflated->end() - 4);
    uint32_t crc = 0xFFFFFFFFu;
    for (const uint8_t byte : text) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    samples::appendUInt32LE(out, ~crc);
    samples::appendUInt32LE(out, uint32_t(text.size()));
    return out;
}

// An MNG of width × height: its header, then the end, no image in it.
inline Bytes mng(uint32_t width, uint32_t height)
{
    Bytes out { 0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    PixmoorPNG::appendChunk("MHDR", uint32s({ width, height, 1000, 0, 0, 0, 1 }), out);
    PixmoorPNG::appendChunk("MEND", {}, out);
    return out;
}

// A WebP of 16 × 16 written by Qt, its bitstream's header then made to
// declare width × height (at most 16384 each).
inline Bytes webp(uint16_t width, uint16_t height)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray small;
    QBuffer buffer(&small);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "WEBP", 100);
    Bytes out(small.begin(), small.end());
    for (size_t p = 12; p + 8 <= out.size();) {
        const std::string type(out.begin() + long(p), out.begin() + long(p + 4));
        const size_t size = size_t(out[p + 4]) | size_t(out[p + 5]) << 8 | size_t(out[p + 6]) << 16;
        const size_t body = p + 8;
        if (type == "VP8L" && body + 5 <= out.size()) {
            // After the signature byte: 14 bits of width − 1, 14 of height − 1.
            uint32_t bits = uint32_t(out[body + 1]) | uint32_t(out[body + 2]) << 8 | uint32_t(out[body + 3]) << 16
                | uint32_t(out[body + 4]) << 24;
            bits = (bits & ~0x0FFFFFFFu) | uint32_t(width - 1) | uint32_t(height - 1) << 14;
            for (int k = 0; k < 4; ++k)
                out[body + 1 + size_t(k)] = uint8_t(bits >> (8 * k));
        } else if (type == "VP8 " && body + 10 <= out.size()) {
            // After the frame tag and the start code: 14-bit width and height.
            out[body + 6] = uint8_t(width);
            out[body + 7] = uint8_t(width >> 8);
            out[body + 8] = uint8_t(height);
            out[body + 9] = uint8_t(height >> 8);
        } else if (type == "VP8X" && body + 10 <= out.size()) {
            for (int k = 0; k < 3; ++k) {
                out[body + 4 + size_t(k)] = uint8_t((width - 1) >> (8 * k));
                out[body + 7 + size_t(k)] = uint8_t((height - 1) >> (8 * k));
            }
        }
        p = body + size + (size & 1);
    }
    return out;
}

// A TIFF of width × height grey pixels of `depth` bits in one strip of
// `strip`, compressed by `compression` (32773 PackBits, 8 deflate).
inline Bytes tiffOf(uint32_t width, uint32_t height, uint32_t depth, uint32_t compression, const Bytes& strip)
{
    Bytes out { 'I', 'I', 42, 0 };
    samples::appendUInt32LE(out, 8);
    const std::vector<std::array<uint32_t, 3>> entries { // tag, type (3 short, 4 long), value
        { 256, 4, width }, { 257, 4, height }, { 258, 3, depth }, { 259, 3, compression }, { 262, 3, 1 },
        { 273, 4, uint32_t(8 + 2 + 9 * 12 + 4) }, { 277, 3, 1 }, { 278, 4, height },
        { 279, 4, uint32_t(strip.size()) }
    };
    samples::appendUInt16LE(out, unsigned(entries.size()));
    for (const auto& [tag, type, value] : entries) {
        samples::appendUInt16LE(out, tag);
        samples::appendUInt16LE(out, type);
        samples::appendUInt32LE(out, 1);
        if (type == 3) {
            samples::appendUInt16LE(out, value);
            samples::appendUInt16LE(out, 0);
        } else {
            samples::appendUInt32LE(out, value);
        }
    }
    samples::appendUInt32LE(out, 0); // no next directory
    out.insert(out.end(), strip.begin(), strip.end());
    return out;
}

// The same, PackBits-compressed into one strip of four bytes: two runs of 128 zeros.
inline Bytes tiff(uint32_t width, uint32_t height)
{
    return tiffOf(width, height, 8, 32773, { 0x81, 0, 0x81, 0 });
}

// A black TIFF of width × height at one bit a pixel whose deflated strip
// holds every pixel.
inline Bytes flatTIFF(uint32_t width, uint32_t height)
{
    return tiffOf(width, height, 1, 8, zeros(uint64_t((width + 7) / 8) * height));
}

// An arithmetic-coded JPEG with `junk` bytes that are no marker before its
// frame header, which the decoders skip.
inline Bytes arithmeticJPEGAfterJunk(uint16_t width, uint16_t height, size_t junk)
{
    Bytes out = arithmeticJPEG(width, height);
    for (size_t p = 2; p + 4 < out.size();) {
        if (out[p + 1] == 0xC9) {
            out.insert(out.begin() + long(p), junk, 0x2A);
            break;
        }
        p += 2 + (size_t(out[p + 2]) << 8 | out[p + 3]);
    }
    return out;
}

// LZW codes packed least significant bit first, as a GIF's image data holds
// them, each `width` bits wide at the time it is put.
struct LZWCodes {
    Bytes out;
    uint32_t bits = 0;
    int used = 0;
    int width;

    void put(uint32_t code)
    {
        bits |= code << used;
        used += width;
        while (used >= 8) {
            out.push_back(uint8_t(bits));
            bits >>= 8;
            used -= 8;
        }
    }
    // The bytes, the last one's unused bits zero.
    Bytes finished()
    {
        if (used > 0)
            out.push_back(uint8_t(bits));
        return std::move(out);
    }
};

// LZW codes of a GIF image whose `count` pixels are all `index`, compressed
// as an encoder does: each code one pixel longer than the one before, a
// clear code whenever the table is full. A flat 4096 × 4096 image takes
// some 12 KB.
inline Bytes flatLZW(uint64_t count, uint8_t index, uint8_t minimumCodeSize)
{
    const uint32_t clear = 1u << minimumCodeSize, end = clear + 1;
    LZWCodes codes { .width = minimumCodeSize + 1 };
    int& width = codes.width;
    uint32_t next = clear + 2;
    auto put = [&](uint32_t code) { codes.put(code); };
    // The code of a run of `length` pixels: the index, then the codes added in turn.
    put(clear);
    uint64_t left = count, length = 1;
    while (left > 0) {
        const uint64_t run = std::min(length, left);
        put(run == 1 ? index : uint32_t(clear + 2 + run - 2));
        left -= run;
        if (next >= (1u << width) && width < 12)
            ++width;
        if (next >= 4095) {
            put(clear);
            width = minimumCodeSize + 1;
            next = clear + 2;
            length = 1;
            continue;
        }
        ++next; // the run and one pixel more
        ++length;
    }
    put(end);
    return codes.finished();
}

// An animated GIF of `frames` frames of width × height: the first a flat
// image over the whole screen, each one after it one pixel of another colour.
inline Bytes flatFramesGIF(uint16_t width, uint16_t height, int frames)
{
    Bytes out { 'G', 'I', 'F', '8', '9', 'a' };
    samples::appendUInt16LE(out, width);
    samples::appendUInt16LE(out, height);
    out.insert(out.end(), { 0xF1, 0, 0 }); // a global palette of 4 colours
    out.insert(out.end(), { 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255 });
    auto image = [&](uint16_t x, uint16_t y, uint16_t w, uint16_t h, const Bytes& codes) {
        out.insert(out.end(), { 0x21, 0xF9, 4, 0x04, 10, 0, 0, 0 }); // kept, 1/10 s
        out.push_back(0x2C);
        samples::appendUInt16LE(out, x);
        samples::appendUInt16LE(out, y);
        samples::appendUInt16LE(out, w);
        samples::appendUInt16LE(out, h);
        out.push_back(0);
        out.push_back(2); // the minimum code size
        for (size_t p = 0; p < codes.size(); p += 255) {
            const size_t n = std::min<size_t>(255, codes.size() - p);
            out.push_back(uint8_t(n));
            out.insert(out.end(), codes.begin() + long(p), codes.begin() + long(p + n));
        }
        out.push_back(0);
    };
    image(0, 0, width, height, flatLZW(uint64_t(width) * height, 0, 2));
    for (int i = 1; i < frames; ++i)
        image(uint16_t(i * 97 % width), uint16_t(i * 61 % height), 1, 1, flatLZW(1, uint8_t(1 + i % 3), 2));
    out.push_back(0x3B);
    return out;
}

// LZW codes of `count` pixels of index 0 at `minimumCodeSize` as they
// compress furthest: each code one pixel longer than the one before, until
// the table is full, then its longest code (4,091 pixels at a minimum code
// size of 2), over and over. A 16384 × 16384 image takes some 100 KB.
inline Bytes longestRunsLZW(uint64_t count, unsigned minimumCodeSize = 2)
{
    const uint32_t clear = 1u << minimumCodeSize;
    LZWCodes codes { .width = int(minimumCodeSize) + 1 };
    int& width = codes.width;
    auto put = [&](uint32_t code) { codes.put(code); };
    // Every code after the first adds one to the reader's table, which
    // widens its codes as the table reaches each power of two.
    uint32_t next = clear + 2;
    auto added = [&](uint32_t code) {
        put(code);
        if (next < 4096 && ++next == (1u << width) && width < 12)
            ++width;
    };
    put(clear);
    put(0);
    for (uint64_t left = count - 1; left > 0;) {
        // The next code stands for the string before it and a pixel more.
        const uint32_t code = std::min<uint32_t>(next, 4095);
        const uint64_t length = code - clear;
        if (length > left) {
            added(left == 1 ? 0 : uint32_t(left + clear)); // a code already in the table, for what is left
            break;
        }
        added(code);
        left -= length;
    }
    put(clear + 1);
    return codes.finished();
}

// The file without its last `count` bytes.
inline Bytes cutShort(Bytes file, size_t count)
{
    file.resize(file.size() - count);
    return file;
}

// A GIF of one image of side × side over its whole screen, all of one colour
// and compressed as far as LZW goes (longestRunsLZW), with `flipped` bytes
// of its data inverted as damage in a file that otherwise holds its picture:
// late, three quarters of the way in or 1,024 bytes before its end where that
// is later (in the last 4,096 bytes of the file, whose damage leaves Qt's
// reader the picture before it); or, `early`, its first bytes all ones:
// codes past the table's end, which break the data.
inline Bytes longRunsGIF(uint16_t side, int flipped = 0, bool early = false)
{
    Bytes codes = longestRunsLZW(uint64_t(side) * side);
    const size_t late = std::max(codes.size() * 3 / 4, codes.size() > 1024 + 32 ? codes.size() - 1024 : size_t(0));
    for (int k = 0; k < flipped; ++k) {
        if (early)
            codes[size_t(k)] = 0xFF;
        else
            codes[late + size_t(k) * 7] ^= 0xFF;
    }
    Bytes out { 'G', 'I', 'F', '8', '9', 'a' };
    samples::appendUInt16LE(out, side);
    samples::appendUInt16LE(out, side);
    out.insert(out.end(), { 0xF1, 0, 0 }); // a global palette of 4 colours
    out.insert(out.end(), { 40, 160, 90, 255, 0, 0, 0, 255, 0, 0, 0, 255 });
    out.insert(out.end(), { 0x2C, 0, 0, 0, 0 });
    samples::appendUInt16LE(out, side);
    samples::appendUInt16LE(out, side);
    out.insert(out.end(), { 0, 2 });
    for (size_t p = 0; p < codes.size(); p += 255) {
        const size_t n = std::min<size_t>(255, codes.size() - p);
        out.push_back(uint8_t(n));
        out.insert(out.end(), codes.begin() + long(p), codes.begin() + long(p + n));
    }
    out.insert(out.end(), { 0, 0x3B });
    return out;
}

// An animated PNG of `frames` frames of width × height (of one bit a pixel
// over a palette): the first the whole black canvas, each one after it one
// white pixel.
inline Bytes flatFramesAPNG(uint32_t width, uint32_t height, uint32_t frames)
{
    Bytes out(PixmoorPNG::signature.begin(), PixmoorPNG::signature.end());
    PixmoorPNG::appendChunk("IHDR", header(width, height, 1, 3), out);
    PixmoorPNG::appendChunk("PLTE", Bytes { 0, 0, 0, 255, 255, 255 }, out);
    PixmoorPNG::appendChunk("acTL", uint32s({ frames, 0 }), out);
    uint32_t sequence = 0;
    auto control = [&](uint32_t w, uint32_t h, uint32_t x, uint32_t y) {
        Bytes body = uint32s({ sequence++, w, h, x, y, 0x0001000A, 0 });
        body.resize(26); // the delay (1/10 s), dispose and blend
        PixmoorPNG::appendChunk("fcTL", body, out);
    };
    control(width, height, 0, 0);
    PixmoorPNG::appendChunk("IDAT", zeros(uint64_t((width + 7) / 8 + 1) * height), out);
    const Bytes dot = PixmoorPNG::deflated(Bytes { 0, 0x80 }).value();
    for (uint32_t i = 1; i < frames; ++i) {
        control(1, 1, i * 97 % width, i * 61 % height);
        Bytes data = uint32s({ sequence++ });
        data.insert(data.end(), dot.begin(), dot.end());
        PixmoorPNG::appendChunk("fdAT", data, out);
    }
    PixmoorPNG::appendChunk("IEND", {}, out);
    return out;
}

inline Bytes text(const std::string& characters)
{
    return { characters.begin(), characters.end() };
}

// A PBM, PGM or PPM (`magic` "P1" … "P6") of width × height whose header
// is followed by `pixels`.
inline Bytes portable(const std::string& magic, uint32_t width, uint32_t height, const std::string& pixels)
{
    const bool bitmap = magic == "P1" || magic == "P4";
    return text(magic + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n" + (bitmap ? "" : "255\n")
        + pixels);
}

// An XPM of width × height in one colour whose pixels are one row of `row`.
inline Bytes xpm(uint32_t width, uint32_t height, const std::string& row)
{
    return text("/* XPM */\nstatic const char* picture[] = {\n\"" + std::to_string(width) + " "
        + std::to_string(height) + " 1 1\",\n\"a c #FF8000\",\n\"" + row + "\"};\n");
}

// An XBM of width × height whose data is `bytes` ("0xff, 0x00, ...").
inline Bytes xbm(uint32_t width, uint32_t height, const std::string& bytes)
{
    return text("#define picture_width " + std::to_string(width) + "\n#define picture_height " + std::to_string(height)
        + "\nstatic unsigned char picture_bits[] = {\n" + bytes + "};\n");
}

// A TGA (TrueVision 2.0, as Qt reads it) of `type` (2 uncompressed colour,
// 10 run-length coded), `bits` a pixel, bottom row first: the header,
// `pixels`, the footer with the signature.
inline Bytes tga(uint16_t width, uint16_t height, uint8_t type, uint8_t bits, const Bytes& pixels)
{
    Bytes out { 0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    samples::appendUInt16LE(out, width);
    samples::appendUInt16LE(out, height);
    out.insert(out.end(), { bits, uint8_t(bits == 32 ? 8 : 0) });
    out.insert(out.end(), pixels.begin(), pixels.end());
    out.insert(out.end(), 8, 0); // no extension area, no developer directory
    const std::string signature = "TRUEVISION-XFILE.";
    out.insert(out.end(), signature.begin(), signature.end());
    out.push_back(0);
    return out;
}

// A WBMP of width × height, its rows `rows`.
inline Bytes wbmp(uint32_t width, uint32_t height, const Bytes& rows)
{
    Bytes out { 0, 0 };
    for (const uint32_t side : { width, height }) {
        Bytes digits;
        for (uint32_t v = side; digits.empty() || v > 0; v >>= 7)
            digits.insert(digits.begin(), uint8_t((v & 0x7F) | (digits.empty() ? 0 : 0x80)));
        out.insert(out.end(), digits.begin(), digits.end());
    }
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

// An ICNS holding one PNG as its icon of 1024 × 1024 ("ic10").
inline Bytes icns(const Bytes& png)
{
    Bytes out { 'i', 'c', 'n', 's' };
    PixmoorPNG::appendUInt32(out, uint32_t(16 + png.size()));
    out.insert(out.end(), { 'i', 'c', '1', '0' });
    PixmoorPNG::appendUInt32(out, uint32_t(8 + png.size()));
    out.insert(out.end(), png.begin(), png.end());
    return out;
}

// A BMP of width × height at 32 bits a pixel with colour masks and a version
// 5 header (138 bytes in all), followed by `pixels`.
inline Bytes maskedBMP(int32_t width, int32_t height, const Bytes& pixels = {})
{
    Bytes out = bmpHeader(uint32_t(138 + pixels.size()), 138, 124, width, height, 32, 3, uint32_t(pixels.size()), 0);
    for (const uint32_t mask : { 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u })
        samples::appendUInt32LE(out, mask);
    samples::appendUInt32LE(out, 0x73524742); // sRGB
    out.resize(138, 0); // end points, gamma, intent, profile: none
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// A GIF whose last image's data runs past the end of the file: the block
// terminator and the trailer are cut off.
inline Bytes damagedGIF(Bytes gif)
{
    gif.resize(gif.size() - 2);
    return gif;
}

struct Case {
    std::string name;
    Bytes bytes;
    // Whether the file is read (cheaply) rather than refused.
    bool readable = false;
    // The most memory reading it may take, in MiB: what a decoder that holds
    // the whole picture takes, where the format has no other decoder.
    uint64_t mostMiB = 64;
};

inline std::vector<Case> files()
{
    const Bytes sRGB { 0 };
    const Bytes gamma = uint32s({ 45455 });
    Bytes palette(3 * 4, 0x80);
    return {
        { "RGBWithSRGB", png(8192, 8192, 8, 2, { { "sRGB", sRGB } }) },
        { "Palette", png(8192, 8192, 8, 3, { { "PLTE", palette } }) },
        { "RGBWithGamma", png(8192, 8192, 8, 2, { { "gAMA", gamma } }) },
        { "RGBA16", png(8192, 8192, 16, 6, {}) },
        { "OneBitGrey", png(8192, 8192, 1, 0, {}) },
        { "AnimatedWide", apng(33554434, 1, 1) },
        { "AnimatedWider", apng(uint32_t(1) << 26, 1, 2) },
        { "AnimatedSquare", apng(8192, 8192, 1) },
        { "RGBWithGammaUnderQtsLimit", png(4096, 4096, 8, 2, { { "gAMA", gamma } }) },
        { "RGBSmall", png(2048, 2048, 8, 2, {}) },
        { "JPEG", jpeg(8192, 8192) },
        { "JPEGUnderQtsLimit", jpeg(4096, 4096) },
        { "JPEGSmall", jpeg(2048, 2048) },
        { "GIF", gif(8192, 8192) },
        { "GIFUnderQtsLimit", gif(4096, 4096) },
        { "GIFSmall", gif(2048, 2048) },
        { "BMP", bmp(8192, 8192) },
        { "BMPUnderQtsLimit", bmp(4096, 4096) },
        { "BMPSmall", bmp(2048, 2048) },
        // A run-length coded BMP whose first code ends the picture, leaving it blank.
        { "RunLengthBMP", rleBMP(8192, 8192, { 0, 1 }) },
        // A hundred jumps of 255 pixels across and 255 lines down, then the end.
        { "RunLengthBMPOfJumps", rleBMP(8192, 8192, jumps(100)) },
        // A dot on a large screen reads as the dot; one far from the corner is refused.
        { "GIFScreen", gif(8192, 8192, 1, 1), true },
        { "GIFScreenAroundAFarDot", gif(8192, 8192, 1, 1, 8000, 8000) },
        // A screen declared 0 pixels wide, which a reader widens to the far
        // edge of the first image: a dot 65000 pixels across reads as the
        // row it covers; an image whose data runs past the end of the file
        // is refused.
        { "GIFScreenOfNoWidthAroundAFarDot", gif(0, 255, 1, 1, 65000, 0), true },
        { "GIFScreenOfNoWidthAroundDamagedData", damagedGIF(gif(0, 255, 16384, 127, 16384, 0)) },
        { "ArithmeticJPEG", arithmeticJPEG(8192, 8192) },
        { "ArithmeticJPEGAfterJunk", arithmeticJPEGAfterJunk(16384, 16384, 106) },
        { "SVG", svg(8192, 8192) },
        { "SVGZ", svgz(16384, 16384) },
        { "MNG", mng(8192, 8192) },
        { "WebP", webp(16384, 16384) },
        { "TIFF", tiff(16384, 16384) },
        { "TIFFUnderTheFlatLimit", tiff(8192, 8192) },
        { "FlatTIFF", flatTIFF(8192, 8192), true },
        { "GIFOfFortyLargeFrames", flatFramesGIF(4096, 4096, 40), true },
        // A GIF at the frame limit of one colour in some 100 KB, whole and
        // with four bytes of its data damaged late: each reads as the
        // picture its data draws, held as one row of each colour. Damaged
        // early, as Qt's reader refuses such data at the sizes it reads, it
        // is refused.
        { "GIFAtTheFrameLimitOfOneColour", longRunsGIF(16384), true },
        { "GIFAtTheFrameLimitDamagedEarly", longRunsGIF(16384, 4, true) },
        { "GIFAtTheFrameLimitDamagedLate", longRunsGIF(16384, 4), true },
        // Cut inside its data, it reads as far as its data goes, as Qt's
        // reader reads such a file a pixel narrower; one pixel narrower and
        // cut after 40 bytes of its data, it stands for more than its data
        // can hold, and is refused before Qt's reader takes a GiB for it.
        { "GIFAtTheFrameLimitCutInItsData", cutShort(longRunsGIF(16384), 1000), true },
        { "GIFCutAfterAFewBytesOfItsData", cutShort(longRunsGIF(16383), longRunsGIF(16383).size() - 80) },
        { "AnimatedPNGOfFortyLargeFrames", flatFramesAPNG(4096, 4096, 40), true },
        // A chunk declaring 2 GB and 3 bytes over 3 bytes, after a header of 1 × 1.
        { "InternationalTextPastTheEnd", pngDeclaring("iTXt", 0x80000003u) },
        { "CompressedTextPastTheEnd", pngDeclaring("zTXt", 0x80000003u) },
        { "TextPastTheEnd", pngDeclaring("tEXt", 0x7FFFFFF0u) },
        { "ImageDataPastTheEnd", pngDeclaring("IDAT", 0x40000000u) },
        // Four billion frames declared, one there, then a text of 1 GB.
        { "AnimationWithTextPastTheEnd", apngDeclaring(4000000000u, 0x40000000u) },
        // Four billion frames declared over one whole frame: read as the still picture.
        { "AnimationOfFourBillionFrames", apngDeclaring(4000000000u, 0), true },
        { "AnimationOfTwoFramesWithOne", apngDeclaring(2, 0), true },
        // The formats that store their pixels plainly, a few bytes of them there.
        { "RawPBM", portable("P4", 16384, 16384, "\xff\xff\xff\xff") },
        { "PlainPBM", portable("P1", 16384, 16384, "0 1 0 1") },
        { "RawPGM", portable("P5", 8192, 8192, "abcd") },
        { "PlainPGM", portable("P2", 8192, 8192, "10 20 30") },
        { "RawPPM", portable("P6", 8192, 8192, "abcdef") },
        { "PlainPPM", portable("P3", 8192, 8192, "10 20 30") },
        { "XPM", xpm(8192, 8192, "aaaa") },
        { "XBM", xbm(16384, 16384, "0xff, 0x00") },
        // Qt's XBM reader takes the first two "#define" lines as the width
        // and the height whatever they name, past any lines before them.
        { "XBMOfAnyNames", text("#define w 16384\n#define h 16384\n{0x01};\n") },
        { "XBMAfterADecoyComment",
            text("/* b_width 1 b_height 1 */\n#define b_width 16384\n#define b_height 16384\n{0x01};\n") },
        { "XBMOfTheLargestSide", text("#define w 32767\n#define h 32767\n{0x01};\n") },
        { "XBMAfterOtherLines", text("junk\n\x01\x02\n#define x_hot 16384\n#define y_hot 16384\n0x01\n") },
        // Sizes Qt's XPM reader takes, but no plain reading of the numbers:
        // a sign, and a width that wraps past 32 bits to 8192.
        { "XPMOfASignedWidth", text("/* XPM */\nstatic char* p[] = {\n\"+8192 8192 1 1\",\n\"a c #FF8000\",\n\"aaaa\"};\n") },
        { "XPMOfAWidthThatWraps",
            text("/* XPM */\nstatic char* p[] = {\n\"4294975488 8192 1 1\",\n\"a c #FF8000\",\n\"aaaa\"};\n") },
        { "WBMP", wbmp(16384, 16384, { 0xFF, 0x00 }) },
        { "TGA", tga(8192, 8192, 2, 24, Bytes(12, 0x40)) },
        { "RunLengthTGA", tga(8192, 8192, 10, 24, { 0xFF, 0x10, 0x20, 0x30 }) },
        { "ICNS", icns(png(8192, 8192, 8, 6, {})) },
        { "BMPWithMasks", maskedBMP(8192, 8192) },
    };
}

} // namespace pixmoor::crafted
