/*
 * Checks how a saved brush list is read, kept and written, both through an editor model and
 * straight through the encoder and decoder. The fixture gives each test a temporary folder with a
 * legacy and a support folder. A test puts files there, builds a model over them, changes brushes,
 * then compares list, message and disk. Writing happens on the store's own thread, so a test
 * flushes the store before it reads the file a save should have left. Some tests swap the file
 * writer to hold, fail or throw, and the last ones compare encoded text with what is read back.
 */
#include "EditorTestSupport.hpp"

#include "paint/Selection.hpp"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <new>

using namespace pixmoor;
using namespace pixmoor::testing;

namespace {

namespace fs = std::filesystem;

// A brush of the mode cut from a blank document.
PixelBrush blankBrush(TargetMode mode, int64_t width = 8, int64_t height = 8)
{
    // The copied region is dereferenced unchecked, so width and height must be a size that
    // `copyRegion` accepts for a new document of this mode.
    return PixelBrush::fromSelection(
        *copyRegion(PixelDocument(mode), { 0, 0, width, height }), std::nullopt, std::nullopt);
}

// Each call makes a new id, so two calls with the same name give different brushes. A test that
// compares lists must keep the one it wrote.
SavedBrush savedBrush(std::string name, TargetMode mode = TargetMode::next320)
{
    return SavedBrush { QUuid::createUuid(), std::move(name), blankBrush(mode) };
}

// A file that cannot be opened reads as empty text, so comparing with a non-empty text also fails
// when the file is missing.
std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const fs::path& path, std::string_view text)
{
    // The fixture makes neither folder itself, so the parent is created here.
    fs::create_directories(path.parent_path());
    // The stream is a temporary: it is closed at the end of this statement, so the bytes are in
    // the file before a model opens it. Existing content is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// The brush folder and legacy folder of one test, and models over them.
class BrushFile : public ::testing::Test {
protected:
    // These paths only name places inside the temporary folder. Nothing exists there until a test
    // or the store creates it, which lets a test check that the support folder was never made.
    fs::path legacy() const { return fs::path(m_folder.path().toStdString()) / "Documents"; }
    fs::path support() const { return fs::path(m_folder.path().toStdString()) / "Support"; }
    fs::path file() const { return support() / "brushes.json"; }

    // A window's model over this test's folders: with the store of its
    // folders that every such model shares, or with a store of its own whose
    // clock stands at `seconds`.
    std::unique_ptr<EditorModel> model(TargetMode mode = TargetMode::next320, bool shared = false)
    {
        TestEnvironment environment;
        environment.brushes
            = shared ? nullptr : std::make_shared<BrushStore>(legacy(), support(), [] { return seconds; });
        return std::make_unique<EditorModel>(
            PixelDocument(mode), BrushModeSettings {}, true, legacy(), support(), environment.environment());
    }
    // The fixed clock makes the name of a file moved aside predictable. `keptName` below spells
    // out the same number, so the two must change together.
    static constexpr int64_t seconds = 1'765'000'000;
    const std::string keptName = "brushes.unreadable-1765000000.json";

    std::vector<std::string> supportFiles() const
    {
        // Throws if the support folder does not exist. The names are sorted because a directory is
        // listed in no particular order.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(support()))
            names.push_back(entry.path().filename().string());
        std::ranges::sort(names);
        return names;
    }

private:
    // Outlives the models a test body holds in local variables, so a store that still writes while
    // it is destroyed finds its folder in place.
    QTemporaryDir m_folder;
};

TEST_F(BrushFile, NoFileLeavesTheListEmptyAndSaysNothing)
{
    auto m = model();
    EXPECT_TRUE(m->brushes().empty());
    EXPECT_FALSE(m->selectedBrushID());
    EXPECT_FALSE(m->errorMessage());
    // Looking for a file must not create the folder it would be in.
    EXPECT_FALSE(fs::exists(support()));
}

TEST_F(BrushFile, LegacyFileIsMovedAndLoaded)
{
    const std::vector<SavedBrush> list { savedBrush("Old") };
    writeText(legacy() / "brushes.json", *encodeBrushList(list));
    auto m = model();
    EXPECT_EQ(m->brushes(), list);
    // Loading selects the first brush but does not switch the editor over to it: `useCustomBrush`
    // stays false.
    EXPECT_EQ(m->selectedBrushID(), list[0].id);
    EXPECT_FALSE(m->useCustomBrush());
    EXPECT_FALSE(fs::exists(legacy() / "brushes.json"));
    EXPECT_TRUE(fs::exists(file()));
}

TEST_F(BrushFile, SupportFileWinsOverALegacyFile)
{
    const std::vector<SavedBrush> current { savedBrush("Current") }, old { savedBrush("Old") };
    writeText(file(), *encodeBrushList(current));
    writeText(legacy() / "brushes.json", *encodeBrushList(old));
    EXPECT_EQ(model()->brushes(), current);
    // The legacy file is neither merged nor removed when a support file exists.
    EXPECT_EQ(fileText(legacy() / "brushes.json"), *encodeBrushList(old));
}

// Files that are rejected whole: the list stays empty and the file is kept
// aside under a name with the time, which the message names.
struct UnreadableCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    std::string name;
    // A function, so that the text is built when its test runs and not while the suite is being
    // registered.
    std::function<std::string()> text;
};

// GoogleTest finds this by its name and argument types. Without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const UnreadableCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnreadableBrushFile : public BrushFile, public ::testing::WithParamInterface<UnreadableCase> { };

TEST_P(UnreadableBrushFile, IsMovedAsideAndNamed)
{
    const std::string text = GetParam().text();
    writeText(file(), text);
    auto m = model();
    EXPECT_TRUE(m->brushes().empty());
    EXPECT_FALSE(m->selectedBrushID());
    EXPECT_EQ(supportFiles(), std::vector<std::string> { keptName });
    EXPECT_EQ(fileText(support() / keptName), text);
    ASSERT_TRUE(m->errorMessage());
    EXPECT_TRUE(m->errorMessage()->starts_with("Could not restore brushes: "));
    EXPECT_TRUE(m->errorMessage()->ends_with(". The unreadable file was kept as " + keptName + "."));
    // The move succeeded, so nothing is left under the normal name that a save could overwrite.
    EXPECT_FALSE(m->brushStore().savingSuspended());
    // The next save starts a new file.
    m->setSelection(PixelRegion { 0, 0, 8, 8 });
    m->pickUpBrush();
    // `pickUpBrush` only hands the list over. Without the flush the file might not be there yet
    // when it is read.
    m->brushStore().flush();
    EXPECT_EQ(fileText(file()), *encodeBrushList(m->brushes()));
}

INSTANTIATE_TEST_SUITE_P(BrushFile, UnreadableBrushFile,
    ::testing::Values(UnreadableCase { "RepeatedID",
                          [] {
                              SavedBrush one = savedBrush("One"), two = savedBrush("Two");
                              // Each brush is valid alone; only the id they share makes the list
                              // unreadable.
                              two.id = one.id;
                              return *encodeBrushList({ one, two });
                          } },
        UnreadableCase { "BrushWiderThan640",
            [] {
                SavedBrush wide = savedBrush("Wide");
                wide.brush.width = 641;
                // The pixel count follows the new width, 641 * 8 = 5128 for a height of 8, so the
                // width is what gets the brush refused and not a mismatch with its pixels.
                wide.brush.pixels.assign(641 * 8, 0);
                return *encodeBrushList({ wide });
            } },
        UnreadableCase { "PaletteOneColourShort",
            [] {
                SavedBrush brush = savedBrush("Short");
                brush.brush.palette.pop_back();
                return *encodeBrushList({ brush });
            } },
        UnreadableCase { "NotAnArray", [] { return std::string(R"({"id":"x"})"); } },
        UnreadableCase { "TrailingComma",
            [] {
                std::string text = *encodeBrushList({ savedBrush("One") });
                // Inserts before the closing bracket: `[{…}]` becomes `[{…},]`.
                return text.insert(text.size() - 1, ",");
            } },
        UnreadableCase { "UnclosedArray",
            [] {
                std::string text = *encodeBrushList({ savedBrush("One") });
                text.pop_back();
                return text;
            } },
        UnreadableCase { "ElementsInterleaved",
            [] {
                // Brackets that pair up only when counted together.
                std::string text = *encodeBrushList({ savedBrush("One") });
                // Strips the outer brackets and builds `[{…}]][`. Openings and closings are equal
                // in number, but the second closing bracket comes when nothing is open, so a check
                // of the totals alone would accept it.
                return "[" + text.substr(1, text.size() - 2) + "]]" + "[";
            } },
        UnreadableCase { "TextAfterTheArray", [] { return *encodeBrushList({ savedBrush("One") }) + " x"; } },
        UnreadableCase { "MissingName",
            [] {
                nlohmann::json list = nlohmann::json::parse(*encodeBrushList({ savedBrush("Named") }));
                // Unlike the optional keys of a brush, the name must be present.
                list[0].erase("name");
                return list.dump();
            } },
        UnreadableCase { "BadID",
            [] {
                nlohmann::json list = nlohmann::json::parse(*encodeBrushList({ savedBrush("Named") }));
                list[0]["id"] = "not-an-id";
                return list.dump();
            } },
        UnreadableCase { "LargerThanTheCap", [] { return std::string(size_t(maxBrushListBytes) + 1, ' '); } }),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return info.param.name; });

TEST_F(BrushFile, EmptyArrayAndAbsentOptionalKeysLoad)
{
    writeText(file(), "[]");
    auto m = model();
    EXPECT_TRUE(m->brushes().empty());
    EXPECT_FALSE(m->errorMessage());

    SavedBrush bare = savedBrush("Bare");
    // The other optional values are already unset in a blank brush, so after this none of the four
    // keys should be written.
    bare.brush.transparentIndex.reset();
    nlohmann::json list = nlohmann::json::parse(*encodeBrushList({ bare }));
    for (const char* key : { "transparentIndex", "mask", "transparencyMask", "anchor" })
        EXPECT_FALSE(list[0]["brush"].contains(key)) << key;
    const std::string text = list.dump();
    const auto read = decodeBrushList(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, std::vector<SavedBrush> { bare });
}

TEST_F(BrushFile, UnmovableUnreadableFileSuspendsSavingUntilItMoves)
{
    writeText(file(), "not json");
    // A file already under the name it would be kept as blocks the move.
    writeText(support() / keptName, "older");
    auto m = model(TargetMode::spectrum);
    ASSERT_TRUE(m->errorMessage());
    EXPECT_TRUE(m->brushStore().savingSuspended());
    // The message must not claim that the file was kept under another name, since it never moved.
    EXPECT_EQ(m->errorMessage()->find("kept as"), std::string::npos);

    m->setSelection(PixelRegion { 0, 0, 8, 8 });
    m->pickUpBrush();
    EXPECT_EQ(m->brushes().size(), 1u);
    // The brush joins the list in memory while the file stays as it was. No flush is needed here:
    // the refusal is already in the message when `pickUpBrush` returns.
    EXPECT_EQ(fileText(file()), "not json");
    ASSERT_TRUE(m->errorMessage());
    EXPECT_TRUE(m->errorMessage()->starts_with("Could not save brushes: "));

    // Once the file can move, the next save moves it and writes the list.
    fs::remove(support() / keptName);
    // The new id matches no brush, so the list stays the same, but the call still asks for a save,
    // and that save tries the move again.
    m->deleteBrushes(QUuid::createUuid());
    m->brushStore().flush();
    EXPECT_FALSE(m->brushStore().savingSuspended());
    EXPECT_EQ(fileText(support() / keptName), "not json");
    EXPECT_EQ(fileText(file()), *encodeBrushList(m->brushes()));
}

TEST_F(BrushFile, ModelsOfOneFileShareTheirList)
{
    auto first = model(TargetMode::next320, true);
    auto second = model(TargetMode::spectrum, true);
    EXPECT_EQ(&first->brushStore(), &second->brushStore());
    first->setSelection(PixelRegion { 0, 0, 8, 8 });
    first->pickUpBrush();
    second->setSelection(PixelRegion { 0, 0, 8, 8 });
    // Attached after the first brush was picked up, so the one change it counts comes from the
    // other model.
    FieldRecorder firstFields(*first);
    second->pickUpBrush();
    second->brushStore().flush();
    EXPECT_EQ(firstFields.count(EditorModel::Field::brushes), 1u);
    // Neither save dropped the other's brush.
    ASSERT_EQ(first->brushes().size(), 2u);
    // Numbering runs over the shared list, so the second model's first brush is already number 2.
    EXPECT_EQ(first->brushes()[1].name, "Brush 2");
    // The pointer and the size come from two separate reads of the file, which agree because the
    // flush above has finished the writing. Both strings live until the decoder returns.
    const auto stored = decodeBrushList(
        std::span(reinterpret_cast<const uint8_t*>(fileText(file()).data()), fileText(file()).size()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, first->brushes());
    // A spectrum brush is no choice for a next320 document.
    EXPECT_EQ(first->compatibleBrushes().size(), 1u);
}

TEST_F(BrushFile, WithoutStorageNothingIsReadOrWritten)
{
    writeText(legacy() / "brushes.json", *encodeBrushList({ savedBrush("Old") }));
    // The `false` turns storage off. The legacy file written above must then be neither loaded nor
    // moved, and later edits must leave no support folder.
    auto m = std::make_unique<EditorModel>(
        PixelDocument(TargetMode::next320), BrushModeSettings {}, false, legacy(), support());
    EXPECT_TRUE(m->brushes().empty());
    m->setSelection(PixelRegion { 0, 0, 8, 8 });
    m->pickUpBrush();
    ASSERT_EQ(m->brushes().size(), 1u);
    m->flipOrRotateBrush(std::nullopt);
    m->deleteBrushes(m->brushes()[0].id);
    EXPECT_FALSE(fs::exists(support()));
    EXPECT_TRUE(fs::exists(legacy() / "brushes.json"));
    EXPECT_FALSE(m->errorMessage());
}

// A file writer that keeps what it was given instead of writing, and can hold
// the first write until the test lets it go.
struct HeldWriter {
    // Guards `written`, which the writer thread appends to. Tests read it without the lock, but
    // only after a flush, when no write is running.
    std::mutex mutex;
    std::vector<std::string> written;
    std::promise<void> firstStarted, release;
    // Built from `release`, so it must be declared after it: members are initialised in the order
    // of their declaration.
    std::shared_future<void> released = release.get_future().share();
    // What every write returns; empty means success. It is read on the writer thread without the
    // lock, so set it before the first save.
    std::optional<std::string> failure;

    // The returned function keeps a pointer to this object, which must therefore outlive its use
    // by the store.
    BrushStore::FileWriter writer()
    {
        return [this](const fs::path&, std::string_view bytes) -> std::optional<std::string> {
            bool first = false;
            {
                const std::lock_guard lock(mutex);
                written.emplace_back(bytes);
                first = written.size() == 1;
            }
            // The wait is outside the lock, so a held write does not block others from `mutex`.
            // Only the first write gets here, as a promise can be fulfilled just once.
            if (first) {
                firstStarted.set_value();
                released.wait();
            }
            return failure;
        };
    }
};

TEST_F(BrushFile, ABurstOfBrushChangesWritesOnceOrTwiceAndTheLastListLands)
{
    // Made first, so that it outlives the store's writer thread.
    HeldWriter held;
    auto m = model();
    m->brushStore().setFileWriter(held.writer());
    m->setSelection(PixelRegion { 0, 0, 16, 8 });
    m->pickUpBrush();
    // The first write holds the writer thread; the editor goes on meanwhile.
    held.firstStarted.get_future().wait();
    // Ten flips, ten anchors and the turn below make 21 changes while the first write is held.
    // They must collapse into a single second write that carries the last list.
    for (int i = 0; i < 10; ++i) {
        m->flipOrRotateBrush(true);
        m->setBrushAnchor(PixelPoint { i, 1 });
    }
    m->flipOrRotateBrush(std::nullopt);
    // Must come before the flush, which would otherwise wait for a write that is itself waiting
    // for this.
    held.release.set_value();
    m->brushStore().flush();
    ASSERT_EQ(held.written.size(), 2u);
    EXPECT_EQ(held.written.back(), *encodeBrushList(m->brushes()));
    // The brush was picked up 16 wide and 8 high, so a width of 8 shows that the final quarter
    // turn is in the list.
    EXPECT_EQ(m->brushes()[0].brush.width, 8) << "turned last";
    EXPECT_FALSE(m->errorMessage());
}

TEST_F(BrushFile, TheListHandedOverLandsWhenTheStoreGoes)
{
    auto store = std::make_shared<BrushStore>(legacy(), support());
    const std::vector<SavedBrush> list { savedBrush("Kept"), savedBrush("Also kept", TargetMode::spectrum) };
    store->setBrushes(list);
    ASSERT_TRUE(store->save());
    // Drops the only reference without a flush, so the destructor itself must finish the pending
    // write before it returns.
    store.reset();
    EXPECT_EQ(fileText(file()), *encodeBrushList(list));
}

TEST_F(BrushFile, AFailedWriteIsToldToTheEditorThatAskedForIt)
{
    HeldWriter held;
    // Released in advance, so the first write does not wait.
    held.release.set_value();
    auto asking = model(TargetMode::next320, true);
    auto other = model(TargetMode::next320, true);
    held.failure = "The disk is full.";
    // Both models use this one store, so the failing writer serves both. Only the model that asked
    // for the save may show the message.
    asking->brushStore().setFileWriter(held.writer());
    asking->setSelection(PixelRegion { 0, 0, 8, 8 });
    asking->pickUpBrush();
    asking->brushStore().flush();
    EXPECT_EQ(asking->errorMessage(), "Could not save brushes: The disk is full.");
    EXPECT_FALSE(other->errorMessage());
    EXPECT_FALSE(fs::exists(file()));

    // The message also comes without waiting, through the event loop.
    asking->setErrorMessage(std::nullopt);
    QEventLoop loop;
    QObject::connect(&asking->brushStore(), &BrushStore::saveFinished, &loop, &QEventLoop::quit);
    // Ends the loop after 20 seconds if the signal never comes, so the test fails instead of
    // hanging.
    QTimer::singleShot(std::chrono::seconds(20), &loop, &QEventLoop::quit);
    asking->flipOrRotateBrush(false);
    EXPECT_FALSE(asking->errorMessage()) << "not before the write is done";
    loop.exec();
    EXPECT_EQ(asking->errorMessage(), "Could not save brushes: The disk is full.");
}

// The writer thread runs out of memory: the write fails as any other does,
// told to the editor that asked, and the thread lives on for the next one.
TEST_F(BrushFile, AWriteThatRunsOutOfMemoryIsAFailedWrite)
{
    auto asking = model(TargetMode::next320, true);
    // The exception is thrown on the writer thread, where letting it escape would end the whole
    // process.
    asking->brushStore().setFileWriter(
        [](const fs::path&, std::string_view) -> std::optional<std::string> { throw std::bad_alloc(); });
    const std::string refusal = "Could not save brushes: Memory ran out while saving the brushes. Close other "
                                "documents or programs, then try again.";
    asking->setSelection(PixelRegion { 0, 0, 8, 8 });
    asking->pickUpBrush();
    asking->brushStore().flush();
    EXPECT_EQ(asking->errorMessage(), refusal);
    EXPECT_FALSE(fs::exists(file()));

    // The next write is taken and told the same way.
    asking->setErrorMessage(std::nullopt);
    // A second failure can only be reported if the thread survived the first.
    asking->flipOrRotateBrush(false);
    asking->brushStore().flush();
    EXPECT_EQ(asking->errorMessage(), refusal);
}

TEST(BrushList, ElementsAreFoundWhateverTheirNamesHold)
{
    // Each brush is parsed on its own: the split must not be fooled by
    // brackets, commas, quotes and backslashes inside names.
    const std::vector<SavedBrush> list { savedBrush(R"(a "],[" b)"), savedBrush(R"(\"}{\)"), savedBrush("],{\"id\":"),
        savedBrush("") };
    // The second name ends in a backslash, which JSON writes as two before the closing quote. A
    // split that took each quote after a backslash as escaped would miss the end of that name.
    const auto text = encodeBrushList(list);
    ASSERT_TRUE(text);
    // The same list pretty-printed, as a hand-edited file might be.
    const std::string spaced = "\n  " + nlohmann::json::parse(*text).dump(2) + "\n";
    for (const std::string& form : { *text, spaced }) {
        const auto read = decodeBrushList(std::span(reinterpret_cast<const uint8_t*>(form.data()), form.size()));
        ASSERT_TRUE(read) << form;
        EXPECT_EQ(*read, list);
    }
    for (const std::string empty : { "[]", " [ \n ] " }) {
        const auto read = decodeBrushList(std::span(reinterpret_cast<const uint8_t*>(empty.data()), empty.size()));
        ASSERT_TRUE(read) << empty;
        EXPECT_TRUE(read->empty());
    }
    // Empty text is malformed too: it is not the same as an empty list.
    for (const std::string broken : { "[,]", "[1,]", "[", "]", "[{}", "" }) {
        const auto read = decodeBrushList(std::span(reinterpret_cast<const uint8_t*>(broken.data()), broken.size()));
        ASSERT_FALSE(read) << broken;
        EXPECT_EQ(read.error(), BrushListError::malformed) << broken;
    }
}

TEST(BrushList, WritesWhatItReads)
{
    SavedBrush full = savedBrush("Full");
    // An anchor may lie far outside the 8 by 8 brush, on the negative side as well.
    full.brush.anchor = PixelPoint { -3, 16384 };
    // One entry for each pixel: 8 * 8 = 64.
    full.brush.mask = std::vector<uint8_t>(64, 1);
    full.brush.mask->at(5) = 0;
    full.brush.transparencyMask = std::vector<uint8_t>(64, 0);
    const std::vector<SavedBrush> list { full, savedBrush("Plain", TargetMode::spectrum) };
    const auto text = encodeBrushList(list);
    ASSERT_TRUE(text);
    // Parsing and dumping again gives the same text only if there is no spare whitespace and the
    // keys are in the library's sorted order.
    EXPECT_EQ(nlohmann::json::parse(*text).dump(), *text) << "compact";
    const auto read = decodeBrushList(std::span(reinterpret_cast<const uint8_t*>(text->data()), text->size()));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, list);
}

TEST(BrushList, IsEachBrushAsTheLibraryWritesIt)
{
    // Every optional key present, a palette, names to escape; and every one absent.
    SavedBrush full = savedBrush("Caf\xC3\xA9 \"quoted\"\t\x01");
    full.brush.anchor = PixelPoint { -3, 16384 };
    full.brush.mask = std::vector<uint8_t>(64, 1);
    full.brush.mask->at(5) = 0;
    full.brush.transparencyMask = std::vector<uint8_t>(64, 0);
    full.brush.transparentIndex = 7;
    full.brush.palette = { NextColour::unchecked(1, 2, 3), NextColour::unchecked(255, 0, 128) };
    const std::vector<SavedBrush> list { full, savedBrush("", TargetMode::spectrum),
        savedBrush("Tiles", TargetMode::tiles4) };
    std::string expected = "[";
    for (const SavedBrush& saved : list) {
        // Longer than the opening bracket alone means that an element is already there, so the
        // comma goes before each one but the first.
        if (expected.size() > 1)
            expected += ',';
        expected += nlohmann::json {
            { "id", saved.id.toString(QUuid::WithoutBraces).toStdString() }, { "name", saved.name },
            { "brush", saved.brush }
        }.dump();
    }
    expected += ']';
    const auto text = encodeBrushList(list);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, expected);

    // The byte C3 opens a two-byte UTF-8 sequence that never ends. The library refuses to write
    // it, and its exception passes through the encoder instead of becoming an error result.
    SavedBrush broken = savedBrush("broken \xC3");
    EXPECT_THROW((void)encodeBrushList({ broken }), nlohmann::json::type_error);
}

} // namespace
