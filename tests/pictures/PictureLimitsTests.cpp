// The limits picture import holds pictures to, said as limits, and the bounds
// on what a file's data can hold for the formats whose headers alone cannot
// be trusted: a GIF's logical screen, a run-length coded BMP, an
// arithmetic-coded JPEG, and the formats left out of the import. Beside them
// the large pictures honest programs make (a camera's JPEG, a screen
// recorder's GIF, pictures at the frame limit), made here rather than
// stored, which import whole.
#include "pictures/ChildPeak.hpp"
#include "pictures/CraftedPictures.hpp"
#include "pictures/EncodedPicture.hpp"
#include "pictures/PictureSamples.hpp"

#include "pictures/ImageImport.hpp"
#include "pictures/PictureCapacity.hpp"
#include "pictures/SourceImage.hpp"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using namespace pixmoor;

namespace {

using Bytes = std::vector<uint8_t>;
using DecodeError = SourceImage::DecodeError;
using DecodeFailure = SourceImage::DecodeFailure;

constexpr uint64_t oneMiB = uint64_t(1) << 20;

const std::vector<std::array<uint8_t, 3>> fourColours { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } };

// A GIF of `frames` images of 1 × 1 on a screen of width × height.
Bytes dots(uint16_t width, uint16_t height, size_t frames)
{
    samples::GIFFrame dot;
    dot.indices = { 1 };
    dot.width = dot.height = 1;
    dot.withControl = false;
    return samples::gif(width, height, fourColours, std::vector<samples::GIFFrame>(frames, dot));
}

} // namespace

TEST(PictureLimits, APictureOverTheFrameLimitIsRefusedNamingTheLimit)
{
    // Every row of it is there: the file is honest, the picture too large.
    for (const auto& [width, height] : { std::pair { 20000u, 20000u }, std::pair { 16384u, 16385u } }) {
        const auto picture = SourceImage::fromData(crafted::blackPNG(width, height));
        ASSERT_FALSE(picture) << width << " × " << height;
        EXPECT_EQ(picture.error(), DecodeError::tooLarge);
        EXPECT_EQ(picture.error().message(),
            "The picture is " + std::to_string(width) + " × " + std::to_string(height)
                + " pixels; Pixmoor imports pictures of up to 16384 × 16384 pixels.");
    }
}

TEST(PictureLimits, FailuresAreSaidAsTheirLimits)
{
    const std::vector<std::pair<DecodeFailure, std::string>> cases {
        { DecodeFailure(DecodeError::unreadable), "The file is not a picture Pixmoor can read." },
        { DecodeFailure(DecodeError::frameSize), "The picture's frames are different sizes." },
        { DecodeFailure(DecodeError::tooManyFrames, 1, 1, 65537),
            "The picture has 65537 frames; Pixmoor imports pictures of up to 65536 frames." },
        // Refused before decoding, from the memory that was free: nothing ran out.
        { [] {
             DecodeFailure ahead(DecodeError::outOfMemory, 16384, 16384, 1);
             ahead.freeMemory = (uint64_t(1) << 30) + (uint64_t(1) << 27);
             return ahead;
         }(),
            "Decoding the picture of 16384 × 16384 pixels needs 3 GiB of memory; 1.1 GiB is free. Close other "
            "documents or programs, then try again." },
        { DecodeFailure(DecodeError::tooMuchTogether, 2048, 2048, 65536),
            "The picture has 65536 frames of 2048 × 2048 pixels; Pixmoor imports pictures whose frames together "
            "have up to 4294967296 pixels and hold up to 4 GiB." },
        { DecodeFailure(DecodeError::outOfMemory),
            "Memory ran out while decoding the picture. Close other documents or programs, then try again." },
    };
    for (const auto& [failure, text] : cases)
        EXPECT_EQ(failure.message(), text);
}

TEST(PictureLimits, AnimationsAreHeldToTheFrameCountAndAFixedBudget)
{
    // One frame more than the limit, each a dot on a screen of a dot.
    const auto many = SourceImage::fromData(dots(1, 1, size_t(SourceImage::maxFrames) + 1));
    ASSERT_FALSE(many);
    EXPECT_EQ(many.error(), DecodeError::tooManyFrames);
    EXPECT_EQ(many.error().frames, SourceImage::maxFrames + 1);

    // As many frames as allowed, each the whole screen of 2048 × 2048: a
    // terabyte of frames from 2 MB of file is refused before any is decoded,
    // whatever memory the machine has free.
    ASSERT_TRUE(SourceImage::fromData(samples::png(1, 1, { samples::RGBA { 1, 2, 3, 255 } })));
    const Bytes file = dots(2048, 2048, size_t(SourceImage::maxFrames));
    const auto outcome = child::run([&] {
        const auto picture = SourceImage::fromData(file);
        return !picture && picture.error() == DecodeError::tooMuchTogether ? 1 : 0;
    });
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->exitCode, 1) << outcome->ended;
    if (PIXMOOR_MEASURES_MEMORY) {
        EXPECT_LT(outcome->growth, 64 * oneMiB) << outcome->growth / oneMiB << " MiB";
    }
}

struct BoundCase {
    const char* name;
    std::function<Bytes()> file;
    bool readable;
};

class PictureBound : public testing::TestWithParam<BoundCase> { };

TEST_P(PictureBound, HoldsTheDataToWhatItDeclares)
{
    const Bytes file = GetParam().file();
    EXPECT_EQ(PictureCapacity::dataCanHold(file), GetParam().readable);
    const auto picture = SourceImage::fromData(file);
    EXPECT_EQ(picture.has_value(), GetParam().readable);
    if (!picture) {
        EXPECT_EQ(picture.error(), DecodeError::unreadable);
    }
}

namespace {

// Runs of 255 pixels and the end of each line, then the end of the picture.
Bytes runs(int width, int height, uint8_t index)
{
    Bytes codes;
    for (int y = 0; y < height; ++y) {
        for (int left = width; left > 0; left -= 255)
            codes.insert(codes.end(), { uint8_t(std::min(left, 255)), index });
        codes.insert(codes.end(), { 0, 0 });
    }
    codes.insert(codes.end(), { 0, 1 });
    return codes;
}

// A GIF screen of width × height under images of width × imageHeight, one
// below the other, every pixel of them given.
Bytes tiled(int width, int height, int imageHeight)
{
    std::vector<samples::GIFFrame> frames;
    for (int y = 0; y < height; y += imageHeight) {
        samples::GIFFrame frame;
        frame.y = y;
        frame.width = width;
        frame.height = std::min(imageHeight, height - y);
        frame.indices.assign(size_t(frame.width) * size_t(frame.height), 2);
        frames.push_back(std::move(frame));
    }
    return samples::gif(width, height, fourColours, frames);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Files, PictureBound,
    testing::Values(
        // A run-length BMP's codes must cover its pixels, beyond 2048 × 2048.
        BoundCase { "RunLengthBMPEndedAtOnce",
            [] {
                return crafted::rleBMP(4096, 4096, { 0, 1 });
            },
            false },
        BoundCase { "RunLengthBMPOfJumps", [] { return crafted::rleBMP(4096, 4096, crafted::jumps(40)); }, false },
        BoundCase { "RunLengthBMPOfRuns", [] { return crafted::rleBMP(4096, 2100, runs(4096, 2100, 1)); }, true },
        BoundCase { "SmallRunLengthBMPEndedAtOnce",
            [] {
                return crafted::rleBMP(64, 64, { 0, 1 });
            },
            true },
        // Arithmetic coding has no bound; Huffman coding does.
        BoundCase { "ArithmeticJPEG", [] { return crafted::arithmeticJPEG(16, 16); }, false },
        BoundCase { "HuffmanJPEG", [] { return crafted::jpeg(16, 16); }, true }),
    [](const testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

TEST(PictureBounds, AGIFScreenIsHeldToItsImages)
{
    // Beyond a screen of 2048 × 2048 the screen is narrowed to what its
    // images cover from its top-left corner; images scattered over more are
    // refused naming the limit.
    auto dotAt = [](uint16_t width, uint16_t height, int x, int y) {
        samples::GIFFrame dot;
        dot.indices = { 1 };
        dot.x = x;
        dot.y = y;
        dot.width = dot.height = 1;
        return samples::gif(width, height, fourColours, { dot });
    };
    struct ScreenCase {
        const char* name;
        Bytes file;
        int64_t width = 0, height = 0; // as imported; 0 for a refusal
        // The screen and the images a refusal names.
        std::string screen = "8192 × 8192", images = "1 pixel";
    };
    for (const ScreenCase& c : std::vector<ScreenCase> {
             { "AtTheFloor", crafted::gif(2048, 2048, 1, 1), 2048, 2048 },
             { "UnderImages", tiled(2100, 2100, 1050), 2100, 2100 },
             { "JustOverTheFloor", crafted::gif(2049, 2048, 1, 1), 1, 1 },
             { "OverADot", crafted::gif(8192, 8192, 1, 1), 1, 1 },
             { "OverADotWithinTheFloor", dotAt(8192, 8192, 2000, 1000), 2001, 1001 },
             { "OverADotInARow", dotAt(8192, 8192, 8000, 10), 8001, 11 },
             { "OverAFarDot", dotAt(8192, 8192, 8000, 8000), 0, 0 },
             // A side declared 0 is as wide as the first image reaches.
             { "OfNoWidthOverADotInARow", dotAt(0, 255, 65000, 0), 65001, 1 },
             { "OfNoHeightOverADotInAColumn", dotAt(255, 0, 0, 65000), 1, 65001 },
             { "OfNoWidthOverDamagedData", crafted::damagedGIF(crafted::gif(0, 255, 16384, 127, 16384, 0)), 0, 0,
                 "32768 × 255", "0 pixels" },
         }) {
        const auto picture = SourceImage::fromData(c.file);
        ASSERT_EQ(picture.has_value(), c.width > 0) << c.name;
        if (picture) {
            EXPECT_EQ(picture->width, c.width) << c.name;
            EXPECT_EQ(picture->height, c.height) << c.name;
        } else {
            EXPECT_EQ(picture.error().message(),
                "The picture's screen of " + c.screen + " pixels is larger than its images, " + c.images
                    + " in all: Pixmoor imports a screen larger than its images of up to 2048 × 2048 pixels.")
                << c.name;
        }
    }
    // A small picture on a large screen, as some programs write it, imports
    // as the picture, its colours where they were.
    samples::GIFFrame small;
    small.x = 10;
    small.y = 20;
    small.width = 64;
    small.height = 48;
    small.indices.assign(64 * 48, 1);
    const auto picture = SourceImage::fromData(samples::gif(3000, 3000, fourColours, { small }));
    ASSERT_TRUE(picture) << picture.error().message();
    EXPECT_EQ(picture->width, 74);
    EXPECT_EQ(picture->height, 68);
    EXPECT_EQ(picture->frames[0].pixels.back(), (SourceColour { 255, 0, 0, false }));
}

TEST(PictureBounds, RunLengthBMPsReadAsTheirCodesDraw)
{
    // Two lines of 300 pixels (runs of 255 and 45), the upper in black: the
    // lines are stored from the bottom up.
    Bytes codes { 255, 1, 45, 1, 0, 0, 255, 0, 45, 0, 0, 0, 0, 1 };
    const auto picture = SourceImage::fromData(crafted::rleBMP(300, 2, codes));
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 300);
    ASSERT_EQ(picture->frames.size(), 1u);
    const SourceColour orange { 0xF0, 0x40, 0x20, false }, black { 0, 0, 0, false };
    EXPECT_EQ(picture->frames[0].pixels.front(), black);
    EXPECT_EQ(picture->frames[0].pixels[299], black);
    EXPECT_EQ(picture->frames[0].pixels[300], orange);
    EXPECT_EQ(picture->frames[0].pixels.back(), orange);
}

TEST(PictureBounds, FormatsLeftOutOfTheImportAreNotRead)
{
    for (const char* format : { "svg", "svgz", "mng" })
        EXPECT_EQ(std::ranges::count(SourceImage::importedFormats(), std::string(format)), 0) << format;
    const std::vector<std::pair<const char*, Bytes>> files {
        { "SVG", crafted::svg(16, 16) },
        { "SVGZ", crafted::svgz(16, 16) },
        { "MNG", crafted::mng(16, 16) },
    };
    for (const auto& [name, bytes] : files) {
        const auto picture = SourceImage::fromData(bytes);
        ASSERT_FALSE(picture) << name;
        EXPECT_EQ(picture.error(), DecodeError::unreadable) << name;
    }
}

namespace {

struct LargeCase {
    const char* name;
    int64_t width, height;
    size_t frames;
    std::function<Bytes()> file;
};

// A picture as a camera gives it: colours everywhere, here in bands.
QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QPainter painter(&image);
    for (int band = 0; band < 16; ++band)
        painter.fillRect(0, band * height / 16, width, height / 32, QColor(band * 16, 255 - band * 16, 128));
    return image;
}

const std::vector<std::array<uint8_t, 3>> greens { { 0, 0, 0 }, { 0, 200, 0 }, { 0, 100, 0 }, { 0, 50, 0 } };

// A flat GIF of width × height, LZW-compressed as GIF writers do.
Bytes flatGIF(int width, int height)
{
    samples::GIFFrame frame;
    frame.indices.assign(size_t(width) * size_t(height), 1);
    frame.compressed = true;
    return samples::gif(width, height, greens, { frame });
}

// An animated PNG of `frames` black frames of width × height at one bit a
// pixel (grey), or in RGBA, every row there.
Bytes blackAPNG(uint32_t width, uint32_t height, uint32_t frames, bool oneBit)
{
    Bytes out(PixmoorPNG::signature.begin(), PixmoorPNG::signature.end());
    PixmoorPNG::appendChunk("IHDR", crafted::header(width, height, oneBit ? 1 : 8, oneBit ? 0 : 6), out);
    PixmoorPNG::appendChunk("acTL", crafted::uint32s({ frames, 0 }), out);
    const uint64_t rowBytes = oneBit ? (uint64_t(width) + 7) / 8 : uint64_t(width) * 4;
    Bytes stream = crafted::zeros((rowBytes + 1) * height);
    if (!oneBit) {
        // Opaque black: every alpha 255, the rows unfiltered.
        std::vector<uint8_t> row(size_t(rowBytes + 1), 0);
        for (size_t x = 0; x < width; ++x)
            row[1 + 4 * x + 3] = 255;
        std::vector<uint8_t> raw;
        raw.reserve(row.size() * height);
        for (uint32_t y = 0; y < height; ++y)
            raw.insert(raw.end(), row.begin(), row.end());
        stream = *PixmoorPNG::deflated(raw);
    }
    uint32_t sequence = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        Bytes control = crafted::uint32s({ sequence++, width, height, 0, 0, 0x0001000A, 0 });
        control.resize(26);
        PixmoorPNG::appendChunk("fcTL", control, out);
        if (i == 0) {
            PixmoorPNG::appendChunk("IDAT", stream, out);
            continue;
        }
        Bytes data = crafted::uint32s({ sequence++ });
        data.insert(data.end(), stream.begin(), stream.end());
        PixmoorPNG::appendChunk("fdAT", data, out);
    }
    PixmoorPNG::appendChunk("IEND", {}, out);
    return out;
}

// A screen recording: a first frame of the whole screen, then a cursor of
// 32 × 32 moving over it, each frame only the cursor's rectangle.
Bytes recording(int width, int height, size_t frames)
{
    std::vector<samples::GIFFrame> list(1);
    list[0].indices.resize(size_t(width) * size_t(height));
    for (size_t i = 0; i < list[0].indices.size(); ++i)
        list[0].indices[i] = uint8_t((i / size_t(width)) / 64 % 3);
    list[0].delayHundredths = 4;
    for (size_t f = 1; f < frames; ++f) {
        samples::GIFFrame cursor;
        cursor.x = int(f * 24) % (width - 32);
        cursor.y = int(f * 13) % (height - 32);
        cursor.width = cursor.height = 32;
        cursor.indices.assign(32 * 32, 3);
        cursor.delayHundredths = 4;
        list.push_back(std::move(cursor));
    }
    return samples::gif(width, height, fourColours, list);
}

} // namespace

class LargeHonestPicture : public testing::TestWithParam<LargeCase> { };

TEST_P(LargeHonestPicture, Imports)
{
    const LargeCase& c = GetParam();
    const Bytes file = c.file();
    const auto picture = SourceImage::fromData(file);
    ASSERT_TRUE(picture) << picture.error().message();
    EXPECT_EQ(picture->width, c.width);
    EXPECT_EQ(picture->height, c.height);
    ASSERT_EQ(picture->frames.size(), c.frames);
    for (const SourceImage::Frame& frame : picture->frames)
        ASSERT_EQ(int64_t(frame.pixels.size()), c.width * c.height);
    // And on into a document, as the import sheet takes it.
    const auto imported = ImageImport(CanvasFormat(TargetMode::spectrum, 256, 192, true)).result(*picture);
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->document.width(), 256);
}

INSTANTIATE_TEST_SUITE_P(Files, LargeHonestPicture,
    testing::Values(LargeCase { "JPEGOf10000By8000", 10000, 8000, 1,
                        [] { return samples::encoded(photo(10000, 8000), "JPEG", 90); } },
        LargeCase {
            "JPEGOf12000By9000", 12000, 9000, 1, [] { return samples::encoded(photo(12000, 9000), "JPEG", 90); } },
        LargeCase { "PNGOf8192By8193", 8192, 8193, 1, [] { return samples::encoded(photo(8192, 8193), "PNG"); } },
        LargeCase { "GIFOf65FramesOf1920By1080", 1920, 1080, 65, [] { return recording(1920, 1080, 65); } },
        // At the frame limit and past Qt's default allocation limit (128 MiB,
        // a frame of 5,792 × 5,792).
        LargeCase { "GIFOf16384By16384", 16384, 16384, 1, [] { return flatGIF(16384, 16384); } },
        LargeCase { "GIFOf16383By16383", 16383, 16383, 1, [] { return flatGIF(16383, 16383); } },
        LargeCase { "GIFOf16384By8192", 16384, 8192, 1, [] { return flatGIF(16384, 8192); } },
        LargeCase { "PNGOfOneBitOf16384By16384", 16384, 16384, 1,
            [] { return crafted::blackPNG(16384, 16384); } },
        LargeCase { "AnimatedPNGOfTwoFramesOf5800By5800", 5800, 5800, 2,
            [] { return blackAPNG(5800, 5800, 2, false); } },
        LargeCase { "AnimatedPNGOfOneBitOf16384By16384", 16384, 16384, 1,
            [] { return blackAPNG(16384, 16384, 1, true); } }),
    [](const testing::TestParamInfo<LargeCase>& info) { return std::string(info.param.name); });

TEST(LargeHonestPictures, AJPEGTakesFourBytesAPixelAndLittleMore)
{
    // The colours take four bytes a pixel; the decoder works row by row.
    const Bytes file = samples::encoded(photo(12000, 9000), "JPEG", 90);
    ASSERT_TRUE(SourceImage::fromData(samples::png(1, 1, { samples::RGBA { 1, 2, 3, 255 } })));
    const auto outcome = child::run([&] { return SourceImage::fromData(file).has_value() ? 1 : 0; });
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->exitCode, 1) << outcome->ended;
    if (PIXMOOR_MEASURES_MEMORY) {
        const uint64_t colours = uint64_t(12000) * 9000 * sizeof(SourceColour);
        EXPECT_LT(outcome->growth, colours + 64 * oneMiB) << outcome->growth / oneMiB << " MiB";
    }
}
