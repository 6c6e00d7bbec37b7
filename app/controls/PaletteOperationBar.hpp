#pragma once

#include "editor/PaletteOperation.hpp"
#include "formats/palettes/PixmoorPalette.hpp"

#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace pixmoor {

class EditorModel;
class SegmentedControl;

// The palette commands under the foreground colour sliders: Copy, Exchange
// and Spread arm an operation that the next tap on a palette entry applies
// (with the hint naming it, and for Spread the model the ramp runs in); Clear
// fills the palette with the foreground colour; Undo; Revert returns the
// palette to what it was when the bar came on screen. The pending operation
// and the spread model live in the editor model; the bar clears a pending
// operation when it goes away.
class PaletteOperationBar : public QWidget {
    Q_OBJECT
public:
    explicit PaletteOperationBar(EditorModel& editor, QWidget* parent = nullptr);
    ~PaletteOperationBar() override;

    QToolButton* operationButton(PaletteOperation operation) const;
    QToolButton* clearButton() const { return m_clear; }
    QToolButton* undoButton() const { return m_undo; }
    QToolButton* revertButton() const { return m_revert; }
    QWidget* hintRow() const { return m_hintRow; }
    QLabel* hint() const { return m_hint; }
    SegmentedControl* spreadPicker() const { return m_spreadPicker; }
    const std::optional<PixmoorPalette>& paletteAtOpen() const { return m_paletteAtOpen; }

    void sync();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QToolButton* button(const char* title, const char* symbol);
    void cancelPending();

    EditorModel& m_editor;
    QToolButton* m_operations[3] = {};
    QToolButton* m_clear = nullptr;
    QToolButton* m_undo = nullptr;
    QToolButton* m_revert = nullptr;
    QWidget* m_hintRow = nullptr;
    QLabel* m_hint = nullptr;
    SegmentedControl* m_spreadPicker = nullptr;
    std::optional<PixmoorPalette> m_paletteAtOpen;
};

} // namespace pixmoor
