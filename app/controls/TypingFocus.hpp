#pragma once

#include <functional>

class QWidget;

namespace pixmoor {

// Whether `widget` is the menu bar or one of its menus. The bar takes the
// keyboard for its Alt key and gives it back to the widget it took it from
// when its menu closes; a menu holds it only while it is open.
bool isMenuWidget(const QWidget* widget);

// Follows whether a text field has the keyboard: calls `typing(true)` as
// `field` takes it and `typing(false)` as the keyboard goes to another widget
// or leaves the window. A menu or popup opened over the field (its own
// context menu, a menu of the bar opened by a click) and the menu bar taking
// the keyboard for its Alt key only borrow it, as Qt gives it back when they
// close: the field goes on typing meanwhile, so that the menus show and act
// as they do over a typing field, until the keyboard goes on from them to
// another widget. The follower lives as long as the field.
void followTypingFocus(QWidget* field, std::function<void(bool typing)> typing);

} // namespace pixmoor
