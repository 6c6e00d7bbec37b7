#pragma once

#include "app/controls/EditorViewState.hpp"
#include "document/TargetMode.hpp"

#include <QWidget>

#include <cstdint>
#include <optional>

namespace pixmoor {

class EditorModel;

// Which palette entries the grid shows and how they are laid out: `count`
// entries from `first`, in rows of `columns` square cells of `cellSide`
// points, every grid 176 points wide; the last row holds only what is left.
struct PaletteGridGeometry {
    int first = 0;
    int count = 0;
    int columns = 1;
    int rows = 0;
    int cellSide = 0;

    static constexpr int width = 176;
    static PaletteGridGeometry forMode(TargetMode mode, uint8_t loResOffset);

    // The entry under a point of the grid (grid coordinates), if any.
    std::optional<uint8_t> entryAt(QPoint point) const;
    // The cell of an entry shown by the grid, in grid coordinates; empty when not shown.
    QRect cellRect(int entry) const;
    QSize size() const { return { columns * cellSide, rows * cellSide }; }
    bool operator==(const PaletteGridGeometry&) const = default;
};

// The colour number a target names: INK, PAPER, the foreground or the background index.
uint8_t currentColourIndex(const EditorModel& editor, ColourTarget target);

// A tap on a palette entry (or an INK or PAPER cell) for a target: sets INK or
// PAPER, the background index, or, for the foreground, either the foreground
// index or, while a palette operation is pending, applies that operation to
// the entry and clears it, leaving the foreground index where it was.
void selectPaletteEntry(EditorModel& editor, uint8_t entry, ColourTarget target);

// The document's palette as a painted grid of cells, the target's entry
// outlined in white; a click on a cell runs selectPaletteEntry. Each cell is an
// accessible child named "Colour N". It keeps no state: it reads the model on
// every paint and change.
class PaletteIndexGrid : public QWidget {
    Q_OBJECT
public:
    PaletteIndexGrid(EditorModel& editor, ColourTarget target, QWidget* parent = nullptr);

    ColourTarget target() const { return m_target; }
    PaletteGridGeometry geometry() const;
    EditorModel& editor() const { return m_editor; }
    // Where the grid's top-left corner sits: the grid is centred in the widget.
    QPoint gridOrigin() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void modelChanged();

    EditorModel& m_editor;
    ColourTarget m_target;
    std::optional<uint8_t> m_pressed;
    PaletteGridGeometry m_shown;
};

} // namespace pixmoor
