#include "app/controls/SheetHost.hpp"

#include <QPushButton>
#include <QVBoxLayout>

namespace pixmoor {

void confirmWithReturn(QDialog* sheet)
{
    for (QPushButton* button : sheet->findChildren<QPushButton*>()) {
        if (button->isDefault()) {
            // Setting the flag again is what tells the dialog; setting it unchanged does nothing.
            button->setDefault(false);
            button->setDefault(true);
            return;
        }
    }
}

SheetHost::SheetHost(const QString& title, QWidget* window)
    : QDialog(window)
{
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void SheetHost::setContent(QWidget* content)
{
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content) {
        layout()->addWidget(content);
        confirmWithReturn(this);
    }
}

void SheetHost::present()
{
    if (!isVisible())
        open();
}

void SheetHost::closeQuietly()
{
    m_quiet = true;
    if (isVisible())
        QDialog::done(QDialog::Accepted);
    m_quiet = false;
}

void SheetHost::done(int result)
{
    QDialog::done(result);
    if (!m_quiet)
        emit dismissed();
}

} // namespace pixmoor
