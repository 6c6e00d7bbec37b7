/*
 * Builds the shared widgets of the sheets: a bar over a scrolling column, a busy indicator and a
 * captioned picture. buildPreviewSheet() only adds a minimum size and leaves the rest to
 * buildDraftSheet(), which installs the panel's layout, so a panel should go through just one of
 * them, once.
 */
#include "app/panels/PreviewSheetParts.hpp"

#include "app/controls/PanelParts.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pixmoor {

PreviewSheetFrame buildDraftSheet(QWidget* panel, const QString& title)
{
    PreviewSheetFrame frame;
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);

    QWidget* bar = panel::draftBar(title, frame.cancel, frame.apply);
    outer->addWidget(bar);

    auto* scroll = new QScrollArea(panel);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the bar always present, content that grows past the viewport does not change the width
    // its rows get.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    frame.column = panel::column(content, 16, 20);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    return frame;
}

PreviewSheetFrame buildPreviewSheet(QWidget* panel, const QString& title)
{
    // Tall enough for the pictures and the first controls without scrolling.
    panel->setMinimumSize(560, 640);
    return buildDraftSheet(panel, title);
}

BusyRow::BusyRow(const QString& text, QWidget* parent)
    : BusyRow(panel::callout(text), parent)
{
}

// The label must not be null and should already hold its text, because the bar's accessible name
// is copied from it here. The layout makes both widgets children of this row.
BusyRow::BusyRow(QLabel* label, QWidget* parent)
    : QWidget(parent)
    , m_label(label)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_bar = new QProgressBar(this);
    // A range of 0...0 is Qt's indeterminate (busy) indicator.
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    m_bar->setMaximumWidth(120);
    m_bar->setAccessibleName(m_label->text());
    layout->addWidget(m_bar);
    layout->addWidget(m_label, 1);
}

QString BusyRow::text() const
{
    return m_label->text();
}

// The column comes back without a parent, so the caller has to place it in a layout or own it.
QWidget* titledColumn(QLabel* title, QWidget* picture)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(picture);
    return column;
}

} // namespace pixmoor
