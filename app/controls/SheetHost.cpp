#include "app/controls/SheetHost.hpp"

#include "app/look/SheetPlacer.hpp"

#include <QDialogButtonBox>
#include <QEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace pixmoor {

namespace {

// Sweeps the sheet's buttons again as it shows, for buttons its panel made
// after confirmWithReturn() ran.
class PlainButtonsOnShow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            keepReturnForTheDefault(static_cast<QWidget*>(watched));
        return QObject::eventFilter(watched, event);
    }
};

// A button of a QDialogButtonBox that closes the sheet (Cancel, Done, OK):
// it keeps the usual pressing by Return while the user has tabbed to it.
bool closesTheSheet(QPushButton* button, const QWidget* root)
{
    for (const QWidget* up = button->parentWidget(); up && up != root; up = up->parentWidget()) {
        if (const auto* box = qobject_cast<const QDialogButtonBox*>(up)) {
            switch (box->buttonRole(button)) {
            case QDialogButtonBox::AcceptRole:
            case QDialogButtonBox::RejectRole:
            case QDialogButtonBox::DestructiveRole:
            case QDialogButtonBox::YesRole:
            case QDialogButtonBox::NoRole: return true;
            default: return false;
            }
        }
    }
    return false;
}

} // namespace

void keepReturnForTheDefault(QWidget* root)
{
    for (QPushButton* button : root->findChildren<QPushButton*>())
        if (!button->isDefault() && !closesTheSheet(button, root))
            button->setAutoDefault(false);
}

void confirmWithReturn(QDialog* sheet)
{
    keepReturnForTheDefault(sheet);
    if (!sheet->property("pixmoorPlainButtons").toBool()) {
        sheet->setProperty("pixmoorPlainButtons", true);
        sheet->installEventFilter(new PlainButtonsOnShow(sheet));
    }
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
    makeSheet(this);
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
