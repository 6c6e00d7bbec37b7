// The preview of a large project with too little memory: every limit ends
// with the document shown or with the window saying that memory ran out,
// never with a crash or with a window that loads for ever.

#include "DocumentPreview.hpp"
#include "EventCeiling.hpp"
#include "PreviewWindow.hpp"
#include "document/WorkerPool.hpp"
#include "formats/files/DocumentFile.hpp"
#include "formats/NoiseProject.hpp"
#include "OutOfMemorySweep.hpp"
#include "pictures/LimitedChild.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace pixmoor;

// The child's side: opens the file in a preview window under its limit.
TEST(PreviewOutOfMemoryChild, DISABLED_Step)
{
    using namespace child;
    WorkerPool::shared().run([] {}).wait();
    const QString file = QString::fromStdString(stepArgument(fileVariable));
    if (!limitAddressSpace())
        leave(notStarted, "no limit");
    bool loaded = false;
    PreviewWindow window(file);
    QObject::connect(&window, &PreviewWindow::loaded, [&] { loaded = true; });
    QElapsedTimer waited;
    waited.start();
    while (!loaded && waited.elapsed() < eventCeilingMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    if (!loaded)
        leave(failedOtherwise, "never loaded");
    if (window.findChild<DocumentPreview*>(QStringLiteral("documentPreview")))
        leave(succeeded);
    const auto* error = window.findChild<QLabel*>(QStringLiteral("errorText"));
    const std::string text = error ? error->text().toStdString() : std::string();
    // Reading the file or drawing its frames: either says that memory ran out.
    leave(text.starts_with("Memory ran out while ") ? refusedForMemory : failedOtherwise, text);
}

TEST(PreviewOutOfMemory, EveryLimitShowsTheDocumentOrSaysMemoryRanOut)
{
    if (child::sanitized)
        GTEST_SKIP() << child::sanitizedReason;
    child::expectEveryLimitSucceedsOrRefuses("PreviewOutOfMemoryChild.DISABLED_Step", "preview",
        sweep::noiseProjectFile(), { 0, 2, 4, 8, 16, 32, 64, 4096 }, "the preview");
}
