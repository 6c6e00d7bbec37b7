#include "app/maps/MapCanvas.hpp"

#include "app/maps/ItemTiles.hpp"

#include "app/maps/MapViewGeometry.hpp"
#include "app/maps/MapViewText.hpp"
#include "app/panels/BackgroundRunner.hpp"
#include "document/PixelDocument.hpp"
#include "formats/project/ProjectPart.hpp"
#include "maps/ValueLayers.hpp"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cstring>
#include <new>
#include <set>

namespace pixmoor {

namespace {


} // namespace

class MapCanvas::Surface final : public QWidget {
public:
    Surface(MapEditorModel& editor, MapCanvas* canvas, std::shared_ptr<BackgroundRunner> runner)
        : QWidget(canvas)
        , m_editor(editor)
        , m_canvas(canvas)
        , m_items(
              this, [this] { update(); }, std::move(runner),
              [this](bool refused) { m_canvas->showThreadRefusal(refused); })
    {
        setObjectName(QStringLiteral("Map canvas"));
        setAccessibleName(QStringLiteral("Map canvas"));
        setAttribute(Qt::WA_OpaquePaintEvent, true);
    }

    std::vector<MapBreach> breaches;
    bool dragging = false;
    size_t drawnAtOnce = itemsDrawnAtOnce;

    const ProjectMap* map() const { return m_editor.artwork().findMap(m_editor.id()); }
    int64_t cell() const { return m_editor.cellSize(); }

    void fit()
    {
        const ProjectMap* current = map();
        const double points = double(cell()) * m_editor.scale();
        const int width = current ? int(std::min<double>(double(current->width) * points, 1e7)) : 0;
        const int height = current ? int(std::min<double>(double(current->height) * points, 1e7)) : 0;
        setFixedSize(width + 2 * inset, height + 2 * inset);
        // The count takes a pass over the whole map: counted again only when
        // the document changed, and not during a drag, whose end counts once.
        const auto changes = m_editor.artwork().changeCount();
        if (!m_counted || (!m_editor.dragStart() && (!changes || changes != m_countedAt))) {
            const int64_t placed = current ? mapview::placedTiles(*current) : 0;
            setAccessibleDescription(QStringLiteral("%1 tiles placed").arg(placed));
            m_counted = true;
            m_countedAt = changes;
        }
        // During a drag the drag's own calls draw what they change.
        if (!dragging)
            update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        dragging = true;
        call(event->position(), &MapEditorModel::dragBegan);
        call(event->position(), &MapEditorModel::dragChanged);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (dragging)
            call(event->position(), &MapEditorModel::dragChanged);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!dragging || event->button() != Qt::LeftButton)
            return;
        dragging = false;
        call(event->position(), &MapEditorModel::dragEnded);
    }

private:
    void call(QPointF position, void (MapEditorModel::*operation)(int64_t, int64_t))
    {
        const auto hit = mapview::canvasHit(position - QPointF(inset, inset), cell(), m_editor.scale());
        m_editor.setPointer(hit.pointer);
        const auto region = m_editor.dragRegion();
        const auto selection = m_editor.selection();
        const std::optional<QRect> painted = paintedCells(hit.column, hit.row);
        (m_editor.*operation)(hit.column, hit.row);
        // A stamp or an eraser that moved no outline changed only the cells
        // under it: only they are drawn again.
        if (painted && operation == &MapEditorModel::dragChanged && region == m_editor.dragRegion()
            && selection == m_editor.selection())
            update(*painted);
        else
            update();
        emit m_canvas->edited();
    }

    // The points of the cells a stamp or an eraser at the cell writes, with
    // a point of margin; none for the other tools and for item layers.
    std::optional<QRect> paintedCells(int64_t column, int64_t row) const
    {
        const auto tool = m_editor.tool();
        if ((tool != MapEditorModel::Tool::stamp && tool != MapEditorModel::Tool::eraser)
            || m_editor.activeItemsLayer())
            return std::nullopt;
        int64_t width = 1, height = 1;
        if (tool == MapEditorModel::Tool::stamp && m_editor.activeTilesLayer()) {
            const TileBrush brush = m_editor.effectiveBrush();
            width = brush.width();
            height = brush.height();
        }
        const double a = double(cell()) * m_editor.scale();
        const QRectF cells(double(column) * a, double(row) * a, double(width) * a, double(height) * a);
        return cells.translated(inset, inset).toAlignedRect().adjusted(-2, -2, 2, 2).intersected(rect());
    }

    MapEditorModel& m_editor;
    MapCanvas* m_canvas;
    // The pictures of the items of large layers.
    ItemTiles m_items;
    bool m_counted = false;
    std::optional<uint64_t> m_countedAt;
    // The shown part of the picture at the screen's scale, kept from paint
    // to paint: a fresh frame each paint would cost its pages every time.
    QImage m_frame;
};

void MapCanvas::Surface::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The surface paints all it covers (WA_OpaquePaintEvent): the ground
    // around the map here, the map's frame below.
    const QRegion asked = event->region();
    const QColor ground = palette().color(QPalette::Window);
    const ProjectMap* current = map();
    if (!current) {
        for (const QRect& part : asked)
            painter.fillRect(part, ground);
        return;
    }
    const double scale = m_editor.scale();
    const int64_t c = cell();
    const double a = double(c) * scale;
    const double width = double(current->width) * a;
    const double height = double(current->height) * a;
    // The part of the map the event asks for, in map points.
    // A paint of the whole surface (a repaint()) still only shows what the
    // scroll area lets through.
    const QRect shown = event->rect().intersected(visibleRegion().boundingRect());
    const QRectF exposed = QRectF(shown).translated(-inset, -inset).intersected(QRectF(0, 0, width, height));
    // The cached picture, scaled without smoothing into a frame of exactly
    // the exposed points: only what is shown of a picture that may hold
    // 8192 × 8192 pixels is touched, and the painter only copies the frame.
    // Premultiplied colours over the black ground are the colours themselves.
    const QRect shownPoints = exposed.isEmpty()
        ? QRect()
        : exposed.toAlignedRect().intersected(QRect(0, 0, int(width), int(height)));
    for (const QRect& part : asked.subtracted(QRegion(shownPoints.translated(inset, inset))))
        painter.fillRect(part, ground);
    painter.translate(inset, inset);
    if (exposed.isEmpty())
        return;
    // Only the cells behind the shown points need drawing as they are now.
    const auto shownCells = [&](int from, int to, int64_t count) {
        const int64_t first = std::clamp<int64_t>(int64_t(std::floor(from / scale)) / c, 0, count - 1);
        const int64_t last = std::clamp<int64_t>(int64_t(std::floor(to / scale)) / c, first, count - 1);
        return std::pair(first, last - first + 1);
    };
    const auto [neededColumn, neededWidth] = shownCells(shownPoints.left(), shownPoints.right(), current->width);
    const auto [neededRow, neededHeight] = shownCells(shownPoints.top(), shownPoints.bottom(), current->height);
    const QImage image = m_editor.renderedImage(MapRegion { neededColumn, neededRow, neededWidth, neededHeight });
    const auto [firstColumn, lastColumn] = mapview::visibleCells(exposed.left(), exposed.width(), a, current->width);
    const auto [firstRow, lastRow] = mapview::visibleCells(exposed.top(), exposed.height(), a, current->height);
    // Grid lines: one device pixel a line at the left and top edge of each
    // cell, and at the map's right and bottom edge.
    const QRgb gridAlpha = 31;
    const QColor line(255, 255, 255, int(gridAlpha));
    if (image.isNull() || image.format() != QImage::Format_RGBA8888_Premultiplied) {
        painter.fillRect(shownPoints, Qt::black);
        const QRect clip = exposed.toAlignedRect();
        painter.setPen(Qt::NoPen);
        for (int64_t i = firstColumn; i <= std::min(lastColumn, current->width); ++i)
            painter.fillRect(QRect(int(std::floor(double(i) * a)), clip.top(), 1, clip.height()), line);
        for (int64_t j = firstRow; j <= std::min(lastRow, current->height); ++j)
            painter.fillRect(QRect(clip.left(), int(std::floor(double(j) * a)), clip.width(), 1), line);
    } else {
        if (m_frame.width() < shownPoints.width() || m_frame.height() < shownPoints.height())
            m_frame = QImage(std::max(m_frame.width(), shownPoints.width()),
                std::max(m_frame.height(), shownPoints.height()), QImage::Format_RGB32);
        // A view of the top-left of the kept frame, of exactly the shown size.
        const int frameWidth = shownPoints.width();
        const int frameHeight = shownPoints.height();
        QImage frame(m_frame.bits(), frameWidth, frameHeight, m_frame.bytesPerLine(), QImage::Format_RGB32);
        // The source pixel of each frame column and row.
        std::vector<int> columns(static_cast<size_t>(frameWidth));
        const int lastX = image.width() - 1;
        const int lastY = image.height() - 1;
        for (int x = 0; x < frameWidth; ++x)
            columns[size_t(x)] = std::clamp(int(std::floor((shownPoints.left() + x) / scale)), 0, lastX);
        // Rows and columns on a grid line, blended with the line's white.
        std::vector<uint8_t> gridColumn(size_t(frameWidth), 0);
        for (int64_t i = firstColumn; i <= std::min(lastColumn, current->width); ++i)
            if (const int x = int(std::floor(double(i) * a)) - shownPoints.left(); x >= 0 && x < frameWidth)
                gridColumn[size_t(x)] = 1;
        std::vector<uint8_t> gridRow(size_t(frameHeight), 0);
        for (int64_t j = firstRow; j <= std::min(lastRow, current->height); ++j)
            if (const int y = int(std::floor(double(j) * a)) - shownPoints.top(); y >= 0 && y < frameHeight)
                gridRow[size_t(y)] = 1;
        // A channel under the line: the line's white over it, as the painter
        // blends a premultiplied colour (rounded the same way).
        const auto blend = [](uint32_t channel) {
            const uint32_t t = (255 - channel) * gridAlpha + 128;
            return channel + ((t + (t >> 8)) >> 8);
        };
        const auto lined = [&](QRgb pixel) {
            return 0xFF000000u | blend(qRed(pixel)) << 16 | blend(qGreen(pixel)) << 8 | blend(qBlue(pixel));
        };
        int madeRow = -1;
        const QRgb* made = nullptr;
        for (int y = 0; y < frameHeight; ++y) {
            auto* out = reinterpret_cast<QRgb*>(frame.scanLine(y));
            const int sourceRow = std::clamp(int(std::floor((shownPoints.top() + y) / scale)), 0, lastY);
            if (sourceRow == madeRow && made) {
                // The same picture row as the row made last: copied.
                std::memcpy(out, made, size_t(frameWidth) * 4);
            } else {
                const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(sourceRow));
                int x = 0;
                while (x < frameWidth) {
                    // A run of frame columns showing one picture pixel.
                    const int source = columns[size_t(x)];
                    const uint32_t pixel = row[source];
                    const auto* bytes = reinterpret_cast<const uchar*>(&pixel);
                    const QRgb colour = 0xFF000000u | uint32_t(bytes[0]) << 16 | uint32_t(bytes[1]) << 8 | bytes[2];
                    do
                        out[x++] = colour;
                    while (x < frameWidth && columns[size_t(x)] == source);
                }
                for (int column = 0; column < frameWidth; ++column)
                    if (gridColumn[size_t(column)])
                        out[column] = lined(out[column]);
                madeRow = sourceRow;
                made = out;
            }
            if (gridRow[size_t(y)]) {
                // The line's row: made apart, and not kept for the rows below.
                for (int column = 0; column < frameWidth; ++column)
                    out[column] = lined(out[column]);
                madeRow = -1;
            }
        }
        // Opaque: copied, not blended.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(shownPoints.topLeft(), frame);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The lines at the map's right and bottom edges lie just outside it.
        painter.setPen(Qt::NoPen);
        const int right = int(std::floor(double(current->width) * a));
        const int bottom = int(std::floor(double(current->height) * a));
        if (lastColumn >= current->width && right >= shownPoints.right() + 1)
            painter.fillRect(QRect(right, shownPoints.top(), 1, shownPoints.height()), line);
        if (lastRow >= current->height && bottom >= shownPoints.bottom() + 1)
            painter.fillRect(QRect(shownPoints.left(), bottom, shownPoints.width(), 1), line);
    }

    const int64_t active = m_editor.activeLayer();
    const auto tiles = m_editor.tilePart();
    const std::vector<TileProperty> properties = tiles ? tiles->properties : std::vector<TileProperty> {};

    // Values.
    for (size_t index = 0; index < current->layers.size(); ++index) {
        const MapLayer& layer = current->layers[index];
        if (layer.kind != MapLayer::Kind::values || !layer.visible)
            continue;
        const double strength = int64_t(index) == active ? 1.0 : 0.5;
        QPainterPath marks;
        for (int64_t row = firstRow; row < lastRow; ++row)
            for (int64_t column = firstColumn; column < lastColumn; ++column) {
                const auto resolved = value(*current, int64_t(index), column, row, properties);
                const QRectF rect(double(column) * a, double(row) * a, a, a);
                if (resolved.value != 0) {
                    QColor colour = mapview::mapValueColours(resolved.value);
                    colour.setAlphaF(float(0.45 * strength));
                    painter.fillRect(rect, colour);
                }
                if (resolved.painted) {
                    marks.moveTo(rect.topLeft());
                    marks.lineTo(rect.left() + a / 3, rect.top());
                    marks.lineTo(rect.left(), rect.top() + a / 3);
                    marks.closeSubpath();
                }
            }
        painter.fillPath(marks, QColor::fromRgbF(1, 1, 1, float(0.85 * strength)));
    }

    // Items, cut at the map's edges. Layers of few items in all are drawn
    // here; larger ones from pictures drawn in the background.
    {
        std::vector<size_t> itemLayers;
        size_t itemCount = 0;
        for (size_t index = 0; index < current->layers.size(); ++index) {
            const MapLayer& layer = current->layers[index];
            if ((layer.kind == MapLayer::Kind::objects || layer.kind == MapLayer::Kind::sprites) && layer.visible
                && layer.items && !layer.items->empty()) {
                itemLayers.push_back(index);
                itemCount += layer.items->size();
            }
        }
        painter.save();
        painter.setClipRect(QRectF(0, 0, width, height));
        if (itemCount <= drawnAtOnce) {
            for (size_t index : itemLayers)
                drawItems(painter, m_editor, *current, index, *current->layers[index].items, exposed);
        } else {
            std::vector<ItemTiles::Layer> layers;
            layers.reserve(itemLayers.size());
            const auto selected = m_editor.selectedItem();
            for (size_t index : itemLayers) {
                const bool isActive = int64_t(index) == active;
                auto part = m_editor.part(int64_t(index));
                layers.push_back(ItemTiles::Layer { *current->layers[index].items,
                    ItemLayerLook { scale, m_editor.itemHitSize(int64_t(index)),
                        isActive || current->layers.size() == 1,
                        isActive && selected && *selected >= 0 ? std::optional(size_t(*selected)) : std::nullopt },
                    part ? std::optional(std::move(part->document)) : std::nullopt });
            }
            m_items.paint(painter, exposed, std::move(layers), current->width * c, current->height * c);
        }
        painter.restore();
    }

    // Breaches, cut at the map's edges as the items are.
    {
        painter.save();
        painter.setClipRect(QRectF(0, 0, width, height));
        QPainterPath outlines;
        // Distinct cells (whatever their layer) and distinct items.
        std::set<std::pair<int64_t, int64_t>> cells;
        std::set<std::pair<int64_t, int64_t>> items;
        for (const MapBreach& breach : breaches) {
            for (const MapCell& spot : breach.cells)
                if (spot.column >= firstColumn - 1 && spot.column <= lastColumn && spot.row >= firstRow - 1
                    && spot.row <= lastRow)
                    cells.emplace(spot.column, spot.row);
            for (const MapItemReference& reference : breach.items)
                items.emplace(reference.layer, reference.index);
        }
        for (const auto& [column, row] : cells)
            outlines.addRect(QRectF(double(column) * a, double(row) * a, a, a));
        for (const auto& [layerIndex, itemIndex] : items) {
            const MapItemReference reference { layerIndex, itemIndex };
            if (reference.layer < 0 || reference.layer >= int64_t(current->layers.size()))
                continue;
            const auto& list = current->layers[size_t(reference.layer)].items;
            if (!list || reference.index < 0 || reference.index >= int64_t(list->size()))
                continue;
            const MapItem& placed = (*list)[size_t(reference.index)];
            const double t = double(m_editor.itemHitSize(reference.layer)) * scale;
            outlines.addRect(QRectF(double(placed.x) * scale, double(placed.y) * scale, t, t));
        }
        painter.strokePath(outlines, QPen(Qt::red, 2));
        painter.restore();
    }

    // Screen frame.
    if (m_editor.showScreenFrame()) {
        QList<QRectF> frame;
        const auto lines = mapview::screenFrameLines(current->width, current->height, current->tilemapColumns);
        for (int64_t column : lines.columns)
            if (column >= firstColumn - 1 && column <= lastColumn + 1)
                frame.append(QRectF(double(column) * a - 1, exposed.top(), 2, exposed.height()));
        for (int64_t row : lines.rows)
            if (row >= firstRow - 1 && row <= lastRow + 1)
                frame.append(QRectF(exposed.left(), double(row) * a - 1, exposed.width(), 2));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 1, 1, 0.7f));
        painter.drawRects(frame);
    }

    // Selection, then the drag rectangle over it.
    QPen dashed(Qt::white, 2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dashed.setDashPattern({ 3, 2 }); // 6 on, 4 off at width 2
    dashed.setMiterLimit(10);
    painter.setBrush(Qt::NoBrush);
    for (const auto& [region, colour] :
        { std::pair(m_editor.selection(), QColor(Qt::white)), std::pair(m_editor.dragRegion(), QColor(Qt::yellow)) }) {
        if (!region)
            continue;
        dashed.setColor(colour);
        painter.setPen(dashed);
        painter.drawRect(QRectF(double(region->column) * a, double(region->row) * a, double(region->width) * a,
            double(region->height) * a));
    }
}

void MapCanvas::drawItems(QPainter& painter, MapEditorModel& editor, const ProjectMap& map, size_t layer,
    const MapItemList& items, const QRectF& exposed, const std::vector<uint32_t>* drawn)
{
    const int64_t active = editor.activeLayer();
    const auto selected = editor.selectedItem();
    const auto part = editor.part(int64_t(layer));
    const bool isActive = int64_t(layer) == active;
    paintItems(painter, items, drawn, exposed,
        ItemLayerLook { editor.scale(), editor.itemHitSize(int64_t(layer)), isActive || map.layers.size() == 1,
            isActive && selected && *selected >= 0 ? std::optional(size_t(*selected)) : std::nullopt },
        [&](int64_t graphic) { return part ? editor.tileImage(graphic, *part) : QImage(); });
}

MapCanvas::MapCanvas(MapEditorModel& editor, QWidget* parent, std::shared_ptr<BackgroundRunner> runner)
    : QScrollArea(parent)
    , m_editor(editor)
    , m_runner(runner ? std::move(runner) : std::make_shared<ThreadRunner>())
{
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    m_retry->setInterval(1000);
    m_surface = new Surface(editor, this, m_runner);
    connect(m_retry, &QTimer::timeout, m_surface, [surface = m_surface] { surface->update(); });
    m_notice = new QLabel(viewport());
    m_notice->setObjectName(QStringLiteral("Map items notice"));
    m_notice->setStyleSheet(QStringLiteral("QLabel { background: rgba(0, 0, 0, 191); color: white; padding: 4px; }"));
    m_notice->hide();
    setObjectName(QStringLiteral("Map canvas scroll"));
    setWidget(m_surface);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFrameShape(QFrame::NoFrame);
    m_surface->fit();
}

MapCanvas::~MapCanvas()
{
    // The jobs are stopped and joined before the surface they deliver to goes.
    m_runner.reset();
}

void MapCanvas::setBreaches(std::vector<MapBreach> breaches)
{
    m_surface->breaches = std::move(breaches);
    m_surface->update();
}

void MapCanvas::showThreadRefusal(bool refused)
{
    if (refused) {
        placeNotice();
        m_notice->raise();
        // Tried again a second later, whatever else paints meanwhile: one
        // try pending at a time, however many paints are refused before it.
        if (!m_retry->isActive())
            m_retry->start();
    } else {
        m_retry->stop();
    }
    m_notice->setVisible(refused);
}

void MapCanvas::placeNotice()
{
    // The line takes the viewport's width at most, its text elided.
    const QString text = QStringLiteral("Items not shown: the system refused a new thread to draw them.");
    const int room = std::max(0, viewport()->width() - 8);
    m_notice->setText(m_notice->fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, room - 8)));
    m_notice->setToolTip(text);
    m_notice->setMaximumWidth(room);
    m_notice->adjustSize();
    m_notice->move(4, 4);
}

void MapCanvas::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    placeNotice();
}

void MapCanvas::refresh()
{
    m_surface->fit();
}

void MapCanvas::setItemsDrawnAtOnce(size_t count)
{
    m_surface->drawnAtOnce = count;
    m_surface->update();
}

QWidget* MapCanvas::surface() const
{
    return m_surface;
}

bool MapCanvas::dragging() const
{
    return m_surface->dragging;
}

} // namespace pixmoor
