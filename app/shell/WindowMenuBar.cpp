#include "app/shell/WindowMenuBar.hpp"

#include <QStyleOptionMenuItem>

namespace pixmoor {

WindowMenuBar::WindowMenuBar(QWidget* parent)
    : QMenuBar(parent)
{
}

void WindowMenuBar::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenuBar::initStyleOption(option, action);
    // The bar has the keyboard itself only in its keyboard navigation; the
    // title of an open menu is lit already.
    if (action && action == activeAction() && hasFocus())
        option->state |= QStyle::State_Sunken;
}

} // namespace pixmoor
