/*
 * Creates blank documents, turns stored bytes into colour indices and indices into RGB, matches
 * foreign palettes and checks a whole document. A pixel byte first goes through colourIndex() or
 * colourIndices(), which merge it with its cell byte or loResOffset where the mode needs that; the
 * resulting index then goes to rgb(). Both index paths share attributeColourIndex(), so one pixel
 * and a whole frame give the same answer. The lookups index frame buffers without checking their
 * lengths, so they rely on the sizes that isValid() tests.
 */
#include "document/PixelDocument.hpp"

#include <algorithm>

namespace pixmoor {

namespace {

bool isAttributeMode(TargetMode mode)
{
    return mode.usesAttributes();
}

// The colour index of an attribute-mode pixel: its ink (p = 1) or paper colour
// from the cell byte a, plus 8 for BRIGHT; with ULA+ the register number, whose
// group (a >> 6) is FLASH × 2 + BRIGHT.
uint8_t attributeColourIndex(uint8_t p, uint8_t a, bool ulaPlus)
{
    // Cell byte 0x47 has ink 7, paper 0 and BRIGHT: a set pixel gives 7 + 8 = 15, a clear one 0 +
    // 8 = 8. With ULA+ the group is 1, so they give 16 + 7 = 23 and 16 + 8 + 0 = 24.
    const uint8_t colour = p ? (a & 7) : ((a >> 3) & 7);
    if (ulaPlus)
        return uint8_t((a >> 6) * 16 + (p ? 0 : 8) + colour);
    return uint8_t(colour + ((a & 0x40) ? 8 : 0));
}

// A Spectrum colour number 0...7 as a NextColour at the given level.
NextColour spectrumColour(int colour, int level)
{
    // Bit 0 is blue, bit 1 red and bit 2 green, so colour 6 at level 5 is red 5, green 5, blue 0
    // (yellow).
    return NextColour((colour & 2) ? level : 0, (colour & 4) ? level : 0, (colour & 1) ? level : 0);
}

} // namespace

PixelDocument::PixelDocument(const CanvasFormat& format)
    : PixelDocument(blank(format.mode, format.width, format.height, format.halfWidth))
{
}

PixelDocument::PixelDocument(TargetMode mode)
    : PixelDocument(blank(mode, mode.width(), mode.height(), true))
{
}

PixelDocument PixelDocument::blank(TargetMode mode, int64_t width, int64_t height, bool halfWidth)
{
    // The Unfilled constructor is needed because the default constructor itself calls blank() and
    // would recurse without end.
    PixelDocument document {Unfilled {}};
    document.format = CanvasFormat(mode, width, height, halfWidth);
    document.assets.push_back(Asset::blank("Asset 1", mode, width, height, halfWidth));
    document.currentAsset = 0;
    // Modes with attribute cells take the default branch too: rgb() does not read the palette for
    // them, but isValid() still checks its length against the mode.
    switch (mode) {
    case TargetMode::next640:
        document.palette = spectrumColours();
        break;
    case TargetMode::timexHiRes:
        document.palette = hiResColours(0);
        break;
    default:
        document.palette = NextColour::starterPalette();
        break;
    }
    // isValid() demands a value in sprites4, sprites8 and tiles4 and rejects one elsewhere.
    document.transparentValue = mode.defaultTransparentValue();
    return document;
}

std::vector<NextColour> PixelDocument::hiResColours(uint8_t ink)
{
    // Clear pixels show entry 0 and set pixels entry 1. Paper is 7 minus ink: ink 1 (blue) gives
    // paper 6 (yellow).
    return {spectrumColour(7 - (ink & 7), 5), spectrumColour(ink & 7, 5)};
}

const std::vector<NextColour>& PixelDocument::spectrumColours()
{
    static const std::vector<NextColour> colours = [] {
        std::vector<NextColour> result;
        for (int i = 0; i < 16; ++i)
            result.push_back(spectrumColour(i & 7, (i & 8) ? 7 : 5));
        return result;
    }();
    return colours;
}

const std::vector<NextColour>& PixelDocument::ulaPlusDefault()
{
    static const std::vector<NextColour> colours = [] {
        std::vector<NextColour> result;
        // Bit 4 of a register number is BRIGHT, so registers 16...31 and 48...63 take level 7. The
        // paper and FLASH bits do not change the colour.
        for (int i = 0; i < 64; ++i)
            result.push_back(spectrumColour(i & 7, (i & 16) ? 7 : 5));
        return result;
    }();
    return colours;
}

uint8_t PixelDocument::colourIndex(PixelPoint point) const
{
    if (!contains(point))
        return 0;
    const Frame& f = frame();
    uint8_t p = f.pixels[size_t(point.y * format.width + point.x)];
    if (isAttributeMode(format.mode)) {
        return attributeColourIndex(p, f.attributes[size_t(format.cellIndex(point))], ulaPlus.has_value());
    }
    // The bank fills the high four bits: pixel 5 in bank 2 gives index 0x25 (37).
    if (format.mode.storesNibbles())
        return uint8_t(p | (cellPaletteOffset(point.x, point.y) << 4));
    return p;
}

SharedBytes PixelDocument::colourIndices() const
{
    return colourIndices(frame());
}

SharedBytes PixelDocument::colourIndices(const Frame& f) const
{
    const TargetMode mode = format.mode;
    // The loops take their size from the canvas, not from the frame, so a frame of another asset
    // fits only if that asset has the canvas size.
    const int64_t w = format.width;
    const int64_t h = format.height;
    if (!isAttributeMode(mode) && !mode.storesNibbles())
        return f.pixels;

    LargeBytes out(size_t(w * h));
    const uint8_t* px = f.pixels.data();
    const uint8_t* cells = f.attributes.data();
    if (isAttributeMode(mode)) {
        const int64_t cw = mode.cellWidth(), ch = mode.cellHeight();
        const int64_t columns = w / cw;
        const bool plus = ulaPlus.has_value();
        for (int64_t y = 0; y < h; ++y) {
            // Pixel rows of one cell height read the same row of cells: with cells 8 pixels high
            // and 32 columns, rows 8...15 read cells 32...63.
            const uint8_t* cellRow = cells + (y / ch) * columns;
            for (int64_t x = 0; x < w; ++x)
                out[size_t(y * w + x)] = attributeColourIndex(px[y * w + x], cellRow[x / cw], plus);
        }
    } else if (mode == TargetMode::loRes16) {
        // One bank serves the whole frame here, so the cell bytes are not read.
        const uint8_t bank = uint8_t(loResOffset << 4);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = uint8_t(px[i] | bank);
    } else {
        // sprites4, tiles4: the bank is the cell byte.
        const int64_t cw = mode.cellWidth(), ch = mode.cellHeight();
        const int64_t columns = w / cw;
        for (int64_t y = 0; y < h; ++y) {
            const uint8_t* cellRow = cells + (y / ch) * columns;
            for (int64_t x = 0; x < w; ++x)
                out[size_t(y * w + x)] = uint8_t(px[y * w + x] | (cellRow[x / cw] << 4));
        }
    }
    return SharedBytes(std::move(out));
}

int64_t PixelDocument::colourCount() const
{
    // Matches the range of attributeColourIndex(): 0...15, or 0...63 with ULA+. The palette's size
    // plays no part.
    if (isAttributeMode(format.mode))
        return ulaPlus ? 64 : 16;
    return int64_t(palette.size());
}

std::array<uint8_t, 3> PixelDocument::spectrumFixedRGB(uint8_t colourNumber)
{
    // These channel values differ from rgbBytes(), where level 5 gives 182 rather than 205, so a
    // lookup in spectrumColours() would not give the same RGB.
    const uint8_t level = (colourNumber & 8) ? 0xFF : 0xCD;
    return {uint8_t((colourNumber & 2) ? level : 0), uint8_t((colourNumber & 4) ? level : 0),
        uint8_t((colourNumber & 1) ? level : 0)};
}

std::array<uint8_t, 3> PixelDocument::rgb(uint8_t index) const
{
    // Tested first because ULA+ replaces the fixed colours of its mode. The modulo keeps a list
    // shorter than 64 from being read past its end.
    if (ulaPlus && !ulaPlus->empty())
        return (*ulaPlus)[size_t(index & 63) % ulaPlus->size()].rgbBytes();
    if (format.mode == TargetMode::timexHiRes) {
        // Derived from hiResInk at the fixed intensities, not from the palette entries.
        const uint8_t ink = hiResInk & 7;
        return spectrumFixedRGB((index & 1) ? ink : uint8_t(7 - ink));
    }
    if (isAttributeMode(format.mode))
        return spectrumFixedRGB(index & 15);
    if (index < palette.size())
        return palette[index].rgbBytes();
    // An index past the palette's end shows as black.
    return {0, 0, 0};
}

std::array<uint8_t, 3> PixelDocument::spectrumRGB(uint8_t colour, bool paper, bool bright, bool flash) const
{
    // Register numbers reach 63, so they are used only with a full set of 64. Otherwise paper and
    // flash have no effect and rgb() picks the colour.
    if (ulaPlus && ulaPlus->size() == 64)
        return (*ulaPlus)[size_t(ulaPlusRegister(colour, paper, bright, flash))].rgbBytes();
    return rgb(uint8_t((colour & 7) + (bright ? 8 : 0)));
}

int64_t PixelDocument::ulaPlusRegister(uint8_t colour, bool paper, bool bright, bool flash)
{
    // Agrees with attributeColourIndex(): bright paper 2 gives 2 + 8 + 16 = 26, as does a clear
    // pixel with cell byte 0x50.
    return (colour & 7) | (paper ? 8 : 0) | (bright ? 16 : 0) | (flash ? 32 : 0);
}

NextColour PixelDocument::ulaPlusColour(const NextColour& colour)
{
    // Blue is limited to 0, 3, 5 and 7, as isValid() requires of ULA+ colours. The ties go down: 4
    // becomes 3 and 6 becomes 5.
    static constexpr std::array<uint8_t, 8> nearestBlue {0, 0, 3, 3, 3, 5, 5, 7};
    // unchecked() colours can exceed 7, which must be caught before indexing the eight-entry
    // table.
    const uint8_t blue = colour.blue() > 7 ? 7 : nearestBlue[colour.blue()];
    return NextColour(std::min<int64_t>(colour.red(), 7), std::min<int64_t>(colour.green(), 7), blue);
}

uint8_t PixelDocument::storedColourIndex(uint8_t index) const
{
    // The bank is dropped: index 0x25 is stored as 5 and shows as 0x25 again only where the
    // pixel's bank is 2.
    return format.mode.storesNibbles() ? uint8_t(index & 15) : index;
}

uint8_t PixelDocument::cellPaletteOffset(int64_t x, int64_t y) const
{
    // The point must lie on the canvas, because the cell index is used unchecked.
    if (format.mode == TargetMode::sprites4 || format.mode == TargetMode::tiles4)
        return attributes()[size_t(format.cellIndex({x, y}))];
    return loResOffset;
}

std::vector<uint8_t> PixelDocument::colourIndexMap(std::span<const NextColour> foreign, PixelPoint at,
    bool limitToBank) const
{
    const bool samePalette = std::ranges::equal(foreign, palette);
    auto identity = [&] {
        std::vector<uint8_t> map(foreign.size());
        for (size_t i = 0; i < map.size(); ++i)
            map[i] = uint8_t(i);
        return map;
    };

    std::vector<uint8_t> candidates;
    // Comes before the equal-palette shortcut, since even with equal palettes a pixel can show
    // only its own bank: bank 2 leaves indices 32...47.
    if (limitToBank && format.mode.storesNibbles()) {
        const uint8_t bank = cellPaletteOffset(at.x, at.y) & 15;
        for (int i = 0; i < 16; ++i)
            if (size_t(bank * 16 + i) < palette.size())
                candidates.push_back(uint8_t(bank * 16 + i));
    } else if (samePalette) {
        // Mapping by position also keeps duplicate colours apart, which the search below would
        // fold into the first match.
        return identity();
    } else {
        for (size_t i = 0; i < palette.size() && i < 256; ++i)
            candidates.push_back(uint8_t(i));
    }

    std::vector<uint8_t> map(foreign.size(), 0);
    // A bank that lies wholly past the palette's end leaves no candidates, so each entry maps to
    // 0.
    if (candidates.empty())
        return map;
    for (size_t i = 0; i < foreign.size(); ++i) {
        uint8_t best = candidates.front();
        int64_t bestDistance = squaredDistance(foreign[i], palette[best]);
        // Stops at an exact match. The strict comparison below keeps the lowest index among
        // equally near colours.
        for (size_t c = 1; c < candidates.size() && bestDistance > 0; ++c) {
            int64_t d = squaredDistance(foreign[i], palette[candidates[c]]);
            if (d < bestDistance) {
                bestDistance = d;
                best = candidates[c];
            }
        }
        map[i] = best;
    }
    return map;
}

bool PixelDocument::isValid() const
{
    const TargetMode mode = format.mode;
    if (!format.isValid())
        return false;
    // Must come before asset(), which indexes the list unchecked. An empty list fails here too.
    if (currentAsset < 0 || currentAsset >= int64_t(assets.size()))
        return false;
    if (format.width != asset().width || format.height != asset().height)
        return false;

    const bool attributeMode = isAttributeMode(mode);
    const bool bitPixels = attributeMode || mode == TargetMode::timexHiRes;
    const bool nibblePixels = mode == TargetMode::next640 || mode.storesNibbles();
    const bool nibbleCells = mode == TargetMode::sprites4 || mode == TargetMode::tiles4;

    for (const Asset& a : assets) {
        if (!CanvasFormat::isValidSize(mode, a.width, a.height) || a.name.empty())
            return false;
        // Also rejects an asset without frames.
        if (a.currentFrame < 0 || a.currentFrame >= int64_t(a.frames.size()))
            return false;
        if (!a.frameDelay.isValid())
            return false;
        // Assets may differ in size, so the cells are counted for this asset's size rather than
        // the canvas.
        const CanvasFormat assetFormat(mode, a.width, a.height, format.halfWidth);
        const size_t pixelCount = size_t(a.width * a.height);
        const size_t cellCount = size_t(assetFormat.cellCount());
        for (const Frame& f : a.frames) {
            if (f.pixels.size() != pixelCount || f.attributes.size() != cellCount)
                return false;
            const uint8_t maxPixel = bitPixels ? 1 : (nibblePixels ? 15 : 255);
            // Where a pixel may be any byte, the scan is skipped.
            if (maxPixel < 255 && std::ranges::any_of(f.pixels, [&](uint8_t p) { return p > maxPixel; }))
                return false;
            if (nibbleCells && std::ranges::any_of(f.attributes, [](uint8_t c) { return c > 15; }))
                return false;
        }
    }

    if (int64_t(palette.size()) != mode.colourCount())
        return false;
    if (!std::ranges::all_of(palette, [](const NextColour& c) { return c.isValid(); }))
        return false;
    // The palette is derived from the ink in this mode, so the two must change together, as in
    // setHiResInk().
    if (mode == TargetMode::timexHiRes && (hiResInk > 7 || palette != hiResColours(hiResInk)))
        return false;
    if (mode.storesNibbles() && loResOffset > 15)
        return false;

    const bool patternMode = mode == TargetMode::sprites4 || mode == TargetMode::sprites8 || mode == TargetMode::tiles4;
    if (patternMode) {
        if (!transparentValue)
            return false;
        if (nibbleCells && *transparentValue > 15)
            return false;
    } else if (transparentValue) {
        return false;
    }

    const bool fixedPalette = attributeMode || mode == TargetMode::timexHiRes;
    if (transparentIndex && (fixedPalette || patternMode || *transparentIndex >= palette.size()))
        return false;
    if (!priorityEntries.empty()) {
        if (fixedPalette)
            return false;
        // The set is sorted, so testing its largest entry covers the others.
        if (*priorityEntries.rbegin() >= palette.size())
            return false;
    }
    if (ulaPlus) {
        if (!attributeMode || ulaPlus->size() != 64)
            return false;
        for (const NextColour& c : *ulaPlus) {
            if (!c.isValid())
                return false;
            if (c.blue() != 0 && c.blue() != 3 && c.blue() != 5 && c.blue() != 7)
                return false;
        }
    }
    return true;
}

} // namespace pixmoor
