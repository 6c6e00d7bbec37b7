#pragma once

#include "editor/PaintTool.hpp"
#include "paint/BrushTransform.hpp"

#include <QString>
#include <QWidget>

#include <array>
#include <optional>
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

// What the shown controls follow.
struct ToolOptionsState {
    PaintTool tool;
    bool filledShapes = false;
    bool floatingPlacement = false;
    bool selection = false;
    BrushPickupShape pickupShape = BrushPickupShape::rectangle;
};

// The controls shown for the tool and editing state, in layout order.
std::vector<ToolOption> toolOptions(const ToolOptionsState& state);
std::vector<ToolOption> toolOptions(const EditorModel& editor);
// Every row of controls a tool can show by itself, whatever its settings
// (a shape's outline or fill, the pickup shape), with no selection or
// floating object of another tool.
std::vector<std::vector<ToolOption>> everyToolsOptions();
// Every title an option's button can show: one, or for the airbrush, fill
// and path settings each their settings give.
std::vector<QString> toolOptionTitles(ToolOption option);
bool toolOptionEnabled(ToolOption option, const EditorModel& editor);
// The title (also the accessible name): fixed, or computed for the airbrush
// and fill settings and the path draft's Reset / Cancel.
QString toolOptionTitle(ToolOption option, const EditorModel& editor);
// The symbol of a button's icon; empty for the picker and the painting mode button.
std::string_view toolOptionSymbol(ToolOption option);

// The group itself: every control made once, shown and enabled afresh from
// the model and the view state. The text, airbrush and fill settings buttons
// open their option popovers through the view state's flags.
//
// The group asks the bar for the room of the widest tool's controls with
// their longest titles (and at least that of their symbols alone), whichever
// tool is chosen, so that the bar lays out its other items alike for every
// tool. Its buttons show their titles while the row shown fits the room the
// group has, else their symbols alone (their titles stay their tooltips).
class ToolOptionsGroup : public QWidget {
    Q_OBJECT
public:
    ToolOptionsGroup(EditorModel& editor, EditorViewState& view, QWidget* parent = nullptr);

    QWidget* control(ToolOption option) const { return m_controls[size_t(option)]; }
    SegmentedControl* shapeStylePicker() const { return m_shapeStyle; }
    PopoverHost* popover(ToolOption option) const;
    void sync();

    // The room of the widest tool's row, with titles; and with symbols only.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The width of a row of controls laid out in the group: each button with
    // its current title, or its longest one (`longestTitles`), or, when
    // compact, with its symbol alone.
    int rowWidth(const std::vector<ToolOption>& row, bool compact, bool longestTitles = false) const;
    // Whether the buttons show their symbols alone, their row being too wide
    // for the group with titles.
    bool isCompact() const { return m_compact; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QToolButton* button(ToolOption option);
    // The option's button when it shows a symbol that can stand without its
    // title; nullptr for the other controls.
    QToolButton* titledButton(ToolOption option) const;
    void run(ToolOption option);
    // The widest row of every tool's own.
    int reservedWidth(bool compact) const;
    // Shows the titles while the row fits the group's width.
    void fitTitles();

    EditorModel& m_editor;
    EditorViewState& m_view;
    std::array<QWidget*, toolOptionCount> m_controls {};
    SegmentedControl* m_shapeStyle = nullptr;
    PopoverHost* m_textPopover = nullptr;
    PopoverHost* m_sprayPopover = nullptr;
    PopoverHost* m_fillPopover = nullptr;
    bool m_compact = false;
    // The reserved widths with titles and compact, once measured.
    mutable std::array<std::optional<int>, 2> m_reserved;
};

} // namespace pixmoor
