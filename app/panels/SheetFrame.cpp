#include "app/panels/SheetFrame.hpp"

#include "app/controls/SheetHost.hpp"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace pixmoor {

namespace {

constexpr const char* sectionsName = "Sheet sections";

QScrollArea* sectionsOf(QDialog* sheet)
{
    return sheet->findChild<QScrollArea*>(QString::fromLatin1(sectionsName), Qt::FindDirectChildrenOnly);
}

void fitNow(QDialog* sheet)
{
    QScrollArea* scroll = sectionsOf(sheet);
    QLayout* layout = sheet->layout();
    if (!scroll || !scroll->widget() || !layout)
        return;
    layout->activate();
    // The whole sheet with the sections at their full height, and a vertical
    // bar beside them in case they scroll: they never scroll sideways.
    const QSize whole = layout->sizeHint();
    const int frames = 2 * scroll->frameWidth();
    QSize sections = scroll->widget()->sizeHint() + QSize(frames, frames);
    const QSize around = whole - scroll->sizeHint();
    QSize wanted = around + sections;
    const int shownWidth = sheet->isVisible() ? sheet->width() : 0;
    // Wrapped text is as tall as it is at the width the sections will have,
    // so that the sheet shows at the height it keeps.
    if (QLayout* inner = scroll->widget()->layout(); inner && inner->hasHeightForWidth()) {
        const int width = std::max(wanted.width(), shownWidth) - around.width() - frames;
        wanted.setHeight(std::max(wanted.height(), around.height() + inner->totalHeightForWidth(width) + frames));
    }
    if (wanted.height() > screenRoom(sheet->parentWidget() ? sheet->parentWidget() : sheet))
        wanted.rwidth() += scroll->verticalScrollBar()->sizeHint().width();
    wanted.setWidth(std::max(wanted.width(), shownWidth));
    resizeSheetWithinScreen(sheet, wanted);
}

// Fits its sheet again, once the layout has settled, whenever the sections
// ask for a new layout or the sheet shows.
class SheetFitter : public QObject {
public:
    static constexpr const char* name = "Sheet fitter";

    explicit SheetFitter(QDialog* sheet)
        : QObject(sheet)
        , m_sheet(sheet)
    {
        setObjectName(QString::fromLatin1(name));
        sheet->installEventFilter(this);
        if (QScrollArea* scroll = sectionsOf(sheet); scroll && scroll->widget())
            scroll->widget()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((watched == m_sheet && event->type() == QEvent::Show)
            || (watched != m_sheet && event->type() == QEvent::LayoutRequest)) {
            if (watched == m_sheet)
                fitNow(m_sheet);
            else if (!m_pending) {
                m_pending = true;
                // Bound to the fitter, which dies with its sheet: no call reaches a sheet that is gone.
                QTimer::singleShot(0, this, [this] {
                    m_pending = false;
                    if (m_sheet->isVisible())
                        fitNow(m_sheet);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The fitter is the sheet's child, so the sheet outlives it.
    QDialog* m_sheet;
    bool m_pending = false;
};

} // namespace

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
    scroll->setObjectName(QString::fromLatin1(sectionsName));

    auto* buttons = new QDialogButtonBox;
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(sheetHeading(title));
    layout->addWidget(scroll, 1);
    layout->addWidget(buttons);
    return buttons;
}

void fitSheetToScreen(QDialog* sheet)
{
    fitNow(sheet);
    if (!sheet->findChild<QObject*>(QString::fromLatin1(SheetFitter::name), Qt::FindDirectChildrenOnly))
        new SheetFitter(sheet);
}

} // namespace pixmoor
