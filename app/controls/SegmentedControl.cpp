/*
 * Shows a row of checkable buttons whose QButtonGroup ids are the item indexes. The group holds
 * the selection, and the index methods simply ask it. A clicked button has already checked itself
 * when chosen() goes out, so an owner that refuses the choice must call setCurrentIndex() to put
 * the old one back.
 */
#include "app/controls/SegmentedControl.hpp"

#include "app/controls/IconRegistry.hpp"
#include "app/controls/ToggleButton.hpp"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>

namespace pixmoor {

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
        auto* button = new ToggleButton(this);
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
    // idClicked comes from clicks, not from setChecked(), and comes again when the checked button
    // is clicked once more.
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedControl::chosen);
}

void SegmentedControl::setCurrentIndex(int index)
{
    const QSignalBlocker blocker(m_group);
    if (QAbstractButton* chosenButton = m_group->button(index)) {
        chosenButton->setChecked(true);
    } else if (QAbstractButton* checked = m_group->checkedButton()) {
        // Reached for an index without a button, such as -1, which clears the selection. An
        // exclusive group does not let its checked button be unchecked, so exclusivity is lifted
        // for that one step.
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
