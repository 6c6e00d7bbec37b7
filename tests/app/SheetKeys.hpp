#pragma once

#include <QTest>
#include <QWidget>

namespace pixmoor::testing {

// Presses `key` as a user does: in the widget of `sheet` that holds the
// keyboard focus, or in the sheet itself when none does.
inline void pressInSheet(QWidget& sheet, Qt::Key key)
{
    QWidget* focus = sheet.focusWidget();
    QTest::keyClick(focus ? focus : &sheet, key);
}

} // namespace pixmoor::testing
