// Crafted picture files of a few hundred bytes that declare pictures of
// millions of pixels: each is refused, or read, quickly and in bounded memory,
// whichever decoder its kind goes to.
#include "pictures/CraftedPictures.hpp"
#include "pictures/EncodedPicture.hpp"

#include "formats/HostileFiles.hpp"
#include "pictures/SourceImage.hpp"

#include <gtest/gtest.h>

#include <chrono>

using namespace pixmoor;

namespace {

const std::vector<crafted::Case>& craftedCases()
{
    static const std::vector<crafted::Case> all = crafted::files();
    return all;
}

class CraftedPicture : public testing::TestWithParam<size_t> { };

} // namespace

TEST_P(CraftedPicture, IsReadCheaply)
{
    const crafted::Case& c = craftedCases()[GetParam()];
    EXPECT_LT(c.bytes.size(), 4096u);
    std::optional<bool> decoded;
    const auto start = std::chrono::steady_clock::now();
    const auto growth = hostile::residentGrowth([&] { decoded = SourceImage::fromData(c.bytes).has_value(); });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(decoded);
    if (!PIXMOOR_ADDRESS_SANITIZER) {
        EXPECT_LT(seconds, 1.0);
        if (growth) {
            EXPECT_LT(*growth, 64 * hostile::MiB) << *growth / hostile::MiB << " MiB";
        }
    }
    // Every one of them declares far more than its data holds.
    EXPECT_FALSE(*decoded);
}

TEST(CraftedPictures, HonestPicturesThatCompressWellStillRead)
{
    // A flat picture of 2.4 million pixels compresses to a few KiB, yet its
    // data holds every pixel: it reads, through each PNG path, as through Qt.
    QImage flat(2400, 1000, QImage::Format_RGB32);
    flat.fill(QColor(20, 200, 90));
    for (const auto format : { QImage::Format_RGB32, QImage::Format_Indexed8 }) {
        const auto bytes = samples::encoded(flat.convertToFormat(format), "PNG");
        const auto image = SourceImage::fromData(bytes);
        ASSERT_TRUE(image) << bytes.size();
        EXPECT_EQ(image->width, 2400);
        EXPECT_TRUE(*image == *SourceImage::fromDataThroughQt(bytes));
    }
    // Below the size every file may have, a screen of 1448 × 1448 over one
    // small frame reads, as Qt shows it.
    const auto gif = crafted::gif(1448, 1448);
    const auto image = SourceImage::fromData(gif);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1448);
}

INSTANTIATE_TEST_SUITE_P(Files, CraftedPicture, testing::Range<size_t>(0, crafted::files().size()),
    [](const testing::TestParamInfo<size_t>& info) { return craftedCases()[info.param].name; });
