#pragma once

#include "document/PixelDocument.hpp"
#include "paint/PixelSelection.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pixmoor::support {

// A blank document of the mode and size.
inline PixelDocument document(TargetMode mode, int64_t width, int64_t height, bool halfWidth = false)
{
    return PixelDocument::blank(mode, width, height, halfWidth);
}

// The stored pixel byte at (x, y) of the current frame.
inline uint8_t pixelAt(const PixelDocument& d, int64_t x, int64_t y)
{
    return d.pixels()[size_t(y * d.width() + x)];
}

inline uint8_t pixelAt(const PixelDocument& d, PixelPoint p)
{
    return pixelAt(d, p.x, p.y);
}

// Sets the stored pixel byte at (x, y) of the current frame.
inline void setPixel(PixelDocument& d, int64_t x, int64_t y, uint8_t value)
{
    d.frame().pixels.set(size_t(y * d.width() + x), value);
}

// The points whose stored byte is not `background`, row-major.
inline std::vector<PixelPoint> painted(const PixelDocument& d, uint8_t background = 0)
{
    std::vector<PixelPoint> points;
    for (int64_t i = 0; i < int64_t(d.pixels().size()); ++i)
        if (d.pixels()[size_t(i)] != background)
            points.push_back({ i % d.width(), i / d.width() });
    return points;
}

// A selection of the mode filled by f(x, y), with the mode's blank palette
// and cells of `cell`.
template <class F>
PixelSelection selectionOf(TargetMode mode, int64_t width, int64_t height, F f, uint8_t cell = 0x38)
{
    PixelSelection s;
    s.mode = mode;
    s.width = width;
    s.height = height;
    s.palette = PixelDocument(mode).palette;
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x)
            s.pixels.push_back(f(x, y));
    if (mode.usesAttributes())
        s.attributes.assign(size_t((width / 8) * (height / mode.cellHeight())), cell);
    return s;
}

} // namespace pixmoor::support
