#pragma once

#include "PreviewContent.hpp"

#include "document/PlaybackCursor.hpp"

#include <QTimer>
#include <QWidget>

#include <chrono>

namespace pixmoor {

class FrameArea;

// The preview of one document: the first asset's frames, animated, above the
// document's details. The frame area is 360 pixels high and as wide as the
// widget; the frame sits centred in it at the largest whole zoom that fits (or
// shrunk to fit), with hard pixel edges. Details are a two-column grid, the
// labels dimmed.
//
// Playback starts with the widget and runs on the main thread from a precise
// single-shot timer: each frame stays for the first asset's delay, measured
// from when it was shown, but never less than shortestFrame, so that a delay
// far below a display frame cannot keep the main thread busy.
class DocumentPreview : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds shortestFrame { 10 };
    static constexpr int frameAreaHeight = 360;

    explicit DocumentPreview(PreviewContent content, QWidget* parent = nullptr);
    ~DocumentPreview() override;

    const PreviewContent& content() const { return m_content; }
    const PlaybackCursor& cursor() const { return m_cursor; }
    bool isPlaying() const { return m_timer.isActive(); }
    // How long each frame stays: the asset's delay, limited to shortestFrame
    // and to the longest time the timer holds.
    std::chrono::milliseconds frameInterval() const;

signals:
    void frameChanged(qint64 frame);

private:
    void step();

    PreviewContent m_content;
    PlaybackCursor m_cursor;
    QTimer m_timer;
    FrameArea* m_frameArea = nullptr;
};

} // namespace pixmoor
