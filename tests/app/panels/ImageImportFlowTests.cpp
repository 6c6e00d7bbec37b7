/*
 * Follows an image import from the file chooser to the document the host receives. A chosen file
 * is read and decoded in the background; then either an alert says why it cannot be used, or a
 * sheet opens, converts the picture and hands the document over on Import. The fixture keeps the
 * chooser's callback and the background work waiting until a test lets them go on, so the states
 * between can be checked. Other tests use real threads, a sheet by itself or a whole document
 * window.
 */
#include "app/panels/ImageImportFlow.hpp"

#include "EventCeiling.hpp"
#include "app/panels/BackgroundRunner.hpp"
#include "app/panels/FailingRunner.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "pictures/CraftedPictures.hpp"
#include "pictures/PictureSamples.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace pixmoor {
namespace {

// The product is computed as an int before the cast, so it must stay within that range; 64 × 48
// gives 3072 pixels.
std::vector<uint8_t> solidPNG(int width, int height)
{
    return samples::png(width, height, std::vector<samples::RGBA>(size_t(width * height), { 200, 40, 40, 255 }));
}

// A picture of 64 × 48 written in `folder`; its path, or empty when it could not be written.
QString writtenPicture(const QTemporaryDir& folder)
{
    const QString path = folder.filePath(QStringLiteral("picture.png"));
    QFile out(path);
    const auto bytes = solidPNG(64, 48);
    // A short write counts as a failure too. The file is closed as the function returns, which
    // writes out what is still buffered before a flow reads it.
    if (!out.open(QIODevice::WriteOnly)
        || out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
        return {};
    return path;
}

// A flow over a bare window whose file chooser and background work the test drives.
struct FlowFixture {
    FlowFixture()
        : runner(std::make_shared<ManualRunner>())
        , flow(
              &host, [this](const PixelDocument& document) { imported.push_back(document); },
              [this](QWidget* parent, ImageImportFlow::Chosen chosen) {
                  // Keeps the callback instead of answering it, so the flow stays in its choosing
                  // state until the test calls it.
                  ++chooserCalls;
                  chooserParent = parent;
                  pendingChoice = std::move(chosen);
              },
              runner, [] { return NewDocumentChoice::defaultChoice(); })
    {
        host.resize(600, 400);
        host.show();
        QObject::connect(&flow, &ImageImportFlow::finished, [this] { ++finishedCount; });
    }

    QString write(const QString& name, const std::vector<uint8_t>& bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        // An EXPECT, because gtest's ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return path;
    }

    // Chooses the file and lets it be read and decoded.
    void choose(const std::optional<QString>& path)
    {
        ASSERT_TRUE(pendingChoice);
        // Taken out before the call, so a second choose() needs a new request from the flow, and a
        // chooser opened during the call keeps its own callback.
        auto chosen = std::exchange(pendingChoice, {});
        chosen(path);
        runner->finishAll();
    }

    QTemporaryDir folder;
    QWidget host;
    std::shared_ptr<ManualRunner> runner;
    std::vector<PixelDocument> imported;
    int chooserCalls = 0;
    QWidget* chooserParent = nullptr;
    ImageImportFlow::Chosen pendingChoice;
    int finishedCount = 0;
    // Declared last, so it is built after the host and the runner it is given, and destroyed
    // before them and the members its callbacks write to.
    ImageImportFlow flow;
};

TEST(ImageImportFlow, CancellingTheChooserDoesNothing)
{
    FlowFixture fixture;
    fixture.flow.start();
    EXPECT_EQ(fixture.chooserCalls, 1);
    EXPECT_EQ(fixture.chooserParent, &fixture.host);
    EXPECT_TRUE(fixture.flow.isChoosing());
    // A second request while choosing opens no second chooser.
    fixture.flow.start();
    EXPECT_EQ(fixture.chooserCalls, 1);

    fixture.choose(std::nullopt);
    EXPECT_FALSE(fixture.flow.isActive());
    EXPECT_EQ(fixture.flow.sheet(), nullptr);
    EXPECT_EQ(fixture.flow.alert(), nullptr);
    EXPECT_EQ(fixture.runner->pending(), 0u);
    EXPECT_TRUE(fixture.imported.empty());
    EXPECT_EQ(fixture.finishedCount, 1);
}

// One file the flow must refuse, and the whole message it shows for it. `text` is read as UTF-8,
// since sizes in it are written with ×. Without bytes, the path leads to no file or to the pipe.
struct FailureCase {
    const char* name;
    const char* file;
    std::vector<uint8_t> bytes; // empty: the file is not written
    const char* text;
    bool pipe = false; // a named pipe no one writes to stands in place of the file
};

class ImageImportFlowFailures : public ::testing::TestWithParam<FailureCase> { };

TEST_P(ImageImportFlowFailures, AFileThatCannotBeUsedGetsTheAlert)
{
    const FailureCase& row = GetParam();
    FlowFixture fixture;
    QString path = fixture.folder.filePath(QString::fromLatin1(row.file));
    if (!row.bytes.empty())
        path = fixture.write(QString::fromLatin1(row.file), row.bytes);
    if (row.pipe) {
        // Opening a pipe for reading normally waits until someone opens it for writing, so a flow
        // that opened it like a plain file would hang instead of showing the alert.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    fixture.flow.start();
    fixture.choose(path);

    QMessageBox* alert = fixture.flow.alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    // Titled once: the message inside starts with what went wrong.
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Could Not Import the Image"));
    EXPECT_EQ(alert->text(), QString::fromUtf8(row.text));
    EXPECT_EQ(alert->informativeText(), QString());
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons().front()->text(), QStringLiteral("OK"));
    EXPECT_EQ(fixture.flow.sheet(), nullptr);

    QTest::mouseClick(alert->buttons().front(), Qt::LeftButton);
    EXPECT_EQ(fixture.flow.alert(), nullptr);
    EXPECT_FALSE(fixture.flow.isActive());
    EXPECT_TRUE(fixture.imported.empty());
    // A later request starts afresh.
    fixture.flow.start();
    EXPECT_EQ(fixture.chooserCalls, 2);
}

// The sizes are chosen against the limits: 20000 is above 16384, while 8192 × 8192 is below it, so
// that file is refused for its length; at 4 bytes a pixel its rows would take the 268435456 bytes
// the message names. The icon holds frames of 32 and 16 pixels, which cannot share one canvas
// size.
INSTANTIATE_TEST_SUITE_P(Files, ImageImportFlowFailures,
    ::testing::Values(FailureCase { "textNamedPNG", "notes.png", { 'h', 'e', 'l', 'l', 'o', '\n' },
                          "The file is not a picture Pixmoor can read." },
        FailureCase { "missingFile", "gone.png", {}, "The file is not a picture Pixmoor can read." },
        FailureCase { "namedPipe", "pipe.png", {}, "The file is not a picture Pixmoor can read.", true },
        FailureCase { "framesOfTwoSizes", "two.ico", samples::icon({ solidPNG(32, 32), solidPNG(16, 16) }, { 32, 16 }),
            "The picture's frames are different sizes." },
        // A picture past the limit, every row of it there, is refused for its
        // size, which the message names.
        FailureCase { "tooLarge", "wide.png", crafted::blackPNG(20000, 20000),
            "The picture is 20000 × 20000 pixels; Pixmoor imports pictures of up to 16384 × 16384 pixels." },
        FailureCase {
            "drawingLeftOut", "drawing.svg", crafted::svg(16, 16), "The file is not a picture Pixmoor can read." },
        // A file shorter than the pixels its header declares is refused
        // naming the limit.
        FailureCase { "cutShort", "short.bmp", crafted::maskedBMP(8192, 8192),
            "The file is too short for the picture of 8192 × 8192 pixels it declares: an uncompressed BMP holds "
            "exactly its rows, 268435456 bytes for this one, and the file has 0." }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageImportFlow, APictureOpensTheSheetAndImportGoesToTheHost)
{
    FlowFixture fixture;
    const QString path = fixture.write(QStringLiteral("red.png"), solidPNG(20, 10));
    fixture.flow.start();
    // Called directly rather than through choose(), which would finish the background work at once
    // and hide the decoding state.
    fixture.pendingChoice(path);
    // Read and decoded in the background: nothing shows before it is done.
    EXPECT_TRUE(fixture.flow.isDecoding());
    EXPECT_EQ(fixture.flow.sheet(), nullptr);
    // Finishes one job, the decoding, which opens the sheet. The sheet's own conversion is further
    // work, finished below before Import is clicked.
    fixture.runner->finish();
    ImageImportSheet* sheet = fixture.flow.sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), &fixture.host);
    EXPECT_EQ(sheet->picture().width, 20);
    EXPECT_EQ(sheet->form().mode, TargetMode::spectrum);

    fixture.runner->finishAll();
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("Import confirm")), Qt::LeftButton);
    ASSERT_EQ(fixture.imported.size(), 1u);
    // Sizes are rounded up to whole 8 × 8 cells: 20 becomes 24 and 10 becomes 16.
    EXPECT_EQ(fixture.imported.front().format, CanvasFormat(TargetMode::spectrum, 24, 16, true));
    EXPECT_EQ(fixture.flow.sheet(), nullptr);
    EXPECT_FALSE(fixture.flow.isActive());
    EXPECT_EQ(fixture.finishedCount, 1);
}

// An animation is converted a frame at a time as it is decoded: the sheet
// opens showing the conversion of its first settings without holding the
// decoded frames, converts other settings from the file's bytes, and every
// document is the one importing the file gives, and the one converting the
// whole decoded picture gives.
TEST(ImageImportFlow, AnAnimationIsConvertedAsItIsDecodedIntoTheSameDocument)
{
    FlowFixture fixture;
    const std::vector<uint8_t> bytes = samples::distinctFramesGIF(64, 5);
    const QString path = fixture.write(QStringLiteral("bands.gif"), bytes);
    const auto decoded = SourceImage::fromData(bytes);
    ASSERT_TRUE(decoded);
    // One of the two references: the same import done in one go from the bytes. The settings are
    // known beforehand, so what the callback is passed does not matter.
    const auto fromFile = [&](const ImageImport& settings) {
        return importedFromData(bytes, [&](int64_t, int64_t) { return settings; });
    };

    fixture.flow.start();
    fixture.pendingChoice(path);
    ASSERT_TRUE(fixture.runner->finish());
    ImageImportSheet* sheet = fixture.flow.sheet();
    ASSERT_NE(sheet, nullptr);
    // The first conversion was made while the file was decoded.
    EXPECT_EQ(fixture.runner->pending(), 0u);
    EXPECT_FALSE(sheet->busy());
    EXPECT_TRUE(sheet->convertsFromFile());
    EXPECT_TRUE(sheet->picture().frames.empty());
    EXPECT_EQ(sheet->frameCount(), 5);
    EXPECT_EQ(sheet->picture().width, 64);
    auto* frames = sheet->findChild<QLabel*>(QStringLiteral("Import picture frames"));
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(frames->text(), QStringLiteral("5"));
    auto* preview = sheet->findChild<QLabel*>(QStringLiteral("Import preview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisibleTo(sheet));
    ASSERT_TRUE(sheet->result());
    {
        // Read from the sheet's form, so that all three documents are made with the same settings
        // and have to be equal.
        const ImageImport settings = sheet->form().settings();
        const auto expected = fromFile(settings);
        ASSERT_TRUE(expected);
        EXPECT_EQ(sheet->result()->document, expected->document);
        const auto whole = settings.result(*decoded);
        ASSERT_TRUE(whole);
        EXPECT_EQ(sheet->result()->document, whole->document);
        EXPECT_EQ(sheet->result()->document.frames().size(), 5u);
    }

    // Other settings: converted again from the file's bytes in the background.
    auto* width = sheet->findChild<QSpinBox*>(QStringLiteral("Import width stepper"));
    ASSERT_NE(width, nullptr);
    width->setValue(width->value() + width->singleStep());
    EXPECT_TRUE(sheet->busy());
    EXPECT_FALSE(sheet->result()) << "the document of the settings before is let go while the next is made";
    ASSERT_EQ(fixture.runner->pending(), 1u);
    fixture.runner->finishAll();
    ASSERT_FALSE(sheet->busy());
    ASSERT_TRUE(sheet->result());
    const ImageImport changed = sheet->form().settings();
    EXPECT_EQ(changed.format.width, 64 + width->singleStep());
    const auto expected = fromFile(changed);
    ASSERT_TRUE(expected);
    EXPECT_EQ(sheet->result()->document, expected->document);
    const auto whole = changed.result(*decoded);
    ASSERT_TRUE(whole);
    EXPECT_EQ(sheet->result()->document, whole->document);

    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("Import confirm")), Qt::LeftButton);
    ASSERT_EQ(fixture.imported.size(), 1u);
    // The reference here is the one for the changed settings, so handing over the first conversion
    // would fail.
    EXPECT_EQ(fixture.imported.front(), expected->document);
    EXPECT_FALSE(fixture.flow.isActive());
}

// The sheet shows the conversion made while the file was read when it is of
// the settings it starts with (a refusal included), and otherwise converts
// the file's bytes itself.
TEST(ImageImportFlow, TheFirstConversionIsShownOnlyForTheSettingsItWasMadeWith)
{
    const auto bytes = std::make_shared<const std::vector<uint8_t>>(samples::distinctFramesGIF(32, 3));
    // The size without frames, as the sheet gets it for an animation.
    const auto picture = std::make_shared<const SourceImage>(SourceImage { 32, 32, {} });
    const NewDocumentChoice& choice = NewDocumentChoice::defaultChoice();
    // Made from the same picture and choice the sheet is given below, so that these equal the
    // settings it starts with.
    const ImageImport starting = ImageImportForm::start(*picture, choice).settings();
    const QString ranOut = QStringLiteral("Memory ran out while converting the picture.");
    // Differs from the starting settings in the placement alone, which is enough for a conversion
    // made with it not to be shown.
    ImageImport other = starting;
    other.placement = ImagePlacement::fill;

    for (const bool same : { true, false }) {
        SCOPED_TRACE(same ? "the starting settings" : "other settings");
        auto runner = std::make_shared<ManualRunner>();
        // The outcome handed in is a refusal, although the bytes can be converted. So the message
        // shows that the outcome was taken over, and a document shows that it was dropped and the
        // sheet converted by itself.
        ImageImportSheet::Animation animation { bytes, 3,
            std::pair { same ? starting : other, ImageImportSheet::Outcome { std::nullopt, {}, ranOut } } };
        ImageImportSheet sheet(picture, std::move(animation), choice, {}, runner);
        auto* message = sheet.findChild<QLabel*>(QStringLiteral("Import message"));
        ASSERT_NE(message, nullptr);
        if (same) {
            EXPECT_EQ(runner->pending(), 0u);
            EXPECT_FALSE(sheet.busy());
            EXPECT_FALSE(sheet.result());
            EXPECT_EQ(message->text(), ranOut);
            EXPECT_FALSE(sheet.findChild<QPushButton*>(QStringLiteral("Import confirm"))->isEnabled());
            continue;
        }
        EXPECT_TRUE(sheet.busy());
        ASSERT_EQ(runner->pending(), 1u);
        runner->finishAll();
        ASSERT_TRUE(sheet.result());
        // The starting settings, not `other`: the sheet converts with what its form holds, not
        // with what the outcome was made for.
        const auto expected = importedFromData(*bytes, [&](int64_t, int64_t) { return starting; });
        ASSERT_TRUE(expected);
        EXPECT_EQ(sheet.result()->document, expected->document);
    }
}

// A still picture stays decoded: the sheet converts it again at once for
// every change of the settings, as before.
TEST(ImageImportFlow, AStillPictureIsKeptDecoded)
{
    FlowFixture fixture;
    fixture.flow.start();
    fixture.choose(fixture.write(QStringLiteral("red.png"), solidPNG(20, 10)));
    ImageImportSheet* sheet = fixture.flow.sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->convertsFromFile());
    EXPECT_EQ(sheet->picture().frames.size(), 1u);
    EXPECT_EQ(sheet->frameCount(), 1);
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("Import picture frames")), nullptr);
}

TEST(ImageImportFlow, CancellingTheSheetForgetsThePicture)
{
    FlowFixture fixture;
    const QString path = fixture.write(QStringLiteral("red.png"), solidPNG(8, 8));
    fixture.flow.start();
    fixture.choose(path);
    ASSERT_NE(fixture.flow.sheet(), nullptr);
    QTest::mouseClick(fixture.flow.sheet()->findChild<QPushButton*>(QStringLiteral("Import cancel")), Qt::LeftButton);
    EXPECT_EQ(fixture.flow.sheet(), nullptr);
    EXPECT_TRUE(fixture.imported.empty());

    // The next request reads the file again.
    fixture.flow.start();
    // Called directly, so the job is still waiting: one pending job shows that the file is read
    // anew and the earlier picture is not reused.
    fixture.pendingChoice(path);
    EXPECT_EQ(fixture.runner->pending(), 1u);
    fixture.runner->finish();
    EXPECT_NE(fixture.flow.sheet(), nullptr);
}

TEST(ImageImportFlow, BackgroundThreadsDeliverToTheGuiThread)
{
    QWidget host;
    std::vector<PixelDocument> imported;
    std::optional<QString> file;
    QTemporaryDir folder;
    const QString path = writtenPicture(folder);
    ASSERT_FALSE(path.isEmpty());
    // The chooser answers within start(), and no manual runner is passed, so the work goes on by
    // itself and the test can only wait for its effect.
    ImageImportFlow flow(
        &host, [&](const PixelDocument& document) { imported.push_back(document); },
        [&](QWidget*, ImageImportFlow::Chosen chosen) { chosen(path); }, {},
        [] { return NewDocumentChoice::defaultChoice(); });
    host.show();
    flow.start();
    // Waiting also processes events, which is how a result from another thread reaches this one.
    // The ceiling only bounds a failing run; a passing one goes on soon after the sheet is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow.sheet() != nullptr; }, eventCeilingMs));
    ImageImportSheet* sheet = flow.sheet();
    // The sheet's conversion is background work of its own and needs its own wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->busy(); }, eventCeilingMs));
    ASSERT_TRUE(sheet->result());
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("Import confirm")), Qt::LeftButton);
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported.front().format.width, 64);
}

// The decoding thread runs out of memory making its outcome: the flow hears
// it as the decoder's refusal, says so, and is free for the next import.
TEST(ImageImportFlow, MemoryRunningOutOnTheDecodingThreadIsARefusalNotSilence)
{
    QWidget host;
    QTemporaryDir folder;
    // A readable picture, so the refusal expected below comes from the exception thrown after the
    // decoding, not from the file.
    const QString path = writtenPicture(folder);
    ASSERT_FALSE(path.isEmpty());
    // The wrapped runner still does the decoding on a real thread; its result is thrown away and
    // std::bad_alloc takes its place, which reaches the flow as a failure.
    ImageImportFlow flow(
        &host, [](const PixelDocument&) { ADD_FAILURE() << "nothing to import"; },
        [&](QWidget*, ImageImportFlow::Chosen chosen) { chosen(path); },
        std::make_shared<FailingRunner>(std::make_shared<ThreadRunner>()),
        [] { return NewDocumentChoice::defaultChoice(); });
    host.show();
    flow.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow.alert() != nullptr; }, eventCeilingMs));
    EXPECT_FALSE(flow.isDecoding());
    EXPECT_EQ(flow.sheet(), nullptr);
    EXPECT_EQ(flow.alert()->text(),
        QStringLiteral(
            "Memory ran out while decoding the picture. Close other documents or programs, then try again."));
    QTest::mouseClick(flow.alert()->buttons().front(), Qt::LeftButton);
    EXPECT_FALSE(flow.isActive());
}

TEST(ImageImportFlow, AWindowSetUpForAnImportOpensTheFileChooser)
{
    // This setup makes the window start the import itself; the test never calls start().
    auto artwork = std::make_unique<ArtworkDocument>(PixelDocument(), DocumentSetup::importImage);
    DocumentWindow window(std::move(artwork));
    window.show();
    // Here the chooser is a real file dialog, so it is looked up among the window's children
    // instead of coming through a callback.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChild<QFileDialog*>() != nullptr; }, eventCeilingMs));
    auto* dialog = window.findChild<QFileDialog*>();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    dialog->reject();
    // Lets events the closing dialog left in the queue run before the flow is asked.
    QApplication::processEvents();
    auto* flow = window.findChild<ImageImportFlow*>();
    ASSERT_NE(flow, nullptr);
    EXPECT_FALSE(flow->isActive());
    // Cancelling leaves the window as it was opened: no setup sheet takes over, and no change was
    // made that could be undone.
    EXPECT_EQ(window.setupSheet(), nullptr);
    EXPECT_FALSE(window.undoStack().canUndo());
}

} // namespace
} // namespace pixmoor
