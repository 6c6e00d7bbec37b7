#pragma once

#include <QDialog>

class QPushButton;

namespace pixmoor {

// Makes the button flagged default inside `sheet` (QPushButton::setDefault)
// the one Return presses wherever the focus is, Cancel and the other buttons
// included unless the user moved the focus onto them. Call it once the
// button is inside the dialog: a button flagged before it had its dialog is
// unknown to the dialog, which then makes the first button of its focus
// chain (often Cancel) the default as it shows. Escape rejects any dialog.
// The sheet's other buttons lose autoDefault (see keepReturnForTheDefault()),
// now and each time the sheet shows.
void confirmWithReturn(QDialog* sheet);
// Takes autoDefault from every push button under `root` but the default one
// and the closing buttons of a QDialogButtonBox (Cancel, Done), so that a
// button the user clicked ("2× size", "Delete") does not become the default by
// taking the focus and press again on Return. Panels that add buttons while
// their sheet is open call it again for them.
void keepReturnForTheDefault(QWidget* root);

// The height a window may take on the screen of `widget`'s window: the
// screen's available height less room for a title bar and a margin.
int screenRoom(const QWidget* widget);
// Resizes a sheet to `wanted`, but no taller than screenRoom() of the window
// it opens over (its content scrolls beyond that) and no smaller than its
// minimum size.
void resizeSheetWithinScreen(QDialog* sheet, QSize wanted);

// A sheet: a window-modal dialog over the editing window holding one panel.
// Closing it by any means other than the panel's own buttons (Escape, the
// window's close button) emits dismissed(), where the state that showed it is
// cleared or its draft cancelled; the panel's buttons close it through that
// state instead, with closeQuietly().
class SheetHost : public QDialog {
    Q_OBJECT
public:
    SheetHost(const QString& title, QWidget* window);

    // The content, owned by the sheet; replaces the previous one.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    // Shows the sheet window-modally over its window, sized for its content
    // (or at the size its owner gave it) within the screen.
    void present();
    // Hides the sheet without emitting dismissed().
    void closeQuietly();

signals:
    void dismissed();

protected:
    void done(int result) override;

private:
    QWidget* m_content = nullptr;
    bool m_quiet = false;
    // The last size was the content's, not one the owner gave.
    bool m_fittedToContent = false;
};

} // namespace pixmoor
