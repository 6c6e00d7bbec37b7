#include "DocumentPreview.hpp"
#include "PreviewWindow.hpp"

#include "app/look/EditorAppearance.hpp"
#include "app/look/WindowFitter.hpp"
#include "thumbnail/SampleFiles.hpp"

#include "EventCeiling.hpp"
#include "formats/files/DocumentFile.hpp"
#include "formats/HostileFiles.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QProxyStyle>
#include <QTest>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <gtest/gtest.h>

#include <functional>

using namespace pixmoor;

namespace {

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int milliseconds = eventCeilingMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void processFor(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A sprite asset of `frames` frames, frame i filled with colour index i + 1.
PixelDocument animation(int64_t frames, LoopMode mode, FrameDelay delay)
{
    PixelDocument document = samples::document(TargetMode::sprites8, 16, 16, true, [](int64_t, int64_t) { return 1; });
    for (int64_t i = 1; i < frames; ++i) {
        document.addFrame(false);
        document.setPixels(SharedBytes(size_t(16 * 16), uint8_t(i + 1)));
    }
    document.setLoopMode(mode);
    document.setFrameDelay(delay);
    document.selectFrame(0);
    return document;
}

// The frames a preview steps to, in order.
struct Steps {
    explicit Steps(DocumentPreview& preview)
    {
        QObject::connect(&preview, &DocumentPreview::frameChanged, [this](qint64 frame) { frames.push_back(frame); });
    }
    std::vector<int64_t> frames;
};

// The details table's text at a row: its label (column 0) or value (1).
QString detail(const DocumentPreview& preview, int row, int column)
{
    const QAbstractItemModel* model = preview.details()->model();
    if (row >= model->rowCount())
        return QString("<no row %1>").arg(row);
    return model->index(row, column).data().toString();
}

TEST(Preview, ListsTheDocumentDetailsRowByRow)
{
    PixelDocument document = samples::document(TargetMode::sprites8, 16, 16, true);
    document.renameAsset("Hero <b>walk</b>");
    document.addFrame(true);
    document.addFrame(true);
    document.addAsset();
    document.renameAsset("Coin");
    DocumentPreview preview(previewContent(document));

    const std::vector<std::pair<QString, QString>> rows {
        { "Mode", QString::fromStdString(std::string(TargetMode(TargetMode::sprites8).title())) },
        { "Palette", "Hardware default" },
        { "Assets", "2" },
        { "Hero <b>walk</b>", QString::fromUtf8("16 \u00D7 16, 3 frames") },
        { "Coin", QString::fromUtf8("16 \u00D7 16, 1 frame") },
    };
    ASSERT_EQ(preview.details()->model()->rowCount(), int(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(detail(preview, int(i), 0), rows[i].first) << i;
        EXPECT_EQ(detail(preview, int(i), 1), rows[i].second) << i;
    }
    // One table, as tall as its rows, and no widget a row: markup in a name is
    // text the table draws, never a label that could read it as markup.
    EXPECT_TRUE(preview.findChildren<QLabel*>().isEmpty());
    EXPECT_EQ(
        preview.details()->height(), int(rows.size()) * preview.details()->verticalHeader()->defaultSectionSize());
    EXPECT_EQ(preview.details()->focusPolicy(), Qt::NoFocus);
}

TEST(Preview, ListsTensOfThousandsOfAssetsWithoutAWidgetARow)
{
    // The most assets a document holds, each a row of the table, which the
    // preview makes at once and draws only where it is in view.
    std::vector<DetailRow> rows;
    for (int i = 0; i < int(PixmoorPNG::maxAssets); ++i)
        rows.push_back(assetDetail("Asset " + std::to_string(i + 1), 1, 1, 1));
    PixelDocument document = samples::document(TargetMode::next320, 8, 8, true);
    PreviewContent content = previewContent(document);
    content.details = details(document, rows);
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    scroll.resize(480, 600);
    const qsizetype widgetsBefore = QApplication::allWidgets().size();
    auto* preview = new DocumentPreview(std::move(content));
    scroll.setWidget(preview);
    EXPECT_LT(QApplication::allWidgets().size() - widgetsBefore, 40);
    EXPECT_EQ(preview->details()->model()->rowCount(), int(PixmoorPNG::maxAssets) + 3);
    EXPECT_EQ(detail(*preview, int(PixmoorPNG::maxAssets) + 2, 0), QString("Asset 65536"));
    EXPECT_EQ(detail(*preview, 3, 1), QString::fromUtf8("1 \u00D7 1, 1 frame"));
    // Shown in the window's scroll area, scrolled to the end, it draws.
    scroll.show();
    scroll.verticalScrollBar()->setValue(scroll.verticalScrollBar()->maximum());
    EXPECT_GT(scroll.verticalScrollBar()->maximum(), 65536 * 10);
    EXPECT_FALSE(scroll.grab().isNull());
}

TEST(Preview, DrawsTheFrameCentredAtTheLargestWholeZoomWithHardEdges)
{
    const PixelDocument document = samples::document(
        TargetMode::sprites8, 16, 16, true, [](int64_t x, int64_t) { return uint8_t(x < 8 ? 2 : 3); });
    DocumentPreview preview(previewContent(document));
    QWidget* area = preview.findChild<QWidget*>("frameArea");
    ASSERT_NE(area, nullptr);
    area->setFixedWidth(400);
    area->resize(400, DocumentPreview::frameAreaHeight);

    // 400 × 360 holds 16 × 16 at zoom 22: 352 × 352 from (24, 4).
    const QImage shot = area->grab().toImage();
    const auto [r2, g2, b2] = document.rgb(2);
    const auto [r3, g3, b3] = document.rgb(3);
    const QRgb left = qRgb(r2, g2, b2), right = qRgb(r3, g3, b3);
    EXPECT_NE(shot.pixel(23, 180), left);
    EXPECT_EQ(shot.pixel(24, 180), left);
    EXPECT_EQ(shot.pixel(24 + 8 * 22 - 1, 4), left);
    EXPECT_EQ(shot.pixel(24 + 8 * 22, 4), right);
    EXPECT_EQ(shot.pixel(375, 355), right);
    EXPECT_NE(shot.pixel(376, 180), right);
    EXPECT_NE(shot.pixel(200, 3), right);
}

TEST(Preview, OnceModeStopsAtTheLastFrame)
{
    DocumentPreview preview(previewContent(animation(3, LoopMode::once, FrameDelay::milliseconds(10))));
    const Steps steps(preview);
    preview.show();
    EXPECT_TRUE(preview.isPlaying());
    ASSERT_TRUE(waitFor([&] { return !preview.isPlaying(); }));
    EXPECT_EQ(preview.cursor().frame(), 2);
    processFor(100);
    EXPECT_EQ(preview.cursor().frame(), 2);
    EXPECT_EQ(steps.frames, (std::vector<int64_t> { 1, 2 }));
}

TEST(Preview, LoopAndPingPongKeepPlaying)
{
    for (const LoopMode mode : { LoopMode::loop, LoopMode::pingPong }) {
        DocumentPreview preview(previewContent(animation(3, mode, FrameDelay { 1, 100 })));
        const Steps steps(preview);
        preview.show();
        ASSERT_TRUE(waitFor([&] { return steps.frames.size() >= 5; }));
        EXPECT_TRUE(preview.isPlaying());
        const std::vector<int64_t> expected
            = mode == LoopMode::loop ? std::vector<int64_t> { 1, 2, 0, 1, 2 } : std::vector<int64_t> { 1, 2, 1, 0, 1 };
        EXPECT_EQ(std::vector<int64_t>(steps.frames.begin(), steps.frames.begin() + 5), expected);
    }
}

TEST(Preview, NeverStepsFasterThanEveryTenMilliseconds)
{
    DocumentPreview preview(previewContent(animation(2, LoopMode::loop, FrameDelay { 1, FrameDelay::maxField })));
    EXPECT_EQ(preview.frameInterval(), DocumentPreview::shortestFrame);
    const Steps steps(preview);
    QElapsedTimer clock;
    clock.start();
    preview.show();
    processFor(200);
    ASSERT_TRUE(waitFor([&] { return !steps.frames.empty(); }));
    // At most one step per 10 ms that passed, however busy the machine.
    EXPECT_LE(int64_t(steps.frames.size()), clock.elapsed() / 10 + 1);
}

TEST(Preview, LongDelaysFitTheTimer)
{
    DocumentPreview preview(previewContent(animation(2, LoopMode::loop, FrameDelay { FrameDelay::maxField, 1 })));
    EXPECT_EQ(preview.frameInterval(), std::chrono::milliseconds(INT_MAX));
    EXPECT_TRUE(preview.isPlaying());
}

TEST(Preview, OneFrameOrNoneDoesNotPlay)
{
    DocumentPreview still(previewContent(animation(1, LoopMode::loop, FrameDelay::standard())));
    EXPECT_EQ(still.content().images.size(), 1u);
    EXPECT_FALSE(still.isPlaying());

    // Frames that cannot be drawn are left out; the details stay.
    PixelDocument broken = animation(3, LoopMode::loop, FrameDelay::standard());
    broken.palette.clear();
    DocumentPreview empty(previewContent(broken));
    EXPECT_TRUE(empty.content().images.empty());
    EXPECT_FALSE(empty.isPlaying());
    EXPECT_EQ(detail(empty, 0, 0), "Mode");
}

TEST(Preview, MakesOneImagePerFrameOfTheFirstAssetOnly)
{
    PixelDocument document = animation(4, LoopMode::loop, FrameDelay::standard());
    document.addAsset(); // current asset 1, one frame
    const PreviewContent content = previewContent(document);
    ASSERT_EQ(content.images.size(), 4u);
    const auto [r, g, b] = document.rgb(4);
    EXPECT_EQ(content.images[3].pixel(5, 5), qRgb(r, g, b));
    EXPECT_EQ(content.first.currentAsset, 0);
    EXPECT_EQ(content.document.currentAsset, 1);
}

TEST(Preview, FrameImagesOfIndexedModesShareTheFramesPixels)
{
    // A long animation is held once: each image borrows its frame's buffer,
    // and stays whole after the document that held the frames is gone.
    std::optional<PreviewContent> content;
    {
        const PixelDocument document = animation(3, LoopMode::loop, FrameDelay::standard());
        content = previewContent(document);
        ASSERT_EQ(content->images.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(content->images[i].constBits(), document.assets[0].frames[i].pixels.data()) << i;
    }
    content->document = PixelDocument {};
    content->first = PixelDocument {};
    const auto [r, g, b] = animation(3, LoopMode::loop, FrameDelay::standard()).rgb(3);
    EXPECT_EQ(content->images[2].pixel(15, 15), qRgb(r, g, b));
}

TEST(Preview, WindowLoadsAProjectsFirstPartInTheBackground)
{
    samples::Folder folder;
    const std::string path = folder.write("game.pixmoor",
        samples::projectOf({ animation(3, LoopMode::loop, FrameDelay::standard()),
            samples::document(TargetMode::spectrum, 256, 192, true) }));
    PreviewWindow window(QString::fromStdString(path));
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("game.pixmoor \u2014 Pixmoor Preview"));
    window.show();
    ASSERT_TRUE(waitFor([&] { return !window.isLoading(); }));
    ASSERT_NE(window.preview(), nullptr);
    EXPECT_EQ(window.preview()->content().images.size(), 3u);
    EXPECT_EQ(window.preview()->content().document.mode(), TargetMode::sprites8);
    // The loading text goes with the next pass of the event loop.
    EXPECT_TRUE(waitFor([&] { return !window.findChild<QLabel*>("loadingText"); }));
    EXPECT_TRUE(waitFor([&] { return window.preview()->isVisible(); }));
}

TEST(Preview, LoadsOnlyTheFirstAssetButListsEveryAsset)
{
    // The second asset's frames are never decoded; its row in the details is
    // the one the whole document gives.
    PixelDocument document = animation(3, LoopMode::loop, FrameDelay::standard());
    document.addAsset();
    document.renameAsset("  Second  ");
    document.addFrame(false);
    samples::Folder folder;
    const auto loaded = loadPreview(folder.write("two.png", samples::pngOf(document)));
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->document.assets.size(), 1u);
    EXPECT_EQ(loaded->images.size(), 3u);
    const PixelDocument whole = PixmoorPNG::decode(samples::pngOf(document)).value().document;
    EXPECT_EQ(loaded->details, details(whole));
    EXPECT_EQ(loaded->details.back(), (DetailRow { "Second", "16 \u00D7 16, 2 frames" }));
}

TEST(Preview, CraftedFilesAreRefusedOrShownInBoundedMemory)
{
    // Files of a few KiB that stand for gigabytes: the preview reads the first
    // part's first asset, under the editor's limits, and makes its pictures
    // within 64 MiB; frames that repeat share one picture.
    samples::Folder folder;
    for (const hostile::Case& c : hostile::craftedFiles()) {
        const std::string path = folder.write(c.name.c_str(), c.bytes);
        std::optional<std::expected<PreviewContent, std::string>> loaded;
        QElapsedTimer timer;
        timer.start();
        const auto growth = hostile::residentGrowth([&] { loaded = loadPreview(path); });
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->has_value(), c.shown) << c.name;
        if (PIXMOOR_MEASURES_MEMORY) {
            // A ceiling, not a speed figure: the benchmarks and the crafted
            // documents' figures say how fast.
            EXPECT_LT(timer.elapsed(), eventCeilingMs) << c.name;
            if (growth) {
                EXPECT_LT(*growth, 64 * hostile::MiB) << c.name << ": " << *growth / hostile::MiB << " MiB";
            }
        }
        if (c.name == "RepeatedEntries" && *loaded) {
            const auto& images = (*loaded)->images;
            ASSERT_EQ(images.size(), 16u);
            EXPECT_EQ(images[0].constBits(), images[15].constBits());
        }
    }
}

TEST(Preview, WindowShowsTheErrorTextOfADamagedFile)
{
    samples::Folder folder;
    const samples::Bytes damaged { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0 };
    struct Case {
        std::string path;
        std::string text;
    };
    const Case cases[] = {
        { folder.write("damaged.png", damaged), description(PixmoorPNG::decode(damaged).error()) },
        { folder.write("notes.pixmoor", { 'h', 'i' }),
            "The file is not a Pixmoor document or project, or it is damaged." },
        { folder.file("gone.png"), "The file could not be read (No such file or directory)." },
    };
    for (const Case& c : cases) {
        PreviewWindow window(QString::fromStdString(c.path));
        int loaded = 0;
        QObject::connect(&window, &PreviewWindow::loaded, [&] { ++loaded; });
        window.show();
        ASSERT_TRUE(waitFor([&] { return loaded == 1; })) << c.path;
        EXPECT_EQ(window.preview(), nullptr);
        ASSERT_NE(window.errorText(), nullptr);
        EXPECT_EQ(window.errorText()->text().toStdString(), c.text);
        EXPECT_TRUE(waitFor([&] { return window.errorText()->isVisible(); }));
    }
}

// The program looks like the editor (its dark colours on Fusion), and its
// window, with room for a title bar, fits into the screen's available area
// however big the document, as the editor's windows do.
TEST(Preview, LooksLikeTheEditorAndFitsTheScreen)
{
    const QPalette palette = QApplication::palette();
    const QString style = QApplication::style()->name();
    setUpPreviewProgram();
    const QStyle* drawn = QApplication::style();
    if (const auto* look = qobject_cast<const QProxyStyle*>(drawn))
        drawn = look->baseStyle();
    EXPECT_EQ(drawn->name(), QStringLiteral("fusion"));

    samples::Folder folder;
    const std::string path
        = folder.write("big.png", samples::pngOf(samples::document(TargetMode::next320, 4096, 4096, true)));
    PreviewWindow window(QString::fromStdString(path));
    window.show();
    ASSERT_TRUE(waitFor([&] { return !window.isLoading(); }));
    ASSERT_NE(window.preview(), nullptr);
    const QPalette dark = darkEditorPalette();
    for (const QWidget* widget : { static_cast<const QWidget*>(&window), static_cast<const QWidget*>(window.preview()) }) {
        EXPECT_EQ(widget->palette().color(QPalette::Window), dark.color(QPalette::Window));
        EXPECT_LT(widget->palette().color(QPalette::Window).lightness(), 80);
    }
    const QTableView* table = window.preview()->details();
    ASSERT_NE(table, nullptr);
    const QColor valueColour = table->palette().color(QPalette::Text);
    EXPECT_GT(valueColour.lightness(), 180);
    EXPECT_FALSE(table->model()->index(0, 1).data(Qt::ForegroundRole).isValid());
    const QColor labelColour = table->model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>();
    // The labels are dimmed, yet readable on the dark ground.
    EXPECT_GT(labelColour.lightness(), 110);
    EXPECT_LT(labelColour.lightness(), valueColour.lightness());

    const QRect available = window.screen()->availableGeometry();
    // No window system frames it here: room for the assumed frame is left.
    const QSize whole = window.size().grownBy(WindowFitter::assumedFrame);
    EXPECT_LE(whole.width(), available.width());
    EXPECT_LE(whole.height(), available.height());
    EXPECT_TRUE(available.contains(window.frameGeometry()));
    // As large as the screen leaves room for, up to its own 480 × 600.
    EXPECT_EQ(window.size(), WindowFitter::fittedSize(QSize(480, 600), available, WindowFitter::assumedFrame));

    QApplication::setStyle(style);
    QApplication::setPalette(palette);
}

// The window answers the keys of the editor's windows: Ctrl+W and Escape
// close it, Ctrl+Q closes it as the program quits.
TEST(Preview, KeysCloseTheWindowAndQuit)
{
    samples::Folder folder;
    const std::string path = folder.write("small.png", samples::pngOf(samples::document(TargetMode::spectrum, 256, 192, true)));
    const QKeySequence keys[] = { QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape),
        QKeySequence(QStringLiteral("Ctrl+Q")) };
    for (const QKeySequence& key : keys) {
        PreviewWindow window(QString::fromStdString(path));
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 60000)) << key.toString().toStdString();
        ASSERT_TRUE(waitFor([&] { return !window.isLoading(); }, 60000));
        QTest::keySequence(&window, key);
        EXPECT_TRUE(waitFor([&] { return !window.isVisible(); }, 60000)) << key.toString().toStdString();
    }
}

TEST(Preview, ClosingWhileLoadingDropsTheResult)
{
    samples::Folder folder;
    const std::string path
        = folder.write("big.png", samples::pngOf(samples::document(TargetMode::next320, 4096, 4096, true)));
    {
        PreviewWindow window(QString::fromStdString(path));
        window.show();
    } // destroyed at once, whatever the loader was doing
    processFor(50);
    SUCCEED();
}

} // namespace
