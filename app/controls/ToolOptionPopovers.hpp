#pragma once

#include "app/controls/PopoverHost.hpp"
#include "app/controls/ToolOptionRules.hpp"

#include <QToolButton>

class QComboBox;
class QMenu;

namespace pixmoor {

class EditorModel;
class EditorViewState;

// The options panel of a host, with its header and Done, as the popover
// shows it.
QWidget* makeOptionsContent(OptionsHost host, EditorModel& editor, EditorViewState& view);

// A popover host for an options panel, sized for it and holding its content.
// The pixel text host gives up the text field's keyboard focus whenever it hides.
PopoverHost* makeOptionsHost(OptionsHost host, EditorModel& editor, EditorViewState& view, QWidget* parent);

// The toolbar's painting-mode button: "Painting mode" with its symbol, which
// opens the painting mode popover below itself; disabled during a gesture.
// Shown or hidden by the toolbar (showsPaintingModeButton).
class PaintingModeButton : public QToolButton {
    Q_OBJECT
public:
    PaintingModeButton(EditorModel& editor, EditorViewState& view, QWidget* parent = nullptr);
    PopoverHost* popover() const { return m_popover; }
    void sync();

private:
    EditorModel& m_editor;
    EditorViewState& m_view;
    PopoverHost* m_popover = nullptr;
};

// The "Selection / pickup shape" picker: Rectangle, Freeform; choosing one
// sets the select tool's shape (and makes select the tool).
QComboBox* makePickupShapePicker(EditorModel& editor, QWidget* parent);

// The "Selection options" menu: its four commands, enabled afresh each time it opens.
QMenu* makeSelectionMenu(EditorModel& editor, QWidget* parent);

} // namespace pixmoor
