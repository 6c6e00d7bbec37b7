#include "formats/DocumentFile.hpp"

#include "thumbnail/SampleFiles.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
