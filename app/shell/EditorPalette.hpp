#pragma once

#include "app/look/EditorAppearance.hpp"

#include <QIcon>

#include <string_view>

class QWidget;

namespace pixmoor {

// Gives the whole program the editing window's dark scheme
// (darkEditorPalette, shared with the preview program), drawn by the Fusion
// style with the program's own toolbar symbols: the sidebar, the menus, the
// sheets and the alerts look like the editor, and a symbol drawn for the dark
// editor stays legible in a menu or a sheet whatever the system's colours
// are. Called once at start-up, before any window.
void useEditorAppearance();
// A symbol drawn in that scheme's text colour, for controls on the dark
// window whatever the system's colours are.
QIcon darkEditorIcon(std::string_view symbol);
// Gives a pop-up of the editing window (a menu, a picker's list) that scheme
// and keeps it there. A pop-up is a window of its own, so it inherits nothing
// from the bar, and its owner may give it the light menu colours again when
// its own colours change: so they are set again each time it opens.
void keepDarkEditorColours(QWidget& popup);

} // namespace pixmoor
