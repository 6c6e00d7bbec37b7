// The baseline of app_startup_bench: the least a Qt 6 widgets program does to
// show a window, with the same start-up probe as the editor. The window has
// the size of a new document window (its picture buffer grows with it).

#include "app/shell/StartupProbe.hpp"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    pixmoor::StartupProbe::installIfAsked();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(1400, 900);
    window.show();
    return application.exec();
}
