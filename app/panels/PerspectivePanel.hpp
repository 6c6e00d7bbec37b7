#pragma once

#include "paint/PerspectiveSettings.hpp"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace pixmoor {

class BrushPreview;
class EditorModel;
class RealSlider;
class Stepper;
struct CanvasFormat;

// The plane the sheet shows while no draft is open: perspective painting off,
// no tilt, the reference depth, brush pixels at their size, the canvas middle.
PerspectiveSettings perspectivePanelDefault();
// What "Reset" writes: the default plane with perspective painting on.
PerspectiveSettings perspectiveResetValue();
// The plane the sheet edits: the model's draft, else the panel default.
PerspectiveSettings editedPerspective(const EditorModel& editor);

// A value as the sheet writes it: its whole-number part (fraction dropped
// toward zero); 0 for a value that is not finite, clamped to 64 bits.
int64_t wholeNumber(double value);
// The whole-number centre a centre stepper shows: the stored centre, or the
// middle of the canvas side (`extent` × 0.5) when there is none.
int64_t shownCentre(std::optional<double> centre, int64_t extent);
// "Pitch · X: -45°".
QString angleText(const QString& title, double degrees);
// "Depth: -384 · positive moves away".
QString depthText(double depth);
// "Brush scale: 0.125×": up to three significant digits.
QString brushScaleText(double scale);

// The Perspective sheet's content: the plane of the painting tools' perspective
// brush, edited as the editor model's perspective draft. It shows the active
// custom brush as captured and as the model last projected it onto the draft's
// plane, asks the model for a new projection after every change of the draft,
// and ends with Cancel (the model drops the draft) or Apply (the model keeps
// it in the painting settings). Every value shown is read from the model; the
// panel keeps none of its own.
class PerspectivePanel : public QWidget {
    Q_OBJECT
public:
    explicit PerspectivePanel(EditorModel& editor, QWidget* parent = nullptr);

    enum class Toggle { enabled, showGrid };
    enum class Slider { pitch, yaw, roll, depth, brushScale };
    enum class Step { gridSpacing, centreX, centreY };

    QCheckBox* toggle(Toggle which) const { return m_toggles.at(which); }
    RealSlider* slider(Slider which) const { return m_sliders.at(which); }
    QLabel* sliderText(Slider which) const { return m_sliderTexts.at(which); }
    Stepper* stepper(Step which) const { return m_steppers.at(which); }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* centreButton() const { return m_centre; }
    QPushButton* resetButton() const { return m_reset; }
    // The brush section: both previews (or the advice without a brush) and the status line.
    BrushPreview* capturedPreview() const { return m_captured; }
    BrushPreview* projectedPreview() const { return m_projected; }
    QWidget* projectedGround() const { return m_projectedGround; }
    QLabel* projectedCaption() const { return m_projectedCaption; }
    QLabel* noBrushText() const { return m_noBrush; }
    QWidget* progress() const { return m_progress; }
    QLabel* failureText() const { return m_failure; }

    // Shows the model's values again.
    void sync();

private:
    // Writes the edited plane with one change made, as one whole value.
    void edit(const std::function<void(PerspectiveSettings&)>& change);
    void syncBrushSection();

    EditorModel& m_editor;
    std::map<Toggle, QCheckBox*> m_toggles;
    std::map<Slider, RealSlider*> m_sliders;
    std::map<Slider, QLabel*> m_sliderTexts;
    std::map<Step, Stepper*> m_steppers;
    QPushButton* m_apply = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_centre = nullptr;
    QPushButton* m_reset = nullptr;

    QWidget* m_brushRow = nullptr;
    BrushPreview* m_captured = nullptr;
    BrushPreview* m_projected = nullptr;
    QWidget* m_projectedGround = nullptr;
    QLabel* m_projectedCaption = nullptr;
    QLabel* m_noBrush = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_failure = nullptr;
};

} // namespace pixmoor
