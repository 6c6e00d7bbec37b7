#pragma once

#include <QIcon>
#include <QPalette>

#include <string_view>

class QWidget;

namespace pixmoor {

// The colours of the editing window's own controls (toolbar, asset list): a
// dark scheme complete in every role and colour group, so that no control
// falls back to the light system colours and draws dark text on the dark
// window. Enabled text is near white; disabled text is a mid grey that stays
// readable but is plainly different; a checked toggle sits on the selection
// colour.
QPalette darkEditorPalette();
// A symbol drawn in that scheme's text colour, for controls on the dark
// window whatever the system's colours are.
QIcon darkEditorIcon(std::string_view symbol);
// Gives a pop-up of the editing window (a menu, a picker's list) that scheme
// and keeps it there. A pop-up is a window of its own, so it inherits nothing
// from the bar, and its owner may give it the light menu colours again when
// its own colours change: so they are set again each time it opens.
void keepDarkEditorColours(QWidget& popup);

} // namespace pixmoor
