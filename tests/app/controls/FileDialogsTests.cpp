#include "EventCeiling.hpp"
#include "app/controls/FileDialogs.hpp"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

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

} // namespace
} // namespace pixmoor
