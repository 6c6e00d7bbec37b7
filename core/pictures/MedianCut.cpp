/*
 * Picks a palette of at most the asked number of colours by median cut. Pixels are first gathered
 * in a histogram whose cells are keyed by three levels of 0 to 7, so later work depends on the
 * number of used cells and not of pixels. One box of all used cells is split again and again, the
 * widest box first, until there are enough boxes. Each box then gives its pixel-weighted mean
 * colour, and the colours come out most used first.
 */
#include "pictures/MedianCut.hpp"

#include <algorithm>

namespace pixmoor::MedianCut {

namespace {

// A key packs red, green and blue, three bits each from the top: 341 is 5 × 64 + 2 × 8 + 5, so red
// 5, green 2, blue 5. Red needs no mask as long as keys stay below 512.
int64_t redLevel(int64_t key)
{
    return key >> 6;
}
int64_t greenLevel(int64_t key)
{
    return (key >> 3) & 7;
}
int64_t blueLevel(int64_t key)
{
    return key & 7;
}

struct Ranges {
    int64_t red, green, blue;
    int64_t widest() const { return std::max({ red, green, blue }); }
};

Ranges ranges(const std::vector<Entry>& box)
{
    // Starting at the opposite ends lets the first entry set both bounds; the box must not be
    // empty, or each range would come out as -7.
    int64_t lo[3] = { 7, 7, 7 }, hi[3] = { 0, 0, 0 };
    for (const Entry& e : box) {
        const int64_t levels[3] = { redLevel(e.key), greenLevel(e.key), blueLevel(e.key) };
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], levels[c]);
            hi[c] = std::max(hi[c], levels[c]);
        }
    }
    return { hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2] };
}

// The pixel-weighted mean of a channel sum, rounded half away from zero.
uint8_t mean(int64_t sum, int64_t pixels)
{
    // Needs at least one pixel: a sum of 7 over 2 pixels gives (14 + 2) / 4 = 4.
    return uint8_t((2 * sum + pixels) / (2 * pixels));
}

} // namespace

Histogram::Histogram()
{
    // Each entry carries its own key, because entries() drops the unused cells and with them the
    // link between position and key.
    for (size_t k = 0; k < m_entries.size(); ++k)
        m_entries[k].key = int64_t(k);
}

void Histogram::add(std::span<const SourceColour> pixels)
{
    for (const SourceColour& pixel : pixels)
        add(pixel);
}

std::vector<Entry> Histogram::entries() const
{
    std::vector<Entry> result;
    for (const Entry& e : m_entries)
        if (e.pixels > 0)
            result.push_back(e);
    return result;
}

// Needs a box of at least two entries, and then leaves neither half empty.
std::pair<std::vector<Entry>, std::vector<Entry>> split(std::vector<Entry> box)
{
    const Ranges r = ranges(box);
    int64_t (*axis)(int64_t) = redLevel;
    // Blue must be strictly wider than both others and green strictly wider than red, so ties go
    // to red, then green.
    if (r.blue > r.red && r.blue > r.green)
        axis = blueLevel;
    else if (r.green > r.red)
        axis = greenLevel;
    std::ranges::sort(box, [&](const Entry& a, const Entry& b) {
        const int64_t la = axis(a.key), lb = axis(b.key);
        // Falling back on the key leaves no two entries equal, so the split doesn't depend on how
        // the sort treats ties.
        return la != lb ? la < lb : a.key < b.key;
    });
    int64_t total = 0;
    for (const Entry& e : box)
        total += e.pixels;
    const int64_t half = total / 2;
    size_t end = 0; // the lower half is box[0 ... end]
    int64_t running = 0;
    // The bound keeps the last entry for the upper half: pixels of 1, 1 and 8 never reach the half
    // of 5 in time, so the loop ends at 1 and splits them as two and one.
    for (; end + 2 < box.size(); ++end) {
        running += box[end].pixels;
        if (running >= half)
            break;
    }
    std::vector<Entry> upper(box.begin() + int64_t(end) + 1, box.end());
    box.resize(end + 1);
    return { std::move(box), std::move(upper) };
}

std::vector<NextColour> palette(std::span<const SourceColour> pixels, int64_t count)
{
    if (count < 1)
        return {};
    Histogram histogram;
    histogram.add(pixels);
    return palette(histogram, count);
}

std::vector<NextColour> palette(const Histogram& histogram, int64_t count)
{
    if (count < 1)
        return {};
    const std::vector<Entry> entries = histogram.entries();
    std::vector<std::vector<Entry>> boxes;
    // With room for every used cell nothing is split, and each cell's mean is its own colour.
    if (count >= int64_t(entries.size())) {
        for (const Entry& e : entries)
            boxes.push_back({ e });
    } else if (count == 1) {
        boxes.push_back(entries);
    } else {
        boxes.push_back(entries);
        while (int64_t(boxes.size()) < count) {
            std::optional<size_t> chosen;
            int64_t widest = -1;
            for (size_t i = 0; i < boxes.size(); ++i) {
                if (boxes[i].size() < 2)
                    continue;
                const int64_t spread = ranges(boxes[i]).widest();
                // Strictly greater, so among equally wide boxes the earliest is split.
                if (spread > widest) {
                    widest = spread;
                    chosen = i;
                }
            }
            if (!chosen)
                break;
            auto [lower, upper] = split(std::move(boxes[*chosen]));
            boxes[*chosen] = std::move(lower);
            boxes.push_back(std::move(upper));
        }
    }

    // Each box's mean colour; boxes that land on the same colour merge into the first.
    std::vector<std::pair<NextColour, int64_t>> colours;
    for (const auto& box : boxes) {
        if (box.empty())
            continue;
        Entry sum;
        for (const Entry& e : box) {
            sum.pixels += e.pixels;
            sum.red += e.red;
            sum.green += e.green;
            sum.blue += e.blue;
        }
        const NextColour colour(
            level(mean(sum.red, sum.pixels)), level(mean(sum.green, sum.pixels)), level(mean(sum.blue, sum.pixels)));
        // Different boxes can round to one colour, so the palette may hold fewer colours than
        // asked even when more cells were used.
        auto same = std::ranges::find(colours, colour, &std::pair<NextColour, int64_t>::first);
        if (same != colours.end())
            same->second += sum.pixels;
        else
            colours.emplace_back(colour, sum.pixels);
    }
    // Stable, so colours with equal pixel counts keep the order of their boxes and the result is
    // repeatable.
    std::ranges::stable_sort(colours, std::greater<>(), &std::pair<NextColour, int64_t>::second);
    std::vector<NextColour> result;
    for (const auto& [colour, pixels] : colours) {
        if (int64_t(result.size()) >= count)
            break;
        result.push_back(colour);
    }
    return result;
}

} // namespace pixmoor::MedianCut
