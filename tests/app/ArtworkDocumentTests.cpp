/*
 * Checks how a document travels to disk and back: new documents, saving as a project or as a PNG,
 * opening, and what is left untouched when either fails. Saves and opens report back through the
 * event loop, so the fixture's helpers start one, pump events until its result arrives and hand
 * back an error text, empty on success. Most tests write into the fixture's temporary folder, open
 * the file in a second document and compare the two projects. Others call the encoding and writing
 * functions directly, or change or destroy a document while its save is under way.
 */
#include "EventCeiling.hpp"
#include "app/AppTestSupport.hpp"
#include "app/ForeignProject.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/PartExporter.hpp"


#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <set>

namespace pixmoor {
namespace {

using pixmoor::support::part;

// Parts Title (screen), Hero (sprites) and Ground (tiles); maps Level 1 and Level 2 on them.
Project richProject()
{
    // The order matters to the tests: they take part 0 (Title) as the one a PNG keeps, part 1
    // (Hero) as the one to rename, and map 0 as a map whose sprites come from Hero.
    auto project = Project::fromParts(
        { part("Title", TargetMode::next320), part("Hero", TargetMode::sprites8), part("Ground", TargetMode::tiles4) },
        { ProjectMap("Level 1", 8, 6, "Ground", "Hero"), ProjectMap("Level 2", 4, 4, "Ground", std::nullopt) });
    EXPECT_TRUE(project.has_value());
    return *project;
}

// The saves a document reported: path, error, clean.
struct SaveLog {
    explicit SaveLog(ArtworkDocument& document)
    {
        // The context object is the receiver, so the connection ends when the log is destroyed and
        // the lambda cannot run with a dangling `this`. Without it, a second save of the same
        // document would still call the first log.
        QObject::connect(&document, &ArtworkDocument::saveFinished, &context,
            [this](const QString&, const std::optional<QString>& error, bool clean) {
                // Both lists grow together, so one index describes one save. An empty error means
                // that the file was written; the clean flag is a separate answer, since a
                // successful save may still leave the document modified.
                errors.push_back(error);
                cleans.push_back(clean);
            });
    }
    size_t count() const { return errors.size(); }
    // Ends the connection with the log.
    QObject context;
    std::vector<std::optional<QString>> errors;
    std::vector<bool> cleans;
};

// Waits for the worker's result to arrive on this thread.
template <typename Done> void waitFor(Done done)
{
    // The steady clock keeps the deadline right when the system time is changed. Pumping events is
    // what lets the result in: sleeping alone would block the very thread that has to receive it.
    const auto deadline = std::chrono::steady_clock::now() + eventCeiling;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending, so this short sleep keeps the
        // loop from taking a whole core from the worker it waits for.
        QThread::msleep(2);
    }
    // A failed ASSERT returns from this helper only, not from the test that called it. In save
    // below, at(0) on the empty log then throws, which also ends that test as failed.
    ASSERT_TRUE(done());
}

// GoogleTest makes a new fixture object for each test, so every test has an empty folder of its
// own and may reuse file names. The folder and its files are removed with the fixture.
class ArtworkDocumentFiles : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_folder.filePath(name); }

    // Saves and waits; returns the error text, if any.
    std::optional<QString> save(
        ArtworkDocument& document, const QString& file, DocumentContentType type, QUndoStack* stack = nullptr)
    {
        // The log has to listen before the save starts, or a result reported early would be
        // missed. Being local, it counts this save alone, which is why waiting for a count of
        // exactly 1 works.
        SaveLog finished(document);
        document.save(file, type, stack);
        waitFor([&] { return finished.count() == 1; });
        return finished.errors.at(0);
    }

    std::optional<QString> open(ArtworkDocument& document, const QString& file)
    {
        // The outer optional says whether the callback has run, the inner one carries its error.
        // Assigning an empty error still fills the outer one, so a successful open ends the wait
        // and returns nullopt; ASSERT_FALSE(open(...)) therefore reads as "opened without an
        // error".
        std::optional<std::optional<QString>> result;
        document.open(file, [&](std::optional<QString> error) { result = error; });
        waitFor([&] { return result.has_value(); });
        return *result;
    }

    QTemporaryDir m_folder;
};

struct NamingCase {
    TargetMode mode;
    const char* name;
};

class NewDocumentNaming : public ::testing::TestWithParam<NamingCase> { };

TEST_P(NewDocumentNaming, NamesTheOnePartAfterItsMode)
{
    const ArtworkDocument document(PixelDocument(GetParam().mode), DocumentSetup::configure);
    ASSERT_EQ(document.project().parts().size(), 1u);
    EXPECT_EQ(document.project().parts()[0].name, GetParam().name);
    EXPECT_EQ(document.partIDs().size(), 1u);
    EXPECT_EQ(document.currentID(), document.partIDs()[0]);
    EXPECT_TRUE(document.mapIDs().empty());
    EXPECT_FALSE(document.currentMapID());
    // The counter stands for files read into the document, so one made from a mode starts at 0 and
    // the first successful open makes it 1.
    EXPECT_EQ(document.loads(), 0);
    EXPECT_EQ(document.setup(), DocumentSetup::configure);
}

// Both sprite modes share one name, tiles have their own, and the other modes listed are called
// "Screen". A mode with another default name needs a row here.
INSTANTIATE_TEST_SUITE_P(Modes, NewDocumentNaming,
    ::testing::Values(NamingCase { TargetMode::sprites8, "Sprites" }, NamingCase { TargetMode::sprites4, "Sprites" },
        NamingCase { TargetMode::tiles4, "Tiles" }, NamingCase { TargetMode::timexHiRes, "Screen" },
        NamingCase { TargetMode::nextLayer2, "Screen" }, NamingCase { TargetMode::spectrum, "Screen" }));

TEST_F(ArtworkDocumentFiles, ProjectRoundTripsThroughSaveAndOpen)
{
    ArtworkDocument saved(richProject());
    ASSERT_FALSE(save(saved, path("level.pixmoor"), DocumentContentType::document()));

    // The receiving document starts as different as possible, with one part, no maps and a pending
    // setup, so each check after opening can only pass if the file's content replaced that state.
    ArtworkDocument opened(PixelDocument(TargetMode::spectrum), DocumentSetup::configure);
    int changed = 0;
    QObject::connect(&opened, &ArtworkDocument::changed, [&] { ++changed; });
    ASSERT_FALSE(open(opened, path("level.pixmoor")));
    EXPECT_EQ(opened.project(), saved.project());
    EXPECT_EQ(opened.partIDs().size(), 3u);
    EXPECT_EQ(opened.mapIDs().size(), 2u);
    EXPECT_EQ(opened.currentID(), opened.partIDs()[0]);
    EXPECT_FALSE(opened.setup());
    EXPECT_EQ(opened.loads(), 1);
    EXPECT_FALSE(opened.isModified());
    EXPECT_GT(changed, 0);

    // A second read makes new identities for an equal project.
    const std::vector<QUuid> first = opened.partIDs();
    ASSERT_FALSE(open(opened, path("level.pixmoor")));
    EXPECT_EQ(opened.project(), saved.project());
    EXPECT_EQ(opened.loads(), 2);
    for (const QUuid& id : opened.partIDs())
        EXPECT_EQ(std::count(first.begin(), first.end(), id), 0);
}

TEST_F(ArtworkDocumentFiles, PngKeepsTheFirstPartAndOpensAsOnePartProject)
{
    // The file name differs from the part's on purpose. The PNG holds the pixels of part 0, Title,
    // but the opened part is called "Hero", because a PNG's part takes its name from the file.
    ArtworkDocument saved(richProject());
    ASSERT_FALSE(save(saved, path("Hero.png"), DocumentContentType::png()));

    ArtworkDocument opened(richProject());
    const int64_t loads = opened.loads();
    // Choosing a map first gives the open something to clear: the one-part project has no maps, so
    // a current map kept from before would name one that no longer exists.
    opened.setCurrentMapID(opened.mapIDs()[0]);
    ASSERT_FALSE(open(opened, path("Hero.png")));
    ASSERT_EQ(opened.project().parts().size(), 1u);
    EXPECT_EQ(opened.project().parts()[0].name, "Hero");
    EXPECT_EQ(opened.project().parts()[0].document, saved.project().parts()[0].document);
    EXPECT_TRUE(opened.project().maps().empty());
    EXPECT_FALSE(opened.currentMapID());
    EXPECT_EQ(opened.loads(), loads + 1);
}

TEST_F(ArtworkDocumentFiles, OnlyTheLastExtensionLeavesTheName)
{
    ArtworkDocument saved { PixelDocument(TargetMode::loRes) };
    ASSERT_FALSE(save(saved, path("a.b.png"), DocumentContentType::png()));
    ArtworkDocument opened { PixelDocument(TargetMode::loRes) };
    ASSERT_FALSE(open(opened, path("a.b.png")));
    // Cutting at the first dot would leave "a"; cutting only the last extension leaves "a.b".
    EXPECT_EQ(opened.project().parts()[0].name, "a.b");
}

TEST_F(ArtworkDocumentFiles, BytesDecideTheFormatNotTheName)
{
    // A project file saved under a PNG name still opens whole.
    ArtworkDocument saved(richProject());
    // The content type passed to save chooses the bytes; the .png in the path has no say in it.
    ASSERT_FALSE(save(saved, path("odd.png"), DocumentContentType::document()));
    ArtworkDocument opened { PixelDocument(TargetMode::loRes) };
    ASSERT_FALSE(open(opened, path("odd.png")));
    EXPECT_EQ(opened.project(), saved.project());
}

TEST(DocumentContentTypes, ChooseTheBytesByType)
{
    const Project project = richProject();
    const auto asProject = encodedDocument(project, DocumentContentType::document());
    // A type that is neither the project's nor a PNG's falls back to the project archive, the form
    // that keeps all parts and maps.
    const auto asOther = encodedDocument(project, DocumentContentType { QStringLiteral("application/octet-stream") });
    const auto asPng = encodedDocument(project, DocumentContentType::png());
    const auto asDocumentPng = encodedDocument(project, DocumentContentType::documentPNG());
    ASSERT_TRUE(asProject && asOther && asPng && asDocumentPng);
    // Both are project archives of the same project (their entries' times may
    // differ by the clock's tick between the two encodings).
    ASSERT_GE(asOther->size(), 2u);
    // Comparing every byte would fail now and then because of the stored times, so only the length
    // and the first two bytes are compared. Decoding the archive below then proves that the
    // content is equal.
    EXPECT_EQ(asOther->size(), asProject->size());
    EXPECT_TRUE(std::equal(asOther->begin(), asOther->begin() + 2, asProject->begin()));
    const auto reread = Project::decoded(std::span<const uint8_t>(*asOther), "project");
    ASSERT_TRUE(reread);
    EXPECT_EQ(*reread, project);
    EXPECT_EQ(*asDocumentPng, *asPng);
    // The PNG is built from part 0 and that part's own options alone; nothing of the other parts
    // or the maps goes into it.
    EXPECT_EQ(*asPng, *PixmoorPNG::encode(project.parts()[0].document, project.parts()[0].options));

    EXPECT_EQ(DocumentContentType::readableContentTypes(),
        (std::vector { DocumentContentType::document(), DocumentContentType::png() }));
    EXPECT_EQ(DocumentContentType::writableContentTypes(), DocumentContentType::readableContentTypes());
    // The extension is matched without regard to case, so "Title.PNG" counts as a PNG.
    EXPECT_EQ(DocumentContentType::forPath(QStringLiteral("/x/Title.PNG")), DocumentContentType::png());
    EXPECT_EQ(DocumentContentType::forPath(QStringLiteral("/x/Title.pixmoor")), DocumentContentType::document());
}

TEST(DocumentContentTypes, APastTheLimitDocumentIsNotWrittenAndTheMessageNamesTheLimit)
{
    // 256 frames of 4096 × 4096 sharing one buffer: more than the 4 GiB a
    // document may hold, at no cost here. Save (as a project or a PNG) and
    // Export PNG refuse it before writing anything, and say which limit.
    PixelDocument document = PixelDocument::blank(TargetMode::next320, 4096, 4096, true);
    // resize brings the total to 256 frames, filling up with copies of the current one. Each frame
    // has 4096 × 4096 = 16,777,216 pixels, so together they have 4,294,967,296, or 2 to the power
    // of 32.
    document.asset().frames.resize(256, document.frame());
    ProjectPart big;
    big.name = "Big";
    big.document = document;
    const Project project(big);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("big.png"));
    const QString limit = QStringLiteral("more than 4 GiB");
    // Both types aim at the same path. As neither may create it, the check that no file exists
    // still means something in the second round and for the exporter below.
    for (const auto& type : { DocumentContentType::document(), DocumentContentType::png() }) {
        const auto written = writeDocument(project, target, type);
        ASSERT_FALSE(written);
        const QString text = description(written.error());
        EXPECT_TRUE(text.contains(limit)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("not saved"))) << text.toStdString();
        EXPECT_FALSE(QFile::exists(target));
    }

    PartExporter exporter(nullptr);
    // The runner carries out the export's work inside write itself, on this thread, so no worker
    // has to be waited for. One pass of events afterwards delivers a result that was queued.
    exporter.setRunner([](std::function<void()> work) { work(); });
    std::optional<std::optional<QString>> outcome;
    QObject::connect(&exporter, &PartExporter::finished,
        [&](const QString&, const std::optional<QString>& error) { outcome = error; });
    exporter.write(DocumentExport::png, document, {}, target);
    QCoreApplication::processEvents();
    // The outer optional shows that finished was emitted at all, the inner one that it carried an
    // error. Both have to be filled before the text is read.
    ASSERT_TRUE(outcome && *outcome);
    EXPECT_TRUE((*outcome)->contains(limit)) << (*outcome)->toStdString();
    EXPECT_FALSE(QFile::exists(target));
}

TEST(DocumentContentTypes, SaveDialogOffersTheProjectFileFirst)
{
    const QStringList filters = saveFilters();
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].contains(QStringLiteral("*.pixmoor")));
    EXPECT_TRUE(filters[1].contains(QStringLiteral("*.png")));
}

TEST(DocumentContentTypes, WarnsWhatAPngWouldDrop)
{
    // One part without maps or tile properties loses nothing as a PNG, so there is no warning to
    // show.
    EXPECT_FALSE(pngSaveWarning(Project(part("Screen", TargetMode::spectrum))));
    const auto rich = pngSaveWarning(richProject());
    ASSERT_TRUE(rich);
    EXPECT_TRUE(rich->contains(QStringLiteral("“Title”")));
    // Of the three parts the first is the one kept, so the warning counts 3 - 1 = 2 others, and
    // both maps. The case below checks the singular form, with one map and no other part.
    EXPECT_TRUE(rich->contains(QStringLiteral("2 other parts and 2 maps")));

    auto oneMap = Project::fromParts({ part("Ground", TargetMode::tiles4) }, { ProjectMap("M", 2, 2, "Ground", {}) });
    EXPECT_TRUE(pngSaveWarning(*oneMap)->contains(QStringLiteral("1 map will not")));

    Project withTiles(part("Ground", TargetMode::tiles4));
    // Tile properties alone are enough for a warning, even when there is just one part and no map
    // to lose.
    withTiles.setTileData({ TileProperty() }, {}, 0);
    EXPECT_TRUE(pngSaveWarning(withTiles)->contains(QStringLiteral("tile properties")));
}

TEST_F(ArtworkDocumentFiles, FailedWriteLeavesTheOldFileAndReportsIt)
{
    // The first save succeeds and its bytes are the reference. The later saves to the same path
    // have to fail without changing a byte of it, whether the encoder refuses the mode or the
    // project cannot be written.
    ArtworkDocument document(richProject());
    ASSERT_FALSE(save(document, path("keep.pixmoor"), DocumentContentType::document()));
    QFile kept(path("keep.pixmoor"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray before = kept.readAll();
    kept.close();

    // nextLayer2 has no PNG form: the encoder refuses before anything is written.
    ArtworkDocument legacy { PixelDocument(TargetMode::nextLayer2) };
    const auto refused = save(legacy, path("keep.pixmoor"), DocumentContentType::png());
    ASSERT_TRUE(refused);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);
    kept.close();

    // Saving does not create missing folders; it reports an error instead.
    EXPECT_TRUE(save(document, path("missing/folder/x.pixmoor"), DocumentContentType::document()));

    // A save never calls its own file damaged: a name that is not UTF-8 (no
    // command makes one) is what the project could not be written for.
    ArtworkDocument badName(Project(part("bad \xFF name")));
    const auto notWritten = save(badName, path("keep.pixmoor"), DocumentContentType::document());
    ASSERT_TRUE(notWritten);
    EXPECT_FALSE(notWritten->contains(QStringLiteral("damaged"))) << notWritten->toStdString();
    EXPECT_TRUE(notWritten->contains(QStringLiteral("could not be written"))) << notWritten->toStdString();
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);
}

// Projects another program made, each with a name longer than the path of
// its file in a ZIP archive can hold (65,535 bytes) once the folder and the
// extension are added: the file gives them short paths of its own.
struct ForeignLongName {
    const char* label;
    bool map; // the long name is the map's, else the part's
    std::string name;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside the
// struct. Failure messages then show the short label instead of a dump of the object's bytes.
void PrintTo(const ForeignLongName& c, std::ostream* os)
{
    *os << c.label;
}

// The count is in characters, not bytes: 30,000 of them take 90,000 bytes. That is past the limit
// of 65,535 although the number of characters is well below it, so a check that counted characters
// would miss it.
std::string threeByteCharacters(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += "\xE2\x82\xAC";
    return text;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one that the fixture already has.
class ForeignLongNames : public ArtworkDocumentFiles, public ::testing::WithParamInterface<ForeignLongName> { };

TEST_P(ForeignLongNames, OpenSaveAndSaveAsAndReopenWhole)
{
    const ForeignLongName& c = GetParam();
    const std::vector<uint8_t> bytes = support::foreignProject(c.name, c.map);
    ASSERT_FALSE(bytes.empty());
    QFile file(path("made elsewhere.pixmoor"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    file.close();

    ArtworkDocument document(PixelDocument(TargetMode::spectrum), DocumentSetup::configure);
    ASSERT_FALSE(open(document, path("made elsewhere.pixmoor")));
    // This is a copy taken before any save, so both files are compared with what was first read.
    // The first round replaces the foreign archive itself, so from then on that path holds the
    // document's own output.
    const Project opened = document.project();
    EXPECT_EQ(c.map ? opened.maps()[0].name : opened.parts()[0].name, c.name);
    // Save over the file it came from, and Save As to another.
    for (const QString& target : { path("made elsewhere.pixmoor"), path("saved as.pixmoor") }) {
        const auto error = save(document, target, DocumentContentType::document());
        ASSERT_FALSE(error) << error->toStdString();
        ArtworkDocument reopened(PixelDocument(TargetMode::spectrum), DocumentSetup::configure);
        ASSERT_FALSE(open(reopened, target));
        EXPECT_EQ(reopened.project(), opened);
    }
}

// A name of 65,530 bytes fits the limit by itself but leaves only 5 bytes for the folder and the
// extension. The 90,000 bytes of the last row are too long even alone.
INSTANTIATE_TEST_SUITE_P(Table, ForeignLongNames,
    ::testing::Values(ForeignLongName { "PartOf65530Characters", false, std::string(65530, 'p') },
        ForeignLongName { "MapOf65530Characters", true, std::string(65530, 'm') },
        ForeignLongName { "PartOf30000ThreeByteCharacters", false, threeByteCharacters(30000) }),
    [](const ::testing::TestParamInfo<ForeignLongName>& info) { return std::string(info.param.label); });

TEST_F(ArtworkDocumentFiles, APartRenamedTo30000ThreeByteCharactersSavesAndReopens)
{
    ArtworkDocument document(richProject());
    QUndoStack stack;
    // Parts are addressed by identity, not by name, so the id is taken before the rename and does
    // not depend on what the part is called.
    const QUuid hero = document.partIDs()[1];
    const std::string name = threeByteCharacters(30000);
    ASSERT_TRUE(document.changeUndoably(
        QStringLiteral("Rename Part"), &stack, [&](ArtworkDocument& d) { return d.renamePart(hero, name); }));
    const auto error = save(document, path("renamed.pixmoor"), DocumentContentType::document(), &stack);
    ASSERT_FALSE(error) << error->toStdString();
    ArtworkDocument reopened(PixelDocument(TargetMode::spectrum), DocumentSetup::configure);
    ASSERT_FALSE(open(reopened, path("renamed.pixmoor")));
    EXPECT_EQ(reopened.project().parts()[1].name, name);
    // The maps that use the part follow its name.
    EXPECT_EQ(reopened.project().maps()[0].spritePart, name);
    EXPECT_EQ(reopened.project(), document.project());
}

TEST_F(ArtworkDocumentFiles, FailedReadChangesNothing)
{
    ArtworkDocument document(richProject());
    // The layout and the load count are taken before two kinds of failure: a file that exists but
    // is no document, and one that is not there. Neither may replace anything or count as a load.
    const ArtworkDocument::Layout before = document.layout();
    const int64_t loads = document.loads();
    QFile junk(path("junk.pixmoor"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a document");
    junk.close();
    EXPECT_TRUE(open(document, path("junk.pixmoor")));
    EXPECT_TRUE(open(document, path("absent.pixmoor")));
    EXPECT_EQ(document.layout(), before);
    EXPECT_EQ(document.loads(), loads);
}

TEST_F(ArtworkDocumentFiles, SaveMarksCleanOnlyWhenNothingChangedMeanwhile)
{
    ArtworkDocument document(richProject());
    QUndoStack stack;
    const QUuid hero = document.partIDs()[1];
    document.changeUndoably(
        QStringLiteral("Rename Part"), &stack, [&](ArtworkDocument& d) { return d.renamePart(hero, "Heroine"); });
    EXPECT_TRUE(document.isModified());
    EXPECT_FALSE(stack.isClean());

    // Passing the stack lets the save mark it clean along with the document. Saves without one, as
    // in the tests above, leave no undo stack to mark.
    ASSERT_FALSE(save(document, path("a.pixmoor"), DocumentContentType::document(), &stack));
    EXPECT_FALSE(document.isModified());
    EXPECT_TRUE(stack.isClean());

    // A change made while the file is written keeps the document modified.
    SaveLog finished(document);
    // This calls the document directly, because the fixture's save would wait for the end. No
    // events are processed between this call and the rename, so the result is handled after the
    // change, however fast the worker is.
    document.save(path("b.pixmoor"), DocumentContentType::document(), &stack);
    document.changeUndoably(
        QStringLiteral("Rename Part"), &stack, [&](ArtworkDocument& d) { return d.renamePart(hero, "Hero"); });
    waitFor([&] { return finished.count() == 1; });
    EXPECT_FALSE(finished.cleans.at(0));
    EXPECT_TRUE(document.isModified());
    EXPECT_FALSE(stack.isClean());

    // The file holds the snapshot taken when saving began.
    ArtworkDocument reread { PixelDocument(TargetMode::spectrum) };
    ASSERT_FALSE(open(reread, path("b.pixmoor")));
    // The rename to "Hero" came after the save began, so the file still has "Heroine". That
    // difference is why the document had to stay modified.
    EXPECT_EQ(reread.project().parts()[1].name, "Heroine");
}

TEST_F(ArtworkDocumentFiles, DocumentMayCloseWhileSaving)
{
    auto document = std::make_unique<ArtworkDocument>(richProject());
    document->save(path("late.pixmoor"), DocumentContentType::document());
    // The document is destroyed right after the save starts, and the file is checked without
    // waiting. This passes only if destruction lets the running write finish; the events processed
    // next must not reach the destroyed document.
    document.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFile::exists(path("late.pixmoor")));
}

} // namespace
} // namespace pixmoor
