#pragma once

#include <QApplication>

namespace pixmoor::bench {

// The application object the widget benchmarks need, made on first use, on the
// offscreen platform unless another is chosen.
inline QApplication& application()
{
    static int argc = 1;
    static char name[] = "pixmoor_bench";
    static char* argv[] = { name, nullptr };
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: taking the toolkit down among the static destructors
    // at exit is not safe.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace pixmoor::bench
