/*
 * Checks how a rectangle of pixels is chosen, copied, erased, pasted and stored as JSON. A drag
 * becomes a region through selectionRegion, copyRegion turns that into a PixelSelection with its
 * own pixels, palette and cell attributes, and paste puts it into a document that may have another
 * mode or palette. Regions and selections that do not fit are refused, and the tests compare
 * documents before and after to show that a refusal changes nothing. Decoding checks types and
 * value ranges, while isValid checks that the parts agree with each other.
 */
#include "document/Json.hpp"
#include "document/PixelDocument.hpp"
#include "document/PixelRegion.hpp"
#include "paint/PixelSelection.hpp"
#include "paint/Selection.hpp"
#include "paint/PaintTestSupport.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

using namespace pixmoor;

namespace {

PixelDocument documentOf(TargetMode mode, int64_t width, int64_t height)
{
    return PixelDocument::blank(mode, width, height, false);
}

using pixmoor::support::setPixel;
using pixmoor::support::pixelAt;

using pixmoor::support::selectionOf;

} // namespace

// from and to are the pixels at the two ends of a drag, in either order and both included.
// expected is given as x, y, width and height.
struct RegionCase {
    const char* name;
    TargetMode mode;
    PixelPoint from, to;
    PixelRegion expected;
};

class SelectionRegion : public testing::TestWithParam<RegionCase> { };

TEST_P(SelectionRegion, Table)
{
    const auto& c = GetParam();
    auto document = PixelDocument(c.mode);
    auto region = selectionRegion(document, c.from, c.to);
    EXPECT_EQ(region, c.expected);
    // Ties the two functions together: the snapping done for a drag must meet the cell grid that
    // copyRegion insists on.
    EXPECT_TRUE(copyRegion(document, region)) << "a drag's region is always copyable";
}

// For "spectrumSnapsToCells" the drag spans x 2 to 10 and y 3 to 12, which touches two 8 pixel
// cells each way and gives 16 by 16. Hi-colour cells are one row high, so y stays at 3 with 10
// rows. Clamping comes into play for points off the canvas: a drag wholly outside still gives the
// single pixel at the corner.
INSTANTIATE_TEST_SUITE_P(Cases, SelectionRegion,
    testing::Values(RegionCase { "spectrumSnapsToCells", TargetMode::spectrum, { 10, 3 }, { 2, 12 }, { 0, 0, 16, 16 } },
        RegionCase { "spectrumOnePixel", TargetMode::spectrum, { 9, 9 }, { 9, 9 }, { 8, 8, 8, 8 } },
        RegionCase { "hiColourSnapsAcrossOnly", TargetMode::timexHiColour, { 10, 3 }, { 2, 12 }, { 0, 3, 16, 10 } },
        RegionCase { "next320NotSnapped", TargetMode::next320, { 10, 3 }, { 2, 12 }, { 2, 3, 9, 10 } },
        RegionCase { "nibbleModesNotSnapped", TargetMode::tiles4, { 1, 2 }, { 3, 6 }, { 1, 2, 3, 5 } },
        RegionCase { "clampedToCanvas", TargetMode::next320, { -5, 300 }, { 400, -2 }, { 0, 0, 320, 256 } },
        RegionCase {
            "spectrumClampedToLastCell", TargetMode::spectrum, { 250, 190 }, { 999, 999 }, { 248, 184, 8, 8 } },
        RegionCase { "entirelyOffCanvas", TargetMode::next320, { -9, -9 }, { -3, -1 }, { 0, 0, 1, 1 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CopyRegion, SpectrumCopiesBitsAndCoveredCells)
{
    auto d = PixelDocument(TargetMode::spectrum);
    setPixel(d, 9, 1, 1);
    // Each cell gets a value that names it. Cell 34 lies just right of the copied area, so its
    // 0x62 must not turn up.
    for (size_t cell : { 0u, 1u, 32u, 33u, 34u })
        d.frame().attributes.set(cell, uint8_t(0x40 + cell));
    auto selection = copyRegion(d, { 0, 0, 16, 16 });
    ASSERT_TRUE(selection);
    EXPECT_TRUE(selection->isValid());
    EXPECT_EQ(selection->pixels.size(), 256u);
    // Pixels are stored row by row with the selection's own width, so x 9, y 1 is at 1 * 16 + 9.
    EXPECT_EQ(selection->pixels[1 * 16 + 9], 1);
    EXPECT_EQ(selection->attributes, (std::vector<uint8_t> { 0x40, 0x41, 0x60, 0x61 }));
    EXPECT_EQ(selection->palette, d.palette);

    EXPECT_FALSE(copyRegion(d, { 4, 0, 8, 8 })) << "not on the cell grid";
    EXPECT_FALSE(copyRegion(d, { 0, 4, 8, 8 })) << "not on the cell rows";
    // Starts on the grid, but 12 rows end in the middle of a cell.
    EXPECT_FALSE(copyRegion(d, { 0, 0, 8, 12 }));
    EXPECT_FALSE(copyRegion(d, { 0, 0, 0, 8 }));
}

TEST(CopyRegion, HiColourCellsAreOneRowHigh)
{
    auto d = PixelDocument(TargetMode::timexHiColour);
    // There are 32 cells for each pixel row in this mode, so this is the cell at x 8 to 15 of row
    // 3.
    d.frame().attributes.set(32 * 3 + 1, 0x17);
    auto selection = copyRegion(d, { 8, 3, 8, 1 });
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->pixels.size(), 8u);
    EXPECT_EQ(selection->attributes, (std::vector<uint8_t> { 0x17 }));
    EXPECT_TRUE(selection->isValid());
}

TEST(CopyRegion, NibbleModesCarryTheBankInEachPixel)
{
    auto sprites = documentOf(TargetMode::sprites4, 32, 16);
    sprites.frame().attributes.set(1, 3);
    setPixel(sprites, 17, 2, 5);
    auto selection = copyRegion(sprites, { 16, 2, 2, 1 });
    ASSERT_TRUE(selection);
    // The bank becomes the high nibble: bank 3 with pixels 0 and 5 gives 0x30 and 0x35. Colours
    // therefore stay known without the cells, which is why attributes is empty.
    EXPECT_EQ(selection->pixels, (std::vector<uint8_t> { 3 * 16 + 0, 3 * 16 + 5 }));
    EXPECT_TRUE(selection->attributes.empty());

    auto lores = PixelDocument(TargetMode::loRes16);
    lores.loResOffset = 9;
    setPixel(lores, 0, 0, 4);
    // LoRes16 has one bank for the whole document, taken from loResOffset, so pixel 4 is copied as
    // 0x94.
    EXPECT_EQ(copyRegion(lores, { 0, 0, 1, 1 })->pixels, (std::vector<uint8_t> { 0x94 }));
}

TEST(EraseRegion, ClearsPixelsOnlyAndIgnoresRefusedRegions)
{
    auto d = PixelDocument(TargetMode::next320);
    for (int64_t x = 0; x < 320; ++x)
        setPixel(d, x, 5, 0x77);
    auto before = d;
    eraseRegion(d, { 319, 5, 2, 1 }); // one pixel past the right edge
    // Erasing and copying refuse the same region, and a region that sticks out is refused whole,
    // not cut to fit.
    EXPECT_FALSE(copyRegion(before, { 319, 5, 2, 1 }));
    EXPECT_EQ(d, before);

    eraseRegion(d, { 10, 4, 5, 2 });
    // Column 15 is already outside: a start of 10 and a width of 5 cover 10 to 14.
    for (int64_t x = 0; x < 320; ++x)
        EXPECT_EQ(pixelAt(d, x, 5), x >= 10 && x < 15 ? 0 : 0x77) << x;

    auto s = PixelDocument(TargetMode::spectrum);
    setPixel(s, 3, 3, 1);
    s.frame().attributes.set(0, 0x47);
    eraseRegion(s, { 0, 0, 8, 8 });
    EXPECT_EQ(pixelAt(s, 3, 3), 0);
    // Erasing turns the pixels to paper but leaves the cell's colours as they were.
    EXPECT_EQ(s.attributes()[0], 0x47);
}

TEST(Paste, ClippedAtTheRightEdge)
{
    auto d = PixelDocument(TargetMode::nextLayer2);
    // Each pixel holds 1 + i + j, so a shifted column or row shows as a wrong number, and 0 stays
    // free to mean untouched.
    auto selection = selectionOf(TargetMode::next320, 16, 16, [](int64_t i, int64_t j) { return uint8_t(1 + i + j); });
    EXPECT_TRUE(paste(d, selection, { 250, 0 }));
    // Six of the 16 columns fit. In row 3 they hold 4 at x 250 up to 9 at x 255.
    for (int64_t x = 240; x < 256; ++x)
        EXPECT_EQ(pixelAt(d, x, 3), x >= 250 ? 1 + (x - 250) + 3 : 0) << x;
    // If the row ran on past the edge, column 6 of row 3 would land here and leave a 10.
    EXPECT_EQ(pixelAt(d, 0, 4), 0) << "no wrap into the next row";

    auto before = d;
    // The first two corners lie just past the 256 by 192 canvas. The third would overlap it, but a
    // negative corner is refused, not clipped.
    EXPECT_FALSE(paste(d, selection, { 256, 0 }));
    EXPECT_FALSE(paste(d, selection, { 0, 192 }));
    EXPECT_FALSE(paste(d, selection, { -1, 0 }));
    EXPECT_EQ(d, before);

    // Bottom edge too.
    EXPECT_TRUE(paste(d, selection, { 0, 180 }));
    // Pasting at y 180 leaves room for 12 rows, and the last of them is j 11.
    EXPECT_EQ(pixelAt(d, 2, 191), 1 + 2 + 11);
}

TEST(Paste, SpectrumNeedsCellCornersAndCopiesCells)
{
    auto source = PixelDocument(TargetMode::spectrum);
    setPixel(source, 1, 2, 1);
    source.frame().attributes.set(0, 0x45);
    // Cell 33 is column 1 of row 1, the lower right cell of the 16 by 16 copy.
    source.frame().attributes.set(33, 0x0A);
    auto selection = *copyRegion(source, { 0, 0, 16, 16 });

    auto d = PixelDocument(TargetMode::spectrum);
    auto before = d;
    EXPECT_FALSE(paste(d, selection, { 4, 0 }));
    EXPECT_FALSE(paste(d, selection, { 8, 4 }));
    EXPECT_EQ(d, before);

    EXPECT_TRUE(paste(d, selection, { 8, 8 }));
    EXPECT_EQ(pixelAt(d, 9, 10), 1);
    // Moving by 8, 8 shifts each cell by one column and one row: cell 0 goes to 33 and cell 33 to
    // 66. Column 3 lies beyond the two pasted columns and keeps its value.
    EXPECT_EQ(d.attributes()[32 + 1], 0x45);
    EXPECT_EQ(d.attributes()[64 + 2], 0x0A);
    EXPECT_EQ(d.attributes()[32 + 3], before.attributes()[32 + 3]);

    // Clipped at the last cell column: only the covered cells change.
    EXPECT_TRUE(paste(d, selection, { 248, 184 }));
    // Just the top left cell of the selection fits at the last column and last row.
    EXPECT_EQ(d.attributes()[23 * 32 + 31], 0x45);
    EXPECT_EQ(pixelAt(d, 249, 186), 1);
}

TEST(Paste, AttributeModesOnlyShareCellsWithThemselves)
{
    auto hiColour = selectionOf(TargetMode::timexHiColour, 8, 8, [](int64_t, int64_t) { return uint8_t(1); });
    auto spectrum = PixelDocument(TargetMode::spectrum);
    // Both modes have attributes, but their cells differ in height, so the cells cannot be carried
    // across.
    EXPECT_FALSE(paste(spectrum, hiColour, { 0, 0 }));
    auto next = PixelDocument(TargetMode::next320);
    EXPECT_FALSE(paste(next, hiColour, { 0, 0 }));
    auto hiColourDocument = PixelDocument(TargetMode::timexHiColour);
    EXPECT_TRUE(paste(hiColourDocument, hiColour, { 0, 3 }));
    // Eight rows from y 3 end at y 10, so this is the last cell pasted.
    EXPECT_EQ(hiColourDocument.attributes()[32 * 10], 0x38);
}

TEST(Paste, Sprites4ChoosesEachCellsBankByMajority)
{
    auto d = documentOf(TargetMode::sprites4, 48, 16);
    // The banks and nearest colours expected below are worked out from the starter palette, so
    // going on with another one would be pointless.
    ASSERT_EQ(d.palette, NextColour::starterPalette());
    d.frame().attributes.set(2, 9); // an untouched cell keeps its bank

    // The selection's palette is the document's with index bit 4 flipped, so its
    // colour i is the document's colour i ^ 0x10.
    PixelSelection selection = selectionOf(TargetMode::nextLayer2, 20, 1, [](int64_t i, int64_t) {
        if (i < 2)
            return uint8_t(0x25); // document 0x35
        if (i < 6)
            return uint8_t(0x57); // document 0x47
        return uint8_t(i < 13 ? 0x31 : 0x72); // document 0x21 and 0x62, seven each
    });
    // Flipping the same bit twice gives the index back, so each document colour occurs at one
    // moved index. A paste that copied indices instead of matching colours would pick the wrong
    // banks.
    for (size_t i = 0; i < 256; ++i)
        selection.palette[i] = d.palette[i ^ 0x10];

    // Columns 10 to 29 are covered: six pixels in cell 0, fourteen in cell 1 and none in cell 2.
    ASSERT_TRUE(paste(d, selection, { 10, 4 }));
    EXPECT_EQ(d.attributes()[0], 4) << "four pixels want bank 4, two bank 3";
    EXPECT_EQ(d.attributes()[1], 2) << "seven against seven: the smaller bank";
    EXPECT_EQ(d.attributes()[2], 9);
    // Within bank 4: 0x47 is exact; 0x35 (1,5,3) is nearest to 0x4D (2,3,3).
    EXPECT_EQ(pixelAt(d, 10, 4), 0xD);
    EXPECT_EQ(pixelAt(d, 12, 4), 0x7);
    // Within bank 2: 0x21 exact; 0x62 (3,0,5) nearest to 0x22 (1,0,5).
    EXPECT_EQ(pixelAt(d, 16, 4), 0x1);
    EXPECT_EQ(pixelAt(d, 29, 4), 0x2);
    EXPECT_EQ(d.colourIndex({ 12, 4 }), 0x47);
}

TEST(Paste, SamePaletteCopiesIndicesUnchanged)
{
    auto d = PixelDocument(TargetMode::next320);
    // Two entries of equal colour: an identity copy keeps the later one.
    d.palette[9] = d.palette[5];
    auto selection = selectionOf(TargetMode::nextLayer2, 2, 1, [](int64_t i, int64_t) { return uint8_t(i ? 9 : 200); });
    // The modes differ but the palettes are equal, and that is enough for the indices to be kept.
    selection.palette = d.palette;
    ASSERT_TRUE(paste(d, selection, { 0, 0 }));
    EXPECT_EQ(pixelAt(d, 0, 0), 200);
    // Matching by colour from the start would find entry 5 first.
    EXPECT_EQ(pixelAt(d, 1, 0), 9);
}

TEST(Paste, LoRes16WritesNibblesInTheDocumentsBank)
{
    auto d = PixelDocument(TargetMode::loRes16);
    d.loResOffset = 2;
    auto selection
        = selectionOf(TargetMode::next320, 2, 1, [](int64_t i, int64_t) { return uint8_t(i ? 0x2C : 0xFF); });
    ASSERT_TRUE(paste(d, selection, { 0, 0 }));
    EXPECT_EQ(pixelAt(d, 1, 0), 0xC);
    EXPECT_EQ(d.colourIndex({ 1, 0 }), 0x2C);
    // 0xFF lies outside bank 2, so it has to be replaced by a colour from that bank. Which one
    // does not matter here, just that the stored value fits a nibble.
    EXPECT_LT(pixelAt(d, 0, 0), 16);
}

// The selection is stored ready made with a single part broken, so a failing row points to one
// rule.
struct ValidityCase {
    const char* name;
    PixelSelection selection;
};

class SelectionValidity : public testing::TestWithParam<ValidityCase> { };

TEST_P(SelectionValidity, InvalidSelectionsAreRefusedByPaste)
{
    const auto& selection = GetParam().selection;
    EXPECT_FALSE(selection.isValid());
    // The refusal must come from the selection and not from a clash of modes, so documents in each
    // mode are tried.
    for (TargetMode mode : TargetMode::allCases()) {
        auto d = PixelDocument(mode);
        auto before = d;
        EXPECT_FALSE(paste(d, selection, { 0, 0 })) << mode.rawValue();
        EXPECT_EQ(d, before);
    }
}

namespace {
// Takes the selection by value, so the shared samples below stay intact from one row to the next.
PixelSelection changed(PixelSelection s, auto change)
{
    change(s);
    return s;
}
const PixelSelection next8 = selectionOf(TargetMode::next320, 8, 8, [](int64_t i, int64_t) { return uint8_t(i); });
const PixelSelection spectrum8
    = selectionOf(TargetMode::spectrum, 8, 8, [](int64_t i, int64_t) { return uint8_t(i & 1); });
} // namespace

// The broken part is isolated where sizes depend on each other. "hugeSizeWithFewPixels" asks for 2
// to the power 62 pixels, a product that still fits int64_t but would wrap to 0 in 32 bits.
// "paletteComponent8" uses unchecked to get past the range of 0 to 7.
INSTANTIATE_TEST_SUITE_P(Cases, SelectionValidity,
    testing::Values(ValidityCase { "width4097",
                        changed(next8,
                            [](auto& s) {
                                s.width = 4097;
                                // The pixels are made to match the new width, so the width itself
                                // is what fails.
                                s.pixels.assign(4097 * 8, 0);
                            }) },
        ValidityCase { "zeroHeight",
            changed(next8,
                [](auto& s) {
                    s.height = 0;
                    s.pixels.clear();
                }) },
        ValidityCase { "pixelCountTooSmall", changed(next8, [](auto& s) { s.pixels.pop_back(); }) },
        ValidityCase { "pixelCountTooLarge", changed(next8, [](auto& s) { s.height = 2; }) },
        ValidityCase {
            "hugeSizeWithFewPixels", changed(next8, [](auto& s) { s.width = s.height = int64_t(1) << 31; }) },
        ValidityCase { "palette255", changed(next8, [](auto& s) { s.palette.pop_back(); }) },
        ValidityCase {
            "paletteComponent8", changed(next8, [](auto& s) { s.palette[3] = NextColour::unchecked(0, 8, 0); }) },
        ValidityCase { "attributesOutsideAttributeModes", changed(next8, [](auto& s) { s.attributes = { 7 }; }) },
        ValidityCase { "hiResPixelBeyondTwoColours",
            changed(
                selectionOf(TargetMode::timexHiRes, 2, 1, [](int64_t, int64_t) { return uint8_t(2); }), [](auto&) {}) },
        ValidityCase { "spectrumPixel2", changed(spectrum8, [](auto& s) { s.pixels[5] = 2; }) },
        ValidityCase { "spectrumHeightOffCells",
            changed(spectrum8,
                [](auto& s) {
                    s.height = 4;
                    // Trimmed to 8 * 4, so the pixel count is right and the height that is not a
                    // whole cell is the fault found.
                    s.pixels.resize(32);
                }) },
        ValidityCase { "spectrumMissingCells", changed(spectrum8, [](auto& s) { s.attributes.clear(); }) },
        ValidityCase { "spectrumExtraCells", changed(spectrum8, [](auto& s) { s.attributes.push_back(0); }) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PixelRegion, ContainsIsHalfOpen)
{
    constexpr int64_t huge = std::numeric_limits<int64_t>::max();
    constexpr PixelRegion region { 2, 3, 4, 5 };
    // The last pixel inside is 2 + 4 - 1 = 5 across and 3 + 5 - 1 = 7 down.
    EXPECT_TRUE(region.contains({ 2, 3 }));
    EXPECT_TRUE(region.contains({ 5, 7 }));
    EXPECT_FALSE(region.contains({ 6, 7 }));
    EXPECT_FALSE(region.contains({ 5, 8 }));
    EXPECT_FALSE(region.contains({ 1, 3 }));
    EXPECT_FALSE((PixelRegion { 0, 0, 0, 5 }).contains({ 0, 0 }));
    // Spans INT64_MIN ... -2 on both axes.
    EXPECT_TRUE((PixelRegion { -huge - 1, -huge - 1, huge, huge }).contains({ -2, -2 }));
    EXPECT_FALSE((PixelRegion { -huge - 1, -huge - 1, huge, huge }).contains({ -1, -2 }));
    // The distance from the region's left edge to this point is too large for int64_t, so a test
    // that simply subtracts the two would overflow.
    EXPECT_FALSE((PixelRegion { -huge - 1, 0, huge, 1 }).contains({ huge, 0 }));
}

TEST(PixelSelection, JsonRoundTripOfACopy)
{
    auto d = PixelDocument(TargetMode::spectrum);
    // Lies outside the region copied below, which starts at x 8. The cell set on the next line is
    // the one that is copied.
    setPixel(d, 3, 4, 1);
    d.frame().attributes.set(1, 0x57);
    auto selection = *copyRegion(d, { 8, 0, 8, 8 });
    nlohmann::json json = selection;
    EXPECT_EQ(json["mode"], "spectrum");
    EXPECT_EQ(json["palette"][255], (nlohmann::json { { "red", 7 }, { "green", 7 }, { "blue", 7 } }));
    // Goes through text, not just the json value, so printing and parsing are covered too.
    auto decoded = decodeJson<PixelSelection>(std::string_view(json.dump()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, selection);

    EXPECT_EQ(decodeJson<PixelRegion>(nlohmann::json(PixelRegion { 1, -2, 3, 4 })), (PixelRegion { 1, -2, 3, 4 }));
    EXPECT_EQ(decodeJson<PixelRegion>(nlohmann::json { { "x", 1 }, { "y", 1 }, { "width", 1 } }).error(),
        JsonError::keyNotFound);
}

TEST(PixelSelection, DecodingIsStrictButLeavesConsistencyToIsValid)
{
    nlohmann::json json = next8;
    // Each change is made to a new copy, so one broken field cannot affect the next check.
    auto with = [&](auto change) {
        auto copy = json;
        change(copy);
        return decodeJson<PixelSelection>(copy);
    };
    EXPECT_EQ(with([](auto& j) { j.erase("attributes"); }).error(), JsonError::keyNotFound);
    // The error tells two kinds of fault apart: a value of the wrong type, such as a string or a
    // fraction for width, is a typeMismatch, while a right type with a value out of range is
    // dataCorrupted.
    EXPECT_EQ(with([](auto& j) { j["mode"] = "zx81"; }).error(), JsonError::dataCorrupted);
    EXPECT_EQ(with([](auto& j) { j["width"] = "8"; }).error(), JsonError::typeMismatch);
    EXPECT_EQ(with([](auto& j) { j["width"] = 8.5; }).error(), JsonError::typeMismatch);
    EXPECT_EQ(with([](auto& j) { j["pixels"][0] = 256; }).error(), JsonError::dataCorrupted);
    EXPECT_EQ(with([](auto& j) { j["pixels"][0] = -1; }).error(), JsonError::dataCorrupted);
    EXPECT_EQ(with([](auto& j) { j["pixels"] = "AAAA"; }).error(), JsonError::typeMismatch);
    EXPECT_EQ(with([](auto& j) { j["palette"][0]["red"] = 300; }).error(), JsonError::dataCorrupted);
    EXPECT_EQ(with([](auto& j) { j["palette"].push_back(j["palette"][0]); }).error(), JsonError::dataCorrupted)
        << "no mode has more than 256 colours";

    // Consistent types but mismatched sizes decode, are invalid and are never pasted.
    auto mismatched = with([](auto& j) {
        // The size asks for 16777216 pixels, while the list still holds the 64 of the sample.
        j["width"] = 4096;
        j["height"] = 4096;
    });
    ASSERT_TRUE(mismatched);
    EXPECT_FALSE(mismatched->isValid());
    auto d = PixelDocument(TargetMode::next320);
    EXPECT_FALSE(paste(d, *mismatched, { 0, 0 }));
    // A component of 8 decodes but is invalid.
    auto bright = with([](auto& j) { j["palette"][0]["red"] = 8; });
    ASSERT_TRUE(bright);
    EXPECT_FALSE(bright->isValid());
}
