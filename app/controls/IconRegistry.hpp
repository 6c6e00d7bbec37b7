#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <string_view>

class QAbstractButton;

// The icons of the controls: each symbol name the controls use (a tool's
// systemImage, "seal.fill", "arrow.uturn.backward" ...) names an SVG drawn for
// the program under data/icons/, compiled in as :/icons/<name>.svg. Icons are
// drawn in one colour and tinted when rendered, so they follow the palette.
namespace pixmoor::icons {

// The resource path of a symbol's SVG.
QString path(std::string_view symbol);
// A symbol has a drawing.
bool exists(std::string_view symbol);
// The symbol rendered `size` device-independent pixels square at `ratio`
// device pixels each, in `colour`. An unknown symbol gives a null pixmap.
QPixmap pixmap(std::string_view symbol, int size, const QColor& colour, qreal ratio = 1.0);
// An icon of the symbol in `tint` (none: the application palette's button
// text colour), with a dimmed disabled form. Cached per symbol and tint (main
// thread). An unknown symbol gives a null icon.
QIcon icon(std::string_view symbol, const QColor& tint = QColor());
// Gives `button` the symbol drawn in the button's own text colour, and draws
// it again whenever the button's colours change (taken from a new parent, or
// set on it), so that a symbol on a dark control is light and one on a light
// control dark. A valid `tint` names the colour instead (an armed toggle's
// accent). Replaces the symbol an earlier call bound. Returns false, and
// leaves the button without an icon, for an unknown symbol.
bool setIcon(QAbstractButton& button, std::string_view symbol, const QColor& tint = QColor());

} // namespace pixmoor::icons
