/*
 * Builds the rename dialog afresh on each call and hands its parts back; it neither checks nor
 * applies the name, so the caller reads the field and renames.
 */
#include "app/shell/RenameSheet.hpp"

#include "app/controls/SheetHost.hpp"
#include "app/look/SheetPlacer.hpp"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pixmoor {

RenameSheet makeRenameSheet(const QString& title, QLineEdit* field, QWidget* parent)
{
    RenameSheet made;
    made.sheet = new QDialog(parent);
    made.sheet->setWindowTitle(title);
    makeSheet(made.sheet);
    // The sheet owns the field and both buttons, so none of the returned pointers may be used once
    // the closed dialog is deleted.
    made.sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(made.sheet);
    auto* header = new QLabel(title, made.sheet);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    layout->addWidget(header);
    // The field first in the sheet's focus chain: it has the keyboard as the
    // sheet shows, with its name selected.
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // The form already belongs to the sheet's layout, so adding the row also makes the sheet the
    // field's parent, before the buttons exist.
    form->addRow(QStringLiteral("Name"), field);
    made.field = field;
    field->selectAll();
    field->setFocus();
    auto* buttons = new QDialogButtonBox(made.sheet);
    made.cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    made.cancel->setObjectName(QStringLiteral("Cancel"));
    made.rename = buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole);
    made.rename->setObjectName(QStringLiteral("Rename"));
    made.rename->setDefault(true);
    layout->addWidget(buttons);
    confirmWithReturn(made.sheet);
    // The box turns the buttons' roles into these signals: Rename ends in accept(), Cancel in
    // reject().
    QObject::connect(buttons, &QDialogButtonBox::accepted, made.sheet, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, made.sheet, &QDialog::reject);
    return made;
}

} // namespace pixmoor
