#pragma once

#include "document/PixelDocument.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pixmoor {

// The hardware flips of a sprite or tile pattern. The Next rotates first (a
// quarter turn clockwise) and mirrors the rotated image after.
struct PatternFlips {
    bool mirrorX = false; // left to right
    bool mirrorY = false; // top to bottom
    bool rotate = false; // a quarter turn clockwise; square patterns only

    bool transforms() const { return mirrorX || mirrorY || rotate; }
    // The pattern pixel that shows at (x, y) of a size × size pattern.
    PixelPoint sourcePixel(int64_t x, int64_t y, int64_t size) const;

    friend bool operator==(const PatternFlips&, const PatternFlips&) = default;
};

// All three keys written and all three required, each a Boolean.
void to_json(nlohmann::json& json, const PatternFlips& flips);
void from_json(const nlohmann::json& json, PatternFlips& flips);

// One hardware pattern: width × height colour indices, row-major, as
// PixelDocument::colourIndices gives them (in sprites4 and tiles4 the 4-bit
// value plus 16 × the cell's palette bank). The operations assume the indices
// hold exactly width × height entries.
struct Pattern {
    int64_t width = 0;
    int64_t height = 0;
    std::vector<uint8_t> indices;

    // The pattern as the hardware shows it with these flags (same size).
    Pattern oriented(const PatternFlips& flips) const;
    // The pattern under all eight combinations of the flags (itself included).
    std::unordered_set<Pattern, struct PatternHash> orientations() const;
    // The patterns that are no orientation of an earlier one, in their order.
    static std::vector<Pattern> unique(std::span<const Pattern> patterns);

    friend bool operator==(const Pattern&, const Pattern&) = default;
};

struct PatternHash {
    size_t operator()(const Pattern& pattern) const noexcept;
};

// How the sprites of a sheet become assets. The raw values are the titles shown.
class SheetLayout {
public:
    enum Value : uint8_t {
        oneAsset, // "One asset": every sprite a frame of one asset
        assetPerRow, // "One asset per row"
    };

    constexpr SheetLayout() = default;
    constexpr SheetLayout(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    static std::span<const SheetLayout> allCases();
    static std::optional<SheetLayout> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;

private:
    Value m_value = oneAsset;
};

// The patterns of every frame of the current asset, frame after frame, each
// frame's in reading order. No value unless the mode is sprites4, sprites8 or
// tiles4 and the size is a positive multiple of the mode's pattern unit (16 for
// sprites, 8 for tiles) that divides the canvas.
std::optional<std::vector<Pattern>> patterns(const PixelDocument& document, int64_t width, int64_t height);

// A document of the source's mode laying the patterns out `columns` to a row
// (at least 1, at most the pattern count), over a blank fill: the source's
// transparent value, or 0. Every slot is the first pattern's size; a pattern
// of another size is cut to its slot.
PixelDocument documentFromPatterns(std::span<const Pattern> patterns, int64_t columns, const PixelDocument& like);

// A sprite sheet (sprites4 or sprites8) turned into a document whose assets
// are sprites (one asset, or one per row of the sheet) and whose frames are
// the sprites of spriteWidth × spriteHeight pixels; fully transparent sprites
// are left out, and with dropRepeats so is any sprite that is a flip of an
// earlier one of its asset. No value when the sheet cannot be cut.
std::optional<PixelDocument> documentFromSheet(
    const PixelDocument& sheet, int64_t spriteWidth, int64_t spriteHeight, SheetLayout layout, bool dropRepeats);

// The document pixel that shows at `point` when every pattern is previewed
// with the flags; the point itself outside a whole pattern or in other modes.
PixelPoint patternSource(const PixelDocument& document, PixelPoint point, const PatternFlips& flags);

// A copy whose current frame shows every pattern flipped (pixel bytes moved,
// cell bytes kept); the document itself in other modes or without flags.
PixelDocument previewingPatterns(const PixelDocument& document, const PatternFlips& flags);

} // namespace pixmoor

template <> struct std::hash<pixmoor::SheetLayout> {
    size_t operator()(const pixmoor::SheetLayout& layout) const noexcept { return std::hash<int>()(layout.value()); }
};
