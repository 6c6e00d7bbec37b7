#include "pictures/ColourReduction.hpp"

#include "pictures/ImageFitting.hpp"
#include "pictures/IndexedFrames.hpp"
#include "pictures/MedianCut.hpp"

#include <algorithm>
#include <bitset>

namespace pixmoor {

namespace {

using RGB = std::array<int32_t, 3>;

RGB rgbOf(const NextColour& colour)
{
    const auto bytes = colour.rgbBytes();
    return { bytes[0], bytes[1], bytes[2] };
}

int32_t distance(const SourceColour& p, const RGB& c)
{
    const int32_t dr = int32_t(p.red) - c[0], dg = int32_t(p.green) - c[1], db = int32_t(p.blue) - c[2];
    return dr * dr + dg * dg + db * db;
}

// The 16 colours the cell and hi-res reductions compare against: 205 for a
// plain primary, 255 for a BRIGHT one.
const std::vector<RGB>& fixedColours()
{
    static const std::vector<RGB> colours = [] {
        std::vector<RGB> result;
        for (uint8_t i = 0; i < 16; ++i) {
            const auto c = PixelDocument::spectrumFixedRGB(i);
            result.push_back({ c[0], c[1], c[2] });
        }
        return result;
    }();
    return colours;
}

// One frame's pixel bytes and, in modes with cells, its cell bytes.
struct FrameBytes {
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> cells;
};

// ---- Attribute cells ---------------------------------------------------------

// An INK and PAPER pair: colour numbers into the colour set, and the cell byte.
struct Candidate {
    uint8_t ink;
    uint8_t paper;
    uint8_t cell;
};

// The candidates a cell must price: a candidate whose two colours (in either
// order) equal an earlier one's costs the same and can never win, as the
// earlier candidate wins ties.
std::vector<Candidate> distinctCandidates(const std::vector<Candidate>& candidates, const std::vector<RGB>& colours)
{
    std::vector<Candidate> result;
    for (const Candidate& c : candidates) {
        const RGB& ink = colours[c.ink];
        const RGB& paper = colours[c.paper];
        const bool repeated = std::ranges::any_of(result, [&](const Candidate& e) {
            const RGB& i = colours[e.ink];
            const RGB& p = colours[e.paper];
            return (i == ink && p == paper) || (i == paper && p == ink);
        });
        if (!repeated)
            result.push_back(c);
    }
    return result;
}

// One cell's pixels as channel arrays, and a mask that is 0 for a
// transparent pixel (so its distance to every colour is 0) and all ones else.
template <size_t N> struct CellPixels {
    alignas(32) std::array<int32_t, N> red, green, blue, opaque;
};

// The distance of every pixel of the cell to every colour, colour by colour,
// and the cheapest candidate: the one whose colours leave the smallest sum of
// each pixel's distance to the nearer of the two (the earlier on equal cost).
// Written as plain loops over the N pixels, which the compiler turns into
// vector instructions, once for every processor and once with AVX2.
template <size_t N>
[[gnu::always_inline]] inline size_t cheapestCandidate(const CellPixels<N>& cell, const std::vector<RGB>& colours,
    const std::vector<Candidate>& candidates, int32_t* distances)
{
    for (size_t k = 0; k < colours.size(); ++k) {
        int32_t* row = distances + k * N;
        const int32_t r = colours[k][0], g = colours[k][1], b = colours[k][2];
        for (size_t p = 0; p < N; ++p) {
            const int32_t dr = cell.red[p] - r, dg = cell.green[p] - g, db = cell.blue[p] - b;
            row[p] = (dr * dr + dg * dg + db * db) & cell.opaque[p];
        }
    }
    size_t best = 0;
    int32_t bestCost = INT32_MAX;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const int32_t* ink = distances + candidates[i].ink * N;
        const int32_t* paper = distances + candidates[i].paper * N;
        int32_t cost = 0; // at most 64 × 3 × 255², well inside 32 bits
        for (size_t p = 0; p < N; ++p)
            cost += std::min(ink[p], paper[p]);
        if (cost < bestCost) {
            bestCost = cost;
            best = i;
            if (cost == 0)
                break; // nothing later can be strictly cheaper
        }
    }
    return best;
}

// The wider-vector version is chosen once, by a plain check of the processor
// on first use, not by an ifunc resolver: a resolver runs while the program is
// loaded, before a sanitizer's runtime is ready, and crashes it there.
template <size_t N>
using CheapestFunction
    = size_t (*)(const CellPixels<N>&, const std::vector<RGB>&, const std::vector<Candidate>&, int32_t*);

template <size_t N>
size_t cheapestNarrow(const CellPixels<N>& cell, const std::vector<RGB>& colours,
    const std::vector<Candidate>& candidates, int32_t* distances)
{
    return cheapestCandidate<N>(cell, colours, candidates, distances);
}

#if defined(__x86_64__) || defined(__i386__)
template <size_t N>
[[gnu::target("avx2")]] size_t cheapestWide(const CellPixels<N>& cell, const std::vector<RGB>& colours,
    const std::vector<Candidate>& candidates, int32_t* distances)
{
    return cheapestCandidate<N>(cell, colours, candidates, distances);
}

bool hasAvx2()
{
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
}

template <size_t N> CheapestFunction<N> cheapestFunction()
{
    return hasAvx2() ? &cheapestWide<N> : &cheapestNarrow<N>;
}
#else
template <size_t N> CheapestFunction<N> cheapestFunction()
{
    return &cheapestNarrow<N>;
}
#endif

// Chooses every cell's pair (N pixels a cell: 8 × 8 or 8 × 1); then each
// opaque pixel is INK (1) when strictly nearer the INK colour.
template <size_t N>
std::optional<FrameBytes> fitCells(const SourcePixels& pixels, const CanvasFormat& format,
    const std::vector<RGB>& colours, const std::vector<Candidate>& candidates, std::stop_token stop)
{
    const int64_t width = format.width, height = format.height;
    const int64_t cellWidth = format.mode.cellWidth(), cellHeight = format.mode.cellHeight();
    const int64_t columns = width / cellWidth;
    const std::vector<Candidate> priced = distinctCandidates(candidates, colours);

    FrameBytes out { std::vector<uint8_t>(size_t(width * height), 0),
        std::vector<uint8_t>(size_t(format.cellCount()), 0) };
    std::vector<int32_t> distances(colours.size() * N);
    CellPixels<N> cell;
    const CheapestFunction<N> cheapest = cheapestFunction<N>();
    for (int64_t cellY = 0; cellY < height; cellY += cellHeight) {
        if (stop.stop_requested())
            return std::nullopt;
        for (int64_t cellX = 0; cellX < width; cellX += cellWidth) {
            for (int64_t y = 0; y < cellHeight; ++y) {
                const SourceColour* line = pixels.row(cellY + y, width) + cellX;
                for (int64_t x = 0; x < cellWidth; ++x) {
                    const SourceColour& p = line[x];
                    const size_t i = size_t(y * cellWidth + x);
                    cell.red[i] = p.red;
                    cell.green[i] = p.green;
                    cell.blue[i] = p.blue;
                    cell.opaque[i] = p.transparent ? 0 : -1;
                }
            }
            const Candidate& best = priced[cheapest(cell, colours, priced, distances.data())];
            const int32_t* ink = distances.data() + best.ink * N;
            const int32_t* paper = distances.data() + best.paper * N;
            for (int64_t y = 0; y < cellHeight; ++y)
                for (int64_t x = 0; x < cellWidth; ++x) {
                    const size_t i = size_t(y * cellWidth + x);
                    if (cell.opaque[i] && ink[i] < paper[i])
                        out.pixels[size_t((cellY + y) * width + cellX + x)] = 1;
                }
            out.cells[size_t((cellY / cellHeight) * columns + cellX / cellWidth)] = best.cell;
        }
    }
    return out;
}

// The candidates in pricing order: group by group (BRIGHT off then on, or the
// four ULA+ CLUTs), INK by INK, PAPER by PAPER. A group's colours start at
// group × stride in the colour set, its PAPER colours `paperOffset` after its
// INK colours; the cell byte holds the group in its top two bits.
std::vector<Candidate> cellCandidates(uint8_t groups, uint8_t stride, uint8_t paperOffset)
{
    std::vector<Candidate> result;
    for (uint8_t group = 0; group < groups; ++group)
        for (uint8_t ink = 0; ink < 8; ++ink)
            for (uint8_t paper = 0; paper < 8; ++paper)
                result.push_back({ uint8_t(group * stride + ink), uint8_t(group * stride + paperOffset + paper),
                    uint8_t(group * 64 + paper * 8 + ink) });
    return result;
}

// ---- ULA+ cells --------------------------------------------------------------

// The one or two commonest colours of a cell's opaque pixels, in levels with
// blue moved onto the ULA+ blue levels (0, 3, 5, 7).
std::vector<NextColour> topColours(
    const SourcePixels& pixels, int64_t width, int64_t x0, int64_t y0, int64_t cellWidth, int64_t cellHeight)
{
    std::array<int64_t, 512> counts {};
    std::vector<int64_t> keys;
    for (int64_t y = y0; y < y0 + cellHeight; ++y) {
        const SourceColour* line = pixels.row(y, width);
        for (int64_t x = x0; x < x0 + cellWidth; ++x) {
            const SourceColour& p = line[x];
            if (p.transparent)
                continue;
            const NextColour c = PixelDocument::ulaPlusColour(
                NextColour(MedianCut::level(p.red), MedianCut::level(p.green), MedianCut::level(p.blue)));
            const int64_t key = MedianCut::key(c.red(), c.green(), c.blue());
            if (counts[size_t(key)]++ == 0)
                keys.push_back(key);
        }
    }
    std::ranges::sort(keys, [&](int64_t a, int64_t b) {
        return counts[size_t(a)] != counts[size_t(b)] ? counts[size_t(a)] > counts[size_t(b)] : a < b;
    });
    std::vector<NextColour> result;
    for (size_t i = 0; i < keys.size() && i < 2; ++i)
        result.push_back(NextColour(keys[i] >> 6, (keys[i] >> 3) & 7, keys[i] & 7));
    return result;
}

// The 64-entry ULA+ palette: four CLUTs of eight INK and eight PAPER colours,
// filled cell by cell, frame by frame, with each cell's commonest colours
// where they fit best.
class ULAPlusCluts {
public:
    void add(const SourcePixels& pixels, const CanvasFormat& format)
    {
        const int64_t cellWidth = format.mode.cellWidth(), cellHeight = format.mode.cellHeight();
        for (int64_t y = 0; y < format.height; y += cellHeight)
            for (int64_t x = 0; x < format.width; x += cellWidth)
                addCell(topColours(pixels, format.width, x, y, cellWidth, cellHeight));
    }

    std::vector<NextColour> palette() const
    {
        std::vector<NextColour> palette;
        for (Lists lists : m_cluts) {
            lists.ink.resize(8);
            lists.paper.resize(8);
            palette.insert(palette.end(), lists.ink.begin(), lists.ink.end());
            palette.insert(palette.end(), lists.paper.begin(), lists.paper.end());
        }
        return palette;
    }

private:
    struct Lists {
        std::vector<NextColour> ink, paper;
    };

    static int price(const std::vector<NextColour>& list, const NextColour& colour)
    {
        if (std::ranges::find(list, colour) != list.end())
            return 0;
        return list.size() < 8 ? 1 : 99;
    }

    void addCell(const std::vector<NextColour>& top)
    {
        if (top.empty())
            return;
        const bool two = top.size() == 2;
        int bestCost = 99;
        size_t bestClut = 0;
        bool swapped = false;
        for (size_t c = 0; c < 4; ++c) {
            const int asPaper = (two ? price(m_cluts[c].ink, top[1]) : 0) + price(m_cluts[c].paper, top[0]);
            if (asPaper <= 98 && asPaper < bestCost) {
                bestCost = asPaper;
                bestClut = c;
                swapped = false;
            }
            if (!two)
                continue;
            const int asInk = price(m_cluts[c].ink, top[0]) + price(m_cluts[c].paper, top[1]);
            if (asInk <= 98 && asInk < bestCost) {
                bestCost = asInk;
                bestClut = c;
                swapped = true;
            }
        }
        if (bestCost > 98)
            return;
        const NextColour& paper = swapped ? top[1] : top[0];
        Lists& lists = m_cluts[bestClut];
        if (two) {
            const NextColour& ink = swapped ? top[0] : top[1];
            if (std::ranges::find(lists.ink, ink) == lists.ink.end())
                lists.ink.push_back(ink);
        }
        if (std::ranges::find(lists.paper, paper) == lists.paper.end())
            lists.paper.push_back(paper);
    }

    std::array<Lists, 4> m_cluts;
};

// ---- Nearest palette colour --------------------------------------------------

// Finds the nearest of a list of (index, colour) pairs for any 8-bit colour:
// on equal distance the earlier pair wins. The colour space is cut into
// 32 × 32 × 32 boxes; the first look-up in a box lists, in list order, the
// pairs that can be nearest to some colour of the box (a pair whose closest
// approach to the box is farther than another pair's farthest point never
// wins there), and every look-up compares only those few colours.
class NearestIndex {
public:
    NearestIndex(std::vector<uint8_t> indices, const std::vector<NextColour>& colours)
        : m_indices(std::move(indices))
        , m_listAt(boxes, -1)
    {
        for (const NextColour& c : colours)
            m_colours.push_back(rgbOf(c));
    }

    bool empty() const { return m_colours.empty(); }

    uint8_t operator()(const SourceColour& p)
    {
        if (m_colours.empty())
            return 0;
        const size_t box = size_t(p.red >> 3) << 10 | size_t(p.green >> 3) << 5 | size_t(p.blue >> 3);
        if (m_listAt[box] < 0)
            fill(box);
        // The box's list: its length, then the pair numbers.
        const uint16_t* list = m_lists.data() + m_listAt[box] + 1;
        const size_t length = list[-1];
        size_t best = list[0];
        int32_t bestDistance = distance(p, m_colours[best]);
        for (size_t i = 1; i < length; ++i) {
            const int32_t d = distance(p, m_colours[list[i]]);
            if (d < bestDistance) {
                bestDistance = d;
                best = list[i];
            }
        }
        return m_indices[best];
    }

private:
    static constexpr size_t boxes = 32 * 32 * 32;

    void fill(size_t box)
    {
        const int32_t low[3] = { int32_t(box >> 10) * 8, int32_t((box >> 5) & 31) * 8, int32_t(box & 31) * 8 };
        m_closest.resize(m_colours.size());
        int32_t bound = INT32_MAX; // every colour of the box is at most this far from some pair
        for (size_t j = 0; j < m_colours.size(); ++j) {
            int32_t closest = 0, farthest = 0;
            for (size_t k = 0; k < 3; ++k) {
                const int32_t c = m_colours[j][k], lo = low[k], hi = low[k] + 7;
                const int32_t d = c < lo ? lo - c : c > hi ? c - hi : 0;
                const int32_t f = std::max(c - lo, hi - c);
                closest += d * d;
                farthest += f * f;
            }
            m_closest[j] = closest;
            bound = std::min(bound, farthest);
        }
        m_listAt[box] = int32_t(m_lists.size());
        m_lists.push_back(0);
        for (size_t j = 0; j < m_colours.size(); ++j)
            if (m_closest[j] <= bound)
                m_lists.push_back(uint16_t(j));
        m_lists[size_t(m_listAt[box])] = uint16_t(m_lists.size() - size_t(m_listAt[box]) - 1);
    }

    std::vector<uint8_t> m_indices;
    std::vector<RGB> m_colours;
    std::vector<int32_t> m_listAt; // where each box's list starts in m_lists, or -1 before its first look-up
    std::vector<uint16_t> m_lists;
    std::vector<int32_t> m_closest;
};

// ---- The quantisers ----------------------------------------------------------

std::optional<std::vector<FrameBytes>> quantiseNibbleBanks(
    const SourceImage& image, PixelDocument& document, std::stop_token stop)
{
    const CanvasFormat& format = document.format;
    const uint8_t fill = document.transparentValue.value_or(15);
    std::vector<uint8_t> usable;
    for (uint8_t v = 0; v < 16; ++v)
        if (v != fill)
            usable.push_back(v);

    using Keys = std::bitset<512>;
    const int64_t cellWidth = format.mode.cellWidth(), cellHeight = format.mode.cellHeight();
    const int64_t columns = format.width / cellWidth;
    const int64_t cellsPerFrame = format.cellCount();
    struct Cell {
        size_t frame;
        int64_t x0, y0;
        Keys keys;
    };
    std::vector<Cell> cells;
    cells.reserve(size_t(cellsPerFrame) * image.frames.size());
    for (size_t f = 0; f < image.frames.size(); ++f)
        for (int64_t y0 = 0; y0 < format.height; y0 += cellHeight)
            for (int64_t x0 = 0; x0 < format.width; x0 += cellWidth) {
                Cell cell { f, x0, y0, {} };
                for (int64_t y = y0; y < y0 + cellHeight; ++y) {
                    const SourceColour* line = image.frames[f].pixels.row(y, format.width);
                    for (int64_t x = x0; x < x0 + cellWidth; ++x)
                        if (!line[x].transparent)
                            cell.keys.set(size_t(MedianCut::key(line[x])));
                }
                cells.push_back(cell);
            }
    if (stop.stop_requested())
        return std::nullopt;

    std::vector<size_t> order(cells.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::ranges::stable_sort(order, std::greater<>(), [&](size_t i) { return cells[i].keys.count(); });

    std::vector<Keys> banks;
    std::vector<uint8_t> bankOf(cells.size(), 0);
    for (size_t i : order) {
        const Keys& keys = cells[i].keys;
        std::optional<size_t> chosen;
        size_t bestGrowth = SIZE_MAX;
        for (size_t b = 0; b < banks.size(); ++b) {
            const size_t merged = (banks[b] | keys).count();
            if (merged <= 15 && merged - banks[b].count() < bestGrowth) {
                bestGrowth = merged - banks[b].count();
                chosen = b;
            }
        }
        if (!chosen && banks.size() < 16) {
            banks.emplace_back();
            chosen = banks.size() - 1;
        }
        if (!chosen) {
            size_t smallest = SIZE_MAX;
            for (size_t b = 0; b < banks.size(); ++b) {
                const size_t merged = (banks[b] | keys).count();
                if (merged < smallest) {
                    smallest = merged;
                    chosen = b;
                }
            }
        }
        banks[*chosen] |= keys;
        bankOf[i] = uint8_t(*chosen);
    }

    // Each bank's colours from the pixels of its cells.
    std::vector<MedianCut::Histogram> histograms(banks.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        for (int64_t y = cell.y0; y < cell.y0 + cellHeight; ++y)
            histograms[bankOf[i]].add(
                std::span(image.frames[cell.frame].pixels.row(y, format.width) + cell.x0, size_t(cellWidth)));
    }
    std::vector<NearestIndex> nearest;
    for (size_t b = 0; b < banks.size(); ++b) {
        std::vector<NextColour> colours = MedianCut::palette(histograms[b], 15);
        for (size_t l = 0; l < colours.size(); ++l)
            if (b * 16 + usable[l] < document.palette.size())
                document.palette[b * 16 + usable[l]] = colours[l];
        nearest.emplace_back(std::vector<uint8_t>(usable.begin(), usable.begin() + int64_t(colours.size())), colours);
    }

    std::vector<FrameBytes> frames(image.frames.size());
    for (FrameBytes& frame : frames)
        frame = { std::vector<uint8_t>(size_t(format.width * format.height), fill),
            std::vector<uint8_t>(size_t(cellsPerFrame), 0) };
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        FrameBytes& out = frames[cell.frame];
        NearestIndex& bank = nearest[bankOf[i]];
        out.cells[size_t((cell.y0 / cellHeight) * columns + cell.x0 / cellWidth)] = bankOf[i];
        for (int64_t y = cell.y0; y < cell.y0 + cellHeight; ++y) {
            const SourceColour* line = image.frames[cell.frame].pixels.row(y, format.width);
            for (int64_t x = cell.x0; x < cell.x0 + cellWidth; ++x) {
                const SourceColour& p = line[x];
                if (!p.transparent && !bank.empty())
                    out.pixels[size_t(y * format.width + x)] = bank(p);
            }
        }
    }
    return frames;
}

} // namespace

// What the reduction gathers of the frames as they arrive, and the frames it
// holds until it can make them.
struct FrameReduction::State {
    enum class Kind : uint8_t { cells, ulaPlusCells, hiRes, medianCut, banks };

    CanvasFormat format;
    Kind kind;
    PixelDocument document;
    size_t count = 0; // frames added
    bool delayed = false; // a frame's delay was set
    std::vector<FrameBytes> made; // frames reduced
    IndexedFrames held; // frames waiting for what every frame gives: hiRes, medianCut, ulaPlusCells
    std::vector<SourceImage::Frame> whole; // banks
    // Cells
    std::vector<RGB> colours = fixedColours();
    std::vector<Candidate> candidates = cellCandidates(2, 8, 0); // plain, then BRIGHT
    ULAPlusCluts cluts;
    // Hi-res: the cost of each ink (and its complementary paper) over every opaque pixel.
    std::array<int64_t, 8> costs {};
    // Median cut
    MedianCut::Histogram histogram;
    bool anyTransparent = false;

    State(const CanvasFormat& format, bool ulaPlus)
        : format(format)
        , kind(kindOf(format.mode, ulaPlus))
        , document(PixelDocument::blank(format.mode, format.width, format.height, format.halfWidth))
        , held(format.width, format.height)
    {
    }

    static Kind kindOf(TargetMode mode, bool ulaPlus)
    {
        switch (mode) {
        case TargetMode::spectrum:
        case TargetMode::timexHiColour: return ulaPlus ? Kind::ulaPlusCells : Kind::cells;
        case TargetMode::timexHiRes: return Kind::hiRes;
        case TargetMode::sprites4:
        case TargetMode::tiles4: return Kind::banks;
        default: return Kind::medianCut;
        }
    }

    std::optional<FrameBytes> cellsOf(const SourcePixels& pixels, std::stop_token stop) const
    {
        return document.mode() == TargetMode::spectrum ? fitCells<64>(pixels, format, colours, candidates, stop)
                                                       : fitCells<8>(pixels, format, colours, candidates, stop);
    }
};

FrameReduction::FrameReduction(const CanvasFormat& format, bool ulaPlus)
    : m_state(std::make_unique<State>(format, ulaPlus))
{
}

FrameReduction::~FrameReduction() = default;
FrameReduction::FrameReduction(FrameReduction&&) noexcept = default;
FrameReduction& FrameReduction::operator=(FrameReduction&&) noexcept = default;

bool FrameReduction::add(const SourceImage::Frame& frame, std::stop_token stop)
{
    State& s = *m_state;
    if (stop.stop_requested())
        return false;
    if (!s.delayed && frame.delay) {
        s.document.setFrameDelay(*frame.delay);
        s.delayed = true;
    }
    ++s.count;
    switch (s.kind) {
    case State::Kind::cells: {
        auto bytes = s.cellsOf(frame.pixels, stop);
        if (!bytes)
            return false;
        s.made.push_back(std::move(*bytes));
        return true;
    }
    case State::Kind::ulaPlusCells:
        s.cluts.add(frame.pixels, s.format);
        s.held.add(frame.pixels);
        return true;
    case State::Kind::hiRes: {
        const auto& colours = fixedColours();
        frame.pixels.forEachRun([&](std::span<const SourceColour> run) {
            for (const SourceColour& p : run) {
                if (p.transparent)
                    continue;
                std::array<int32_t, 8> d;
                for (size_t k = 0; k < 8; ++k)
                    d[k] = distance(p, colours[k]);
                for (size_t k = 0; k < 8; ++k)
                    s.costs[k] += std::min(d[k], d[7 - k]);
            }
        });
        s.held.add(frame.pixels);
        return true;
    }
    case State::Kind::medianCut:
        frame.pixels.forEachRun([&](std::span<const SourceColour> run) {
            s.anyTransparent = s.anyTransparent || std::ranges::any_of(run, &SourceColour::transparent);
            s.histogram.add(run);
        });
        s.held.add(frame.pixels);
        return true;
    case State::Kind::banks: s.whole.push_back(frame); return true;
    }
    return true;
}

std::optional<PixelDocument> FrameReduction::document(std::stop_token stop) &&
{
    State& s = *m_state;
    PixelDocument& document = s.document;
    if (s.count == 0)
        return std::move(document);
    std::vector<FrameBytes>& frames = s.made;
    // Maps each waiting frame to its indices, beside the frame made before
    // it, and lets it go; false once stopped.
    auto mapHeld = [&](const auto& byColour) {
        for (size_t i = 0; i < s.held.size(); ++i) {
            if (stop.stop_requested())
                return false;
            auto pixels = s.held.mapped(i, byColour, frames.empty() ? nullptr : &frames.back().pixels);
            s.held.release(i);
            frames.push_back({ std::move(pixels), {} });
        }
        return true;
    };
    switch (s.kind) {
    case State::Kind::cells: break;
    case State::Kind::ulaPlusCells: {
        document.setULAPlus(s.cluts.palette());
        s.colours.clear();
        for (const NextColour& c : *document.ulaPlus)
            s.colours.push_back(rgbOf(c));
        s.candidates = cellCandidates(4, 16, 8); // CLUTs 0 to 3
        for (size_t i = 0; i < s.held.size(); ++i) {
            auto bytes = s.cellsOf(s.held.pixels(i), stop);
            if (!bytes)
                return std::nullopt;
            s.held.release(i);
            frames.push_back(std::move(*bytes));
        }
        break;
    }
    case State::Kind::hiRes: {
        const auto& colours = fixedColours();
        const uint8_t ink = uint8_t(std::ranges::min_element(s.costs) - s.costs.begin());
        document.setHiResInk(ink);
        auto byColour = [&](const SourceColour& p) {
            return uint8_t(!p.transparent && distance(p, colours[ink]) < distance(p, colours[7 - ink]) ? 1 : 0);
        };
        if (!mapHeld(byColour))
            return std::nullopt;
        break;
    }
    case State::Kind::medianCut: {
        const TargetMode mode = document.mode();
        const int64_t size = mode == TargetMode::next640 || mode == TargetMode::loRes16 ? 16 : 256;
        std::optional<uint8_t> slot = document.transparentValue;
        if (!slot && s.anyTransparent) {
            slot = uint8_t(size - 1);
            document.setTransparentIndex(slot);
        }
        std::vector<uint8_t> usable;
        for (int64_t i = 0; i < size; ++i)
            if (!slot || i != *slot)
                usable.push_back(uint8_t(i));
        std::vector<NextColour> colours = MedianCut::palette(s.histogram, int64_t(usable.size()));
        colours.resize(std::min(colours.size(), usable.size()));
        for (size_t j = 0; j < colours.size(); ++j)
            if (usable[j] < document.palette.size())
                document.palette[usable[j]] = colours[j];
        usable.resize(colours.size());
        NearestIndex nearest(usable, colours);
        const uint8_t clear = slot.value_or(0);
        auto byColour = [&](const SourceColour& p) { return p.transparent ? clear : nearest(p); };
        if (!mapHeld(byColour))
            return std::nullopt;
        break;
    }
    case State::Kind::banks: {
        const SourceImage image { s.format.width, s.format.height, std::move(s.whole) };
        auto reduced = quantiseNibbleBanks(image, document, stop);
        if (!reduced)
            return std::nullopt;
        frames = std::move(*reduced);
        break;
    }
    }

    Asset& asset = document.asset();
    const Frame blank = asset.frames.front();
    asset.frames.clear();
    for (FrameBytes& bytes : frames) {
        Frame frame = blank;
        frame.pixels = SharedBytes(std::move(bytes.pixels));
        if (!bytes.cells.empty())
            frame.attributes = SharedBytes(std::move(bytes.cells));
        asset.frames.push_back(std::move(frame));
    }
    frames.clear();
    asset.currentFrame = 0;
    return std::move(document);
}

std::optional<PixelDocument> importedDocument(
    const SourceImage& picture, const CanvasFormat& format, bool ulaPlus, std::stop_token stop)
{
    if (picture.frames.empty())
        return PixelDocument::blank(format.mode, format.width, format.height, format.halfWidth);
    std::optional<FrameFitting> placed;
    if (picture.width != format.width || picture.height != format.height)
        placed.emplace(picture.width, picture.height, format, ImagePlacement::actualSize, ImageScaling::nearest);
    FrameReduction reduction(format, ulaPlus);
    for (const SourceImage::Frame& frame : picture.frames) {
        if (placed) {
            auto fittedFrame = placed->next(frame, stop);
            if (!fittedFrame || !reduction.add(*fittedFrame, stop))
                return std::nullopt;
        } else if (!reduction.add(frame, stop)) {
            return std::nullopt;
        }
    }
    return std::move(reduction).document(stop);
}

} // namespace pixmoor
