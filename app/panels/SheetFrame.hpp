#pragma once

#include <QString>

#include <initializer_list>

class QDialog;
class QDialogButtonBox;
class QLabel;
class QWidget;

namespace pixmoor {

// The frame of a panel sheet: its title in bold, the sections in a vertically
// scrolling column, and a button row at the bottom. Returns the button row.
QDialogButtonBox* buildSheetFrame(QDialog* sheet, const QString& title, std::initializer_list<QWidget*> sections);

// Sizes a sheet built by buildSheetFrame() to show its sections whole, no
// taller than its screen leaves room for: beyond that the sections scroll
// while the title and the buttons stay in view. The sheet keeps fitting as
// its sections grow or shrink while it is open.
void fitSheetToScreen(QDialog* sheet);

// A bold heading of a sheet, a little larger than the text.
QLabel* sheetHeading(const QString& title);

} // namespace pixmoor
