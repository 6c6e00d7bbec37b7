// Crafted files of a few KiB that declare, or inflate to, gigabytes: each is
// refused (or opened) by the project reader with the limits the editor uses,
// in bounded memory.
#include "formats/HostileFiles.hpp"
#include "formats/Project.hpp"
#include "formats/ZipArchive.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <variant>

using namespace pixmoor;

namespace {

constexpr bool measuresMemory = PIXMOOR_MEASURES_MEMORY;

// What each program may use above where it stood, for a file of a few KiB.
constexpr uint64_t memoryBound = 64 * hostile::MiB;

const std::vector<hostile::Case>& cases()
{
    static const std::vector<hostile::Case> all = hostile::craftedFiles();
    return all;
}

std::string nameOf(const testing::TestParamInfo<size_t>& info)
{
    return hostile::craftedNames[info.param];
}

} // namespace

TEST(HostileFiles, AreSmallAndStandForHugeOnes)
{
    // The zero stream is a real zlib stream of that many zeros.
    const hostile::Bytes stream = hostile::zeroStream(100000);
    std::vector<uint8_t> out(100001, 1);
    uLongf length = uLongf(out.size());
    ASSERT_EQ(uncompress(out.data(), &length, stream.data(), uLong(stream.size())), Z_OK);
    EXPECT_EQ(length, 100000u);
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 100000, [](uint8_t b) { return b == 0; }));

    ASSERT_EQ(cases().size(), hostile::craftedCount);
    for (size_t i = 0; i < cases().size(); ++i)
        EXPECT_EQ(cases()[i].name, hostile::craftedNames[i]);
    for (const auto& c : cases())
        EXPECT_LT(c.bytes.size(), (c.name.ends_with("PNG") ? 8 * hostile::MiB : 2 * hostile::MiB)) << c.name;

    // The zero tail is a real entry of the PNG and that many zeros, its CRC
    // right.
    const hostile::Bytes png = hostile::smallDocumentPNG();
    const hostile::Bytes tailed = hostile::pngWithZeroTail(png, 4 * hostile::MiB);
    MemorySource source(tailed);
    auto archive = ZipReader::open(source);
    ASSERT_TRUE(archive);
    hostile::Bytes expected = png;
    expected.resize(png.size() + 4 * hostile::MiB, 0);
    EXPECT_EQ(archive->read("screens/a.png", UINT64_MAX), expected);

    // The repeated document is a valid one of 256 MiB as the reader counts it.
    const auto once = Project::decoded(hostile::repeatedEntries(1), "");
    ASSERT_TRUE(once);
    EXPECT_GT(PixmoorPNG::documentBytes(once->parts()[0].document), 256 * hostile::MiB);
}

class HostileFile : public testing::TestWithParam<size_t> { };

TEST_P(HostileFile, IsRefusedInBoundedMemory)
{
    // As the editor reads it (the whole project), and as the preview and the
    // thumbnailer read it (the first part's first asset or frame).
    const hostile::Case& c = cases()[GetParam()];
    std::optional<bool> editor, preview, thumbnail;
    const auto growth = hostile::residentGrowth([&] {
        editor = Project::decoded(c.bytes, "Crafted").has_value();
        preview = Project::decodedFirstPart(c.bytes, PixmoorPNG::Extent::firstAsset).has_value();
        thumbnail = Project::decodedFirstPart(c.bytes, PixmoorPNG::Extent::firstFrame).has_value();
    });
    // Their time is bounded by construction (nothing past what the file
    // holds is inflated or parsed); hostile_files_bench has the figures.
    EXPECT_EQ(editor, c.opens);
    EXPECT_EQ(preview, c.shown);
    EXPECT_EQ(thumbnail, c.shown);
    if (measuresMemory && growth) {
        EXPECT_LT(*growth, memoryBound) << *growth / hostile::MiB << " MiB";
    }
}

TEST(HostileFiles, OneDocumentNamedTwiceIsDecodedOnce)
{
    // Two parts naming one 256 MiB document: within the editor's limit, read
    // as one document whose frames both parts share.
    std::optional<std::expected<Project, ProjectReadError>> read;
    const auto growth = hostile::residentGrowth([&] { read = Project::decoded(hostile::repeatedEntries(2), ""); });
    ASSERT_TRUE(read && read->has_value());
    const auto& parts = (*read)->parts();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].document, parts[1].document);
    EXPECT_TRUE(parts[0].document.frame().pixels.sharesStorageWith(parts[1].document.frame().pixels));
    if (measuresMemory && growth) {
        EXPECT_LT(*growth, memoryBound) << *growth / hostile::MiB << " MiB";
    }
    // Seventeen of them pass the limit, and are refused before any is decoded,
    // naming it.
    EXPECT_EQ(Project::decoded(hostile::repeatedEntries(17), "").error(),
        ProjectReadError { ProjectError::tooLarge(ProjectError::Limit::documents, PixmoorPNG::defaultDocumentLimit) });
}

INSTANTIATE_TEST_SUITE_P(Crafted, HostileFile, testing::Range<size_t>(0, hostile::craftedCount), nameOf);
