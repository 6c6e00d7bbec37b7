#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QLabel;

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
// " · " between two flexible spaces, and the base hint.
class StatusLine : public QWidget {
    Q_OBJECT
public:
    explicit StatusLine(EditorModel& editor, QWidget* parent = nullptr);

    QLabel* modeLabel() const { return m_mode; }
    QLabel* sizeLabel() const { return m_size; }
    QLabel* hintLabel() const { return m_hints; }
    QLabel* baseHintLabel() const { return m_base; }
    void sync();

protected:
    void changeEvent(QEvent* event) override;

private:
    EditorModel& m_editor;
    QLabel* m_mode = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_hints = nullptr;
    QLabel* m_base = nullptr;
    QLabel* m_separator = nullptr;
};

} // namespace pixmoor
