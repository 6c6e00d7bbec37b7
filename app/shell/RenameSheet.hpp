#pragma once

#include <QString>

class QDialog;
class QLineEdit;
class QPushButton;
class QWidget;

namespace pixmoor {

// The sheet that renames something: its title as window title and bold
// header, `field` labelled "Name", and "Cancel" and "Rename" (the default,
// which Return presses) in a button box. The field holds the old name wholly
// selected and has the keyboard as the sheet opens, so that what the user
// types replaces the name. The sheet deletes itself when it closes; the
// caller renames on its accepted() (after which finished() comes) and opens
// it with open().
struct RenameSheet {
    QDialog* sheet = nullptr;
    QLineEdit* field = nullptr;
    QPushButton* rename = nullptr;
    QPushButton* cancel = nullptr;
};

// `field` (a nameField(), or a plain line edit where the names have rules of
// their own) holds the old name; the sheet takes it.
RenameSheet makeRenameSheet(const QString& title, QLineEdit* field, QWidget* parent);

} // namespace pixmoor
