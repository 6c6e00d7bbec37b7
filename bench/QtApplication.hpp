#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace pixmoor::bench {

// The application object of class App that a benchmark needs (QApplication
// for widgets, QCoreApplication where none is made), made on first use, on the
// offscreen platform unless another is chosen.
template <class App> App& applicationOf()
{
    static int argc = 1;
    static char name[] = "pixmoor_bench";
    static char* argv[] = { name, nullptr };
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: taking the toolkit down among the static destructors
    // at exit is not safe.
    static App* app = new App(argc, argv);
    return *app;
}

} // namespace pixmoor::bench
