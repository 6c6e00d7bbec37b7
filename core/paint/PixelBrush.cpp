/*
 * Builds, checks, queries, mirrors, turns and serialises custom brushes held as row-major arrays,
 * with one entry a pixel for the pixels and masks and one a cell for the attributes. isValid()
 * ties the array lengths to the width and height; flip() and rotateClockwise() test it first,
 * because the grid helpers they share index without bounds checks. Both move every array and a set
 * anchor together, so that they keep describing the same picture.
 */
#include "paint/PixelBrush.hpp"

#include "document/Json.hpp"
#include "paint/PixelSelection.hpp"

#include <algorithm>

namespace pixmoor {

namespace {

// 640 × 640 = 409600 pixels, which makes the cell limit below 51200, enough for cells only one
// pixel high.
constexpr size_t maxPixels = size_t(PixelBrush::maxSide) * size_t(PixelBrush::maxSide);
// Attribute brushes have cells at least 8 pixels wide.
constexpr size_t maxCells = maxPixels / 8;
constexpr size_t maxPalette = 256;

bool hasSize(const std::optional<std::vector<uint8_t>>& mask, size_t size)
{
    return !mask || mask->size() == size;
}

// Floor division for a positive divisor.
int64_t floorDiv(int64_t a, int64_t b)
{
    // Division rounds towards zero, so a negative quotient with a remainder comes out one too
    // high: -3 / 8 gives 0 and is lowered to -1, while -8 / 8 stays -1.
    return a / b - ((a % b != 0 && a < 0) ? 1 : 0);
}

// Mirroring can carry an anchor past the limit isValid() sets: at width 640, x = -16384 becomes
// 17023 and is held at 16384. A second flip then does not restore it.
int64_t clampAnchor(int64_t value)
{
    return std::clamp(value, -PixelBrush::anchorLimit, PixelBrush::anchorLimit);
}

// The cell grid of an attribute brush: columns and rows of cells.
std::pair<int64_t, int64_t> cellGrid(const PixelBrush& brush)
{
    return { brush.width / 8, brush.height / brush.mode.cellHeight() };
}

// Mirrors a row-major grid of `columns` × `rows` entries.
template <typename T> void mirror(std::vector<T>& grid, int64_t columns, int64_t rows, bool horizontal)
{
    for (int64_t y = 0; y < rows; ++y) {
        T* row = grid.data() + y * columns;
        if (horizontal)
            std::reverse(row, row + columns);
    }
    // Whole rows swap from the outside in, and an odd middle row stays: of 5 rows, 0 swaps with 4
    // and 1 with 3.
    if (!horizontal)
        for (int64_t y = 0; y < rows / 2; ++y)
            std::swap_ranges(
                grid.begin() + y * columns, grid.begin() + (y + 1) * columns, grid.begin() + (rows - 1 - y) * columns);
}

// A row-major grid of `columns` × `rows` entries turned a quarter clockwise
// (it becomes rows × columns): entry (x, y) moves to (rows - 1 - y, x).
template <typename T> std::vector<T> turned(const std::vector<T>& grid, int64_t columns, int64_t rows)
{
    // A second buffer, since the row length changes to `rows`. In a 3 × 2 grid, entry (2, 0) moves
    // to (1, 2), index 2 × 2 + 1 = 5.
    std::vector<T> result(grid.size());
    for (int64_t y = 0; y < rows; ++y)
        for (int64_t x = 0; x < columns; ++x)
            result[size_t(x * rows + (rows - 1 - y))] = grid[size_t(y * columns + x)];
    return result;
}

// The object's array of flags under key.
std::vector<uint8_t> flagArray(const nlohmann::json& object, std::string_view key)
{
    const auto& value = json::boundedArray(object, key, maxPixels);
    std::vector<uint8_t> flags;
    flags.reserve(value.size());
    for (const auto& element : value)
        flags.push_back(json::boolean(element) ? 1 : 0);
    return flags;
}

nlohmann::json flagsJson(const std::vector<uint8_t>& flags)
{
    // Any nonzero byte is written as true, so a flag of 7 reads back through flagArray() as 1.
    nlohmann::json array = nlohmann::json::array();
    for (uint8_t f : flags)
        array.push_back(f != 0);
    return array;
}

} // namespace

PixelBrush PixelBrush::fromSelection(
    const PixelSelection& selection, std::optional<std::vector<uint8_t>> mask, std::optional<PixelPoint> anchor)
{
    // Nothing is checked here: a mask of the wrong size gives a brush that isValid() refuses.
    PixelBrush brush;
    brush.mode = selection.mode;
    brush.width = selection.width;
    brush.height = selection.height;
    brush.pixels = selection.pixels;
    brush.attributes = selection.attributes;
    brush.palette = selection.palette;
    brush.transparentIndex = 0;
    brush.mask = std::move(mask);
    brush.anchor = anchor;
    return brush;
}

void PixelBrush::setTransparentIndex(std::optional<uint8_t> index)
{
    // Compared before the assignment below, which would make the two equal.
    if (index != transparentIndex)
        transparencyMask.reset();
    transparentIndex = index;
}

bool PixelBrush::isValid() const
{
    // The sides are bounded before they are multiplied, so the count can neither overflow nor be
    // negative.
    if (width < 1 || width > maxSide || height < 1 || height > maxSide)
        return false;
    const size_t count = size_t(width * height);
    if (pixels.size() != count || !hasSize(mask, count) || !hasSize(transparencyMask, count))
        return false;
    if (palette.size() != size_t(mode.colourCount())
        || !std::ranges::all_of(palette, [](const NextColour& c) { return c.isValid(); }))
        return false;
    if (anchor
        && (anchor->x < -anchorLimit || anchor->x > anchorLimit || anchor->y < -anchorLimit || anchor->y > anchorLimit))
        return false;
    if (mode.usesAttributes()) {
        if (width % 8 != 0 || height % mode.cellHeight() != 0)
            return false;
        // With cells 8 pixels high, a 16 × 24 brush needs 2 × 3 = 6 attribute bytes.
        const auto [columns, rows] = cellGrid(*this);
        return attributes.size() == size_t(columns * rows) && (!transparentIndex || *transparentIndex < 2)
            && std::ranges::all_of(pixels, [](uint8_t p) { return p <= 1; });
    }
    // Kept wider than a byte: a count of 256 would wrap to 0 and refuse every pixel.
    const int64_t colours = mode.colourCount();
    return attributes.empty() && (!transparentIndex || *transparentIndex < colours)
        && std::ranges::all_of(pixels, [colours](uint8_t p) { return p < colours; });
}

bool PixelBrush::isCompatible(TargetMode documentMode) const
{
    return documentMode.sharesCells(mode);
}

PixelPoint PixelBrush::handle() const
{
    // On an even side this falls just past the middle: a width of 16 gives 8, with 8 pixels before
    // it and 7 after.
    return anchor.value_or(PixelPoint { width / 2, height / 2 });
}

bool PixelBrush::includesPixel(int64_t x, int64_t y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    const size_t i = size_t(y * width + x);
    // The index is tested against the mask's own length, so a mask that is too short excludes the
    // pixels past its end.
    return !mask || (i < mask->size() && (*mask)[i] != 0);
}

bool PixelBrush::isTransparent(int64_t x, int64_t y) const
{
    // Without a transparent index no pixel is transparent, even when a transparency mask is
    // present.
    if (!transparentIndex || x < 0 || y < 0 || x >= width || y >= height)
        return false;
    const size_t i = size_t(y * width + x);
    if (transparencyMask)
        return i < transparencyMask->size() && (*transparencyMask)[i] != 0;
    return i < pixels.size() && pixels[i] == *transparentIndex;
}

uint8_t PixelBrush::attribute(int64_t x, int64_t y) const
{
    // With cells 8 high in a brush 24 wide, pixel (10, 9) lies in cell 1 × 3 + 1 = 4.
    const size_t i = size_t((y / mode.cellHeight()) * (width / 8) + x / 8);
    return i < attributes.size() ? attributes[i] : 0;
}

PixelPoint PixelBrush::origin(PixelPoint centre) const
{
    const PixelPoint h = handle();
    const int64_t stepX = mode.usesAttributes() ? 8 : 1;
    const int64_t stepY = mode.usesAttributes() ? mode.cellHeight() : 1;
    // With 8 × 8 cells, handle (8, 8) and centre (5, 20), the differences -3 and 12 give the
    // origin (-8, 8). Rounding towards zero would put x at 0, a cell too far right.
    return { stepX * floorDiv(centre.x - h.x, stepX), stepY * floorDiv(centre.y - h.y, stepY) };
}

void PixelBrush::flip(bool horizontal)
{
    if (!isValid())
        return;
    mirror(pixels, width, height, horizontal);
    if (mask)
        mirror(*mask, width, height, horizontal);
    if (transparencyMask)
        mirror(*transparencyMask, width, height, horizontal);
    if (mode.usesAttributes()) {
        const auto [columns, rows] = cellGrid(*this);
        mirror(attributes, columns, rows, horizontal);
    }
    // An absent anchor stays absent, so the default handle of a 16-wide brush remains at 8, where
    // an explicit 8 becomes 7.
    if (anchor) {
        if (horizontal)
            anchor->x = clampAnchor(width - 1 - anchor->x);
        else
            anchor->y = clampAnchor(height - 1 - anchor->y);
    }
}

void PixelBrush::rotateClockwise()
{
    if (!isValid() || mode == TargetMode::timexHiColour)
        return;
    pixels = turned(pixels, width, height);
    if (mask)
        mask = turned(*mask, width, height);
    if (transparencyMask)
        transparencyMask = turned(*transparencyMask, width, height);
    if (mode.usesAttributes()) {
        const auto [columns, rows] = cellGrid(*this);
        attributes = turned(attributes, columns, rows);
    }
    // The anchor moves as entries do in turned(). Its new y is the old x, already within the
    // limit, so only the new x needs clamping.
    if (anchor)
        anchor = PixelPoint { clampAnchor(height - 1 - anchor->y), anchor->x };
    // Swapped last, because every step above reads the old width and height.
    std::swap(width, height);
}

void to_json(nlohmann::json& json, const PixelBrush& brush)
{
    json = nlohmann::json {
        { "mode", brush.mode },
        { "width", brush.width },
        { "height", brush.height },
        { "pixels", brush.pixels },
        { "attributes", brush.attributes },
        { "palette", brush.palette },
    };
    if (brush.transparentIndex)
        json["transparentIndex"] = *brush.transparentIndex;
    if (brush.mask)
        json["mask"] = flagsJson(*brush.mask);
    if (brush.transparencyMask)
        json["transparencyMask"] = flagsJson(*brush.transparencyMask);
    if (brush.anchor)
        json["anchor"] = nlohmann::json { { "x", brush.anchor->x }, { "y", brush.anchor->y } };
}

void from_json(const nlohmann::json& json, PixelBrush& brush)
{
    // Filled separately and moved out at the end, so an exception part way leaves the caller's
    // brush unchanged.
    PixelBrush result;
    result.mode = json::decodeValue<TargetMode>(json::required(json, "mode"));
    result.width = json::integerAt(json, "width");
    result.height = json::integerAt(json, "height");
    result.pixels = json::byteArray(json::boundedArray(json, "pixels", maxPixels));
    result.attributes = json::byteArray(json::boundedArray(json, "attributes", maxCells));
    result.palette = json::arrayOf<NextColour>(json::boundedArray(json, "palette", maxPalette));
    // The range makes the cast to a byte lossless; whether the index suits the mode is left to
    // isValid().
    if (const auto* index = json::optional(json, "transparentIndex"))
        result.transparentIndex = uint8_t(json::integer(*index, 0, 255));
    if (json::optional(json, "mask"))
        result.mask = flagArray(json, "mask");
    if (json::optional(json, "transparencyMask"))
        result.transparencyMask = flagArray(json, "transparencyMask");
    if (const auto* anchor = json::optional(json, "anchor")) {
        json::expectObject(*anchor);
        result.anchor = PixelPoint { json::integerAt(*anchor, "x"), json::integerAt(*anchor, "y") };
    }
    brush = std::move(result);
}

} // namespace pixmoor
