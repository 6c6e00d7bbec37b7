/*
 * Cuts documents into patterns, reorients and compares them, and lays them out in new documents.
 * patterns() supplies the cut pieces as colour indices; the document builders make a canvas with
 * blankLike() and write into it with placePattern(), which splits each index into pixel and cell
 * bytes again. flippedSource() is the one mapping behind both oriented() and the preview, so the
 * two agree on what a set of flags shows. Input that cannot be cut gives no value, while an empty
 * pattern list still gives a blank document.
 */
#include "formats/patterns/Pattern.hpp"

#include "document/Json.hpp"
#include "document/RawNames.hpp"

#include <algorithm>
#include <cstring>

namespace pixmoor {

namespace {

constexpr RawNames<SheetLayout, 2> layoutNames {
    { SheetLayout::oneAsset, SheetLayout::assetPerRow },
    { "One asset", "One asset per row" },
};

// patterns() dereferences mode.patternSize() once this has passed, so every mode listed here needs
// to have a pattern size.
bool isPatternMode(TargetMode mode)
{
    return mode == TargetMode::sprites4 || mode == TargetMode::sprites8 || mode == TargetMode::tiles4;
}

// Source pixel of output pixel (x, y) of a w × h pattern.
PixelPoint flippedSource(const PatternFlips& flips, int64_t x, int64_t y, int64_t w, int64_t h)
{
    // The mapping runs from output back to source, so it undoes the hardware's steps in reverse:
    // the mirrors, applied last, are undone first.
    const int64_t x1 = flips.mirrorX ? w - 1 - x : x;
    const int64_t y1 = flips.mirrorY ? h - 1 - y : y;
    // With a 16 × 16 pattern and only rotate set, output (15, 0) reads source (0, 0): the top left
    // corner moves to the top right. A quarter turn of a pattern that is not square would change
    // its size, so there the flag is ignored and only the mirrors count.
    if (flips.rotate && w == h)
        return { y1, w - 1 - x1 };
    return { x1, y1 };
}

// Writes a pattern's pixels into one frame with its top-left at (x0, y0),
// cut to `slotWidth` × `slotHeight` and to the canvas: in the nibble modes the
// pixel byte is the index's low 4 bits and, in sprites4 and tiles4, the cell
// byte its high 4 bits (the palette bank); otherwise the whole index.
void placePattern(Frame& frame, const CanvasFormat& format, const Pattern& pattern, int64_t x0, int64_t y0,
    int64_t slotWidth, int64_t slotHeight)
{
    const TargetMode mode = format.mode;
    const bool nibbles = mode.storesNibbles();
    const bool banks = mode.cellData() == TargetMode::CellData::paletteOffset;
    // The smallest of the three limits wins. A slot that starts beyond the canvas edge gives a
    // value of zero or less, which the check below turns into no write.
    const int64_t width = std::min({ pattern.width, slotWidth, format.width - x0 });
    const int64_t height = std::min({ pattern.height, slotHeight, format.height - y0 });
    // A pattern with fewer indices than its size claims is skipped whole, since the loops would
    // read past its end; its slot keeps the fill.
    if (width <= 0 || height <= 0 || int64_t(pattern.indices.size()) < pattern.width * pattern.height)
        return;
    uint8_t* pixels = frame.pixels.mutableData();
    // The pointer is set only when the mode keeps palette banks, and the loop uses it under the
    // same condition.
    uint8_t* cells = banks ? frame.attributes.mutableData() : nullptr;
    for (int64_t y = 0; y < height; ++y) {
        for (int64_t x = 0; x < width; ++x) {
            // The step between rows is the pattern's full width even when the copy is cut
            // narrower. In a mode with banks an index of 0x35 is stored as pixel 5 and bank 3;
            // where several pixels fall in one cell, the last one written sets its bank.
            const uint8_t index = pattern.indices[size_t(y * pattern.width + x)];
            pixels[(y0 + y) * format.width + x0 + x] = nibbles ? uint8_t(index & 15) : index;
            if (banks)
                cells[format.cellIndex({ x0 + x, y0 + y })] = uint8_t(index >> 4);
        }
    }
}

// A blank document of the mode and size that takes over the source's palette,
// transparent value and transparent index where the mode has them, every pixel
// filled with the transparent value (or 0).
PixelDocument blankLike(TargetMode mode, int64_t width, int64_t height, bool halfWidth, const PixelDocument& source)
{
    PixelDocument document = PixelDocument::blank(mode, width, height, halfWidth);
    const bool ownPalette = mode.hasEditablePalette();
    if (ownPalette) {
        // The two palettes may differ in length, so only the shared start is copied and later
        // entries keep the colours of the blank document.
        const size_t shared = std::min(document.palette.size(), source.palette.size());
        std::copy_n(source.palette.begin(), shared, document.palette.begin());
    }
    if (source.transparentValue)
        document.setTransparentValue(*source.transparentValue);
    document.setTransparentIndex(source.transparentIndex);
    // The fill is read back from the new document, after the source's value has been set, so it
    // also picks up a transparent value that the blank document had by itself. It has to stay
    // below the setters.
    const uint8_t fill = document.transparentValue.value_or(0);
    if (fill != 0)
        document.frame().pixels.assign(size_t(width * height), fill);
    return document;
}

} // namespace

// ---- Flips -------------------------------------------------------------------

PixelPoint PatternFlips::sourcePixel(int64_t x, int64_t y, int64_t size) const
{
    return flippedSource(*this, x, y, size, size);
}

void to_json(nlohmann::json& json, const PatternFlips& flips)
{
    json = nlohmann::json { { "mirrorX", flips.mirrorX }, { "mirrorY", flips.mirrorY }, { "rotate", flips.rotate } };
}

void from_json(const nlohmann::json& json, PatternFlips& flips)
{
    json::expectObject(json);
    // The keys are read into a separate value, so if one of the reads throws, the caller's flips
    // stay unchanged.
    PatternFlips read;
    read.mirrorX = json::booleanAt(json, "mirrorX");
    read.mirrorY = json::booleanAt(json, "mirrorY");
    read.rotate = json::booleanAt(json, "rotate");
    flips = read;
}

// ---- Patterns ----------------------------------------------------------------

size_t PatternHash::operator()(const Pattern& pattern) const noexcept
{
    // FNV-1a over the sizes, the index count and every index.
    uint64_t h = 14695981039346656037ull;
    auto mix = [&](uint64_t value) {
        h ^= value;
        h *= 1099511628211ull;
    };
    // The sizes are part of equality, so they are mixed in as well: an 8 × 16 and a 16 × 8 pattern
    // with the same bytes then start from different states.
    mix(uint64_t(pattern.width));
    mix(uint64_t(pattern.height));
    mix(pattern.indices.size());
    for (uint8_t index : pattern.indices)
        mix(index);
    return size_t(h);
}

Pattern Pattern::oriented(const PatternFlips& flips) const
{
    Pattern result { width, height, std::vector<uint8_t>(indices.size()) };
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x) {
            // Each output pixel looks up its source, so every position of the result is filled
            // exactly once.
            const PixelPoint source = flippedSource(flips, x, y, width, height);
            result.indices[size_t(y * width + x)] = indices[size_t(source.y * width + source.x)];
        }
    return result;
}

std::unordered_set<Pattern, PatternHash> Pattern::orientations() const
{
    std::unordered_set<Pattern, PatternHash> result;
    // Bit 0 is mirrorX, bit 1 mirrorY and bit 2 rotate. The set drops equal results: a pattern of
    // one colour leaves a single entry, and one that is not square leaves at most four, because
    // rotate does nothing there.
    for (int flags = 0; flags < 8; ++flags)
        result.insert(oriented({ (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0 }));
    return result;
}

std::vector<Pattern> Pattern::unique(std::span<const Pattern> patterns)
{
    std::unordered_set<Pattern, PatternHash> seen;
    std::vector<Pattern> result;
    // seen holds every orientation of each pattern kept so far, so one lookup decides. That is
    // enough because the flips can be undone by other flips: if B is an orientation of A, A is one
    // of B. For A, A mirrored, B the result is A, B, provided B is no flip of A.
    for (const Pattern& pattern : patterns) {
        if (seen.contains(pattern))
            continue;
        result.push_back(pattern);
        seen.merge(pattern.orientations());
    }
    return result;
}

std::span<const SheetLayout> SheetLayout::allCases()
{
    return layoutNames.allCases();
}

std::optional<SheetLayout> SheetLayout::fromRawValue(std::string_view raw)
{
    return layoutNames.find(raw);
}

std::string_view SheetLayout::rawValue() const
{
    return layoutNames.name(*this);
}

// ---- Cutting and laying out --------------------------------------------------

std::optional<std::vector<Pattern>> patterns(const PixelDocument& document, int64_t width, int64_t height)
{
    const TargetMode mode = document.mode();
    // The sizes have to be known to be positive before they are used as divisors below.
    if (!isPatternMode(mode) || width <= 0 || height <= 0)
        return std::nullopt;
    const int64_t unit = *mode.patternSize();
    const int64_t canvasWidth = document.width(), canvasHeight = document.height();
    // With a unit of 16, a size of 32 × 16 on a 64 × 48 canvas passes and gives 2 × 3 = 6 patterns
    // a frame; a width of 24 fails, being no multiple of 16.
    if (width % unit != 0 || height % unit != 0 || canvasWidth % width != 0 || canvasHeight % height != 0)
        return std::nullopt;

    std::vector<Pattern> result;
    const auto& frames = document.frames();
    result.reserve(frames.size() * size_t((canvasWidth / width) * (canvasHeight / height)));
    for (const Frame& frame : frames) {
        const SharedBytes indices = document.colourIndices(frame);
        for (int64_t y0 = 0; y0 < canvasHeight; y0 += height)
            for (int64_t x0 = 0; x0 < canvasWidth; x0 += width) {
                // Rows are copied one at a time because they lie canvasWidth bytes apart in the
                // frame: on a canvas 64 wide, the pattern at (16, 16) starts at byte 16 × 64 + 16
                // = 1040. documentFromSheet() works out a sprite's sheet row from the order in
                // which they are appended here.
                Pattern pattern { width, height, std::vector<uint8_t>(size_t(width * height)) };
                for (int64_t y = 0; y < height; ++y)
                    std::memcpy(pattern.indices.data() + y * width, indices.data() + (y0 + y) * canvasWidth + x0,
                        size_t(width));
                result.push_back(std::move(pattern));
            }
    }
    return result;
}

PixelDocument documentFromPatterns(std::span<const Pattern> patterns, int64_t columns, const PixelDocument& like)
{
    const TargetMode mode = like.mode();
    const int64_t count = int64_t(patterns.size());
    // An empty list also gets one column, so the divisions below never meet a zero.
    columns = count == 0 || columns <= 0 ? 1 : std::min(columns, count);
    // Without patterns the document is one blank slot of the mode's size step.
    const int64_t patternWidth = count > 0 ? patterns[0].width : mode.sizeStepWidth();
    const int64_t patternHeight = count > 0 ? patterns[0].height : mode.sizeStepHeight();
    // This rounds up: 10 patterns in 4 columns need (10 + 3) / 4 = 3 rows, and the last two slots
    // keep the fill.
    const int64_t rows = std::max<int64_t>(1, (count + columns - 1) / columns);
    PixelDocument document = blankLike(mode, columns * patternWidth, rows * patternHeight, like.format.halfWidth, like);
    for (int64_t i = 0; i < count; ++i)
        placePattern(document.frame(), document.format, patterns[size_t(i)], (i % columns) * patternWidth,
            (i / columns) * patternHeight, patternWidth, patternHeight);
    return document;
}

std::optional<PixelDocument> documentFromSheet(
    const PixelDocument& sheet, int64_t spriteWidth, int64_t spriteHeight, SheetLayout layout, bool dropRepeats)
{
    const TargetMode mode = sheet.mode();
    if (mode != TargetMode::sprites4 && mode != TargetMode::sprites8)
        return std::nullopt;
    auto cut = patterns(sheet, spriteWidth, spriteHeight);
    if (!cut)
        return std::nullopt;
    // The successful cut has already shown that the sprite size is positive and divides the sheet,
    // so both divisions are exact.
    const int64_t columns = sheet.width() / spriteWidth;
    const int64_t rows = sheet.height() / spriteHeight;

    // Sprites made of nothing but the transparent value are left out.
    auto isEmpty = [&](const Pattern& pattern) {
        // Without a transparent value no sprite counts as empty, and all of them are kept.
        if (!sheet.transparentValue)
            return false;
        // In sprites4 the index carries the palette bank in its high 4 bits, so only the low 4 are
        // compared: 0x23 is transparent for a value of 3, whatever its bank.
        const uint8_t value = *sheet.transparentValue;
        return std::ranges::all_of(pattern.indices,
            [&](uint8_t index) { return mode == TargetMode::sprites4 ? (index & 15) == value : index == value; });
    };
    const int64_t groupCount = layout == SheetLayout::oneAsset ? 1 : rows;
    std::vector<std::vector<Pattern>> groups(static_cast<size_t>(groupCount));
    for (size_t i = 0; i < cut->size(); ++i) {
        if (isEmpty((*cut)[i]))
            continue;
        // The remainder brings later frames back to the same rows. With 4 columns and 2 rows,
        // sprite 13 is in row 3 counted through all frames, which is row 1 of the second frame, so
        // it joins the asset of row 1.
        const int64_t group = layout == SheetLayout::oneAsset ? 0 : (int64_t(i) / columns) % rows;
        groups[size_t(group)].push_back(std::move((*cut)[i]));
    }
    // A row whose sprites were all empty gets no asset. If nothing is left, one empty group is put
    // back, so the result still has an asset with a blank frame.
    std::erase_if(groups, [](const auto& group) { return group.empty(); });
    if (groups.empty())
        groups.emplace_back();
    // Repeats are looked for within one group only; a sprite that occurs in two rows stays in both
    // assets.
    if (dropRepeats)
        for (auto& group : groups)
            group = Pattern::unique(group);

    PixelDocument document = blankLike(mode, spriteWidth, spriteHeight, true, sheet);
    // Taken before any sprite is drawn, so that every frame can start from the transparent fill.
    // This relies on drawing into one frame leaving other holders of the bytes unchanged.
    const SharedBytes blankPixels = document.frame().pixels;
    const FrameDelay delay = sheet.frameDelay();
    for (size_t k = 0; k < groups.size(); ++k) {
        // The first group uses the asset that the blank document came with; an asset is inserted
        // only for each later one.
        if (k > 0) {
            Asset asset = Asset::blank(document.unusedAssetName(), mode, spriteWidth, spriteHeight, true);
            document.assets.insert(document.assets.begin() + int64_t(k), std::move(asset));
        }
        // The reference is taken after the insertion, which may move the assets in memory. The
        // same goes for the frame below, taken after push_back.
        Asset& asset = document.assets[k];
        asset.frameDelay = delay;
        for (size_t n = 0; n < groups[k].size(); ++n) {
            if (n > 0)
                asset.frames.push_back(Asset::blankFrame(mode, spriteWidth, spriteHeight, true));
            Frame& frame = asset.frames[n];
            frame.pixels = blankPixels;
            placePattern(frame, document.format, groups[k][n], 0, 0, spriteWidth, spriteHeight);
        }
        asset.currentFrame = 0;
    }
    document.currentAsset = 0;
    document.format.width = spriteWidth;
    document.format.height = spriteHeight;
    return document;
}

// ---- Preview -----------------------------------------------------------------

PixelPoint patternSource(const PixelDocument& document, PixelPoint point, const PatternFlips& flags)
{
    const auto size = document.mode().patternSize();
    if (!size || !flags.transforms() || !document.contains(point))
        return point;
    const int64_t s = *size;
    // Integer division finds the corner of the pattern around the point: with s = 16, x = 37 has
    // its origin at 32 and an offset of 5. Mirrored left to right, the offset becomes 10 and the
    // source x is 42.
    const int64_t originX = s * (point.x / s), originY = s * (point.y / s);
    // A pattern cut off by the right or bottom edge is left unflipped, because its source pixels
    // could lie outside the canvas. At a width of 40, the piece from 32 would need to reach 48.
    if (originX + s > document.width() || originY + s > document.height())
        return point;
    const PixelPoint offset = flags.sourcePixel(point.x - originX, point.y - originY, s);
    return { originX + offset.x, originY + offset.y };
}

PixelDocument previewingPatterns(const PixelDocument& document, const PatternFlips& flags)
{
    if (!document.mode().patternSize() || !flags.transforms())
        return document;
    PixelDocument preview = document;
    const int64_t width = document.width(), height = document.height();
    // Pixels are read from the original and written to the copy; within a single buffer, a flip
    // would read pixels it had already overwritten.
    const uint8_t* source = document.pixels().data();
    uint8_t* target = preview.frame().pixels.mutableData();
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x) {
            const PixelPoint from = patternSource(document, { x, y }, flags);
            target[y * width + x] = source[from.y * width + from.x];
        }
    return preview;
}

} // namespace pixmoor
