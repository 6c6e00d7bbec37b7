#include "app/shell/PanelSheet.hpp"

#include "app/controls/SheetHost.hpp"
#include "app/look/AlertText.hpp"
#include "app/look/SheetPlacer.hpp"

#include <QVBoxLayout>

#include <cstddef>
#include <memory>
#include <new>

namespace pixmoor {

namespace {

// Taken as the program starts, before anything can have used the memory up.
constexpr size_t alertReserveBytes = size_t(4) << 20;
std::unique_ptr<std::byte[]> alertReserve { new (std::nothrow) std::byte[alertReserveBytes] };
// The AlertMemory objects alive (on the GUI thread): the reserve is taken
// again when the outermost goes, not while an alert that began in it is
// still being built.
int alertMemoryDepth = 0;

} // namespace

AlertMemory::AlertMemory()
{
    if (alertMemoryDepth++ == 0)
        alertReserve.reset();
}

AlertMemory::~AlertMemory()
{
    if (--alertMemoryDepth == 0)
        retake();
}

void AlertMemory::retake() noexcept
{
    if (alertMemoryDepth != 0 || alertReserve)
        return;
    const std::unique_ptr<std::byte[]> room { new (std::nothrow) std::byte[alertReserveBytes] };
    if (room)
        alertReserve.reset(new (std::nothrow) std::byte[alertReserveBytes]);
}

QMessageBox* makeAlert(
    QWidget* parent, const QString& objectName, const QString& title, const QString& text, const QString& detail)
{
    const AlertMemory memory;
    auto* alert = new QMessageBox(QMessageBox::Warning, title, QString(), QMessageBox::Ok, parent);
    alert->setObjectName(objectName);
    setAlertText(alert, text, detail);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    makeSheet(alert);
    return alert;
}

QMessageBox* openAlert(QWidget* parent, const QString& objectName, const QString& text, const QString& detail)
{
    QMessageBox* alert = makeAlert(parent, objectName, QStringLiteral("Pixmoor"), text, detail);
    alert->open();
    return alert;
}

void PanelSheet::show(QWidget* parent, const QString& objectName, const QString& title, QWidget* panel,
    std::function<void()> dismissed, QSize size)
{
    if (m_dialog) {
        delete panel;
        return;
    }
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    makeSheet(dialog);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(panel);
    confirmWithReturn(dialog);
    QObject::connect(dialog, &QDialog::finished, dialog, [this, dialog, dismissed = std::move(dismissed)] {
        // Closed by the user or the system while the model still wants it.
        if (m_dialog != dialog)
            return;
        m_dialog = nullptr;
        dialog->deleteLater();
        if (dismissed)
            dismissed();
    });
    m_dialog = dialog;
    if (size.isValid())
        dialog->resize(size);
    dialog->open();
}

void PanelSheet::close()
{
    if (QDialog* closing = m_dialog) {
        m_dialog = nullptr;
        closing->close();
        closing->deleteLater();
    }
}

} // namespace pixmoor
