/*
 * Checks a copied block of pixels and converts it, and a plain rectangle, to and from JSON.
 * Reading a selection takes two stages: from_json caps the array lengths and decodes the types,
 * then the caller must run isValid(), which ties the sizes, palette and pixel values to the mode.
 * Decoding alone does not make a selection ready to paste.
 */
#include "paint/PixelSelection.hpp"

#include "document/Json.hpp"
#include "document/PixelRegion.hpp"

#include <algorithm>

namespace pixmoor {

namespace {

constexpr size_t selectionPixels = size_t(PixelSelection::maxSide) * size_t(PixelSelection::maxSide);
// Spectrum-like cells are at least 8 pixels wide, so no selection has more cells than this.
constexpr size_t selectionCells = selectionPixels / 8;
constexpr size_t selectionPalette = 256;

// The selection's cell count in an attribute mode (sizes already checked).
int64_t attributeCellCount(TargetMode mode, int64_t width, int64_t height)
{
    return (width / mode.cellWidth()) * (height / mode.cellHeight());
}

} // namespace

bool PixelSelection::isValid() const
{
    // The side limits come first because the later checks rely on them: width * height can then
    // neither overflow nor turn negative, peaking at 4096 × 4096 = 16,777,216.
    if (width < 1 || width > maxSide || height < 1 || height > maxSide)
        return false;
    if (pixels.size() != size_t(width * height))
        return false;
    if (palette.size() != size_t(mode.colourCount())
        || !std::ranges::all_of(palette, [](const NextColour& c) { return c.isValid(); }))
        return false;
    if (mode.usesAttributes()) {
        // Partial cells are refused, since the division in attributeCellCount would drop the
        // remainder: with 8 by 8 cells, 20 by 8 pixels would count as 2 cells.
        if (width % mode.cellWidth() != 0 || height % mode.cellHeight() != 0)
            return false;
        if (attributes.size() != size_t(attributeCellCount(mode, width, height)))
            return false;
        return std::ranges::all_of(pixels, [](uint8_t p) { return p <= 1; });
    }
    // The wide type keeps a count of 256 intact; as a uint8_t it would become 0 and refuse every
    // pixel.
    const int64_t count = mode.colourCount();
    return attributes.empty() && std::ranges::all_of(pixels, [count](uint8_t p) { return p < count; });
}

void to_json(nlohmann::json& json, const PixelSelection& selection)
{
    json = nlohmann::json {
        { "mode", selection.mode },
        { "width", selection.width },
        { "height", selection.height },
        { "pixels", selection.pixels },
        { "attributes", selection.attributes },
        { "palette", selection.palette },
    };
}

void from_json(const nlohmann::json& json, PixelSelection& selection)
{
    // Decoding fills a local first, so an exception from any key leaves the caller's selection
    // unchanged.
    PixelSelection result;
    result.mode = json::decodeValue<TargetMode>(json::required(json, "mode"));
    result.width = json::integerAt(json, "width");
    result.height = json::integerAt(json, "height");
    result.pixels = json::byteArray(json::boundedArray(json, "pixels", selectionPixels));
    result.attributes = json::byteArray(json::boundedArray(json, "attributes", selectionCells));
    result.palette = json::arrayOf<NextColour>(json::boundedArray(json, "palette", selectionPalette));
    selection = std::move(result);
}

void to_json(nlohmann::json& json, const PixelRegion& region)
{
    json = nlohmann::json { { "x", region.x }, { "y", region.y }, { "width", region.width },
        { "height", region.height } };
}

void from_json(const nlohmann::json& json, PixelRegion& region)
{
    PixelRegion result;
    result.x = json::integerAt(json, "x");
    result.y = json::integerAt(json, "y");
    result.width = json::integerAt(json, "width");
    result.height = json::integerAt(json, "height");
    region = result;
}

} // namespace pixmoor
