#pragma once

#include <QPalette>
#include <QProxyStyle>

class QStyle;

namespace pixmoor {

// The colours of the editing window and its controls: a dark scheme complete
// in every role and colour group, so that no control falls back to the light
// system colours and draws dark text on the dark window. Enabled text is near
// white; disabled text is a mid grey that stays readable but is plainly
// different; a checked toggle sits on the selection colour.
QPalette darkEditorPalette();

// The colour of a control's edge (a check box, a radio button, a field, a
// button) in that scheme: light enough to stand at least 3 : 1 against the
// window and button greys, enabled or not, so that an empty box or field
// shows where it is; the disabled edge is dimmer than the enabled one.
QColor controlEdgeColour(bool enabled);

// Fusion, with the edges of the controls drawn in controlEdgeColour: Fusion
// takes its edges from the window colour made darker, which on a dark window
// leaves an unchecked box or an empty field a shade away from its ground.
// A keyboard-focused control keeps Fusion's highlighted edge. A progress
// bar's trough has the same edge, so that an empty or busy bar shows its extent.
class EditorLookStyle : public QProxyStyle {
public:
    EditorLookStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
};

// Gives the whole program that scheme, drawn by the Fusion style (which takes
// every colour from the palette), so that each program of the suite looks
// like the editor whatever the system's colours are. `style` is the style to
// use, an EditorLookStyle (the program takes it over); none means a plain
// one. Called once at start-up, before any window.
void applyEditorAppearance(QStyle* style = nullptr);

} // namespace pixmoor
