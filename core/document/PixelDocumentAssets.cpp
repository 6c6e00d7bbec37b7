/*
 * Edits a document in place: its list of assets, the frames of the current asset, and its palette
 * and mode state. Adding, duplicating and deleting an asset end in selectAsset(), which keeps the
 * canvas size equal to that of the current asset, while resizeAsset() sets both sizes itself.
 * Assets and frames are reordered by the same helper. Whole palettes are converted to 3-bit levels
 * before they replace the ULA+ registers or the document palette. The current asset and frame
 * indices must be in range beforehand, because they are used unchecked.
 */
#include "document/PixelDocument.hpp"

#include "formats/palettes/PixmoorPalette.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace pixmoor {

namespace {

// The byte a new or uncovered cell holds: no palette bank in the pattern modes,
// white INK on black PAPER elsewhere.
uint8_t blankCellByte(TargetMode mode)
{
    return mode.cellData() == TargetMode::CellData::paletteOffset ? 0 : 7;
}

// Swaps the element at `current` with its neighbour in the offset's direction
// and returns the new index; unchanged for an offset of 0 or a move past an end.
template <class List> int64_t moveByOne(List& items, int64_t current, int64_t offset)
{
    if (offset == 0)
        return current;
    // With four items, current 2 and offset 5 swap items 2 and 3 and return 3. From 3 the target
    // would be 4, so nothing moves.
    const int64_t target = current + (offset < 0 ? -1 : 1);
    if (target < 0 || target >= int64_t(items.size()))
        return current;
    std::swap(items[size_t(current)], items[size_t(target)]);
    return target;
}

// The length in bytes of the Unicode white space or line break (the
// White_Space property) that starts at `at`, or 0.
size_t whiteSpaceLength(std::string_view text, size_t at)
{
    // The cast matters where char is signed: a byte such as 0xC2 would be negative and match none
    // of the constants below.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead == ' ' || (lead >= 0x09 && lead <= 0x0D))
        return 1;
    // The UTF-8 forms of U+0085 and U+00A0.
    if (lead == 0xC2 && at + 1 < text.size() && (byte(at + 1) == 0x85 || byte(at + 1) == 0xA0))
        return 2;
    if (at + 2 >= text.size())
        return 0;
    // Packs three UTF-8 bytes into one number so that whole ranges can be compared: E2 80 83
    // (U+2003) becomes 0xE28083, inside the second range.
    const uint32_t c = (uint32_t(lead) << 16) | (uint32_t(byte(at + 1)) << 8) | byte(at + 2);
    const bool space = c == 0xE19A80 // U+1680
        || (c >= 0xE28080 && c <= 0xE2808A) // U+2000...U+200A
        || c == 0xE280A8 || c == 0xE280A9 // U+2028, U+2029
        || c == 0xE280AF || c == 0xE2819F // U+202F, U+205F
        || c == 0xE38080; // U+3000
    return space ? 3 : 0;
}

// The length of the white space that ends just before `end`, or 0.
size_t whiteSpaceLengthBefore(std::string_view text, size_t end)
{
    // The length found must reach exactly to the end, so a trailing byte of another character is
    // not cut off: in C3 A0 (à) the byte A0 alone is no space.
    for (size_t length = 1; length <= 3 && length <= end; ++length)
        if (whiteSpaceLength(text, end - length) == length)
            return length;
    return 0;
}

// The result is a view into the argument, so it must be copied before that text changes or goes
// away.
std::string_view trimmed(std::string_view text)
{
    size_t start = 0;
    while (start < text.size()) {
        const size_t length = whiteSpaceLength(text, start);
        if (length == 0)
            break;
        start += length;
    }
    // For text of white space alone, start is already at the end, so the loop is skipped and the
    // result is empty.
    size_t end = text.size();
    while (end > start) {
        const size_t length = whiteSpaceLengthBefore(text, end);
        if (length == 0)
            break;
        end -= length;
    }
    return text.substr(start, end - start);
}

// A 3-bit document level from a fitted palette level: channels of fewer than
// 3 bits are widened by bit replication (a 1-bit 1 is full intensity, 7), so a
// low-depth palette keeps its brightness. Levels of 3 bits pass through.
int64_t documentLevel(int64_t level, int64_t bits)
{
    // A width below 1 has no bits to replicate, so its level passes through too.
    if (bits >= 3 || bits < 1)
        return level;
    return PixmoorPalette::narrow(PixmoorPalette::widen(level, bits), 8, 3);
}

std::vector<NextColour> documentColours(const PixmoorPalette& palette)
{
    // Works on a fitted copy. Its channels can have different widths, so each one is widened with
    // its own bit count.
    PixmoorPalette fitted = palette.fitted(PixmoorPalette::Bits::rgb333());
    for (PixmoorPalette::Colour& c : fitted.colours) {
        c.red = documentLevel(c.red, fitted.bits.red);
        c.green = documentLevel(c.green, fitted.bits.green);
        c.blue = documentLevel(c.blue, fitted.bits.blue);
    }
    return PixmoorPalette::nextColours(fitted);
}

} // namespace

// ---- Assets ------------------------------------------------------------------

void PixelDocument::selectAsset(int64_t index)
{
    if (index < 0 || index >= int64_t(assets.size()))
        return;
    currentAsset = index;
    // Pixel and cell offsets are computed from the format, so it must match the buffers of the
    // asset now shown.
    format.width = asset().width;
    format.height = asset().height;
}

std::string PixelDocument::unusedAssetName() const
{
    // At most assets.size() names are taken, so one of the first size + 1 is
    // free: one pass marks the numbers taken (a document may hold tens of
    // thousands of assets).
    constexpr std::string_view prefix = "Asset ";
    // Slot 0 stays unused. With 3 assets, slots 1...4 hold at most three taken numbers, so the
    // search below ends inside the vector without a bounds check.
    std::vector<bool> taken(assets.size() + 2);
    for (const Asset& a : assets) {
        const std::string_view name = a.name;
        // Generated names have no leading zero, so "Asset 0" and "Asset 01" do not block a number.
        if (!name.starts_with(prefix) || name.size() == prefix.size() || name[prefix.size()] == '0')
            continue;
        size_t number = 0;
        const std::string_view digits = name.substr(prefix.size());
        // Nineteen digits fit in a 64-bit size_t, whereas twenty could wrap round to a small
        // number and mark it as taken.
        if (digits.size() > 19 || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        for (const char c : digits)
            number = number * 10 + size_t(c - '0');
        // Larger numbers cannot be the smallest free one and are ignored.
        if (number < taken.size())
            taken[number] = true;
    }
    size_t n = 1;
    while (taken[n])
        ++n;
    return std::string(prefix) + std::to_string(n);
}

void PixelDocument::addAsset()
{
    // Named before the insertion, so the new asset does not count among the names taken.
    Asset blank = Asset::blank(unusedAssetName(), format.mode, format.width, format.height, format.halfWidth);
    assets.insert(assets.begin() + currentAsset + 1, std::move(blank));
    selectAsset(currentAsset + 1);
}

void PixelDocument::duplicateAsset()
{
    Asset copy = asset(); // frames share their buffers with the original
    // Names need not be unique: duplicating the same asset twice gives two copies with the same
    // name.
    copy.name += " copy";
    // insert() can move the vector's elements, so a reference obtained from asset() earlier must
    // not be used after this.
    assets.insert(assets.begin() + currentAsset + 1, std::move(copy));
    selectAsset(currentAsset + 1);
}

void PixelDocument::deleteAsset()
{
    // The last asset stays, since asset() needs one to refer to.
    if (assets.size() < 2)
        return;
    assets.erase(assets.begin() + currentAsset);
    // The asset that followed now has the deleted one's index. If the deleted one was last, the
    // new last is taken: deleting index 2 of three selects 1.
    selectAsset(std::min(currentAsset, int64_t(assets.size()) - 1));
}

void PixelDocument::moveAsset(int64_t offset)
{
    // The same asset stays current at its new index, so the canvas size needs no update.
    currentAsset = moveByOne(assets, currentAsset, offset);
}

void PixelDocument::renameAsset(std::string_view name)
{
    const std::string_view result = trimmed(name);
    // A new string is built before the assignment, so the argument may be a view of the asset's
    // own name.
    if (!result.empty())
        asset().name = std::string(result);
}

void PixelDocument::resizeAsset(int64_t width, int64_t height)
{
    const TargetMode mode = format.mode;
    if (!CanvasFormat(mode, width, height, format.halfWidth).isValid())
        return;
    Asset& a = asset();
    const int64_t oldWidth = a.width, oldHeight = a.height;
    const bool sameSize = width == oldWidth && height == oldHeight;
    const bool hasCells = mode.cellData() != TargetMode::CellData::none;
    const CanvasFormat newFormat(mode, width, height, format.halfWidth);
    const int64_t cellWidth = mode.cellWidth(), cellHeight = mode.cellHeight();
    const int64_t oldColumns = oldWidth / cellWidth;
    const int64_t newColumns = width / cellWidth;
    // The overlap of the old and new canvas, which is the part copied.
    const int64_t keptWidth = std::min(width, oldWidth), keptHeight = std::min(height, oldHeight);

    for (Frame& frame : a.frames) {
        if (!hasCells) {
            // Modes without cells always carry the shared filler, whatever was there.
            if (!frame.attributes.sharesStorageWith(Frame::fillerCells()))
                frame.attributes = Frame::fillerCells();
        }
        // The same size keeps the frame's buffers (and their sharing) as they are.
        if (sameSize)
            continue;

        // Starts as all zeros, so uncovered pixels hold 0.
        LargeBytes pixels(size_t(width * height), 0);
        const uint8_t* oldPixels = frame.pixels.data();
        // Copied row by row because the row length changes: going from 16 to 32 pixels wide, row 1
        // moves from offset 16 to 32.
        for (int64_t y = 0; y < keptHeight; ++y)
            std::memcpy(pixels.data() + y * width, oldPixels + y * oldWidth, size_t(keptWidth));
        // A new buffer is assigned instead of writing into the old one, so other holders of that
        // buffer keep their pixels. Frames of this asset that shared one buffer have separate ones
        // afterwards.
        frame.pixels = SharedBytes(std::move(pixels));

        if (hasCells) {
            // A cell survives when its top-left pixel lies inside both canvases.
            std::vector<uint8_t> cells(size_t(newFormat.cellCount()), blankCellByte(mode));
            const uint8_t* oldCells = frame.attributes.data();
            // Rounded up so that a partly kept cell counts: 12 kept pixels with cells 8 wide keep
            // (12 + 7) / 8 = 2 columns.
            const int64_t keptColumns = (keptWidth + cellWidth - 1) / cellWidth;
            const int64_t keptRows = (keptHeight + cellHeight - 1) / cellHeight;
            for (int64_t row = 0; row < keptRows; ++row)
                std::memcpy(cells.data() + row * newColumns, oldCells + row * oldColumns, size_t(keptColumns));
            frame.attributes = SharedBytes(std::move(cells));
        }
    }
    // Asset and format change together, because isValid() rejects a canvas that differs from the
    // current asset.
    a.width = width;
    a.height = height;
    format.width = width;
    format.height = height;
}

// ---- Frames ------------------------------------------------------------------

void PixelDocument::selectFrame(int64_t index)
{
    if (index < 0 || index >= int64_t(frames().size()))
        return;
    asset().currentFrame = index;
}

void PixelDocument::addFrame(bool blank)
{
    Asset& a = asset();
    Frame frame = blank ? Asset::blankFrame(format.mode, format.width, format.height, format.halfWidth)
                        : a.frame(); // shares the current frame's buffers
    // The frame was copied beforehand, since inserting can move the frames that a.frame() refers
    // to.
    a.frames.insert(a.frames.begin() + a.currentFrame + 1, std::move(frame));
    // Raised only after the insertion, which still needs the old index. The new frame becomes
    // current.
    a.currentFrame += 1;
}

void PixelDocument::deleteFrame()
{
    Asset& a = asset();
    // One frame must remain, because the current frame index has to name one.
    if (a.frames.size() < 2)
        return;
    a.frames.erase(a.frames.begin() + a.currentFrame);
    // The following frame takes over the index, or the new last one if the end was deleted.
    a.currentFrame = std::min(a.currentFrame, int64_t(a.frames.size()) - 1);
}

void PixelDocument::moveFrame(int64_t offset)
{
    Asset& a = asset();
    a.currentFrame = moveByOne(a.frames, a.currentFrame, offset);
}

PixelDocument::NeighbouringFrames PixelDocument::neighbouringFrames() const
{
    const int64_t count = int64_t(frames().size());
    // Without this, a single looping frame would be its own next neighbour.
    if (count < 2)
        return {};
    const int64_t current = currentFrame();
    NeighbouringFrames result;
    // Only the next neighbour wraps round. In a loop of four frames, frame 3 has neighbours 2 and
    // 0, but frame 0 has just 1.
    if (current > 0)
        result.previous = current - 1;
    if (current + 1 < count)
        result.next = current + 1;
    else if (loopMode() == LoopMode::loop)
        result.next = 0;
    return result;
}

// ---- Palette and mode state ----------------------------------------------------

void PixelDocument::setPaletteColour(NextColour colour, uint8_t index)
{
    if (format.mode.hasEditablePalette() && index < palette.size())
        palette[index] = colour;
}

void PixelDocument::setTransparentIndex(std::optional<uint8_t> index)
{
    if (!format.mode.hasEditablePalette() || format.mode.defaultTransparentValue())
        return;
    // An empty value passes this check and clears the index.
    if (index && *index >= palette.size())
        return;
    transparentIndex = index;
}

void PixelDocument::setPriority(bool priority, uint8_t index)
{
    if (!format.mode.hasEditablePalette() || index >= palette.size())
        return;
    // Repeated calls change nothing: the set ignores inserting an entry it holds and erasing one
    // it lacks.
    if (priority)
        priorityEntries.insert(index);
    else
        priorityEntries.erase(index);
}

void PixelDocument::setTransparentValue(uint8_t value)
{
    const TargetMode mode = format.mode;
    // sprites4 and tiles4 store 4-bit pixels, so their value must be at most 15; sprites8 takes
    // any byte.
    if (mode == TargetMode::sprites8 || ((mode == TargetMode::sprites4 || mode == TargetMode::tiles4) && value <= 15))
        transparentValue = value;
}

void PixelDocument::setHiResInk(uint8_t ink)
{
    if (format.mode != TargetMode::timexHiRes || ink > 7)
        return;
    hiResInk = ink;
    // Rebuilt at once, because isValid() compares the palette with the colours of the ink.
    palette = hiResColours(ink);
}

void PixelDocument::setLoResOffset(uint8_t offset)
{
    if (format.mode == TargetMode::loRes16 && offset <= 15)
        loResOffset = offset;
}

void PixelDocument::setHalfWidth(bool halfWidth)
{
    if (format.mode == TargetMode::next640)
        format.halfWidth = halfWidth;
}

void PixelDocument::setULAPlus(const std::optional<std::vector<NextColour>>& colours)
{
    if (!format.mode.usesAttributes())
        return;
    if (!colours) {
        ulaPlus.reset();
        return;
    }
    if (colours->size() != 64)
        return;
    std::vector<NextColour> registers;
    registers.reserve(64);
    // Each colour is reduced to the blue levels ULA+ allows, so a blue of 6 is stored as 5.
    for (const NextColour& c : *colours)
        registers.push_back(ulaPlusColour(c));
    ulaPlus = std::move(registers);
}

void PixelDocument::setULAPlusRegister(NextColour colour, int64_t index)
{
    // ulaPlus is a public field and may hold fewer than 64 colours, so its actual size is tested
    // as well.
    if (!ulaPlus || index < 0 || index > 63 || index >= int64_t(ulaPlus->size()))
        return;
    (*ulaPlus)[size_t(index)] = ulaPlusColour(colour);
}

bool PixelDocument::hasReplaceablePalette() const
{
    // With ULA+ on, its registers are what gets replaced.
    return format.mode.hasEditablePalette() || ulaPlus.has_value();
}

int64_t PixelDocument::replaceablePaletteCount() const
{
    // Gives a count even when hasReplaceablePalette() is false, so test that first.
    return ulaPlus ? 64 : int64_t(palette.size());
}

bool PixelDocument::setPalette(const PixmoorPalette& source)
{
    if (int64_t(source.colours.size()) != replaceablePaletteCount())
        return false;
    if (source.validationError())
        return false;
    // With ULA+ on, the document palette stays as it is and the source's priority flags are not
    // read.
    if (ulaPlus) {
        setULAPlus(documentColours(source));
        return true;
    }
    if (!format.mode.hasEditablePalette())
        return false;
    palette = documentColours(source);
    // The palette is valid, so every flagged index is below its count (at most 256).
    std::set<uint8_t> priority;
    // A source without this flag leaves the set empty, which clears the old priority entries.
    if (auto it = source.flags.find(std::string(PixmoorPalette::priorityFlag)); it != source.flags.end())
        for (int64_t index : it->second)
            priority.insert(uint8_t(index));
    priorityEntries = std::move(priority);
    return true;
}

PixmoorPalette PixelDocument::pixmoorPalette() const
{
    PixmoorPalette result;
    result.bits = PixmoorPalette::Bits::rgb333();
    // The same choice as in replaceablePaletteCount(), so the result has the number of colours
    // that setPalette() expects.
    const std::vector<NextColour>& colours = ulaPlus ? *ulaPlus : palette;
    result.colours.reserve(colours.size());
    for (const NextColour& c : colours)
        result.colours.push_back({ c.red(), c.green(), c.blue() });
    // Priority entries are not exported with ULA+, just as setPalette() does not read them then.
    if (ulaPlus) {
        result.target = "ulaplus-g3r3b2";
    } else if (!priorityEntries.empty()) {
        // std::set holds the entries in ascending order.
        result.flags[std::string(PixmoorPalette::priorityFlag)] = { priorityEntries.begin(), priorityEntries.end() };
    }
    return result;
}

} // namespace pixmoor
