/*
 * Writes export bundles into temporary folders and reads the results back from disk. A bundle of
 * one file becomes a plain file named by the target path, while none or several become a folder
 * whose entries keep their own names once cleaned. Several tests also list the parent folder,
 * since a replaced, cancelled or failed write must leave nothing extra beside the target.
 */
#include "editor/ExportBundle.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <regex>
#include <stop_token>
#include <set>

namespace pixmoor {
namespace {

// Copies by the string's length, so zero bytes survive. Such text must come with an explicit
// length, as a string made from a bare literal ends at its first zero.
ExportFile named(std::string name, std::string text)
{
    return { std::move(name), std::vector<uint8_t>(text.begin(), text.end()) };
}

// A file that cannot be opened gives a marker text, so it is not mistaken for an empty file.
std::string contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll().toStdString();
}

// Hidden entries are listed too, so a leftover whose name starts with a dot would show up. Sorting
// by name allows comparison with a fixed list.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

TEST(ExportBundle, OneFileIsWrittenAsExactlyItsBytes)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("Level.map");
    ASSERT_TRUE(ExportBundle({ named("other name.bin", std::string("\0\1\2", 3)) }).write(target));
    EXPECT_EQ(contents(target), std::string("\0\1\2", 3));
    EXPECT_EQ(entries(dir.path()), QStringList { "Level.map" });
    // Written again over the file.
    ASSERT_TRUE(ExportBundle({ named("x", "new") }).write(target));
    EXPECT_EQ(contents(target), "new");
}

TEST(ExportBundle, SeveralFilesMakeAFolderKeepingTheFirstOfEqualNames)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("Map Tiled");
    // Both entries are called Tiles.png before any cleaning, so the later one is dropped rather
    // than numbered.
    const ExportBundle bundle({ named("Map.tmj", "{}"), named("Tiles.png", "first"), named("Sprites.png", "s"),
        named("Tiles.png", "later") });
    EXPECT_TRUE(bundle.isFolder());
    ASSERT_TRUE(bundle.write(target));
    EXPECT_EQ(entries(target), (QStringList { "Map.tmj", "Sprites.png", "Tiles.png" }));
    EXPECT_EQ(contents(target + "/Tiles.png"), "first");
    EXPECT_EQ(contents(target + "/Map.tmj"), "{}");
    // Nothing is left beside it.
    EXPECT_EQ(entries(dir.path()), QStringList { "Map Tiled" });
}

// A stop requested before the bundle reaches its place leaves the target as it
// was and nothing beside it, whether one file or a folder.
TEST(ExportBundle, AStopBeforeTheEndLeavesNothing)
{
    QTemporaryDir dir;
    std::stop_source stopped;
    stopped.request_stop();
    const QString file = dir.filePath("Level.map"), folder = dir.filePath("Map LDtk");
    ASSERT_TRUE(ExportBundle({ named("Level.map", "old") }).write(file));
    // Both shapes get a token that is already stopped: the old Level.map must survive the first
    // write, and the second must not create its folder.
    for (const auto& [bundle, target] : { std::pair(ExportBundle({ named("Level.map", "new") }), file),
             std::pair(ExportBundle({ named("Map.ldtk", "{}"), named("Tiles.png", "t") }), folder) }) {
        const auto written = bundle.write(target, stopped.get_token());
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().kind, ExportWriteError::Kind::cancelled);
        EXPECT_EQ(description(written.error()), "The export was cancelled.");
    }
    EXPECT_EQ(contents(file), "old");
    EXPECT_EQ(entries(dir.path()), QStringList { "Level.map" });
}

TEST(ExportBundle, NoFilesMakeAnEmptyFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(ExportBundle().write(dir.filePath("Empty")));
    EXPECT_TRUE(QFileInfo(dir.filePath("Empty")).isDir());
    EXPECT_TRUE(entries(dir.filePath("Empty")).isEmpty());
}

TEST(ExportBundle, FolderNamesAreMadeSafeAndUnique)
{
    // A slash or tab becomes an underscore, and names that clash only after cleaning are numbered:
    // a/b.png becomes a_b.png, so the real a_b.png becomes "a_b 2.png". Clashes ignore case,
    // giving "map 2.png" after Map.PNG. The names "." and ".." both become Untitled, the second
    // one numbered.
    const ExportBundle bundle(
        { named("../up.png", "1"), named("a/b.png", "2"), named("a_b.png", "3"), named(".", "4"), named("..", "5"),
            named("Tab\there.tmj", "6"), named("Map.PNG", "7"), named("map.png", "8"), named("plain.ldtk", "9") });
    std::vector<std::string> names;
    for (const ExportFile& entry : bundle.folderEntries())
        names.push_back(entry.name);
    const std::vector<std::string> expected { ".._up.png", "a_b.png", "a_b 2.png", "Untitled", "Untitled 2",
        "Tab_here.tmj", "Map.PNG", "map 2.png", "plain.ldtk" };
    EXPECT_EQ(names, expected);
    for (const std::string& name : names) {
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_NE(name, ".");
        EXPECT_NE(name, "..");
    }

    QTemporaryDir dir;
    ASSERT_TRUE(bundle.write(dir.filePath("out")));
    EXPECT_EQ(entries(dir.filePath("out")).size(), 9);
    EXPECT_EQ(entries(dir.path()), QStringList { "out" });
}

TEST(ExportBundle, AFolderReplacesWhatWasThereWhole)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("Map LDtk");
    // The old folder holds a nested folder and a file, so a write that merged into it would leave
    // them in the listing.
    ASSERT_TRUE(QDir().mkpath(target + "/old/deeper"));
    QFile stale(target + "/stale.png");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    ASSERT_TRUE(ExportBundle({ named("Map.ldtk", "a"), named("Tiles.png", "b") }).write(target));
    EXPECT_EQ(entries(target), (QStringList { "Map.ldtk", "Tiles.png" }));
    // A plain file in the way is replaced too.
    const QString file = dir.filePath("was a file");
    QFile plain(file);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ASSERT_TRUE(ExportBundle({ named("a", "1"), named("b", "2") }).write(file));
    EXPECT_EQ(entries(file), (QStringList { "a", "b" }));
    EXPECT_EQ(entries(dir.path()), (QStringList { "Map LDtk", "was a file" }));
}

TEST(ExportBundle, AFailedWriteLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("no such folder/Map Tiled");
    // Parent folders are not created, so a missing one fails the write. The error's kind follows
    // the bundle's shape: two files report folder, one reports file.
    const auto folder = ExportBundle({ named("a", "1"), named("b", "2") }).write(missing);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().kind, ExportWriteError::Kind::folder);
    EXPECT_NE(description(folder.error()).find("no such folder"), std::string::npos);
    const auto file = ExportBundle({ named("a", "1") }).write(missing);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().kind, ExportWriteError::Kind::file);
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

TEST(ExportBundle, LdtkIdentifiersAreFreshLowerCaseUuids)
{
    // Groups of 8, 4, 4, 4 and 12 digits with four hyphens make 36 characters. The set drops
    // duplicates, so a size of 50 at the end means all the identifiers differ.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int count = 0; count < 50; ++count) {
        const std::string iid = ldtkIID();
        EXPECT_EQ(iid.size(), 36u);
        EXPECT_TRUE(std::regex_match(iid, form)) << iid;
        seen.insert(iid);
    }
    EXPECT_EQ(seen.size(), 50u);
}

} // namespace
} // namespace pixmoor
