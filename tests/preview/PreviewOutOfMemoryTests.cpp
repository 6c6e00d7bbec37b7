// The preview of a large project with too little memory: every limit ends
// with the document shown or with the window saying that memory ran out,
// never with a crash or with a window that loads for ever.

#include "DocumentPreview.hpp"
#include "PreviewWindow.hpp"
#include "document/WorkerPool.hpp"
#include "formats/DocumentFile.hpp"
#include "formats/NoiseProject.hpp"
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
    while (!loaded && waited.elapsed() < 60'000)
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
    using child::MiB;
    const std::filesystem::path& file = sweep::noiseProjectFile();
    ASSERT_TRUE(std::filesystem::exists(file));
    const uint64_t budgets[] = { 0, 2 * MiB, 4 * MiB, 8 * MiB, 16 * MiB, 32 * MiB, 64 * MiB, 4096 * MiB };
    int refusals = 0;
    std::optional<int> last;
    for (const uint64_t budget : budgets) {
        const auto outcome = child::runStep("PreviewOutOfMemoryChild.DISABLED_Step", "preview", file.string(), budget);
        ASSERT_TRUE(outcome);
        EXPECT_TRUE(outcome->exitCode == child::succeeded || outcome->exitCode == child::refusedForMemory)
            << "with " << budget / MiB << " MiB to spare the preview ended with " << outcome->exitCode
            << " (-1: a signal)";
        refusals += outcome->exitCode == child::refusedForMemory ? 1 : 0;
        last = outcome->exitCode;
    }
    EXPECT_GT(refusals, 0) << "no limit was too small: the sweep shows nothing";
    EXPECT_EQ(last, child::succeeded);
}
