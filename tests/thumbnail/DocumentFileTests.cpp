/*
 * Takes files from disk through readDocumentFile, readFileBytes and FileSource and checks both
 * what is read and how a failure is reported. The tests write their input into a temporary folder
 * of their own. Results carry either a value or an error, so tests that need the value assert it
 * before using it. Errors are compared as values where their fields matter, and through
 * description where the user's sentence matters.
 */
#include "formats/streams/ByteSource.hpp"
#include "formats/files/DocumentFile.hpp"

#include "thumbnail/SampleFiles.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pixmoor;

namespace {

TEST(DocumentFile, ReadsADocumentPngAsAOnePartProject)
{
    samples::Folder folder;
    const PixelDocument document
        = samples::document(TargetMode::loRes, 128, 96, true, [](int64_t x, int64_t y) { return uint8_t(x ^ y); });
    // A PNG holds one document and no part name here, so the second argument becomes the name of
    // the single part.
    const auto project = readDocumentFile(folder.write("a.png", samples::pngOf(document)), "Screen");
    ASSERT_TRUE(project.has_value()) << description(project.error());
    ASSERT_EQ(project->parts().size(), 1u);
    EXPECT_EQ(project->parts()[0].name, "Screen");
    EXPECT_EQ(project->parts()[0].document, document);
}

TEST(DocumentFile, ReadsAProjectFile)
{
    samples::Folder folder;
    // Two documents of different modes and sizes go into one project file, and both must come back
    // as parts.
    const auto project = readDocumentFile(folder.write("a.pixmoor",
        samples::projectOf({ samples::document(TargetMode::tiles4, 64, 8, true),
            samples::document(TargetMode::spectrum, 256, 192, true) })));
    ASSERT_TRUE(project.has_value()) << description(project.error());
    EXPECT_EQ(project->parts().size(), 2u);
}

TEST(DocumentFile, ReadsBytesUpToALimit)
{
    samples::Folder folder;
    // 1001 bytes is one more than the first limit and exactly the second, which shows that the
    // limit itself is still allowed. The zeros are no PNG: readFileBytes does not judge content.
    const std::string path = folder.write("big.png", samples::Bytes(1001, 0));
    // The error carries the limit that was passed, 1000, not the file's size. The outer
    // parentheses keep the macro from splitting its argument at the commas inside the braces.
    EXPECT_EQ(readFileBytes(path, 1000).error(), (FileReadError { FileReadError::Kind::tooLarge, {}, 1000 }));
    EXPECT_EQ(readFileBytes(path, 1001)->size(), 1001u);
    EXPECT_EQ(description(FileReadError { FileReadError::Kind::tooLarge, {}, 256ull << 20 }),
        "The file is larger than 256 MiB, too large for a Pixmoor document.");
}

// A file read through pread: small reads come from its buffer, large ones
// straight from the file, and a read inside the size the file had when opened
// that finds its end says the file was shortened.
TEST(DocumentFile, AFileSourceReadsAnyRangeAndNoticesAShortenedFile)
{
    samples::Folder folder;
    // The extra 77 bytes keep the end of the file off a buffer boundary.
    const size_t size = 3 * FileSource::bufferSize + 77;
    samples::Bytes bytes(size);
    // i * 131 alone repeats every 256 bytes, so the slow term i / 977 is added to expose reads
    // from a wrong offset: byte 0 is 0, but byte 1024 is 1.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 131 + i / 977);
    const std::string path = folder.write("file", bytes);
    FileSource source(::open(path.c_str(), O_RDONLY | O_CLOEXEC), size);
    ASSERT_EQ(source.size(), size);
    struct Range {
        uint64_t offset;
        size_t length;
    };
    // The cases include a read ending exactly at the last byte, one of two whole buffers, six
    // bytes across the first buffer boundary, and an empty read at the very end, which must
    // succeed.
    for (const Range r : { Range { 0, 10 }, Range { 5, 100000 }, Range { size - 30, 30 }, Range { 1000, 2 * FileSource::bufferSize },
             Range { FileSource::bufferSize - 3, 6 }, Range { size, 0 } }) {
        samples::Bytes out(r.length);
        ASSERT_TRUE(source.readAt(r.offset, out)) << r.offset;
        EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + ptrdiff_t(r.offset))) << r.offset;
    }
    // Two bytes from the last offset run one past the size given at opening. That is a bad
    // request, not a changed file, so shortened() must stay false.
    samples::Bytes past(2);
    EXPECT_FALSE(source.readAt(size - 1, past));
    EXPECT_FALSE(source.shortened());

    ASSERT_EQ(::truncate(path.c_str(), 5000), 0);
    samples::Bytes out(64);
    // The offset is inside the size given at opening but beyond the 5000 bytes left, so the same
    // failed read now means a shortened file.
    EXPECT_FALSE(source.readAt(size - 1000, out));
    EXPECT_TRUE(source.shortened());
}

// A project whose file is shortened while it is read: the read fails, and
// the user is told why.
TEST(DocumentFile, AProjectShortenedWhileItIsReadIsNotTaken)
{
    samples::Folder folder;
    const samples::Bytes project = samples::projectOf({ samples::document(TargetMode::next320, 320, 256, true,
        [](int64_t x, int64_t y) {
            // Noise, so that the file spans many buffers.
            uint32_t h = uint32_t(x * 374761393 + y * 668265263);
            h = (h ^ (h >> 13)) * 1274126177u;
            return uint8_t(h ^ (h >> 16));
        }) });
    // Guards the test's own premise: a project that compressed to very little could be read whole
    // before the cut mattered.
    ASSERT_GT(project.size(), 16384u);
    const std::string path = folder.write("a.pixmoor", project);
    FileSource source(::open(path.c_str(), O_RDONLY | O_CLOEXEC), project.size());
    // The directory is read from the end first, then the file shortened.
    samples::Bytes tail(22);
    ASSERT_TRUE(source.readAt(project.size() - 22, tail));
    ASSERT_EQ(::truncate(path.c_str(), off_t(project.size() / 3)), 0);
    const auto decoded = Project::read(source, "");
    // The failed read and the flag are checked separately, because only the flag tells a shortened
    // file from a damaged one.
    EXPECT_FALSE(decoded.has_value());
    EXPECT_TRUE(source.shortened());
    EXPECT_EQ(description(DocumentFileError { FileReadError { FileReadError::Kind::changed, {}, 0 } }),
        "Another program shortened the file while it was being read.");
}

TEST(DocumentFile, RefusesWhatIsNotARegularFile)
{
    samples::Folder folder;
    // The name "." resolves to the folder itself, so a directory is tried first.
    EXPECT_EQ(readFileBytes(folder.file("."), 1000).error().kind, FileReadError::Kind::notAFile);
    // A pipe with no writer: opening it would block for ever.
    const std::string pipe = folder.file("pipe");
    // Mode 0600 lets the owner read the pipe, so the refusal comes from its kind and not from its
    // permissions.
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
    // The second case is a bare PNG signature. Its expected text comes from the PNG decoder, so
    // readDocumentFile must pass that decoder's error on unchanged.
    const Case cases[] = {
        { {}, "The file is not a Pixmoor document or project, or it is damaged." },
        { { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' },
            description(PixmoorPNG::decode(samples::Bytes { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' }).error()) },
        { { 'h', 'e', 'l', 'l', 'o' }, "The file is not a Pixmoor document or project, or it is damaged." },
    };
    for (const Case& c : cases) {
        // Each case overwrites the same file. Its name has no extension, so only the bytes can
        // tell what it is.
        const auto read = readDocumentFile(folder.write("f", c.bytes));
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(description(read.error()), c.text);
    }
    // Nothing was written under this name. The words in parentheses are the system's own text for
    // a missing file.
    EXPECT_EQ(description(readDocumentFile(folder.file("gone.png")).error()),
        "The file could not be read (No such file or directory).");
    EXPECT_EQ(description(ProjectError::missingPart("Hero")),
        "The part \u201CHero\u201D is missing from the project or damaged.");
    EXPECT_EQ(description(ProjectError::unsupportedFormat(2)), "The project was saved by a newer Pixmoor (format 2).");
    EXPECT_EQ(description(ProjectError::encryptedEntry("project.json")),
        "The project\u2019s entry \u201Cproject.json\u201D is encrypted, which Pixmoor does not read.");
    EXPECT_EQ(description(ProjectError::unsupportedCompression("tiles/A.png")),
        "The project\u2019s entry \u201Ctiles/A.png\u201D is compressed with a method Pixmoor does not read.");
    EXPECT_EQ(description(ProjectError::duplicateEntry("project.json")),
        "The project names the entry \u201Cproject.json\u201D twice, so which one is meant cannot be told.");
    // A file past a limit is never called damaged: the message names the limit.
    using Limit = ProjectError::Limit;
    EXPECT_EQ(description(ProjectError::tooLarge(Limit::mapCount, 65536)),
        "The project has more maps than Pixmoor opens (at most 65,536).");
    // The ull suffix matters: 4 << 30 does not fit a 32-bit int, while 4ull << 30 is the 4 GiB
    // that the sentence names.
    EXPECT_EQ(description(ProjectError::tooLarge(Limit::manifest, 4ull << 30)),
        "The project's list of parts, with their tile properties and metatiles, needs more than 4 GiB, more than "
        "Pixmoor opens.");
    EXPECT_EQ(description(ProjectError::tooLarge(Limit::maps, 16ull << 30)),
        "The maps of the project together need more than 16 GiB, more than Pixmoor opens.");
}

} // namespace
