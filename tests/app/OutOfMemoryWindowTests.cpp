// Running out of memory while a window saves or opens: the window says memory
// ran out and keeps its document as it was.
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/PixmoorApp.hpp"
#include "app/WindowFixture.hpp"
#include "formats/files/DocumentFile.hpp"

#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <new>

namespace pixmoor {
namespace {

class OutOfMemoryWindow : public support::WindowFixture, public ::testing::Test { };

// The writer's thread runs out of memory: the exception stays on that
// thread, the alert says so, the file is not made and the document is still
// edited.
TEST_F(OutOfMemoryWindow, ASaveThatRunsOutIsRefusedAndTheDocumentStaysEdited)
{
    DocumentWindow* window = editedWindow();
    const PixelDocument before = window->artwork().project().parts().front().document;
    window->artwork().setWriter(
        [](const Project&, const QString&, const DocumentContentType&) -> std::expected<void, DocumentWriteError> {
            throw std::bad_alloc();
        });
    const QString file = path("Castle.pixmoor");
    window->saveTo(file);
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (alert = window->findChild<QMessageBox*>(QStringLiteral("Alert"))) != nullptr; }, eventCeilingMs));
    EXPECT_EQ(alert->text(), QStringLiteral("The document “Castle.pixmoor” could not be saved."));
    EXPECT_EQ(alert->informativeText(),
        QStringLiteral("Memory ran out while writing the file. Close other documents or programs, then try again."));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(window->artwork().isModified());
    EXPECT_EQ(window->artwork().project().parts().front().document, before);
}

} // namespace
} // namespace pixmoor
