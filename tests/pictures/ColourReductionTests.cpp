/*
 * Checks the reduction of true-colour pictures to the palettes, attribute cells and colour banks
 * of the target modes. The tests build small pictures in code, import them through one helper and
 * compare stored bytes, palette entries and transparency with values worked out by hand; the
 * median cut is also tested directly, without a document. The last two tests use noise instead and
 * repeat the choice of colours by exhaustive search, so the importer must agree with the plain
 * rule pixel by pixel or cell by cell. There the search reads the palette from the finished
 * document, so it judges the choice among the colours, not the colours themselves.
 */
#include "pictures/ColourReduction.hpp"
#include "pictures/MedianCut.hpp"

#include "pictures/PictureSamples.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

using namespace pixmoor;

namespace {

using samples::opaque;
using samples::picture;
using samples::plain;

// The canvas size is given apart from the picture's, so a test can place a small picture on a
// larger canvas.
PixelDocument reduced(const SourceImage& image, TargetMode mode, int64_t width, int64_t height, bool ulaPlus = false)
{
    auto document = importedDocument(image, CanvasFormat(mode, width, height, true), ulaPlus);
    EXPECT_TRUE(document);
    EXPECT_TRUE(document->isValid());
    return *document;
}

// True for an empty buffer too, so it says nothing about how many bytes there are.
bool allEqual(const SharedBytes& bytes, uint8_t value)
{
    return std::ranges::all_of(bytes, [&](uint8_t b) { return b == value; });
}

} // namespace

// ---- Median cut ----------------------------------------------------------------

TEST(MedianCut, Levels)
{
    // The edges of the first and last levels: 18 × 7 / 255 = 0.49 rounds to 0 and 19 gives 0.52,
    // so 1; 236 gives 6.48 and 237 gives 6.51.
    EXPECT_EQ(MedianCut::level(0), 0);
    EXPECT_EQ(MedianCut::level(18), 0);
    EXPECT_EQ(MedianCut::level(19), 1);
    EXPECT_EQ(MedianCut::level(236), 6);
    EXPECT_EQ(MedianCut::level(237), 7);
    EXPECT_EQ(MedianCut::level(255), 7);
    // No byte falls exactly between two levels (14 × v is even, 255 times an odd number is odd),
    // so the way ties are rounded cannot matter here.
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(MedianCut::level(uint8_t(v)), int64_t(std::lround(v * 7.0 / 255.0))) << v;
}

TEST(MedianCut, Palettes)
{
    // 70 % of one colour, 30 % of another.
    SourceColours pixels(70, opaque(255, 0, 0));
    pixels.insert(pixels.end(), 30, opaque(0, 0, 255));
    // The order counts as well as the colours: red, with 70 pixels, must come before blue, with
    // 30.
    EXPECT_EQ(MedianCut::palette(pixels, 2), (std::vector<NextColour> { NextColour(7, 0, 0), NextColour(0, 0, 7) }));
    // One box: the mean colour, (255 × 70) / 100 = 178.5 → 179 (level 5), blue 76.5 → 77 (level 2).
    EXPECT_EQ(MedianCut::palette(pixels, 1), (std::vector<NextColour> { NextColour(5, 0, 2) }));
    EXPECT_TRUE(MedianCut::palette(pixels, 0).empty());
    // Clear pixels add no colour, so a picture of nothing else has an empty palette even with room
    // for four.
    EXPECT_TRUE(MedianCut::palette(SourceColours(5, SourceColour::clear()), 4).empty());
}

TEST(MedianCut, SplittingKeepsMostUsedFirstAndNeverExceedsTheCount)
{
    SourceColours pixels;
    // Steps of 36 reach each of the eight levels once (36 gives level 1, 252 gives level 7), so
    // these are 512 distinct reduced colours. Each occurs 1 + r times, which makes red alone
    // decide which are commonest.
    for (int r = 0; r < 8; ++r)
        for (int g = 0; g < 8; ++g)
            for (int b = 0; b < 8; ++b)
                pixels.insert(pixels.end(), size_t(1 + r), opaque(uint8_t(r * 36), uint8_t(g * 36), uint8_t(b * 36)));
    // Counts below, at and above the 512 colours there are; at 600 the palette must simply be
    // smaller than asked.
    for (int64_t count : { 2, 5, 16, 255, 511, 512, 600 }) {
        const auto colours = MedianCut::palette(pixels, count);
        EXPECT_LE(int64_t(colours.size()), count);
        std::set<std::tuple<int, int, int>> distinct;
        for (const NextColour& c : colours)
            distinct.insert({ c.red(), c.green(), c.blue() });
        // A set drops repeats, so equal sizes mean that no two boxes ended on the same reduced
        // colour.
        EXPECT_EQ(distinct.size(), colours.size()) << count;
    }
    // Enough room: exactly the picture's colours, the commonest (red level 7) first.
    const auto all = MedianCut::palette(pixels, 512);
    EXPECT_EQ(all.size(), 512u);
    EXPECT_EQ(all.front().red(), 7);
    EXPECT_EQ(all.back().red(), 0);
    // Two entries split into two halves.
    const auto [lower, upper] = MedianCut::split({ { 0, 5, 0, 0, 0 }, { 7 * 64, 1, 1785, 0, 0 } });
    // Neither half may come out empty, and the entry with the larger key belongs to the upper one.
    EXPECT_EQ(lower.size(), 1u);
    EXPECT_EQ(upper.size(), 1u);
    EXPECT_EQ(upper.front().key, 7 * 64);
}

// ---- Attribute cells -----------------------------------------------------------

TEST(ColourReduction, AttributeCellBytes)
{
    const PixelDocument red = reduced(plain(8, 8, opaque(205, 0, 0)), TargetMode::spectrum, 8, 8);
    // The byte is paper × 8 + ink, plus 64 when bright: paper 2 with ink 0 is 16. Ink 2 on paper 0
    // would show the same red, but pairs are tried ink by ink, so ink 0 is met first and every
    // pixel is paper.
    EXPECT_EQ(red.attributes()[0], 16);
    EXPECT_TRUE(allEqual(red.pixels(), 0));
    // Full red matches the bright colour: 64 + 2 × 8 = 80.
    EXPECT_EQ(reduced(plain(8, 8, opaque(255, 0, 0)), TargetMode::spectrum, 8, 8).attributes()[0], 80);
    EXPECT_EQ(reduced(plain(8, 8, SourceColour::clear()), TargetMode::spectrum, 8, 8).attributes()[0], 0);

    // Half black, half plain blue: ink 0 on paper 1.
    const PixelDocument mixed
        = reduced(picture(8, 8, [](int64_t x, int64_t) { return x < 4 ? opaque(0, 0, 0) : opaque(0, 0, 205); }),
            TargetMode::spectrum, 8, 8);
    // Ink 1 on paper 0 would fit as well but comes later in the order, so black is the ink and the
    // left pixels are 1.
    EXPECT_EQ(mixed.attributes()[0], 8);
    EXPECT_EQ(mixed.pixels()[0], 1);
    EXPECT_EQ(mixed.pixels()[7], 0);
}

// Here a cell is 8 × 1, not 8 × 8. A canvas 16 wide has two attributes a row, so row y starts at
// attribute 2 × y.
TEST(ColourReduction, HiColourFitsEveryRowOnItsOwn)
{
    const SourceColour rows[] = { opaque(205, 0, 0), opaque(0, 205, 0), opaque(255, 255, 255), opaque(0, 0, 205) };
    const PixelDocument doc
        = reduced(picture(16, 4, [&](int64_t, int64_t y) { return rows[y]; }), TargetMode::timexHiColour, 16, 4);
    EXPECT_EQ(doc.attributes()[0], 16);
    EXPECT_EQ(doc.attributes()[1], 16);
    EXPECT_EQ(doc.attributes()[2], 4 * 8);
    EXPECT_EQ(doc.attributes()[4], 64 + 7 * 8);
    EXPECT_EQ(doc.attributes()[6], 8);
    // Bright adds 8 to the colour's number: paper 7 in the white row becomes 15.
    EXPECT_EQ(doc.colourIndex({ 3, 2 }), 15);
}

TEST(ColourReduction, ULAPlusOneColour)
{
    const PixelDocument doc = reduced(plain(16, 16, opaque(100, 150, 60)), TargetMode::spectrum, 16, 16, true);
    ASSERT_TRUE(doc.ulaPlus);
    // Four CLUTs of 16 entries, eight inks and then eight papers, so entry 8 is paper 0 of the
    // first CLUT.
    ASSERT_EQ(doc.ulaPlus->size(), 64u);
    // Levels 3, 4, 2 with blue moved to 3.
    EXPECT_EQ((*doc.ulaPlus)[8], NextColour(3, 4, 3));
    // Entries that no cell needs stay black.
    EXPECT_EQ((*doc.ulaPlus)[0], NextColour(0, 0, 0));
    EXPECT_EQ((*doc.ulaPlus)[9], NextColour(0, 0, 0));
    EXPECT_TRUE(allEqual(doc.attributes(), 0));
    EXPECT_TRUE(allEqual(doc.pixels(), 0));
}

TEST(ColourReduction, ULAPlusSpreadsColoursOverTheCLUTs)
{
    // Sixteen cells, each mostly of its own colour with some white: more
    // PAPER colours than one CLUT holds.
    const PixelDocument doc = reduced(picture(128, 8,
                                          [](int64_t x, int64_t) {
                                              const int64_t cell = x / 8;
                                              // Five of a cell's eight columns have its own
                                              // colour, so that colour outweighs the white. Cells
                                              // 0 to 7 differ in red without blue, and cells 8 to
                                              // 15 repeat those reds with full blue.
                                              return x % 8 < 5
                                                  ? opaque(uint8_t((cell % 8) * 36), 0, uint8_t((cell / 8) * 255))
                                                  : opaque(255, 255, 255);
                                          }),
        TargetMode::spectrum, 128, 8, true);
    std::set<int> cluts;
    // The top two bits of an attribute choose the CLUT.
    for (uint8_t cell : doc.attributes())
        cluts.insert(cell >> 6);
    EXPECT_EQ(cluts, (std::set<int> { 0, 1 }));
    EXPECT_EQ(doc.attributes()[8] >> 6, 1);
    // Blue has only two bits of its own in this palette, the third being set when either is, which
    // leaves these four levels.
    for (const NextColour& c : *doc.ulaPlus)
        EXPECT_TRUE(c.blue() == 0 || c.blue() == 3 || c.blue() == 5 || c.blue() == 7);
}

TEST(ColourReduction, HiResInk)
{
    const PixelDocument white = reduced(plain(16, 4, opaque(255, 255, 255)), TargetMode::timexHiRes, 16, 4);
    EXPECT_EQ(white.hiResInk, 0);
    EXPECT_TRUE(allEqual(white.pixels(), 0));

    // An ink's paper is always its complement, 7 less the ink, so one choice fixes both colours of
    // the whole picture. Ink 6 on paper 1 would offer the same two colours; the lower ink is kept.
    const PixelDocument redOnYellow
        = reduced(picture(16, 4, [](int64_t x, int64_t) { return x < 4 ? opaque(205, 0, 0) : opaque(205, 205, 0); }),
            TargetMode::timexHiRes, 16, 4);
    // Red (2) and yellow (6) are no complementary pair; ink 1 (blue, paper yellow) pays only for red.
    EXPECT_EQ(redOnYellow.hiResInk, 1);
    EXPECT_EQ(redOnYellow.palette, PixelDocument::hiResColours(1));
}

// ---- Median-cut modes ----------------------------------------------------------

TEST(ColourReduction, MedianCutOneColourAndTransparency)
{
    const PixelDocument one = reduced(plain(8, 8, opaque(100, 150, 60)), TargetMode::next320, 8, 8);
    EXPECT_EQ(one.palette[0], NextColour(3, 4, 2));
    EXPECT_TRUE(allEqual(one.pixels(), 0));
    // Without a clear pixel no index is set aside.
    EXPECT_EQ(one.transparentIndex, std::nullopt);

    const PixelDocument holes = reduced(
        picture(8, 8, [](int64_t x, int64_t) { return x == 0 ? SourceColour::clear() : opaque(100, 150, 60); }),
        TargetMode::next320, 8, 8);
    // One clear column is enough to reserve the last index, while the colours still fill the
    // palette from 0.
    EXPECT_EQ(holes.transparentIndex, 255);
    EXPECT_EQ(holes.palette[0], NextColour(3, 4, 2));
    EXPECT_EQ(holes.pixels()[0], 255);
    EXPECT_EQ(holes.pixels()[1], 0);
}

TEST(ColourReduction, Sprites8ReservesItsTransparentValue)
{
    // 512 distinct reduced colours, more than the palette holds.
    const SourceImage image = picture(64, 64, [](int64_t x, int64_t y) {
        // The 4096 pixels run through the 512 colours eight times, so all are equally common and
        // none can be dropped as rare.
        const int64_t k = (y * 64 + x) % 512;
        return opaque(uint8_t((k >> 6) * 36), uint8_t(((k >> 3) & 7) * 36), uint8_t((k & 7) * 36));
    });
    const PixelDocument doc = reduced(image, TargetMode::sprites8, 64, 64);
    // The reserved entry keeps its starting colour, and no pixel may take it even where that
    // colour would be nearest.
    EXPECT_EQ(doc.palette[227], NextColour::starterPalette()[227]);
    EXPECT_EQ(std::ranges::count(doc.pixels(), 227), 0);
    std::set<uint8_t> used(doc.pixels().begin(), doc.pixels().end());
    // Indices 0 to 226 are only 227 values, so this many cannot be in use unless the colours go on
    // after the reserved one.
    EXPECT_GT(used.size(), 228u); // indices past the reserved one are in use
    EXPECT_EQ(doc.transparentIndex, std::nullopt);
}

TEST(ColourReduction, SixteenColourModes)
{
    const SourceImage image = picture(64, 16, [](int64_t x, int64_t y) {
        return y == 0 && x == 0 ? SourceColour::clear() : opaque(uint8_t(x * 4), uint8_t(y * 16), uint8_t(255 - x * 4));
    });
    for (TargetMode mode : { TargetMode::next640, TargetMode::loRes16 }) {
        const PixelDocument doc = reduced(image, mode, 64, 16);
        // The clear pixel at the top left takes the last of the sixteen values.
        EXPECT_EQ(doc.pixels()[0], 15) << mode.rawValue();
        EXPECT_TRUE(std::ranges::all_of(doc.pixels(), [](uint8_t p) { return p < 16; })) << mode.rawValue();
        // Guards against a result that stays below 16 merely because most colours were merged.
        EXPECT_GT(std::set<uint8_t>(doc.pixels().begin(), doc.pixels().end()).size(), 8u) << mode.rawValue();
    }
}

// ---- Nibble banks --------------------------------------------------------------

TEST(ColourReduction, NibbleBanksShareColoursAndStopAtSixteen)
{
    // 64 tiles, each of 8 colours of its own: 512 colours, far more than 16 × 15.
    const SourceImage image = picture(64, 64, [](int64_t x, int64_t y) {
        const int64_t tile = (y / 8) * 8 + x / 8;
        // The rows of a tile repeat the same eight colours, and tile t has colours 8 × t to 8 × t
        // + 7, so no two tiles have a colour in common.
        const int64_t k = (tile * 8 + (x % 8)) % 512;
        return opaque(uint8_t((k >> 6) * 36), uint8_t(((k >> 3) & 7) * 36), uint8_t((k & 7) * 36));
    });
    const PixelDocument doc = reduced(image, TargetMode::tiles4, 64, 64);
    // In this mode an attribute is the number of the tile's bank.
    std::set<uint8_t> banks(doc.attributes().begin(), doc.attributes().end());
    EXPECT_EQ(banks.size(), 16u);
    EXPECT_LT(*banks.rbegin(), 16);
    // The fill value 15 is never a colour.
    EXPECT_EQ(std::ranges::count(doc.pixels(), 15), 0);

    // One colour per tile, four tiles: they share bank 0.
    const SourceImage few = picture(
        16, 16, [](int64_t x, int64_t y) { return opaque(uint8_t(x < 8 ? 255 : 0), uint8_t(y < 8 ? 255 : 0), 0); });
    const PixelDocument shared = reduced(few, TargetMode::tiles4, 16, 16);
    EXPECT_TRUE(allEqual(shared.attributes(), 0));
    EXPECT_EQ(shared.colourIndex({ 0, 0 }), shared.colourIndex({ 1, 1 }));
    // Sharing a bank must not merge the colours: the first tile is yellow and the one to its right
    // green.
    EXPECT_NE(shared.colourIndex({ 0, 0 }), shared.colourIndex({ 8, 0 }));
    EXPECT_EQ(shared.rgb(shared.colourIndex({ 0, 0 })), (std::array<uint8_t, 3> { 255, 255, 0 }));
}

TEST(ColourReduction, Sprites4KeepsTransparentPixelsAtItsFillValue)
{
    const SourceImage image
        = picture(16, 16, [](int64_t x, int64_t) { return x < 8 ? SourceColour::clear() : opaque(255, 0, 0); });
    const PixelDocument doc = reduced(image, TargetMode::sprites4, 16, 16);
    // The value for clear pixels is 3 here, inside the range of colour values rather than at its
    // end; the red still starts at 0.
    EXPECT_EQ(doc.pixels()[0], 3);
    EXPECT_EQ(doc.pixels()[8], 0);
    EXPECT_EQ(doc.palette[0], NextColour(7, 0, 0));
}

// ---- Frames and placement ------------------------------------------------------

TEST(ColourReduction, FramesDelaysAndPlacement)
{
    SourceImage image = plain(4, 4, opaque(255, 0, 0));
    image.frames.push_back({ SourceColours(16, opaque(0, 255, 0)), FrameDelay::milliseconds(80) });
    image.frames.push_back({ SourceColours(16, opaque(0, 0, 255)), FrameDelay::milliseconds(30) });
    const PixelDocument doc = reduced(image, TargetMode::next320, 8, 8);
    ASSERT_EQ(doc.frames().size(), 3u);
    // The document has one delay for all its frames, although the picture gives 80 and 30 ms.
    EXPECT_EQ(doc.frameDelay(), FrameDelay::milliseconds(80));
    EXPECT_EQ(doc.currentFrame(), 0);
    EXPECT_EQ(doc.loopMode(), LoopMode::loop);
    // The picture sits at the top left; the rest of the canvas is transparent.
    EXPECT_EQ(doc.transparentIndex, 255);
    EXPECT_EQ(doc.rgb(doc.frames()[1].pixels[0]), (std::array<uint8_t, 3> { 0, 255, 0 }));
    // On a canvas 8 wide, pixel 4 is the first to the right of the picture and pixel 8 × 4 the
    // first below it.
    EXPECT_EQ(doc.frames()[1].pixels[4], 255);
    EXPECT_EQ(doc.frames()[2].pixels[8 * 4], 255);

    const PixelDocument still = reduced(plain(4, 4, opaque(1, 1, 1)), TargetMode::next320, 4, 4);
    EXPECT_EQ(still.frameDelay(), FrameDelay::standard());

    std::stop_source stop;
    stop.request_stop();
    // A stop requested before the import begins gives no document at all.
    EXPECT_FALSE(importedDocument(image, CanvasFormat(TargetMode::spectrum, 8, 8, true), false, stop.get_token()));
}

// ---- The fast paths against the plain rules ------------------------------------

namespace {

// Noisy colours over the whole cube, the same on every run.
SourceImage noise(int64_t width, int64_t height, uint32_t seed)
{
    // Unsigned arithmetic wraps at 32 bits, which the generator relies on. Its lowest byte is left
    // out of the colours, as the low bits of such a sequence repeat soonest.
    uint32_t state = seed;
    return picture(width, height, [&](int64_t, int64_t) {
        state = state * 1664525u + 1013904223u;
        return opaque(uint8_t(state >> 24), uint8_t(state >> 16), uint8_t(state >> 8));
    });
}

int64_t squared(const SourceColour& p, const std::array<uint8_t, 3>& c)
{
    // The differences are signed, so it does not matter which colour is the brighter; the largest
    // result is 3 × 255² = 195,075.
    const int64_t dr = p.red - c[0], dg = p.green - c[1], db = p.blue - c[2];
    return dr * dr + dg * dg + db * db;
}

} // namespace

TEST(ColourReduction, MedianCutPixelsTakeTheNearestColourTheCommonestOnATie)
{
    const SourceImage image = noise(96, 64, 7);
    const PixelDocument doc = reduced(image, TargetMode::next320, 96, 64);
    // Entries past the palette's colours keep their starting values and are not used.
    const size_t used = MedianCut::palette(image.frames[0].pixels.colours(), 256).size();
    // Makes sure that the search below has a large palette to choose from.
    ASSERT_GT(used, 200u);
    for (size_t i = 0; i < image.frames[0].pixels.size(); ++i) {
        const SourceColour& p = image.frames[0].pixels[i];
        size_t best = 0;
        // Only a strictly smaller distance replaces the best, so a tie stays with the lower index,
        // which is the commoner colour because the palette is ordered by use.
        for (size_t k = 1; k < used; ++k)
            if (squared(p, doc.palette[k].rgbBytes()) < squared(p, doc.palette[best].rgbBytes()))
                best = k;
        ASSERT_EQ(doc.pixels()[i], best) << i;
    }
}

TEST(ColourReduction, CellsTakeTheFirstCheapestPair)
{
    const SourceImage image = noise(64, 16, 11);
    for (bool ulaPlus : { false, true }) {
        const PixelDocument doc = reduced(image, TargetMode::spectrum, 64, 16, ulaPlus);
        for (int64_t cell = 0; cell < 16; ++cell) {
            // Eight cells a row: cell 9 starts at x 8, y 8.
            const int64_t x0 = (cell % 8) * 8, y0 = (cell / 8) * 8;
            int64_t bestCost = INT64_MAX;
            int bestByte = -1;
            // Every candidate in order: plain then bright, or CLUT by CLUT; ink by ink, paper by paper.
            for (int c = 0; c < 256 && (ulaPlus || c < 128); ++c) {
                // The counter holds group, ink and paper from the top bits down, so that paper
                // changes fastest, whereas the attribute byte has paper above ink. Counter 74 is
                // group 1, ink 1, paper 2, and its byte is 64 + 16 + 1 = 81. Without ULA+ there
                // are two groups, plain and bright, hence the limit of 128.
                const int ink = (c >> 3) & 7, paper = c & 7, group = c >> 6;
                const int byte = group * 64 + paper * 8 + ink;
                int64_t cost = 0;
                for (int64_t y = y0; y < y0 + 8; ++y)
                    for (int64_t x = x0; x < x0 + 8; ++x) {
                        const SourceColour& p = image.frames[0].pixels[size_t(y * 64 + x)];
                        // With ULA+ the group is a CLUT of 16 entries and its papers start at the
                        // ninth: group 3, paper 7 is entry 63, the last.
                        const auto inkRGB = ulaPlus ? (*doc.ulaPlus)[size_t(group * 16 + ink)].rgbBytes()
                                                    : PixelDocument::spectrumFixedRGB(uint8_t(ink + 8 * group));
                        const auto paperRGB = ulaPlus ? (*doc.ulaPlus)[size_t(group * 16 + 8 + paper)].rgbBytes()
                                                      : PixelDocument::spectrumFixedRGB(uint8_t(paper + 8 * group));
                        // Each pixel takes the nearer of the two colours, so a pair's cost is the
                        // least it can reach in this cell.
                        cost += std::min(squared(p, inkRGB), squared(p, paperRGB));
                    }
                // Strictly cheaper only: of several pairs with equal cost the first one tried
                // stays, and the importer must settle ties the same way.
                if (cost < bestCost) {
                    bestCost = cost;
                    bestByte = byte;
                }
            }
            ASSERT_EQ(doc.attributes()[size_t(cell)], bestByte) << "cell " << cell << (ulaPlus ? " with ULA+" : "");
        }
    }
}
