/*
 * Lets a save go ahead at once unless it writes a PNG that is not of the document type and
 * pngSaveWarning() has something to report; only then does a modal box decide.
 */
#include "app/shell/SaveConfirmation.hpp"

#include "app/look/AlertText.hpp"
#include "app/look/SheetPlacer.hpp"

#include <QMessageBox>
#include <QPushButton>

namespace pixmoor {

bool confirmSave(QWidget* parent, const Project& project, const DocumentContentType& contentType)
{
    if (contentType == DocumentContentType::document() || !contentType.conformsToPNG())
        return true;
    const std::optional<QString> warning = pngSaveWarning(project);
    if (!warning)
        return true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Save as PNG?"), QString(), QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("PNG save warning"));
    setAlertText(&box, *warning);
    makeSheet(&box);
    QPushButton* save = box.addButton(QStringLiteral("Save as PNG"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // Cancel answers both Return and Escape, so saving takes a deliberate choice of the other
    // button.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == save;
}

} // namespace pixmoor
