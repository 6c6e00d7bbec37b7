#pragma once

#include "app/look/EditorAppearance.hpp"

#include <QApplication>
#include <QPalette>
#include <QRgb>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>

namespace pixmoor::testing {

// The relative luminance of an sRGB colour, and the contrast ratio of two,
// as the accessibility guidelines define them.
inline double luminance(QRgb colour)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
}

inline double contrast(QRgb a, QRgb b)
{
    const double one = luminance(a);
    const double other = luminance(b);
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

// The program's dark appearance while it lives; the test program's own
// style and colours again after.
class DarkAppearance {
public:
    DarkAppearance()
        : m_palette(QApplication::palette())
        , m_style(QApplication::style()->name())
    {
        applyEditorAppearance();
    }
    ~DarkAppearance()
    {
        if (QStyle* style = QStyleFactory::create(m_style))
            QApplication::setStyle(style);
        QApplication::setPalette(m_palette);
    }
    DarkAppearance(const DarkAppearance&) = delete;
    DarkAppearance& operator=(const DarkAppearance&) = delete;

private:
    QPalette m_palette;
    QString m_style;
};

} // namespace pixmoor::testing
