#pragma once

#include "document/PixelPoint.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pixmoor {

struct PixelDocument;
struct PaintSettings;

// The face of the built-in 5 by 7 pixel font. The raw values are the titles
// the user interface shows.
class BitmapFont {
public:
    enum Value : uint8_t {
        regular,
        bold, // each glyph pixel repeated one column to its right
    };

    constexpr BitmapFont() = default;
    constexpr BitmapFont(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    // In declaration order.
    static constexpr std::array<BitmapFont, 2> allCases() { return { regular, bold }; }
    // Exactly the raw values, case-sensitive.
    static constexpr std::optional<BitmapFont> fromRawValue(std::string_view raw)
    {
        for (BitmapFont font : allCases())
            if (font.rawValue() == raw)
                return font;
        return std::nullopt;
    }
    constexpr std::string_view rawValue() const { return m_value == bold ? "Pixel bold" : "Pixel 5×7"; }

    // Columns of one glyph in font pixels.
    constexpr int64_t glyphWidth() const { return m_value == bold ? 6 : 5; }

private:
    Value m_value = regular;
};

// The text tool's options. Never stored. Out-of-range numbers are used limited
// to their ranges rather than refused.
struct TextSettings {
    // UTF-8; only its first 256 characters (grapheme clusters, line feeds
    // included) are laid out.
    std::string text = "TEXT";
    BitmapFont font = BitmapFont::regular;
    // Each font pixel becomes a scale × scale square; used limited to 1...8.
    int64_t scale = 1;
    // Pixels between glyphs, not scaled; used limited to 0...8.
    int64_t characterGap = 1;
    // Pixels between lines, not scaled; used limited to 0...16.
    int64_t lineGap = 2;
    // Paint the text's bounding box in the background colour first.
    bool opaqueBackground = false;
    // The background's palette index in modes without attribute cells.
    uint8_t backgroundIndex = 0;

    friend bool operator==(const TextSettings&, const TextSettings&) = default;
};

// Text laid out in the pixel font: glyph positions in pixels from the text's
// top-left corner. Also usable without a document, for labels drawn into any
// pixel buffer:
//     for (PixelPoint p : BitmapText(TextSettings { .text = "128K" }).foregroundPixels({ 2, 2 })) ...
struct BitmapText {
    // The rows of one glyph, top row first; bit 4 is the leftmost column.
    using Rows = std::array<uint8_t, 7>;

    struct Glyph {
        int64_t x = 0;
        int64_t y = 0;
        Rows rows {};

        friend bool operator==(const Glyph&, const Glyph&) = default;
    };

    static constexpr int64_t maxCharacters = 256;
    static constexpr int64_t glyphHeight = 7;

    // One per laid-out character that is not a line feed, in text order.
    std::vector<Glyph> glyphs;
    // The widest line in pixels (0 or more).
    int64_t width = 0;
    // Down to the bottom of the last line (a trailing line feed adds a line);
    // 0 when there are no glyphs.
    int64_t height = 0;
    // The scale used, limited to 1...8.
    int64_t scale = 1;
    bool bold = false;

    explicit BitmapText(const TextSettings& settings);

    // The glyph of one character (a grapheme cluster in UTF-8): its own if it
    // is printable ASCII, else that of the first character of its upper-case
    // form if that is ("ß" draws as "S"), else the question mark.
    static Rows rows(std::string_view character);

    // The pixels of every glyph with the text's top-left corner at `origin`,
    // glyph by glyph, row by row, each font pixel as its scale × scale square
    // (row by row). Points may lie outside any canvas; an origin more than
    // 2^40 pixels out gives none.
    std::vector<PixelPoint> foregroundPixels(PixelPoint origin) const;

    friend bool operator==(const BitmapText&, const BitmapText&) = default;
};

// Writes the text with its top-left corner at `at` on the current frame of the
// current asset: one-pixel stamps in the settings' colour (brush, spacing and
// painting mode are not used; symmetry is), over an optional opaque box.
void text(PixelDocument& document, const TextSettings& text, PixelPoint at, const PaintSettings& settings);

} // namespace pixmoor
