// pixmoor [FILE...]: the editor. Each file opens in a window of its own; with
// no file a new untitled window opens on the New Document sheet.

#include "app/shell/EditorPalette.hpp"
#include "app/shell/LegacyAutosaveImport.hpp"
#include "app/shell/PixmoorApp.hpp"
#include "app/shell/QtPoolThreads.hpp"
#include "app/shell/StartupProbe.hpp"

#include <QApplication>
#include <QCommandLineParser>
#include <QThreadPool>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // A thread's first allocation may otherwise reserve an arena of 64 MiB of
    // address space of its own (up to eight a core): under an address-space
    // limit the editor would refuse work for memory it never uses. The
    // workers share a few arenas; their large buffers are mapped on their
    // own and never contend for them. A value the user set is kept.
    if (!std::getenv("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, 4);
    pixmoor::PixmoorApplication application(argc, argv);
    pixmoor::StartupProbe::installIfAsked();
    const pixmoor::QtPoolStart pool = pixmoor::keepQtPoolThreads();
    // Without a thread of Qt's pool, drawing and converting would wait for
    // ever: under so tight a limit on its memory the editor cannot work.
    if (pool.started == 0) {
        constexpr uint64_t MiB = uint64_t(1) << 20;
        if (pool.needed)
            std::fprintf(stderr,
                "Pixmoor cannot start: its threads need %llu MiB of address space, and %llu MiB is left under "
                "this process's limit (ulimit -v).\n",
                static_cast<unsigned long long>(*pool.needed / MiB),
                static_cast<unsigned long long>(pool.left.value_or(0) / MiB));
        else
            std::fprintf(stderr, "Pixmoor cannot start: the system started none of its threads.\n");
        std::fflush(nullptr);
        // QApplication's destructor would wait for the pool's threads that
        // did not start.
        std::_Exit(EXIT_FAILURE);
    }
    QApplication::setOrganizationName(QStringLiteral("quenfold"));
    QApplication::setOrganizationDomain(QStringLiteral("net.quenfold"));
    QApplication::setApplicationName(QStringLiteral("Pixmoor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Pixmoor"));
    QApplication::setDesktopFileName(QStringLiteral("net.quenfold.pixmoor"));

    // One appearance for every window, menu and sheet: the editor's.
    pixmoor::useEditorAppearance();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Pixel art for 8-bit screen formats."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
        QStringLiteral("Documents (.png) or projects (.pixmoor) to open."), QStringLiteral("[FILE...]"));
    parser.process(application);

    // Before any window: autosaves of older versions become documents.
    pixmoor::LegacyAutosaves::importAtStartUp();

    int code = 0;
    {
        pixmoor::PixmoorApp app;
        const QStringList files = parser.positionalArguments();
        if (files.isEmpty())
            app.newWindow();
        else
            app.openFiles(files);
        code = application.exec();
    }
    // A pool thread that Qt could not start stays counted as busy for ever,
    // and QApplication's destructor would wait for it: the windows are gone
    // and every file is written, so the program leaves without it.
    if (pool.started < pool.asked && !QThreadPool::globalInstance()->waitForDone(1000)) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
