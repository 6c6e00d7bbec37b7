#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <string_view>
#include <vector>

class QAbstractButton;
class QComboBox;
class QToolButton;

namespace pixmoor {

class EditorModel;
class EditorViewState;
class PaintingModeButton;
class PopoverHost;
class SegmentedControl;

// The controls of the toolbar's tool options, in the order they are laid out.
// Which of them show, their titles and whether they can be used are plain
// functions of the model.
enum class ToolOption : uint8_t {
    textSettings,
    textApply,
    textCancel,
    paintingMode,
    spraySettings,
    fillSettings,
    shapeStyle,
    removeLastVertex,
    pathApply,
    pathCancel,
    placementApply,
    placementCancel,
    pickupShape,
    pickUp,
    cut,
    copy,
    paste,
    selectionOptions,
};
inline constexpr size_t toolOptionCount = size_t(ToolOption::selectionOptions) + 1;

// The controls shown for the tool and editing state, in layout order.
std::vector<ToolOption> toolOptions(const EditorModel& editor);
bool toolOptionEnabled(ToolOption option, const EditorModel& editor);
// The title (also the accessible name): fixed, or computed for the airbrush
// and fill settings and the path draft's Reset / Cancel.
QString toolOptionTitle(ToolOption option, const EditorModel& editor);
// The symbol of a button's icon; empty for the picker and the painting mode button.
std::string_view toolOptionSymbol(ToolOption option);

// The group itself: every control made once, shown and enabled afresh from
// the model and the view state. The text, airbrush and fill settings buttons
// open their option popovers through the view state's flags.
class ToolOptionsGroup : public QWidget {
    Q_OBJECT
public:
    ToolOptionsGroup(EditorModel& editor, EditorViewState& view, QWidget* parent = nullptr);

    QWidget* control(ToolOption option) const { return m_controls[size_t(option)]; }
    SegmentedControl* shapeStylePicker() const { return m_shapeStyle; }
    PopoverHost* popover(ToolOption option) const;
    void sync();

private:
    QToolButton* button(ToolOption option);
    void run(ToolOption option);

    EditorModel& m_editor;
    EditorViewState& m_view;
    std::array<QWidget*, toolOptionCount> m_controls {};
    SegmentedControl* m_shapeStyle = nullptr;
    PopoverHost* m_textPopover = nullptr;
    PopoverHost* m_sprayPopover = nullptr;
    PopoverHost* m_fillPopover = nullptr;
};

} // namespace pixmoor
