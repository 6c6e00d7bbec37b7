/*
 * Drives an EditorView on a real EditorModel and checks both directions: values set in the model
 * open, change or close panels, alerts, sheets and exports, and dismissing those writes back to
 * the model. Tests call settle() between a model change and a look at the view, so that the view
 * can catch up. Exports run through to real files in a temporary folder, but the question for a
 * path is replaced by a prepared answer and the write runs at once, so no file dialog appears.
 */
#include "app/shell/EditorView.hpp"
#include "app/shell/PartExporter.hpp"
#include "editor/EditorModel.hpp"
#include "formats/screens/ScreenFile.hpp"
#include "app/AppTestSupport.hpp"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace pixmoor {
namespace {

using pixmoor::support::settle;

// Starts every test with a shown view of an empty spectrum document. Tests needing another
// document call makeView again, which also replaces the exporter and with it any answer prepared
// before.
class EditorViewTest : public ::testing::Test {
protected:
    void SetUp() override { makeView(PixelDocument(TargetMode::spectrum)); }

    void makeView(const PixelDocument& document)
    {
        // The old view goes first, before the model it was built on is replaced.
        m_view.reset();
        m_model = EditorModel::makeShared(document, BrushModeSettings(), false);
        m_view = std::make_unique<EditorView>(m_model);
        m_view->resize(1000, 700);
        m_view->show();
        // Writes run at once here, so a test sees the result after settle().
        m_view->exporter().setRunner([](std::function<void()> work) { work(); });
        settle();
    }

    // Each asked-for export answers with `answer` and remembers what was proposed.
    void answerExports(QString answer)
    {
        // An empty answer stands for a cancelled dialog. The hook belongs to the current view's
        // exporter, so it has to be set after makeView.
        m_view->exporter().setAskPath(
            [this, answer](QWidget*, const QString&, const QString& suggested, const QString& filter) {
                m_proposed = suggested;
                m_filter = filter;
                ++m_asked;
                return answer;
            });
    }

    // Declared before the view, which is therefore destroyed first.
    std::shared_ptr<EditorModel> m_model;
    std::unique_ptr<EditorView> m_view;
    QString m_proposed;
    QString m_filter;
    int m_asked = 0;
    // Removed from disk with its contents when the fixture goes, so files from one test cannot
    // satisfy another.
    QTemporaryDir m_folder;
};

TEST_F(EditorViewTest, ColumnsFollowTheModelsPanels)
{
    // Both pointers are fetched once and used after panels have come and gone, so the view must
    // keep these widgets and only rearrange around them.
    QWidget* surface = m_view->paintSurfacePlace();
    QWidget* status = m_view->statusLine();
    // No asset list and no frame bar: the row starts with the canvas column and
    // the status line sits right under the paint surface.
    EXPECT_EQ(m_view->assetListPlace(), nullptr);
    EXPECT_EQ(m_view->frameBarPlace(), nullptr);
    // bottom() is the last row inside, so touching neighbours differ by one: a surface ending in
    // row 659 has its status line start at 660. In the same way the side panel's right() is 999 in
    // a view 1000 wide.
    EXPECT_EQ(surface->geometry().bottom() + 1, status->geometry().top());
    EXPECT_EQ(m_view->sidePanel()->width(), EditorView::sidePanelWidth);
    EXPECT_EQ(status->height(), EditorView::statusLineHeight);
    EXPECT_EQ(m_view->sidePanel()->geometry().right(), m_view->width() - 1);

    m_model->setShowAssets(true);
    m_model->setShowFrames(true);
    settle();
    ASSERT_NE(m_view->assetListPlace(), nullptr);
    ASSERT_NE(m_view->frameBarPlace(), nullptr);
    EXPECT_EQ(m_view->assetListPlace()->width(), EditorView::assetListWidth);
    EXPECT_EQ(m_view->assetListPlace()->geometry().left(), 0);
    // The frame bar lies between the paint surface and the status line.
    EXPECT_GT(m_view->frameBarPlace()->geometry().top(), surface->geometry().bottom());
    EXPECT_LT(m_view->frameBarPlace()->geometry().bottom(), status->geometry().top());
    // The side panel keeps its width whatever the window's.
    m_view->resize(700, 500);
    settle();
    EXPECT_EQ(m_view->sidePanel()->width(), EditorView::sidePanelWidth);

    // Closed panels have to be gone, not merely hidden: their places are null again and the paint
    // surface returns to the left edge.
    m_model->setShowAssets(false);
    m_model->setShowFrames(false);
    settle();
    EXPECT_EQ(m_view->assetListPlace(), nullptr);
    EXPECT_EQ(m_view->frameBarPlace(), nullptr);
    EXPECT_EQ(surface->geometry().left(), 0);
}

TEST_F(EditorViewTest, ErrorAlertShowsTheLatestMessageAndOkClearsIt)
{
    EXPECT_EQ(m_view->errorAlert(), nullptr);
    m_model->setErrorMessage("First");
    settle();
    ASSERT_NE(m_view->errorAlert(), nullptr);
    EXPECT_TRUE(m_view->errorAlert()->isVisible());
    // The window is titled "Pixmoor"; the message inside starts with what happened.
    EXPECT_EQ(m_view->errorAlert()->windowTitle(), QStringLiteral("Pixmoor"));
    EXPECT_EQ(m_view->errorAlert()->text(), QStringLiteral("First"));
    EXPECT_EQ(m_view->errorAlert()->informativeText(), QString());
    for (const QLabel* label : m_view->errorAlert()->findChildren<QLabel*>())
        EXPECT_NE(label->text(), QStringLiteral("Pixmoor"));
    // A second message replaces the text of the open alert instead of queuing behind it. That is
    // why a single OK below is enough to leave neither a message nor an alert.
    m_model->setErrorMessage("Second");
    settle();
    EXPECT_EQ(m_view->errorAlert()->text(), QStringLiteral("Second"));
    QAbstractButton* ok = m_view->errorAlert()->button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    settle();
    EXPECT_FALSE(m_model->errorMessage().has_value());
    EXPECT_EQ(m_view->errorAlert(), nullptr);
}

// A selection too large for Copy or for Pick Up: the alert says so once, with
// the limit, and suggests the other command only where it would work.
TEST_F(EditorViewTest, TooLargeSelectionAlertsAdviseWhatWorks)
{
    // One selection, the command tried on it and the two halves of the expected text; pickUp
    // chooses Pick Up, otherwise Copy.
    struct Case {
        int64_t width;
        int64_t height;
        bool pickUp;
        const char* says;
        const char* advice; // what the message ends with
    };
    // Copy is bound by the number of pixels, a brush by its longest side. 1920 × 1080 is 2,073,600
    // pixels, over 966,000, so neither command works and neither advises the other. 800 × 600 is
    // 480,000 and could be copied, but 800 exceeds 640, so only this row recommends Copy.
    for (const Case& row : {
             Case { 1920, 1080, false,
                 "The selection (1920 × 1080 pixels) is too large to copy: the clipboard holds up to 966,000 pixels "
                 "of this screen.",
                 "Select a smaller area." },
             Case { 1920, 1080, true,
                 "The selection (1920 × 1080 pixels) is larger than a brush may be (640 pixels a side).",
                 "Select a smaller part to pick up." },
             Case { 800, 600, true,
                 "The selection (800 × 600 pixels) is larger than a brush may be (640 pixels a side).",
                 "Select a smaller part to pick up, or use Copy and Paste for all of it." },
         }) {
        // A new view for each row, so an alert left from the row before cannot be mistaken for
        // this one.
        makeView(PixelDocument::blank(TargetMode::spectrum, row.width, row.height, false));
        m_model->selectAll();
        row.pickUp ? m_model->pickUpBrush() : m_model->copySelection();
        settle();
        QMessageBox* alert = m_view->errorAlert();
        ASSERT_NE(alert, nullptr) << row.says;
        EXPECT_EQ(alert->text(), QString::fromUtf8(row.says) + u' ' + QString::fromUtf8(row.advice));
        EXPECT_EQ(alert->informativeText(), QString());
        for (const QLabel* label : alert->findChildren<QLabel*>())
            EXPECT_NE(label->text(), QStringLiteral("Pixmoor")) << "the window's title is not repeated inside";
    }
}

TEST_F(EditorViewTest, AMessageClearedByTheModelClosesTheAlert)
{
    m_model->setErrorMessage("Gone soon");
    settle();
    ASSERT_NE(m_view->errorAlert(), nullptr);
    // The way back without a click: clearing the value in the model is enough to close the alert.
    m_model->setErrorMessage(std::nullopt);
    settle();
    EXPECT_EQ(m_view->errorAlert(), nullptr);
}

// No settle() in between: the model has to know about the focus as soon as the state changes.
TEST_F(EditorViewTest, TextFieldFocusIsMirroredIntoTheModel)
{
    m_view->state().setEditingText(true);
    EXPECT_TRUE(m_model->textInputFocused());
    m_view->state().setEditingText(false);
    EXPECT_FALSE(m_model->textInputFocused());
}

TEST_F(EditorViewTest, ClearScreenConfirmationClearsOnlyWhenConfirmed)
{
    // One painted dot makes the document differ from an empty one; otherwise clearing would change
    // nothing and the checks below could not tell the two answers apart.
    m_model->setForegroundColour(2);
    m_model->beginGesture(3, 3, false);
    m_model->endGesture(false);
    const PixelDocument painted = m_model->document();
    ASSERT_NE(painted, PixelDocument(TargetMode::spectrum));

    m_view->state().setShowClear(true);
    ASSERT_NE(m_view->clearConfirmation(), nullptr);
    EXPECT_EQ(m_view->clearConfirmation()->text(), QStringLiteral("Clear the whole screen? This can be undone."));
    // Cancelling has to lower showClear as well as spare the picture, so that the same request can
    // be raised again a few lines down.
    m_view->clearConfirmation()->reject();
    settle();
    EXPECT_FALSE(m_view->state().showClear());
    EXPECT_EQ(m_model->document(), painted);

    m_view->state().setShowClear(true);
    auto* clear = m_view->clearConfirmation()->findChild<QPushButton*>(QStringLiteral("Clear Screen"));
    ASSERT_NE(clear, nullptr);
    QTest::mouseClick(clear, Qt::LeftButton);
    settle();
    EXPECT_FALSE(m_view->state().showClear());
    EXPECT_NE(m_model->document(), painted);
    // One undo brings back the whole picture, so clearing counts as a single step.
    m_model->undo();
    EXPECT_EQ(m_model->document(), painted);
}

TEST_F(EditorViewTest, SheetsFollowTheirModelValueAndDismissalClosesThem)
{
    std::vector<EditorView::Sheet> made;
    // Stands in for the real panels and records which sheets were built, in order; the last check
    // uses that to show that reopening a sheet makes a new panel.
    m_view->setPanelMaker([&made](EditorView::Sheet sheet, EditorModel&) {
        made.push_back(sheet);
        return new QLabel(QStringLiteral("panel"));
    });

    // Drawing helpers: dismissing drops the draft and redraws exactly once.
    m_model->openDrawingHelpers();
    settle();
    QDialog* helpers = m_view->sheet(EditorView::Sheet::drawingHelpers);
    ASSERT_NE(helpers, nullptr);
    EXPECT_EQ(helpers->windowModality(), Qt::WindowModal);
    // Read after the sheet is open, so the difference below counts only what dismissing it causes:
    // exactly one revision.
    const int64_t revision = m_model->revision();
    helpers->reject();
    settle();
    EXPECT_FALSE(m_model->helpersDraft().has_value());
    EXPECT_EQ(m_model->revision(), revision + 1);
    EXPECT_EQ(m_view->sheet(EditorView::Sheet::drawingHelpers), nullptr);

    // Palettes: two-way with showPalettes; closed by the model, no action runs.
    m_model->setShowPalettes(true);
    settle();
    ASSERT_NE(m_view->sheet(EditorView::Sheet::palettes), nullptr);
    // The same sheet is closed from both ends: first by the model's value, then by the user, where
    // the value has to follow.
    m_model->setShowPalettes(false);
    settle();
    EXPECT_EQ(m_view->sheet(EditorView::Sheet::palettes), nullptr);
    m_model->setShowPalettes(true);
    settle();
    m_view->sheet(EditorView::Sheet::palettes)->reject();
    settle();
    EXPECT_FALSE(m_model->showPalettes());
    EXPECT_EQ(made,
        (std::vector<EditorView::Sheet> {
            EditorView::Sheet::drawingHelpers, EditorView::Sheet::palettes, EditorView::Sheet::palettes }));
}

TEST_F(EditorViewTest, ExportedScreenDumpIsTheCoreWritersBytes)
{
    const QString target = m_folder.filePath(QStringLiteral("chosen.scr"));
    answerExports(target);
    m_model->setPendingExport(DocumentExport::screen);
    settle();
    EXPECT_EQ(m_asked, 1);
    EXPECT_TRUE(m_proposed.endsWith(QStringLiteral("/Screen.scr"))) << m_proposed.toStdString();
    EXPECT_EQ(m_filter, QStringLiteral("ZX screen (*.scr)"));
    // The request is used up once it is handled, so the same export can be asked for again.
    EXPECT_FALSE(m_model->pendingExport().has_value());
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // The expected bytes come straight from the writer for the same document, so the test checks
    // that the view passes them on unchanged and not what the format contains.
    const auto expected = ScreenFile::spectrum(m_model->document());
    ASSERT_TRUE(expected);
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), *expected);
    EXPECT_FALSE(m_model->errorMessage().has_value());
}

// Part exports start in the document's folder, else in the last folder used;
// the PNG keeps its fixed name "Artwork".
TEST_F(EditorViewTest, ExportsProposeTheDocumentsFolderElseTheLastFolderUsed)
{
    // QSettings outlives a single test, so the remembered folder is removed here for a known start
    // and again at the end, to leave nothing for other tests.
    QSettings().remove(QStringLiteral("fileDialogFolder"));
    ASSERT_TRUE(QDir(m_folder.path()).mkpath(QStringLiteral("art")));
    ASSERT_TRUE(QDir(m_folder.path()).mkpath(QStringLiteral("exports")));
    answerExports(m_folder.filePath(QStringLiteral("exports/Title.scr")));
    m_model->setPendingExport(DocumentExport::screen);
    settle();
    // With neither a saved document nor a remembered folder, the Documents folder is proposed.
    EXPECT_EQ(
        QFileInfo(m_proposed).absolutePath(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_TRUE(QFile::exists(m_folder.filePath(QStringLiteral("exports/Title.scr"))));

    // From here on the exports are cancelled, since only the proposed path matters. The first
    // export went to "exports", so that folder is now the remembered one.
    answerExports(QString());
    m_model->setPendingExport(DocumentExport::png);
    settle();
    EXPECT_EQ(m_proposed, m_folder.filePath(QStringLiteral("exports/Artwork.png")));

    // The window of a saved document.
    m_view->setWindowFilePath(m_folder.filePath(QStringLiteral("art/Doc.pixmoor")));
    m_model->setPendingExport(DocumentExport::screen);
    settle();
    EXPECT_EQ(m_proposed, m_folder.filePath(QStringLiteral("art/Screen.scr")));
    QSettings().remove(QStringLiteral("fileDialogFolder"));
}

TEST_F(EditorViewTest, CancellingTheExporterWritesNothingAndReportsNothing)
{
    answerExports(QString());
    m_model->setPendingExport(DocumentExport::png);
    settle();
    EXPECT_EQ(m_asked, 1);
    EXPECT_TRUE(m_proposed.endsWith(QStringLiteral("/Artwork.png")));
    // Cancelling also uses up the request; were it left pending, the model would still be asking
    // for an export nobody wants.
    EXPECT_FALSE(m_model->pendingExport().has_value());
    EXPECT_FALSE(m_model->errorMessage().has_value());
    EXPECT_EQ(m_view->errorAlert(), nullptr);
}

TEST_F(EditorViewTest, AFailedWriteShowsTheAlertAndLeavesNoFile)
{
    // The folder in this path is not created, so the write has to fail. The message must name the
    // file, so the user can tell which export it was.
    const QString target = m_folder.filePath(QStringLiteral("missing folder/Screen.scr"));
    answerExports(target);
    m_model->setPendingExport(DocumentExport::screen);
    settle();
    ASSERT_TRUE(m_model->errorMessage().has_value());
    EXPECT_NE(m_model->errorMessage()->find("Screen.scr"), std::string::npos);
    ASSERT_NE(m_view->errorAlert(), nullptr);
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(EditorViewTest, AnExportWithoutDataIsReportedNotWritten)
{
    // A screen dump asked of a document that has none (the menu would not offer it).
    makeView(PixelDocument(TargetMode::next320));
    // The prepared answer is a path that could be written, so a missing file can only mean that
    // the export was refused for want of data.
    const QString target = m_folder.filePath(QStringLiteral("Screen.scr"));
    answerExports(target);
    m_model->setPendingExport(DocumentExport::screen);
    settle();
    EXPECT_TRUE(m_model->errorMessage().has_value());
    EXPECT_FALSE(QFile::exists(target));
}

} // namespace
} // namespace pixmoor
