#pragma once

#include "document/NextColour.hpp"
#include "pictures/SourceImage.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The median-cut palette search over the 9-bit colours (three 3-bit levels) a
// picture reduces to.
namespace pixmoor::MedianCut {

// The 3-bit level of an 8-bit channel: v × 7 / 255 rounded to the nearest.
constexpr int64_t level(uint8_t value)
{
    return (int64_t(value) * 28791 + 522351) >> 20;
}

// The key of a colour's levels: red × 64 + green × 8 + blue (0...511).
constexpr int64_t key(int64_t red, int64_t green, int64_t blue)
{
    return red * 64 + green * 8 + blue;
}
constexpr int64_t key(const SourceColour& colour)
{
    return key(level(colour.red), level(colour.green), level(colour.blue));
}

// One distinct reduced colour of a picture: how many opaque pixels reduce to
// it, and the sums of their 8-bit channels.
struct Entry {
    int64_t key = 0;
    int64_t pixels = 0;
    int64_t red = 0;
    int64_t green = 0;
    int64_t blue = 0;
};

// The entries of every key, indexed by key; a picture collapses into it in
// one pass, so the search never looks at pixels again.
class Histogram {
public:
    Histogram();
    // Adds the opaque pixels; transparent ones are skipped.
    void add(std::span<const SourceColour> pixels);
    void add(const SourceColour& pixel)
    {
        if (pixel.transparent)
            return;
        Entry& e = m_entries[size_t(key(pixel))];
        e.pixels += 1;
        e.red += pixel.red;
        e.green += pixel.green;
        e.blue += pixel.blue;
    }
    // The keys that have pixels, in key order.
    std::vector<Entry> entries() const;

private:
    std::array<Entry, 512> m_entries;
};

// At most `count` colours for the pixels, most used first; empty for a count
// below 1 or a picture without opaque pixels. With a count at least the number
// of distinct keys, exactly the picture's reduced colours.
std::vector<NextColour> palette(std::span<const SourceColour> pixels, int64_t count);
std::vector<NextColour> palette(const Histogram& histogram, int64_t count);

// Halves one box of entries (at least two) along its widest channel at the
// pixel median: the lower half first. Both halves are non-empty.
std::pair<std::vector<Entry>, std::vector<Entry>> split(std::vector<Entry> box);

} // namespace pixmoor::MedianCut
