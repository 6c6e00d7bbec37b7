#pragma once

#include "document/NextColour.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pixmoor {

struct PixelDocument;

// How a palette spread interpolates between its two end colours: red, green and
// blue as unit values, or hue (the short way round), saturation and value.
class SpreadModel {
public:
    enum Value : uint8_t {
        rgb,
        hsv,
    };

    constexpr SpreadModel() = default;
    constexpr SpreadModel(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    // In declaration order.
    static std::span<const SpreadModel> allCases();
    // Exactly the raw values ("RGB", "HSV"), case-sensitive.
    static std::optional<SpreadModel> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;

private:
    Value m_value = rgb;
};

// Whole-palette edits of a document's own palette. They change `palette` only
// (never pixels, priority entries or the transparent index), do nothing in the
// modes whose palette is fixed, and do nothing for an index at or beyond the
// palette's length.

// The destination entry takes the source entry's colour.
void copyPaletteEntry(PixelDocument& document, uint8_t source, uint8_t destination);
// The two entries swap colours.
void exchangePaletteEntries(PixelDocument& document, uint8_t first, uint8_t second);
// The entries strictly between the two indices become a ramp from the lower
// index's colour to the higher one's, whichever index is given first; the two
// ends stay as they are.
void spreadPalette(PixelDocument& document, uint8_t from, uint8_t to, SpreadModel model);
// Every entry becomes the colour.
void clearPalette(PixelDocument& document, NextColour to);

} // namespace pixmoor

template <> struct std::hash<pixmoor::SpreadModel> {
    size_t operator()(const pixmoor::SpreadModel& model) const noexcept { return std::hash<int>()(model.value()); }
};
