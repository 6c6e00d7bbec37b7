#include "app/controls/FileDialogs.hpp"

#include <QFileDialog>

#include <memory>
#include <utility>

namespace pixmoor {

void openFileDialog(QFileDialog* dialog, std::function<void(std::optional<QString> path)> chosen)
{
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto shared = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(chosen));
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, shared](int result) {
        if (!*shared)
            return;
        const QStringList files = dialog->selectedFiles();
        std::exchange(*shared, nullptr)(
            result == QDialog::Accepted && !files.isEmpty() ? std::optional(files.front()) : std::nullopt);
    });
    dialog->open();
}

} // namespace pixmoor
