/*
 * Checks bitmap text from font lookup to painted canvas, one stage building on the next.
 * Hand-written glyph rows pin what a character looks up to, a table of layouts pins where glyphs
 * land, and the pixel tests pin how those glyphs expand into points. The painting tests then use
 * foregroundPixels, already checked on its own, as the expected result for text() on a
 * PixelDocument. Small helpers build settings from defaults and put points in row order, so most
 * expected numbers assume scale 1, character gap 1 and line gap 2.
 */
#include "document/PixelDocument.hpp"
#include "paint/BitmapText.hpp"
#include "paint/FillSettings.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Painting.hpp"
#include "paint/Shapes.hpp"
#include "paint/PaintTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

using namespace pixmoor;
using Points = std::vector<PixelPoint>;
using Rows = BitmapText::Rows;

namespace {

// Seven rows from top to bottom, five columns in the low bits, with bit 4 the leftmost column:
// 0x0E is 01110, the narrow top of the A, and 0x1F is its full-width bar.
constexpr Rows glyphA { 0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11 };
constexpr Rows glyphS { 0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E };
constexpr Rows glyphF { 0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10 };
constexpr Rows glyphLowerE { 0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E };
// Doubles as the fallback glyph, so the tests below compare with it to tell that a character was
// not found.
constexpr Rows glyphQuestion { 0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04 };
constexpr Rows glyphTilde { 0x00, 0x00, 0x09, 0x16, 0x00, 0x00, 0x00 };
constexpr Rows blank {};

// Everything but the text keeps its default, so changing a default in TextSettings shifts the
// expected positions throughout these tests.
TextSettings settings(std::string text)
{
    TextSettings s;
    s.text = std::move(text);
    return s;
}

std::string repeated(std::string_view piece, size_t times)
{
    std::string text;
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

using pixmoor::support::painted;

// Row by row, left to right, the order in which the painted pixels are compared. Sorting has to
// come before std::unique, which drops only neighbouring duplicates.
Points sorted(Points points)
{
    std::ranges::sort(points, [](PixelPoint a, PixelPoint b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

using pixmoor::support::pixelAt;

} // namespace

// ---- Font and settings ---------------------------------------------------------------

TEST(BitmapFont, RawValuesAreTheTitlesAndGlyphWidths)
{
    EXPECT_EQ(BitmapFont(BitmapFont::regular).rawValue(), "Pixel 5×7");
    EXPECT_EQ(BitmapFont(BitmapFont::bold).rawValue(), "Pixel bold");
    for (BitmapFont font : BitmapFont::allCases())
        EXPECT_EQ(BitmapFont::fromRawValue(font.rawValue()), font);
    // The lookup is case-sensitive: a raw value in the wrong case gives nothing rather than a near
    // match.
    EXPECT_EQ(BitmapFont::fromRawValue("pixel bold"), std::nullopt);
    EXPECT_EQ(BitmapFont(BitmapFont::regular).glyphWidth(), 5);
    // One column wider than the regular font, because bold repeats each pixel one column to the
    // right.
    EXPECT_EQ(BitmapFont(BitmapFont::bold).glyphWidth(), 6);
}

TEST(TextSettings, DefaultsAndEquality)
{
    const TextSettings s;
    EXPECT_EQ(s.text, "TEXT");
    EXPECT_EQ(s.font, BitmapFont::regular);
    EXPECT_EQ(s.scale, 1);
    EXPECT_EQ(s.characterGap, 1);
    EXPECT_EQ(s.lineGap, 2);
    EXPECT_FALSE(s.opaqueBackground);
    EXPECT_EQ(s.backgroundIndex, 0);
    TextSettings other = s;
    EXPECT_EQ(other, s);
    other.backgroundIndex = 3;
    EXPECT_NE(other, s);
}

// ---- Glyphs --------------------------------------------------------------------------

struct GlyphRow {
    // Becomes part of the test's name, so it must be unique in the table and hold only characters
    // GoogleTest accepts there.
    const char* name;
    // A whole character as the user sees it, which may be several code points, and also empty or
    // ill-formed UTF-8.
    std::string character;
    Rows rows;
};

class GlyphFor : public testing::TestWithParam<GlyphRow> { };

TEST_P(GlyphFor, OwnUpperCaseOrQuestionMark)
{
    EXPECT_EQ(BitmapText::rows(GetParam().character), GetParam().rows);
}

// Three outcomes are covered. A character with a glyph of its own uses it, lower case included.
// One without falls back to the first letter of its upper-case form: ß becomes SS and shows S, the
// fi ligature becomes FI and shows F. The rest show the question mark, as é does, since É has no
// glyph either. The decomposed é must not slip through as a plain e, and an empty string still
// yields a glyph.
INSTANTIATE_TEST_SUITE_P(BitmapText, GlyphFor,
    testing::Values(GlyphRow { "CapitalA", "A", glyphA }, GlyphRow { "LowerCaseHasItsOwn", "e", glyphLowerE },
        GlyphRow { "Space", " ", blank }, GlyphRow { "Tilde", "~", glyphTilde },
        GlyphRow { "AcuteE", "\u00E9", glyphQuestion }, GlyphRow { "DecomposedAcuteE", "e\u0301", glyphQuestion },
        GlyphRow { "SharpS", "\u00DF", glyphS }, GlyphRow { "LigatureFi", "\uFB01", glyphF },
        GlyphRow { "Tab", "\t", glyphQuestion }, GlyphRow { "CarriageReturn", "\r", glyphQuestion },
        GlyphRow { "CarriageReturnLineFeed", "\r\n", glyphQuestion }, GlyphRow { "Delete", "\x7F", glyphQuestion },
        GlyphRow { "Emoji", "\U0001F600", glyphQuestion }, GlyphRow { "Nothing", "", glyphQuestion },
        GlyphRow { "IllFormedUtf8", "\xC3", glyphQuestion }),
    [](const testing::TestParamInfo<GlyphRow>& info) { return std::string(info.param.name); });

TEST(BitmapText, EveryPrintableAsciiCharacterHasItsOwnFiveColumnGlyph)
{
    std::set<Rows> distinct;
    for (char c = 0x20; c <= 0x7E; ++c) {
        const Rows rows = BitmapText::rows(std::string(1, c));
        // A row below 0x20 uses only the five column bits.
        EXPECT_TRUE(std::ranges::all_of(rows, [](uint8_t row) { return row < 0x20; })) << c;
        EXPECT_TRUE(c == '?' || c == ' ' || rows != glyphQuestion) << c;
        distinct.insert(rows);
    }
    // 0x20 to 0x7E is 126 - 32 + 1 = 95 characters, so a smaller set means that two of them share
    // a glyph.
    EXPECT_EQ(distinct.size(), 95u);
}

TEST(BitmapText, GlyphsAreSharedSafelyAcrossThreads)
{
    const TextSettings s = settings("Stra\u00DFe \u00E9t\u00E9\nabc~");
    const BitmapText expected(s);
    std::vector<std::jthread> threads;
    // One counter per thread, sized before the threads start and never resized, so each thread
    // writes only its own element and needs no lock.
    std::vector<int> same(8, 0);
    for (size_t t = 0; t < same.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                same[t] += BitmapText(s) == expected;
        });
    // Destroying a jthread joins it, so the counters must not be read before this line.
    threads.clear();
    EXPECT_EQ(same, std::vector<int>(8, 50));
}

// ---- Layout --------------------------------------------------------------------------

struct LayoutRow {
    const char* name;
    TextSettings settings;
    std::vector<PixelPoint> origins; // of each glyph
    // Size of the whole text in canvas pixels, with no gap after the last character or the last
    // line.
    int64_t width, height;
};

// Takes the change as a callable so that a table row can adjust single fields inside an
// expression.
TextSettings with(std::string text, auto change)
{
    TextSettings s = settings(std::move(text));
    change(s);
    return s;
}

class Layout : public testing::TestWithParam<LayoutRow> { };

TEST_P(Layout, GlyphOriginsAndSize)
{
    const LayoutRow& row = GetParam();
    const BitmapText layout(row.settings);
    Points origins;
    for (const BitmapText::Glyph& g : layout.glyphs)
        origins.push_back({ g.x, g.y });
    EXPECT_EQ(origins, row.origins);
    EXPECT_EQ(layout.width, row.width);
    EXPECT_EQ(layout.height, row.height);
    EXPECT_EQ(layout.bold, row.settings.font == BitmapFont::bold);
}

// Glyphs advance by width times scale plus the gap, and the gap itself is not scaled: at scale 2
// the second letter sits at 5 * 2 + 1 = 11 and the width is 11 + 10 = 21. Scale is held to 1 to 8,
// so 12 gives 5 * 8 + 1 = 41. Lines advance by 7 + 2 = 9. A trailing line feed adds a line's
// height, yet text of line feeds alone has no size. A carriage return with its line feed is one
// character and does not break the line.
INSTANTIATE_TEST_SUITE_P(BitmapText, Layout,
    testing::Values(LayoutRow { "TwoLetters", settings("AB"), { { 0, 0 }, { 6, 0 } }, 11, 7 },
        LayoutRow { "ScaleTwo", with("AB", [](TextSettings& s) { s.scale = 2; }), { { 0, 0 }, { 11, 0 } }, 21, 14 },
        LayoutRow { "ScaleZeroIsOne", with("AB", [](TextSettings& s) { s.scale = 0; }), { { 0, 0 }, { 6, 0 } }, 11, 7 },
        LayoutRow {
            "ScaleTwelveIsEight", with("AB", [](TextSettings& s) { s.scale = 12; }), { { 0, 0 }, { 41, 0 } }, 81, 56 },
        LayoutRow {
            "Bold", with("II", [](TextSettings& s) { s.font = BitmapFont::bold; }), { { 0, 0 }, { 7, 0 } }, 13, 7 },
        LayoutRow { "LineFeed", settings("A\nBC"), { { 0, 0 }, { 0, 9 }, { 6, 9 } }, 11, 16 },
        LayoutRow { "LongerFirstLine", settings("ABC\nD"), { { 0, 0 }, { 6, 0 }, { 12, 0 }, { 0, 9 } }, 17, 16 },
        LayoutRow { "TrailingLineFeedAddsALine", settings("A\n"), { { 0, 0 } }, 5, 16 },
        LayoutRow { "EmptyLineInBetween", settings("A\n\nB"), { { 0, 0 }, { 0, 18 } }, 5, 25 },
        LayoutRow { "GapsLimited",
            with("A\nBC",
                [](TextSettings& s) {
                    // Held to 8, so the second glyph on the line starts at 5 + 8 = 13.
                    s.characterGap = 20;
                    // Held to 16, so the second line starts at 7 + 16 = 23.
                    s.lineGap = 40;
                }),
            { { 0, 0 }, { 0, 23 }, { 13, 23 } }, 18, 30 },
        LayoutRow { "NegativeGapsAreZero",
            with("AB\nC",
                [](TextSettings& s) {
                    s.characterGap = -3;
                    s.lineGap = -1;
                }),
            { { 0, 0 }, { 5, 0 }, { 0, 7 } }, 10, 14 },
        LayoutRow { "Space", settings(" "), { { 0, 0 } }, 5, 7 },
        LayoutRow {
            "CarriageReturnLineFeedIsOneCharacter", settings("A\r\nB"), { { 0, 0 }, { 6, 0 }, { 12, 0 } }, 17, 7 },
        LayoutRow { "Empty", settings(""), {}, 0, 0 }, LayoutRow { "LineFeedsOnly", settings("\n\n"), {}, 0, 0 }),
    [](const testing::TestParamInfo<LayoutRow>& info) { return std::string(info.param.name); });

TEST(BitmapText, CharactersTheFontLacks)
{
    const BitmapText layout(settings("\u00E9\u00DF\t\u00C9a"));
    ASSERT_EQ(layout.glyphs.size(), 5u);
    EXPECT_EQ(layout.glyphs[0].rows, glyphQuestion); // é
    EXPECT_EQ(layout.glyphs[1].rows, glyphS); // ß
    EXPECT_EQ(layout.glyphs[2].rows, glyphQuestion); // tab
    EXPECT_EQ(layout.glyphs[3].rows, glyphQuestion); // É
    EXPECT_EQ(layout.glyphs[4].rows, BitmapText::rows("a"));
    // Five glyphs make four advances of 6 plus a last width of 5, so substituted glyphs take the
    // same room as others.
    EXPECT_EQ(layout.width, 29);
}

TEST(BitmapText, OnlyTheFirst256CharactersAreLaidOut)
{
    const BitmapText ascii(settings(repeated("A", 300)));
    EXPECT_EQ(ascii.glyphs.size(), 256u);
    // Each of the 256 glyphs advances by 6, less the gap that does not follow the last one: 1535.
    EXPECT_EQ(ascii.width, 256 * 6 - 1);
    EXPECT_EQ(ascii.glyphs.back().x, 255 * 6);

    // Characters as the user sees them: an e with a combining accent (two code
    // points), a family emoji (five) and a flag (two) each count once.
    for (std::string_view character :
        { "e\u0301", "\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F1EC\U0001F1E7" }) {
        const BitmapText layout(settings(repeated(character, 300)));
        EXPECT_EQ(layout.glyphs.size(), 256u) << character;
        EXPECT_EQ(layout.glyphs.front().rows, glyphQuestion);
    }

    // Line feeds are characters too: 128 letters and 128 line feeds.
    const BitmapText lines(settings(repeated("A\n", 200)));
    EXPECT_EQ(lines.glyphs.size(), 128u);
    // The 256th character is a line feed, so an empty 129th line still counts towards the height:
    // 7 + 128 * 9 = 1159.
    EXPECT_EQ(lines.height, 7 + 128 * 9);
}

// ---- Pixels ----------------------------------------------------------------------------

TEST(BitmapText, ForegroundPixelsScaleEachFontPixelToASquare)
{
    // A full stop: font pixels at columns 2 and 3 of rows 5 and 6.
    EXPECT_EQ(BitmapText(settings(".")).foregroundPixels({ 10, 20 }),
        (Points { { 12, 25 }, { 13, 25 }, { 12, 26 }, { 13, 26 } }));
    TextSettings scaled = settings(".");
    // The expected order matters, as vectors are compared: each font pixel's 2 × 2 square is
    // finished before the next begins. Column 2, row 5 starts at 10 + 2 * 2 = 14 and 20 + 5 * 2 =
    // 30.
    scaled.scale = 2;
    EXPECT_EQ(BitmapText(scaled).foregroundPixels({ 10, 20 }),
        (Points { { 14, 30 }, { 15, 30 }, { 14, 31 }, { 15, 31 }, { 16, 30 }, { 17, 30 }, { 16, 31 }, { 17, 31 },
            { 14, 32 }, { 15, 32 }, { 14, 33 }, { 15, 33 }, { 16, 32 }, { 17, 32 }, { 16, 33 }, { 17, 33 } }));
    // Glyphs are placed at their offsets; negative origins are fine.
    EXPECT_EQ(BitmapText(settings("A.")).foregroundPixels({ -6, 0 }).size(), 18u + 4u);
    // The second glyph is offset by 6, which cancels the origin of -6 and leaves the full stop's
    // own column 2, row 5.
    EXPECT_EQ(BitmapText(settings(" .")).foregroundPixels({ -6, 0 }).front(), (PixelPoint { 2, 5 }));
    // Adding the glyph's columns to this origin would overflow int64_t, so nothing is returned,
    // not even the column 0 pixels that would still fit.
    EXPECT_TRUE(BitmapText(settings("A")).foregroundPixels({ INT64_MAX, 0 }).empty());
}

TEST(BitmapText, BoldRepeatsEachPixelOneColumnRight)
{
    TextSettings s = settings("I");
    s.font = BitmapFont::bold;
    const Points pixels = BitmapText(s).foregroundPixels({ 0, 0 });
    Points topRow;
    for (const PixelPoint& p : pixels)
        if (p.y == 0)
            topRow.push_back(p);
    // The I's top row covers columns 1 to 3. Its copy one column right adds only column 4, as
    // overlapping pixels are listed once.
    EXPECT_EQ(topRow, (Points { { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 } }));
    // The stem (column 2) thickens into columns 2 and 3.
    EXPECT_EQ(std::ranges::count(pixels, PixelPoint { 3, 3 }), 1);
    EXPECT_EQ(std::ranges::count(pixels, PixelPoint { 4, 3 }), 0);
    // Top and bottom rows have 4 pixels each, and the five stem rows 2 each.
    EXPECT_EQ(pixels.size(), 8u + 10u);
}

// ---- Painting ------------------------------------------------------------------------

TEST(BitmapText, PaintsTheGlyphPixelsInTheColourWithOnePixelStamps)
{
    PixelDocument d = PixelDocument::blank(TargetMode::next320, 32, 32, false);
    PaintSettings s;
    s.index = 9;
    // Brush size, spacing and cycle mode are set to values that would spoil the letters if text()
    // honoured them. The checks below require single pixels, all in colour 9.
    s.brushSize = 5;
    s.stampSpacing = 4;
    s.paintMode = BrushPaintMode::cycle;
    text(d, settings("Hi"), { 3, 4 }, s);
    const Points expected = sorted(BitmapText(settings("Hi")).foregroundPixels({ 3, 4 }));
    EXPECT_EQ(painted(d), expected);
    for (const PixelPoint& p : expected)
        EXPECT_EQ(pixelAt(d, p), 9);

    // Clipped at the canvas edge.
    PixelDocument edge = PixelDocument::blank(TargetMode::next320, 32, 32, false);
    // The canvas ends at column 31, so only three of the W's columns and its last four rows
    // remain.
    text(edge, settings("W"), { 29, -3 }, s);
    Points onCanvas;
    for (const PixelPoint& p : sorted(BitmapText(settings("W")).foregroundPixels({ 29, -3 })))
        if (edge.contains(p))
            onCanvas.push_back(p);
    EXPECT_EQ(painted(edge), onCanvas);
}

TEST(BitmapText, OpaqueSpacePaintsItsBoxInTheBackgroundIndex)
{
    // The third value is what the canvas holds afterwards: 21 is kept in next320 but reduced to 5
    // in next640.
    for (const auto& [mode, backgroundIndex, stored] :
        { std::tuple { TargetMode::next320, 21, 21 }, std::tuple { TargetMode::next640, 21, 5 } }) {
        PixelDocument d = PixelDocument::blank(mode, mode == TargetMode::next640 ? 640 : 320, 32, false);
        TextSettings t = settings(" ");
        t.opaqueBackground = true;
        t.backgroundIndex = uint8_t(backgroundIndex);
        text(d, t, { 2, 3 }, PaintSettings {});
        const Points box = painted(d);
        // The box is one glyph, 5 × 7 pixels, from (2, 3) to (6, 9). Asserting the size first
        // keeps front() and back() off an empty vector.
        ASSERT_EQ(box.size(), 35u);
        EXPECT_EQ(box.front(), (PixelPoint { 2, 3 }));
        EXPECT_EQ(box.back(), (PixelPoint { 6, 9 }));
        EXPECT_EQ(d.colourIndex({ 4, 5 }), stored);
    }
}

TEST(BitmapText, EmptyTextPaintsNothingNotEvenItsBackground)
{
    for (const char* empty : { "", "\n", "\n\n\n" }) {
        PixelDocument d = PixelDocument::blank(TargetMode::next320, 32, 32, false);
        // Checking that storage is still shared is stricter than comparing bytes, since a write of
        // equal values could otherwise go unnoticed.
        const SharedBytes before = d.pixels();
        TextSettings t = settings(empty);
        t.opaqueBackground = true;
        t.backgroundIndex = 4;
        text(d, t, { 0, 0 }, PaintSettings {});
        EXPECT_TRUE(d.pixels().sharesStorageWith(before));
    }
}

// A pixel here is one bit, 1 for ink and 0 for paper. With both switches on or both off the glyph
// draws ink and the box is cleared to paper around it. With only one on, the box still reads as
// ink afterwards, so the ink-only text does not show against it.
TEST(BitmapText, SpectrumBackgroundTakesTheOtherBitOnlyWhenInkAndPaperAgree)
{
    struct Case {
        bool writeInk, writePaper, boxCleared;
    };
    for (const Case& c : { Case { true, true, true }, Case { false, false, true }, Case { true, false, false },
             Case { false, true, false } }) {
        // Ink bits everywhere first, so a box of paper bits shows.
        PixelDocument d = PixelDocument::blank(TargetMode::spectrum, 32, 32, false);
        PaintSettings ink;
        // With all attribute writes off, the fill sets pixel bits to ink without applying its own
        // colours to the cells.
        ink.writeInk = ink.writePaper = ink.writeBright = false;
        filledRectangle(d, { 0, 0 }, { 31, 31 }, ink, FillSettings {});
        // Read after the fill, so that it is the baseline for the text alone.
        const uint8_t cellBefore = d.attributes()[0];

        PaintSettings s;
        s.ink = 2;
        s.paper = 5;
        s.writeInk = c.writeInk;
        s.writePaper = c.writePaper;
        TextSettings t = settings(".");
        t.opaqueBackground = true;
        // Starting at column 1, the box spans columns 1 to 5 and rows 0 to 6. It stays inside the
        // first 8 × 8 cell, so a single attribute byte tells the result.
        text(d, t, { 1, 0 }, s);

        const std::set<PixelPoint> glyph = [] {
            const Points p = BitmapText(settings(".")).foregroundPixels({ 1, 0 });
            return std::set<PixelPoint>(p.begin(), p.end());
        }();
        for (int64_t y = 0; y < 7; ++y)
            for (int64_t x = 1; x < 6; ++x) {
                // Glyph pixels take the stroke's bit: paper when only PAPER is written.
                const bool paperBit = glyph.contains({ x, y }) ? c.writePaper && !c.writeInk : c.boxCleared;
                EXPECT_EQ(pixelAt(d, { x, y }), paperBit ? 0 : 1) << x << "," << y;
            }
        EXPECT_EQ(pixelAt(d, { 6, 0 }), 1); // outside the box
        const uint8_t cell = d.attributes()[0];
        // Ink is in bits 0 to 2 and paper in bits 3 to 5. A switch that is off must leave its
        // three bits as they were; with both on they read 2 and 5.
        EXPECT_EQ(cell & 7, c.writeInk ? 2 : cellBefore & 7);
        EXPECT_EQ((cell >> 3) & 7, c.writePaper ? 5 : (cellBefore >> 3) & 7);
    }
}
