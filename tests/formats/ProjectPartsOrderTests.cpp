// A project of many parts is written and read on every core: what comes back,
// and which part a damaged file's error names, is what one thread gives.

#include "document/WorkerPool.hpp"
#include "formats/png/PixmoorPNG.hpp"
#include "formats/project/OrderedWork.hpp"
#include "formats/project/Project.hpp"
#include "formats/streams/ByteOutput.hpp"
#include "formats/zip/ZipReader.hpp"

#include "BlankParts.hpp"
#include "formats/HostileFiles.hpp"
#include "formats/ManyParts.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <future>
#include <string>
#include <vector>

using namespace pixmoor;

namespace {

using Bytes = std::vector<uint8_t>;

using manyParts::largeEvery;
using manyParts::partCount;
using manyParts::sample;

// A project of few parts, large ones among them as often as that: its
// damaged files are read under the sanitizers too.
constexpr int64_t mixedPartCount = 48;
constexpr int64_t mixedLargeEvery = 16;
// Its large parts only just past the pool's 4 MiB.
constexpr int64_t mixedLargeSide = 2080;

const Project& sampleProject()
{
    return manyParts::project();
}

// Every entry's path and content, in archive order.
std::vector<std::pair<std::string, Bytes>> entriesOf(const Bytes& archive)
{
    MemorySource source(archive);
    auto reader = ZipReader::open(source);
    EXPECT_TRUE(reader.has_value());
    std::vector<std::pair<std::string, Bytes>> entries;
    if (reader)
        for (const auto& entry : reader->entries())
            entries.emplace_back(entry.name, reader->read(entry.name, UINT64_MAX).value_or(Bytes {}));
    return entries;
}

const Bytes& writtenOnEveryCore()
{
    static const Bytes bytes = sampleProject().encoded({}, PartThreads::pool).value();
    return bytes;
}

const Bytes& mixedWrittenOnEveryCore()
{
    static const Bytes bytes = [] {
        std::vector<ProjectPart> parts;
        for (int64_t i = 0; i < mixedPartCount; ++i)
            parts.push_back(sample(i, mixedLargeEvery, mixedLargeSide));
        return Project::fromParts(std::move(parts)).value().encoded({}, PartThreads::pool).value();
    }();
    return bytes;
}

} // namespace

TEST(ProjectPartsOrder, WrittenOnEveryCoreAsOnOneThreadAndReadBackTheSame)
{
    const Bytes& pooled = writtenOnEveryCore();
    const Bytes single = sampleProject().encoded({}, PartThreads::one).value();
    // The same entries in the same order with the same bytes (the archives
    // differ only in the times their entries were written).
    const auto pooledEntries = entriesOf(pooled);
    ASSERT_EQ(pooledEntries.size(), size_t(partCount + 1));
    EXPECT_TRUE(pooledEntries == entriesOf(single));
    EXPECT_EQ(pooledEntries.front().first, "sprites/Part 0.png");
    EXPECT_EQ(pooledEntries.back().first, "project.json");

    for (const PartThreads threads : { PartThreads::pool, PartThreads::one }) {
        auto read = Project::decoded(pooled, "ignored", {}, threads);
        ASSERT_TRUE(read.has_value());
        EXPECT_TRUE(*read == sampleProject());
    }
}

namespace {

// A file of the sample project (or of the mixed one) with the entries of
// some parts replaced.
struct Damage {
    const char* name;
    // Part index, its entry's new content: none for its own PNG with its
    // image data damaged, made when the case runs (a large part's takes a
    // while, and every process of the program lists the cases).
    std::vector<std::pair<int64_t, Bytes>> parts;
    bool mixed = false; // of the mixed project
};

// A part's PNG with a byte of its image data changed: its headers read, its
// image data fails its chunk's CRC once it is decoded.
Bytes damagedImage(int64_t index, int64_t every = largeEvery)
{
    Bytes png = PixmoorPNG::encode(sample(index, every, every == mixedLargeEvery ? mixedLargeSide : 2304).document, {}).value();
    const std::string_view text(reinterpret_cast<const char*>(png.data()), png.size());
    const size_t at = text.find("IDAT");
    png.at(at + 6) ^= 0x55;
    return png;
}

Bytes junk()
{
    return hostile::asBytes("not a picture");
}

class DamagedParts : public testing::TestWithParam<Damage> { };

} // namespace

TEST_P(DamagedParts, NameTheFirstDamagedPartInTheFilesOrderEveryTime)
{
    const Damage& damage = GetParam();
    auto entries = entriesOf(damage.mixed ? mixedWrittenOnEveryCore() : writtenOnEveryCore());
    for (const auto& [index, content] : damage.parts)
        entries.at(size_t(index)).second
            = content.empty() ? damagedImage(index, damage.mixed ? mixedLargeEvery : largeEvery) : content;
    const Bytes file = hostile::zipOf(entries);

    // The first damaged part's own error, as reading it alone gives it.
    const int64_t first = damage.parts.front().first;
    auto alone = Project::decoded(
        hostile::projectFile({ entries.at(size_t(first)) },
            nlohmann::json { { "format", 1 },
                { "parts",
                    { { { "name", "Part " + std::to_string(first) }, { "file", entries.at(size_t(first)).first } } } } }
                .dump()),
        "ignored");
    ASSERT_FALSE(alone.has_value());

    const auto single = Project::decoded(file, "ignored", {}, PartThreads::one);
    ASSERT_FALSE(single.has_value());
    EXPECT_EQ(single.error(), alone.error());
    for (int run = 0; run < (damage.mixed ? 2 : 4); ++run) {
        const auto pooled = Project::decoded(file, "ignored", {}, PartThreads::pool);
        ASSERT_FALSE(pooled.has_value());
        EXPECT_EQ(pooled.error(), alone.error()) << "run " << run;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedParts,
    testing::Values(
        // Its headers read: found damaged only once its image data is decoded,
        // after a later part whose headers cannot be read has ended the count.
        Damage { "ImageDataBeforeUnreadableHeaders", { { 137, damagedImage(137) }, { 411, junk() } } },
        Damage { "UnreadableHeadersBeforeImageData", { { 137, junk() }, { 411, damagedImage(411) } } },
        Damage { "ImageDataTwice", { { 301, damagedImage(301) }, { 302, damagedImage(302) } } },
        // The last part, after every other has been decoded on the workers.
        Damage { "LastPart", { { partCount - 1, damagedImage(partCount - 1) } } },
        // A large part read on the calling thread before a small damaged one.
        Damage { "LargePartBeforeADamagedSmallOne", { { largeEvery, junk() } } }),
    [](const auto& info) { return std::string(info.param.name); });

// The same on a project of 48 parts, every sixteenth large (read on the
// calling thread, in its turn among the others read on the workers): the
// table the sanitizer builds run.
INSTANTIATE_TEST_SUITE_P(Mixed, DamagedParts,
    testing::Values(Damage { "LargePartBeforeADamagedSmallOne", { { mixedLargeEvery, junk() } }, true },
        Damage { "LargePartsImageDataBeforeASmallPartsImageData",
            { { mixedLargeEvery - 1, {} }, { mixedLargeEvery + 4, {} } }, true },
        Damage { "SmallImageDataBeforeAnUnreadableLargePart",
            { { mixedLargeEvery + 10, {} }, { 2 * mixedLargeEvery - 1, junk() } }, true },
        Damage { "LastPartLarge", { { mixedPartCount - 1, {} } }, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProjectPartsOrder, NothingIsTakenAfterTheTakerSaidStop)
{
    // Item 0 ends only after item 1 has run, so that when item 0's result
    // stops the work, item 1's (which would stop it too) is already there.
    WorkerPool pool(2);
    std::promise<void> secondRan;
    std::shared_future<void> second = secondRan.get_future().share();
    std::vector<int> taken;
    OrderedWork<int> work(&pool, 2, UINT64_MAX, [&](int& result) {
        taken.push_back(result);
        return false;
    });
    ASSERT_TRUE(work.add(
        [second] {
            second.wait();
            return 0;
        },
        1));
    ASSERT_TRUE(work.add(
        [&secondRan] {
            secondRan.set_value();
            return 1;
        },
        1));
    // Two in flight: adding a third takes item 0 first, which says stop.
    EXPECT_FALSE(work.add([] { return 2; }, 1));
    EXPECT_FALSE(work.finish());
    EXPECT_FALSE(work.finish());
    EXPECT_EQ(taken, std::vector<int> { 0 });
}

TEST(ProjectPartsOrder, ManySmallDamagedPartsNameTheFirstEveryTime)
{
    // Tiny parts, several damaged in different ways far apart, so that the
    // workers have decoded later damaged parts by the time the first one is
    // taken: its image data damaged (found only once decoded), then one that
    // is no picture (which ends the sizing before any is decoded), one whose
    // entry is missing, and image data damaged again.
    constexpr int count = 600;
    std::vector<std::pair<std::string, Bytes>> entries;
    nlohmann::json parts = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        const std::string name = "Part " + std::to_string(i);
        const std::string path = "sprites/" + name + ".png";
        parts.push_back({ { "name", name }, { "file", path } });
        if (i == 201)
            continue;
        Bytes png = PixmoorPNG::encode(support::part(name, TargetMode::sprites8, 16, 16).document, {}).value();
        if (i == 40 || i == 590) {
            const std::string_view text(reinterpret_cast<const char*>(png.data()), png.size());
            png.at(text.find("IDAT") + 6) ^= 0x55;
        }
        if (i == 200)
            png = junk();
        entries.emplace_back(path, std::move(png));
    }
    const Bytes file = hostile::projectFile(entries, nlohmann::json { { "format", 1 }, { "parts", parts } }.dump());
    const auto single = Project::decoded(file, "ignored", {}, PartThreads::one);
    ASSERT_FALSE(single.has_value());
    ASSERT_TRUE(std::holds_alternative<PixmoorPNG::DecodingError>(single.error()));
    EXPECT_EQ(std::get<PixmoorPNG::DecodingError>(single.error()).kind, PixmoorPNG::DecodingError::Kind::damagedChunk);
    for (int run = 0; run < 40; ++run) {
        const auto pooled = Project::decoded(file, "ignored", {}, PartThreads::pool);
        ASSERT_FALSE(pooled.has_value());
        ASSERT_EQ(pooled.error(), single.error()) << "run " << run;
    }
}
