/*
 * Checks how the bytes of a picture become frames of colours, each colour either opaque or wholly
 * transparent and each frame with or without a delay. The first tests and the delay tests call the
 * single steps (un-premultiplying, reading a Qt image, choosing and rounding a delay) on plain
 * values. The others have the samples helpers build a file in memory, pass it to
 * SourceImage::fromData and compare size, frames, pixels and delays, or the error. Pixels are
 * listed row by row from the top left. A failed ASSERT ends its test, so the counts and results
 * checked that way guard the indexing and dereferencing after them.
 */
#include "pictures/SourceImage.hpp"

#include "pictures/EncodedPicture.hpp"
#include "pictures/PictureSamples.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using namespace pixmoor;
using samples::RGBA;

namespace {

using samples::encoded;

using samples::opaque;

const SourceColour clear = SourceColour::clear();

} // namespace

// ---- Alpha and colours -----------------------------------------------------

TEST(SourceImage, AlphaThresholdAndUnpremultiplyRounding)
{
    // Premultiplied RGBA bytes: alpha 127 is dropped, 128 is kept and
    // un-premultiplied with rounding, 255 keeps its channels.
    const std::vector<uint8_t> rgba {
        64, 0, 0, 127, //
        64, 10, 128, 128, //
        12, 34, 56, 255, //
        0, 0, 0, 0, //
        200, 200, 200, 200, // 200 × 255 + 100 over 200 = 255
    };
    // Rounding adds half the alpha before dividing. At alpha 128, 64 gives (64 × 255 + 64) / 128 =
    // 128, and 10 gives 2614 / 128 = 20.4, so 20.
    const auto colours = SourceImage::unpremultiplied(rgba);
    ASSERT_EQ(colours.size(), 5u);
    EXPECT_EQ(colours[0], clear);
    EXPECT_EQ(colours[1], opaque(128, 20, 255));
    EXPECT_EQ(colours[2], opaque(12, 34, 56));
    EXPECT_EQ(colours[3], clear);
    EXPECT_EQ(colours[4], opaque(255, 255, 255));
}

TEST(SourceImage, RGBAPixelsOfAQtImage)
{
    QImage image(2, 1, QImage::Format_RGBA8888_Premultiplied);
    const uint8_t bytes[] = { 64, 0, 0, 128, 1, 2, 3, 127 };
    // Two pixels of four bytes fill the row exactly, and this format fixes the order red, green,
    // blue, alpha in memory on any machine.
    std::memcpy(image.scanLine(0), bytes, sizeof bytes);
    const auto colours = SourceImage::rgbaPixels(image);
    ASSERT_TRUE(colours);
    EXPECT_EQ(*colours, (SourceColours { opaque(128, 0, 0), clear }));
    // A null image gives no result at all, not an empty list of colours.
    EXPECT_FALSE(SourceImage::rgbaPixels(QImage()));
}

TEST(SourceImage, StillPNGKeepsColoursAndTransparency)
{
    // The second and fourth pixels sit on either side of the alpha threshold: 127 must come out
    // clear, 128 opaque.
    const std::vector<RGBA> pixels { { 255, 0, 0, 255 }, { 0, 0, 255, 127 }, { 10, 20, 30, 255 },
        { 255, 255, 255, 128 } };
    const auto image = SourceImage::fromData(samples::png(2, 2, pixels));
    // The message is evaluated only when the assertion fails, so error() is not called on a
    // picture that was read.
    ASSERT_TRUE(image) << image.error().message();
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 2);
    ASSERT_EQ(image->frames.size(), 1u);
    EXPECT_FALSE(image->frames[0].delay);
    // Qt premultiplies 255 at alpha 128 to 128, which comes back as 255.
    EXPECT_EQ(image->frames[0].pixels,
        (SourceColours { opaque(255, 0, 0), clear, opaque(10, 20, 30), opaque(255, 255, 255) }));
}

TEST(SourceImage, OtherFormatsDecodeToOneFrame)
{
    // One flat colour leaves no edges for a lossy format to blur, so a small tolerance on the
    // channels is enough.
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(QColor(0, 128, 255));
    for (const char* format : { "BMP", "JPEG", "WEBP", "TIFF" }) {
        const auto image = SourceImage::fromData(encoded(picture, format, 100));
        ASSERT_TRUE(image) << format;
        EXPECT_EQ(image->width, 8) << format;
        ASSERT_EQ(image->frames.size(), 1u) << format;
        EXPECT_FALSE(image->frames[0].delay) << format;
        const SourceColour c = image->frames[0].pixels[5];
        EXPECT_FALSE(c.transparent) << format;
        EXPECT_NEAR(c.green, 128, 3) << format;
        EXPECT_NEAR(c.blue, 255, 3) << format;
    }
}

// ---- Delays ----------------------------------------------------------------

struct DelayCase {
    double seconds;
    // Empty where the seconds must give no delay.
    std::optional<FrameDelay> delay;
};

class SourceImageDelay : public testing::TestWithParam<DelayCase> { };

TEST_P(SourceImageDelay, Table)
{
    EXPECT_EQ(SourceImage::frameDelay(GetParam().seconds), GetParam().delay) << GetParam().seconds;
}

// Half a millisecond rounds up: 0.0005 s is 0.5 ms and gives 1, 0.0025 s is 2.5 ms and gives 3
// rather than the even 2. What rounds to 0, such as 0.4 ms, is no delay. 1e300 is finite yet past
// every integer type, so a check for NaN and infinity alone would not do before converting it.
INSTANTIATE_TEST_SUITE_P(Seconds, SourceImageDelay,
    testing::Values(DelayCase { 0.07, FrameDelay::milliseconds(70) }, DelayCase { 0.0, std::nullopt },
        DelayCase { 0.0004, std::nullopt }, DelayCase { 0.0005, FrameDelay::milliseconds(1) },
        DelayCase { 0.0025, FrameDelay::milliseconds(3) }, DelayCase { -1.0, std::nullopt },
        DelayCase { 1.5, FrameDelay::milliseconds(1500) }, DelayCase { std::nan(""), std::nullopt },
        DelayCase { INFINITY, std::nullopt }, DelayCase { 1e300, std::nullopt }));

// The order is unclamped before clamped within an entry, and the GIF entry before the PNG one. A
// value that is present ends the search even when it is 0.
TEST(SourceImage, DelayPropertiesOrder)
{
    using Properties = SourceImage::FrameProperties;
    using Delays = Properties::Delays;
    // An unclamped 0 is used as it stands: no delay, although the clamped value says 0.1 s.
    EXPECT_EQ(SourceImage::frameDelay(Properties { Delays { 0.0, 0.1 }, std::nullopt }), std::nullopt);
    EXPECT_EQ(SourceImage::frameDelay(Properties { Delays { std::nullopt, 0.1 }, std::nullopt }),
        FrameDelay::milliseconds(100));
    // GIF before PNG; an empty GIF entry falls through to the PNG one.
    EXPECT_EQ(SourceImage::frameDelay(Properties { Delays { 0.02, std::nullopt }, Delays { 0.5, std::nullopt } }),
        FrameDelay::milliseconds(20));
    // Both fallbacks in one case: the GIF entry holds nothing, and the PNG entry has only its
    // clamped value.
    EXPECT_EQ(
        SourceImage::frameDelay(Properties { Delays {}, Delays { std::nullopt, 0.5 } }), FrameDelay::milliseconds(500));
    EXPECT_EQ(SourceImage::frameDelay(Properties {}), std::nullopt);
}

// ---- Animations ------------------------------------------------------------

TEST(SourceImage, AnimatedGIFFramesAndDelays)
{
    const std::array<std::array<uint8_t, 3>, 4> palette { { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 },
        { 0, 0, 255 } } };
    // Each frame lists palette indices, then its delay in hundredths of a second, so 10 becomes
    // 100 ms. The 7 of the last frame must not show up, since that frame is written without the
    // control block that would carry it.
    const auto bytes = samples::gif(
        2, 1, palette, { { { 1, 2 }, 10 }, { { 2, 3 }, 20 }, { { 3, 0 }, 0, true, 0 }, { { 1, 2 }, 7, false } });
    const auto image = SourceImage::fromData(bytes);
    ASSERT_TRUE(image) << image.error().message();
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 1);
    ASSERT_EQ(image->frames.size(), 4u);
    EXPECT_EQ(image->frames[0].pixels, (SourceColours { opaque(255, 0, 0), opaque(0, 255, 0) }));
    EXPECT_EQ(image->frames[0].delay, FrameDelay::milliseconds(100));
    EXPECT_EQ(image->frames[1].pixels, (SourceColours { opaque(0, 255, 0), opaque(0, 0, 255) }));
    EXPECT_EQ(image->frames[1].delay, FrameDelay::milliseconds(200));
    // Index 0 is transparent in the third frame; a delay of 0 is no delay.
    EXPECT_EQ(image->frames[2].pixels[0], opaque(0, 0, 255));
    EXPECT_EQ(image->frames[2].delay, std::nullopt);
    // A frame without a control block has no delay.
    EXPECT_EQ(image->frames[3].pixels, (SourceColours { opaque(255, 0, 0), opaque(0, 255, 0) }));
    EXPECT_EQ(image->frames[3].delay, std::nullopt);
}

TEST(SourceImage, GIFFramesOfPartOfTheScreenAreComposed)
{
    const std::array<std::array<uint8_t, 3>, 4> palette { { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 },
        { 0, 0, 255 } } };
    // One blue pixel at column 1, row 1, shown for 5 hundredths of a second.
    samples::GIFFrame corner { { 3 }, 5 };
    corner.x = 1;
    corner.y = 1;
    corner.width = corner.height = 1;
    const auto image = SourceImage::fromData(samples::gif(2, 2, palette, { { { 1, 1, 2, 2 }, 10 }, corner }));
    ASSERT_TRUE(image) << image.error().message();
    ASSERT_EQ(image->frames.size(), 2u);
    EXPECT_EQ(image->width, 2);
    // The corner replaces only pixel 1 × 2 + 1 = 3; the other three stay from the first frame.
    EXPECT_EQ(image->frames[1].pixels,
        (SourceColours { opaque(255, 0, 0), opaque(255, 0, 0), opaque(0, 255, 0), opaque(0, 0, 255) }));
    EXPECT_EQ(image->frames[1].delay, FrameDelay::milliseconds(50));
}

TEST(SourceImage, AnimatedPNGComposesFramesByBlendAndDispose)
{
    const RGBA red { 255, 0, 0, 255 }, blue { 0, 0, 255, 255 }, none { 0, 0, 0, 0 }, halfGreen { 0, 255, 0, 128 };
    // Each entry holds offset, size, pixels, the delay as numerator and denominator, then disposal
    // and blend. Disposal 0 keeps the canvas, 1 clears the frame's area, 2 restores what was there
    // before; blend 0 replaces pixels and 1 composites over them. A denominator of 0 counts as
    // 100.
    std::vector<samples::APNGFrame> frames {
        // 0: the whole canvas red, then its area is cleared.
        { 0, 0, 2, 2, { red, red, red, red }, 1, 10, 1, 0 },
        // 1: blue at the top left, over a cleared canvas; kept.
        { 0, 0, 1, 1, { blue }, 25, 1000, 0, 0 },
        // 2: half-transparent green over the whole canvas, composited; then the canvas goes back.
        { 0, 0, 2, 2, { halfGreen, halfGreen, none, none }, 0, 0, 2, 1 },
        // 3: a transparent pixel replacing the bottom right.
        { 1, 1, 1, 1, { none }, 3, 0, 0, 0 },
    };
    const auto image = SourceImage::fromData(samples::apng(2, 2, frames));
    ASSERT_TRUE(image) << image.error().message();
    ASSERT_EQ(image->frames.size(), 4u);
    const SourceColour r = opaque(255, 0, 0), b = opaque(0, 0, 255);
    // A frame is taken before its own disposal, so the red is still here and is gone only in the
    // next frame.
    EXPECT_EQ(image->frames[0].pixels, (SourceColours { r, r, r, r }));
    EXPECT_EQ(image->frames[0].delay, FrameDelay::milliseconds(100));
    EXPECT_EQ(image->frames[1].pixels, (SourceColours { b, clear, clear, clear }));
    EXPECT_EQ(image->frames[1].delay, FrameDelay::milliseconds(25));
    // Green at alpha 128 over blue: 0 + 255 × 127 / 255 = 127 blue, alpha 128 + 127.
    const auto& mixed = image->frames[2].pixels;
    EXPECT_EQ(mixed[0], opaque(0, 128, 127));
    // Over a clear pixel the green keeps alpha 128, and un-premultiplying brings its 128 back to
    // 255. Over blue the alpha reached 255, so there the 128 stayed.
    EXPECT_EQ(mixed[1], opaque(0, 255, 0));
    EXPECT_EQ(mixed[2], clear);
    EXPECT_EQ(image->frames[2].delay, std::nullopt); // 0 / 100 s
    // The green is gone and the blue is back because frame 2 restored the canvas that frame 1
    // left.
    EXPECT_EQ(image->frames[3].pixels, (SourceColours { b, clear, clear, clear }));
    EXPECT_EQ(image->frames[3].delay, FrameDelay::milliseconds(30)); // 3 / 100 s
}

TEST(SourceImage, AnimatedPNGDefaultImageOutsideTheAnimationIsLeftOut)
{
    const RGBA white { 255, 255, 255, 255 }, red { 255, 0, 0, 255 };
    // The default image is white and the one frame red, so the colour tells which of them was
    // read.
    const auto bytes = samples::apng(1, 1, { { 0, 0, 1, 1, { red }, 1, 2, 0, 0 } }, false, { white });
    const auto image = SourceImage::fromData(bytes);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->frames.size(), 1u);
    EXPECT_EQ(image->frames[0].pixels[0], opaque(255, 0, 0));
    EXPECT_EQ(image->frames[0].delay, FrameDelay::milliseconds(500));
}

TEST(SourceImage, BrokenAnimationReadsAsTheStillPicture)
{
    // A frame reaching past the canvas: the file is shown as its image data.
    const RGBA red { 255, 0, 0, 255 };
    // The second frame starts at 1 on a canvas 1 wide, so it ends at 2. One bad frame gives up the
    // whole animation: the valid first frame does not survive as an animated one, and its delay is
    // dropped.
    auto frames = std::vector<samples::APNGFrame> { { 0, 0, 1, 1, { red } }, { 1, 0, 1, 1, { red } } };
    const auto image = SourceImage::fromData(samples::apng(1, 1, frames));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->frames.size(), 1u);
    EXPECT_EQ(image->frames[0].pixels[0], opaque(255, 0, 0));
    EXPECT_FALSE(image->frames[0].delay);
}

// ---- Failures --------------------------------------------------------------

TEST(SourceImage, Failures)
{
    using Error = SourceImage::DecodeError;
    EXPECT_EQ(SourceImage::fromData({}).error(), Error::unreadable);
    const std::vector<uint8_t> text { 'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c' };
    EXPECT_EQ(SourceImage::fromData(text).error(), Error::unreadable);
    // A PNG cut off in its image data.
    auto cut = samples::png(4, 4, std::vector<RGBA>(16, RGBA { 1, 2, 3, 255 }));
    // The closing IEND chunk takes 12 bytes, so cutting 20 also removes the last 8 of the chunk
    // before it.
    cut.resize(cut.size() - 20);
    EXPECT_FALSE(SourceImage::fromData(cut));

    // An icon file whose second image is smaller.
    const auto big = samples::png(2, 2, std::vector<RGBA>(4, RGBA { 9, 9, 9, 255 }));
    const auto small = samples::png(1, 1, { RGBA { 9, 9, 9, 255 } });
    // Images of one file become frames of one picture and must share a size; two of 2 × 2 are
    // accepted below.
    EXPECT_EQ(SourceImage::fromData(samples::icon({ big, small }, { 2, 1 })).error(), Error::frameSize);
    const auto two = SourceImage::fromData(samples::icon({ big, big }, { 2, 2 }));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->frames.size(), 2u);
}

TEST(SourceImage, PicturesOverTheLimitsAreRefusedBeforeDecoding)
{
    // A header announcing 65536 × 65536 pixels with almost no data behind it.
    std::vector<uint8_t> huge(PixmoorPNG::signature.begin(), PixmoorPNG::signature.end());
    // 65536 × 65536 is 2^32, which wraps to 0 in 32 bits, so the pixel count has to be made in a
    // wider type before it meets a limit.
    PixmoorPNG::appendChunk("IHDR", samples::rgbaHeader(65536, 65536), huge);
    PixmoorPNG::appendChunk("IDAT", *PixmoorPNG::deflated(std::vector<uint8_t>(100, 0)), huge);
    PixmoorPNG::appendChunk("IEND", {}, huge);
    EXPECT_EQ(SourceImage::fromData(huge).error(), SourceImage::DecodeError::unreadable);

    // An animation of three 8192 × 8192 frames of a dot each, over a few
    // bytes of image data that cannot hold the canvas behind them.
    const RGBA red { 255, 0, 0, 255 };
    // Each frame is composed to the full canvas, whatever its own size: 8192 × 8192 is 67,108,864
    // pixels a frame, and three times that for the animation, from a file that stores three dots.
    std::vector<samples::APNGFrame> frames(3, samples::APNGFrame { 0, 0, 1, 1, { red } });
    EXPECT_EQ(
        SourceImage::fromData(samples::apng(8192, 8192, frames, false)).error(), SourceImage::DecodeError::unreadable);
}
