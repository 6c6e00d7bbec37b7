#pragma once

#include <QString>

#include <functional>
#include <optional>

class QFileDialog;

namespace pixmoor {

// Opens a set-up file dialog window-modal over its parent and hands `chosen`
// the first selected path, or none when the dialog is cancelled, exactly
// once; the dialog deletes itself when it closes.
void openFileDialog(QFileDialog* dialog, std::function<void(std::optional<QString> path)> chosen);

} // namespace pixmoor
