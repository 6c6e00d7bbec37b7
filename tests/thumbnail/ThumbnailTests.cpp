/*
 * Checks how a document becomes a thumbnail. scaledFrame fits a frame into a square of the given
 * size, drawBadge writes a label into the bottom right corner of a picture, and thumbnail yields
 * the badged picture for a whole project. The tests first look at size, pixels and badge with
 * documents made in memory, then compare saved files with kept pictures. Colours are expected
 * through the document's own palette, so the tests hold palette indexes and not RGB values.
 */
#include "Thumbnail.hpp"

#include "thumbnail/SampleFiles.hpp"

#include "document/DocumentSummary.hpp"
#include "formats/files/DocumentFile.hpp"
#include "paint/BitmapText.hpp"

#include <gtest/gtest.h>

using namespace pixmoor;

namespace {

// Gives the colour a palette index should have in a picture. qRgb sets full alpha, as
// QImage::pixel does for an RGB32 image, so the two compare directly.
QRgb rgbOf(const PixelDocument& document, uint8_t index)
{
    const auto [r, g, b] = document.rgb(index);
    return qRgb(r, g, b);
}

// One row of the size table. The name ends up in the test's name, so it must be unique and hold
// only letters, digits and underscores.
struct SizeCase {
    const char* name;
    TargetMode mode;
    int64_t width;
    int64_t height;
    // Halves the shown width only in the wide modes: 640 × 256 shows as 320 × 256 with it, while a
    // 256 × 192 Spectrum screen keeps its shape.
    bool halfWidth;
    int64_t size;
    int expectedWidth;
    int expectedHeight;
};

class ThumbnailSize : public testing::TestWithParam<SizeCase> { };

TEST_P(ThumbnailSize, FitsTheDisplayShapeIntoTheSquare)
{
    const SizeCase& c = GetParam();
    const auto picture = scaledFrame(samples::document(c.mode, c.width, c.height, c.halfWidth), c.size);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width(), c.expectedWidth);
    EXPECT_EQ(picture->height(), c.expectedHeight);
}

// The smaller of the two side ratios decides. Layer 2 at 1024 has 1024 / 320 = 3.2 and 1024 / 256
// = 4, so the whole factor is 3 and the result 960 × 768. Going down, the short side is rounded:
// 640 × 256 with half-width pixels counts as 320 × 256, and 256 × 256 / 320 = 204.8 gives 205. A
// side never falls to 0: the 4096 × 1 strip at 64 keeps one row.
INSTANTIATE_TEST_SUITE_P(Modes, ThumbnailSize,
    testing::Values(
        // Whole factors upwards, any factor downwards.
        SizeCase { "Spectrum_at_512", TargetMode::spectrum, 256, 192, true, 512, 512, 384 },
        SizeCase { "Spectrum_at_256", TargetMode::spectrum, 256, 192, true, 256, 256, 192 },
        SizeCase { "Spectrum_at_128", TargetMode::spectrum, 256, 192, true, 128, 128, 96 },
        SizeCase { "Spectrum_at_400_stays_at_factor_1", TargetMode::spectrum, 256, 192, true, 400, 256, 192 },
        // Half-width pixels: 512 × 192 shows as 256 × 192.
        SizeCase { "HiRes_at_512", TargetMode::timexHiRes, 512, 192, true, 512, 512, 384 },
        SizeCase { "HiRes_at_256", TargetMode::timexHiRes, 512, 192, true, 256, 256, 192 },
        SizeCase { "HiRes_at_128", TargetMode::timexHiRes, 512, 192, true, 128, 128, 96 },
        SizeCase { "Next640_half_width_at_256", TargetMode::next640, 640, 256, true, 256, 256, 205 },
        SizeCase { "Next640_square_pixels_at_256", TargetMode::next640, 640, 256, false, 256, 256, 102 },
        SizeCase { "Layer2_at_1024", TargetMode::next320, 320, 256, true, 1024, 960, 768 },
        SizeCase { "LoRes_at_256", TargetMode::loRes, 128, 96, true, 256, 256, 192 },
        SizeCase { "Sprite_at_128", TargetMode::sprites8, 16, 16, true, 128, 128, 128 },
        SizeCase { "Tall_sprite_sheet_at_128", TargetMode::sprites4, 16, 64, true, 128, 32, 128 },
        SizeCase { "Tile_at_1", TargetMode::tiles4, 8, 8, true, 1, 1, 1 },
        SizeCase { "Wide_strip_keeps_a_row", TargetMode::next320, 4096, 1, true, 64, 64, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Thumbnail, DocumentPixelsBecomeHardEdgedBlocks)
{
    // Three colours meeting at the top-left corner; factor 8 at 128 × 128.
    const PixelDocument document = samples::document(TargetMode::sprites8, 16, 16, true, [](int64_t x, int64_t y) {
        // The corner pixel, the rest of the top row, the rest of the left column and the remainder
        // each get their own index, so a swapped axis would show.
        return uint8_t(x == 0 && y == 0 ? 7 : y == 0 ? 28 : x == 0 ? 224 : 3);
    });
    const auto picture = scaledFrame(document, 128);
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(picture->size(), QSize(128, 128));
    // 16 output pixels cover two document pixels each way, with the edges at 8. Any smoothing
    // would blend the colours there.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint8_t expected = x < 8 && y < 8 ? 7 : y < 8 ? 28 : x < 8 ? 224 : 3;
            ASSERT_EQ(picture->pixel(x, y), rgbOf(document, expected)) << x << ", " << y;
        }
    // The last output pixel belongs to document pixel (15, 15), so the scaling must reach the far
    // corner.
    EXPECT_EQ(picture->pixel(127, 127), rgbOf(document, 3));
}

TEST(Thumbnail, HalfWidthPixelsAreTwiceAsTallAsWide)
{
    // Alternating ink and paper columns: each pixel becomes a 1 × 2 block at 512.
    const PixelDocument document
        = samples::document(TargetMode::timexHiRes, 512, 192, true, [](int64_t x, int64_t) { return uint8_t(x % 2); });
    const auto picture = scaledFrame(document, 512);
    ASSERT_TRUE(picture.has_value());
    // At 512 wide each document pixel is one column, so columns 0 and 1 give the two colours. They
    // must differ, or the loop below would also pass on a flat picture.
    const QRgb paper = picture->pixel(0, 0), ink = picture->pixel(1, 0);
    EXPECT_NE(paper, ink);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(picture->pixel(x, y), x % 2 ? ink : paper) << x << ", " << y;
}

TEST(Thumbnail, ShowsFrameZeroOfTheFirstAssetOfTheFirstPart)
{
    // The pixels go into the current frame, so they must be set before addFrame and addAsset move
    // on. A thumbnail that followed the current frame or asset would then not show index 5.
    PixelDocument first = samples::document(TargetMode::sprites8, 16, 16, true, [](int64_t, int64_t) { return 5; });
    first.addFrame(true); // frame 1, current, all 0
    first.addAsset(); // asset 1, current
    // A 256 × 192 screen would give 128 × 96, so the size check below also tells which part was
    // drawn.
    const PixelDocument second = samples::document(TargetMode::spectrum, 256, 192, true);
    const auto project = Project::fromParts(
        { ProjectPart { .name = "Sprites", .document = first }, ProjectPart { .name = "Screen", .document = second } });
    ASSERT_TRUE(project.has_value());

    const auto picture = thumbnail(*project, 128);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->size(), QSize(128, 128));
    EXPECT_EQ(picture->pixel(0, 0), rgbOf(first, 5));
}

TEST(Thumbnail, BadgeNamesTheModeInWhitePixelFontAtTheBottomRight)
{
    // A black picture: the badge's box stays black, its text turns white.
    const PixelDocument document = samples::document(TargetMode::sprites4, 16, 16, true);
    const Project project(ProjectPart { .name = "S", .document = document });
    // The same frame without a badge, so that every differing pixel belongs to the badge.
    const auto plain = scaledFrame(document, 256);
    const auto badged = thumbnail(project, 256);
    ASSERT_TRUE(plain.has_value() && badged.has_value());
    ASSERT_EQ(badged->size(), QSize(256, 256));

    const BitmapText label(TextSettings { .text = "SPR4", .scale = 2 });
    int64_t changed = 0, white = 0;
    // Starts as a null rectangle, which uniting ignores, and grows into the bounding box of the
    // changed pixels.
    QRect area;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if (badged->pixel(x, y) != plain->pixel(x, y)) {
                ++changed;
                white += badged->pixel(x, y) == qRgb(255, 255, 255);
                area |= QRect(x, y, 1, 1);
            }
    EXPECT_EQ(white, int64_t(label.foregroundPixels({ 0, 0 }).size()));
    EXPECT_EQ(changed, white); // the darkened box is black on black
    // Text inset by a 2-pixel padding in a box 2 pixels from the corner.
    EXPECT_EQ(area.right(), 255 - 2 - 2);
    EXPECT_EQ(area.bottom(), 255 - 2 - 2);
    EXPECT_EQ(area.width(), label.width);
}

TEST(Thumbnail, BadgeIsLeftOutWhenThePictureCannotHoldIt)
{
    QImage picture(24, 12, QImage::Format_RGB32);
    picture.fill(qRgb(10, 20, 30));
    // QImage shares its data until one copy is written to, so this keeps the old pixels even if
    // drawBadge draws.
    const QImage before = picture;
    drawBadge(picture, "LORES");
    EXPECT_EQ(picture, before);
}

TEST(Thumbnail, BadgeDarkensWhatIsBehindIt)
{
    QImage picture(128, 96, QImage::Format_RGB32);
    // The channels all divide by 4, so the darkened values below are exact: the box keeps a
    // quarter, 200 to 50, 100 to 25 and 40 to 10.
    picture.fill(qRgb(200, 100, 40));
    drawBadge(picture, "ZX");
    EXPECT_EQ(picture.pixel(0, 0), qRgb(200, 100, 40));
    // On this smaller picture the margin is one pixel, not the two at 256, so (126, 94) already
    // lies in the box.
    EXPECT_EQ(picture.pixel(126, 94), qRgb(50, 25, 10)); // inside the box's padding
    EXPECT_EQ(picture.pixel(127, 95), qRgb(200, 100, 40)); // the margin
}

TEST(Thumbnail, RefusesSizesOutsideItsRangeAndFramesWithoutPicture)
{
    const PixelDocument document = samples::document(TargetMode::spectrum, 256, 192, true);
    EXPECT_EQ(scaledFrame(document, 0).error(), ThumbnailError::invalidSize);
    EXPECT_EQ(scaledFrame(document, -128).error(), ThumbnailError::invalidSize);
    // 1 << 20 is 1,048,576. Sizes too large get the same error as zero and negative ones.
    EXPECT_EQ(scaledFrame(document, 1 << 20).error(), ThumbnailError::invalidSize);

    PixelDocument noPalette = samples::document(TargetMode::next320, 320, 256, true);
    // Without palette entries the pixel indexes have no colours, which is reported as noImage and
    // not as a bad size.
    noPalette.palette.clear();
    EXPECT_EQ(scaledFrame(noPalette, 128).error(), ThumbnailError::noImage);
}

} // namespace

namespace {

// Saved documents and the thumbnails drawn of them at 128 (looked at, then kept):
// <name>.<ext> beside <name>.thumbnail-128.png.
class ThumbnailGolden : public testing::TestWithParam<const char*> { };

TEST_P(ThumbnailGolden, DrawsTheKeptPicture)
{
    const QString input = QStringLiteral(PIXMOOR_FIXTURES "/") + GetParam();
    // Cuts at the last dot, so "sprites.pixmoor" leads to "sprites.thumbnail-128.png".
    const QString expected = input.left(input.lastIndexOf('.')) + ".thumbnail-128.png";
    const auto project = readDocumentFile(input.toStdString());
    ASSERT_TRUE(project.has_value()) << description(project.error());
    const auto picture = thumbnail(*project, 128);
    ASSERT_TRUE(picture.has_value());
    // The PNG may load in another pixel format, so it is converted before comparing. A file that
    // cannot be loaded stays a null image through the conversion, and the next check catches it.
    const QImage golden = QImage(expected, "PNG").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(golden.isNull()) << expected.toStdString();
    EXPECT_EQ(*picture, golden);
}

// Test names may not contain dots, so "layer2.png" becomes "layer2_png".
INSTANTIATE_TEST_SUITE_P(Fixtures, ThumbnailGolden, testing::Values("sprites.pixmoor", "layer2.png", "hires.png"),
    [](const auto& info) { return QString(info.param).replace('.', '_').toStdString(); });

} // namespace
