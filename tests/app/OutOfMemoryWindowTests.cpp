// Running out of memory while a window saves or opens: the window says memory
// ran out and keeps its document as it was.
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/PixmoorApp.hpp"
#include "formats/DocumentFile.hpp"

#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <new>

namespace pixmoor {
namespace {

class OutOfMemoryWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().clear();
        ASSERT_TRUE(m_folder.isValid());
    }
    void TearDown() override
    {
        for (DocumentWindow* window : m_app.windows())
            delete window;
    }

    QTemporaryDir m_folder;
    PixmoorApp m_app;
};

// The writer's thread runs out of memory: the exception stays on that
// thread, the alert says so, the file is not made and the document is still
// edited.
TEST_F(OutOfMemoryWindow, ASaveThatRunsOutIsRefusedAndTheDocumentStaysEdited)
{
    auto* window = new DocumentWindow(makeForNewWindow(true), &m_app);
    window->show();
    window->applySetup(PixelDocument(TargetMode::loRes));
    const PixelDocument before = window->artwork().project().parts().front().document;
    window->artwork().setWriter(
        [](const Project&, const QString&, const DocumentContentType&) -> std::expected<void, DocumentWriteError> {
            throw std::bad_alloc();
        });
    const QString path = m_folder.filePath(QStringLiteral("Castle.pixmoor"));
    window->saveTo(path);
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (alert = window->findChild<QMessageBox*>(QStringLiteral("Alert"))) != nullptr; }, 60'000));
    EXPECT_EQ(alert->text(), QStringLiteral("The document “Castle.pixmoor” could not be saved."));
    EXPECT_EQ(alert->informativeText(),
        QStringLiteral("Memory ran out while writing the file. Close other documents or programs, then try again."));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(window->artwork().isModified());
    EXPECT_EQ(window->artwork().project().parts().front().document, before);
}

} // namespace
} // namespace pixmoor
