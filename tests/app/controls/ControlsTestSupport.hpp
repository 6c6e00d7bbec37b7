#pragma once

#include "app/controls/LongPress.hpp"
#include "editor/EditorModel.hpp"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace pixmoor::testing {

// A long-press clock the test fires by hand.
class ManualPressTimer final : public PressTimer {
public:
    void start(std::chrono::milliseconds delay, std::function<void()> wake) override
    {
        lastDelay = delay;
        m_wake = std::move(wake);
    }
    void stop() override { m_wake = {}; }
    bool pending() const { return bool(m_wake); }
    void fire()
    {
        if (auto wake = std::exchange(m_wake, {}))
            wake();
    }
    std::chrono::milliseconds lastDelay { 0 };

private:
    std::function<void()> m_wake;
};

// Hands out manual timers and keeps them, in the order they were made.
struct ManualTimers {
    std::vector<ManualPressTimer*> made;
    std::function<std::unique_ptr<PressTimer>()> factory()
    {
        return [this] {
            auto timer = std::make_unique<ManualPressTimer>();
            made.push_back(timer.get());
            return timer;
        };
    }
};

// A model without storage, over a blank document of the mode.
inline std::unique_ptr<EditorModel> controlsModel(TargetMode mode)
{
    return std::make_unique<EditorModel>(PixelDocument(mode), BrushModeSettings(), false);
}

// Sends a mouse event of one button to a widget at a position of its own.
inline void sendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, QPoint at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)),
        type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace pixmoor::testing
