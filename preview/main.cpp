// pixmoor-preview FILE: one window showing a Pixmoor document or project.

#include "PreviewWindow.hpp"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    pixmoor::setUpPreviewProgram();

    QCommandLineParser parser;
    parser.setApplicationDescription("Shows the first animation and the details of a Pixmoor document or project.");
    parser.addHelpOption();
    parser.addPositionalArgument("FILE", "The document (.png) or project (.pixmoor) to show.");
    parser.process(application);
    // showHelp prints the usage, ends the process with exit code 2 and does not return. No
    // argument and two arguments both stop here, so past this point exactly one exists and front()
    // below is valid.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    pixmoor::PreviewWindow window(parser.positionalArguments().front());
    window.show();
    return application.exec();
}
