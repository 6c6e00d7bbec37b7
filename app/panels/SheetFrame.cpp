#include "app/panels/SheetFrame.hpp"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pixmoor {

QLabel* sheetHeading(const QString& title)
{
    auto* heading = new QLabel(title);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    heading->setFont(font);
    return heading;
}

QDialogButtonBox* buildSheetFrame(QDialog* sheet, const QString& title, std::initializer_list<QWidget*> sections)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    for (QWidget* section : sections)
        column->addWidget(section);
    column->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* buttons = new QDialogButtonBox;
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(sheetHeading(title));
    layout->addWidget(scroll, 1);
    layout->addWidget(buttons);
    return buttons;
}

} // namespace pixmoor
