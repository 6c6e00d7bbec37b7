#pragma once

#include "app/shell/EditorToolbar.hpp"

#include <QColor>
#include <QImage>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace pixmoor::testing {

// The lightness (0 to 255) of the lightest pixel a widget draws in an area
// (all of it by default), children and their grounds included: light text on
// the dark editing window reaches far above its ground, dark text does not.
inline int lightestPixel(QWidget& widget, const QRect& area = QRect(QPoint(0, 0), QSize(-1, -1)))
{
    const QImage image = widget.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    int lightest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lightest = std::max(lightest, QColor(image.pixel(x, y)).lightness());
    return lightest;
}

// The items' identifiers in order, "|" for a spacer.
inline QStringList identifiers(const std::vector<ToolbarItem>& items)
{
    QStringList names;
    for (ToolbarItem item : items)
        names.push_back(item == ToolbarItem::spacer ? QStringLiteral("|") : toolbarItemIdentifier(item));
    return names;
}

// Opens the text tool's options popover (the tool chosen) with a click on its
// button: the popover's field once `wait` sees it shown, or null.
template <class Wait> QPlainTextEdit* openTextToolField(QWidget& window, Wait wait)
{
    QToolButton* options = nullptr;
    for (QToolButton* button : window.findChildren<QToolButton*>())
        if (button->text() == QStringLiteral("Text settings") && button->isVisible())
            options = button;
    if (!options)
        return nullptr;
    QTest::mouseClick(options, Qt::LeftButton);
    QPlainTextEdit* field = nullptr;
    if (!wait([&] {
            for (QPlainTextEdit* found : window.findChildren<QPlainTextEdit*>())
                if (found->accessibleName() == QStringLiteral("Text to draw") && found->isVisible())
                    field = found;
            return field != nullptr;
        }))
        return nullptr;
    return field;
}

} // namespace pixmoor::testing
