/*
 * Shows the state of a save in a row of one label and one busy bar. The two show calls and clear()
 * set the bar and the timer, while showText() fits the sentence into a width fixed once in the
 * constructor. The whole sentence is kept apart from the shortened one on the label, and changed()
 * follows each update.
 */
#include "app/shell/SaveIndicator.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>

namespace pixmoor {

SaveIndicator::SaveIndicator(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Save indicator"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);
    m_bar = new QProgressBar;
    m_bar->setObjectName(QStringLiteral("Save progress"));
    // Busy: a write does not know its length before it ends.
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    m_bar->setFixedSize(56, 8);
    m_bar->hide();
    m_text = new QLabel;
    m_text->setObjectName(QStringLiteral("Save status"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_text, 1);
    row->addWidget(m_bar, 0, Qt::AlignVCenter);
    // Room for the longest sentence with a name of about 32 letters.
    setFixedWidth(row->contentsMargins().left() + row->contentsMargins().right() + row->spacing()
        + m_bar->width() + fontMetrics().horizontalAdvance(QStringLiteral("Saving “%1”, then closing…").arg(QString(32, u'n'))));
    setAccessibleName(QStringLiteral("Save status"));

    m_savedTimer.setSingleShot(true);
    m_savedTimer.setInterval(savedMilliseconds);
    connect(&m_savedTimer, &QTimer::timeout, this, &SaveIndicator::clear);
}

void SaveIndicator::showText(const QString& pattern, const QString& fileName)
{
    m_whole = pattern.arg(fileName);
    const QMargins margins = layout()->contentsMargins();
    // The bar's width is taken off even while it is hidden, so the text has the same room either
    // way: the fixed width less 8 + 8 + 56 + 8 = 80 pixels.
    const int room = minimumWidth() - margins.left() - margins.right() - m_bar->width() - layout()->spacing();
    const QFontMetrics metrics = m_text->fontMetrics();
    // Measures the sentence without its name; what remains is the name's, less one pixel to spare.
    const int nameRoom = room - metrics.horizontalAdvance(pattern.arg(QString())) - 1;
    m_text->setText(pattern.arg(metrics.elidedText(fileName, Qt::ElideMiddle, std::max(0, nameRoom))));
    m_text->setToolTip(m_whole);
    emit changed();
}

void SaveIndicator::showSaving(const QString& fileName, bool thenClosing)
{
    // A countdown still running from an earlier save would otherwise clear this text within 4
    // seconds.
    m_savedTimer.stop();
    m_bar->show();
    showText(thenClosing ? QStringLiteral("Saving “%1”, then closing…") : QStringLiteral("Saving “%1”…"), fileName);
}

void SaveIndicator::showSaved(const QString& fileName)
{
    m_bar->hide();
    showText(QStringLiteral("Saved “%1”."), fileName);
    m_savedTimer.start();
}

void SaveIndicator::clear()
{
    m_savedTimer.stop();
    m_bar->hide();
    m_whole.clear();
    m_text->clear();
    m_text->setToolTip(QString());
    emit changed();
}

QSize SaveIndicator::sizeHint() const
{
    return QSize(minimumWidth(), QWidget::sizeHint().height());
}

QString SaveIndicator::text() const
{
    return m_whole;
}

bool SaveIndicator::isBusy() const
{
    // Asks for the bar's own state, since isVisible() would also be false whenever the window is
    // hidden.
    return m_bar->isVisibleTo(this);
}

} // namespace pixmoor
