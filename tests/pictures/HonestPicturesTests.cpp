// Pictures users make with ImageMagick and PIL that compress extremely well
// (flat pictures, animations that change a little each frame, a blank page
// as Group 4 TIFF, a lossless WebP), some at the sizes that are their point
// (4096 × 4096, the largest frame of 8192 × 8192, over the 5,792 × 5,792 that
// Qt's default allocation limit allows): each imports, with its frames and
// colours. Beside them, the bounds each format's data is held to, at their
// edges: one byte of data less than a picture needs is refused, as much as it
// needs is read.
#include "pictures/CraftedPictures.hpp"
#include "pictures/PictureSamples.hpp"

#include "formats/png/PixmoorPNGChunks.hpp"
#include "pictures/GIFTiming.hpp"
#include "pictures/PictureCapacity.hpp"
#include "pictures/PngPicture.hpp"
#include "pictures/SourceImage.hpp"

#include <QFile>
#include <QImageReader>

#include <gtest/gtest.h>

using namespace pixmoor;

namespace {

std::vector<uint8_t> honestFile(const std::string& name)
{
    QFile file(QString::fromStdString(std::string(PIXMOOR_FIXTURES) + "/honest/" + name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return { bytes.begin(), bytes.end() };
}

struct Probe {
    size_t frame;
    int64_t x, y;
    SourceColour colour;
};

struct HonestCase {
    const char* file;
    int64_t width, height;
    size_t frames;
    std::optional<FrameDelay> delay; // of every frame
    std::vector<Probe> probes;
};

constexpr SourceColour rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return { r, g, b, false };
}

const SourceColour white = rgb(255, 255, 255), black = rgb(0, 0, 0);

std::vector<Probe> squares(size_t frames, int64_t dx, int64_t dy, int64_t inset, SourceColour square, SourceColour ground)
{
    std::vector<Probe> probes;
    for (size_t i = 0; i < frames; ++i)
        probes.push_back({ i, int64_t(i) * dx + inset, int64_t(i) * dy + inset, square });
    // Where the first square was, the last frame shows the ground again.
    probes.push_back({ frames - 1, inset, inset, ground });
    return probes;
}

const std::vector<HonestCase>& honestCases()
{
    static const std::vector<HonestCase> cases {
        { "red-4096.png", 4096, 4096, 1, {}, { { 0, 0, 0, rgb(255, 0, 0) }, { 0, 4095, 4095, rgb(255, 0, 0) } } },
        { "red-4096-interlaced.png", 4096, 4096, 1, {}, { { 0, 4095, 1, rgb(255, 0, 0) } } },
        { "black-4096.png", 4096, 4096, 1, {}, { { 0, 2000, 3000, black } } },
        // ImageMagick writes gamma and chromaticities: #1e90ff comes out as
        // Qt converts it from them.
        { "blue-3000.png", 3000, 3000, 1, {}, { { 0, 2999, 0, rgb(0x18, 0x91, 0xff) } } },
        { "black-2048.png", 2048, 2048, 1, {}, { { 0, 2047, 2047, black } } },
        { "p-8192.png", 8192, 8192, 1, {}, { { 0, 8191, 8191, black } } },
        { "square-60.gif", 1024, 768, 60, FrameDelay::milliseconds(40), squares(60, 16, 12, 3, rgb(255, 0, 0), white) },
        { "square-40.png", 800, 600, 40, FrameDelay::milliseconds(50),
            squares(40, 15, 10, 5, rgb(200, 30, 30), rgb(240, 240, 240)) },
        { "a4-group4.tif", 2480, 3508, 1, {}, { { 0, 1240, 1754, white } } },
        { "diagonal-6000.gif", 6000, 6000, 1, {}, { { 0, 5999, 0, white }, { 0, 0, 5999, white } } },
        { "solid-lossless.webp", 4096, 4096, 1, {}, { { 0, 100, 4000, rgb(0x30, 0xa0, 0x50) } } },
        { "solid-6000.webp", 6000, 6000, 1, {}, { { 0, 5999, 5999, rgb(0x80, 0x40, 0xc0) } } },
    };
    return cases;
}

class HonestPicture : public testing::TestWithParam<size_t> { };

} // namespace

TEST_P(HonestPicture, Imports)
{
    const HonestCase& c = honestCases()[GetParam()];
    const auto bytes = honestFile(c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    EXPECT_LT(bytes.size(), 64u * 1024) << "a fixture of a few KiB";
    EXPECT_TRUE(PictureCapacity::dataCanHold(bytes));
    const auto image = SourceImage::fromData(bytes);
    ASSERT_TRUE(image) << c.file;
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    ASSERT_EQ(image->frames.size(), c.frames);
    for (const SourceImage::Frame& frame : image->frames) {
        ASSERT_EQ(int64_t(frame.pixels.size()), c.width * c.height);
        EXPECT_EQ(frame.delay, c.delay);
    }
    for (const Probe& probe : c.probes)
        EXPECT_EQ(image->frames[probe.frame].pixels[size_t(probe.y * c.width + probe.x)], probe.colour)
            << "frame " << probe.frame << " at " << probe.x << ", " << probe.y;
    if (std::string_view(c.file) == "diagonal-6000.gif") {
        // The line is there, however ImageMagick smoothed it.
        EXPECT_NE(image->frames[0].pixels[size_t(3000 * c.width + 3000)], white);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HonestPicture, testing::Range<size_t>(0, honestCases().size()),
    [](const testing::TestParamInfo<size_t>& info) {
        std::string name = honestCases()[info.param].file;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// ---- The bounds at their edges ------------------------------------------------

TEST(PictureCapacity, FilteredRowsOfPNG)
{
    struct Case {
        uint64_t width, height;
        unsigned bits;
        bool interlaced;
        uint64_t bytes;
    };
    for (const Case& c : std::vector<Case> {
             { 1, 1, 1, false, 2 },
             { 9, 2, 1, false, 6 }, // two bytes of bits a row, a filter byte each
             { 8, 8, 8, false, 72 },
             // The seven passes: 1, 1, 2 × 1, 2 × 2, 4 × 2, 4 × 4, 8 × 4 pixels, a filter byte a row.
             { 8, 8, 8, true, 2 + 2 + 3 + 6 + 10 + 20 + 36 },
             { 1, 1, 8, true, 2 }, // one pass has the pixel
             { 3000, 3000, 1, false, 3000 * 376 },
             { 8192, 8192, 64, false, 8192 * (1 + 8192 * 8) },
             { 0xFFFFFFFF, 0xFFFFFFFF, 64, false, UINT64_MAX }, // past 64 bits
         })
        EXPECT_EQ(PngPicture::filteredBytes(c.width, c.height, c.bits, c.interlaced), c.bytes)
            << c.width << " × " << c.height << " at " << c.bits << (c.interlaced ? " interlaced" : "");
}

TEST(PictureCapacity, PNGImageDataHeldToDeflatesBound)
{
    // A grey picture of one row: 1 + width bytes filtered, over a zlib stream
    // of `stream` bytes that may hold (stream + 1) × 1032.
    const uint64_t stream = crafted::zeros(4).size();
    const uint32_t widest = uint32_t((stream + 1) * 1032 - 1);
    EXPECT_TRUE(PictureCapacity::dataCanHold(crafted::png(widest, 1, 8, 0, {})));
    EXPECT_FALSE(PictureCapacity::dataCanHold(crafted::png(widest + 1, 1, 8, 0, {})));
    // At one bit a pixel the same data holds eight times the pixels.
    EXPECT_TRUE(PictureCapacity::dataCanHold(crafted::png(widest * 8, 1, 1, 0, {})));
    EXPECT_FALSE(PictureCapacity::dataCanHold(crafted::png(widest * 8 + 1, 1, 1, 0, {})));
}

TEST(PictureCapacity, EachAnimationFrameHeldToItsOwnRectangle)
{
    // PIL's animation stores each frame as the rectangle that changed: made
    // to declare the whole canvas over the same data, that frame cannot hold
    // it, and the file is refused before any frame is decoded.
    const auto honest = honestFile("square-40.png");
    const auto chunks = PngPicture::chunks(honest);
    ASSERT_TRUE(chunks);
    std::vector<uint8_t> widened(PixmoorPNG::signature.begin(), PixmoorPNG::signature.end());
    int controls = 0;
    for (const PngPicture::Chunk& chunk : *chunks) {
        std::vector<uint8_t> body(chunk.body.begin(), chunk.body.end());
        if (chunk.is("fcTL") && ++controls == 2) {
            ASSERT_LT(PixmoorPNG::readUInt32(body.data() + 4), 800u);
            const auto whole = crafted::uint32s({ 800, 600, 0, 0 });
            std::copy(whole.begin(), whole.end(), body.begin() + 4);
        }
        PixmoorPNG::appendChunk(chunk.name(), body, widened);
    }
    EXPECT_TRUE(PictureCapacity::dataCanHold(honest));
    EXPECT_FALSE(PictureCapacity::dataCanHold(widened));
    EXPECT_FALSE(SourceImage::fromData(widened));
}

TEST(PictureCapacity, MostPixelsOfLZWCodes)
{
    // Codes of 3 bits at a minimum code size of 2; the k-th decodes at most k + 1 pixels.
    EXPECT_EQ(GIFTiming::mostPixels(0, 2), 0u);
    EXPECT_EQ(GIFTiming::mostPixels(3, 2), 2u + 3 + 4 + 5 + 6 + 7 + 8 + 9);
    EXPECT_EQ(GIFTiming::mostPixels(1, 7), 2u);
    // Past 4095 codes every code adds 4096 at most: 12-bit codes here.
    const uint64_t rising = 4095u * 4098u / 2;
    EXPECT_EQ(GIFTiming::mostPixels(3 * 4096 / 2, 11), rising + 4096);
}

TEST(PictureCapacity, GIFImageHeldToItsOwnRectangle)
{
    // Pixels written one literal code each hold exactly their rectangle; the
    // same data under a rectangle it cannot fill is refused.
    const std::vector<std::array<uint8_t, 3>> palette { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } };
    samples::GIFFrame frame;
    frame.indices.assign(64 * 64, 1);
    EXPECT_TRUE(PictureCapacity::dataCanHold(samples::gif(64, 64, palette, { frame })));
    EXPECT_FALSE(PictureCapacity::dataCanHold(crafted::gif(4096, 4096)));
    EXPECT_FALSE(SourceImage::fromData(crafted::gif(4096, 4096)));
}

TEST(PictureCapacity, QtsReadersAreAllowedAFrameAtTheLimits)
{
    // The widest pixel any of Qt's readers makes is 16 bytes (a TIFF of
    // 32-bit floating-point samples): a frame of maxFramePixels of them is
    // within the limit Qt's readers are held to once pictures are read.
    ASSERT_TRUE(SourceImage::fromData(honestFile("black-2048.png")));
    const int limit = QImageReader::allocationLimit();
    EXPECT_TRUE(limit == 0 || int64_t(limit) * (int64_t(1) << 20) >= SourceImage::maxFramePixels * 16) << limit;
}
