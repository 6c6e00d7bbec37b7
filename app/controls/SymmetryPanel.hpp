#pragma once

#include "document/CanvasFormat.hpp"
#include "paint/Symmetry.hpp"

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace pixmoor {

class EditorModel;
class EditorViewState;
class PopoverHost;
class RealSlider;
class Stepper;

QString symmetryModeTitle(SymmetryMode mode);
// The modes the "Mode" picker lists: every mode but off.
std::vector<SymmetryMode> symmetryPickerModes();
// The mode the picker shows: the mode in force, or left / right while off.
SymmetryMode shownSymmetryMode(const SymmetrySettings& symmetry);
// "Enabled": switching calls the model's toggle only when the state differs.
void setSymmetryEnabled(EditorModel& editor, bool enabled);
// The centre in effect on an axis and its label, one decimal in the C locale.
double symmetryCentre(const SymmetrySettings& symmetry, const CanvasFormat& format, bool horizontal);
QString symmetryCentreText(const SymmetrySettings& symmetry, const CanvasFormat& format, bool horizontal);
// A slider stores its value as the axis's centre.
void setSymmetryCentre(EditorModel& editor, bool horizontal, double value);

// The symmetry options: enabled, mode, radial copies and the centre.
class SymmetryPanel : public QWidget {
    Q_OBJECT
public:
    SymmetryPanel(EditorModel& editor, EditorViewState& view, QWidget* parent = nullptr);

    QCheckBox* enabled() const { return m_enabled; }
    QComboBox* modePicker() const { return m_mode; }
    Stepper* copies() const { return m_copies; }
    QLabel* centreText(bool horizontal) const { return horizontal ? m_centreXText : m_centreYText; }
    RealSlider* centreSlider(bool horizontal) const { return horizontal ? m_centreX : m_centreY; }
    QPushButton* centreButton() const { return m_centre; }
    QPushButton* doneButton() const { return m_done; }
    void sync();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void syncIfShown();
    EditorModel& m_editor;
    QCheckBox* m_enabled = nullptr;
    QComboBox* m_mode = nullptr;
    Stepper* m_copies = nullptr;
    QLabel* m_centreXText = nullptr;
    RealSlider* m_centreX = nullptr;
    QLabel* m_centreYText = nullptr;
    RealSlider* m_centreY = nullptr;
    QPushButton* m_centre = nullptr;
    QPushButton* m_done = nullptr;
};

// The symmetry popover the toolbar's "Symmetry Options…" opens, shown below
// `anchor` while the window's showSymmetry holds.
PopoverHost* makeSymmetryPopover(EditorModel& editor, EditorViewState& view, QWidget* anchor);

} // namespace pixmoor
