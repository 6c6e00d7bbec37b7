#include "app/controls/NamePicker.hpp"

#include "app/look/ElidedText.hpp"

#include <QHelpEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>

#include <algorithm>

namespace pixmoor {

namespace {

// Where an item keeps its whole name (its text is what the list shows of it).
constexpr int wholeNameRole = Qt::UserRole + 1;
// The characters the closed picker makes do with.
constexpr int leastCharacters = 8;

} // namespace

NamePicker::NamePicker(QWidget* parent)
    : QComboBox(parent)
{
    // The picker's names arrive after it is first shown (a sheet fills its
    // pickers as it opens): it follows them, not the empty list it had then.
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

void NamePicker::addName(const QString& name, const QVariant& data)
{
    const QString shown = elided::menuText(name);
    addItem(shown, data);
    const int added = count() - 1;
    setItemData(added, name, wholeNameRole);
    if (shown != name)
        setItemData(added, elided::toolTip(name), Qt::ToolTipRole);
}

QString NamePicker::currentName() const
{
    const QVariant whole = itemData(currentIndex(), wholeNameRole);
    return whole.isValid() ? whole.toString() : currentText();
}

QString NamePicker::shownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    QRect room = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The style draws the text a pixel in from either side, after the icon.
    int width = room.width() - 2;
    if (!option.currentIcon.isNull())
        width -= option.iconSize.width() + 4;
    return elided::text(fontMetrics(), currentName(), std::max(0, width));
}

QSize NamePicker::minimumSizeHint() const
{
    const QSize natural = QComboBox::minimumSizeHint();
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QSize least(fontMetrics().horizontalAdvance(QLatin1Char('x')) * leastCharacters, fontMetrics().height());
    const QSize framed = style()->sizeFromContents(QStyle::CT_ComboBox, &option, least, this);
    return QSize(std::min(natural.width(), framed.width()), natural.height());
}

bool NamePicker::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const QString whole = currentName();
        if (shownText() != whole)
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), elided::toolTip(whole), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QComboBox::event(event);
}

void NamePicker::paintEvent(QPaintEvent*)
{
    // QComboBox's own painting, with the chosen name cut to its room.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace pixmoor
