// pixmoor [FILE...]: the editor. Each file opens in a window of its own; with
// no file a new untitled window opens on the New Document sheet.

#include "app/shell/EditorPalette.hpp"
#include "app/shell/LegacyAutosaveImport.hpp"
#include "app/shell/PixmoorApp.hpp"
#include "app/shell/QtPoolThreads.hpp"
#include "app/shell/StartupProbe.hpp"

#include <QApplication>
#include <QCommandLineParser>

#include <malloc.h>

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
    QApplication application(argc, argv);
    pixmoor::StartupProbe::installIfAsked();
    pixmoor::keepQtPoolThreads();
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

    pixmoor::PixmoorApp app;
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        app.newWindow();
    else
        app.openFiles(files);
    return application.exec();
}
