#pragma once

#include "editor/SavedBrush.hpp"

#include <QString>
#include <QUuid>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace pixmoor {

class CustomBrushControls;
class EditorModel;
class EditorViewState;
class RealSlider;
class SegmentedControl;

// The preset brush sizes of the size grid, in pixels, in its order.
const std::array<int64_t, 6>& presetBrushSizes();
// "Size: 5 pixels", "Spacing: 4 pixels".
QString brushSizeText(int64_t size);
QString stampSpacingText(int64_t spacing);
// A saved brush row: "Tree · 12×7".
QString savedBrushRowText(const SavedBrush& saved);
// "Delete Tree": the delete button's accessible name.
QString deleteBrushTitle(const SavedBrush& saved);
// The question of the delete confirmation: "Delete “Tree”?".
QString deleteBrushQuestion(const SavedBrush& saved);

// The preset brush size as a text over a slider from 1 to 32, shown by the
// brush settings and the shape size panels: a slider move stores the size
// rounded (switching the custom brush off) and then calls `changed`.
struct BrushSizeRows {
    QLabel* text = nullptr;
    RealSlider* slider = nullptr;
    void show(const EditorModel& editor) const;
};
BrushSizeRows addBrushSizeRows(QVBoxLayout* layout, EditorModel& editor, QWidget* owner, std::function<void()> changed);

// Choosing anything about the preset brush switches the custom brush off and
// drops a floating paste or stamp. The shape: choosing the shape already
// chosen does nothing at all.
void choosePresetShape(EditorModel& editor, bool round);
// A preset size button.
void choosePresetSize(EditorModel& editor, int64_t size);
// The spacing slider: the value rounded half away from zero.
void setStampSpacingValue(EditorModel& editor, double value);
// The "Use custom brush" toggle: switching off drops a floating stamp; any
// change redraws the canvas and the brush button.
void setUseCustomBrushFromToggle(EditorModel& editor, bool on);

// The brush settings popover's content: the preset brush's shape, size and
// size presets, the stamp spacing, the buttons of the drawing helpers and
// colour replacement sheets, the custom brush toggle, the saved brushes that
// suit the document (choose, delete after a confirmation in the row), and
// the controls of the active custom brush. It keeps no state but the row
// whose deletion waits for its confirmation; everything else is read from
// the model on each change.
class BrushSettingsPanel : public QWidget {
    Q_OBJECT
public:
    BrushSettingsPanel(EditorModel& editor, EditorViewState& view, QWidget* parent = nullptr);

    QPushButton* doneButton() const { return m_done; }
    SegmentedControl* shapePicker() const { return m_shape; }
    QLabel* sizeText() const { return m_size.text; }
    RealSlider* sizeSlider() const { return m_size.slider; }
    QPushButton* presetButton(int64_t size) const;
    QLabel* spacingText() const { return m_spacingText; }
    RealSlider* spacingSlider() const { return m_spacing; }
    QPushButton* drawingHelpersButton() const { return m_helpers; }
    QPushButton* replaceColoursButton() const { return m_replace; }
    QCheckBox* customBrushToggle() const { return m_useCustom; }
    QLabel* hint() const { return m_hint; }
    CustomBrushControls* customBrushControls() const { return m_custom; }

    // The rows of the saved brush list, in its order.
    struct Row {
        QUuid id;
        QWidget* widget = nullptr;
        QPushButton* choose = nullptr;
        QLabel* text = nullptr;
        // Shown while the brush is the chosen one.
        QLabel* checkmark = nullptr;
        QToolButton* remove = nullptr;
        // The confirmation, shown in place of the row after a delete press.
        QWidget* confirmation = nullptr;
        QPushButton* confirmDelete = nullptr;
        QPushButton* cancelDelete = nullptr;
    };
    const std::vector<Row>& rows() const { return m_rows; }

    void sync();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void syncRows();
    Row makeRow(const SavedBrush& saved, bool chosen);

    EditorModel& m_editor;
    QPushButton* m_done = nullptr;
    SegmentedControl* m_shape = nullptr;
    BrushSizeRows m_size;
    std::vector<QPushButton*> m_presets;
    QLabel* m_spacingText = nullptr;
    RealSlider* m_spacing = nullptr;
    QPushButton* m_helpers = nullptr;
    QPushButton* m_replace = nullptr;
    QCheckBox* m_useCustom = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QLabel* m_hint = nullptr;
    CustomBrushControls* m_custom = nullptr;
    std::vector<Row> m_rows;
    // What the rows show, so they are made again only when it changes.
    struct RowKey {
        QUuid id;
        QString text;
        bool chosen = false;
        bool confirming = false;
        friend bool operator==(const RowKey&, const RowKey&) = default;
    };
    std::vector<RowKey> m_rowKeys;
    // The brush whose delete waits for its confirmation.
    std::optional<QUuid> m_confirming;
};

} // namespace pixmoor
