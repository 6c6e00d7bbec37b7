#include "app/look/SheetPlacer.hpp"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLayout>
#include <QMessageBox>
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
        m_sheet->move(*to);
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
            m_replacements = 0;
            place();
        } else if (type == QEvent::Resize) {
            // Grown or shrunk, by its content or by the user: about its centre.
            place();
        } else if (m_frameAwaited && type == QEvent::Move && m_sheet->frameGeometry() != m_sheet->geometry()) {
            m_frameAwaited = false;
            place();
        } else if (const auto to = type == QEvent::Move ? target() : std::nullopt;
                   to && *to != m_sheet->pos() && m_replacements < maxReplacements) {
            // The window system may report a place it was given before the
            // sheet had its size (a move and a resize answered out of turn):
            // the sheet goes back over its window's centre, a few times at
            // most, so that a window system that insists is not fought.
            ++m_replacements;
            m_sheet->move(*to);
        }
    } else if (watched == m_window && (type == QEvent::Move || type == QEvent::Resize)) {
        place();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pixmoor
