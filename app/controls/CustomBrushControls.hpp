#pragma once

#include "paint/PixelBrush.hpp"

#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;

namespace pixmoor {

class BrushPreview;
class EditorModel;
class EditorViewState;
class Stepper;

// The handle presets: the centre (no anchor) and the four corners.
enum class HandlePreset : uint8_t { centre, topLeft, topRight, bottomLeft, bottomRight };
// "Centre", "Top left", "Top right", "Bottom left", "Bottom right".
QString handlePresetTitle(HandlePreset preset);
// The anchor a preset gives a brush of width × height pixels; none for the centre.
std::optional<PixelPoint> handlePresetAnchor(HandlePreset preset, int64_t width, int64_t height);
// The four corners of the "Corner" menu, in its order.
const std::array<HandlePreset, 4>& cornerHandlePresets();

// "Brush handle: 8, 8".
QString brushHandleText(PixelPoint handle);
// "Transparent PAPER" for an attribute brush, "Transparent index" otherwise.
QString brushTransparencyTitle(TargetMode brushMode);
// The note under the controls, chosen by the brush's mode.
QString customBrushNote(TargetMode brushMode);
// A damaged brush (no size, or no palette) gets no transparency controls
// rather than an index stepper with an empty range.
bool brushTransparencyShown(const PixelBrush& brush);

// Steps one coordinate of the active brush's handle to `value`, keeping the
// other as it is now (0 without an active brush); a brush without an anchor
// gets one. The model refuses values beyond ±PixelBrush::anchorLimit.
void stepBrushHandle(EditorModel& editor, bool horizontal, int64_t value);

// The controls of the active custom brush in the brush settings popover: its
// preview with the handle, flips and the quarter turn, the perspective switch
// and settings, the transform sheet, the handle presets and steppers, and the
// transparent colour. It keeps no state: every control reads the model's
// active brush again on each change and every edit is a model operation. The
// buttons that open a sheet close the popover first.
class CustomBrushControls : public QWidget {
    Q_OBJECT
public:
    CustomBrushControls(EditorModel& editor, EditorViewState& view, QWidget* parent = nullptr);

    BrushPreview* preview() const { return m_preview; }
    QPushButton* flipHorizontalButton() const { return m_flipH; }
    QPushButton* flipVerticalButton() const { return m_flipV; }
    QPushButton* rotateButton() const { return m_rotate; }
    QPushButton* perspectiveButton() const { return m_perspective; }
    QPushButton* perspectiveSettingsButton() const { return m_perspectiveSettings; }
    QPushButton* transformButton() const { return m_transform; }
    QLabel* handleText() const { return m_handleText; }
    QPushButton* centreButton() const { return m_centre; }
    QPushButton* cornerButton() const { return m_corner; }
    QMenu* cornerMenu() const { return m_cornerMenu; }
    Stepper* handleXStepper() const { return m_handleX; }
    Stepper* handleYStepper() const { return m_handleY; }
    QCheckBox* transparencyToggle() const { return m_transparent; }
    Stepper* indexStepper() const { return m_index; }
    QLabel* note() const { return m_note; }

    // Reads the active brush and the model's state again.
    void sync();

protected:
    void showEvent(QShowEvent* event) override;

private:
    EditorModel& m_editor;
    BrushPreview* m_preview = nullptr;
    QPushButton* m_flipH = nullptr;
    QPushButton* m_flipV = nullptr;
    QPushButton* m_rotate = nullptr;
    QPushButton* m_perspective = nullptr;
    QPushButton* m_perspectiveSettings = nullptr;
    QPushButton* m_transform = nullptr;
    QLabel* m_handleText = nullptr;
    QPushButton* m_centre = nullptr;
    QPushButton* m_corner = nullptr;
    QMenu* m_cornerMenu = nullptr;
    Stepper* m_handleX = nullptr;
    Stepper* m_handleY = nullptr;
    QCheckBox* m_transparent = nullptr;
    Stepper* m_index = nullptr;
    QLabel* m_note = nullptr;
};

} // namespace pixmoor
