#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>

#include <optional>

class QWidget;

namespace pixmoor {

// Gives a document window the content size the user last gave one. The first
// time the window is shown it takes the size stored under "documentWindowSize"
// (1400 × 900 when nothing usable is stored); when the user finishes resizing
// it (the last of a run of window-system resizes, after a short pause) its
// content size is stored there. Sizes set in code store nothing.
//
// The stored text is "{width, height}", for example "{1400, 900}".
//
// A window never opens larger than its screen: the first size is fitted into
// the screen's available area with the window frame included (the title bar
// is not known until the window system has framed the window, so room for one
// is assumed at first, and the window is fitted again once the real frame is
// known). The stored size stays as the user gave it, for a larger screen.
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
    // The frame assumed around a window's content before the window system
    // has told its real size: a title bar and thin borders.
    static constexpr QMargins assumedFrame { 4, 40, 4, 4 };
    // `wanted` made no larger than fits into `available` with `frame` around it.
    static QSize fittedSize(QSize wanted, const QRect& available, const QMargins& frame);

    bool sized() const { return m_sized; }
    // Stores the window's present content size, as at the end of a user's resize.
    void userResizeEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Fits the window into its screen's available area, with its frame when
    // the window system has told it (else assumedFrame), and moves it inside.
    void fitToScreen();

    QPointer<QWidget> m_window;
    bool m_sized = false;
    // Sized, but the real frame not yet seen: fitted again when it is.
    bool m_frameAwaited = false;
    // The last size given in code, until the window system reports another.
    QSize m_setInCode;
    QTimer m_settle;
};

} // namespace pixmoor
