// The editor with too little memory: a fresh copy of this program, its address
// space limited once it has started, opens a project into a window and imports
// a picture into that window as the File menu's command does. Every limit ends
// with the import sheet shown or with an alert saying memory ran out, never
// with a crash, a hang or a file called unreadable.

#include "app/panels/ImageImportFlow.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/PixmoorApp.hpp"
#include "app/shell/QtPoolThreads.hpp"
#include "EventCeiling.hpp"
#include "document/WorkerPool.hpp"
#include "formats/NoiseProject.hpp"
#include "OutOfMemorySweep.hpp"
#include "RunFile.hpp"
#include "pictures/LimitedChild.hpp"

#include <QImage>
#include <QImageWriter>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <malloc.h>
#include <unistd.h>

using namespace pixmoor;

namespace {

// 4096 × 2048 pixels of colour noise as a TIFF, which Qt's reader decodes
// (32 MiB once decoded), written once for the test program's run.
const std::filesystem::path& noiseTIFF()
{
    static const scratch::RunFile file("memory.tif", [](const std::filesystem::path& path) {
        QImageWriter(QString::fromStdString(path.string()), "TIFF").write(sweep::noiseImage(4096, 2048));
    });
    return file.path();
}

bool saysMemory(const QString& text)
{
    return text.contains(QStringLiteral("memory"), Qt::CaseInsensitive);
}

} // namespace

// The child's side: the step is the picture, the file the project.
TEST(EditorOutOfMemoryChild, DISABLED_Step)
{
    using namespace child;
    // As the program starts.
    keepQtPoolThreads();
    WorkerPool::shared().run([] {}).wait();
    const QString project = QString::fromStdString(stepArgument(fileVariable));
    const QString picture = QString::fromStdString(stepArgument(stepVariable));
    PixmoorApp app;
    QSignalSpy opened(&app, &PixmoorApp::opened);
    QSignalSpy failed(&app, &PixmoorApp::openFailed);
    // A thread's first allocation may reserve a malloc arena of its own, 64 MiB
    // of address space that the limit counts though nothing uses it: taken at
    // a moment that varies from run to run, it would make the budget vary.
    // The threads started from here share the arenas there are.
    mallopt(M_ARENA_MAX, 1);
    if (!limitAddressSpace())
        leave(notStarted, "no limit");
    app.openFile(project);
    if (!QTest::qWaitFor([&] { return opened.count() + failed.count() > 0; }, eventCeilingMs))
        leave(failedOtherwise, "the project neither opened nor failed");
    if (failed.count() > 0) {
        const QString error = failed.front().at(1).toString();
        leave(saysMemory(error) ? refusedForMemory : failedOtherwise, error.toStdString());
    }
    DocumentWindow* window = app.windows().front();
    ImageImportFlow flow(
        window, [](const PixelDocument&) {},
        [picture](QWidget*, const ImageImportFlow::Chosen& chosen) { chosen(picture); });
    flow.start();
    if (!QTest::qWaitFor([&] { return (flow.sheet() && !flow.sheet()->busy()) || flow.alert(); }, eventCeilingMs))
        leave(failedOtherwise, "the import neither showed its sheet nor an alert");
    if (flow.alert())
        leave(saysMemory(flow.alert()->text() + flow.alert()->informativeText()) ? refusedForMemory
                                                                                  : failedOtherwise,
            (flow.alert()->text() + " " + flow.alert()->informativeText()).toStdString());
    leave(succeeded);
}

// The budgets start at 16 MiB, the editor's footprint with the project's
// window open: building that window maps about 15 MiB (8 of them the stack of
// the thread that reads the file). Below it Qt itself cannot build a window:
// it fails inside its own code on a failed allocation (a null pointer in
// QObject::connect, not an exception), which no program built on it can turn
// into a refusal.
TEST(EditorOutOfMemory, EveryLimitOpensTheProjectAndImportsThePictureOrSaysMemoryRanOut)
{
    if (child::sanitized)
        GTEST_SKIP() << child::sanitizedReason;
    const std::filesystem::path& picture = noiseTIFF();
    ASSERT_TRUE(std::filesystem::exists(picture));
    child::expectEveryLimitSucceedsOrRefuses("EditorOutOfMemoryChild.DISABLED_Step", picture.string(),
        sweep::noiseProjectFile(), { 16, 20, 24, 28, 32, 40, 48, 56, 64, 80, 96, 128, 192, 256, 4096 }, "the editor");
}

// The child's side of the start-up: Qt's pool is started under the limit the
// budget sets, as the program starts it.
TEST(EditorStartChild, DISABLED_Step)
{
    using namespace child;
    if (!limitAddressSpace())
        leave(notStarted, "no limit");
    const QtPoolStart pool = keepQtPoolThreads();
    if (pool.started == 0 && pool.needed && pool.left && *pool.left < *pool.needed)
        leave(refusedForMemory, "no room for the pool's threads");
    leave(pool.started == pool.asked && !pool.needed ? succeeded : failedOtherwise,
        std::to_string(pool.started) + " of " + std::to_string(pool.asked) + " threads");
}

// With too little address space left for the pool's threads, none is started
// (the program then says it cannot start, rather than aborting in a thread
// that could not get its memory, or waiting on exit for a thread that never
// started); with enough, all are.
TEST(EditorOutOfMemory, ThePoolIsStartedWholeOrNotAtAll)
{
    if (child::sanitized)
        GTEST_SKIP() << child::sanitizedReason;
    const auto tight = child::runStep("EditorStartChild.DISABLED_Step", "start", "", 16 * child::MiB);
    ASSERT_TRUE(tight);
    EXPECT_EQ(tight->exitCode, child::refusedForMemory) << tight->ended << ": " << tight->errors;
    const auto roomy = child::runStep("EditorStartChild.DISABLED_Step", "start", "", 4096 * child::MiB);
    ASSERT_TRUE(roomy);
    EXPECT_EQ(roomy->exitCode, child::succeeded) << roomy->ended << ": " << roomy->errors;
}
