#include "EventCeiling.hpp"
#include "app/SheetPlacement.hpp"
#include "app/controls/FileDialogs.hpp"
#include "app/look/SheetPlacer.hpp"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

// Each test starts and ends with no last folder stored.
class FileDialogFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().remove(QStringLiteral("fileDialogFolder"));
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QStringLiteral("art")));
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QStringLiteral("used")));
    }
    void TearDown() override { QSettings().remove(QStringLiteral("fileDialogFolder")); }

    QString folder(const char* name) const { return m_root.filePath(QString::fromLatin1(name)); }

    static QString documents() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

    QTemporaryDir m_root;
};

TEST_F(FileDialogFolders, DocumentsFolderThenLastFolderUsedThenTheUsersDocuments)
{
    QWidget window;
    auto* panel = new QWidget(&window);
    // A sheet is a window of its own inside the document's window.
    QDialog sheet(panel);

    EXPECT_EQ(dialogFolder(&sheet), documents());
    EXPECT_EQ(dialogFolder(nullptr), documents());
    rememberDialogFolder(folder("used") + QStringLiteral("/Picture.png"));
    EXPECT_EQ(dialogFolder(&sheet), folder("used"));
    EXPECT_EQ(dialogFolder(nullptr), folder("used"));

    window.setWindowFilePath(folder("art") + QStringLiteral("/Doc.pixmoor"));
    EXPECT_EQ(dialogFolder(&sheet), folder("art"));
    EXPECT_EQ(dialogFolder(panel), folder("art"));

    // A remembered folder that has gone is passed over.
    window.setWindowFilePath({});
    ASSERT_TRUE(QDir(folder("used")).removeRecursively());
    EXPECT_EQ(dialogFolder(&sheet), documents());
}

TEST_F(FileDialogFolders, DialogOpensInTheDocumentsFolderAndRemembersWhereTheUserSaved)
{
    QWidget window;
    window.resize(800, 600);
    window.setWindowFilePath(folder("art") + QStringLiteral("/Doc.pixmoor"));
    window.show();
    auto* dialog = new QFileDialog(&window, QStringLiteral("Export"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    startInFolder(*dialog, &window, QStringLiteral("Tiles.til"));
    std::optional<QString> chosen;
    int answers = 0;
    openFileDialog(dialog, [&](std::optional<QString> path) {
        chosen = path;
        ++answers;
    });
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->directory().absolutePath(), folder("art"));
    EXPECT_EQ(dialog->selectedFiles().value(0), folder("art") + QStringLiteral("/Tiles.til"));

    // The user goes to another folder, types a name and saves.
    dialog->setDirectory(folder("used"));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, eventCeilingMs));
    name->setFocus();
    name->clear();
    QTest::keyClicks(name, QStringLiteral("Mine.til"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    // Save is enabled once the dialog has taken the name in.
    QPushButton* save = buttons->button(QDialogButtonBox::Save);
    ASSERT_TRUE(QTest::qWaitFor([save] { return save->isEnabled(); }, eventCeilingMs));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(chosen, folder("used") + QStringLiteral("/Mine.til"));
    // An unsaved document's dialogs start there now.
    window.setWindowFilePath({});
    EXPECT_EQ(dialogFolder(&window), folder("used"));
}

// Qt's own dialog (the one used where the platform gives none, as here) is
// asked for as the platform's would be, and its details show the size, type
// and date of a file whole, with room left for the name.
TEST_F(FileDialogFolders, OwnDialogShowsEveryDetailColumnWhole)
{
    QImage picture(160, 96, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 37 + y * 11) & 255, (x * y) & 255, (x ^ y) & 255));
    ASSERT_TRUE(picture.save(folder("art") + QStringLiteral("/a-picture-of-some-size.png")));
    QWidget window;
    window.resize(800, 600);
    window.setWindowFilePath(folder("art") + QStringLiteral("/Doc.pixmoor"));
    window.show();
    auto* dialog = new QFileDialog(&window, QStringLiteral("Open"));
    startInFolder(*dialog, &window);
    openFileDialog(dialog, [](std::optional<QString>) {});
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    ASSERT_TRUE(dialog->isVisible());
    auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(details, nullptr);
    // The folder's rows arrive from the file system model's own thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return details->model()->rowCount(details->rootIndex()) > 0; }, eventCeilingMs));
    const QHeaderView* header = details->header();
    ASSERT_GE(header->count(), 4);
    const auto whole = [&] {
        for (int column = 1; column < header->count(); ++column)
            if (header->sectionSize(column) < static_cast<const QAbstractItemView*>(details)->sizeHintForColumn(column))
                return false;
        return true;
    };
    EXPECT_TRUE(QTest::qWaitFor(whole, eventCeilingMs));
    for (int column = 1; column < header->count(); ++column)
        EXPECT_GE(
            header->sectionSize(column), static_cast<const QAbstractItemView*>(details)->sizeHintForColumn(column))
            << "column " << column;
    const QFontMetrics metrics(details->font());
    EXPECT_GE(header->sectionSize(0), metrics.horizontalAdvance(QStringLiteral("a-picture-of-some-size.png")));
    EXPECT_TRUE(dialog->screen()->availableGeometry().contains(dialog->frameGeometry()));
    testing::saveScreenShot(QStringLiteral("own-file-dialog-details"));
    dialog->reject();
}

// A dialog the platform shows in a window of its own (a desktop file dialog:
// Qt's stands in for it, not shown on screen) is the platform's to place.
TEST_F(FileDialogFolders, DialogShownByThePlatformIsNotPlaced)
{
    QWidget window;
    window.setGeometry(200, 150, 800, 600);
    window.show();
    QDialog standIn(&window);
    makeSheet(&standIn);
    standIn.setAttribute(Qt::WA_DontShowOnScreen);
    standIn.setGeometry(3, 4, 50, 40);
    standIn.open();
    QApplication::processEvents();
    EXPECT_EQ(standIn.geometry(), QRect(3, 4, 50, 40));
    EXPECT_EQ(standIn.windowModality(), Qt::WindowModal);
    standIn.reject();
}

} // namespace
} // namespace pixmoor
