#include "formats/DocumentFile.hpp"

#include "thumbnail/SampleFiles.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

using namespace pixmoor;

namespace {

TEST(DocumentFile, ReadsADocumentPngAsAOnePartProject)
{
    samples::Folder folder;
    const PixelDocument document
        = samples::document(TargetMode::loRes, 128, 96, true, [](int64_t x, int64_t y) { return uint8_t(x ^ y); });
    const auto project = readDocumentFile(folder.write("a.png", samples::pngOf(document)), "Screen");
    ASSERT_TRUE(project.has_value()) << description(project.error());
    ASSERT_EQ(project->parts().size(), 1u);
    EXPECT_EQ(project->parts()[0].name, "Screen");
    EXPECT_EQ(project->parts()[0].document, document);
}

TEST(DocumentFile, ReadsAProjectFile)
{
    samples::Folder folder;
    const auto project = readDocumentFile(folder.write("a.pixmoor",
        samples::projectOf({ samples::document(TargetMode::tiles4, 64, 8, true),
            samples::document(TargetMode::spectrum, 256, 192, true) })));
    ASSERT_TRUE(project.has_value()) << description(project.error());
    EXPECT_EQ(project->parts().size(), 2u);
}

TEST(DocumentFile, ReadsBytesUpToALimitAndMapsDocumentsWhole)
{
    samples::Folder folder;
    const std::string path = folder.write("big.png", samples::Bytes(1001, 0));
    EXPECT_EQ(readFileBytes(path, 1000).error(), (FileReadError { FileReadError::Kind::tooLarge, {}, 1000 }));
    EXPECT_EQ(readFileBytes(path, 1001)->size(), 1001u);
    EXPECT_EQ(description(FileReadError { FileReadError::Kind::tooLarge, {}, 256ull << 20 }),
        "The file is larger than 256 MiB, too large for a Pixmoor document.");

    // A document file has no size limit of its own: it is mapped, and its
    // contents are what the readers check.
    const auto mapped = MappedFile::open(path);
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->bytes().size(), 1001u);
    EXPECT_EQ(MappedFile::open(folder.write("empty", {}))->bytes().size(), 0u);
    EXPECT_EQ(MappedFile::open(folder.file(".")).error().kind, FileReadError::Kind::notAFile);
}

// Another program shortens a mapped file: the pages past its new end read as
// zeros instead of stopping the program with a bus error, and the mapping
// says its bytes are no longer the file's. A mapping left alone says nothing.
TEST(DocumentFile, AMappingShortenedUnderItsReaderReadsZerosAndSaysSo)
{
    samples::Folder folder;
    const size_t size = 256 * 1024;
    const std::string path = folder.write("shrinking", samples::Bytes(size, 0xAB));
    const std::string other = folder.write("steady", samples::Bytes(size, 0xCD));
    auto mapped = MappedFile::open(path);
    auto steady = MappedFile::open(other);
    ASSERT_TRUE(mapped && steady);
    ASSERT_EQ(::truncate(path.c_str(), 5000), 0);

    const std::span<const uint8_t> bytes = mapped->bytes();
    EXPECT_EQ(std::count(bytes.begin(), bytes.begin() + 5000, 0xAB), 5000);
    // The rest of the last page is zeros by the system's own rule, and the
    // pages after it by the guard's.
    EXPECT_EQ(std::count(bytes.begin() + 5000, bytes.end(), 0), std::ptrdiff_t(size - 5000));
    EXPECT_TRUE(mapped->shortened());
    EXPECT_EQ(std::count(steady->bytes().begin(), steady->bytes().end(), 0xCD), std::ptrdiff_t(size));
    EXPECT_FALSE(steady->shortened());

    // The guard goes with the mapping when it moves, and a slot given back
    // starts clean for the next file.
    MappedFile moved = std::move(*mapped);
    EXPECT_TRUE(moved.shortened());
    moved = std::move(*steady);
    EXPECT_FALSE(moved.shortened());
    EXPECT_FALSE(MappedFile::open(other)->shortened());
}

// A project whose file is shortened while it is decoded: the decoder meets
// zeros where its entries were, and fails or not, nothing of what it made is
// taken, and the user is told why.
TEST(DocumentFile, AProjectShortenedWhileItIsReadIsNotTaken)
{
    samples::Folder folder;
    const samples::Bytes project = samples::projectOf({ samples::document(TargetMode::next320, 320, 256, true,
        [](int64_t x, int64_t y) {
            // Noise, so that the file spans many pages.
            uint32_t h = uint32_t(x * 374761393 + y * 668265263);
            h = (h ^ (h >> 13)) * 1274126177u;
            return uint8_t(h ^ (h >> 16));
        }) });
    ASSERT_GT(project.size(), 16384u);
    const std::string path = folder.write("a.pixmoor", project);
    auto mapped = MappedFile::open(path);
    ASSERT_TRUE(mapped);
    ASSERT_EQ(::truncate(path.c_str(), off_t(project.size() / 3)), 0);
    const auto decoded = Project::decoded(mapped->bytes(), "");
    EXPECT_FALSE(decoded.has_value());
    EXPECT_TRUE(mapped->shortened());
    EXPECT_EQ(description(DocumentFileError { FileReadError { FileReadError::Kind::changed, {}, 0 } }),
        "Another program shortened the file while it was being read.");
}

TEST(DocumentFile, RefusesWhatIsNotARegularFile)
{
    samples::Folder folder;
    EXPECT_EQ(readFileBytes(folder.file("."), 1000).error().kind, FileReadError::Kind::notAFile);
    // A pipe with no writer: opening it would block for ever.
    const std::string pipe = folder.file("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(readFileBytes(pipe, 1000).error().kind, FileReadError::Kind::notAFile);
    EXPECT_EQ(readDocumentFile(pipe).error(), DocumentFileError { (FileReadError { FileReadError::Kind::notAFile, {}, 0 }) });
}

TEST(DocumentFile, NamesEachFailureInASentence)
{
    samples::Folder folder;
    struct Case {
        samples::Bytes bytes;
        std::string text;
    };
    const Case cases[] = {
        { {}, "The file is not a Pixmoor document or project, or it is damaged." },
        { { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' },
            description(PixmoorPNG::decode(samples::Bytes { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' }).error()) },
        { { 'h', 'e', 'l', 'l', 'o' }, "The file is not a Pixmoor document or project, or it is damaged." },
    };
    for (const Case& c : cases) {
        const auto read = readDocumentFile(folder.write("f", c.bytes));
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(description(read.error()), c.text);
    }
    EXPECT_EQ(description(readDocumentFile(folder.file("gone.png")).error()),
        "The file could not be read (No such file or directory).");
    EXPECT_EQ(description(ProjectError::missingPart("Hero")),
        "The part \u201CHero\u201D is missing from the project or damaged.");
    EXPECT_EQ(description(ProjectError::unsupportedFormat(2)), "The project was saved by a newer Pixmoor (format 2).");
    // A file past a limit is never called damaged: the message names the limit.
    using Limit = ProjectError::Limit;
    EXPECT_EQ(description(ProjectError::tooLarge(Limit::mapCount, 65536)),
        "The project has more maps than Pixmoor opens (at most 65,536).");
    EXPECT_EQ(description(ProjectError::tooLarge(Limit::manifest, 4ull << 30)),
        "The project's list of parts, with their tile properties and metatiles, needs more than 4 GiB, more than "
        "Pixmoor opens.");
    EXPECT_EQ(description(ProjectError::tooLarge(Limit::maps, 16ull << 30)),
        "The maps of the project together need more than 16 GiB, more than Pixmoor opens.");
}

} // namespace
