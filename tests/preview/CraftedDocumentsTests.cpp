// Document PNGs whose cost lies in how many assets, frames or other chunks
// they declare, each read in a process of its own, as the editor reads a file
// (readDocumentFile) and as the preview shows it (loadPreview, then its
// widget): each is refused with the same sentence by both, or opens, within
// 64 MiB above where the process stood. The thumbnailer's tests run the same
// files through the thumbnailer program.
#include "DocumentPreview.hpp"
#include "formats/CraftedDocuments.hpp"
#include "formats/files/DocumentFile.hpp"
#include "pictures/ChildPeak.hpp"
#include "thumbnail/SampleFiles.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <malloc.h>
#include <string>

using namespace pixmoor;

namespace {

// How a child reports what it made of the file.
enum Verdict : int { opened = 0, refusedAsExpected = 1, refusedOtherwise = 2 };

int verdict(const std::optional<std::string>& refusal, const std::optional<std::string>& expected)
{
    if (!refusal)
        return opened;
    return refusal == expected ? refusedAsExpected : refusedOtherwise;
}

class CraftedDocument : public testing::TestWithParam<size_t> { };

TEST_P(CraftedDocument, IsRefusedAlikeOrOpensInBoundedMemory)
{
    const crafted::Case c = crafted::cases()[GetParam()];
    samples::Folder folder;
    const std::string path = folder.write(c.name.c_str(), c.make());
    const int expected = c.refusal ? refusedAsExpected : opened;

    struct Reader {
        const char* name;
        std::function<std::optional<std::string>()> read;
    };
    const Reader readers[] = {
        { "editor",
            [&]() -> std::optional<std::string> {
                const auto read = readDocumentFile(path, "Crafted");
                if (!read)
                    return description(read.error());
                return std::nullopt;
            } },
        { "preview",
            [&]() -> std::optional<std::string> {
                auto loaded = loadPreview(path);
                if (!loaded)
                    return loaded.error();
                DocumentPreview preview(std::move(*loaded));
                if (preview.details()->model()->rowCount() < 4)
                    return "no details";
                return std::nullopt;
            } },
    };
    for (const Reader& reader : readers) {
        // What this process freed (the file's bytes as they were made) goes
        // back first, so that the child's use of it counts.
        malloc_trim(0);
        const auto started = std::chrono::steady_clock::now();
        // A reader that spins is stopped at the child's ceiling of CPU time
        // and fails here, however busy the machine.
        const auto outcome = child::run([&] { return verdict(reader.read(), c.refusal); });
        const auto took
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        ASSERT_TRUE(outcome) << reader.name;
        RecordProperty(std::string(reader.name) + "_ms", std::to_string(took.count()));
        RecordProperty(std::string(reader.name) + "_peak_KiB", std::to_string(outcome->growth / 1024));
        EXPECT_EQ(outcome->exitCode, expected) << c.name << " in the " << reader.name << " " << outcome->ended;
        if (PIXMOOR_MEASURES_MEMORY) {
            EXPECT_LT(outcome->growth, 64 * hostile::MiB)
                << c.name << " in the " << reader.name << ": " << outcome->growth / hostile::MiB << " MiB";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, CraftedDocument, testing::Range<size_t>(0, crafted::cases().size()),
    [](const testing::TestParamInfo<size_t>& info) { return crafted::cases()[info.param].name; });

} // namespace
