#pragma once

#include "paint/BrushTransform.hpp"

#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace pixmoor {

class BrushPreview;
class BusyRow;
class EditorModel;
class RealSlider;
class Stepper;

// The steps of the Width and Height controls for a source brush's mode: whole
// attribute cells across in the attribute modes, whole cells down in spectrum.
struct DimensionSteps {
    int64_t width = 1;
    int64_t height = 1;
    friend bool operator==(const DimensionSteps&, const DimensionSteps&) = default;
};
DimensionSteps dimensionSteps(TargetMode mode);

// "½ size" (0.5) and "2× size" (2): both sides are scaled (halves away from
// zero) before anything changes; the width is set, and the height too unless
// it follows the width's proportions.
void scaleTransform(BrushTransform& transform, double factor, const PixelBrush& source, bool keepProportions);

// "Angle: -45°" (the fraction dropped), "Amount: -50%" (rounded).
QString angleText(double angle);
QString amountText(double amount);
// "Source · 16×8", "Preview · 32×16".
QString brushSizeTitle(const QString& prefix, const PixelBrush& brush);
// The note under a kind's controls, and the closing note for a source brush's mode.
QString transformKindNote(BrushTransformKind kind);
QString transformClosingNote(TargetMode mode);

// The "Transform brush" sheet's content: the kind, its controls, the source
// brush beside its transformed preview, and Cancel / Apply. Besides whether
// width and height keep the source's proportions it keeps no state: it edits
// the editor's brush transform settings and shows the editor's preview, busy
// flag and error.
//
// Edits coalesce: while a transform is computing, further edits only update
// the settings, and when the running one publishes, one new transform starts
// for the settings then current. So at most one transform runs, and the last
// edit is always the one computed. Until then Apply stays disabled and the
// sheet shows itself busy.
class BrushTransformPanel : public QWidget {
    Q_OBJECT
public:
    explicit BrushTransformPanel(EditorModel& editor, QWidget* parent = nullptr);

    bool keepProportions() const { return m_keepProportions; }
    void setKeepProportions(bool keep);
    // Width (horizontal) or height through the source's steps and proportions.
    void setDimension(int64_t value, bool horizontal);
    void scale(double factor);
    // An edit waits for the running transform.
    bool previewPending() const { return m_pending; }

    QComboBox* kindPicker() const { return m_kind; }
    QLabel* sourceTitle() const { return m_sourceTitle; }
    BrushPreview* sourcePreview() const { return m_sourcePreview; }
    QLabel* resultTitle() const { return m_resultTitle; }
    BrushPreview* resultPreview() const { return m_resultPreview; }
    BusyRow* busyRow() const { return m_busy; }
    QLabel* errorText() const { return m_error; }
    QCheckBox* keepProportionsToggle() const { return m_keep; }
    Stepper* widthStepper() const { return m_widthStepper; }
    Stepper* heightStepper() const { return m_heightStepper; }
    RealSlider* widthSlider() const { return m_widthSlider; }
    RealSlider* heightSlider() const { return m_heightSlider; }
    QPushButton* halfButton() const { return m_half; }
    QPushButton* doubleButton() const { return m_double; }
    QLabel* angleLabel() const { return m_angleLabel; }
    RealSlider* angleSlider() const { return m_angleSlider; }
    QPushButton* anglePreset(int index) const { return m_anglePresets.at(size_t(index)); }
    QLabel* amountLabel() const { return m_amountLabel; }
    RealSlider* amountSlider() const { return m_amountSlider; }
    QLabel* kindNote() const { return m_kindNote; }
    QLabel* closingNote() const { return m_closingNote; }
    QWidget* resizeControls() const { return m_resizeControls; }
    QWidget* rotateControls() const { return m_rotateControls; }
    QWidget* amountControls() const { return m_amountControls; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* cancelButton() const { return m_cancel; }

    QSize sizeHint() const override;
    void sync();

private:
    void edit(const std::function<void(BrushTransform&)>& change);
    void requestPreview();
    void busyChanged();

    EditorModel& m_editor;
    bool m_keepProportions = true;
    bool m_pending = false;

    QWidget* m_form = nullptr;
    QComboBox* m_kind = nullptr;
    QLabel* m_sourceTitle = nullptr;
    BrushPreview* m_sourcePreview = nullptr;
    QLabel* m_resultTitle = nullptr;
    BrushPreview* m_resultPreview = nullptr;
    BusyRow* m_busy = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_resizeControls = nullptr;
    QCheckBox* m_keep = nullptr;
    Stepper* m_widthStepper = nullptr;
    Stepper* m_heightStepper = nullptr;
    RealSlider* m_widthSlider = nullptr;
    RealSlider* m_heightSlider = nullptr;
    QPushButton* m_half = nullptr;
    QPushButton* m_double = nullptr;
    QWidget* m_rotateControls = nullptr;
    QLabel* m_angleLabel = nullptr;
    RealSlider* m_angleSlider = nullptr;
    std::vector<QPushButton*> m_anglePresets;
    QWidget* m_amountControls = nullptr;
    QLabel* m_amountLabel = nullptr;
    RealSlider* m_amountSlider = nullptr;
    QLabel* m_kindNote = nullptr;
    QLabel* m_rotateNote = nullptr;
    QLabel* m_closingNote = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace pixmoor
