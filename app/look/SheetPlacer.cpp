#include "app/look/SheetPlacer.hpp"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLayout>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScreen>
#include <QSpacerItem>

#include <algorithm>

namespace pixmoor {

void makeSheet(QDialog* dialog)
{
    dialog->setWindowModality(Qt::WindowModal);
    if (!dialog->findChild<SheetPlacer*>(QString::fromLatin1(SheetPlacer::name), Qt::FindDirectChildrenOnly))
        new SheetPlacer(dialog);
}

QPoint SheetPlacer::placement(const QRect& window, QSize sheet, const QRect& available)
{
    const QPoint centred(
        window.x() + (window.width() - sheet.width()) / 2, window.y() + (window.height() - sheet.height()) / 2);
    if (!available.isValid())
        return centred;
    const auto inside = [](int at, int length, int from, int span) {
        return std::clamp(at, from, std::max(from, from + span - length));
    };
    return QPoint(inside(centred.x(), sheet.width(), available.left(), available.width()),
        inside(centred.y(), sheet.height(), available.top(), available.height()));
}

int SheetPlacer::titleWidth(const QDialog& dialog)
{
    QString title = dialog.windowTitle();
    title.remove(QStringLiteral("[*]"));
    if (const QString program = QGuiApplication::applicationDisplayName();
        !program.isEmpty() && !title.endsWith(program))
        title += QStringLiteral(" — ") + program;
    // Title bars set the title in a bold face, often a little larger.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.1);
    return QFontMetrics(font).horizontalAdvance(title) + titleBarRoom;
}

SheetPlacer::SheetPlacer(QDialog* sheet)
    : QObject(sheet)
    , m_sheet(sheet)
{
    setObjectName(QString::fromLatin1(name));
    sheet->installEventFilter(this);
}

QMargins SheetPlacer::expectedFrame() const
{
    // Until the window system has framed the sheet, its frame is taken to be
    // its window's, so that the place it opens at is the one it keeps.
    if (m_sheet->frameGeometry() != m_sheet->geometry())
        return {};
    if (!m_window) {
        // With no window behind it: the frame another shown window has, as
        // the window system frames them alike; none where no window is framed
        // (it is placed again once it is).
        for (const QWidget* other : QApplication::topLevelWidgets()) {
            const QRect outer = other->frameGeometry(), inner = other->geometry();
            if (other != m_sheet && other->isVisible() && outer != inner)
                return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
        }
        return {};
    }
    const QRect outer = m_window->frameGeometry(), inner = m_window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
        outer.bottom() - inner.bottom());
}

QSize SheetPlacer::frameSize() const
{
    return m_sheet->frameGeometry().size().grownBy(expectedFrame());
}

void SheetPlacer::fitScreen()
{
    const QScreen* screen = m_window ? m_window->screen() : m_sheet->screen();
    if (!screen)
        return;
    // Laid out now, so that the size it is placed at is the one it shows at.
    if (QLayout* layout = m_sheet->layout())
        layout->activate();
    const QSize frame = frameSize() - m_sheet->size();
    const QSize room = screen->availableGeometry().size() - frame;
    const QSize least = m_sheet->minimumSize().expandedTo(m_sheet->minimumSizeHint());
    const QSize fitted(std::max(std::min(m_sheet->width(), room.width()), least.width()),
        std::max(std::min(m_sheet->height(), room.height()), least.height()));
    if (fitted != m_sheet->size())
        m_sheet->resize(fitted);
}

std::optional<QPoint> SheetPlacer::target() const
{
    if (!m_sheet->isVisible())
        return std::nullopt;
    const QScreen* screen = m_window ? m_window->screen() : m_sheet->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // With no window behind it, the sheet is centred on its screen.
    const QRect over = m_window ? m_window->frameGeometry() : available;
    if (!over.isValid())
        return std::nullopt;
    // An unframed window is moved by its inside: the frame comes around it.
    const QMargins frame = expectedFrame();
    return placement(over, frameSize(), available) + QPoint(frame.left(), frame.top());
}

void SheetPlacer::place()
{
    if (const auto to = target(); to && *to != m_sheet->pos())
        moveTo(*to);
}

void SheetPlacer::moveTo(QPoint to)
{
    // A few places are enough to know an answer given out of turn.
    constexpr size_t givenKept = 8;
    if (std::find(m_given.begin(), m_given.end(), to) == m_given.end()) {
        if (m_given.size() == givenKept)
            m_given.erase(m_given.begin());
        m_given.push_back(to);
    }
    m_placed = false;
    m_sheet->move(to);
}

void SheetPlacer::keepCentre(QSize before)
{
    const QScreen* screen = m_window ? m_window->screen() : m_sheet->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // A window's position is its frame's; an unframed sheet's frame is to
    // come around it.
    const QMargins frame = expectedFrame();
    const QSize outer = frameSize();
    const QSize extra = outer - m_sheet->size();
    const QPoint centre = m_sheet->pos() - QPoint(frame.left(), frame.top())
        + QPoint((before.width() + extra.width()) / 2, (before.height() + extra.height()) / 2);
    const QPoint to = placement(QRect(centre, QSize(0, 0)), outer, available) + QPoint(frame.left(), frame.top());
    if (to != m_sheet->pos())
        m_sheet->move(to);
}

void SheetPlacer::moved()
{
    const auto to = target();
    if (!to)
        return;
    const QPoint at = m_sheet->pos();
    if (at == *to) {
        m_placed = true;
        m_takenBack.reset();
        return;
    }
    const bool given = std::find(m_given.begin(), m_given.end(), at) != m_given.end();
    if (m_placed && !given) {
        // The user's drag: the sheet stays where it is put.
        m_userMoved = true;
        return;
    }
    if (m_userMoved) {
        // A place given before the user moved it: the user's place is not
        // known to the window system's answer, and the sheet stays.
        return;
    }
    if (!m_placed && !given && m_takenBack == at) {
        // The window system insists on its own place: it is not fought.
        m_placed = true;
        m_takenBack.reset();
        return;
    }
    // The window system's own choice, or a place given earlier reported out
    // of turn: back over the window's centre.
    m_takenBack = at;
    moveTo(*to);
}

void SheetPlacer::widen(int width)
{
    if (const QScreen* screen = m_window ? m_window->screen() : m_sheet->screen())
        width = std::min(width, screen->availableGeometry().width());
    auto* grid = qobject_cast<QMessageBox*>(m_sheet) ? qobject_cast<QGridLayout*>(m_sheet->layout()) : nullptr;
    if (!grid) {
        if (m_sheet->width() < width)
            m_sheet->resize(std::min(width, m_sheet->maximumWidth()), m_sheet->height());
        return;
    }
    // A message box fixes its own size as it shows (after this filter), from
    // its layout's least width and a title width of its own that leaves out
    // the title bar's bold face and the program's name: a spacer across the
    // foot of its layout makes the least width the title's.
    const QMargins margins = grid->contentsMargins();
    const int inner = std::max(0, width - margins.left() - margins.right());
    if (m_widthLayout != grid || !m_widthSpacer) {
        m_widthSpacer = new QSpacerItem(inner, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        grid->addItem(m_widthSpacer, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
        m_widthLayout = grid;
    } else {
        m_widthSpacer->changeSize(inner, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        grid->invalidate();
    }
}

bool SheetPlacer::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A dialog that shows in a window of the platform's own (a desktop file
    // dialog stands in for it, hidden) is the platform's to place.
    if (m_sheet->testAttribute(Qt::WA_DontShowOnScreen))
        return QObject::eventFilter(watched, event);
    if (watched == m_sheet) {
        if (type == QEvent::Show) {
            // The window it opens over may have changed since it was made.
            QWidget* window = m_sheet->parentWidget() ? m_sheet->parentWidget()->window() : nullptr;
            if (window != m_window) {
                if (m_window)
                    m_window->removeEventFilter(this);
                m_window = window;
                if (window)
                    window->installEventFilter(this);
            }
            widen(titleWidth(*m_sheet));
            fitScreen();
            m_frameAwaited = true;
            m_placed = false;
            m_userMoved = false;
            m_takenBack.reset();
            m_given.assign(1, m_sheet->pos());
            place();
        } else if (type == QEvent::Resize) {
            // Grown or shrunk, by its content or by the user: about its centre
            // over its window, or where the user put it.
            if (m_userMoved)
                keepCentre(static_cast<QResizeEvent*>(event)->oldSize());
            else
                place();
        } else if (type == QEvent::Move && event->spontaneous()) {
            const auto to = target();
            if (m_frameAwaited && m_sheet->frameGeometry() != m_sheet->geometry()) {
                // Framed: placed again with the frame it has.
                m_frameAwaited = false;
                // Only where its frame moves its place: the move is else a
                // report as any other.
                const bool newPlace = to && std::find(m_given.begin(), m_given.end(), *to) == m_given.end();
                if (newPlace && *to != m_sheet->pos() && !m_userMoved) {
                    moveTo(*to);
                    return QObject::eventFilter(watched, event);
                }
            }
            moved();
        } else if (type == QEvent::Paint && !m_placed) {
            // Drawn where it was placed: the window system showed it there
            // (it need not report a move it was asked for).
            m_placed = true;
        }
    } else if (watched == m_window && (type == QEvent::Move || type == QEvent::Resize)) {
        // The sheet goes with its window, over its centre again.
        m_userMoved = false;
        place();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pixmoor
