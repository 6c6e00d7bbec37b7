#pragma once

#include "document/ColourModel.hpp"
#include "editor/PaintTool.hpp"

#include <QObject>

#include <cstdint>
#include <optional>

namespace pixmoor {

// Which colour the colour popup edits: INK and PAPER of attribute documents,
// the foreground and background palette index of every other document.
enum class ColourTarget : uint8_t { ink, paper, next, nextBackground };
// The colour popup's header: "INK colour", "PAPER colour", "Foreground index", "Background index".
QString colourTargetTitle(ColourTarget target);

// The presentation state of one editing window, shared by its toolbar, side
// panel and popovers: which popover is open, which colour the colour popup
// edits, the colour popup's slider model and ramp slot, and whether the pixel
// text field has the keyboard. It lives as long as the window's editor view,
// starts closed and is never stored.
//
// Each flag is a request: controls set it, the popover or sheet bound to it
// shows while it holds, and a popover closed by the platform (a click outside,
// Escape) clears the flag that showed it. Main thread only.
class EditorViewState : public QObject {
    Q_OBJECT
public:
    enum class Field {
        colourPopup,
        colourModel,
        showClear,
        showBrushes,
        showFill,
        showSpray,
        showText,
        showSymmetry,
        showPainting,
        toolOptions,
        rampsRequested,
        rampSlot,
        editingText,
    };
    Q_ENUM(Field)

    explicit EditorViewState(QObject* parent = nullptr);

    const std::optional<ColourTarget>& colourPopup() const { return m_colourPopup; }
    void setColourPopup(std::optional<ColourTarget> target) { assign(m_colourPopup, target, Field::colourPopup); }
    ColourModel colourModel() const { return m_colourModel; }
    void setColourModel(ColourModel model) { assign(m_colourModel, model, Field::colourModel); }
    bool showClear() const { return m_showClear; }
    void setShowClear(bool show) { assign(m_showClear, show, Field::showClear); }
    bool showBrushes() const { return m_showBrushes; }
    void setShowBrushes(bool show) { assign(m_showBrushes, show, Field::showBrushes); }
    bool showFill() const { return m_showFill; }
    void setShowFill(bool show) { assign(m_showFill, show, Field::showFill); }
    bool showSpray() const { return m_showSpray; }
    void setShowSpray(bool show) { assign(m_showSpray, show, Field::showSpray); }
    bool showText() const { return m_showText; }
    void setShowText(bool show) { assign(m_showText, show, Field::showText); }
    bool showSymmetry() const { return m_showSymmetry; }
    void setShowSymmetry(bool show) { assign(m_showSymmetry, show, Field::showSymmetry); }
    bool showPainting() const { return m_showPainting; }
    void setShowPainting(bool show) { assign(m_showPainting, show, Field::showPainting); }
    // The tool whose long-press options popover is open.
    const std::optional<PaintTool>& toolOptions() const { return m_toolOptions; }
    void setToolOptions(std::optional<PaintTool> tool) { assign(m_toolOptions, tool, Field::toolOptions); }
    // The colour ramps editor was asked for from the painting mode panel; it
    // opens once that panel has gone.
    bool rampsRequested() const { return m_rampsRequested; }
    void setRampsRequested(bool requested) { assign(m_rampsRequested, requested, Field::rampsRequested); }
    int64_t rampSlot() const { return m_rampSlot; }
    void setRampSlot(int64_t slot) { assign(m_rampSlot, slot, Field::rampSlot); }
    // The pixel text field has the keyboard focus.
    bool editingText() const { return m_editingText; }
    void setEditingText(bool editing) { assign(m_editingText, editing, Field::editingText); }

signals:
    // Emitted only when a field's value changed.
    void changed(pixmoor::EditorViewState::Field field);

private:
    template <class T> void assign(T& slot, T value, Field field)
    {
        if (slot == value)
            return;
        slot = value;
        emit changed(field);
    }

    std::optional<ColourTarget> m_colourPopup;
    ColourModel m_colourModel = ColourModel::rgb;
    bool m_showClear = false;
    bool m_showBrushes = false;
    bool m_showFill = false;
    bool m_showSpray = false;
    bool m_showText = false;
    bool m_showSymmetry = false;
    bool m_showPainting = false;
    std::optional<PaintTool> m_toolOptions;
    bool m_rampsRequested = false;
    int64_t m_rampSlot = 0;
    bool m_editingText = false;
};

} // namespace pixmoor
