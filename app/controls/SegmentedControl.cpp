#include "app/controls/SegmentedControl.hpp"

#include "app/controls/IconRegistry.hpp"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

namespace pixmoor {

namespace {

// One segment. Styles draw a checked button only a shade darker than an
// unchecked one: plain enough on light colours, lost on dark ones. On dark
// colours (button text lighter than the button) the checked segment is drawn
// on the selection colour instead; on light colours the style's look stays.
class SegmentButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStyleOptionToolButton option;
        initStyleOption(&option);
        if (isChecked() && onDarkColours(option.palette)) {
            for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
                option.palette.setColor(group, QPalette::Button, option.palette.color(group, QPalette::Highlight));
                option.palette.setColor(
                    group, QPalette::ButtonText, option.palette.color(group, QPalette::HighlightedText));
            }
        }
        QStylePainter painter(this);
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }

private:
    static bool onDarkColours(const QPalette& colours)
    {
        return colours.color(QPalette::Button).lightness() < colours.color(QPalette::ButtonText).lightness();
    }
};

} // namespace

SegmentedControl::SegmentedControl(const QString& accessibleName, std::vector<Item> items, QWidget* parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    setAccessibleName(accessibleName);
    m_group->setExclusive(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int index = 0; index < int(items.size()); ++index) {
        auto* button = new SegmentButton(this);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setText(items[size_t(index)].title);
        button->setAccessibleName(items[size_t(index)].title);
        if (!items[size_t(index)].symbol.empty()) {
            icons::setIcon(*button, items[size_t(index)].symbol);
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_group->addButton(button, index);
        layout->addWidget(button);
    }
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedControl::chosen);
}

void SegmentedControl::setCurrentIndex(int index)
{
    const QSignalBlocker blocker(m_group);
    if (QAbstractButton* chosenButton = m_group->button(index)) {
        chosenButton->setChecked(true);
    } else if (QAbstractButton* checked = m_group->checkedButton()) {
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
}

int SegmentedControl::currentIndex() const
{
    return m_group->checkedId();
}

int SegmentedControl::count() const
{
    return int(m_group->buttons().size());
}

QAbstractButton* SegmentedControl::button(int index) const
{
    return m_group->button(index);
}

} // namespace pixmoor
