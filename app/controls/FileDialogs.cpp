#include "app/controls/FileDialogs.hpp"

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

} // namespace

void openFileDialog(QFileDialog* dialog, std::function<void(std::optional<QString> path)> chosen)
{
    makeSheet(dialog);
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
