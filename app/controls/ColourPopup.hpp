#pragma once

#include "app/controls/EditorViewState.hpp"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace pixmoor {

class EditorModel;
class ColourSliders;
class ColourRampsEditor;
class PaletteIndexGrid;
class PaletteOperationBar;
class SegmentedControl;
class Stepper;

// A painted colour cell of the popup: a rounded rectangle in its colour,
// outlined in white when selected, with an optional number over it.
class ColourCell : public QAbstractButton {
    Q_OBJECT
public:
    ColourCell(const QString& name, int height, QWidget* parent = nullptr);
    void setCell(QColor colour, bool selected, const QString& number);
    QColor colour() const { return m_colour; }
    bool selected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
    bool m_selected = false;
    QString m_number;
    int m_height;
};

// The colour popup's content for one target: the header with "Done", then
// what the target and the document offer (INK and PAPER cells with BRIGHT and
// FLASH or the ULA+ bank and register sliders; the palette grid with the entry
// options, sliders and, in Timex Hi-Res, the ink choice). It keeps no state:
// every value is read from the model on each change. When it is hidden or
// destroyed (Done, Escape, the window closing) it commits an open live colour
// edit, so no edit is left half-applied.
class ColourPopup : public QWidget {
    Q_OBJECT
public:
    ColourPopup(EditorModel& editor, EditorViewState& view, ColourTarget target, QWidget* parent = nullptr);
    ~ColourPopup() override;

    ColourTarget target() const { return m_target; }
    // As tall as the content, between 480 and 900 points; its sheet keeps
    // it within the screen, where the content scrolls.
    QSize sizeHint() const override;
    // The parts shown, or null when the target and document have none.
    PaletteIndexGrid* grid() const { return m_grid; }
    ColourSliders* sliders() const { return m_sliders; }
    PaletteOperationBar* operationBar() const { return m_operationBar; }
    ColourRampsEditor* rampsEditor() const { return m_rampsEditor; }
    QAbstractButton* doneButton() const { return m_done; }
    QWidget* entryOptions() const { return m_entryOptions; }
    // INK/PAPER cells, or the Timex Hi-Res ink cells.
    const std::vector<ColourCell*>& cells() const { return m_cells; }
    SegmentedControl* bankPicker() const { return m_bankPicker; }
    QLabel* registerLabel() const { return m_registerLabel; }

    // The popup's width for a target: 320 for INK and PAPER, 420 otherwise.
    static int widthFor(ColourTarget target);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void buildAttributeContent(QVBoxLayout* body);
    void buildPaletteContent(QVBoxLayout* body);
    QWidget* buildEntryOptions();
    QWidget* cellGrid(std::vector<ColourCell*> cells);
    void sync();
    void commitLiveEdit();

    QPointer<EditorModel> m_editor;
    EditorViewState& m_view;
    ColourTarget m_target;
    PaletteIndexGrid* m_grid = nullptr;
    ColourSliders* m_sliders = nullptr;
    PaletteOperationBar* m_operationBar = nullptr;
    ColourRampsEditor* m_rampsEditor = nullptr;
    QAbstractButton* m_done = nullptr;
    QWidget* m_entryOptions = nullptr;
    int m_preferredHeight = 480;
    std::vector<ColourCell*> m_cells;
    SegmentedControl* m_bankPicker = nullptr;
    QLabel* m_bankText = nullptr;
    QLabel* m_registerLabel = nullptr;
    std::vector<std::function<void()>> m_syncs;
};

} // namespace pixmoor
