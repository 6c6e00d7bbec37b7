/*
 * Draws small line icons in code and hands them out by name. A name is looked up in a table of
 * drawing functions, and the function found is run four times, for two icon modes at two pixel
 * densities. Each run gets a fresh painter with its pen set, so a drawing may change pen or brush
 * without putting them back. Symbols that come in pairs share a helper with a flag. A new symbol
 * needs only a table entry that stays within the grid.
 */
#include "app/maps/MapSymbols.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <map>
#include <utility>

namespace pixmoor {

namespace {

// Each picture draws on a 20 × 20 grid with the pen and brush set up.
using Drawing = std::function<void(QPainter&)>;

void magnifier(QPainter& p, bool plus)
{
    // The lens has its centre at (8, 8) and a radius of 5, so the handle, starting 3.5 right of it
    // and 3.5 below, begins on the rim (5 × cos 45° is about 3.54).
    p.drawEllipse(QRectF(3, 3, 10, 10));
    p.drawLine(QPointF(11.5, 11.5), QPointF(17, 17));
    p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
    if (plus)
        p.drawLine(QPointF(8, 5.5), QPointF(8, 10.5));
}

void padlock(QPainter& p, bool open)
{
    p.drawRoundedRect(QRectF(4, 9, 12, 8), 1.5, 1.5);
    QPainterPath shackle;
    const double right = open ? 19 : 13;
    shackle.moveTo(7, 9);
    shackle.lineTo(7, 6);
    // The arc is 6 wide in both forms: 13 - 7 - 0 closed, 19 - 7 - 6 open. It sweeps clockwise
    // from the left end over the top to (13, 6), and only the closed form goes on down to the
    // body.
    shackle.arcTo(QRectF(7, 2, right - 7 - (open ? 6 : 0), 8), 180, -180);
    if (!open)
        shackle.lineTo(13, 9);
    p.drawPath(shackle);
}

void eye(QPainter& p, bool slash)
{
    QPainterPath outline;
    outline.moveTo(2, 10);
    // A quadratic curve goes only halfway to its control point here: from y = 10 towards 2 the
    // upper lid peaks at 6, and the lower one at 14, which leaves room for the pupil.
    outline.quadTo(10, 2, 18, 10);
    outline.quadTo(10, 18, 2, 10);
    p.drawPath(outline);
    p.drawEllipse(QRectF(7.5, 7.5, 5, 5));
    if (slash)
        p.drawLine(QPointF(3, 17), QPointF(17, 3));
}

// The two directions mirror each other about x = 10, so x in one is 20 - x in the other: the tail
// at 16 and 4, the tip at 6 and 14. Change both together.
void arrow(QPainter& p, bool back)
{
    QPainterPath path;
    if (back) {
        path.moveTo(16, 16);
        path.lineTo(16, 10);
        path.arcTo(QRectF(6, 5, 10, 10), 0, 180);
        path.lineTo(6, 11);
        p.drawPath(path);
        p.drawLine(QPointF(6, 11), QPointF(3, 7.5));
        p.drawLine(QPointF(6, 11), QPointF(9, 7.5));
    } else {
        path.moveTo(4, 16);
        path.lineTo(4, 10);
        path.arcTo(QRectF(4, 5, 10, 10), 180, -180);
        path.lineTo(14, 11);
        p.drawPath(path);
        p.drawLine(QPointF(14, 11), QPointF(11, 7.5));
        p.drawLine(QPointF(14, 11), QPointF(17, 7.5));
    }
}

const std::map<QString, Drawing>& drawings()
{
    // Built on the first call and kept until the program ends, so mapSymbol() can compare an
    // iterator from one call with the end() from another.
    static const std::map<QString, Drawing> all {
        { "square.on.square",
            [](QPainter& p) {
                p.drawRect(QRectF(3, 3, 10, 10));
                p.drawRect(QRectF(7, 7, 10, 10));
            } },
        { "rectangle", [](QPainter& p) { p.drawRect(QRectF(2.5, 5, 15, 10)); } },
        { "rectangle.dashed",
            [](QPainter& p) {
                QPen pen = p.pen();
                pen.setStyle(Qt::DashLine);
                p.setPen(pen);
                p.drawRect(QRectF(2.5, 5, 15, 10));
            } },
        { "drop.fill",
            [](QPainter& p) {
                QPainterPath drop;
                drop.moveTo(10, 2);
                drop.quadTo(16, 10, 15, 13);
                // From (15, 13), where the first curve stops, the arc sweeps clockwise under the
                // bottom to (5, 13).
                drop.arcTo(QRectF(5, 8, 10, 10), 0, -180);
                drop.quadTo(4, 10, 10, 2);
                // The fill takes the pen's colour, so that it dims with the outline in the
                // disabled picture.
                p.setBrush(p.pen().color());
                p.drawPath(drop);
            } },
        { "eraser",
            [](QPainter& p) {
                QPainterPath body;
                body.moveTo(3, 12);
                body.lineTo(11, 4);
                body.lineTo(17, 10);
                body.lineTo(10, 17);
                body.lineTo(7, 17);
                body.closeSubpath();
                p.drawPath(body);
                p.drawLine(QPointF(6, 9), QPointF(12, 15));
            } },
        { "eyedropper",
            [](QPainter& p) {
                p.drawLine(QPointF(3, 17), QPointF(12, 8));
                p.drawEllipse(QRectF(11, 3, 6, 6));
                p.drawLine(QPointF(9.5, 6.5), QPointF(13.5, 10.5));
            } },
        { "arrow.uturn.backward", [](QPainter& p) { arrow(p, true); } },
        { "arrow.uturn.forward", [](QPainter& p) { arrow(p, false); } },
        { "plus.magnifyingglass", [](QPainter& p) { magnifier(p, true); } },
        { "minus.magnifyingglass", [](QPainter& p) { magnifier(p, false); } },
        { "rotate.right",
            [](QPainter& p) {
                QPainterPath path;
                // arcTo() draws a line from the current point to the arc's start, so the path must
                // move there first, or a stray line would run in from the origin.
                path.arcMoveTo(QRectF(4, 4, 12, 12), 120);
                path.arcTo(QRectF(4, 4, 12, 12), 120, -270);
                p.drawPath(path);
                p.drawLine(QPointF(16, 4), QPointF(16, 8.5));
                p.drawLine(QPointF(16, 8.5), QPointF(11.5, 8.5));
            } },
        { "square.and.arrow.up",
            [](QPainter& p) {
                p.drawPolyline(QPolygonF(
                    { QPointF(7, 8), QPointF(4, 8), QPointF(4, 18), QPointF(16, 18), QPointF(16, 8), QPointF(13, 8) }));
                p.drawLine(QPointF(10, 2), QPointF(10, 13));
                p.drawLine(QPointF(10, 2), QPointF(7, 5));
                p.drawLine(QPointF(10, 2), QPointF(13, 5));
            } },
        { "eye", [](QPainter& p) { eye(p, false); } },
        { "eye.slash", [](QPainter& p) { eye(p, true); } },
        { "lock", [](QPainter& p) { padlock(p, false); } },
        { "lock.open", [](QPainter& p) { padlock(p, true); } },
        { "square.grid.3x3",
            [](QPainter& p) {
                p.drawRect(QRectF(3, 3, 14, 14));
                // Thirds of the 14-wide square: 3 + 14 / 3 is about 7.67, and 3 + 28 / 3 about
                // 12.33.
                for (double at : { 7.67, 12.33 }) {
                    p.drawLine(QPointF(at, 3), QPointF(at, 17));
                    p.drawLine(QPointF(3, at), QPointF(17, at));
                }
            } },
        { "number.square",
            [](QPainter& p) {
                p.drawRoundedRect(QRectF(3, 3, 14, 14), 2, 2);
                p.drawLine(QPointF(8, 6), QPointF(7, 14));
                p.drawLine(QPointF(13, 6), QPointF(12, 14));
                p.drawLine(QPointF(6, 8.5), QPointF(14.5, 8.5));
                p.drawLine(QPointF(5.5, 11.5), QPointF(14, 11.5));
            } },
        { "cube",
            [](QPainter& p) {
                p.drawPolygon(QPolygonF({ QPointF(10, 2), QPointF(17, 6), QPointF(17, 14), QPointF(10, 18),
                    QPointF(3, 14), QPointF(3, 6) }));
                p.drawPolyline(QPolygonF({ QPointF(3, 6), QPointF(10, 10), QPointF(17, 6) }));
                p.drawLine(QPointF(10, 10), QPointF(10, 18));
            } },
        { "figure.run",
            [](QPainter& p) {
                p.drawEllipse(QRectF(10, 1.5, 4, 4));
                p.drawPolyline(QPolygonF({ QPointF(5, 9), QPointF(9, 7), QPointF(13, 8), QPointF(15, 11) }));
                p.drawPolyline(QPolygonF({ QPointF(11, 7.5), QPointF(9, 13), QPointF(12, 15), QPointF(12, 19) }));
                p.drawPolyline(QPolygonF({ QPointF(9, 13), QPointF(6, 16), QPointF(3, 16) }));
            } },
        { "plus",
            [](QPainter& p) {
                p.drawLine(QPointF(10, 4), QPointF(10, 16));
                p.drawLine(QPointF(4, 10), QPointF(16, 10));
            } },
        { "exclamationmark.triangle.fill",
            [](QPainter& p) {
                p.setBrush(p.pen().color());
                p.drawPolygon(QPolygonF({ QPointF(10, 2), QPointF(18.5, 17), QPointF(1.5, 17) }));
                // This pen comes after the triangle, which needs the old one for its outline and
                // fill. The red is fixed, so the mark is not dimmed in the disabled picture; the
                // round cap makes drawPoint() a dot 2 units across.
                p.setPen(QPen(QColor(200, 40, 30), 2, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(10, 7), QPointF(10, 11.5));
                p.drawPoint(QPointF(10, 14.5));
            } },
    };
    return all;
}

} // namespace

QIcon mapSymbol(const QString& name, QColor colour)
{
    const auto found = drawings().find(name);
    if (found == drawings().end())
        return {};
    // A disabled button shows its symbol dimmed, as the editor's own symbols
    // do: the style's own disabled form of a light line on a dark tile is no dimmer.
    QColor dimmed = colour;
    dimmed.setAlphaF(0.35f);
    QIcon icon;
    for (const auto& [mode, pen] : { std::pair { QIcon::Normal, colour }, std::pair { QIcon::Disabled, dimmed } }) {
        for (const int scale : { 1, 2 }) {
            // The pixmap is 20 or 40 pixels wide, but the device pixel ratio keeps the painter's
            // coordinates at 20 × 20, so one drawing serves both. The ratio must be set before the
            // painter opens.
            QPixmap pixmap(20 * scale, 20 * scale);
            pixmap.setDevicePixelRatio(scale);
            // A new pixmap's contents are undefined until it is filled.
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(pen, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            found->second(painter);
            // The painter has to let go of the pixmap before the icon takes its copy.
            painter.end();
            icon.addPixmap(pixmap, mode);
        }
    }
    return icon;
}

} // namespace pixmoor
