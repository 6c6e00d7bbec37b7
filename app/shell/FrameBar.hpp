#pragma once

#include "document/LoopMode.hpp"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

class QLabel;
class QLineEdit;
class QToolButton;

namespace pixmoor {

class EditorModel;
class PopoverHost;

// ---- Rules of the frame bar, plain functions of the model ---------------------

enum class FrameControl : uint8_t {
    play,
    first,
    previous,
    counter,
    next,
    last,
    add,
    addBlank,
    remove,
    moveLeft,
    moveRight,
    onionPrevious,
    onionNext,
    loopMode,
};
inline constexpr size_t frameControlCount = size_t(FrameControl::loopMode) + 1;

// The label text, which is also the accessible name ("Play" or "Stop", "3 / 8").
QString frameControlTitle(FrameControl control, const EditorModel& editor);
// The identifier ("Play" for the play button whatever it reads).
QString frameControlIdentifier(FrameControl control);
std::string_view frameControlSymbol(FrameControl control, const EditorModel& editor);
bool frameControlEnabled(FrameControl control, const EditorModel& editor);
QString loopModeTitle(LoopMode mode);
std::string_view loopModeSymbol(LoopMode mode);
// The delay field's text for the current asset's delay ("100 ms", "1/25 s").
QString delayText(const EditorModel& editor);
// Applies a typed delay when it can be read, and returns the text the field
// shows afterwards: the delay in force, in its normal form.
QString commitDelay(EditorModel& editor, const QString& typed);

// The strip of animation controls under the canvas: playback, stepping, the
// frame strip popover, frame commands, onion skins, loop mode and delay. It
// keeps no frame data; leaving the screen stops playback.
class FrameBar : public QWidget {
    Q_OBJECT
public:
    explicit FrameBar(EditorModel& editor, QWidget* parent = nullptr);
    ~FrameBar() override;

    QToolButton* control(FrameControl which) const { return m_controls[size_t(which)]; }
    QLineEdit* delayField() const { return m_delay; }
    // The frame strip while it shows.
    PopoverHost* frameStrip() const { return m_strip; }
    void sync();

    // The bar with its controls 14 points apart; at least, 4 points apart.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void run(FrameControl which);
    void openStrip();
    void syncStrip();
    // The gaps between the row's items, and how wide each is now.
    int gapCount() const;
    int gapWidth() const;
    // Closes the gaps as far as the bar's width asks.
    void fitGaps();

    EditorModel& m_editor;
    // Watches the model, which may go before the bar when its window closes.
    QPointer<EditorModel> m_model;
    std::array<QToolButton*, frameControlCount> m_controls {};
    QLineEdit* m_delay = nullptr;
    // Mirrors the delay field's keyboard focus into the model.
    QObject* m_focusMirror = nullptr;
    QLabel* m_delayLabel = nullptr;
    PopoverHost* m_strip = nullptr;
    std::vector<QToolButton*> m_stripCells;
    QSize m_stripCellSize;
    // The delay shown last, so an unrelated change keeps what the user is typing.
    QString m_shownDelay;
};

} // namespace pixmoor
