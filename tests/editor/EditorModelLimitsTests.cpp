// The commands that make frames and assets stop where a document file stops:
// each runs when what it makes sits exactly at a limit, and one step past it
// changes nothing and says which limit. Frames share their buffers, so the
// documents of tens of thousands of frames cost little here.
#include "EditorTestSupport.hpp"

#include "formats/files/DocumentFile.hpp"
#include "formats/png/PixmoorPNG.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace pixmoor;
using namespace pixmoor::testing;

namespace {

constexpr int64_t frameLimit = int64_t(PixmoorPNG::maxFrames);
constexpr int64_t assetLimit = int64_t(PixmoorPNG::maxAssets);

// A Layer 2 document of 1 × 1 pixels whose assets hold these frame counts,
// the first asset current; every frame shares one buffer.
PixelDocument framesDocument(std::initializer_list<int64_t> counts, int64_t width = 1, int64_t height = 1)
{
    PixelDocument document = PixelDocument::blank(TargetMode::next320, width, height, true);
    const Asset first = document.assets.front();
    document.assets.clear();
    for (const int64_t count : counts) {
        Asset asset = first;
        asset.name = "Band " + std::to_string(document.assets.size());
        asset.frames = FrameList(size_t(count), first.frames[0]);
        document.assets.push_back(std::move(asset));
    }
    return document;
}

// `count` assets of one frame each. Their names are no "Asset N", so a new
// asset finds its name at once.
PixelDocument assetsDocument(int64_t count)
{
    PixelDocument document = framesDocument({ 1 });
    document.assets.assign(size_t(count), document.assets.front());
    return document;
}

struct GrowingCase {
    const char* name;
    // One command short of the limit.
    std::function<PixelDocument()> document;
    std::function<void(EditorModel&)> command;
    // The refusal one command past it: what the command would make and the limit.
    std::function<std::string()> refusal;
};

void PrintTo(const GrowingCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<GrowingCase> growingCases()
{
    auto addFrame = [](EditorModel& model) { model.addFrame(false); };
    auto addBlankFrame = [](EditorModel& model) { model.addFrame(true); };
    auto addAsset = [](EditorModel& model) { model.addAsset(); };
    auto duplicateAsset = [](EditorModel& model) { model.duplicateAsset(); };
    auto framesShort = [] { return framesDocument({ frameLimit - 1 }); };
    // The current asset holds one frame; the other all but one of the rest.
    auto framesShortElsewhere = [] { return framesDocument({ 1, frameLimit - 2 }); };
    auto assetsShort = [] { return assetsDocument(assetLimit - 1); };
    // 254 frames of 4096 × 4096 count just under 4 GiB; 256 pass it.
    auto bytesShort = [] { return framesDocument({ 254 }, 4096, 4096); };
    auto bytesPassed = [] {
        return "Adding a frame would make " + PixmoorPNG::sizeText(PixmoorPNG::documentBytes(framesDocument({ 256 }, 4096, 4096)))
            + " of frames; a document holds at most 4 GiB of frames.";
    };
    auto says = [](const char* text) { return [text] { return std::string(text); }; };
    return {
        { "AddFrameToTheFrameLimit", framesShort, addFrame,
            says("Adding a frame would make 65,537 frames; a document holds at most 65,536.") },
        { "AddBlankFrameToTheFrameLimit", framesShort, addBlankFrame,
            says("Adding a blank frame would make 65,537 frames; a document holds at most 65,536.") },
        { "AddAssetToTheFrameLimit", framesShortElsewhere, addAsset,
            says("Adding an asset would make 65,537 frames; a document holds at most 65,536.") },
        { "DuplicateAssetToTheFrameLimit", framesShortElsewhere, duplicateAsset,
            says("Duplicating the asset would make 65,537 frames; a document holds at most 65,536.") },
        { "AddAssetToTheAssetLimit", assetsShort, addAsset,
            says("Adding an asset would make 65,537 assets; a document holds at most 65,536.") },
        { "DuplicateAssetToTheAssetLimit", assetsShort, duplicateAsset,
            says("Duplicating the asset would make 65,537 assets; a document holds at most 65,536.") },
        { "AddFrameToTheDocumentLimit", bytesShort, addFrame, bytesPassed },
    };
}

class EditorGrowingCommand : public ::testing::TestWithParam<GrowingCase> { };

} // namespace

TEST_P(EditorGrowingCommand, RunsAtTheLimitAndChangesNothingPastIt)
{
    const GrowingCase& c = GetParam();
    TestEnvironment environment;
    auto model = makeModel(c.document(), {}, environment);

    // At the limit: made, saveable, one undo step.
    c.command(*model);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(model->undoStack().size(), 1u);
    const PixelDocument atLimit = model->document();
    EXPECT_EQ(PixmoorPNG::passedLimit(atLimit), std::nullopt);

    // One past it: the document, its undo history and the host hear nothing
    // but the message naming the limit.
    int changes = 0;
    model->setOnDocumentChange([&] { ++changes; });
    c.command(*model);
    EXPECT_EQ(model->document(), atLimit);
    EXPECT_EQ(model->undoStack().size(), 1u);
    EXPECT_EQ(changes, 0);
    ASSERT_TRUE(model->errorMessage());
    EXPECT_EQ(*model->errorMessage(), c.refusal());
}

INSTANTIATE_TEST_SUITE_P(Commands, EditorGrowingCommand, ::testing::ValuesIn(growingCases()),
    [](const ::testing::TestParamInfo<GrowingCase>& info) { return std::string(info.param.name); });

TEST(EditorLimits, ResizingAnAssetIsHeldToTheDocumentLimitBeforeAnyFrameGrows)
{
    // A host whose documents limit is what the asset counts at 32 × 32: that
    // size is made, a larger one refused with the host's words.
    PixelDocument document = framesDocument({ 3 }, 16, 16);
    PixelDocument resized = document;
    resized.resizeAsset(32, 32);
    const uint64_t limit = PixmoorPNG::documentBytes(resized);
    auto model = makeModel(document);
    std::vector<PixelDocument> asked;
    std::string doing;
    model->setLimitCheck([&](const PixelDocument& made, std::string_view command) -> std::optional<std::string> {
        asked.push_back(made);
        doing = command;
        if (PixmoorPNG::documentBytes(made) > limit)
            return "past " + std::to_string(limit);
        return std::nullopt;
    });
    model->resizeAsset(32, 32);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(model->document().width(), 32);
    const PixelDocument atLimit = model->document();
    model->resizeAsset(48, 32);
    EXPECT_EQ(model->document(), atLimit);
    EXPECT_EQ(model->errorMessage(), "past " + std::to_string(limit));
    EXPECT_EQ(doing, "Resizing the asset to 48 \u00D7 32");
    // What the host was asked about shares one frame of the new size.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked.back().asset().width, 48);
    EXPECT_TRUE(asked.back().asset().frames[0].pixels.sharesStorageWith(asked.back().asset().frames[2].pixels));
}

TEST(EditorLimits, RemovingFramesIsNeverHeldToALimit)
{
    // A host that refuses everything refuses only what makes frames or assets.
    auto model = makeModel(framesDocument({ 3, 2 }));
    model->setLimitCheck([](const PixelDocument&, std::string_view) { return std::optional<std::string>("refused"); });
    model->deleteFrame();
    model->deleteAsset();
    model->moveAssetDown();
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(model->document().assets.size(), 1u);
    model->addFrame(false);
    EXPECT_EQ(model->errorMessage(), "refused");
    EXPECT_EQ(model->document().frames().size(), 2u);
}
