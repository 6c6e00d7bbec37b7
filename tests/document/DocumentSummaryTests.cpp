/*
 * Compares the short texts and sizes that sum up a pixel document, and the indexed picture made
 * from it, with known answers. The summary tests build a document step by step and compare what
 * badge, displaySize, details, paletteDescription and firstFrameOfFirstAsset return. The picture
 * tests call image() and hold its colour table, row length and pixel indices against what the
 * document itself answers through rgb() and colourIndex(). No document is shared between tests.
 * The last test wraps the picture's bytes in a QImage that only borrows them, so the picture has
 * to outlive the wrapper.
 */
#include "document/DocumentImage.hpp"
#include "document/DocumentSummary.hpp"
#include "document/PixelDocument.hpp"

#include <QImage>

#include <gtest/gtest.h>

using namespace pixmoor;

namespace {

// Packs red, green and blue into Qt's 0xAARRGGBB word with full alpha, so { 1, 2, 3 } becomes
// 0xFF010203. Alpha has to be FF because table entries and QImage::pixel() are compared as whole
// words.
uint32_t qrgbOf(std::array<uint8_t, 3> rgb)
{
    return 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
}

} // namespace

TEST(DocumentSummary, BadgeOfEveryMode)
{
    const std::vector<std::pair<TargetMode, std::string_view>> expected {
        { TargetMode::spectrum, "ZX" },
        { TargetMode::nextLayer2, "L2" },
        { TargetMode::next320, "L2" },
        { TargetMode::next640, "L2 16" },
        { TargetMode::timexHiColour, "HCOL" },
        { TargetMode::timexHiRes, "HRES" },
        { TargetMode::loRes, "LORES" },
        { TargetMode::loRes16, "LO16" },
        { TargetMode::sprites4, "SPR4" },
        { TargetMode::sprites8, "SPR8" },
        { TargetMode::tiles4, "TILE" },
    };
    // A mode added to allCases() fails here until it gets a row above.
    ASSERT_EQ(expected.size(), TargetMode::allCases().size());
    for (const auto& [mode, text] : expected)
        EXPECT_EQ(badge(mode), text) << mode.rawValue();
}

struct FitCase {
    const char* name;
    TargetMode mode;
    int64_t width, height;
    // In the rows below this flag changes the result only for next640: timexHiRes is shown at half
    // width although its row passes false.
    bool halfWidth;
    double areaWidth, areaHeight;
    DisplaySize expected;
};

class DisplaySizeFit : public testing::TestWithParam<FitCase> { };

TEST_P(DisplaySizeFit, Table)
{
    const auto& c = GetParam();
    const PixelDocument document = PixelDocument::blank(c.mode, c.width, c.height, c.halfWidth);
    EXPECT_EQ(displaySize(document, c.areaWidth, c.areaHeight), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Areas, DisplaySizeFit,
    testing::Values(FitCase { "Next640HalfWidth", TargetMode::next640, 640, 256, true, 800, 800, { 640, 512 } },
        FitCase { "Next640FullWidth", TargetMode::next640, 640, 256, false, 800, 800, { 640, 256 } },
        FitCase { "SpriteEnlargedByWholeFactor", TargetMode::sprites8, 16, 16, true, 100, 50, { 48, 48 } },
        FitCase { "SpriteShrunk", TargetMode::sprites8, 16, 16, true, 8, 8, { 8, 8 } },
        FitCase { "ShrunkByAnyFactor", TargetMode::spectrum, 256, 192, true, 100, 100, { 100, 75 } },
        FitCase { "HiResIsHalfWidth", TargetMode::timexHiRes, 512, 192, false, 1000, 1000, { 768, 576 } },
        FitCase { "ExactFit", TargetMode::next320, 320, 256, true, 320, 256, { 320, 256 } },
        FitCase { "EmptyWidth", TargetMode::spectrum, 256, 192, true, 0, 100, { 0, 0 } },
        FitCase { "NegativeHeight", TargetMode::spectrum, 256, 192, true, 100, -1, { 0, 0 } },
        FitCase { "NotANumber", TargetMode::spectrum, 256, 192, true, std::nan(""), 100, { 0, 0 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentSummary, DisplaySizeOfAnEmptyFormatIsZero)
{
    PixelDocument document(TargetMode::spectrum);
    // The width is emptied on the finished document, which leaves no ratio to compute; both sides
    // are then expected to be zero, not just the width.
    document.format.width = 0;
    EXPECT_EQ(displaySize(document, 100, 100), (DisplaySize { 0, 0 }));
}

TEST(DocumentSummary, DetailsRows)
{
    // New assets and frames become the current ones, so each call acts on what the calls before it
    // added. "Ship" gets two more frames and ends with three, and the resize touches the last
    // asset alone.
    PixelDocument document = PixelDocument::blank(TargetMode::sprites8, 16, 16, true);
    document.addAsset();
    document.renameAsset("Ship");
    document.addFrame(true);
    document.addFrame(true);
    document.addAsset();
    document.resizeAsset(32, 48);
    document.addFrame(true);
    // One frame is written in the singular. The third asset is expected to be called "Asset 2",
    // since renaming the second one to "Ship" left that name free.
    const std::vector<DetailRow> expected {
        { "Mode", std::string(TargetMode(TargetMode::sprites8).title()) },
        { "Palette", "Hardware default" },
        { "Assets", "3" },
        { "Asset 1", "16 \u00D7 16, 1 frame" },
        { "Ship", "16 \u00D7 16, 3 frames" },
        { "Asset 2", "32 \u00D7 48, 2 frames" },
    };
    EXPECT_EQ(details(document), expected);
}

TEST(DocumentSummary, PaletteDescription)
{
    PixelDocument next(TargetMode::next320);
    EXPECT_EQ(paletteDescription(next), "Hardware default");
    // The size of the document does not matter.
    EXPECT_EQ(paletteDescription(PixelDocument::blank(TargetMode::next320, 16, 8, false)), "Hardware default");
    // One changed entry is enough to make the whole palette custom.
    next.setPaletteColour(NextColour(1, 2, 3), 40);
    EXPECT_EQ(paletteDescription(next), "Custom");
    // A shorter palette is not the new-document palette either.
    PixelDocument shorter(TargetMode::loRes);
    shorter.palette.pop_back();
    EXPECT_EQ(paletteDescription(shorter), "Custom");
    EXPECT_EQ(paletteDescription(PixelDocument(TargetMode::next640)), "Hardware default");

    PixelDocument spectrum(TargetMode::spectrum);
    EXPECT_EQ(paletteDescription(spectrum), "Spectrum colours");
    // Here it is the presence of a ULAplus palette that counts: setting even the default one
    // changes the description.
    spectrum.setULAPlus(PixelDocument::ulaPlusDefault());
    EXPECT_EQ(paletteDescription(spectrum), "ULA+");
    EXPECT_EQ(paletteDescription(PixelDocument(TargetMode::timexHiRes)), "Spectrum colours");
}

TEST(DocumentSummary, FirstFrameOfFirstAsset)
{
    PixelDocument document = PixelDocument::blank(TargetMode::next320, 64, 32, true);
    document.addFrame(true);
    document.addAsset();
    document.resizeAsset(16, 8);
    for (int i = 0; i < 3; ++i)
        document.addFrame(true);
    // The function has something to undo only if a later asset and a later frame are selected, so
    // this is settled before it is called.
    ASSERT_EQ(document.currentAsset, 1);
    ASSERT_EQ(document.currentFrame(), 3);

    const PixelDocument first = firstFrameOfFirstAsset(document);
    EXPECT_EQ(first.currentAsset, 0);
    EXPECT_EQ(first.currentFrame(), 0);
    // The format has to follow the shown asset: back to the first one's 64 by 32, not the 16 by 8
    // of the asset that was current.
    EXPECT_EQ(first.format, CanvasFormat(TargetMode::next320, 64, 32, true));
    EXPECT_TRUE(first.isValid());
    // Only the shown asset, frame and the format change.
    EXPECT_EQ(first.assets[1], document.assets[1]);
    EXPECT_EQ(first.assets[0].frames, document.assets[0].frames);
    EXPECT_EQ(first.palette, document.palette);
}

// The colour table and indices of each mode's blank document, painted at one pixel.
class DocumentImageOfMode : public testing::TestWithParam<TargetMode> { };

TEST_P(DocumentImageOfMode, TableAndIndices)
{
    const TargetMode mode = GetParam();
    PixelDocument document(mode);
    // Pixels are stored row by row, so offset width + 2 is column 2 of row 1. The sampling loops
    // below visit rows 0, 7, 14 and so on and miss it, which is why it is checked by itself at the
    // end.
    document.frame().pixels.set(size_t(document.width() + 2), 1);
    const auto picture = image(document);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, document.width());
    EXPECT_EQ(picture->height, document.height());
    EXPECT_EQ(picture->bytesPerLine % 4, 0);
    EXPECT_EQ(int64_t(picture->pixels.size()), picture->bytesPerLine * picture->height);
    // Without ULAplus, attribute modes draw from 16 fixed colours whatever the palette holds; the
    // other modes carry their palette over entry by entry.
    const size_t expectedColours = mode.usesAttributes() ? 16 : document.palette.size();
    ASSERT_EQ(picture->colourTable.size(), expectedColours);
    for (size_t i = 0; i < expectedColours; ++i)
        EXPECT_EQ(picture->colourTable[i], qrgbOf(document.rgb(uint8_t(i)))) << i;
    for (int64_t y = 0; y < document.height(); y += 7)
        for (int64_t x = 0; x < document.width(); x += 3)
            ASSERT_EQ(picture->pixelIndex(x, y), document.colourIndex({ x, y })) << x << "," << y;
    EXPECT_EQ(picture->pixelIndex(2, 1), document.colourIndex({ 2, 1 }));
}

INSTANTIATE_TEST_SUITE_P(Modes, DocumentImageOfMode, testing::ValuesIn(TargetMode::allCases()),
    [](const auto& info) { return std::string(info.param.rawValue()); });

TEST(DocumentImage, UlaPlusTableHas64Entries)
{
    PixelDocument document(TargetMode::spectrum);
    document.setULAPlus(PixelDocument::ulaPlusDefault());
    // 0xC7 is 11 000 111 in binary: group 3, paper 0, ink 7. The pixel at 0, 0 is unset and shows
    // paper, and papers come after the eight inks of their group, hence 48 + 8 + 0 = 56 below.
    document.frame().attributes.set(0, 0xC7); // FLASH and BRIGHT: register group 3
    const auto picture = image(document);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->colourTable.size(), 64u);
    EXPECT_EQ(picture->colourTable[63], qrgbOf(PixelDocument::ulaPlusDefault()[63].rgbBytes()));
    EXPECT_EQ(picture->pixelIndex(0, 0), 3 * 16 + 8 + 0); // paper 0 of group 3
}

TEST(DocumentImage, Tiles4PixelsCarryTheirBank)
{
    PixelDocument document = PixelDocument::blank(TargetMode::tiles4, 16, 8, true);
    // Attribute 1 belongs to the second tile, which pixel 9 of the top row falls in. Its bank
    // becomes the high four bits and the pixel the low four, giving 0xA3; pixel 1 lies in the
    // first tile and stays in bank 0.
    document.frame().attributes.set(1, 0xA);
    document.frame().pixels.set(9, 3);
    const auto picture = image(document);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->colourTable.size(), 256u);
    EXPECT_EQ(picture->pixelIndex(9, 0), 0xA3);
    EXPECT_EQ(picture->pixelIndex(1, 0), 0x00);
}

TEST(DocumentImage, SharesTheFrameWhereThePixelsAreTheIndices)
{
    const PixelDocument next(TargetMode::next320);
    EXPECT_TRUE(image(next)->pixels.sharesStorageWith(next.pixels()));
    // A width that is no multiple of 4 is padded to aligned rows.
    PixelDocument narrow = PixelDocument::blank(TargetMode::loRes, 5, 3, true);
    // Offset 14 is 2 * 5 + 4, the last pixel of the last row. Rows of five grow to eight bytes, so
    // the picture holds 24 bytes, and byte 5 is the first one of padding.
    narrow.frame().pixels.set(14, 77);
    const auto picture = image(narrow);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->bytesPerLine, 8);
    EXPECT_EQ(picture->pixels.size(), 24u);
    EXPECT_EQ(picture->pixelIndex(4, 2), 77);
    EXPECT_EQ(picture->pixels[5], 0); // padding
}

TEST(DocumentImage, NoPictureWithoutColoursOrForABrokenFrame)
{
    PixelDocument empty(TargetMode::next320);
    empty.palette.clear();
    EXPECT_FALSE(image(empty));
    PixelDocument broken(TargetMode::next320);
    // Ten bytes are too few for the frame's pixels, and the result is an empty optional, not a
    // partly filled picture.
    broken.setPixels(SharedBytes(10, 0));
    EXPECT_FALSE(image(broken));
}

// The layout is the one QImage::Format_Indexed8 reads: wrapping borrows the bytes.
TEST(DocumentImage, WrapsInAQImageWithoutCopying)
{
    // The widths cover rows without padding (320) and with it: 5 grows to 8 and 130 to 132.
    for (const auto& [width, height] : { std::pair<int64_t, int64_t> { 320, 256 }, { 5, 3 }, { 130, 2 } }) {
        PixelDocument document = PixelDocument::blank(TargetMode::loRes, width, height, true);
        for (int64_t i = 0; i < width * height; ++i)
            document.frame().pixels.set(size_t(i), uint8_t(i * 7));
        const auto picture = image(document);
        ASSERT_TRUE(picture);
        QImage wrapped(picture->pixels.data(), int(picture->width), int(picture->height),
            qsizetype(picture->bytesPerLine), QImage::Format_Indexed8);
        wrapped.setColorTable(QList<QRgb>(picture->colourTable.begin(), picture->colourTable.end()));
        ASSERT_FALSE(wrapped.isNull());
        // Checked after the colour table is set, and through constBits(), which does not detach:
        // an equal address shows that the bytes are still the picture's own.
        EXPECT_EQ(wrapped.constBits(), picture->pixels.data());
        EXPECT_EQ(wrapped.bytesPerLine(), picture->bytesPerLine);
        for (int64_t y = 0; y < height; ++y)
            for (int64_t x = 0; x < width; ++x) {
                ASSERT_EQ(wrapped.pixelIndex(int(x), int(y)), document.colourIndex({ x, y }));
                ASSERT_EQ(wrapped.pixel(int(x), int(y)), qrgbOf(document.rgb(document.colourIndex({ x, y }))));
            }
        // Drawing it (as views do) works on the borrowed rows.
        const QImage drawn = wrapped.convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(drawn.pixel(int(width - 1), int(height - 1)), wrapped.pixel(int(width - 1), int(height - 1)));
    }
}
