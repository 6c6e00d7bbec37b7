#pragma once

#include <QPalette>

class QStyle;

namespace pixmoor {

// The colours of the editing window and its controls: a dark scheme complete
// in every role and colour group, so that no control falls back to the light
// system colours and draws dark text on the dark window. Enabled text is near
// white; disabled text is a mid grey that stays readable but is plainly
// different; a checked toggle sits on the selection colour.
QPalette darkEditorPalette();

// Gives the whole program that scheme, drawn by the Fusion style (which takes
// every colour from the palette), so that each program of the suite looks
// like the editor whatever the system's colours are. `style` is the style to
// use, Fusion or a proxy of it (the program takes it over); none means plain
// Fusion. Called once at start-up, before any window.
void applyEditorAppearance(QStyle* style = nullptr);

} // namespace pixmoor
