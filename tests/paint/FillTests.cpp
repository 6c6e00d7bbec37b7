/*
 * Paints lists of points into small documents and compares the stored pixels and attributes with
 * the expected ones. A case usually builds its points with area and its settings with styled,
 * calls fillPixels, and reads the result back through picture as rows of characters. The flood
 * fill is checked against fillPixels over the same region, so the table of styles backs it as
 * well. The attribute-mode tests also check which attribute a cell ends up with when several
 * colours compete for it.
 */
#include "document/PixelDocument.hpp"
#include "paint/Fill.hpp"
#include "paint/FillSettings.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/PixelBrush.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace pixmoor;
using Points = std::vector<PixelPoint>;

namespace {

// Every pixel of the rectangle, row by row.
Points area(int64_t x, int64_t y, int64_t width, int64_t height)
{
    // The row-by-row order is relied on: the majority attribute test uses it to decide which
    // attribute is met first. A width or height of zero gives an empty list.
    Points points;
    for (int64_t j = y; j < y + height; ++j)
        for (int64_t i = x; i < x + width; ++i)
            points.push_back({ i, j });
    return points;
}

// The stored pixel bytes of a rectangle as rows of characters: '.' for
// `background`, 'F' for `foreground`, else the byte in hex.
std::vector<std::string> picture(
    const PixelDocument& d, int64_t x, int64_t y, int64_t width, int64_t height, uint8_t foreground, uint8_t background)
{
    std::vector<std::string> rows;
    for (int64_t j = y; j < y + height; ++j) {
        std::string row;
        for (int64_t i = x; i < x + width; ++i) {
            // The rectangle must lie inside the canvas, since the index is not checked. The
            // character shows just the low four bits, so 9 prints as 9 and 11 as B, but 25 would
            // also print as 9, and 15 prints as F like the foreground. Expected pictures have to
            // avoid such indices.
            const uint8_t p = d.pixels()[size_t(j * d.width() + i)];
            row += p == background ? '.' : p == foreground ? 'F' : "0123456789ABCDEF"[p & 15];
        }
        rows.push_back(row);
    }
    return rows;
}

// Sets the style and background 2, then lets `more` change anything, including those two, because
// it runs last.
FillSettings styled(FillStyle style, std::function<void(FillSettings&)> more = {})
{
    FillSettings fill;
    fill.style = style;
    fill.backgroundIndex = 2;
    // An empty std::function throws when called, so the default argument has to be skipped.
    if (more)
        more(fill);
    return fill;
}

} // namespace

TEST(FillSettings, RawValuesAndDefaults)
{
    std::vector<std::string_view> styles;
    for (FillStyle style : FillStyle::allCases()) {
        styles.push_back(style.rawValue());
        EXPECT_EQ(FillStyle::fromRawValue(style.rawValue()), style);
        // Ties usesBrush to the titles: a style needs a brush exactly when its title starts with
        // "Brush", so a new brush style must follow that naming.
        EXPECT_EQ(style.usesBrush(), std::string_view(style.rawValue()).starts_with("Brush"));
    }
    EXPECT_EQ(styles,
        (std::vector<std::string_view> {
            "Solid", "Pattern", "Gradient", "Brush tile", "Brush stretch", "Brush wrap", "Brush perspective" }));
    // Lookup is case-sensitive, so the lower-case spelling finds no style.
    EXPECT_EQ(FillStyle::fromRawValue("solid"), std::nullopt);
    EXPECT_EQ(FillPattern::fromRawValue("Dots"), FillPattern::dots);
    EXPECT_EQ(GradientDirection(GradientDirection::radial).rawValue(), "Radial");
    EXPECT_EQ(GradientDirection::allCases().size(), 3u);
    // The cases below lean on these defaults. A pattern style without further settings, for
    // instance, is a checker of scale 1.
    const FillSettings fill;
    EXPECT_EQ(fill.style, FillStyle::solid);
    EXPECT_EQ(fill.pattern, FillPattern::checker);
    EXPECT_EQ(fill.patternScale, 1);
    EXPECT_EQ(fill.direction, GradientDirection::horizontal);
    EXPECT_FALSE(fill.transparentBackground || fill.reverse || fill.dither || fill.brushOpaque);
}

// One fill and the picture it should leave. The size of `expected` also sets the size of the
// rectangle compared, so it needs at least one row and rows of equal length.
struct FillStyleCase {
    const char* name;
    FillSettings fill;
    Points points;
    PixelPoint corner; // of the picture
    std::vector<std::string> expected; // F: the fill colour 7, '.': background 2, '0': untouched
};

class FillStyles : public testing::TestWithParam<FillStyleCase> { };

// Styles over a blank next320 canvas (0 everywhere), foreground 7, background 2.
TEST_P(FillStyles, PaintTheExpectedPixels)
{
    const FillStyleCase& c = GetParam();
    // Canvas 0 differs from both foreground 7 and background 2, so an untouched pixel can be told
    // from a painted background pixel.
    PixelDocument d = PixelDocument::blank(TargetMode::next320, 32, 16, false);
    PaintSettings settings;
    settings.index = 7;
    fillPixels(d, c.points, settings, c.fill);
    const int64_t width = int64_t(c.expected[0].size()), height = int64_t(c.expected.size());
    EXPECT_EQ(picture(d, c.corner.x, c.corner.y, width, height, 7, 2), c.expected);
}

// A checker square is foreground where x / scale + y / scale is even, counted from the canvas
// origin and not from the filled area. At scale 3, x = 1 and 2 are foreground, 3 to 5 background
// and 6 foreground again. Scale 20 acts as 8, so a row starting at 6 shows two foreground pixels,
// eight background, then two more. In the last row, (1, 1) and (3, 1) have even sums and (2, 1) an
// odd one; repeated points change nothing and those off the canvas are dropped.
INSTANTIATE_TEST_SUITE_P(Table, FillStyles,
    testing::Values(FillStyleCase { "CheckerScale3AtOrigin",
                        styled(FillStyle::pattern, [](FillSettings& f) { f.patternScale = 3; }), area(0, 0, 6, 6),
                        { 0, 0 }, { "FFF...", "FFF...", "FFF...", "...FFF", "...FFF", "...FFF" } },
        FillStyleCase { "CheckerAnchoredAtCanvasOrigin",
            styled(FillStyle::pattern, [](FillSettings& f) { f.patternScale = 3; }), area(1, 0, 6, 2), { 0, 0 },
            { "0FF...F", "0FF...F" } },
        FillStyleCase { "ScaleAboveEightIsEight",
            styled(FillStyle::pattern, [](FillSettings& f) { f.patternScale = 20; }), area(6, 0, 12, 1), { 6, 0 },
            { "FF........FF" } },
        FillStyleCase { "ScaleZeroIsOne", styled(FillStyle::pattern, [](FillSettings& f) { f.patternScale = 0; }),
            area(0, 0, 4, 2), { 0, 0 }, { "F.F.", ".F.F" } },
        FillStyleCase { "Stripes",
            styled(FillStyle::pattern,
                [](FillSettings& f) {
                    // At scale 2 the stripes alternate along the row in pairs: two foreground
                    // pixels, then two background ones.
                    f.pattern = FillPattern::stripes;
                    f.patternScale = 2;
                }),
            area(0, 0, 8, 1), { 0, 0 }, { "FF..FF.." } },
        FillStyleCase { "DotsWithTransparentBackground",
            styled(FillStyle::pattern,
                [](FillSettings& f) {
                    // At scale 1 the dots sit 4 pixels apart both ways. With a transparent
                    // background the pixels between them keep the canvas value 0 instead of
                    // becoming 2.
                    f.pattern = FillPattern::dots;
                    f.transparentBackground = true;
                }),
            area(0, 0, 9, 5), { 0, 0 }, { "F000F000F", "000000000", "000000000", "000000000", "F000F000F" } },
        FillStyleCase { "DitheredGradientOver17Pixels",
            styled(FillStyle::gradient, [](FillSettings& f) { f.dither = true; }), area(0, 0, 17, 4), { 0, 0 },
            { "....F.F.FFFFFFFFF", ".....F.F.F.F.F.FF", "..F.F.F.F.FFFFFFF", ".......F.F.F.FFFF" } },
        FillStyleCase { "ReversedVerticalDither",
            styled(FillStyle::gradient,
                [](FillSettings& f) {
                    // Reversed, the top pixel is full foreground and the bottom one full
                    // background. The middle lies half way, and the dither threshold at that
                    // position is higher than that, so it becomes background.
                    f.dither = true;
                    f.reverse = true;
                    f.direction = GradientDirection::vertical;
                }),
            area(0, 0, 1, 3), { 0, 0 }, { "F", ".", "." } },
        FillStyleCase { "RadialOfOnePixel",
            styled(FillStyle::gradient, [](FillSettings& f) { f.direction = GradientDirection::radial; }),
            area(9, 9, 1, 1), { 9, 9 }, { "." } },
        FillStyleCase { "RadialOfOnePixelReversed",
            styled(FillStyle::gradient,
                [](FillSettings& f) {
                    // A single pixel is its own centre, so the distance is zero and it takes the
                    // colour the gradient starts with. That is the background in the case before,
                    // and the foreground once reversed.
                    f.direction = GradientDirection::radial;
                    f.reverse = true;
                }),
            area(9, 9, 1, 1), { 9, 9 }, { "F" } },
        FillStyleCase { "UnsortedRepeatedAndOffCanvasPoints", styled(FillStyle::pattern),
            { { 3, 1 }, { 1, 1 }, { 1, 1 }, { -4, 1 }, { 2, 1 }, { 40, 1 } }, { 0, 1 }, { "0F.F" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Fill, GradientRampRunsFromBackgroundToForegroundThroughTheNearestColours)
{
    PixelDocument d = PixelDocument::blank(TargetMode::next320, 32, 4, false);
    // Background 2 black, foreground 7 white, greys 9 (3, 3, 3) and 11 (4, 4, 4);
    // every other colour red. Entry k mixes (255 - k) × black with k × white.
    for (NextColour& c : d.palette)
        c = NextColour(7, 0, 0);
    // The remaining red entries are far from any grey, so the nearest-colour search can pick only
    // these four.
    d.palette[2] = NextColour(0, 0, 0);
    d.palette[7] = NextColour(7, 7, 7);
    d.palette[9] = NextColour(3, 3, 3);
    d.palette[11] = NextColour(4, 4, 4);
    PaintSettings settings;
    settings.index = 7;
    fillPixels(d, area(0, 0, 11, 1), settings, styled(FillStyle::gradient));
    // On the 0 to 7 scale the pixels step by 0.7: 0, 0.7 and 1.4 are nearest black, 2.1 and 2.8
    // nearest level 3 (index 9), 3.5 to 4.9 come out as level 4 (index 11, printed B), and from
    // 5.6 on white is nearest.
    EXPECT_EQ(picture(d, 0, 0, 11, 1, 7, 2), (std::vector<std::string> { "...99BBBFFF" }));
    // Dither ignores the ramp.
    fillPixels(d, area(0, 1, 11, 1), settings, styled(FillStyle::gradient, [](FillSettings& f) { f.dither = true; }));
    const auto dithered = picture(d, 0, 1, 11, 1, 7, 2);
    // Index 9 or 11 here would mean that the ramp's in-between colours had been used.
    for (char c : dithered[0])
        EXPECT_TRUE(c == 'F' || c == '.');
}

TEST(Fill, SpectrumGradientsAlwaysDitherInkAndPaper)
{
    PixelDocument d = PixelDocument::blank(TargetMode::spectrum, 256, 192, false);
    PaintSettings settings;
    settings.ink = 2;
    settings.paper = 6;
    // The style leaves dither off, yet the row equals the first row of the dithered gradient in
    // the table. A cell holds just two colours, so there are no steps between them to use.
    fillPixels(d, area(0, 0, 17, 1), settings, styled(FillStyle::gradient));
    // Pixels here are bits, 1 for ink and 0 for paper, hence foreground 1 and background 0. The
    // fill's background index 2 plays no part; the colours come from the attribute.
    EXPECT_EQ(picture(d, 0, 0, 17, 1, 1, 0), (std::vector<std::string> { "....F.F.FFFFFFFFF" }));
    EXPECT_EQ(d.attributes()[0], 0x32); // PAPER 6, INK 2
    // Only PAPER written: the foreground (ink) pixels stay as they were.
    PixelDocument paperOnly = PixelDocument::blank(TargetMode::spectrum, 256, 192, false);
    // Starting with ink everywhere, a dot in the picture can only come from a paper pixel that the
    // fill has written.
    paperOnly.frame().pixels.assign(size_t(256 * 192), 1);
    settings.writeInk = false;
    fillPixels(paperOnly, area(0, 0, 17, 1), settings, styled(FillStyle::gradient));
    EXPECT_EQ(picture(paperOnly, 0, 0, 17, 1, 1, 0), (std::vector<std::string> { "....F.F.FFFFFFFFF" }));
    // The row below the filled one still shows the starting ink, so nothing spilled outside the
    // given points.
    EXPECT_EQ(picture(paperOnly, 0, 1, 4, 1, 1, 0), (std::vector<std::string> { "FFFF" }));
}

TEST(Fill, FloodFillPaintsTheFloodRegionInEveryStyle)
{
    // The span flood fill paints exactly what painting floodRegion's points does.
    PixelDocument start = PixelDocument::blank(TargetMode::next320, 64, 48, false);
    // 7919 leaves remainder 2 when divided by 13, so the first test picks the indices divisible by
    // 13. In rows of 64 these lie on diagonals where x and y have the same remainder by 13. The
    // second test adds a solid wall at column 20. The seed (3, 3) used below is one of the marked
    // pixels: 3 × 64 + 3 = 195 = 15 × 13.
    for (int64_t i = 0; i < 64 * 48; ++i)
        if ((i * 7919) % 13 == 0 || (i % 64) == 20)
            start.frame().pixels.set(size_t(i), 5);
    for (FillStyle style : { FillStyle::solid, FillStyle::pattern, FillStyle::gradient, FillStyle::brushTile }) {
        // Radial symmetry is included because it repeats painting elsewhere on the canvas, and
        // both routes must agree there too.
        for (SymmetryMode symmetry : { SymmetryMode::off, SymmetryMode::radial }) {
            PaintSettings settings;
            settings.index = 9;
            settings.symmetry.mode = symmetry;
            PixelBrush brush;
            // The brush has the mode and palette of the canvas, so its pixel values need no
            // conversion to other colours.
            brush.mode = TargetMode::next320;
            brush.width = 3;
            brush.height = 2;
            brush.pixels = { 1, 2, 3, 4, 5, 6 };
            brush.palette = start.palette;
            settings.customBrush = brush;
            FillSettings fill = styled(style);
            fill.direction = GradientDirection::radial;
            PixelDocument flooded = start, listed = start;
            // The qualified name is needed because the local variable `fill` hides the function.
            pixmoor::fill(flooded, { 3, 3 }, settings, fill);
            // The region is read from `start`, not from `listed`, so it describes the canvas
            // before any painting.
            fillPixels(listed, floodRegion(start, { 3, 3 }), settings, fill);
            EXPECT_EQ(flooded, listed) << style.rawValue();
            // Two fills that both did nothing would also be equal; this rules that out.
            EXPECT_NE(flooded, start);
        }
    }
    PixelDocument untouched = start;
    // A seed outside the canvas has no region, so the document stays as it was.
    pixmoor::fill(untouched, { -1, 3 }, PaintSettings {}, FillSettings {});
    EXPECT_EQ(untouched, start);
}

TEST(Fill, BrushStylesPlaceTheBrushPixels)
{
    PixelBrush brush;
    brush.mode = TargetMode::next320;
    brush.width = 4;
    brush.height = 4;
    // Brush pixel (x, y) holds 16 + x + 4 × y, so a painted index tells which brush pixel it came
    // from.
    for (uint8_t i = 0; i < 16; ++i)
        brush.pixels.push_back(uint8_t(16 + i));
    brush.palette = PixelDocument(TargetMode::next320).palette;
    PaintSettings settings;
    settings.customBrush = brush;

    PixelDocument tiled(TargetMode::next320);
    fillPixels(tiled, area(4, 8, 4, 4), settings, styled(FillStyle::brushTile));
    EXPECT_EQ(tiled.colourIndex({ 5, 9 }), 16 + 1 + 4); // brush pixel (1, 1)

    // A one-pixel-wide column stretches vertically only: brush column w / 2.
    PixelDocument stretched(TargetMode::next320);
    fillPixels(stretched, area(7, 0, 1, 8), settings, styled(FillStyle::brushStretch));
    // Eight rows share four brush rows, two each: y = 0 and 1 show brush row 0, y = 6 and 7 show
    // row 3. The 2 is the middle column, 4 / 2.
    for (int64_t y = 0; y < 8; ++y)
        EXPECT_EQ(stretched.colourIndex({ 7, y }), 16 + 2 + 4 * (y / 2));

    // Wrap: every row of a diamond shows the full brush width.
    PixelDocument wrapped(TargetMode::next320);
    Points diamond;
    // A diamond of radius 3 around (20, 20). Row y runs from 17 + |y| to 23 - |y|, from seven
    // pixels at the middle down to one at the tips.
    for (int64_t y = -3; y <= 3; ++y)
        for (int64_t x = -3 + std::abs(y); x <= 3 - std::abs(y); ++x)
            diamond.push_back({ 20 + x, 20 + y });
    fillPixels(wrapped, diamond, settings, styled(FillStyle::brushWrap));
    // The index modulo 4 is the brush column, as 16 and the row step are multiples of 4. The first
    // pixel of a row must show column 0 and the last column 3. The tips are left out because one
    // pixel cannot show both.
    for (int64_t y = -2; y <= 2; ++y) {
        EXPECT_EQ(wrapped.colourIndex({ 20 - 3 + std::abs(y), 20 + y }) % 4, 0);
        EXPECT_EQ(wrapped.colourIndex({ 20 + 3 - std::abs(y), 20 + y }) % 4, 3);
    }

    // Transparent brush pixels are left out unless brushOpaque; no brush, or
    // the perspective style with invalid perspective settings, paints nothing.
    brush.transparentIndex = 16;
    settings.customBrush = brush;
    PixelDocument holes(TargetMode::next320);
    // 3 is not a brush value, so a pixel that still holds it was skipped.
    holes.frame().pixels.assign(size_t(holes.width() * holes.height()), 3);
    fillPixels(holes, area(0, 0, 2, 1), settings, styled(FillStyle::brushTile));
    // Brush pixel (0, 0) is the one holding the transparent index 16, so the canvas shows through
    // here, while its neighbour 17 is painted.
    EXPECT_EQ(holes.colourIndex({ 0, 0 }), 3);
    EXPECT_EQ(holes.colourIndex({ 1, 0 }), 17);
    fillPixels(
        holes, area(0, 0, 2, 1), settings, styled(FillStyle::brushTile, [](FillSettings& f) { f.brushOpaque = true; }));
    EXPECT_EQ(holes.colourIndex({ 0, 0 }), 16);
    const PixelDocument before = holes;
    // This pitch makes the perspective settings invalid. The tile fill after it does not use them,
    // so there the removed brush is the reason nothing is painted.
    settings.perspective.pitch = 200;
    fillPixels(holes, area(0, 0, 9, 9), settings, styled(FillStyle::brushPerspective));
    settings.customBrush.reset();
    fillPixels(holes, area(0, 0, 9, 9), settings, styled(FillStyle::brushTile));
    EXPECT_EQ(holes, before);
}

TEST(Fill, SpectrumBrushFillCellsTakeTheMajorityAttribute)
{
    // A 16 × 8 brush of ink pixels in two cells: INK 2 on PAPER 0 (0x02) on
    // the left, INK 5 on PAPER 0 (0x05) on the right. Stretched over a region
    // 8 pixels wide, columns 0...3 take the left cell and 4...7 the right.
    PixelBrush brush;
    // In this mode the brush carries one attribute for each 8 × 8 cell, so 16 × 8 pixels need two
    // of them, left to right.
    brush.mode = TargetMode::spectrum;
    brush.width = 16;
    brush.height = 8;
    brush.pixels.assign(16 * 8, 1);
    brush.attributes = { 0x02, 0x05 };
    brush.palette = PixelDocument(TargetMode::spectrum).palette;
    PaintSettings settings;
    settings.customBrush = brush;
    // Each call starts from a blank canvas, so results do not mix. Stretching follows the extent
    // of the points, so a list has to reach from column 0 to column 7 for the left and right
    // halves to take the cells described above.
    auto filled = [&](Points points) {
        PixelDocument d = PixelDocument::blank(TargetMode::spectrum, 256, 192, false);
        fillPixels(d, points, settings, styled(FillStyle::brushStretch));
        return d;
    };

    // 5 : 3, the minority met first: the majority wins. Its pixels keep their
    // ink bit; the minority's INK 5 (cyan) is nearer the cell's PAPER 0 (black)
    // than its INK 2 (red), so those become paper.
    Points fiveThree { { 5, 0 }, { 6, 0 }, { 7, 0 } };
    for (PixelPoint p : area(0, 1, 4, 1))
        fiveThree.push_back(p);
    // The fifth pixel for the left attribute: four from row 1 and this one, against three from row
    // 0.
    fiveThree.push_back({ 0, 2 });
    const PixelDocument majority = filled(fiveThree);
    EXPECT_EQ(majority.attributes()[0], 0x02);
    EXPECT_EQ(picture(majority, 0, 0, 8, 3, 1, 0), (std::vector<std::string> { "........", "FFFF....", "F......." }));

    // 4 : 4: the attribute met first in row order wins.
    Points tie = area(4, 0, 4, 1);
    for (PixelPoint p : area(0, 1, 4, 1))
        tie.push_back(p);
    // Row 0 holds the right half of the area, so 0x05 is met first and wins although its columns
    // come later.
    EXPECT_EQ(filled(tie).attributes()[0], 0x05);

    // Only INK written: the cell's PAPER and BRIGHT stay, and every pixel is ink.
    settings.writePaper = false;
    settings.writeBright = false;
    PixelDocument inkOnly = PixelDocument::blank(TargetMode::spectrum, 256, 192, false);
    // 0x78 is BRIGHT on, PAPER 7 and INK 0, values that differ from the brush's, so it shows which
    // parts are kept.
    inkOnly.frame().attributes.set(0, 0x78);
    fillPixels(inkOnly, area(0, 0, 8, 1), settings, styled(FillStyle::brushTile));
    // 0x78 with INK 2 put in the lowest three bits gives 0x7A. The area is 8 pixels wide, so
    // tiling reaches just the left brush cell and no other ink competes.
    EXPECT_EQ(inkOnly.attributes()[0], 0x7A);
    EXPECT_EQ(picture(inkOnly, 0, 0, 8, 1, 1, 0), (std::vector<std::string> { "FFFFFFFF" }));
}
