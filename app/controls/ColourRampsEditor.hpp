#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QScrollArea;

namespace pixmoor {

class EditorModel;
class EditorViewState;
class SegmentedControl;
class Stepper;

// The painted strip of a ramp's colours: one 26-point swatch a colour with
// its number under it, 2 points apart. Not interactive.
class RampSwatchStrip : public QWidget {
    Q_OBJECT
public:
    explicit RampSwatchStrip(QWidget* parent = nullptr);
    void setSwatches(std::vector<uint8_t> indices, std::vector<QColor> colours);
    const std::vector<uint8_t>& indices() const { return m_indices; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<uint8_t> m_indices;
    std::vector<QColor> m_colours;
};

// The colour ramps editor: the ramp slot picker, the slot's enable switch, its
// First and Last steppers (within the mode's ramp limit), its swatches, and
// the shared reverse switch. Every edit writes the model's paint settings and
// tells the model its stored options changed. The slot is the window's view state.
class ColourRampsEditor : public QWidget {
    Q_OBJECT
public:
    ColourRampsEditor(EditorModel& editor, EditorViewState& view, QWidget* parent = nullptr);

    SegmentedControl* slotPicker() const { return m_slots; }
    QCheckBox* enableSwitch() const { return m_enable; }
    Stepper* firstStepper() const { return m_first; }
    Stepper* lastStepper() const { return m_last; }
    RampSwatchStrip* swatches() const { return m_strip; }
    QCheckBox* reverseSwitch() const { return m_reverse; }

    void sync();

private:
    size_t slot() const;
    void editRamp(const std::function<void(struct ColourRamp&)>& change);

    EditorModel& m_editor;
    EditorViewState& m_view;
    SegmentedControl* m_slots = nullptr;
    QCheckBox* m_enable = nullptr;
    Stepper* m_first = nullptr;
    Stepper* m_last = nullptr;
    RampSwatchStrip* m_strip = nullptr;
    QCheckBox* m_reverse = nullptr;
};

} // namespace pixmoor
