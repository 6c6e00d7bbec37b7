#pragma once

#include <QIcon>
#include <QPalette>

#include <string_view>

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

} // namespace pixmoor
