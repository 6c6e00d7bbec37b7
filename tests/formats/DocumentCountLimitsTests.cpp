// The most assets and frames a document holds: the reader refuses a table
// past them as it inflates (before the rest of the table arrives or any
// frame is made), whatever else the file holds, and the writer refuses to
// save what the reader would refuse; everything within them saves and opens.
#include "formats/CraftedDocuments.hpp"
#include "formats/files/DocumentFile.hpp"
#include "formats/png/PixmoorPNG.hpp"

#include <gtest/gtest.h>

using namespace pixmoor;
using PixmoorPNG::DecodingError;
using PixmoorPNG::EncodingError;

namespace {

// A format 4 payload whose table declares `declared` assets and holds the
// entries given (frame counts), each of 1 × 1.
hostile::Bytes tableDeclaring(uint32_t declared, std::initializer_list<uint32_t> frames)
{
    using namespace PixmoorPNG;
    hostile::Bytes payload;
    appendUInt32(payload, declared);
    for (const uint32_t count : frames) {
        appendUInt32(payload, 1);
        payload.push_back('a');
        for (const uint32_t field : { 1u, 1u, count, 1u, 10u })
            appendUInt32(payload, field);
        payload.push_back(1);
    }
    return payload;
}

struct ReadCase {
    const char* name;
    hostile::Bytes (*file)();
    std::optional<DecodingError> error;
};

class DocumentCountLimit : public testing::TestWithParam<ReadCase> { };

TEST_P(DocumentCountLimit, IsCheckedByEveryExtentOfTheReader)
{
    const hostile::Bytes file = GetParam().file();
    for (const auto extent :
        { PixmoorPNG::Extent::document, PixmoorPNG::Extent::firstAsset, PixmoorPNG::Extent::firstFrame }) {
        const auto read = PixmoorPNG::decode(file, PixmoorPNG::defaultDocumentLimit, extent);
        if (GetParam().error) {
            ASSERT_FALSE(read) << int(extent);
            EXPECT_EQ(read.error(), *GetParam().error) << int(extent) << ": " << read.error().description();
        } else {
            ASSERT_TRUE(read) << int(extent) << ": " << read.error().description();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, DocumentCountLimit,
    testing::Values(ReadCase { "AssetsAtTheLimit", [] { return crafted::manyAssets(65536); }, std::nullopt },
        ReadCase { "AssetsPastTheLimit", [] { return crafted::manyAssets(65537); }, DecodingError::tooManyAssets() },
        ReadCase { "FramesAtTheLimit", [] { return crafted::manyFrames(65536); }, std::nullopt },
        ReadCase { "FramesPastTheLimit", [] { return crafted::manyFrames(65537); }, DecodingError::tooManyFrames() },
        // The count is checked before the entries: four billion declared and
        // two present is past the limit, not a table cut short.
        ReadCase { "DeclaredCountPastTheLimit",
            [] {
                return hostile::documentPNG(1, 2, 8, 4, 1,
                    PixmoorPNG::deflated(tableDeclaring(0xFFFFFFFF, { 1, 1 })).value(), hostile::zeroStream(4));
            },
            DecodingError::tooManyAssets() },
        // Frames count over every asset: two of 40,000 pass it together.
        ReadCase { "FramesOfSeveralAssets",
            [] {
                return hostile::documentPNG(40000, 2, 8, 4, 1,
                    PixmoorPNG::deflated(tableDeclaring(2, { 40000, 40000 })).value(), hostile::zeroStream(2 * 40001));
            },
            DecodingError::tooManyFrames() },
        // One asset of four billion frames, as format 3 states it.
        ReadCase {
            "FramesOfAnAnimation", [] { return crafted::manyFrames(4000000); }, DecodingError::tooManyFrames() }),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(DocumentCountLimits, AreNamedInTheMessages)
{
    EXPECT_EQ(DecodingError::tooManyAssets().description(),
        "The document holds more than 65,536 assets, more than Pixmoor opens.");
    EXPECT_EQ(DecodingError::tooManyFrames().description(),
        "The document holds more than 65,536 frames, more than Pixmoor opens.");
    EXPECT_EQ(description(EncodingError::tooLarge(EncodingError::Limit::assets, PixmoorPNG::maxAssets)),
        "The document holds more than 65,536 assets, more than Pixmoor opens.");
    EXPECT_EQ(description(EncodingError::tooLarge(EncodingError::Limit::frames, PixmoorPNG::maxFrames)),
        "The document holds more than 65,536 frames, more than Pixmoor opens.");
    EXPECT_EQ(DecodingError::missingChunk("IEND").description(), "The file has no IEND chunk.");
    EXPECT_EQ(DecodingError::damagedChunk("final").description(), "The file's final chunk is damaged.");
}

TEST(DocumentCountLimits, TheWriterRefusesWhatTheReaderRefusesAndSavesTheRest)
{
    // At each limit the document saves and opens again; one more is refused
    // before anything is written.
    PixelDocument frames = PixelDocument::blank(TargetMode::next320, 1, 1, true);
    frames.assets[0].frames = FrameList(size_t(PixmoorPNG::maxFrames), frames.assets[0].frames[0]);
    const auto saved = PixmoorPNG::encode(frames, {});
    ASSERT_TRUE(saved);
    const auto reread = PixmoorPNG::decode(*saved);
    ASSERT_TRUE(reread) << reread.error().description();
    EXPECT_EQ(reread->document.assets[0].frames.size(), size_t(PixmoorPNG::maxFrames));
    frames.assets[0].frames = FrameList(size_t(PixmoorPNG::maxFrames) + 1, frames.assets[0].frames[0]);
    EXPECT_EQ(PixmoorPNG::encode(frames, {}).error(),
        EncodingError::tooLarge(EncodingError::Limit::frames, PixmoorPNG::maxFrames));

    // Frames count over every asset.
    PixelDocument split = PixelDocument::blank(TargetMode::next320, 1, 1, true);
    split.assets[0].frames = FrameList(size_t(PixmoorPNG::maxFrames) / 2 + 1, split.assets[0].frames[0]);
    split.assets.push_back(split.assets[0]);
    split.assets[1].name = "Asset 2";
    EXPECT_EQ(PixmoorPNG::encode(split, {}).error(),
        EncodingError::tooLarge(EncodingError::Limit::frames, PixmoorPNG::maxFrames));

    PixelDocument assets = PixelDocument::blank(TargetMode::next320, 1, 1, true);
    const Asset one = assets.assets[0];
    assets.assets.clear();
    for (uint64_t i = 0; i < PixmoorPNG::maxAssets; ++i) {
        assets.assets.push_back(one);
        assets.assets.back().name = "Asset " + std::to_string(i + 1);
    }
    const auto savedAssets = PixmoorPNG::encode(assets, {});
    ASSERT_TRUE(savedAssets);
    const auto rereadAssets = PixmoorPNG::decode(*savedAssets);
    ASSERT_TRUE(rereadAssets) << rereadAssets.error().description();
    EXPECT_EQ(rereadAssets->document.assets.size(), size_t(PixmoorPNG::maxAssets));
    assets.assets.push_back(one);
    assets.assets.back().name = "One more";
    EXPECT_EQ(PixmoorPNG::encode(assets, {}).error(),
        EncodingError::tooLarge(EncodingError::Limit::assets, PixmoorPNG::maxAssets));
}

} // namespace
