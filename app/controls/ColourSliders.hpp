#pragma once

#include "app/shell/ColourSliderBindings.hpp"
#include "document/NextColour.hpp"

#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace pixmoor {

class EditorModel;
class EditorViewState;
class RealSlider;
class SegmentedControl;

// The colour sliders: the "Colour model" picker and one row per channel of the
// window's chosen model (R G B, H S V or C M Y K), each a letter, a slider and
// its printed value. They edit one 9-bit colour live through `write`; the
// thumbs always show the colour `read` returns, so a move that the stored
// colour cannot follow snaps back. A drag is bracketed by the model's
// beginPaletteEdit() and commitPaletteEdit(), one undo step per drag.
class ColourSliders : public QWidget {
    Q_OBJECT
public:
    using Reader = std::function<NextColour()>;
    using Writer = std::function<void(NextColour)>;

    // `blueLevels`: the blue levels the B slider offers, ascending, in slider order.
    ColourSliders(EditorModel& editor, EditorViewState& view, Reader read, Writer write,
        std::vector<int64_t> blueLevels, QWidget* parent = nullptr);

    // The foreground palette entry, blue levels 0...7.
    static ColourSliders* forForeground(EditorModel& editor, EditorViewState& view, QWidget* parent = nullptr);
    // The ULA+ register of the INK (or PAPER) colour in its bank; blue levels 0, 3, 5, 7.
    static ColourSliders* forULAPlus(EditorModel& editor, EditorViewState& view, bool paper, QWidget* parent = nullptr);

    SegmentedControl* modelPicker() const { return m_picker; }
    // The slider and printed value of a channel of the shown model, or null.
    RealSlider* slider(ColourChannel channel) const;
    QLabel* valueLabel(ColourChannel channel) const;

    // The text a row prints for a value: whole numbers for steps of 1, the
    // value times 100 rounded otherwise.
    static QString printedValue(double value, double step);

    // Reads the colour again and moves the thumbs and values to it.
    void sync();

private:
    struct Row {
        RealSlider* slider = nullptr;
        QLabel* value = nullptr;
    };
    void rebuildRows();
    void write(ColourChannel channel, double x);

    EditorModel& m_editor;
    EditorViewState& m_view;
    Reader m_read;
    Writer m_write;
    std::vector<int64_t> m_blueLevels;
    SegmentedControl* m_picker = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    std::map<ColourChannel, Row> m_shown;
};

} // namespace pixmoor
