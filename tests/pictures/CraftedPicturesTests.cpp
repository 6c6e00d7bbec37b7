// Crafted picture files of up to 100 KiB that declare pictures of millions
// of pixels, chunks of gigabytes, or dozens of large frames that change a
// pixel each: each is refused (or read, where what is there is a picture) in
// bounded memory, whichever decoder its kind goes to. The memory is measured in a child process, so that nothing else
// the tests did counts; the time is bounded by what is checked before any
// decoder runs.
#include "pictures/ChildPeak.hpp"
#include "pictures/CraftedPictures.hpp"
#include "pictures/EncodedPicture.hpp"

#include "pictures/PictureCapacity.hpp"
#include "pictures/SourceImage.hpp"

#include <QFile>

#include <gtest/gtest.h>

using namespace pixmoor;

namespace {

const std::vector<crafted::Case>& craftedCases()
{
    static const std::vector<crafted::Case> all = [] {
        std::vector<crafted::Case> cases = crafted::files();
        // A lossless WebP of one colour, 8192 × 8192 in 2,630 bytes, as
        // ImageMagick writes it: libwebp decodes the whole picture at four
        // bytes a pixel, 256 MiB, before a row of it is converted.
        QFile flat(QStringLiteral(PIXMOOR_FIXTURES "/honest/solid-8192.webp"));
        const QByteArray bytes = flat.open(QIODevice::ReadOnly) ? flat.readAll() : QByteArray();
        cases.push_back({ "FlatWebP", { bytes.begin(), bytes.end() }, true, 320 });
        return cases;
    }();
    return all;
}

class CraftedPicture : public testing::TestWithParam<size_t> { };

constexpr uint64_t MiB = uint64_t(1) << 20;

} // namespace

TEST_P(CraftedPicture, IsReadCheaply)
{
    const crafted::Case& c = craftedCases()[GetParam()];
    EXPECT_LE(c.bytes.size(), 100 * 1024u);
    RecordProperty("bytes", std::to_string(c.bytes.size()));
    // Qt's image plugins are loaded before the fork, as in a running program.
    ASSERT_TRUE(SourceImage::fromData(samples::png(1, 1, { samples::RGBA { 1, 2, 3, 255 } })));
    const auto outcome = child::run([&] { return SourceImage::fromData(c.bytes).has_value() ? 1 : 0; });
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->exitCode, c.readable ? 1 : 0) << outcome->ended;
    // What it cost, for the record: the time is bounded only by the child's
    // ceiling of CPU time, which a busy machine does not bring nearer.
    RecordProperty("seconds", std::to_string(outcome->seconds));
    RecordProperty("growthKiB", std::to_string(outcome->growth / 1024));
    if (PIXMOOR_MEASURES_MEMORY) {
        EXPECT_LT(outcome->growth, c.mostMiB * MiB) << outcome->growth / MiB << " MiB";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, CraftedPicture, testing::Range<size_t>(0, craftedCases().size()),
    [](const testing::TestParamInfo<size_t>& info) { return craftedCases()[info.param].name; });

TEST(CraftedPictures, TheTextChunkFilesAreAsSmallAsReported)
{
    EXPECT_EQ(crafted::pngDeclaring("iTXt", 0x80000003u).size(), 44u);
    EXPECT_LT(crafted::apngDeclaring(4000000000u, 0x40000000u).size(), 160u);
}

TEST(CraftedPictures, HonestPicturesThatCompressWellStillRead)
{
    // A flat picture of 2.4 million pixels compresses to a few KiB, yet its
    // data holds every pixel: it reads, through each PNG path, as through Qt.
    QImage flat(2400, 1000, QImage::Format_RGB32);
    flat.fill(QColor(20, 200, 90));
    for (const auto format : { QImage::Format_RGB32, QImage::Format_Indexed8, QImage::Format_Mono }) {
        const auto bytes = samples::encoded(flat.convertToFormat(format), "PNG");
        const auto image = SourceImage::fromData(bytes);
        ASSERT_TRUE(image) << bytes.size();
        EXPECT_EQ(image->width, 2400);
        EXPECT_TRUE(*image == *SourceImage::fromDataThroughQt(bytes));
    }
    // A screen of 1448 × 1448 around one small image costs the image's data
    // only: it reads, as Qt shows it.
    const std::vector<std::array<uint8_t, 3>> palette { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } };
    samples::GIFFrame dot;
    dot.indices = { 1 };
    dot.width = dot.height = 1;
    const auto image = SourceImage::fromData(samples::gif(1448, 1448, palette, { dot }));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1448);
}

TEST(CraftedPictures, TheMeasureSeesWhatAPictureCosts)
{
    // The same measure on an honest JPEG of 8192 × 8192, whose colours alone
    // take 256 MiB (some of which may be memory the test process already
    // holds for large buffers): the bound above is not met by measuring nothing. (The
    // JPEG decoder runs on the thread that forked; Qt's conversions of large
    // pictures wait for threads of Qt's pool, which the child does not have.)
    QImage flat(8192, 8192, QImage::Format_RGB32);
    flat.fill(QColor(40, 90, 160));
    const auto bytes = samples::encoded(flat, "JPEG");
    const auto outcome = child::run([&] { return SourceImage::fromData(bytes).has_value() ? 1 : 0; });
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->exitCode, 1) << outcome->ended;
    if (PIXMOOR_MEASURES_MEMORY) {
        EXPECT_GT(outcome->growth, 128 * MiB) << outcome->growth / MiB << " MiB";
    }
}

TEST(CraftedPictures, AnAnimationAtTheFrameBudgetCostsWhatItHolds)
{
    // 65,536 frames of 256 × 256, each a pixel changed (the 2³² pixels the
    // decoder takes, in 1.5 MB): decoded holding the rows that differ, in
    // blocks shared with the frame before, within a larger file's bound.
    // Unoptimised under a sanitizer the 65,536 frames alone take minutes of
    // CPU time; the corpus's animation of 2,048 frames is decoded there.
    if (!PIXMOOR_MEASURES_MEMORY)
        GTEST_SKIP() << "time and memory are not measured under a sanitizer";
    const auto bytes = crafted::flatFramesGIF(256, 256, 65536);
    ASSERT_TRUE(SourceImage::fromData(samples::png(1, 1, { samples::RGBA { 1, 2, 3, 255 } })));
    const auto outcome = child::run([&] {
        const auto image = SourceImage::fromData(bytes);
        return image && image->frames.size() == 65536 && image->frames.back().pixels.size() == 256 * 256 ? 1 : 0;
    });
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->exitCode, 1) << outcome->ended;
    RecordProperty("bytes", std::to_string(bytes.size()));
    RecordProperty("seconds", std::to_string(outcome->seconds));
    RecordProperty("growthKiB", std::to_string(outcome->growth / 1024));
    if (PIXMOOR_MEASURES_MEMORY) {
        EXPECT_LT(outcome->growth, 256 * MiB) << outcome->growth / MiB << " MiB";
    }
}
