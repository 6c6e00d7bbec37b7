/*
 * Paints from a local copy of the style option, so the colours swapped in for a checked button
 * never reach the widget's own palette.
 */
#include "app/controls/ToggleButton.hpp"

#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace pixmoor {

namespace {

bool onDarkColours(const QPalette& colours)
{
    return colours.color(QPalette::Button).lightness() < colours.color(QPalette::ButtonText).lightness();
}

} // namespace

void ToggleButton::paintEvent(QPaintEvent*)
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    if (isChecked() && onDarkColours(option.palette)) {
        // The style picks the group by the widget's state, so a disabled button or an inactive
        // window needs the swap too.
        for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
            option.palette.setColor(group, QPalette::Button, option.palette.color(group, QPalette::Highlight));
            option.palette.setColor(group, QPalette::ButtonText, option.palette.color(group, QPalette::HighlightedText));
        }
    }
    QStylePainter painter(this);
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

} // namespace pixmoor
