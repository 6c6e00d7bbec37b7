#pragma once

// A picture import's document as one 64-bit FNV-1a digest of everything it
// holds (format, palettes, transparency, hi-res ink, every frame's bytes and
// delay), and a small animation that goes through every way the import holds
// frames: frames of a few thousand colours sharing rows with the frame
// before, flat frames of a few colours, see-through pixels, and a frame of
// more colours than a table of ids holds.

#include "document/PixelDocument.hpp"
#include "pictures/SourceImage.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace pixmoor::digest {

class Digest {
public:
    void add(uint64_t value)
    {
        for (int i = 0; i < 8; ++i) {
            m_hash ^= (value >> (i * 8)) & 0xFF;
            m_hash *= 0x100000001B3ull;
        }
    }
    void add(const uint8_t* bytes, size_t count)
    {
        add(count);
        for (size_t i = 0; i < count; ++i) {
            m_hash ^= bytes[i];
            m_hash *= 0x100000001B3ull;
        }
    }
    uint64_t value() const { return m_hash; }

private:
    uint64_t m_hash = 0xCBF29CE484222325ull;
};

inline uint64_t of(const PixelDocument& document)
{
    Digest d;
    d.add(uint64_t(document.format.mode.value()));
    d.add(uint64_t(document.format.width));
    d.add(uint64_t(document.format.height));
    d.add(document.format.halfWidth);
    auto colours = [&](const std::vector<NextColour>& list) {
        d.add(list.size());
        for (const NextColour& c : list)
            d.add(uint64_t(c.red()) << 16 | uint64_t(c.green()) << 8 | c.blue());
    };
    colours(document.palette);
    d.add(document.ulaPlus.has_value());
    if (document.ulaPlus)
        colours(*document.ulaPlus);
    d.add(document.transparentIndex ? 256u + *document.transparentIndex : 0u);
    d.add(document.transparentValue ? 256u + *document.transparentValue : 0u);
    d.add(document.hiResInk);
    d.add(document.assets.size());
    for (const Asset& asset : document.assets) {
        d.add(uint64_t(asset.frameDelay.numerator));
        d.add(uint64_t(asset.frameDelay.denominator));
        d.add(asset.frames.size());
        for (const Frame& frame : asset.frames) {
            d.add(frame.pixels.data(), frame.pixels.size());
            d.add(frame.attributes.data(), frame.attributes.size());
        }
    }
    return d.value();
}

// Eight frames of 320 × 256; the one of more colours than a table of ids
// holds comes late, as frames before it are held as ids.
inline SourceImage animation()
{
    constexpr int64_t width = 320, height = 256;
    auto opaque = [](uint32_t v) { return SourceColour { uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), false }; };
    auto rowOf = [&](auto&& colour) {
        auto row = std::make_shared_for_overwrite<SourceColour[]>(size_t(width));
        for (int64_t x = 0; x < width; ++x)
            row[size_t(x)] = colour(x);
        return SourcePixels::Row(std::move(row));
    };
    SourceImage image { width, height, {} };
    std::vector<SourcePixels::Row> rows(static_cast<size_t>(height));
    auto add = [&](std::optional<FrameDelay> delay, bool share) {
        const SourcePixels* before = share && !image.frames.empty() ? &image.frames.back().pixels : nullptr;
        image.frames.push_back({ SourcePixels(width, rows, before), delay });
    };
    // A few thousand colours, some see-through; then the same with rows changed.
    for (int64_t y = 0; y < height; ++y)
        rows[size_t(y)] = rowOf([&](int64_t x) {
            return (x * y) % 23 == 5 ? SourceColour::clear()
                                     : opaque(uint32_t(x / 5 * 3) << 16 | uint32_t(y / 4 * 5) << 8 | uint32_t(x ^ y));
        });
    add(FrameDelay::milliseconds(60), false);
    for (int64_t y = 10; y < height; y += 37)
        rows[size_t(y)] = rowOf([&](int64_t x) { return opaque(uint32_t(x * 31 + y) * 2654435761u >> 8); });
    add(FrameDelay::milliseconds(80), true);
    // Rows of one of 16 colours, then a frame of a few such rows changed.
    const SourcePixels::Row clear = rowOf([](int64_t) { return SourceColour::clear(); });
    std::vector<SourcePixels::Row> flat;
    for (uint32_t c = 0; c < 16; ++c)
        flat.push_back(rowOf([&](int64_t) { return opaque(c * 0x0F0F0F ^ 0x102030); }));
    for (int64_t y = 0; y < height; ++y)
        rows[size_t(y)] = flat[size_t(y / 16)];
    add(std::nullopt, false);
    for (int64_t y = 3; y < height; y += 50)
        rows[size_t(y)] = y % 2 ? clear : flat[size_t(y % 16)];
    add(FrameDelay::milliseconds(100), true);
    // Mostly see-through, then the first frame again.
    for (int64_t y = 0; y < height; ++y)
        rows[size_t(y)]
            = y % 9 ? clear : rowOf([&](int64_t x) { return x % 3 ? SourceColour::clear() : opaque(0xFF8000); });
    add(std::nullopt, false);
    // Every pixel its own colour: 81,920 of them.
    for (int64_t y = 0; y < height; ++y)
        rows[size_t(y)] = rowOf([&](int64_t x) { return opaque(uint32_t((y * width + x) * 197 % 0x1000000)); });
    add(FrameDelay::milliseconds(30), false);
    for (int64_t y = 5; y < height; y += 40)
        rows[size_t(y)] = clear;
    add(std::nullopt, true);
    image.frames.push_back(image.frames.front());
    return image;
}

} // namespace pixmoor::digest
