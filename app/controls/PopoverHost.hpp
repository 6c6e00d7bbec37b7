#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QMenuBar;
class QScrollArea;
class QVBoxLayout;

namespace pixmoor {

// A popover: a Qt::Popup frame of a fixed width shown beside the control that
// opened it, inside the screen. With a maximum height its content sits in a
// vertical scroll area (indicators always shown) and scrolls when taller than
// that or than the screen has room for; without one it takes the content's
// height. The platform closes it on a click outside or Escape;
// every way of hiding it emits hidden(), which is where its open flag is
// cleared, so the flag and the frame never disagree. A click on its window's
// menu bar, or a menu's Alt key, closes it and opens that menu, as they do
// with no popover open.
class PopoverHost : public QFrame {
    Q_OBJECT
public:
    // Where the popover goes relative to its anchor: beside it towards the
    // window's inside (the side panel's popovers, arrow on the trailing edge),
    // or below it (the toolbar's, no preferred edge).
    enum class Placement { leading, below };

    PopoverHost(int width, std::optional<int> maxHeight, QWidget* parent = nullptr);

    // The content, owned by the host from now on; replaces the previous one.
    void setContent(QWidget* content);
    // The content made by `make` when it is first needed (the popover shown,
    // or content() asked), so that popovers never opened cost nothing.
    void setContentMaker(std::function<QWidget*()> make);
    QWidget* content() const;
    int fixedWidth() const { return m_width; }
    const std::optional<int>& maxHeight() const { return m_maxHeight; }
    bool scrolls() const { return m_maxHeight.has_value(); }

    // Shows the popover beside `anchor`, kept on the anchor's screen.
    void showBeside(QWidget* anchor, Placement placement);

    // Shows the popover while `isOpen()` holds and hides it when it stops
    // holding; `sync()` is called by the owner when the state may have changed.
    // Hiding the popover calls `close()` when `isOpen()` still holds.
    void bind(QWidget* anchor, Placement placement, std::function<bool()> isOpen, std::function<void()> close);
    void sync();

signals:
    void hidden();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Points kept free between the popover and the screen's edges.
    static constexpr int screenMargin = 8;

    void fitHeight();
    // Where the content goes, made on first use.
    QVBoxLayout* contentLayout();
    // The height the popover may take on its anchor's screen.
    int screenRoom() const;
    // Sizes the popover for its content and moves it beside the anchor.
    void place(QWidget* anchor, Placement placement);
    // A popup stops its window's shortcuts: while shown, the popover takes
    // the window's menu keys (those with Ctrl, Alt or Meta) as its own, each
    // enabled as the item it runs, so that they act as in the window; a key
    // that one of its controls takes (a text field's Ctrl+Z) stays the
    // control's, and plain keys (Escape among them) stay the popover's.
    void lendWindowKeys();
    void returnWindowKeys();
    // The menu bars of the window the popover opens over, as the user sees them.
    std::vector<QMenuBar*> windowMenuBars() const;
    // Opens `title`'s menu of `bar` once the popover has closed.
    static void openMenuAfterClosing(QMenuBar* bar, QAction* title);

    int m_width = 0;
    std::optional<int> m_maxHeight;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_content = nullptr;
    mutable std::function<QWidget*()> m_make;
    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_shownAnchor;
    Placement m_shownPlacement = Placement::below;
    Placement m_placement = Placement::below;
    std::function<bool()> m_isOpen;
    std::function<void()> m_close;
    std::vector<QAction*> m_windowKeys;
};

} // namespace pixmoor
