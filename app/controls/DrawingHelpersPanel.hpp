#pragma once

#include "paint/DrawingHelpers.hpp"

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace pixmoor {

class EditorModel;
class SheetHost;
class Stepper;

QString constraintTitle(DrawingConstraint constraint);

// Why the edited helpers cannot be applied, rule by rule.
enum class HelpersProblem { spacing, origin, attributeSnapWithoutAttributes, gridsNeverMeet, gestureInProgress };
// None when the grid is valid for the format.
std::optional<HelpersProblem> gridProblem(const DrawingGrid& grid, const CanvasFormat& format);
// The warning for a problem, naming the rule that fails and what to change.
QString helpersWarning(HelpersProblem problem);

// The helpers the panel shows: the draft, or the mode's defaults without one.
DrawingHelpers editedHelpers(const EditorModel& editor);
// Why Apply is disabled now, or none when it is enabled.
std::optional<HelpersProblem> applyProblem(const EditorModel& editor);
bool canApplyHelpers(const EditorModel& editor);
// The attribute grid switch shows in attribute documents.
bool showsAttributeGridToggle(TargetMode mode);
// The attribute snap shows in attribute documents, and in any other while it
// is on, so that a stored snap that makes the grid invalid can be turned off.
bool showsAttributeSnapToggle(TargetMode mode, const DrawingGrid& grid);
// Stores an edited draft; the canvas draws it again.
void writeHelpersDraft(EditorModel& editor, DrawingHelpers helpers);

// The drawing helpers sheet's content: the straight-drawing constraint,
// square shapes and the drawing grid with its snaps, with Cancel and Apply.
// It edits the editor's helpersDraft.
class DrawingHelpersPanel : public QWidget {
    Q_OBJECT
public:
    explicit DrawingHelpersPanel(EditorModel& editor, QWidget* parent = nullptr);

    enum class Toggle {
        squareShapes,
        showCustom,
        showPixels,
        showAttributes,
        snapDrawing,
        snapPlacement,
        snapAttributes,
    };
    enum class Step { spacingX, spacingY, originX, originY };

    QComboBox* constraintPicker() const { return m_constraint; }
    QCheckBox* toggle(Toggle which) const { return m_toggles.at(which); }
    Stepper* stepper(Step which) const { return m_steppers.at(which); }
    QLabel* warningText() const { return m_warning; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* cancelButton() const { return m_cancel; }
    void sync();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void syncIfShown();
    void edit(const std::function<void(DrawingHelpers&)>& change);

    EditorModel& m_editor;
    QComboBox* m_constraint = nullptr;
    std::map<Toggle, QCheckBox*> m_toggles;
    std::map<Step, Stepper*> m_steppers;
    QLabel* m_warning = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The sheet over `window` that shows the panel while the editor's helpers
// draft is open; dismissing it otherwise than by its buttons cancels the draft.
SheetHost* makeDrawingHelpersSheet(EditorModel& editor, QWidget* window);

} // namespace pixmoor
