#pragma once

#include "app/controls/LongPress.hpp"
#include "app/controls/SidePanelRules.hpp"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QScrollArea;
class QToolButton;

namespace pixmoor {

class EditorModel;
class EditorViewState;
class PopoverHost;
class SheetHost;

// The column at the right of the editing window: the brush button, the grid
// of the sixteen tools, the six view buttons, and the colour wells with the
// swap button. It keeps no state: it shows the editor model and the window's
// presentation state, calls the model, and opens its popovers and the colour
// popup through the presentation state. Every label, highlight and enabled
// state is read again on each change of either.
class SidePanel : public QWidget {
    Q_OBJECT
public:
    using TimerFactory = std::function<std::unique_ptr<PressTimer>()>;

    // `timers` makes the long-press clock of each tool button (the program's:
    // a QTimer).
    SidePanel(EditorModel& editor, EditorViewState& view, QWidget* parent = nullptr, TimerFactory timers = {});
    ~SidePanel() override;

    QToolButton* brushButton() const { return m_brushButton; }
    PopoverHost* brushPopover() const { return m_brushPopover; }
    QToolButton* toolButton(PaintTool tool) const;
    // The long-press popover of a tool; none for select, eraser and the colour picker.
    PopoverHost* toolPopover(PaintTool tool) const;
    QToolButton* viewButton(ViewButton button) const;
    QToolButton* backWell() const { return m_backWell; }
    QToolButton* frontWell() const { return m_frontWell; }
    QToolButton* swapButton() const { return m_swapButton; }
    // The colour popup sheet of a well's target.
    SheetHost* colourSheet() const { return m_colourSheet; }

    // Reads the model and the presentation state again.
    void sync();
    // The height of the tool and view buttons now: full height where the
    // panel has room, less where it is short.
    int gridButtonHeight() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBrushButton();
    QWidget* buildToolGrid(const TimerFactory& timers);
    QWidget* buildWells();
    void syncPresentation();
    // Shrinks or grows the tool and view buttons so that all of them fit the
    // panel's height where they can, before the grid has to scroll.
    void fitButtonsToHeight();

    EditorModel& m_editor;
    EditorViewState& m_view;
    QToolButton* m_brushButton = nullptr;
    PopoverHost* m_brushPopover = nullptr;
    std::map<PaintTool::Value, QToolButton*> m_toolButtons;
    std::map<PaintTool::Value, PopoverHost*> m_toolPopovers;
    std::map<ViewButton, QToolButton*> m_viewButtons;
    QToolButton* m_backWell = nullptr;
    QToolButton* m_frontWell = nullptr;
    QToolButton* m_swapButton = nullptr;
    SheetHost* m_colourSheet = nullptr;
    QScrollArea* m_scroll = nullptr;
};

} // namespace pixmoor
