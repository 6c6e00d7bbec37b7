#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

class QDialog;
class QLayout;
class QSpacerItem;
class QWidget;

namespace pixmoor {

// Makes `dialog` a sheet of the window it opens over (its parent's window):
// window-modal, at least as wide as its title needs, and kept centred over
// that window inside the screen's available area (see SheetPlacer). A dialog
// with no window behind it is kept centred on its screen.
void makeSheet(QDialog* dialog);

// Keeps a sheet centred over its window and inside the available area of the
// window's screen: as it shows (laid out, within the screen, and placed with
// the frame its window has, so that it shows where it stays), whenever it
// changes size while shown (its content grew), once the window system has
// framed it, and when its window moves or changes size. A move the window
// system reports before the sheet stands where it was placed (the window
// system's own choice, or an answer given out of turn), or back to a place
// the sheet was given earlier, is taken back; any other is the user's drag,
// and the sheet then stays where the user put it, growing about its own
// centre, until its window moves. It lives as the sheet's child.
class SheetPlacer : public QObject {
    Q_OBJECT
public:
    static constexpr const char* name = "Sheet placer";
    // Room beside a window's title in its title bar: the window's symbol and
    // buttons, and margins (in pixels).
    static constexpr int titleBarRoom = 140;

    // Where a sheet whose frame is `sheet` big goes over a window whose frame
    // is `window`: centred over it, moved inside `available` where it would
    // reach past it, and to its top left corner where it is larger.
    static QPoint placement(const QRect& window, QSize sheet, const QRect& available);
    // The width that shows `dialog`'s whole title in a title bar, the
    // program's name that the window system adds after it included.
    static int titleWidth(const QDialog& dialog);

    explicit SheetPlacer(QDialog* sheet);

    // Centres the sheet over its window now, if shown.
    void place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Gives the showing sheet at least `width`, within its maximum width.
    void widen(int width);
    // Makes the showing sheet no larger than the available area of its
    // window's screen (its least size allowing), laid out first.
    void fitScreen();
    // The frame the window system is expected to put around the sheet while
    // it has not framed it yet (its window's); none once it has.
    QMargins expectedFrame() const;
    // The sheet's size with its window frame, known or expected.
    QSize frameSize() const;
    // Where the shown sheet goes now; none while it is hidden or its window
    // has no size.
    std::optional<QPoint> target() const;
    // Moves the sheet to `to`, a place of the program's own.
    void moveTo(QPoint to);
    // A move the window system reports.
    void moved();
    // Keeps the sheet's centre where it is as its size changes from `before`.
    void keepCentre(QSize before);

    QDialog* m_sheet;
    QPointer<QWidget> m_window;
    // The spacer that holds a message box's layout at the title's width, and
    // the layout it is in (a message box lays itself out anew as it changes,
    // deleting the old layout with its items).
    QPointer<QLayout> m_widthLayout;
    QSpacerItem* m_widthSpacer = nullptr;
    // Shown, but not yet framed by the window system.
    bool m_frameAwaited = false;
    // The window system has shown the sheet where it was last placed (drawn
    // it, or reported it there): a move it reports to a new place now is the
    // user's.
    bool m_placed = false;
    // The user has moved the sheet since its window last moved.
    bool m_userMoved = false;
    // The places the sheet was given since it showed, the latest last (a few).
    std::vector<QPoint> m_given;
    // A place taken back before the sheet was placed: reported again, the
    // window system insists on it, and it is kept.
    std::optional<QPoint> m_takenBack;
};

} // namespace pixmoor
