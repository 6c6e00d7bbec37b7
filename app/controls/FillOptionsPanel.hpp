#pragma once

#include "paint/FillSettings.hpp"

#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace pixmoor {

class BrushPreview;
class EditorModel;
class EditorViewState;
class RealSlider;
class SegmentedControl;
struct PaintSettings;

QString fillStyleTitle(FillStyle style);
QString fillPatternTitle(FillPattern pattern);
QString gradientDirectionTitle(GradientDirection direction);

// Which groups of the fill options show for a style in a kind of document.
struct FillRows {
    bool pattern = false;
    bool gradient = false;
    // "Dither endpoints", a gradient row of palette documents.
    bool dither = false;
    bool brush = false;
    bool perspectiveButton = false;
    // The brush preview and its caption, instead of the advice to choose a brush.
    bool brushPreview = false;
    bool patternGradientNote = false;
    friend bool operator==(const FillRows&, const FillRows&) = default;
};
FillRows fillRows(FillStyle style, bool attributeDocument, bool hasCustomBrush);
// The background switches ("Transparent background" of patterns, "Opaque
// background" of text): in attribute documents disabled while exactly one of
// INK and PAPER is written.
bool backgroundToggleEnabled(bool attributeDocument, const PaintSettings& settings);
// "Captured brush · 16×8".
QString capturedBrushCaption(int64_t width, int64_t height);
QString brushFillNote(bool attributeDocument);
QString patternGradientNote(bool attributeDocument);
// Stores the pattern scale rounded half away from zero.
void setPatternScale(EditorModel& editor, double value);
// "Perspective settings…": closes the fill popover in both presentations,
// then opens the perspective settings.
void openFillPerspective(EditorModel& editor, EditorViewState& view);

// The fill options of the fill tool and every filled shape. With a header it
// is the fill options popover's content; without, the part the shape style
// panel embeds.
class FillOptionsPanel : public QWidget {
    Q_OBJECT
public:
    FillOptionsPanel(EditorModel& editor, EditorViewState& view, bool withHeader, QWidget* parent = nullptr);

    QComboBox* stylePicker() const { return m_style; }
    SegmentedControl* patternPicker() const { return m_pattern; }
    QLabel* patternScaleText() const { return m_scaleText; }
    RealSlider* patternScaleSlider() const { return m_scale; }
    QCheckBox* transparentBackground() const { return m_transparent; }
    SegmentedControl* directionPicker() const { return m_direction; }
    QCheckBox* reverse() const { return m_reverse; }
    QCheckBox* dither() const { return m_dither; }
    QPushButton* perspectiveButton() const { return m_perspective; }
    BrushPreview* brushPreview() const { return m_preview; }
    QLabel* brushCaption() const { return m_brushCaption; }
    QLabel* brushAdvice() const { return m_brushAdvice; }
    QCheckBox* brushOpaque() const { return m_brushOpaque; }
    QLabel* brushNote() const { return m_brushNote; }
    QLabel* patternNote() const { return m_patternNote; }
    QPushButton* doneButton() const { return m_done; }
    void sync();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void syncIfShown();
    void write(const std::function<void(FillSettings&)>& change);

    EditorModel& m_editor;
    QComboBox* m_style = nullptr;
    QWidget* m_patternGroup = nullptr;
    SegmentedControl* m_pattern = nullptr;
    QLabel* m_scaleText = nullptr;
    RealSlider* m_scale = nullptr;
    QCheckBox* m_transparent = nullptr;
    QWidget* m_gradientGroup = nullptr;
    SegmentedControl* m_direction = nullptr;
    QCheckBox* m_reverse = nullptr;
    QCheckBox* m_dither = nullptr;
    QWidget* m_brushGroup = nullptr;
    QPushButton* m_perspective = nullptr;
    BrushPreview* m_preview = nullptr;
    QLabel* m_brushCaption = nullptr;
    QLabel* m_brushAdvice = nullptr;
    QCheckBox* m_brushOpaque = nullptr;
    QLabel* m_brushNote = nullptr;
    QLabel* m_patternNote = nullptr;
    QPushButton* m_done = nullptr;
};

} // namespace pixmoor
