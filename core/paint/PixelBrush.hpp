#pragma once

#include "document/NextColour.hpp"
#include "document/PixelPoint.hpp"
#include "document/TargetMode.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace pixmoor {

struct PixelSelection;

// A custom brush: a piece of a document, cut out with its palette, painted as a
// whole at every stamp point (paint/BrushStamp.hpp). Brushes come from the
// user's brush list as JSON, so a brush is outside input: painters use it only
// when isValid(), which bounds every index the painting computes.
struct PixelBrush {
    TargetMode mode = TargetMode::spectrum;
    int64_t width = 0;
    int64_t height = 0;
    // Attribute modes: the bitmap bit (1 ink, 0 paper); other modes: the full
    // colour index into `palette` (palette bank × 16 + nibble in the 4-bit modes).
    std::vector<uint8_t> pixels;
    // Attribute modes: the brush's cell bytes, row by row; empty otherwise.
    std::vector<uint8_t> attributes;
    std::vector<NextColour> palette;
    // Pixel value that counts as transparent; absent: none is. Change it with
    // setTransparentIndex(), which keeps the transparency mask consistent.
    std::optional<uint8_t> transparentIndex;
    // Shape of the brush (width × height, 0 or 1): only pixels marked 1 belong to it.
    std::optional<std::vector<uint8_t>> mask;
    // When present (with a transparentIndex) it, rather than the pixel values,
    // marks the transparent pixels (width × height, 0 or 1).
    std::optional<std::vector<uint8_t>> transparencyMask;
    // The brush pixel placed at the stamp point; absent: (width / 2, height / 2).
    std::optional<PixelPoint> anchor;

    static constexpr int64_t maxSide = 640;
    static constexpr int64_t anchorLimit = 16384;

    // A brush cut from a selection: colour 0 (paper in the attribute modes)
    // transparent, no transparency mask.
    static PixelBrush fromSelection(
        const PixelSelection& selection, std::optional<std::vector<uint8_t>> mask, std::optional<PixelPoint> anchor);

    // A different value (or presence) drops the transparency mask; the same keeps it.
    void setTransparentIndex(std::optional<uint8_t> index);

    // Size 1...640 a side, every array of its size, a full palette of 3-bit
    // colours, whole cells and in-range pixels for the mode, anchor within ±16384.
    bool isValid() const;
    // Whether it may paint into a document of `documentMode` (they share cells).
    bool isCompatible(TargetMode documentMode) const;
    // The brush pixel placed at the stamp point.
    PixelPoint handle() const;
    // Inside the brush's rectangle and its mask.
    bool includesPixel(int64_t x, int64_t y) const;
    bool isTransparent(int64_t x, int64_t y) const;
    // The byte of the brush cell holding the pixel (attribute brushes only; the
    // brush must be valid and the pixel inside it).
    uint8_t attribute(int64_t x, int64_t y) const;
    // The document position of the brush's top-left pixel when its handle is at
    // `centre`: attribute brushes snap to whole cells, towards the top left.
    PixelPoint origin(PixelPoint centre) const;

    // Mirrors left-right (horizontal) or top-bottom; an invalid brush stays.
    void flip(bool horizontal);
    // Turns a quarter clockwise; an invalid brush, or a timexHiColour one
    // (its 8 × 1 cells cannot turn), stays.
    void rotateClockwise();

    friend bool operator==(const PixelBrush&, const PixelBrush&) = default;
};

// The keyed form of the brush list. Arrays longer than any valid brush can hold
// fail as corrupted data before they are copied; consistency is left to isValid().
void to_json(nlohmann::json& json, const PixelBrush& brush);
void from_json(const nlohmann::json& json, PixelBrush& brush);

} // namespace pixmoor
