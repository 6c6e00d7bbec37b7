#include "app/look/EditorAppearance.hpp"

#include <QApplication>
#include <QColor>
#include <QStyle>
#include <QStyleFactory>

namespace pixmoor {

QPalette darkEditorPalette()
{
    const QColor window = QColor::fromRgbF(0.12f, 0.12f, 0.12f);
    const QColor text(0xe6, 0xe6, 0xe6);
    const QColor disabledText(0x80, 0x80, 0x80);
    const QColor button(0x2e, 0x2e, 0x2e);
    const QColor highlight(0x2f, 0x7f, 0xd8);

    QPalette colours;
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        const bool disabled = group == QPalette::Disabled;
        colours.setColor(group, QPalette::Window, window);
        colours.setColor(group, QPalette::WindowText, disabled ? disabledText : text);
        colours.setColor(group, QPalette::Base, QColor(0x1a, 0x1a, 0x1a));
        colours.setColor(group, QPalette::AlternateBase, QColor(0x24, 0x24, 0x24));
        colours.setColor(group, QPalette::Text, disabled ? disabledText : text);
        colours.setColor(group, QPalette::PlaceholderText, QColor(0x8c, 0x8c, 0x8c));
        colours.setColor(group, QPalette::Button, disabled ? window : button);
        colours.setColor(group, QPalette::ButtonText, disabled ? disabledText : text);
        colours.setColor(group, QPalette::BrightText, Qt::white);
        colours.setColor(group, QPalette::Light, QColor(0x50, 0x50, 0x50));
        colours.setColor(group, QPalette::Midlight, QColor(0x3c, 0x3c, 0x3c));
        colours.setColor(group, QPalette::Mid, QColor(0x40, 0x40, 0x40));
        colours.setColor(group, QPalette::Dark, QColor(0x18, 0x18, 0x18));
        colours.setColor(group, QPalette::Shadow, Qt::black);
        colours.setColor(group, QPalette::Highlight, disabled ? QColor(0x3a, 0x4a, 0x5e) : highlight);
        colours.setColor(group, QPalette::HighlightedText, disabled ? disabledText : QColor(Qt::white));
        colours.setColor(group, QPalette::Link, QColor(0x6c, 0xb4, 0xff));
        colours.setColor(group, QPalette::LinkVisited, QColor(0xb4, 0x8c, 0xff));
        colours.setColor(group, QPalette::ToolTipBase, QColor(0x30, 0x30, 0x30));
        colours.setColor(group, QPalette::ToolTipText, text);
    }
    return colours;
}

void applyEditorAppearance(QStyle* style)
{
    QApplication::setStyle(style ? style : QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(darkEditorPalette());
}

} // namespace pixmoor
