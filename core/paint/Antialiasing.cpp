// Antialiased painting: which actions antialias, stroke and stamp coverage,
// and the colours partly covered pixels take.
#include "paint/Antialiasing.hpp"

#include "paint/Fill.hpp"
#include "paint/FillSettings.hpp"
#include "paint/KeyTable.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Painting.hpp"
#include "paint/PerspectiveProjection.hpp"
#include "paint/PixelBrush.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace pixmoor {

namespace {

bool hasFreeIndices(TargetMode mode)
{
    return mode != TargetMode::spectrum && mode != TargetMode::timexHiColour && mode != TargetMode::timexHiRes;
}

// sprites4 and tiles4: the cell byte is the pixel's palette bank.
bool writesBanks(TargetMode mode)
{
    return mode == TargetMode::sprites4 || mode == TargetMode::tiles4;
}

// The palette as seen by partly covered pixels: each entry's levels, the
// colours of each palette bank (worked out once per bank for a call), and the
// nearest-colour rule.
class BankColours {
public:
    explicit BankColours(const PixelDocument& document)
        : m_document(document)
    {
    }

    // A palette entry's levels (0...7 each); 0 for an index past the palette.
    std::array<double, 3> channels(uint8_t index) const
    {
        if (index >= m_document.palette.size())
            return { 0, 0, 0 };
        const NextColour& c = m_document.palette[index];
        return { double(c.red()), double(c.green()), double(c.blue()) };
    }

    // The bank's 16 colours in the 4-bit modes, the whole palette otherwise.
    const std::vector<uint8_t>& colours(uint8_t bank)
    {
        auto [entry, added] = m_banks.try_emplace(bank);
        if (added) {
            if (m_document.format.mode.storesNibbles()) {
                for (int i = 0; i < 16; ++i)
                    entry->second.push_back(uint8_t(bank * 16 + i));
            } else {
                const size_t count = std::min<size_t>(m_document.palette.size(), 256);
                for (size_t i = 0; i < count; ++i)
                    entry->second.push_back(uint8_t(i));
            }
        }
        return entry->second;
    }

    // The candidate nearest to `target`, starting from `old` when it is a
    // candidate (else the first); a later candidate wins only when nearer by
    // more than 1e-9, so ties keep the earlier choice. `old` without candidates.
    uint8_t nearest(const std::vector<uint8_t>& candidates, uint8_t old, const std::array<double, 3>& target) const
    {
        auto distance = [&](uint8_t candidate) {
            const std::array<double, 3> ch = channels(candidate);
            double sum = 0;
            for (size_t i = 0; i < 3; ++i)
                sum += (ch[i] - target[i]) * (ch[i] - target[i]);
            return sum;
        };
        uint8_t best = old;
        if (!candidates.empty() && std::ranges::find(candidates, old) == candidates.end())
            best = candidates.front();
        double nearestDistance = distance(best);
        for (uint8_t candidate : candidates) {
            const double d2 = distance(candidate);
            if (d2 < nearestDistance - 1e-9) {
                best = candidate;
                nearestDistance = d2;
            }
        }
        return best;
    }

    // c × `levels` + (1 − c) × the levels of `old`.
    std::array<double, 3> blend(const std::array<double, 3>& levels, uint8_t old, double c) const
    {
        const std::array<double, 3> under = channels(old);
        std::array<double, 3> target {};
        for (size_t i = 0; i < 3; ++i)
            target[i] = c * levels[i] + (1 - c) * under[i];
        return target;
    }

private:
    const PixelDocument& m_document;
    std::map<uint8_t, std::vector<uint8_t>> m_banks;
};

// The colour choice for partly covered pixels, with the three memo tables of
// one painting call: bank → bank colours, (colour, bank) → candidates, and
// (colour, old colour, bank, coverage level) → result.
class CoveredColours {
public:
    CoveredColours(const PixelDocument& document, const PaintSettings& settings)
        : m_document(document)
        , m_settings(settings)
        , m_palette(document)
    {
    }

    // The colour painted for `colour` at `p` with coverage c, against the
    // pixel's colour now.
    uint8_t choose(uint8_t colour, PixelPoint p, double c)
    {
        if (c >= 1)
            return colour;
        const PixelDocument& d = m_document;
        const uint8_t old = d.colourIndex(p);
        const uint8_t bank = d.format.mode.storesNibbles() ? uint8_t(d.cellPaletteOffset(p.x, p.y) & 15) : 0;
        const int64_t level = int64_t(std::round(c * 64));
        // The key packs colour, old colour, bank and level (0 ... 64) into 31 bits.
        const uint32_t key = uint32_t(colour) << 23 | uint32_t(old) << 15 | uint32_t(bank) << 7 | uint32_t(level);
        Result& slot = m_results[(key * 0x9E3779B1u) >> (32 - resultBits)];
        if (slot.key == key)
            return slot.colour;
        if (const auto found = m_moreResults.find(key); found != m_moreResults.end()) {
            slot = { key, found->second };
            return found->second;
        }
        const uint8_t best
            = m_palette.nearest(candidatesFor(colour, bank), old, m_palette.blend(m_palette.channels(colour), old, c));
        m_moreResults.emplace(key, best);
        slot = { key, best };
        return best;
    }

private:
    // The colour's ramp within the bank, else the whole bank.
    const std::vector<uint8_t>& candidatesFor(uint8_t colour, uint8_t bank)
    {
        auto [entry, added] = m_candidates.try_emplace({ colour, bank });
        if (added) {
            const std::vector<uint8_t>& inBank = m_palette.colours(bank);
            for (uint8_t c : m_settings.ramp(colour, m_document.format.mode.colourCount()))
                if (std::ranges::find(inBank, c) != inBank.end())
                    entry->second.push_back(c);
            if (entry->second.empty())
                entry->second = inBank;
        }
        return entry->second;
    }

    const PixelDocument& m_document;
    const PaintSettings& m_settings;
    BankColours m_palette;
    std::map<std::pair<uint8_t, uint8_t>, std::vector<uint8_t>> m_candidates;
    // The results: the last one in each slot of a small table, all of them
    // in the map (looked up only when the slot holds another key).
    static constexpr int resultBits = 10;
    struct Result {
        uint32_t key = UINT32_MAX;
        uint8_t colour = 0;
    };
    std::array<Result, size_t(1) << resultBits> m_results {};
    std::unordered_map<uint32_t, uint8_t> m_moreResults;
};

// Whether the pixel shows transparency: its stored byte is the document's
// transparent value, or its colour the transparent index.
bool showsTransparency(const PixelDocument& d, PixelPoint p, uint8_t stored)
{
    return (d.transparentValue && *d.transparentValue == stored)
        || (d.transparentIndex && *d.transparentIndex == d.colourIndex(p));
}

// The symmetry copies of a point as SymmetrySettings::pixels() lists them
// (the copier leaves repeats in; a partly covered pixel must not blend twice).
void uniqueCopies(const SymmetryCopier& copier, PixelPoint p, std::vector<PixelPoint>& out)
{
    out.clear();
    copier.appendPixels(p, out);
    size_t kept = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::find(out.begin(), out.begin() + kept, out[i]) == out.begin() + kept)
            out[kept++] = out[i];
    out.resize(kept);
}

// Paints colour `colour` at coverage c (0 < c ≤ 1) into pixel p, by the rules
// the stroke and the fill share. `pixels` and `cells` are the frame's buffers.
void paintPartly(PixelDocument& d, PixelPoint p, uint8_t colour, double c, const PaintSettings& settings,
    CoveredColours& colours, uint8_t* pixels, uint8_t* cells)
{
    const size_t at = size_t(p.y * d.format.width + p.x);
    if (writesBanks(d.format.mode)) {
        if (settings.writePaper)
            cells[size_t(d.format.cellIndex(p))] = uint8_t(colour >> 4);
        if (!settings.writeInk)
            return;
    }
    if (c < 1 && showsTransparency(d, p, pixels[at])) {
        if (c >= 0.5)
            pixels[at] = d.storedColourIndex(colour);
        return;
    }
    pixels[at] = d.storedColourIndex(colours.choose(colour, p, c));
}

// The frame's buffers, detached once; null when the frame does not match its format.
std::pair<uint8_t*, uint8_t*> frameBuffers(PixelDocument& d)
{
    Frame& frame = d.frame();
    if (frame.pixels.size() != size_t(d.format.width * d.format.height))
        return { nullptr, nullptr };
    uint8_t* cells = nullptr;
    if (writesBanks(d.format.mode)) {
        if (frame.attributes.size() < size_t(d.format.cellCount()))
            return { nullptr, nullptr };
        cells = frame.attributes.mutableData();
    }
    return { frame.pixels.mutableData(), cells };
}

// Whether both documents' frames hold the pixels of one canvas size.
bool framesMatch(const PixelDocument& document, const PixelDocument& baseline)
{
    const int64_t width = document.format.width, height = document.format.height;
    return baseline.format.width == width && baseline.format.height == height
        && baseline.frame().pixels.size() == size_t(width * height)
        && document.frame().pixels.size() == size_t(width * height);
}

} // namespace

bool antialiases(const PixelDocument& document, const PaintSettings& settings)
{
    const BrushPaintMode mode = settings.paintMode;
    return antialiasesFill(document, settings)
        && (mode == BrushPaintMode::matte || mode == BrushPaintMode::colour || mode == BrushPaintMode::opaque);
}

bool antialiasesStroke(const PixelDocument& document, const PaintSettings& settings)
{
    return antialiases(document, settings) && !settings.customBrush;
}

bool antialiasesFill(const PixelDocument& document, const PaintSettings& settings)
{
    return settings.antialias != AntialiasLevel::none && hasFreeIndices(document.format.mode) && !settings.erasing;
}

CoverageMask strokeCoverage(
    std::span<const PixelPoint> points, bool closed, const PaintSettings& settings, std::optional<PixelRegion> bounds)
{
    CoverageMask mask(settings.antialias);
    if (bounds)
        mask.clip(*bounds);
    if (points.empty())
        return mask;
    if (points.size() == 1) {
        mask.addStroke(points.front(), points.front(), settings.brushSize, settings.roundBrush);
        return mask;
    }
    for (size_t i = 1; i < points.size(); ++i)
        mask.addStroke(points[i - 1], points[i], settings.brushSize, settings.roundBrush);
    if (closed)
        mask.addStroke(points.back(), points.front(), settings.brushSize, settings.roundBrush);
    return mask;
}

CoverageMask stampCoverage(
    std::span<const PixelPoint> points, const PaintSettings& settings, std::optional<PixelRegion> bounds)
{
    CoverageMask mask(settings.antialias);
    if (bounds)
        mask.clip(*bounds);
    for (const PixelPoint& p : points)
        mask.addStroke(p, p, settings.brushSize, settings.roundBrush);
    return mask;
}

PixelRegion coverageBounds(const PixelDocument& document, const PaintSettings& settings)
{
    const int64_t width = document.format.width, height = document.format.height;
    const PixelRegion canvas { 0, 0, width, height };
    if (settings.symmetry.mode == SymmetryMode::off)
        return canvas;
    const auto [cx, cy] = settings.symmetry.centre(document.format);
    // Centres are held near the canvas; one that is not paints no copies.
    constexpr double near = double(int64_t(1) << 22);
    if (!(std::abs(cx) < near && std::abs(cy) < near))
        return canvas;
    const double reach = std::hypot(std::max(std::abs(cx), std::abs(double(width) - cx)),
                             std::max(std::abs(cy), std::abs(double(height) - cy)))
        + 2;
    const int64_t left = std::min<int64_t>(0, int64_t(std::floor(cx - reach)));
    const int64_t top = std::min<int64_t>(0, int64_t(std::floor(cy - reach)));
    const int64_t right = std::max<int64_t>(width, int64_t(std::ceil(cx + reach)));
    const int64_t bottom = std::max<int64_t>(height, int64_t(std::ceil(cy + reach)));
    return { left, top, right - left, bottom - top };
}

void paintCovered(PixelDocument& document, std::span<const CoveredPixel> pixels, const PaintSettings& settings)
{
    const bool mirrored = settings.symmetry.mode != SymmetryMode::off;
    const SymmetryCopier copier(settings.symmetry, document.format);
    CoveredColours colours(document, settings);
    std::vector<PixelPoint> copies;
    uint8_t* frame = nullptr;
    uint8_t* cells = nullptr;
    // False when the frame does not match its format: nothing can be painted.
    auto paintAt = [&](PixelPoint p, uint8_t index, double c) {
        if (!document.contains(p))
            return true;
        if (!frame) {
            std::tie(frame, cells) = frameBuffers(document);
            if (!frame)
                return false;
        }
        paintPartly(document, p, index, c, settings, colours, frame, cells);
        return true;
    };
    for (const CoveredPixel& entry : pixels) {
        if (!(entry.coverage > 0) || isFarFromCanvas(entry.point))
            continue;
        const double c = std::min(entry.coverage, 1.0);
        if (!mirrored) {
            if (!paintAt(entry.point, entry.index, c))
                return;
            continue;
        }
        uniqueCopies(copier, entry.point, copies);
        for (const PixelPoint& p : copies)
            if (!paintAt(p, entry.index, c))
                return;
    }
}

bool paintsCoveredPixelsApart(const PixelDocument& document, const PaintSettings& settings)
{
    return settings.symmetry.mode == SymmetryMode::off && !(writesBanks(document.format.mode) && settings.writePaper);
}

bool repaintCovered(PixelDocument& document, const PixelDocument& baseline, std::span<const CoveredPixel> pixels,
    const PaintSettings& settings)
{
    const int64_t width = document.format.width;
    if (!framesMatch(document, baseline))
        return false;
    if (pixels.empty())
        return true;
    const auto [frame, cells] = frameBuffers(document);
    if (!frame)
        return false;
    const uint8_t* before = baseline.frame().pixels.data();
    CoveredColours colours(document, settings);
    for (const CoveredPixel& entry : pixels) {
        const PixelPoint p = entry.point;
        if (isFarFromCanvas(p) || !document.contains(p))
            continue;
        const size_t at = size_t(p.y * width + p.x);
        frame[at] = before[at];
        if (entry.coverage > 0)
            paintPartly(document, p, entry.index, std::min(entry.coverage, 1.0), settings, colours, frame, cells);
    }
    return true;
}

namespace {

// A canvas pixel's place in the order of copiedPixels(): tile row, tile
// column, then the pixel's row and column within the tile (canvas
// coordinates are below 2^20).
uint64_t tileOrder(PixelPoint p)
{
    static_assert(coveredTileSide == 16);
    return uint64_t(p.y >> 4) << 40 | uint64_t(p.x >> 4) << 8 | uint64_t(p.y & 15) << 4 | uint64_t(p.x & 15);
}

// The canvas pixels that are a symmetry copy (the pixel itself included) of
// one of the given pixels, by tiles (rows of tiles, then columns), within a
// tile by rows, then columns; each once.
std::vector<PixelPoint> copiedPixels(
    std::span<const CoveredPixel> pixels, const SymmetryCopier& copier, const CanvasFormat& format)
{
    const PixelRegion canvas { 0, 0, format.width, format.height };
    std::vector<PixelPoint> copies;
    std::vector<uint64_t> keys;
    for (const CoveredPixel& entry : pixels) {
        if (isFarFromCanvas(entry.point))
            continue;
        copies.clear();
        copier.appendPixels(entry.point, copies);
        for (const PixelPoint& p : copies)
            if (canvas.contains(p))
                keys.push_back(tileOrder(p));
    }
    std::ranges::sort(keys);
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<PixelPoint> result;
    result.reserve(keys.size());
    for (const uint64_t key : keys)
        result.push_back({ int64_t((key >> 8 & 0xFFFFFFFF) << 4 | (key & 15)), int64_t((key >> 40) << 4 | (key >> 4 & 15)) });
    return result;
}

// repaintCoveredCopies() where the stroke writes palette banks into cells: the
// given canvas pixels (ordered as copiedPixels() gives them) are repainted
// tile by tile, each whole tile with its cells, since a cell's byte follows
// from every pixel of it. `pixels` and `cells` are the document's frame buffers.
void repaintTiles(PixelDocument& document, const PixelDocument& baseline, const CoverageMask& mask, uint8_t index,
    std::span<const PixelPoint> targets, const PaintSettings& settings, const SymmetryCopier& copier,
    uint8_t* pixels, uint8_t* cells)
{
    const CanvasFormat& format = document.format;
    const int64_t width = format.width, height = format.height;
    const Frame& from = baseline.frame();
    const int64_t copyCount = copier.copyCount();
    CoveredColours colours(document, settings);
    const double sampleCount = double(mask.offsets().size());
    static_assert(coveredTileSide == 16);
    // One write of an entry into a pixel of the tile.
    struct Write {
        PixelPoint source;
        uint16_t bits;
        uint8_t slot; // the pixel: (y - top) × 16 + (x - left)
    };
    std::vector<Write> writes, bySlot;
    const PixelRegion canvas { 0, 0, width, height };
    for (size_t begin = 0; begin < targets.size();) {
        const PixelPoint first = targets[begin];
        if (!canvas.contains(first)) {
            ++begin;
            continue;
        }
        const int64_t left = first.x / coveredTileSide * coveredTileSide;
        const int64_t top = first.y / coveredTileSide * coveredTileSide;
        const PixelRegion tile { left, top, std::min(coveredTileSide, width - left),
            std::min(coveredTileSide, height - top) };
        while (begin < targets.size() && tile.contains(targets[begin]))
            ++begin;
        for (int64_t y = tile.y; y < tile.y + tile.height; y += format.mode.cellHeight())
            for (int64_t x = tile.x; x < tile.x + tile.width; x += format.mode.cellWidth()) {
                const size_t cell = size_t(format.cellIndex({ x, y }));
                cells[cell] = from.attributes.data()[cell];
            }
        for (int64_t y = tile.y; y < tile.y + tile.height; ++y) {
            const size_t at = size_t(y * width + tile.x);
            std::memcpy(pixels + at, from.pixels.data() + at, size_t(tile.width));
        }

        // Every write into the tile: an entry writes each of its copies once.
        writes.clear();
        std::array<uint32_t, 257> starts {};
        auto slotOf = [&](PixelPoint p) { return uint8_t((p.y - top) * coveredTileSide + (p.x - left)); };
        for (int64_t k = 0; k < copyCount; ++k)
            mask.forEachIn(copier.sourceBox(k, tile), [&](PixelPoint source, uint16_t bits) {
                if (isFarFromCanvas(source))
                    return;
                copier.visitCopyIn(
                    source, k, tile, [](PixelPoint) { return true; },
                    [&](PixelPoint target) {
                        writes.push_back({ source, bits, slotOf(target) });
                        ++starts[size_t(slotOf(target)) + 1];
                    });
            });

        // The cell byte every write into a cell sets is the same, so each
        // pixel's colour follows from its own byte and the writes into it:
        // the writes are grouped by pixel and each pixel's are made in
        // paintCovered() order, entries by rows, then columns.
        for (size_t slot = 0; slot < 256; ++slot)
            starts[slot + 1] += starts[slot];
        bySlot.resize(writes.size());
        std::array<uint32_t, 256> next {};
        std::copy_n(starts.begin(), 256, next.begin());
        for (const Write& w : writes)
            bySlot[next[w.slot]++] = w;
        auto before = [](const Write& a, const Write& b) {
            return std::pair(a.source.y, a.source.x) < std::pair(b.source.y, b.source.x);
        };
        for (size_t slot = 0; slot < 256; ++slot) {
            const auto firstWrite = bySlot.begin() + starts[slot], lastWrite = bySlot.begin() + starts[slot + 1];
            if (firstWrite == lastWrite)
                continue;
            if (lastWrite - firstWrite > 1)
                std::sort(firstWrite, lastWrite, before);
            const PixelPoint target { left + int64_t(slot % 16), top + int64_t(slot / 16) };
            for (auto w = firstWrite; w != lastWrite; ++w) {
                if (w != firstWrite && !before(*(w - 1), *w))
                    continue; // the same entry through another copy
                const double c = std::min(double(std::popcount(w->bits)) / sampleCount, 1.0);
                paintPartly(document, target, index, c, settings, colours, pixels, cells);
            }
        }
    }
}

// The copy k with copy j = copy m ∘ copy k: the turns (mirrors) form a group.
int64_t composedCopy(SymmetryMode mode, int64_t copyCount, int64_t j, int64_t m)
{
    switch (mode) {
    case SymmetryMode::off: return 0;
    case SymmetryMode::radial: return ((j - m) % copyCount + copyCount) % copyCount;
    case SymmetryMode::leftRight:
    case SymmetryMode::topBottom:
    case SymmetryMode::both: return j ^ m; // copy 3 mirrors in both axes: copy 1 then copy 2
    }
    return 0;
}

// repaintCoveredCopies() where each pixel's colour follows from its own byte
// and the writes into it (no palette banks written into cells), so only the
// pixels that the changed pixels' copies land on are painted again.
// `pixels` and `cells` are the document's frame buffers.
void repaintCopiesApart(PixelDocument& document, const PixelDocument& baseline, const CoverageMask& mask,
    uint8_t index, std::span<const CoveredPixel> changed, const PaintSettings& settings,
    const SymmetryCopier& copier, uint8_t* pixels, uint8_t* cells)
{
    const int64_t width = document.format.width;
    const PixelRegion canvas { 0, 0, width, document.format.height };
    const SymmetryMode mode = settings.symmetry.mode;
    const int64_t copyCount = copier.copyCount();

    // The mask's blocks as looked up, absent ones too, with which of their
    // 4 × 4 squares hold a covered pixel (bit 4 × square row + square column).
    struct Looked {
        const CoverageMask::Block* block = nullptr;
        uint16_t squares = 0;
    };
    KeyTable<uint64_t, Looked> blocks;
    auto lookedAt = [&](int64_t row, int64_t column) {
        // Block rows and columns lie far inside ±2^30.
        const uint64_t key = uint64_t(row + (int64_t(1) << 30)) << 32 | uint64_t(column + (int64_t(1) << 30));
        if (const auto* found = blocks.find(key))
            return *found;
        Looked looked { mask.block(row, column), 0 };
        if (looked.block)
            for (size_t slot = 0; slot < looked.block->size(); ++slot)
                if ((*looked.block)[slot] != 0)
                    looked.squares = uint16_t(looked.squares | 1u << (slot / 64 * 4 + slot % 16 / 4));
        return *blocks.insert(key, looked).first;
    };
    auto blockAt = [&](int64_t row, int64_t column) { return lookedAt(row, column).block; };

    // Every copy of a pixel lies within 0.71 display units (a pixel is 1 tall
    // and 1 or 1/2 wide) of where the exact turn or mirror takes it. So when
    // copy j of a changed pixel c and copy k of a source s land on one pixel,
    // turning back by k and on by j (one more copy m, the group being closed)
    // takes s to within 1.42 display units of where copy m takes c exactly,
    // and so within 2.13 display units, 4.3 pixels across, of c's exact copy
    // m. A source that writes a target through copy k therefore lies in a
    // 4 × 4 square of the mask within `reach` of that exact copy: for each
    // changed pixel, the copies m with covered pixels in such squares, and for
    // each target the copies k to look through.
    constexpr int64_t reach = 6;
    struct Target {
        PixelPoint point;
        uint32_t through; // bit k: copy k may bring writes
    };
    std::vector<Target> targets;
    KeyTable<uint32_t, uint32_t> seen;
    seen.reserve(changed.size() * size_t(copyCount) * 2);
    std::vector<PixelPoint> exact;
    // Per exact copy, the blocks looked at last and whether the mask has any:
    // neighbouring changed pixels mostly look at the same ones.
    struct Near {
        std::array<int64_t, 4> box { 1, 0, 1, 0 };
        bool present = false;
    };
    std::vector<Near> nearCopy(static_cast<size_t>(copyCount));
    // Per changed pixel, bit m: the mask has covered pixels near its exact copy m.
    std::vector<uint32_t> nearCopies(changed.size(), 0);
    for (size_t i = 0; i < changed.size(); ++i) {
        const PixelPoint c = changed[i].point;
        if (isFarFromCanvas(c))
            continue;
        exact.clear();
        copier.appendPoints(c, exact);
        for (size_t m = 0; m < exact.size() && m < nearCopy.size(); ++m) {
            const PixelPoint q = exact[m];
            // The 4 × 4 squares within reach.
            const std::array<int64_t, 4> box { (q.y - reach) >> 2, (q.y + reach) >> 2, (q.x - reach) >> 2,
                (q.x + reach) >> 2 };
            Near& n = nearCopy[m];
            if (box != n.box) {
                n.box = box;
                n.present = false;
                for (int64_t row = box[0] >> 2; row <= box[1] >> 2 && !n.present; ++row)
                    for (int64_t column = box[2] >> 2; column <= box[3] >> 2 && !n.present; ++column) {
                        const Looked looked = lookedAt(row, column);
                        if (!looked.block)
                            continue;
                        uint16_t within = 0;
                        for (int64_t y = std::max(box[0], row * 4); y <= std::min(box[1], row * 4 + 3); ++y)
                            for (int64_t x = std::max(box[2], column * 4); x <= std::min(box[3], column * 4 + 3); ++x)
                                within = uint16_t(within | 1u << ((y - row * 4) * 4 + (x - column * 4)));
                        n.present = (looked.squares & within) != 0;
                    }
            }
            if (n.present)
                nearCopies[i] |= 1u << m;
        }
    }
    // Copy by copy, so that neighbouring targets follow one another.
    for (int64_t j = 0; j < copyCount; ++j)
        for (size_t i = 0; i < changed.size(); ++i) {
            const PixelPoint c = changed[i].point;
            if (isFarFromCanvas(c))
                continue;
            uint32_t through = 0;
            for (uint32_t left = nearCopies[i]; left != 0; left &= left - 1)
                through |= 1u << composedCopy(mode, copyCount, j, std::countr_zero(left));
            // A hole filler is often the exact copy (visited first) again.
            PixelPoint first { -1, -1 };
            copier.visitCopyIn(
                c, j, canvas, [](PixelPoint) { return true; },
                [&](PixelPoint p) {
                    if (p == first)
                        return;
                    if (first.x < 0)
                        first = p;
                    const uint32_t position = uint32_t(p.y * width + p.x);
                    if (seen.insert(position, uint32_t(targets.size())).second)
                        targets.push_back({ p, through });
                });
        }

    // Each target goes back to the baseline and takes its writes in
    // paintCovered() order: entries by rows, then columns, each once.
    struct Write {
        PixelPoint source;
        uint16_t bits;
    };
    std::vector<Write> writes;
    auto before = [](const Write& a, const Write& b) {
        return std::pair(a.source.y, a.source.x) < std::pair(b.source.y, b.source.x);
    };
    CoveredColours colours(document, settings);
    const double sampleCount = double(mask.offsets().size());
    const uint8_t* from = baseline.frame().pixels.data();
    // The block looked at last: a target's sources mostly share one.
    int64_t lastRow = 0, lastColumn = 0;
    const CoverageMask::Block* lastBlock = blockAt(0, 0);
    // Targets lie all over a large canvas: their bytes are fetched a few
    // targets ahead, so that waiting for memory overlaps the work.
    constexpr size_t ahead = 8;
    for (size_t i = 0; i < std::min(ahead, targets.size()); ++i) {
        const size_t at = size_t(targets[i].point.y * width + targets[i].point.x);
        __builtin_prefetch(from + at);
        __builtin_prefetch(pixels + at, 1);
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        const Target& t = targets[i];
        if (i + ahead < targets.size()) {
            const size_t at = size_t(targets[i + ahead].point.y * width + targets[i + ahead].point.x);
            __builtin_prefetch(from + at);
            __builtin_prefetch(pixels + at, 1);
        }
        const PixelPoint target = t.point;
        writes.clear();
        for (int64_t k = 0; k < copyCount; ++k) {
            if (!(t.through >> k & 1))
                continue;
            uint16_t bits = 0;
            copier.visitSourcesOf(
                k, target,
                [&](PixelPoint source) {
                    bits = 0;
                    if (isFarFromCanvas(source))
                        return false;
                    const int64_t row = source.y >> 4, column = source.x >> 4;
                    if (row != lastRow || column != lastColumn) {
                        lastRow = row;
                        lastColumn = column;
                        lastBlock = blockAt(row, column);
                    }
                    if (lastBlock)
                        bits = (*lastBlock)[size_t((source.y & 15) * 16 + (source.x & 15))];
                    return bits != 0;
                },
                [&](PixelPoint source) { writes.push_back({ source, bits }); });
        }
        const size_t at = size_t(target.y * width + target.x);
        pixels[at] = from[at];
        if (writes.size() > 1)
            std::ranges::sort(writes, before);
        for (size_t w = 0; w < writes.size(); ++w) {
            if (w > 0 && !before(writes[w - 1], writes[w]))
                continue; // the same entry through another copy
            const double c = std::min(double(std::popcount(writes[w].bits)) / sampleCount, 1.0);
            paintPartly(document, target, index, c, settings, colours, pixels, cells);
        }
    }
}

} // namespace

bool repaintCoveredCopies(PixelDocument& document, const PixelDocument& baseline, const CoverageMask& mask,
    uint8_t index, std::span<const CoveredPixel> changed, const PaintSettings& settings)
{
    const CanvasFormat& format = document.format;
    const bool banks = writesBanks(format.mode) && settings.writePaper;
    const Frame& from = baseline.frame();
    if (!framesMatch(document, baseline) || baseline.format.mode != format.mode)
        return false;
    // Cells are restored with the tiles that hold them.
    if (banks
        && (coveredTileSide % format.mode.cellWidth() != 0 || coveredTileSide % format.mode.cellHeight() != 0
            || from.attributes.size() < size_t(format.cellCount())
            || document.frame().attributes.size() < size_t(format.cellCount())))
        return false;
    if (changed.empty())
        return true;
    const auto [pixels, cells] = frameBuffers(document);
    if (!pixels)
        return false;
    const SymmetryCopier copier(settings.symmetry, format);
    // The quick way keys canvas pixels by 32-bit positions.
    if (banks || format.width * format.height >= int64_t(UINT32_MAX))
        repaintTiles(document, baseline, mask, index, copiedPixels(changed, copier, format), settings, copier, pixels,
            cells);
    else
        repaintCopiesApart(document, baseline, mask, index, changed, settings, copier, pixels, cells);
    return true;
}

void fillCovered(PixelDocument& document, std::span<const PixelPoint> inside, const CoverageMask& mask,
    const PaintSettings& settings, const FillSettings& fill)
{
    const int64_t width = document.format.width, height = document.format.height;
    if (document.frame().pixels.size() != size_t(width * height))
        return;
    // The bytes before the fill: a shared copy, so the fill's detach keeps them.
    const SharedBytes before = document.frame().pixels;

    std::vector<PixelPoint> all(inside.begin(), inside.end());
    mask.forEach([&](PixelPoint p, uint16_t) { all.push_back(p); });
    fillPixels(document, all, settings, fill);

    // The largest coverage of every filled pixel and symmetry copy on the
    // canvas, in sub-samples (full: the sample count), 0 for none.
    const int64_t full = int64_t(mask.offsets().size());
    std::vector<uint8_t> coverage(size_t(width * height), 0);
    std::vector<int64_t> touched;
    const SymmetryCopier copier(settings.symmetry, document.format);
    std::vector<PixelPoint> copies;
    auto note = [&](PixelPoint p, int64_t samples) {
        if (isFarFromCanvas(p))
            return;
        uniqueCopies(copier, p, copies);
        for (const PixelPoint& q : copies) {
            if (!document.contains(q))
                continue;
            uint8_t& entry = coverage[size_t(q.y * width + q.x)];
            if (entry == 0)
                touched.push_back(q.y * width + q.x);
            entry = uint8_t(std::max<int64_t>(entry, samples));
        }
    };
    for (const PixelPoint& p : inside) {
        const uint16_t bits = mask.samples(p);
        note(p, bits ? std::popcount(bits) : full);
    }
    mask.forEach([&](PixelPoint p, uint16_t bits) { note(p, std::popcount(bits)); });

    // The partly covered pixels, row by row.
    std::ranges::sort(touched);
    CoveredColours colours(document, settings);
    uint8_t* pixels = nullptr;
    uint8_t* cells = nullptr;
    for (const int64_t at : touched) {
        const int64_t samples = coverage[size_t(at)];
        if (samples >= full)
            continue;
        if (!pixels) {
            std::tie(pixels, cells) = frameBuffers(document);
            if (!pixels)
                return;
        }
        const PixelPoint p { at % width, at / width };
        const uint8_t filled = document.colourIndex(p);
        pixels[at] = before.data()[at];
        paintPartly(document, p, filled, double(samples) / double(full), settings, colours, pixels, cells);
    }
}

namespace {

// One pixel write of a covered stamp, decided before any is made.
struct StampWrite {
    int64_t at; // pixel position in the frame
    int64_t cell; // cell index, or -1 to keep the cell
    uint8_t bank; // the cell byte (sprites4 and tiles4 with PAPER written)
    uint8_t stored; // the pixel byte
    bool writesPixel;
};

} // namespace

void stampCovered(PixelDocument& document, const PixelBrush& brush, PixelPoint at, const SymmetrySettings& symmetry,
    const PaintSettings& settings)
{
    const TargetMode mode = document.format.mode;
    if (!hasFreeIndices(mode) || isFarFromCanvas(at))
        return;
    const int64_t width = document.format.width;
    {
        const Frame& frame = document.frame();
        if (frame.pixels.size() != size_t(width * document.format.height)
            || (writesBanks(mode) && frame.attributes.size() < size_t(document.format.cellCount())))
            return;
    }
    const auto samples = projectedSamples(brush, at, document.format, settings.perspective, settings.antialias);
    if (!samples)
        return;

    const std::vector<uint8_t> colourMap = document.colourIndexMap(brush.palette, at, false);
    const bool matte = settings.paintMode == BrushPaintMode::matte;
    const bool colourMode = settings.paintMode == BrushPaintMode::colour;
    const bool banks = writesBanks(mode);
    const bool writesBank = banks && settings.writePaper;
    const int64_t n2 = samples->perPixel;
    const uint8_t* pixels = document.frame().pixels.data();
    BankColours bankColours(document);
    const SymmetryCopier copier(symmetry, document.format);
    std::vector<PixelPoint> copies;
    std::vector<StampWrite> writes;

    for (int64_t row = 0; row < samples->height; ++row)
        for (int64_t column = 0; column < samples->width; ++column) {
            // The hits: samples on an included (in matte, opaque) brush pixel.
            int64_t hits = 0;
            uint8_t first = 0;
            bool same = true;
            std::array<double, 3> mean {};
            for (int64_t k = 0; k < n2; ++k) {
                const auto b = samples->at(column, row, k);
                if (!b || !brush.includesPixel(b->x, b->y) || (matte && brush.isTransparent(b->x, b->y)))
                    continue;
                const uint8_t value = brush.pixels[size_t(b->y * brush.width + b->x)];
                const uint8_t colour = colourMode ? settings.index : (value < colourMap.size() ? colourMap[value] : 0);
                if (hits == 0)
                    first = colour;
                else if (colour != first)
                    same = false;
                const auto ch = bankColours.channels(colour);
                for (size_t i = 0; i < 3; ++i)
                    mean[i] += ch[i];
                ++hits;
            }
            if (hits == 0)
                continue;
            for (double& m : mean)
                m /= double(hits);
            const double c = double(hits) / double(n2);

            copies.clear();
            copier.appendPixels({ samples->origin.x + column, samples->origin.y + row }, copies);
            for (const PixelPoint& p : copies) {
                if (!document.contains(p))
                    continue;
                const int64_t position = p.y * width + p.x;
                StampWrite write { position, writesBank ? document.format.cellIndex(p) : -1, uint8_t(first >> 4), 0,
                    true };
                // The blend of the hits' mean with the old colour at coverage `cover`.
                auto blend = [&](double cover) {
                    uint8_t bank = 0;
                    if (writesBank)
                        bank = uint8_t(first >> 4);
                    else if (banks)
                        bank = uint8_t(document.cellPaletteOffset(p.x, p.y) & 15);
                    else if (mode == TargetMode::loRes16)
                        bank = uint8_t(document.loResOffset & 15);
                    const uint8_t old
                        = mode.storesNibbles() ? uint8_t(bank * 16 + (pixels[position] & 15)) : document.colourIndex(p);
                    return bankColours.nearest(bankColours.colours(bank), old, bankColours.blend(mean, old, cover));
                };
                uint8_t colour = 0;
                if (banks && !settings.writeInk)
                    write.writesPixel = false;
                else if (c < 1 && showsTransparency(document, p, pixels[position])) {
                    if (c < 0.5)
                        continue;
                    colour = same ? first : blend(1);
                } else if (c >= 1 && same)
                    colour = first;
                else
                    colour = blend(c);
                write.stored = document.storedColourIndex(colour);
                writes.push_back(write);
            }
        }
    if (writes.empty())
        return;

    // Every colour above was chosen against the document before the stamp.
    Frame& frame = document.frame();
    uint8_t* out = frame.pixels.mutableData();
    uint8_t* cells = writesBank ? frame.attributes.mutableData() : nullptr;
    for (const StampWrite& write : writes) {
        if (write.cell >= 0)
            cells[write.cell] = write.bank;
        if (write.writesPixel)
            out[write.at] = write.stored;
    }
}

} // namespace pixmoor
