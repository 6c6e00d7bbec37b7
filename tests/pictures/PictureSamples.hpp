#pragma once

// Small picture files made byte by byte, so that the tests (and the fuzz seeds)
// know exactly what each file holds: RGBA PNGs, animated PNGs, animated GIFs
// and icon files with several images.

#include "formats/png/PixmoorPNGChunks.hpp"
#include "pictures/SourceImage.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace pixmoor::samples {

constexpr SourceColour opaque(uint8_t r, uint8_t g, uint8_t b)
{
    return { r, g, b, false };
}

// A one-frame picture whose pixel colours come from a function of (x, y).
inline SourceImage picture(int64_t width, int64_t height, const std::function<SourceColour(int64_t, int64_t)>& colour)
{
    SourceColours pixels;
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x)
            pixels.push_back(colour(x, y));
    return SourceImage { width, height, { SourceImage::Frame { std::move(pixels), std::nullopt } } };
}

inline SourceImage plain(int64_t width, int64_t height, SourceColour colour)
{
    return picture(width, height, [&](int64_t, int64_t) { return colour; });
}

using RGBA = std::array<uint8_t, 4>;

inline void appendUInt16LE(std::vector<uint8_t>& out, unsigned value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

inline void appendUInt32LE(std::vector<uint8_t>& out, uint32_t value)
{
    appendUInt16LE(out, value & 0xFFFF);
    appendUInt16LE(out, value >> 16);
}

inline void appendUInt16(std::vector<uint8_t>& out, unsigned value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

// The zlib stream of RGBA rows, each after a filter byte of 0.
inline std::vector<uint8_t> rgbaStream(int width, int height, const std::vector<RGBA>& pixels)
{
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x)
            raw.insert(raw.end(), pixels[size_t(y * width + x)].begin(), pixels[size_t(y * width + x)].end());
    }
    return *PixmoorPNG::deflated(raw);
}

inline std::vector<uint8_t> rgbaHeader(int width, int height)
{
    std::vector<uint8_t> ihdr;
    PixmoorPNG::appendUInt32(ihdr, uint32_t(width));
    PixmoorPNG::appendUInt32(ihdr, uint32_t(height));
    ihdr.insert(ihdr.end(), { 8, 6, 0, 0, 0 }); // 8 bits, RGBA, deflate, filter 0, not interlaced
    return ihdr;
}

inline std::vector<uint8_t> png(int width, int height, const std::vector<RGBA>& pixels)
{
    std::vector<uint8_t> out(PixmoorPNG::signature.begin(), PixmoorPNG::signature.end());
    PixmoorPNG::appendChunk("IHDR", rgbaHeader(width, height), out);
    PixmoorPNG::appendChunk("IDAT", rgbaStream(width, height, pixels), out);
    PixmoorPNG::appendChunk("IEND", {}, out);
    return out;
}

struct APNGFrame {
    int x = 0, y = 0, width = 1, height = 1;
    std::vector<RGBA> pixels;
    unsigned delayNumerator = 1, delayDenominator = 10;
    uint8_t dispose = 0, blend = 0;
};

// An animated PNG. With `defaultIsFrame` the first frame is the file's image
// data; otherwise the image data is `defaultImage` (canvas-sized, or when empty
// a stand-in stream that no reader of the animation decodes) and not part of
// the animation.
inline std::vector<uint8_t> apng(int width, int height, const std::vector<APNGFrame>& frames,
    bool defaultIsFrame = true, const std::vector<RGBA>& defaultImage = {})
{
    std::vector<uint8_t> out(PixmoorPNG::signature.begin(), PixmoorPNG::signature.end());
    PixmoorPNG::appendChunk("IHDR", rgbaHeader(width, height), out);
    std::vector<uint8_t> actl;
    PixmoorPNG::appendUInt32(actl, uint32_t(frames.size()));
    PixmoorPNG::appendUInt32(actl, 0);
    PixmoorPNG::appendChunk("acTL", actl, out);
    uint32_t sequence = 0;
    auto frameControl = [&](const APNGFrame& f) {
        std::vector<uint8_t> fctl;
        PixmoorPNG::appendUInt32(fctl, sequence++);
        PixmoorPNG::appendUInt32(fctl, uint32_t(f.width));
        PixmoorPNG::appendUInt32(fctl, uint32_t(f.height));
        PixmoorPNG::appendUInt32(fctl, uint32_t(f.x));
        PixmoorPNG::appendUInt32(fctl, uint32_t(f.y));
        appendUInt16(fctl, f.delayNumerator);
        appendUInt16(fctl, f.delayDenominator);
        fctl.push_back(f.dispose);
        fctl.push_back(f.blend);
        PixmoorPNG::appendChunk("fcTL", fctl, out);
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        const APNGFrame& f = frames[i];
        if (i == 0 && !defaultIsFrame)
            PixmoorPNG::appendChunk("IDAT",
                defaultImage.empty() ? *PixmoorPNG::deflated(std::vector<uint8_t>(16, 0))
                                     : rgbaStream(width, height, defaultImage),
                out);
        frameControl(f);
        const auto stream = rgbaStream(f.width, f.height, f.pixels);
        if (i == 0 && defaultIsFrame) {
            PixmoorPNG::appendChunk("IDAT", stream, out);
        } else {
            std::vector<uint8_t> fdat;
            PixmoorPNG::appendUInt32(fdat, sequence++);
            fdat.insert(fdat.end(), stream.begin(), stream.end());
            PixmoorPNG::appendChunk("fdAT", fdat, out);
        }
    }
    PixmoorPNG::appendChunk("IEND", {}, out);
    return out;
}

struct GIFFrame {
    std::vector<uint8_t> indices; // one palette index a pixel of the frame's rectangle
    unsigned delayHundredths = 0;
    bool withControl = true;
    int transparentIndex = -1;
    int x = 0, y = 0, width = -1, height = -1; // the rectangle; -1: the whole canvas
    uint8_t disposal = 0; // the control block's disposal method
    bool compressed = false; // LZW-compressed as GIF writers do, rather than a literal code a pixel
    bool interlaced = false; // rows stored every eighth from 0, every eighth from 4, every fourth from 2, then the rest
};

// LZW codes of palette indices as GIF writers make them: the table grows a
// string a code and is cleared when it is full; codes are packed from the
// lowest bit, at `minimumCodeSize` + 1 bits after each clear code.
inline std::vector<uint8_t> lzw(std::span<const uint8_t> indices, unsigned minimumCodeSize)
{
    const unsigned clear = 1u << minimumCodeSize, end = clear + 1, symbols = clear;
    std::vector<uint16_t> table(size_t(4096) * symbols, 0); // (string, next index) to the code of both
    std::vector<uint8_t> packed;
    uint32_t pending = 0;
    unsigned count = 0, width = minimumCodeSize + 1, next = clear + 2;
    auto code = [&](unsigned c) {
        pending |= c << count;
        count += width;
        while (count >= 8) {
            packed.push_back(uint8_t(pending));
            pending >>= 8;
            count -= 8;
        }
    };
    code(clear);
    if (indices.empty()) {
        code(end);
    } else {
        unsigned string = indices[0];
        for (size_t i = 1; i < indices.size(); ++i) {
            const unsigned index = indices[i] & (symbols - 1);
            uint16_t& longer = table[size_t(string) * symbols + index];
            if (longer != 0) {
                string = longer;
                continue;
            }
            code(string);
            if (next < 4096) {
                if (next == (1u << width))
                    ++width;
                longer = uint16_t(next++);
            } else {
                code(clear);
                std::fill(table.begin(), table.end(), 0);
                width = minimumCodeSize + 1;
                next = clear + 2;
            }
            string = index;
        }
        code(string);
        code(end);
    }
    if (count > 0)
        packed.push_back(uint8_t(pending));
    return packed;
}

// An animated GIF over a global palette of 4, 8, ... 256 colours (a power of
// two). The image data is written uncompressed: a clear code before every
// 2^bits − 2 literal codes keeps every code one bit wider than a palette index.
inline std::vector<uint8_t> gif(
    int width, int height, std::span<const std::array<uint8_t, 3>> palette, const std::vector<GIFFrame>& frames)
{
    unsigned bits = 2;
    while ((1u << bits) < palette.size())
        ++bits;
    std::vector<uint8_t> out { 'G', 'I', 'F', '8', '9', 'a' };
    appendUInt16LE(out, unsigned(width));
    appendUInt16LE(out, unsigned(height));
    // A global table of 2^bits colours, its colour resolution alike.
    out.insert(out.end(), { uint8_t(0x80 | (bits - 1) << 4 | (bits - 1)), 0, 0 });
    for (const auto& c : palette)
        out.insert(out.end(), c.begin(), c.end());
    const std::string loop = "NETSCAPE2.0";
    out.insert(out.end(), { 0x21, 0xFF, 11 });
    out.insert(out.end(), loop.begin(), loop.end());
    out.insert(out.end(), { 3, 1, 0, 0, 0 });
    const unsigned clear = 1u << bits, end = clear + 1, run = clear - 2;
    for (const GIFFrame& f : frames) {
        if (f.withControl) {
            out.insert(
                out.end(), { 0x21, 0xF9, 4, uint8_t(f.disposal << 2 | (f.transparentIndex >= 0 ? 0x01 : 0x00)) });
            appendUInt16LE(out, f.delayHundredths);
            out.insert(out.end(), { uint8_t(f.transparentIndex >= 0 ? f.transparentIndex : 0), 0 });
        }
        out.push_back(0x2C);
        appendUInt16LE(out, unsigned(f.x));
        appendUInt16LE(out, unsigned(f.y));
        appendUInt16LE(out, unsigned(f.width < 0 ? width : f.width));
        appendUInt16LE(out, unsigned(f.height < 0 ? height : f.height));
        out.push_back(f.interlaced ? 0x40 : 0);
        out.push_back(uint8_t(bits)); // minimum code size
        std::vector<uint8_t> stored = f.indices;
        if (f.interlaced) {
            const size_t rowWidth = size_t(f.width < 0 ? width : f.width), rows = stored.size() / rowWidth;
            stored.clear();
            for (const auto& [start, step] : { std::pair<size_t, size_t> { 0, 8 }, { 4, 8 }, { 2, 4 }, { 1, 2 } })
                for (size_t y = start; y < rows; y += step)
                    stored.insert(stored.end(), f.indices.begin() + long(y * rowWidth),
                        f.indices.begin() + long((y + 1) * rowWidth));
        }
        std::vector<uint8_t> packed;
        uint32_t pending = 0;
        unsigned count = 0;
        auto code = [&](unsigned c) {
            pending |= c << count;
            count += bits + 1;
            while (count >= 8) {
                packed.push_back(uint8_t(pending));
                pending >>= 8;
                count -= 8;
            }
        };
        if (f.compressed) {
            packed = lzw(stored, bits);
        } else {
            for (size_t i = 0; i < stored.size(); ++i) {
                if (i % run == 0)
                    code(clear);
                code(stored[i] & (clear - 1));
            }
            code(end);
            if (count > 0)
                packed.push_back(uint8_t(pending));
        }
        for (size_t at = 0; at < packed.size(); at += 255) {
            const size_t n = std::min<size_t>(255, packed.size() - at);
            out.push_back(uint8_t(n));
            out.insert(out.end(), packed.begin() + long(at), packed.begin() + long(at + n));
        }
        out.push_back(0);
    }
    out.push_back(0x3B);
    return out;
}

// An animated GIF of `frames` frames of side × side over 256 colours, no two
// alike and no row the same as the frame before's (diagonal bands of eight
// pixels of each colour, moved on each frame), LZW-compressed: a 4096 × 4096
// frame takes about 2 MB of file. Made a frame at a time, so that making it
// holds one frame's indices.
inline std::vector<uint8_t> distinctFramesGIF(int side, int frames)
{
    std::vector<std::array<uint8_t, 3>> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back({ uint8_t(i), uint8_t(i * 3 + 40), uint8_t(255 - i * 7) });
    std::vector<uint8_t> out = gif(side, side, palette, {});
    out.pop_back(); // the trailer
    const size_t header = out.size();
    for (int f = 0; f < frames; ++f) {
        GIFFrame frame;
        frame.delayHundredths = 4;
        frame.compressed = true;
        frame.indices.resize(size_t(side) * size_t(side));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                frame.indices[size_t(y) * size_t(side) + size_t(x)] = uint8_t((x + 3 * y + 13 * f) / 8 + y / 512);
        const std::vector<uint8_t> one = gif(side, side, palette, { frame });
        out.insert(out.end(), one.begin() + long(header), one.end() - 1);
    }
    out.push_back(0x3B);
    return out;
}

// An icon file holding the given PNG images; `sizes` are their pixel sizes.
inline std::vector<uint8_t> icon(const std::vector<std::vector<uint8_t>>& pngs, const std::vector<int>& sizes)
{
    std::vector<uint8_t> out;
    appendUInt16LE(out, 0);
    appendUInt16LE(out, 1);
    appendUInt16LE(out, unsigned(pngs.size()));
    uint32_t offset = uint32_t(6 + 16 * pngs.size());
    for (size_t i = 0; i < pngs.size(); ++i) {
        out.push_back(uint8_t(sizes[i]));
        out.push_back(uint8_t(sizes[i]));
        out.insert(out.end(), { 0, 0 });
        appendUInt16LE(out, 1);
        appendUInt16LE(out, 32);
        appendUInt32LE(out, uint32_t(pngs[i].size()));
        appendUInt32LE(out, offset);
        offset += uint32_t(pngs[i].size());
    }
    for (const auto& p : pngs)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace pixmoor::samples
