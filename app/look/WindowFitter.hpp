#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>

class QWidget;

namespace pixmoor {

// Keeps a top-level window inside its screen. The first time the window is
// shown it takes its first size (the one `firstSize` gives, else the size it
// has) fitted into the screen's available area with the window frame
// included, and moves inside that area when placed so that it reaches past
// it. The title bar is not known until the window system has framed the
// window, so room for one is assumed at first, and the window is fitted again
// once the real frame is known, unless the user or the program has resized it
// meanwhile.
class WindowFitter : public QObject {
    Q_OBJECT
public:
    // The frame assumed around a window's content before the window system
    // has told its real size: a title bar and thin borders.
    static constexpr QMargins assumedFrame { 4, 40, 4, 4 };
    // `wanted` made no larger than fits into `available` with `frame` around it.
    static QSize fittedSize(QSize wanted, const QRect& available, const QMargins& frame);

    // Watches `window` (a top-level widget) and lives as its child.
    explicit WindowFitter(QWidget* window, std::function<QSize()> firstSize = {});

    // Whether the window has been shown and sized.
    bool sized() const { return m_sized; }

signals:
    // The window system resized the window to a size the program did not
    // set: a resize by the user (one of a run of them while the user drags).
    void resizedByUser();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Fits the window into its screen's available area, with its frame when
    // the window system has told it (else assumedFrame), and moves it inside.
    void fitToScreen();

    QPointer<QWidget> m_window;
    std::function<QSize()> m_firstSize;
    bool m_sized = false;
    // Sized, but the real frame not yet seen: fitted again when it is.
    bool m_frameAwaited = false;
    // The last size given in code, until the window system reports another.
    QSize m_setInCode;
};

} // namespace pixmoor
