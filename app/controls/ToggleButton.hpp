#pragma once

#include <QToolButton>

namespace pixmoor {

// A checkable button drawn as a push button that stays pressed while on.
// Styles draw a checked button only a shade darker than an unchecked one:
// plain enough on light colours, lost on dark ones. On dark colours (button
// text lighter than the button) a checked button is drawn on the selection
// colour, its text in the selected text colour; on light colours the style's
// look stays.
class ToggleButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pixmoor
