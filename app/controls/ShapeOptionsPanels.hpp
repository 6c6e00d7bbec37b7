#pragma once

#include "app/controls/BrushSettingsPanel.hpp"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>

class QLabel;
class QPushButton;

namespace pixmoor {

class EditorModel;
class EditorViewState;
class FillOptionsPanel;
class PaintingModePanel;
class RealSlider;
class SegmentedControl;

// The airbrush's two values, each an integer edited by a slider.
enum class SprayValue { radius, density };
double spraySliderValue(const EditorModel& editor, SprayValue which);
// Stores the value rounded half away from zero; an unchanged integer writes nothing.
void setSpraySliderValue(EditorModel& editor, SprayValue which, double value);
QString sprayText(const EditorModel& editor, SprayValue which);

// The two shape styles, outline then filled.
QString shapeStyleTitle(bool filled);
std::string shapeStyleSymbol(bool filled);

// The airbrush panel: spray radius and density.
class AirbrushPanel : public QWidget {
    Q_OBJECT
public:
    AirbrushPanel(EditorModel& editor, EditorViewState& view, QWidget* parent = nullptr);

    RealSlider* slider(SprayValue which) const { return which == SprayValue::radius ? m_radius : m_density; }
    QLabel* text(SprayValue which) const { return which == SprayValue::radius ? m_radiusText : m_densityText; }
    QPushButton* doneButton() const { return m_done; }
    void sync();

private:
    EditorModel& m_editor;
    QLabel* m_radiusText = nullptr;
    RealSlider* m_radius = nullptr;
    QLabel* m_densityText = nullptr;
    RealSlider* m_density = nullptr;
    QPushButton* m_done = nullptr;
};

// The shape style and size panel of the four shape tools: outline or filled,
// the brush size, and below a divider the fill options (filled) or the
// painting mode options (outline), swapped as the style changes.
class ShapeSizePanel : public QWidget {
    Q_OBJECT
public:
    ShapeSizePanel(EditorModel& editor, EditorViewState& view, QWidget* parent = nullptr);

    QLabel* title() const { return m_title; }
    SegmentedControl* stylePicker() const { return m_style; }
    QLabel* sizeText() const { return m_size.text; }
    RealSlider* sizeSlider() const { return m_size.slider; }
    QPushButton* doneButton() const { return m_done; }
    // The embedded panel shown now.
    FillOptionsPanel* fillPanel() const { return m_fill; }
    PaintingModePanel* paintingPanel() const { return m_painting; }
    void sync();

private:
    EditorModel& m_editor;
    QLabel* m_title = nullptr;
    SegmentedControl* m_style = nullptr;
    BrushSizeRows m_size;
    QPushButton* m_done = nullptr;
    FillOptionsPanel* m_fill = nullptr;
    PaintingModePanel* m_painting = nullptr;
};

} // namespace pixmoor
