#pragma once

#include "app/look/ElidedText.hpp"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <array>
#include <vector>

namespace pixmoor {

class EditorModel;

// The texts of the status line at the foot of the canvas column: plain
// functions of the model, recomputed whenever it changes.

// "256 × 192 · 3:1 · 1 px": the canvas size, the zoom and the brush.
QString statusSizeText(const EditorModel& editor);
// The hints of the tool and the editing state, in order (possibly none).
std::vector<QString> toolHints(const EditorModel& editor);
// The hint of the curve and filled freehand tools.
QString pathHint(const EditorModel& editor);
// What the mouse does: selects, or draws.
QString baseHint(const EditorModel& editor);

// Shows a label's text in the secondary style: the window text colour of
// `base` (the palette its parent passes on) at 60 % opacity.
void showAsSecondary(QLabel* label, const QPalette& base);

// The line itself: the mode's title, "·", the size text, the hints joined by
// " · " between two flexible spaces, and the base hint. Where the line is too
// narrow for all of it, its texts first shrink, to three quarters of the
// caption font at least, then give way, never overlapping nor running
// together: the base hint first, then the mode's title, then the size text,
// the tool hints last. A text gives way cut short with "…" (its tooltip then
// whole) while a few characters of it still show, and is left out after
// that; the line's own tooltip then holds all its texts.
class StatusLine : public QWidget {
    Q_OBJECT
public:
    explicit StatusLine(EditorModel& editor, QWidget* parent = nullptr);

    QLabel* modeLabel() const { return m_mode; }
    QLabel* sizeLabel() const { return m_size; }
    QLabel* hintLabel() const { return m_hints; }
    QLabel* baseHintLabel() const { return m_base; }
    void sync();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Gives each text its width and its font, by the order in which they give way.
    void arrange();
    // The caption font at `scale` of its size.
    QFont scaledFont(double scale) const;
    // The whole width of each text, in the order of texts(), in `metrics`.
    std::array<int, 5> textWidths(const QFontMetrics& metrics) const;
    // The five texts in the line's order.
    std::array<QLabel*, 5> texts() const { return { m_mode, m_separator, m_size, m_hints, m_base }; }

    EditorModel& m_editor;
    ElidingLabel* m_mode = nullptr;
    ElidingLabel* m_size = nullptr;
    ElidingLabel* m_hints = nullptr;
    ElidingLabel* m_base = nullptr;
    QLabel* m_separator = nullptr;
    // The texts' font at its full size.
    QFont m_font;
};

} // namespace pixmoor
