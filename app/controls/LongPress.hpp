#pragma once

#include <QObject>
#include <QPoint>

#include <chrono>
#include <functional>
#include <memory>

class QAbstractButton;
class QTimer;

namespace pixmoor {

// The clock a long press waits on: one pending wake-up at a time. The program
// uses a QTimer; tests fire the wake-up by hand.
class PressTimer {
public:
    virtual ~PressTimer() = default;
    // Replaces any pending wake-up.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> wake) = 0;
    virtual void stop() = 0;
};

// A single-shot QTimer.
class QtPressTimer final : public PressTimer {
public:
    QtPressTimer();
    ~QtPressTimer() override;
    void start(std::chrono::milliseconds delay, std::function<void()> wake) override;
    void stop() override;

private:
    std::unique_ptr<QTimer> m_timer;
    std::function<void()> m_wake;
};

// Watches a button for a long press and a secondary (right) click, beside the
// button's own click, which it never prevents. A primary press held for
// `duration` without the pointer moving more than `maxMovement` pixels from
// where it went down emits longPressed() at once, before the release; a
// release or a longer move cancels it. A right press emits secondaryClicked()
// at once and is kept from the button.
class LongPressRecognizer : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultDuration { 500 };
    static constexpr double defaultMaxMovement = 10;

    // Watches `button`; without a timer, a QtPressTimer.
    explicit LongPressRecognizer(QAbstractButton* button, std::unique_ptr<PressTimer> timer = nullptr);
    ~LongPressRecognizer() override;

signals:
    void longPressed();
    void secondaryClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void recognise();

    QAbstractButton* m_button = nullptr;
    std::unique_ptr<PressTimer> m_timer;
    QPoint m_pressPosition;
    bool m_pressing = false;
};

} // namespace pixmoor
