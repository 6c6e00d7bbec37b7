#include "app/controls/PopoverHost.hpp"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace pixmoor {

namespace {

// Whether an action's shortcut is live in `window`: the action is shown in a
// visible widget of it, or in a menu reached from one.
bool shownIn(const QAction* action, const QWidget* window, int depth = 0)
{
    if (depth > 8)
        return false;
    for (const QObject* object : action->associatedObjects()) {
        if (const auto* menu = qobject_cast<const QMenu*>(object)) {
            if (shownIn(menu->menuAction(), window, depth + 1))
                return true;
        } else if (const auto* widget = qobject_cast<const QWidget*>(object)) {
            const auto* bar = qobject_cast<const QMenuBar*>(widget);
            if (widget->window() == window && (widget->isVisible() || (bar && bar->isNativeMenuBar())))
                return true;
        }
    }
    return false;
}

// The keys of a shortcut that a menu gives with a modifier.
QList<QKeySequence> menuKeys(const QAction& action)
{
    QList<QKeySequence> keys;
    for (const QKeySequence& key : action.shortcuts())
        if (!key.isEmpty() && (key[0].keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            keys.append(key);
    return keys;
}

} // namespace

PopoverHost::PopoverHost(int width, std::optional<int> maxHeight, QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , m_width(width)
    , m_maxHeight(maxHeight)
{
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(width);
    // Where the platform would pass the click that closes the popover on to
    // what is under it, a click on the menu bar would open its menu twice
    // over (and so close it): the popover passes that click on itself.
    setAttribute(Qt::WA_NoMouseReplay);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
}

QVBoxLayout* PopoverHost::contentLayout()
{
    // Built when there is content to hold: most popovers of a window are never opened.
    if (m_layout)
        return m_layout;
    auto* outer = static_cast<QVBoxLayout*>(layout());
    if (m_maxHeight) {
        m_scroll = new QScrollArea(this);
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        outer->addWidget(m_scroll);
        auto* inner = new QWidget;
        m_layout = new QVBoxLayout(inner);
        m_scroll->setWidget(inner);
    } else {
        m_layout = outer;
    }
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);
    return m_layout;
}

void PopoverHost::setContentMaker(std::function<QWidget*()> make)
{
    setContent(nullptr);
    m_make = std::move(make);
}

QWidget* PopoverHost::content() const
{
    if (!m_content && m_make) {
        // Made once; the host owns it as any content.
        QWidget* made = std::exchange(m_make, {})();
        const_cast<PopoverHost*>(this)->setContent(made);
    }
    return m_content;
}

void PopoverHost::setContent(QWidget* content)
{
    m_make = {};
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content) {
        contentLayout()->insertWidget(0, content);
        // Rows that appear or go while the popover is open change its height.
        content->installEventFilter(this);
    }
    if (m_layout)
        fitHeight();
}

void PopoverHost::fitHeight()
{
    contentLayout();
    if (!m_scroll) {
        adjustSize();
        return;
    }
    // As tall as the content, up to the maximum; beyond it the content scrolls.
    const int frame = 2 * frameWidth();
    const int barWidth = m_scroll->verticalScrollBar()->sizeHint().width();
    int wanted = frame;
    if (m_content) {
        const int contentWidth = m_width - frame - barWidth;
        wanted += m_content->hasHeightForWidth() ? m_content->heightForWidth(contentWidth)
                                                 : m_content->sizeHint().height();
    }
    setFixedHeight(std::clamp(wanted, 40, std::max(40, std::min(*m_maxHeight, screenRoom()))));
}

int PopoverHost::screenRoom() const
{
    const QWidget* anchor = m_shownAnchor ? m_shownAnchor.data() : m_anchor.data();
    const QScreen* screen = anchor ? anchor->screen() : this->screen();
    return screen ? screen->availableGeometry().height() - 2 * screenMargin : QWIDGETSIZE_MAX;
}

bool PopoverHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::LayoutRequest && isVisible())
        QMetaObject::invokeMethod(
            this, [this] { place(m_shownAnchor, m_shownPlacement); }, Qt::QueuedConnection);
    return QFrame::eventFilter(watched, event);
}

void PopoverHost::showBeside(QWidget* anchor, Placement placement)
{
    content();
    m_shownAnchor = anchor;
    m_shownPlacement = placement;
    place(anchor, placement);
    show();
    // The content reads the model again as it shows; fit what it now holds.
    place(anchor, placement);
}

namespace {

// Where a popover of `size` starts along one axis, wanting to start at
// `wanted`: inside the window [windowLow, windowHigh) where it fits there,
// else from the window's start as far as the screen [screenLow, screenHigh)
// allows, so that it never covers the window's title or leaves the screen.
int placeAlong(int wanted, int size, int windowLow, int windowHigh, int screenLow, int screenHigh)
{
    if (size <= windowHigh - windowLow)
        wanted = std::clamp(wanted, windowLow, windowHigh - size);
    else
        wanted = windowLow;
    return std::clamp(wanted, screenLow, std::max(screenLow, screenHigh - size));
}

} // namespace

void PopoverHost::place(QWidget* anchor, Placement placement)
{
    if (m_content && m_content->layout())
        m_content->layout()->activate();
    fitHeight();
    QSize size(m_width, height());
    if (!m_scroll)
        size = sizeHint().expandedTo(QSize(m_width, 0));
    if (!anchor) {
        move(QPoint());
        return;
    }
    const QRect bounds(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    QPoint position;
    if (placement == Placement::leading)
        position = QPoint(bounds.left() - size.width() - 4, bounds.center().y() - size.height() / 2);
    else
        position = QPoint(bounds.center().x() - size.width() / 2, bounds.bottom() + 4);
    const QScreen* screen = anchor->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(position, size);
    // The window's inside (its title bar excluded), as far as it is on the screen.
    QRect window = anchor->window()->geometry().intersected(area);
    if (window.isEmpty())
        window = area;
    // Beside the anchor the popover keeps its side: only the other axis moves into the window.
    if (placement == Placement::leading) {
        position.setX(std::clamp(position.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
        position.setY(
            placeAlong(position.y(), size.height(), window.top(), window.bottom() + 1, area.top(), area.bottom() + 1));
    } else {
        position.setX(
            placeAlong(position.x(), size.width(), window.left(), window.right() + 1, area.left(), area.right() + 1));
        position.setY(std::clamp(position.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    }
    move(position);
}

void PopoverHost::bind(QWidget* anchor, Placement placement, std::function<bool()> isOpen, std::function<void()> close)
{
    m_anchor = anchor;
    m_placement = placement;
    m_isOpen = std::move(isOpen);
    m_close = std::move(close);
    sync();
}

void PopoverHost::sync()
{
    if (!m_isOpen)
        return;
    const bool open = m_isOpen();
    if (open && !isVisible())
        showBeside(m_anchor, m_placement);
    else if (!open && isVisible())
        hide();
}

void PopoverHost::lendWindowKeys()
{
    returnWindowKeys();
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    if (!window)
        return;
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->shortcutContext() == Qt::WidgetShortcut
            || action->shortcutContext() == Qt::WidgetWithChildrenShortcut)
            continue;
        const QList<QKeySequence> keys = menuKeys(*action);
        if (keys.isEmpty() || !shownIn(action, window))
            continue;
        auto* key = new QAction(this);
        key->setShortcuts(keys);
        key->setShortcutContext(Qt::WindowShortcut);
        const auto follow = [key, action] { key->setEnabled(action->isEnabled() && action->isVisible()); };
        follow();
        connect(action, &QAction::changed, key, follow);
        connect(key, &QAction::triggered, action, [action] {
            if (action->isEnabled() && action->isVisible())
                action->trigger();
        });
        addAction(key);
        m_windowKeys.push_back(key);
    }
    // A menu's Alt key (its title's mnemonic) opens it as it does from the
    // window: a text field in the popover would take the letter instead.
    for (QMenuBar* bar : windowMenuBars()) {
        for (QAction* title : bar->actions()) {
            const QKeySequence mnemonic = QKeySequence::mnemonic(title->text());
            if (mnemonic.isEmpty() || !title->menu() || !title->isVisible())
                continue;
            auto* key = new QAction(this);
            key->setShortcut(mnemonic);
            key->setShortcutContext(Qt::WindowShortcut);
            key->setEnabled(title->isEnabled());
            connect(key, &QAction::triggered, this,
                [this, bar = QPointer<QMenuBar>(bar), title = QPointer<QAction>(title)] {
                    hide();
                    if (bar && title)
                        openMenuAfterClosing(bar, title);
                });
            addAction(key);
            m_windowKeys.push_back(key);
        }
    }
}

std::vector<QMenuBar*> PopoverHost::windowMenuBars() const
{
    std::vector<QMenuBar*> bars;
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    if (!window)
        return bars;
    // A menu bar the desktop shows itself gets its clicks and keys there.
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        if (bar->window() == window && bar->isVisible() && !bar->isNativeMenuBar())
            bars.push_back(bar);
    return bars;
}

void PopoverHost::openMenuAfterClosing(QMenuBar* bar, QAction* title)
{
    // Queued: the popover's own popup state is wound up first.
    QMetaObject::invokeMethod(
        bar,
        [bar = QPointer<QMenuBar>(bar), title = QPointer<QAction>(title)] {
            if (bar && title && bar->isVisible() && title->isEnabled() && title->isVisible()
                && bar->actions().contains(title.data()))
                bar->setActiveAction(title);
        },
        Qt::QueuedConnection);
}

void PopoverHost::mousePressEvent(QMouseEvent* event)
{
    QMenuBar* clickedBar = nullptr;
    QAction* clickedTitle = nullptr;
    if (!rect().contains(event->position().toPoint())) {
        const QPoint global = event->globalPosition().toPoint();
        for (QMenuBar* bar : windowMenuBars()) {
            const QPoint at = bar->mapFromGlobal(global);
            if (!bar->rect().contains(at))
                continue;
            QAction* title = bar->actionAt(at);
            if (title && title->menu() && title->isEnabled()) {
                clickedBar = bar;
                clickedTitle = title;
            }
        }
    }
    // Closes the popover when the click is outside it.
    QFrame::mousePressEvent(event);
    if (clickedBar && !isVisible())
        openMenuAfterClosing(clickedBar, clickedTitle);
}

void PopoverHost::returnWindowKeys()
{
    // Later: the popover may be hiding from one of these keys' own slots.
    for (QAction* key : std::exchange(m_windowKeys, {})) {
        removeAction(key);
        key->deleteLater();
    }
}

void PopoverHost::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    lendWindowKeys();
}

void PopoverHost::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    returnWindowKeys();
    emit hidden();
    if (m_isOpen && m_close && m_isOpen())
        m_close();
}

} // namespace pixmoor
