/*
 * Checks how a palette library keeps palettes as files in one folder, how a palette is exported to
 * other formats, and whether the desktop's MIME package declares the same file types as the
 * program. The library tests work on a temporary folder: they put files there directly or through
 * save, then compare the sorted entry list, the files on disk and the change signal. A file's base
 * name and the name stored inside its palette are separate things, and several tests follow both
 * through save, rename and listing. The last tests need no library; they compare format tables
 * with written bytes and with parsed XML.
 */
#include "app/shell/PaletteLibrary.hpp"
#include "app/AppTestSupport.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace pixmoor {
namespace {

using support::shades;

// ASSERT_TRUE returns from this helper alone, so a file that can't be opened marks the test as
// failed but the calling test still runs on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Writes a palette without going through the library, so a test can place a file under a name or
// suffix that save would not pick.
void writePalette(const QString& path, const PixmoorPalette& palette)
{
    const auto bytes = palette.written();
    ASSERT_TRUE(bytes);
    writeBytes(path, QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size())));
}

// Keeps the library's own order, so comparing the result with a list checks the sorting as well as
// the contents.
QStringList baseNames(const PaletteLibrary& library)
{
    QStringList names;
    for (const auto& entry : library.entries())
        names << entry.baseName();
    return names;
}

// A library over a fresh folder of this run.
struct LibraryFixture {
    // Nothing is created at the folder's path here, and its parent "Support" is missing too. A
    // test that writes files itself must first make the library create the folder.
    LibraryFixture()
        : folder(root.filePath(QStringLiteral("Support/Palettes")))
        , library(folder)
    {
    }
    QString file(const QString& name) const { return QDir(folder).filePath(name); }

    // The order of these three members matters: the folder's path is built from root and the
    // library from the folder. Destruction runs the other way, so the library is gone before the
    // temporary directory is deleted.
    QTemporaryDir root;
    QString folder;
    PaletteLibrary library;
};

// One save: what the folder holds beforehand, the name given, and the file name expected. An
// existing name that ends in "/" is made as a folder instead of a palette file.
struct NameCase {
    const char* name;
    std::vector<const char*> existing;
    QString given;
    const char* file;
};

class PaletteLibraryNames : public ::testing::TestWithParam<NameCase> { };

TEST_P(PaletteLibraryNames, SaveMakesASafeFreeFileAndKeepsTheGivenName)
{
    const NameCase& row = GetParam();
    LibraryFixture fixture;
    // This call has to come first because it creates the folder; QDir::mkdir and QFile below don't
    // create missing parents.
    ASSERT_TRUE(fixture.library.directoryURL());
    for (const char* existing : row.existing) {
        const QString name = QString::fromUtf8(existing);
        if (name.endsWith(QLatin1Char('/')))
            ASSERT_TRUE(QDir(fixture.folder).mkdir(name.chopped(1)));
        else
            writePalette(fixture.file(name), shades(4));
    }
    // The palette arrives with a name of its own, "ignored", to show that the given name replaces
    // it both in the returned entry and in the stored file.
    const auto saved = fixture.library.save(shades(16, "ignored"), row.given);
    ASSERT_TRUE(saved);
    EXPECT_EQ(QFileInfo(saved->path).fileName(), QString::fromUtf8(row.file));
    // The file must lie directly in the library's folder, which is what the "../../escape" row
    // puts to the test.
    EXPECT_EQ(QFileInfo(saved->path).absolutePath(), QFileInfo(fixture.folder).absoluteFilePath());
    EXPECT_EQ(saved->palette.name, row.given.toStdString());
    const auto stored = PaletteLibrary::readFile(saved->path);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, row.given.toStdString());
    // No reload is called in between, so save itself has to bring the entry list up to date.
    EXPECT_TRUE(std::any_of(fixture.library.entries().begin(), fixture.library.entries().end(),
        [&](const PaletteLibrary::Entry& entry) { return entry.path == saved->path; }));
}

// The file name is the given name trimmed, with "/", ":" and line breaks turned into "-", or
// "Palette" if nothing remains. A taken name gets the next free number from 2: three spaces become
// "Palette", and with "Palette.ppal" and "Palette 2.ppal" present the result is "Palette 3.ppal".
// A folder blocks a name just as a file does.
INSTANTIATE_TEST_SUITE_P(Names, PaletteLibraryNames,
    ::testing::Values(
        NameCase { "spacesOnly", { "Palette.ppal", "Palette 2.ppal" }, QStringLiteral("   "), "Palette 3.ppal" },
        NameCase { "separators", {}, QStringLiteral("a/b:c"), "a-b-c.ppal" },
        NameCase { "trimmedSpacesAndTabs", {}, QStringLiteral(" \tLead \t"), "Lead.ppal" },
        NameCase { "empty", { "Palette.ppal" }, QString(), "Palette 2.ppal" },
        NameCase { "takenByAFolder", { "Sea.ppal/" }, QStringLiteral("Sea"), "Sea 2.ppal" },
        NameCase { "pathClimbing", {}, QStringLiteral("../../escape"), "..-..-escape.ppal" },
        NameCase { "lineBreak", {}, QStringLiteral("two\nlines"), "two-lines.ppal" }),
    [](const auto& info) { return std::string(info.param.name); });

// A long name's file is cut between characters to the most bytes that fit;
// the palette keeps the name whole.
TEST(PaletteLibrary, AVeryLongNameIsCutToAFileName)
{
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units, four bytes
    // The base name may take 200 bytes of UTF-8. 100 two-byte characters or 50 four-byte ones fill
    // it exactly; "a" and 49 four-byte characters make 197 bytes, as a fiftieth would make 201;
    // and after 199 letters a two-byte character no longer fits.
    const struct {
        QString name;
        QString base;
    } cases[] = {
        { QString(300, QChar(0x00E9)), QString(100, QChar(0x00E9)) },
        { grin.repeated(60), grin.repeated(50) },
        { QStringLiteral("a") + grin.repeated(60), QStringLiteral("a") + grin.repeated(49) },
        { QString(199, QLatin1Char('b')) + QChar(0x00E9), QString(199, QLatin1Char('b')) },
        // Near a MiB of name, as the name fields take (and its file holds),
        // is cut in one pass.
        { QString(1'000'000, QLatin1Char('c')), QString(200, QLatin1Char('c')) },
    };
    for (const auto& row : cases) {
        LibraryFixture fixture;
        const auto saved = fixture.library.save(shades(4), row.name);
        ASSERT_TRUE(saved);
        // completeBaseName removes the last suffix alone, so what is compared is the whole part
        // that had to be cut.
        EXPECT_EQ(QFileInfo(saved->path).completeBaseName(), row.base);
        EXPECT_EQ(saved->palette.name, row.name.toStdString());
    }
}

// Five of the files below belong in the list. The others fall out for their suffix, which is
// matched by case ("Upper.PPAL" is left out), for damaged contents, for their size, or for being a
// folder.
TEST(PaletteLibrary, ListsOnlyReadablePalettesInFileBrowserOrder)
{
    LibraryFixture fixture;
    ASSERT_TRUE(fixture.library.directoryURL());
    // Written out of order on purpose: "beach" comes before "Beach B" whatever the case, and 9
    // before 10 because digits compare as numbers.
    for (const char* name : { "Palette 10.ppal", "Palette 9.ppal", "beach.ppal", "Beach B.ppal", "Alpha.ppal" })
        writePalette(fixture.file(QString::fromLatin1(name)), shades(16));
    writePalette(fixture.file(QStringLiteral("Upper.PPAL")), shades(16));
    writePalette(fixture.file(QStringLiteral("Other.gpl")), shades(16));
    writePalette(fixture.file(QStringLiteral("NoExtension")), shades(16));
    writeBytes(fixture.file(QStringLiteral("Damaged.ppal")), QByteArray("{\"format\": \"pixmoor-palette\""));
    // Larger than any palette file: never read.
    writeBytes(fixture.file(QStringLiteral("Huge.ppal")), QByteArray(qsizetype(PixmoorPalette::maxFileSize) + 1, ' '));
    ASSERT_TRUE(QDir(fixture.folder).mkdir(QStringLiteral("Folder.ppal")));

    // The spy starts after the files are in place, so the count of 1 belongs to the reload that
    // turns the empty list into five entries.
    QSignalSpy changed(&fixture.library, &PaletteLibrary::entriesChanged);
    fixture.library.reload();
    EXPECT_EQ(baseNames(fixture.library),
        (QStringList { QStringLiteral("Alpha"), QStringLiteral("beach"), QStringLiteral("Beach B"),
            QStringLiteral("Palette 9"), QStringLiteral("Palette 10") }));
    EXPECT_EQ(changed.count(), 1);
    // Reading the same files again tells nobody.
    fixture.library.reload();
    EXPECT_EQ(changed.count(), 1);
}

TEST(PaletteLibrary, NamesCompareAsAFileBrowserListsThem)
{
    struct Row {
        const char* first;
        const char* second;
        int order;
    };
    // Runs of digits compare by value: "a010" comes after "a9" since 10 is more than 9, and "a007"
    // equals "a7". The last row has 20 and 21 digits, more than a 64-bit integer holds, so
    // converting the digits to one would not give this order.
    for (const Row& row : { Row { "Palette 9", "Palette 10", -1 }, Row { "a010", "a9", 1 }, Row { "a007", "a7", 0 },
             Row { "sea", "SEA", 0 }, Row { "Sea", "sea 2", -1 }, Row { "b", "A", 1 }, Row { "x1y", "x1", 1 },
             Row { "99999999999999999999", "100000000000000000000", -1 } }) {
        EXPECT_EQ(
            PaletteLibrary::fileNameOrder(QString::fromLatin1(row.first), QString::fromLatin1(row.second)), row.order)
            << row.first << " / " << row.second;
    }
}

TEST(PaletteLibrary, TheFirstAccessMakesTheMissingFolder)
{
    LibraryFixture fixture;
    // Building the library leaves the disk alone; the reload below is what creates the folder,
    // along with its missing parent.
    EXPECT_FALSE(QFileInfo::exists(fixture.folder));
    fixture.library.reload();
    EXPECT_TRUE(QFileInfo(fixture.folder).isDir());
    EXPECT_TRUE(fixture.library.entries().empty());
}

TEST(PaletteLibrary, AFolderThatCannotBeMadeFailsSavesAndEmptiesTheList)
{
    QTemporaryDir root;
    // A regular file stands where the parent folder would have to be, so creating "Palettes"
    // beneath it fails whatever rights the user running the tests has.
    const QString blocker = root.filePath(QStringLiteral("file"));
    writeBytes(blocker, "x");
    PaletteLibrary library(blocker + QStringLiteral("/Palettes"));
    library.reload();
    EXPECT_TRUE(library.entries().empty());
    const auto saved = library.save(shades(4), QStringLiteral("Any"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, PaletteLibraryError::Kind::folder);
}

TEST(PaletteLibrary, RenameMovesThePaletteAndSameNameDoesNothing)
{
    LibraryFixture fixture;
    const auto saved = fixture.library.save(shades(16), QStringLiteral("Foo"));
    ASSERT_TRUE(saved);
    // The time of the last write is kept to show that renaming to the same name doesn't even
    // rewrite the file.
    const QDateTime written = QFileInfo(saved->path).lastModified();
    QSignalSpy changed(&fixture.library, &PaletteLibrary::entriesChanged);

    ASSERT_TRUE(fixture.library.rename(*saved, QStringLiteral("Foo")));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(QFileInfo(saved->path).lastModified(), written);

    // The free name is chosen while the old file is still there.
    ASSERT_TRUE(fixture.library.rename(*saved, QStringLiteral(" Foo")));
    // " Foo" differs from "Foo" as a palette name, so the rename goes ahead, but both trim to the
    // file name "Foo". The old file still holds that name, which gives "Foo 2".
    EXPECT_EQ(baseNames(fixture.library), QStringList { QStringLiteral("Foo 2") });
    EXPECT_FALSE(QFileInfo::exists(saved->path));
    EXPECT_EQ(fixture.library.entries().front().palette.name, " Foo");

    // An empty name falls back to "Palette". The file being replaced is "Foo 2", so that name is
    // free and needs no number.
    ASSERT_TRUE(fixture.library.rename(fixture.library.entries().front(), QString()));
    EXPECT_EQ(baseNames(fixture.library), QStringList { QStringLiteral("Palette") });
}

TEST(PaletteLibrary, RemoveDeletesTheFileOrReportsAndKeepsTheList)
{
    LibraryFixture fixture;
    ASSERT_TRUE(fixture.library.save(shades(16), QStringLiteral("One")));
    ASSERT_TRUE(fixture.library.save(shades(16), QStringLiteral("Two")));
    // Taken as a copy because remove changes the list it comes from, and the same entry is used
    // again below after its file has gone.
    const PaletteLibrary::Entry first = fixture.library.entries().front();
    ASSERT_TRUE(fixture.library.remove(first));
    EXPECT_EQ(baseNames(fixture.library), QStringList { QStringLiteral("Two") });

    const auto again = fixture.library.remove(first);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind, PaletteLibraryError::Kind::remove);
    EXPECT_EQ(baseNames(fixture.library), QStringList { QStringLiteral("Two") });
}

TEST(PaletteLibrary, AnInvalidPaletteIsNotSaved)
{
    LibraryFixture fixture;
    // A palette of no colours can't be written. The refusal is reported as a write error, and no
    // file may remain in the folder, not even an empty or partial one.
    const auto saved = fixture.library.save(shades(0), QStringLiteral("Empty"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, PaletteLibraryError::Kind::write);
    EXPECT_TRUE(QDir(fixture.folder).entryList(QDir::Files).isEmpty());
}

TEST(PaletteLibrary, NewDocumentSheetSeesTheEntriesByBaseName)
{
    LibraryFixture fixture;
    ASSERT_TRUE(fixture.library.save(shades(16, "x"), QStringLiteral("a/b")));
    const auto offered = fixture.library.libraryPalettes();
    ASSERT_EQ(offered.size(), 1u);
    // The offered name is the file's base name, where the slash has become a dash, while the
    // palette inside still carries "a/b".
    EXPECT_EQ(offered.front().name, QStringLiteral("a-b"));
    EXPECT_EQ(offered.front().palette.name, "a/b");
}

TEST(PaletteExport, WritesEachFormatOrGivesItsRefusal)
{
    const PaletteExport sixteen { shades(16) };
    // Running through allCases brings a newly added format into this test by itself: it must
    // either survive a write and a read with its 16 colours or get a branch of its own like upl,
    // which refuses a palette that doesn't have 64.
    for (const PaletteFileFormat format : PaletteFileFormat::allCases()) {
        const auto bytes = sixteen.data(format);
        if (format == PaletteFileFormat::upl) {
            ASSERT_FALSE(bytes);
            EXPECT_EQ(description(bytes.error()), "This format holds 64 colours; the palette has 16.");
            continue;
        }
        ASSERT_TRUE(bytes) << format.rawValue();
        const auto read = format.read(*bytes, "Shades");
        ASSERT_TRUE(read) << format.rawValue();
        EXPECT_EQ(read->colours.size(), 16u) << format.rawValue();
        EXPECT_EQ(PaletteContentType::of(format).format, format);
    }
    EXPECT_EQ(PaletteExport::defaultFileName(PaletteFileFormat::gpl), QStringLiteral("Palette.gpl"));
    EXPECT_STREQ(PaletteContentType::of(PaletteFileFormat::ppal).identifier, "net.quenfold.pixmoor.palette");
}

// What the desktop's MIME package declares of one type.
struct DeclaredType {
    QStringList globs;
    QStringList parents;
};

// Maps a MIME type's name to its glob patterns and parent types. A type that declares neither gets
// no entry, because entries are created when the first of these is stored.
std::map<QString, DeclaredType> declaredTypes(const QString& path)
{
    std::map<QString, DeclaredType> types;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    // Holds the type whose element was opened last, so that the glob and sub-class-of elements
    // inside it are filed under the right name.
    QString current;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("mime-type"))
            current = xml.attributes().value(QLatin1String("type")).toString();
        else if (name == QLatin1String("glob"))
            types[current].globs << xml.attributes().value(QLatin1String("pattern")).toString();
        else if (name == QLatin1String("sub-class-of"))
            types[current].parents << xml.attributes().value(QLatin1String("type")).toString();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return types;
}

TEST(PaletteContentType, EveryPaletteFileIsDeclaredToTheDesktop)
{
    // PIXMOOR_DATA is a string literal set by the build, joined here to the file name by the
    // compiler.
    const auto types = declaredTypes(QStringLiteral(PIXMOOR_DATA "/net.quenfold.pixmoor.xml"));
    for (const PaletteContentType& type : PaletteContentType::allCases()) {
        const QString name = QString::fromLatin1(type.mimeType);
        const auto found = types.find(name);
        ASSERT_NE(found, types.end()) << type.mimeType;
        const auto raw = type.format.rawValue();
        // Built from pointer and length, so the raw value doesn't need a terminating zero.
        const QString glob = QStringLiteral("*.") + QString::fromLatin1(raw.data(), qsizetype(raw.size()));
        // The whole list is compared, so a second pattern in the package fails the test just as a
        // missing one does.
        EXPECT_EQ(found->second.globs, QStringList { glob }) << type.mimeType;
        // The conformances: the program's palette is JSON, two formats are text, the rest plain data.
        const bool text = type.format == PaletteFileFormat::gpl || type.format == PaletteFileFormat::pal;
        const QStringList parents = type.format == PaletteFileFormat::ppal ? QStringList { "application/json" }
            : text                                                         ? QStringList { "text/plain" }
                                                                           : QStringList {};
        EXPECT_EQ(found->second.parents, parents) << type.mimeType;
        // Holds in both directions: the two text formats must have a "text/" type, and the other
        // formats must not.
        EXPECT_EQ(name.startsWith(QStringLiteral("text/")), text) << type.mimeType;
    }
}

} // namespace
} // namespace pixmoor
