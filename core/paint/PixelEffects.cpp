#include "paint/PixelEffects.hpp"

#include "document/PixelDocument.hpp"
#include "paint/ColourRamp.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/PixelBrush.hpp"
#include "paint/Symmetry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <numeric>
#include <span>

namespace pixmoor {

namespace {

// RGB levels 0...7 per channel, fractional for averages and the Spectrum's
// non-BRIGHT level.
using Levels = std::array<double, 3>;

// A channel of a non-BRIGHT Spectrum colour: 0xCD of 0xFF, on the 0...7 scale.
constexpr double spectrumNormalLevel = 7.0 * 205.0 / 255.0;

// Ties within this distance keep the earlier (or the current) candidate, so
// rounding noise in averages never flips a pixel.
constexpr double tieTolerance = 0.000000001;

constexpr std::array<std::array<int, 4>, 4> ditherMatrix { {
    { 0, 8, 2, 10 },
    { 12, 4, 14, 6 },
    { 3, 11, 1, 9 },
    { 15, 7, 13, 5 },
} };

Levels spectrumLevels(uint8_t colourNumber, bool bright)
{
    const double on = bright ? 7.0 : spectrumNormalLevel;
    // Colour number bits: 0 blue, 1 red, 2 green.
    return { (colourNumber & 2) ? on : 0.0, (colourNumber & 4) ? on : 0.0, (colourNumber & 1) ? on : 0.0 };
}

Levels levelsOf(const NextColour& c)
{
    return { double(c.red()), double(c.green()), double(c.blue()) };
}

double squaredDistance(const Levels& a, const Levels& b)
{
    const double dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
    return dr * dr + dg * dg + db * db;
}

// A colour's RGB levels where they are whole numbers 0...7.
using GridPoint = std::array<int8_t, 3>;

// What blending needs to know of a colour index: whether it lies on the level
// grid, its levels there and its place in the 8 × 8 × 8 grid laid out as the
// 15 × 15 × 15 table of doubled levels (so that the place of the mean of two
// colours in that table is the sum of theirs), and whether blending may take it.
struct GridColour {
    GridPoint level {};
    int16_t place = 0;
    bool onGrid = false;
    bool blendable = false;
};

// A pixel's new value, the pixel given by its place in the frame's bytes
// (canvases are at most 4096 × 4096 pixels).
struct PixelWrite {
    uint32_t position;
    uint8_t value;
};

// The nearest-colour search over one candidate list whose colours all have
// whole levels 0...7, as a lookup in the 8 × 8 × 8 level grid instead of a pass
// over every candidate. It gives exactly what the pass gives: the mixes it is
// asked about are means of two whole levels, so every distance is a whole
// number of quarters (held here as whole numbers, four times the distance) and
// the pass's tie tolerance never matters; the candidate at the smallest
// distance that comes first in the list wins, unless the current colour is a
// candidate at that distance.
class NearestIndex {
public:
    // `grid`: every colour 0...255 on the level grid; those of `colours` lie on it.
    NearestIndex(const std::vector<uint8_t>& colours, const std::array<GridColour, 256>& grid)
    {
        std::memset(m_first.data(), noneByte, sizeof m_first);
        // Every byte set: a distance of -1, not searched yet.
        std::memset(m_found.data(), 0xFF, sizeof m_found);
        for (size_t position = 0; position < colours.size() && position < 256; ++position) {
            const uint8_t c = colours[position];
            int16_t& first = m_first[size_t(cellOf(grid[c].level[0], grid[c].level[1], grid[c].level[2]))];
            first = std::min(first, int16_t(position));
            m_colours[position] = c;
            m_listed[c] = true;
            m_point[c] = grid[c].level;
        }
    }

    static int16_t placeOf(const GridPoint& level) { return int16_t(level[0] * 225 + level[1] * 15 + level[2]); }

    // Whether `target` is a mean of two whole levels 0...7 (what blend asks).
    static bool answers(const Levels& target)
    {
        for (double level : target)
            if (!(level >= 0 && level <= 7) || level * 2 != double(int(level * 2)))
                return false;
        return true;
    }

    uint8_t nearest(const Levels& target, uint8_t current) const
    {
        return nearestDoubled({ int(target[0] * 2), int(target[1] * 2), int(target[2] * 2) }, current);
    }

    // nearest() of a target given in doubled levels 0...14.
    uint8_t nearestDoubled(const std::array<int, 3>& doubled, uint8_t current) const
    {
        const Found found = foundAt(doubled[0] * 225 + doubled[1] * 15 + doubled[2]);
        if (found.colour != current && m_listed[current]) {
            const GridPoint& p = m_point[current];
            if (squared(p[0], doubled[0]) + squared(p[1], doubled[1]) + squared(p[2], doubled[2]) == found.distance)
                return current;
        }
        return found.colour;
    }

    // nearestDoubled() of the mean of two grid colours, `current` being the first.
    [[gnu::always_inline]] uint8_t nearestToMean(const GridColour& a, const GridColour& b, uint8_t current) const
    {
        const Found found = foundAt(a.place + b.place);
        // The current colour lies half the way from a to b off the mean on
        // each channel, so in doubled levels the whole way. Worked out
        // whether needed or not: a choice without branches (which the random
        // colours of a canvas would mispredict) is cheaper.
        const int dr = a.level[0] - b.level[0], dg = a.level[1] - b.level[1], db = a.level[2] - b.level[2];
        const bool tie = m_listed[current] & (dr * dr + dg * dg + db * db == found.distance);
        return tie ? current : found.colour;
    }

private:
    struct Found {
        int16_t distance; // four times the squared distance, at most 3 × 14²; -1: not searched yet
        uint8_t colour;
    };

    // What search() finds for the target at a place of the table, searched once.
    [[gnu::always_inline]] Found foundAt(int place) const
    {
        Found& found = m_found[size_t(place)];
        if (found.distance < 0)
            found = search({ place / 225, place / 15 % 15, place % 15 });
        return found;
    }

    // The nearest candidate to a target in doubled levels 0...14, the first in
    // the list among equals. Kept out of line: the lookups that need no search
    // are the many.
    [[gnu::noinline]] Found search(const std::array<int, 3>& doubled) const
    {
        // Level points in order of their distance from the target: the first
        // one held sets the distance, and the others at that distance only
        // compete for the earliest list position. The table's margins hold
        // no colour, so the steps need no bounds.
        int bestDistance = std::numeric_limits<int>::max();
        int bestPosition = none;
        const size_t parity = size_t((doubled[0] & 1) << 2 | (doubled[1] & 1) << 1 | (doubled[2] & 1));
        const int16_t* from = m_first.data() + cellOf(doubled[0] >> 1, doubled[1] >> 1, doubled[2] >> 1);
        for (const Step& step : stepsByDistance()[parity]) {
            if (step.distance > bestDistance)
                break;
            const int position = from[step.offset];
            if (position < bestPosition) {
                bestDistance = step.distance;
                bestPosition = position;
            }
        }
        if (bestPosition == none)
            return { -1, 0 };
        return { int16_t(bestDistance), m_colours[size_t(bestPosition)] };
    }

    // A step from a target to a level point, in doubled levels: even steps on
    // the channels where the target is even, odd ones where it is odd. As the
    // step from the level point at half the target (rounded down) to that
    // point in the table (`offset`), with its squared length.
    struct Step {
        int offset;
        int distance;
    };

    // For each parity of the target's three channels, every step that can
    // reach a level point (-14...14 on each channel, -15...15 from an odd
    // channel), nearest first.
    static const std::array<std::vector<Step>, 8>& stepsByDistance()
    {
        static const std::array<std::vector<Step>, 8> steps = [] {
            std::array<std::vector<Step>, 8> all;
            for (size_t parity = 0; parity < 8; ++parity) {
                auto& list = all[parity];
                const int pr = int(parity >> 2) & 1, pg = int(parity >> 1) & 1, pb = int(parity) & 1;
                for (int r = -14 - pr; r <= 14 + pr; r += 2)
                    for (int g = -14 - pg; g <= 14 + pg; g += 2)
                        for (int b = -14 - pb; b <= 14 + pb; b += 2)
                            list.push_back({ cellOf((r + pr) / 2, (g + pg) / 2, (b + pb) / 2) - cellOf(0, 0, 0),
                                r * r + g * g + b * b });
                std::ranges::stable_sort(list, {}, &Step::distance);
            }
            return all;
        }();
        return steps;
    }

    // The table of level points reaches 7 beyond the grid on each side:
    // every step from a target lands in it.
    static constexpr int margin = 7, side = 8 + 2 * margin;
    static constexpr int cellOf(int red, int green, int blue)
    {
        return ((red + margin) * side + green + margin) * side + blue + margin;
    }
    static int squared(int level, int doubledTarget)
    {
        const int d = level * 2 - doubledTarget;
        return d * d;
    }

    // Above every list position, and two equal bytes, for memset().
    static constexpr uint8_t noneByte = 0x7F;
    static constexpr int16_t none = noneByte * 0x101;
    // The first list position at each level point, `none` for none.
    std::array<int16_t, side * side * side> m_first;
    std::array<uint8_t, 256> m_colours {}; // the colour at each list position
    std::array<bool, 256> m_listed {};
    std::array<GridPoint, 256> m_point {};
    // What search() found for each target, 15 × 15 × 15 doubled levels.
    mutable std::array<Found, 15 * 15 * 15> m_found;
};

// Reads what the effects need from the document before anything is written.
class EffectReader {
public:
    EffectReader(const PixelDocument& document, const PaintSettings& settings)
        : m_document(document)
        , m_attributes(document.mode().usesAttributes())
    {
        const uint8_t foreground
            = m_attributes ? (settings.drawsPaper() ? settings.paper : settings.ink) : settings.index;
        m_ramp = settings.ramp(foreground, rampLimit(document.mode()));
        for (uint8_t c : m_ramp)
            m_inRamp[c] = true;
        if (document.mode().storesNibbles()) {
            for (size_t bank = 0; bank < 16; ++bank) {
                m_bankColours[bank].resize(16);
                std::iota(m_bankColours[bank].begin(), m_bankColours[bank].end(), uint8_t(bank * 16));
            }
        } else if (!m_attributes) {
            m_wholePalette.resize(std::min<size_t>(document.palette.size(), 256));
            std::iota(m_wholePalette.begin(), m_wholePalette.end(), uint8_t(0));
        }
        m_nibbles = document.mode().storesNibbles();
        m_plainIndices = !m_attributes && !m_nibbles;
        m_pixels = document.pixels().data();
        m_width = document.width();
        if (!m_attributes)
            for (size_t c = 0; c < 256; ++c) {
                const Levels l = levels(uint8_t(c));
                m_grid[c].onGrid = true;
                for (size_t k = 0; k < 3; ++k) {
                    m_grid[c].onGrid = m_grid[c].onGrid && l[k] >= 0 && l[k] <= 7 && l[k] == double(int(l[k]));
                    m_grid[c].level[k] = m_grid[c].onGrid ? int8_t(l[k]) : int8_t(0);
                }
                m_grid[c].place = NearestIndex::placeOf(m_grid[c].level);
            }
        // The ramp-limited lists, once for the whole stamp rather than per pixel.
        if (!m_ramp.empty()) {
            m_rampWholePalette = limitedToRamp(m_wholePalette);
            for (size_t bank = 0; bank < m_bankColours.size(); ++bank)
                m_rampBankColours[bank] = limitedToRamp(m_bankColours[bank]);
        }
        for (size_t c = 0; c < 256; ++c)
            m_grid[c].blendable = m_ramp.empty() || m_inRamp[m_attributes ? c & 7 : c];
    }

    bool attributes() const { return m_attributes; }
    // Whether blending may take a pixel of this colour index (as colourIndex()
    // gives it): there is no ramp, or its colour (the colour number in the
    // attribute modes) is on the ramp.
    bool blendable(uint8_t colour) const { return m_grid[colour].blendable; }

    // The pixel's value as the effects compare and write it: the ink bit in the
    // attribute modes, the colour index otherwise.
    uint8_t value(PixelPoint p) const
    {
        if (m_attributes)
            return m_document.pixels()[size_t(p.y * m_document.width() + p.x)];
        return colourIndex(p);
    }

    // The RGB levels of a document colour index (as colourIndex gives it).
    Levels levels(uint8_t index) const
    {
        if (!m_attributes)
            return index < m_document.palette.size() ? levelsOf(m_document.palette[index]) : Levels {};
        if (m_document.ulaPlus)
            return index < m_document.ulaPlus->size() ? levelsOf((*m_document.ulaPlus)[index]) : Levels {};
        return spectrumLevels(index & 7, (index & 8) != 0);
    }

    Levels levelsAt(PixelPoint p) const { return levels(m_document.colourIndex(p)); }

    // The colours a target may take: its palette bank in the nibble modes, the
    // whole palette otherwise.
    const std::vector<uint8_t>& candidates(PixelPoint p) const
    {
        if (!m_nibbles)
            return m_wholePalette;
        return m_bankColours[m_document.cellPaletteOffset(p.x, p.y) & 15];
    }

    // The candidates restricted to the ramp (in ramp order) when there is one.
    const std::vector<uint8_t>& rampCandidates(PixelPoint p) const
    {
        if (m_ramp.empty())
            return candidates(p);
        if (!m_nibbles)
            return m_rampWholePalette;
        return m_rampBankColours[m_document.cellPaletteOffset(p.x, p.y) & 15];
    }

    // The candidate nearest to `target`; the current colour (or else the first
    // candidate) wins ties.
    uint8_t nearest(const Levels& target, const std::vector<uint8_t>& colours, uint8_t current) const
    {
        if (colours.empty())
            return 0;
        if (const NearestIndex* index = indexFor(colours); index && index->answers(target))
            return index->nearest(target, current);
        uint8_t best = std::ranges::find(colours, current) != colours.end() ? current : colours.front();
        double bestDistance = squaredDistance(levels(best), target);
        for (uint8_t c : colours) {
            const double d = squaredDistance(levels(c), target);
            if (d < bestDistance - tieTolerance) {
                bestDistance = d;
                best = c;
            }
        }
        return best;
    }

    // Attribute modes: the ink bit that best renders `target` with the cell's
    // INK and PAPER, by ordered dithering along the line from PAPER to INK.
    uint8_t dithered(const Levels& target, PixelPoint p, uint8_t current) const
    {
        const uint8_t cell = m_document.attributes()[size_t(m_document.format.cellIndex(p))];
        const bool bright = (cell & 0x40) != 0;
        const Levels paper = spectrumLevels((cell >> 3) & 7, bright);
        const Levels ink = spectrumLevels(cell & 7, bright);
        const double span = squaredDistance(ink, paper);
        if (span == 0)
            return current;
        double t = 0;
        for (size_t c = 0; c < 3; ++c)
            t += (target[c] - paper[c]) * (ink[c] - paper[c]);
        t = std::clamp(t / span, 0.0, 1.0);
        const double threshold = (ditherMatrix[size_t(p.y & 3)][size_t(p.x & 3)] + 0.5) / 16.0;
        return threshold < t ? 1 : 0;
    }

    // The document's colour index of a pixel inside the canvas (colourIndex()).
    uint8_t colourIndex(PixelPoint p) const
    {
        if (m_plainIndices)
            return m_pixels[p.y * m_width + p.x];
        return m_document.colourIndex(p);
    }

    // The new value of a target pixel blended with its source pixel: the
    // rendering of the mean of their colours.
    uint8_t blended(uint8_t targetColour, uint8_t sourceColour, PixelPoint t, uint8_t current) const
    {
        if (!m_attributes && m_grid[targetColour].onGrid && m_grid[sourceColour].onGrid) {
            const std::vector<uint8_t>& colours = rampCandidates(t);
            if (colours.empty())
                return 0;
            if (const NearestIndex* index = indexFor(colours)) {
                const GridPoint& a = m_grid[targetColour].level;
                const GridPoint& b = m_grid[sourceColour].level;
                return index->nearestDoubled({ a[0] + b[0], a[1] + b[1], a[2] + b[2] }, current);
            }
        }
        const Levels a = levels(targetColour), b = levels(sourceColour);
        const Levels mean { (a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2 };
        static const std::vector<uint8_t> noCandidates;
        return rendered(mean, t, current, m_attributes ? noCandidates : rampCandidates(t));
    }

    // The modes whose pixel bytes are the colour indices, where every pixel
    // has the same candidates.
    bool plainIndices() const { return m_plainIndices; }

    // Blending in those modes: the new value of each pair's target that
    // blending changes (the pairs' targets lie on the canvas), in `writes`
    // (one slot a pair); returns their number.
    size_t blendIndices(std::span<const SymmetryPair> pairs, PixelWrite* writes) const
    {
        // The candidates' index, or null when there are none or they do not all lie on the grid.
        const std::vector<uint8_t>& colours = m_ramp.empty() ? m_wholePalette : m_rampWholePalette;
        const NearestIndex* index = colours.empty() ? nullptr : indexFor(colours);
        const auto width = uint64_t(m_width), height = uint64_t(m_document.height());
        // A slot is kept (the count moved on) only where the value changes,
        // without a branch on that.
        size_t count = 0;
        for (const SymmetryPair& pair : pairs) {
            const PixelPoint t = pair.target, s = pair.source;
            if (uint64_t(s.x) >= width || uint64_t(s.y) >= height)
                continue;
            const int64_t position = t.y * m_width + t.x;
            const uint8_t target = m_pixels[position], source = m_pixels[s.y * m_width + s.x];
            const GridColour& a = m_grid[target];
            const GridColour& b = m_grid[source];
            // Both tests on both colours at once, without a branch between them.
            if (!(a.blendable & b.blendable))
                continue;
            const uint8_t next = index && (a.onGrid & b.onGrid) ? index->nearestToMean(a, b, target)
                                                                : blended(target, source, t, target);
            writes[count] = { uint32_t(position), next };
            count += next != target;
        }
        return count;
    }

    // The new value for a mixed colour: nearest or dithered.
    uint8_t rendered(const Levels& target, PixelPoint p, uint8_t current, const std::vector<uint8_t>& colours) const
    {
        return m_attributes ? dithered(target, p, current) : nearest(target, colours, current);
    }

private:
    // The index of a candidate list, made on its first search: null when its
    // colours do not all lie on the 0...7 level grid.
    const NearestIndex* indexFor(const std::vector<uint8_t>& colours) const
    {
        if (m_lastList == &colours)
            return m_lastIndex;
        m_lastList = &colours;
        m_lastIndex = findOrMakeIndex(colours);
        return m_lastIndex;
    }

    const NearestIndex* findOrMakeIndex(const std::vector<uint8_t>& colours) const
    {
        for (const auto& [list, index] : m_indices)
            if (list == &colours)
                return index ? &*index : nullptr;
        // Made in place: an index is tens of kilobytes.
        std::optional<NearestIndex>& index = m_indices.emplace_back(&colours, std::nullopt).second;
        if (!m_attributes && std::ranges::all_of(colours, [&](uint8_t c) { return m_grid[c].onGrid; }))
            index.emplace(colours, m_grid);
        return index ? &*index : nullptr;
    }

    // The ramp's colours that are among `all`, in ramp order.
    std::vector<uint8_t> limitedToRamp(const std::vector<uint8_t>& all) const
    {
        std::array<bool, 256> listed {};
        for (uint8_t c : all)
            listed[c] = true;
        std::vector<uint8_t> result;
        if (all.empty())
            return result;
        result.reserve(m_ramp.size());
        for (uint8_t c : m_ramp)
            if (listed[c])
                result.push_back(c);
        return result;
    }

    const PixelDocument& m_document;
    bool m_attributes;
    std::vector<uint8_t> m_ramp;
    std::array<bool, 256> m_inRamp {};
    std::vector<uint8_t> m_wholePalette;
    std::array<std::vector<uint8_t>, 16> m_bankColours;
    std::vector<uint8_t> m_rampWholePalette;
    std::array<std::vector<uint8_t>, 16> m_rampBankColours;
    // Indices of the lists searched so far (a deque: their addresses stay put).
    mutable std::deque<std::pair<const std::vector<uint8_t>*, std::optional<NearestIndex>>> m_indices;
    mutable const std::vector<uint8_t>* m_lastList = nullptr;
    mutable const NearestIndex* m_lastIndex = nullptr;
    bool m_nibbles = false;
    // Modes whose pixel bytes are the colour indices: the bytes, for reading them directly.
    bool m_plainIndices = false;
    const uint8_t* m_pixels = nullptr;
    int64_t m_width = 0;
    // The whole levels of each colour index, where they lie on the 0...7 grid.
    std::array<GridColour, 256> m_grid {};
};

// Each footprint pixel of the stamp paired with the pixel under the previous
// stamp it takes its value from, symmetry copies included; targets inside the
// canvas only, each once (its first source kept).
// With a custom brush the footprint is its shape: its pixels inside its mask
// and not transparent, placed by its origin at the point and at the previous
// point; a brush that cannot paint this document gives none. The pairs are
// handed to take(std::span<const SymmetryPair>) a few at a time.
template <typename Take>
void visitFootprintPairs(
    const PixelDocument& document, PixelPoint point, PixelPoint previous, const PaintSettings& settings, Take take)
{
    const SymmetryCopier copier(settings.symmetry, document.format);
    const PixelRegion canvas { 0, 0, document.width(), document.height() };
    const SymmetryCopier::PairSink sink { &take, [](void* context, std::span<const SymmetryPair> pairs) {
                                             (*static_cast<Take*>(context))(pairs);
                                         } };
    if (settings.customBrush) {
        const PixelBrush& brush = *settings.customBrush;
        if (!brush.isValid() || !brush.isCompatible(document.mode()))
            return;
        std::vector<PixelPoint> shape;
        for (int64_t r = 0; r < brush.height; ++r)
            for (int64_t c = 0; c < brush.width; ++c)
                if (brush.includesPixel(c, r) && !brush.isTransparent(c, r))
                    shape.push_back({ c, r });
        copier.visitStampPairs(brush.origin(point), brush.origin(previous), shape, canvas, sink);
    } else {
        copier.visitStampPairs(point, previous, settings.footprint(), canvas, sink);
    }
}

// The new values of a stamp, at most one a pair: slots left uninitialised
// (they are written before they are read), grown as pairs come.
class PixelWrites {
public:
    explicit PixelWrites(size_t capacity)
        : m_slots(std::make_unique_for_overwrite<PixelWrite[]>(capacity))
        , m_capacity(capacity)
    {
    }

    // Room for `more` writes past the kept ones.
    PixelWrite* room(size_t more)
    {
        if (m_count + more > m_capacity) {
            m_capacity = std::max(m_capacity * 2, m_count + more);
            auto grown = std::make_unique_for_overwrite<PixelWrite[]>(m_capacity);
            std::copy_n(m_slots.get(), m_count, grown.get());
            m_slots = std::move(grown);
        }
        return m_slots.get() + m_count;
    }
    // Keeps `written` more writes, made in room().
    void keep(size_t written) { m_count += written; }
    std::span<const PixelWrite> kept() const { return { m_slots.get(), m_count }; }

private:
    std::unique_ptr<PixelWrite[]> m_slots;
    size_t m_capacity;
    size_t m_count = 0;
};

// The weighted mean of the levels around p: weight (2 - |dx|·a)(2 - |dy|) over
// rows -1...1 and columns -m...m (m = 2 for half-width pixels, so the kernel
// covers the same display area), pixels outside the canvas left out.
Levels smoothedLevels(const PixelDocument& document, const EffectReader& reader, PixelPoint p)
{
    const double aspect = document.format.pixelAspect();
    const int64_t reach = int64_t(std::round(1.0 / aspect));
    Levels sum {};
    double total = 0;
    for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dx = -reach; dx <= reach; ++dx) {
            const PixelPoint q { p.x + dx, p.y + dy };
            if (!document.contains(q))
                continue;
            const double weight = (2.0 - double(std::abs(dx)) * aspect) * (2.0 - double(std::abs(dy)));
            const Levels l = reader.levelsAt(q);
            for (size_t c = 0; c < 3; ++c)
                sum[c] += l[c] * weight;
            total += weight;
        }
    for (auto& s : sum)
        s /= total; // the target itself is inside, so total > 0
    return sum;
}

} // namespace

void applyPixelEffect(
    PixelDocument& document, PixelPoint point, const PaintSettings& settings, std::optional<PixelPoint> from)
{
    const BrushPaintMode mode = settings.paintMode;
    if (!mode.isPixelEffect())
        return;
    // The first stamp of a stroke has nothing to drag or mix.
    if (!from && mode != BrushPaintMode::smooth)
        return;

    const PixelPoint previous = from.value_or(point);
    const EffectReader reader(document, settings);
    const bool attributes = reader.attributes();

    // Room for the plain brush's pixels and their copies: enough unless hole fillers or custom brushes add more.
    PixelWrites writes(settings.footprint().size() * size_t(SymmetryCopier(settings.symmetry, document.format).copyCount()));
    const int64_t width = document.width();
    // The attribute modes dither between the cell's two colours instead.
    const std::vector<uint8_t> noCandidates;
    visitFootprintPairs(document, point, previous, settings, [&](std::span<const SymmetryPair> pairs) {
        PixelWrite* slots = writes.room(pairs.size());
        if (mode == BrushPaintMode::blend && reader.plainIndices()) {
            writes.keep(reader.blendIndices(pairs, slots));
            return;
        }
        size_t count = 0;
        for (const SymmetryPair& pair : pairs) {
            const PixelPoint t = pair.target, s = pair.source;
            const uint8_t current = reader.value(t);
            uint8_t next = current;
            switch (mode) {
            case BrushPaintMode::smear:
                if (!document.contains(s))
                    continue;
                next = reader.value(s);
                break;
            case BrushPaintMode::blend: {
                if (!document.contains(s))
                    continue;
                // Outside the attribute modes the value is the colour index.
                const uint8_t targetColour = attributes ? reader.colourIndex(t) : current;
                const uint8_t sourceColour = reader.colourIndex(s);
                if (!reader.blendable(targetColour) || !reader.blendable(sourceColour))
                    continue;
                next = reader.blended(targetColour, sourceColour, t, current);
                break;
            }
            case BrushPaintMode::smooth:
                // Ramps do not limit smoothing: every colour of the target's bank counts.
                next = reader.rendered(
                    smoothedLevels(document, reader, t), t, current, attributes ? noCandidates : reader.candidates(t));
                break;
            default: continue;
            }
            if (attributes) {
                // Under a one-sided write switch the other kind of pixel is protected.
                const bool mayBecomeInk = settings.writeInk || !settings.writePaper;
                const bool mayBecomePaper = settings.writePaper || !settings.writeInk;
                if ((next == 1 && !mayBecomeInk) || (next == 0 && !mayBecomePaper))
                    continue;
            }
            if (next != current)
                slots[count++] = { uint32_t(t.y * width + t.x), next };
        }
        writes.keep(count);
    });
    if (writes.kept().empty())
        return;

    const bool nibbles = document.mode().storesNibbles();
    uint8_t* pixels = document.frame().pixels.mutableData();
    for (const PixelWrite& w : writes.kept())
        pixels[w.position] = nibbles ? uint8_t(w.value & 15) : w.value;
}

} // namespace pixmoor
