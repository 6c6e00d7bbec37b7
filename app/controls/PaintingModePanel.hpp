#pragma once

#include "document/TargetMode.hpp"
#include "paint/AntialiasLevel.hpp"
#include "paint/BrushModeSettings.hpp"
#include "paint/BrushPaintMode.hpp"

#include <QString>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace pixmoor {

class EditorModel;
class EditorViewState;
class SegmentedControl;

// The painting mode panel's texts, as plain functions.
QString paintModeTitle(BrushPaintMode mode);
QString paintModeHelp(BrushPaintMode mode);
QString antialiasTitle(AntialiasLevel level);
// Antialiasing is offered only in modes with an editable palette.
bool antialiasEnabled(TargetMode mode);
QString antialiasNote(TargetMode mode);
QString modeNote(BrushPaintMode paintMode, TargetMode mode);
// Smear and Blend pick up pixels first, and say how.
bool showsStampNote(BrushPaintMode paintMode);
QString stampNote();

// "Colour ramps…": asks for the ramps editor and closes whichever popover shows the panel.
void requestColourRamps(EditorViewState& view);
// When the panel has gone: the requested ramps editor opens, in the colour
// popup of INK in attribute documents, else of the foreground index.
void finishColourRamps(const EditorModel& editor, EditorViewState& view);

// The painting mode panel: the mode with its help, the antialias level with
// its note, the colour ramps button and the notes. With a header it is the
// painting mode popover's content; without, the part the shape style panel
// embeds. While shown, every change of the painting options stored with the
// part is handed to the editor (optionsChanged()); when it disappears after
// "Colour ramps…", the colour popup opens.
class PaintingModePanel : public QWidget {
    Q_OBJECT
public:
    PaintingModePanel(EditorModel& editor, EditorViewState& view, bool withHeader, QWidget* parent = nullptr);

    QComboBox* modePicker() const { return m_mode; }
    SegmentedControl* antialiasPicker() const { return m_antialias; }
    QPushButton* rampsButton() const { return m_ramps; }
    QPushButton* doneButton() const { return m_done; }
    QLabel* helpText() const { return m_help; }
    QLabel* antialiasNoteText() const { return m_antialiasNote; }
    QLabel* modeNoteText() const { return m_modeNote; }
    QLabel* stampNoteText() const { return m_stampNote; }
    void sync();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void optionsMayHaveChanged();

    EditorModel& m_editor;
    EditorViewState& m_view;
    QComboBox* m_mode = nullptr;
    QLabel* m_help = nullptr;
    SegmentedControl* m_antialias = nullptr;
    QLabel* m_antialiasNote = nullptr;
    QPushButton* m_ramps = nullptr;
    QLabel* m_modeNote = nullptr;
    QLabel* m_stampNote = nullptr;
    QPushButton* m_done = nullptr;
    // The painting options last seen while shown; none while hidden.
    std::optional<BrushModeSettings> m_seenOptions;
};

} // namespace pixmoor
