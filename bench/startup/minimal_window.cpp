// The baseline of app_startup_bench: the least a Qt 6 widgets program does to
// show a window, with the same start-up probe as the editor.

#include "app/shell/StartupProbe.hpp"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    pixmoor::StartupProbe::installIfAsked();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(640, 480);
    window.show();
    return application.exec();
}
