/*
 * Gives the application dark colours and a style on top of Fusion whose control edges stay visible
 * on them. Except for the radio button, which is painted whole, Fusion draws a control first and a
 * one-pixel grey edge is then stroked over its own. Where Fusion marks focus with a highlighted
 * edge, the grey one is left out so that the mark survives. The edge greys are chosen against the
 * palette's window and button greys, so the two must be changed together.
 */
#include "app/look/EditorAppearance.hpp"

#include <QApplication>
#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace pixmoor {

QPalette darkEditorPalette()
{
    // 0.12 of 255 is 30.6, which rounds to the window grey of 31 that controlEdgeColour() is
    // measured against.
    const QColor window = QColor::fromRgbF(0.12f, 0.12f, 0.12f);
    const QColor text(0xe6, 0xe6, 0xe6);
    const QColor disabledText(0x80, 0x80, 0x80);
    const QColor button(0x2e, 0x2e, 0x2e);
    const QColor highlight(0x2f, 0x7f, 0xd8);

    QPalette colours;
    // Sets each role in all three groups, so that no group keeps a default colour from outside the
    // dark set.
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        const bool disabled = group == QPalette::Disabled;
        colours.setColor(group, QPalette::Window, window);
        colours.setColor(group, QPalette::WindowText, disabled ? disabledText : text);
        colours.setColor(group, QPalette::Base, QColor(0x1a, 0x1a, 0x1a));
        colours.setColor(group, QPalette::AlternateBase, QColor(0x24, 0x24, 0x24));
        colours.setColor(group, QPalette::Text, disabled ? disabledText : text);
        colours.setColor(group, QPalette::PlaceholderText, QColor(0x8c, 0x8c, 0x8c));
        // A disabled button takes the window colour and so sinks into the background, leaving its
        // edge to show where it is.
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

QColor controlEdgeColour(bool enabled)
{
    // Against the window grey (31) and the button grey (46): 5.6 and 4.5 : 1
    // enabled, 3.7 and 3.1 : 1 disabled.
    return enabled ? QColor(0x96, 0x96, 0x96) : QColor(0x78, 0x78, 0x78);
}

namespace {

// Whether Fusion draws the control's edge in its highlight colour.
bool focusedEdge(const QStyleOption& option)
{
    // Both flags are needed: focus gained by a click, in a window where the keyboard has not yet
    // moved it, keeps the grey edge.
    return option.state.testFlag(QStyle::State_HasFocus) && option.state.testFlag(QStyle::State_KeyboardFocusChange);
}

QPen edgePen(const QStyleOption& option)
{
    return QPen(controlEdgeColour(option.state.testFlag(QStyle::State_Enabled)), 1.0);
}

// The rounded edge Fusion gives a field, a spin box and a button, on pixel
// centres of `rect`.
void drawRoundedEdge(QPainter& painter, const QStyleOption& option, const QRectF& rect)
{
    // The painter belongs to the caller, who goes on drawing with it, so its pen, brush and
    // antialiasing are put back afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(edgePen(option));
    // Without a brush only the outline is stroked, and what Fusion painted inside it stays.
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect, 2.0, 2.0);
    painter.restore();
}

} // namespace

// The proxy takes ownership of the Fusion style made here.
EditorLookStyle::EditorLookStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void EditorLookStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    switch (element) {
    case PE_IndicatorRadioButton: {
        // Drawn whole: a ring in the edge colour around the field colour,
        // with a dot in the text colour when chosen.
        const bool sunken = option->state.testFlag(State_Sunken);
        // Half a pixel in on each side puts the one-pixel pen on pixel centres: an indicator of 14
        // by 14 at 0, 0 gives a box from 0.5 to 13.5, and the stroke fills the outermost pixels
        // without being clipped.
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        // The shorter side sets the diameter, so the ring stays round and centred in a rectangle
        // that is not square.
        const qreal diameter = std::min(box.width(), box.height());
        const QRectF ring(box.center() - QPointF(diameter, diameter) / 2, QSizeF(diameter, diameter));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(focusedEdge(*option) ? QPen(option->palette.color(QPalette::Highlight), 1.0) : edgePen(*option));
        painter->setBrush(option->palette.color(sunken ? QPalette::Button : QPalette::Base));
        painter->drawEllipse(ring);
        if (option->state.testFlag(State_On)) {
            // A ring 13 across gets a dot of 5.85, centred on the same point.
            const qreal dot = diameter * 0.45;
            painter->setPen(Qt::NoPen);
            painter->setBrush(option->palette.color(QPalette::Text));
            painter->drawEllipse(QRectF(ring.center() - QPointF(dot, dot) / 2, QSizeF(dot, dot)));
        }
        painter->restore();
        return;
    }
    case PE_IndicatorCheckBox:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // Fusion's box, and its mark, with the edge drawn over again.
        if (!focusedEdge(*option)) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(edgePen(*option));
            painter->setBrush(Qt::NoBrush);
            // The integer rectangle loses one pixel in width and height before the half-pixel
            // shift: 14 by 14 at 0, 0 becomes 13 by 13 at 0.5, 0.5, so the right and bottom edges
            // stay inside.
            painter->drawRect(QRectF(option->rect.adjusted(0, 0, -1, -1)).translated(0.5, 0.5));
            painter->restore();
        }
        return;
    case PE_FrameLineEdit:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // Focus of any kind keeps Fusion's edge here, not only focus by keyboard as in
        // focusedEdge(), because a field shows its highlight after a click too.
        if (!option->state.testFlag(State_HasFocus))
            drawRoundedEdge(*painter, *option, QRectF(option->rect.adjusted(0, 0, -1, -1)).translated(0.5, 0.5));
        return;
    case PE_PanelButtonCommand: {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        // The cast gives null for an option that is not a button's; such a panel counts as not
        // flat and gets its edge.
        const bool flat = button && button->features.testFlag(QStyleOptionButton::Flat);
        // A flat button has an edge only while pressed or switched on. The offsets come to the
        // same outline as elsewhere: 80 by 24 at 0, 0 becomes 79 by 23 at 0, 1, then moves to 0.5,
        // 0.5.
        if ((!flat || option->state.testFlag(State_Sunken) || option->state.testFlag(State_On))
            && !focusedEdge(*option))
            drawRoundedEdge(*painter, *option, QRectF(option->rect.adjusted(0, 1, -1, 0)).translated(0.5, -0.5));
        return;
    }
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void EditorLookStyle::drawControl(
    ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    // Fusion edges the trough a shade darker than the window, where it
    // cannot be seen; drawn over the whole bar, after the filled part, whose
    // ends would otherwise blur it.
    if (element == CE_ProgressBar) {
        // The groove is asked for with the same option and widget, since it need not fill the
        // whole of the option's rectangle.
        const QRect trough = subElementRect(SE_ProgressBarGroove, option, widget);
        drawRoundedEdge(*painter, *option, QRectF(trough.adjusted(0, 0, -1, -1)).translated(0.5, 0.5));
    }
}

void EditorLookStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    // The handle's edge is drawn only when the handle is among the parts asked for, so a call for
    // the groove alone leaves no stray outline.
    if (control == CC_Slider && option->subControls.testFlag(SC_SliderHandle) && !focusedEdge(*option)) {
        // The handle, which Fusion draws in the button grey on a dark line.
        const QRect handle = subControlRect(control, option, SC_SliderHandle, widget);
        drawRoundedEdge(*painter, *option, QRectF(handle.adjusted(0, 0, -1, -1)).translated(0.5, 0.5));
    }
    if (control == CC_SpinBox) {
        const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
        // A spin box without a frame, as one set inside another control may be, gets no edge, and
        // a focused one keeps its highlight.
        if (spin && spin->frame && !option->state.testFlag(State_HasFocus))
            drawRoundedEdge(*painter, *option, QRectF(option->rect.adjusted(0, 0, -1, -1)).translated(0.5, 0.5));
    }
}

void applyEditorAppearance(QStyle* style)
{
    // The application takes ownership of the style, whether passed in or made here, so the caller
    // must not delete it.
    QApplication::setStyle(style ? style : new EditorLookStyle);
    // Set after the style, so that these colours stand whatever the change of style does to the
    // palette.
    QApplication::setPalette(darkEditorPalette());
}

} // namespace pixmoor
