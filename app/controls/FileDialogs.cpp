#include "app/controls/FileDialogs.hpp"

#include "app/controls/SheetHost.hpp"
#include "app/look/SheetPlacer.hpp"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <memory>
#include <utility>

namespace pixmoor {

namespace {

// The settings key of the last folder a file dialog was used in.
constexpr auto lastFolderKey = "fileDialogFolder";

bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// Qt's own dialog, never the platform's: a platform's dialog opens where its
// toolkit puts it, at times before it knows its size, half off the screen. As
// a sheet it is laid out at its size within the screen and placed over its
// window before it shows.
void makeFileSheet(QFileDialog* dialog)
{
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    makeSheet(dialog);
    resizeSheetWithinScreen(dialog, dialog->size());
}

} // namespace

QStringList runFileDialog(QFileDialog& dialog)
{
    makeFileSheet(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QStringList files = dialog.selectedFiles();
    rememberDialogFolder(files.front());
    return files;
}

void openFileDialog(QFileDialog* dialog, std::function<void(std::optional<QString> path)> chosen)
{
    makeFileSheet(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto shared = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(chosen));
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, shared](int result) {
        if (!*shared)
            return;
        const QStringList files = dialog->selectedFiles();
        const bool accepted = result == QDialog::Accepted && !files.isEmpty();
        if (accepted)
            rememberDialogFolder(files.front());
        std::exchange(*shared, nullptr)(accepted ? std::optional(files.front()) : std::nullopt);
    });
    dialog->open();
}

QString dialogFolder(const QWidget* context)
{
    for (const QWidget* widget = context; widget; widget = widget->parentWidget()) {
        if (!widget->isWindow() || widget->windowFilePath().isEmpty())
            continue;
        const QString folder = QFileInfo(widget->windowFilePath()).absolutePath();
        if (isFolder(folder))
            return folder;
    }
    const QString last = QSettings().value(QString::fromLatin1(lastFolderKey)).toString();
    if (isFolder(last))
        return last;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void rememberDialogFolder(const QString& chosenPath)
{
    if (chosenPath.isEmpty())
        return;
    const QFileInfo chosen(chosenPath);
    QSettings().setValue(QString::fromLatin1(lastFolderKey), chosen.absolutePath());
}

void startInFolder(QFileDialog& dialog, const QWidget* context, const QString& name)
{
    const QString folder = dialogFolder(context);
    if (name.isEmpty())
        dialog.setDirectory(folder);
    else
        dialog.selectFile(QDir(folder).filePath(name));
}

} // namespace pixmoor
