/*
 * Turns one colour into another in a document's current frame, and holds the text names of the
 * request's scope and field choices. A request is first checked against the mode's colour range,
 * then its scope becomes a rectangle clipped to the frame, and last one of two scans runs: over
 * pixel bytes, or over attribute cells. Both scans read through a plain pointer and ask for
 * writable data only at the first real change, and from then on they read from that writable copy.
 * Both return the number of changes made.
 */
#include "paint/ColourReplacement.hpp"

#include "document/PixelDocument.hpp"
#include "document/RawNames.hpp"

#include <algorithm>
#include <vector>

namespace pixmoor {

namespace {

constexpr RawNames<ReplacementScope, 2> scopeNames {
    { ReplacementScope::canvas, ReplacementScope::selection },
    { "Canvas", "Selection" },
};

constexpr RawNames<ReplacementFields, 3> fieldNames {
    { ReplacementFields::both, ReplacementFields::ink, ReplacementFields::paper },
    { "INK and PAPER", "INK", "PAPER" },
};

// The largest colour a request may name in the mode.
int64_t colourLimit(TargetMode mode)
{
    // The limit is inclusive. The default also covers the nibble modes, where a colour number
    // includes its bank: nibble 15 in bank 15 is 15 + 16 × 15 = 255.
    switch (mode) {
    case TargetMode::spectrum:
    case TargetMode::timexHiColour: return 7;
    case TargetMode::timexHiRes: return 1;
    case TargetMode::next640: return 15;
    default: return 255;
    }
}

// The rectangle a request scans, in frame pixels: [x0, x1) × [y0, y1).
struct ScanArea {
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Kept as requested, not clipped, because mask bytes are counted from the region's own corner:
    // with x = -2, frame column 0 reads mask column 2.
    PixelRegion region;
    const uint8_t* mask = nullptr; // one byte a region pixel, or none

    bool inside(int64_t x, int64_t y) const
    {
        // There is no bounds check here, so (x, y) must lie in the region; the clipped rectangle
        // ensures that.
        return !mask || mask[size_t((x - region.x) + (y - region.y) * region.width)];
    }
};

std::optional<ScanArea> scanArea(const PixelDocument& document, const ColourReplacement& request,
    const std::optional<PixelRegion>& region, const std::optional<std::span<const uint8_t>>& mask)
{
    const int64_t width = document.width(), height = document.height();
    // The canvas scope ignores any region or mask passed along with it.
    if (request.scope == ReplacementScope::canvas)
        return ScanArea { 0, 0, width, height };
    if (!region)
        return std::nullopt;
    const PixelRegion& r = *region;
    constexpr int64_t limit = maxReplacementRegionSide;
    // The sides are bounded before they are multiplied or added below, so neither the mask length
    // test nor the far edges can overflow.
    if (r.width < 1 || r.width > limit || r.height < 1 || r.height > limit)
        return std::nullopt;
    if (r.x < -limit || r.x > width || r.y < -limit || r.y > height)
        return std::nullopt;
    if (mask && int64_t(mask->size()) != r.width * r.height)
        return std::nullopt;
    ScanArea area { std::max<int64_t>(r.x, 0), std::max<int64_t>(r.y, 0), std::min(r.x + r.width, width),
        std::min(r.y + r.height, height), r, mask ? mask->data() : nullptr };
    // A region may pass the distance test and still miss the frame: x = -10 with width 5 gives x0
    // = 0 and x1 = -5.
    if (area.x0 >= area.x1 || area.y0 >= area.y1)
        return std::nullopt;
    return area;
}

// Palette-indexed modes: a pixel's colour is its byte, or in the nibble modes its
// nibble plus 16 × its bank; only the stored byte is ever written.
int64_t replacePixels(
    PixelDocument& document, const ColourReplacement& request, const ScanArea& area, const std::stop_token& stop)
{
    const TargetMode mode = document.mode();
    const int64_t width = document.width();
    Frame& frame = document.frame();
    const uint8_t* cells = frame.attributes.data();
    const uint8_t* pixels = frame.pixels.data();
    uint8_t* written = nullptr; // the detached pixels, once something changes

    const bool nibbles = mode.storesNibbles();
    const int cellShift = mode == TargetMode::sprites4 ? 4 : 3;
    const bool cellBanks = mode == TargetMode::sprites4 || mode == TargetMode::tiles4;
    const int64_t cellColumns = width >> cellShift;
    // The bank stays as it is, so the result can differ from the requested target: source 18 (bank
    // 1, nibble 2) with target 37 (nibble 5) leaves the pixel at 16 + 5 = 21.
    const uint8_t stored = nibbles ? uint8_t(request.target & 15) : request.target;

    int64_t count = 0;
    for (int64_t y = area.y0; y < area.y1; ++y) {
        if (stop.stop_requested())
            break;
        for (int64_t x = area.x0; x < area.x1; ++x) {
            if (!area.inside(x, y))
                continue;
            const size_t at = size_t(y * width + x);
            const uint8_t p = pixels[at];
            int colour = p;
            if (nibbles) {
                // With 8-pixel cells and a width of 256, pixel (20, 9) takes its bank from cell 2
                // + 1 × 32 = 34.
                const int bank = cellBanks ? cells[size_t((x >> cellShift) + (y >> cellShift) * cellColumns)]
                                           : document.loResOffset;
                colour = p + 16 * bank;
            }
            // The second test matters only for nibbles: source 18 and target 34 share nibble 2, so
            // a match would write the same byte and must neither count nor detach the frame.
            if (colour != request.source || p == stored)
                continue;
            if (!written) {
                written = frame.pixels.mutableData();
                pixels = written;
            }
            written[at] = stored;
            ++count;
        }
    }
    return count;
}

// Attribute modes: each cell is handled once, at the first unmasked pixel the
// scan reaches in it; its INK and PAPER numbers are compared, not its pixels.
// A row is walked cell by cell: only the mask needs the pixels of a cell's span.
int64_t replaceCells(
    PixelDocument& document, const ColourReplacement& request, const ScanArea& area, const std::stop_token& stop)
{
    const CanvasFormat& format = document.format;
    const int64_t cellWidth = format.mode.cellWidth(), cellHeight = format.mode.cellHeight();
    const int64_t columns = format.cellColumns();
    Frame& frame = document.frame();
    const uint8_t* cells = frame.attributes.data();
    uint8_t* written = nullptr;
    // A cell spans several rows. A second visit could not count twice, since no selected field
    // still holds the source, so the flag only saves repeated work.
    std::vector<uint8_t> handled(size_t(format.cellCount()), 0);
    const bool inks = request.fields != ReplacementFields::paper;
    const bool papers = request.fields != ReplacementFields::ink;

    int64_t count = 0;
    for (int64_t y = area.y0; y < area.y1; ++y) {
        if (stop.stop_requested())
            break;
        const int64_t rowCells = (y / cellHeight) * columns;
        // Starts at the cell holding x0, even if that cell begins left of the area: x0 = 5 and x1
        // = 17 with 8-pixel cells visit columns 0, 1 and 2.
        for (int64_t column = area.x0 / cellWidth; column * cellWidth < area.x1; ++column) {
            const size_t cell = size_t(rowCells + column);
            if (handled[cell])
                continue;
            const int64_t end = std::min((column + 1) * cellWidth, area.x1);
            bool reached = !area.mask;
            // The span is cut to the area on both sides, which keeps the mask lookups inside the
            // region.
            for (int64_t x = std::max(column * cellWidth, area.x0); !reached && x < end; ++x)
                reached = area.inside(x, y);
            if (!reached)
                continue;
            handled[cell] = 1;
            const uint8_t before = cells[cell];
            uint8_t after = before;
            // Both tests read the old byte and each changes its own three bits, leaving bits 6 and
            // 7 alone: 0x7F with source 7 and target 0 becomes 0x40 and counts 2.
            if (inks && (before & 7) == request.source) {
                after = uint8_t((after & ~0x07) | request.target);
                ++count;
            }
            if (papers && ((before >> 3) & 7) == request.source) {
                after = uint8_t((after & ~0x38) | (request.target << 3));
                ++count;
            }
            if (after == before)
                continue;
            if (!written) {
                written = frame.attributes.mutableData();
                cells = written;
            }
            written[cell] = after;
        }
    }
    return count;
}

} // namespace

std::span<const ReplacementScope> ReplacementScope::allCases()
{
    return scopeNames.allCases();
}

std::optional<ReplacementScope> ReplacementScope::fromRawValue(std::string_view raw)
{
    return scopeNames.find(raw);
}

std::string_view ReplacementScope::rawValue() const
{
    return scopeNames.name(*this);
}

std::span<const ReplacementFields> ReplacementFields::allCases()
{
    return fieldNames.allCases();
}

std::optional<ReplacementFields> ReplacementFields::fromRawValue(std::string_view raw)
{
    return fieldNames.find(raw);
}

std::string_view ReplacementFields::rawValue() const
{
    return fieldNames.name(*this);
}

int64_t replaceColours(PixelDocument& document, const ColourReplacement& request, std::optional<PixelRegion> region,
    std::optional<std::span<const uint8_t>> mask, std::stop_token stop)
{
    const int64_t limit = colourLimit(document.mode());
    // Refusing equal colours lets the cell scan treat each match as a change, and the range check
    // keeps a shifted target within the PAPER bits.
    if (request.source > limit || request.target > limit || request.source == request.target)
        return 0;
    const auto area = scanArea(document, request, region, mask);
    if (!area)
        return 0;
    if (document.mode().usesAttributes())
        return replaceCells(document, request, *area, stop);
    return replacePixels(document, request, *area, stop);
}

} // namespace pixmoor
