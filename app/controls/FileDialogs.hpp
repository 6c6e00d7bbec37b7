#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

namespace pixmoor {

// Opens a set-up file dialog window-modal over its parent and hands `chosen`
// the first selected path, or none when the dialog is cancelled, exactly
// once; the dialog deletes itself when it closes. A chosen path's folder
// becomes the last folder used.
void openFileDialog(QFileDialog* dialog, std::function<void(std::optional<QString> path)> chosen);
// Runs a set-up file dialog window-modal over its parent until it closes, as
// openFileDialog() shows it: the selected paths, or none when cancelled. A
// chosen path's folder becomes the last folder used.
QStringList runFileDialog(QFileDialog& dialog);

// The folder a file dialog opened from `context` starts in: the folder of the
// document of the window it belongs to (the nearest window up its parents
// with a file), else the last folder a dialog was used in, else the user's
// documents folder. Never the program's working folder.
QString dialogFolder(const QWidget* context);
// Makes the folder of a path chosen in a dialog the last folder used
// (kept in the settings between runs).
void rememberDialogFolder(const QString& chosenPath);
// Points a dialog at dialogFolder(context), proposing the file `name` there
// when one is given.
void startInFolder(QFileDialog& dialog, const QWidget* context, const QString& name = {});

} // namespace pixmoor
