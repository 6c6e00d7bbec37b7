#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>

#include <optional>

class QWidget;

namespace pixmoor {

class WindowFitter;

// Gives a document window the content size the user last gave one. The first
// time the window is shown it takes the size stored under "documentWindowSize"
// (1400 × 900 when nothing usable is stored); when the user finishes resizing
// it (the last of a run of window-system resizes, after a short pause) its
// content size is stored there. Sizes set in code store nothing.
//
// The stored text is "{width, height}", for example "{1400, 900}".
//
// A window never opens larger than its screen: the first size is fitted into
// the screen's available area (WindowFitter). The stored size stays as the
// user gave it, for a larger screen.
class WindowSizeKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr const char* key = "documentWindowSize";
    static constexpr QSize defaultSize { 1400, 900 };
    // How long after the last resize by the user it counts as finished.
    static constexpr int settleMilliseconds = 300;

    // Watches `window` (a top-level widget) and lives as its child.
    explicit WindowSizeKeeper(QWidget* window);

    // The size in the stored text, or none when it is no size with a width and
    // a height above 0.
    static std::optional<QSize> parsedSize(const QString& text);
    static QString sizeText(QSize size);
    // The size a new window opens at.
    static QSize storedSize();

    bool sized() const;
    // Stores the window's present content size, as at the end of a user's resize.
    void userResizeEnded();

private:
    QPointer<QWidget> m_window;
    WindowFitter* m_fitter = nullptr;
    QTimer m_settle;
};

} // namespace pixmoor
