#include "app/controls/SheetHost.hpp"

#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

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

int screenRoom(const QWidget* widget)
{
    // Room for a title bar above and a little air below.
    constexpr int margin = 48;
    const QScreen* screen = widget->window()->screen();
    return screen ? std::max(120, screen->availableGeometry().height() - margin) : QWIDGETSIZE_MAX;
}

void resizeSheetWithinScreen(QDialog* sheet, QSize wanted)
{
    const QWidget* over = sheet->parentWidget() ? sheet->parentWidget() : sheet;
    const QSize least = sheet->minimumSizeHint().expandedTo(sheet->minimumSize());
    sheet->resize(
        std::max(wanted.width(), least.width()), std::max(std::min(wanted.height(), screenRoom(over)), least.height()));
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
    if (m_content) {
        // Out of the layout at once, so that the sheet never sizes for both.
        m_content->hide();
        layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        layout()->addWidget(content);
        confirmWithReturn(this);
    }
}

void SheetHost::present()
{
    if (isVisible())
        return;
    layout()->activate();
    // A size its owner gave it stands; otherwise it takes its content's.
    const bool ownSize = testAttribute(Qt::WA_Resized) && !m_fittedToContent;
    resizeSheetWithinScreen(this, ownSize ? size() : sizeHint());
    m_fittedToContent = !ownSize;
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
