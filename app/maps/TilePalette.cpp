/*
 * Shows a part's picture as a grid of patterns and turns a drag or a click on a metatile into the
 * editor's brush. setPart passes the part to the grid, which works out its geometry and size, and
 * then rebuilds the metatile buttons. Mouse events on the grid keep a rectangle in cells, and
 * letting go of the button converts it to pattern numbers for the model. The brush label is not
 * tied to the model by a signal, so refresh must be called after a brush change made elsewhere.
 */
#include "app/maps/TilePalette.hpp"

#include "app/controls/PanelParts.hpp"
#include "app/look/ElidedText.hpp"
#include "app/maps/MapViewText.hpp"
#include "editor/MapEditorModel.hpp"
#include "editor/MapImages.hpp"
#include "maps/Metatile.hpp"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace pixmoor {

namespace {

// The room of a metatile's title on its button in the palette column, in pixels.
constexpr int metatileTextRoom = 200;

} // namespace

// Draws the picture and follows the drag. m_start holds a value only while a drag is under way,
// and dragRect, counted in cells, is set and cleared along with it.
class TilePalette::Grid final : public QWidget {
public:
    Grid(TilePalette* palette)
        : QWidget(palette)
        , m_palette(palette)
    {
        setObjectName(QStringLiteral("Tile palette"));
        setAccessibleName(QStringLiteral("Tile palette"));
    }

    void setPart(const ProjectPart& part)
    {
        geometry = mapview::paletteGeometry(part.document);
        picture = documentImage(part.document);
        // The size follows from the geometry set just above: 8 columns of 24 points make 192.
        // Painting stretches the picture to this size.
        setFixedSize(int(geometry.cellPoints * geometry.columns), int(geometry.cellPoints * geometry.rows));
        update();
    }

    mapview::PaletteGeometry geometry;
    QImage picture;
    std::optional<mapview::PaletteRect> dragRect;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (!picture.isNull())
            painter.drawImage(rect(), picture);
        const double size = double(geometry.cellPoints);
        QPainterPath grid;
        for (int64_t i = 0; i <= geometry.columns; ++i)
            grid.addRect(QRectF(double(i) * size, 0, 0.5, size * double(geometry.rows)));
        for (int64_t j = 0; j <= geometry.rows; ++j)
            grid.addRect(QRectF(0, double(j) * size, size * double(geometry.columns), 0.5));
        // The lines are gathered in one path and filled at an alpha of 51 out of 255, a fifth, so
        // that the picture shows through.
        painter.fillPath(grid, QColor(255, 255, 255, 51));
        if (dragRect) {
            painter.setPen(QPen(Qt::yellow, 2));
            // Cells become points here: column 2 and width 4 at 24 points a cell start at 48 and
            // span 96.
            painter.drawRect(QRectF(double(dragRect->column) * size, double(dragRect->row) * size,
                double(dragRect->width) * size, double(dragRect->height) * size));
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // An empty palette must be refused here, because paletteRect clamps to cell 0 and would
        // report a 1 × 1 rectangle even with no cells. As m_start stays unset, the move and the
        // release then do nothing either.
        if (event->button() != Qt::LeftButton || geometry.columns < 1 || geometry.rows < 1)
            return;
        m_start = event->position();
        dragRect = mapview::paletteRect(geometry, *m_start, event->position());
        update();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_start)
            return;
        // Qt goes on sending moves to the pressed widget when the pointer leaves it; the clamping
        // in paletteRect keeps the rectangle on the picture.
        dragRect = mapview::paletteRect(geometry, *m_start, event->position());
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Letting go of another button does not end the drag.
        if (!m_start || event->button() != Qt::LeftButton)
            return;
        // Worked out before m_start is cleared, since it needs the starting point.
        const auto chosen = mapview::paletteRect(geometry, *m_start, event->position());
        m_start.reset();
        dragRect.reset();
        update();
        const auto numbers = mapview::patternNumbers(chosen, geometry.columns);
        m_palette->m_editor.setBrush(numbers, chosen.width, chosen.height);
        m_palette->refresh();
    }

private:
    // Kept separately because the layout moves the grid under the content widget, so that
    // parentWidget() is not the palette.
    TilePalette* m_palette;
    std::optional<QPointF> m_start;
};

// The editor is kept as a reference and must outlive the palette; its brush is read before the
// constructor ends.
TilePalette::TilePalette(MapEditorModel& editor, QWidget* parent)
    : QScrollArea(parent)
    , m_editor(editor)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    m_title = new QLabel;
    QFont headline = m_title->font();
    headline.setBold(true);
    m_title->setFont(headline);
    m_grid = new Grid(this);
    m_metatilesTitle = new QLabel(QStringLiteral("Metatiles"));
    m_metatilesTitle->setFont(headline);
    m_metatiles = new QVBoxLayout;
    m_metatiles->setSpacing(4);
    m_brush = new QLabel;
    m_brush->setObjectName(QStringLiteral("Map brush"));
    m_brush->setFont(panel::captionFont(m_brush->font()));
    m_brush->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_title);
    column->addWidget(m_grid);
    column->addWidget(m_metatilesTitle);
    column->addLayout(m_metatiles);
    column->addWidget(m_brush);
    column->addStretch(1);
    // The scroll area takes ownership of the content, and with it of the widgets in its layout.
    setWidget(content);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_metatilesTitle->hide();
    refresh();
}

void TilePalette::setPart(const ProjectPart& part)
{
    // The stored copy is compared by value, so repeated calls with an unchanged part leave the
    // picture and the buttons alone.
    if (m_part && *m_part == part)
        return;
    // Stored before the rebuild, which reads the metatiles from m_part.
    m_part = part;
    m_title->setText(mapview::paletteTitle(part.document));
    m_grid->setPart(part);
    rebuildMetatiles();
}

void TilePalette::rebuildMetatiles()
{
    // takeAt hands over the layout item but does not delete its button. The button goes first, as
    // it is reached through the item.
    while (QLayoutItem* item = m_metatiles->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool any = m_part && !m_part->metatiles.empty();
    m_metatilesTitle->setVisible(any);
    if (!any)
        return;
    for (const Metatile& metatile : m_part->metatiles) {
        auto* button = new QPushButton;
        // The palette's column is of fixed width: a long name shows what fits.
        const QString title = mapview::metatileTitle(metatile);
        const QString shown = elided::text(button->fontMetrics(), title, metatileTextRoom);
        button->setText(shown);
        button->setToolTip(elided::cutToolTip(title, shown));
        button->setObjectName(QStringLiteral("Metatile ") + QString::fromStdString(metatile.name));
        // Made once per button and captured by value, so a click needs nothing from the metatile,
        // which goes when m_part is replaced. If no brush could be made, a click leaves the
        // model's brush as it is.
        const auto brush = TileBrush::make(metatile.width, metatile.height, metatile.entries);
        connect(button, &QPushButton::clicked, this, [this, brush] {
            if (brush)
                m_editor.useBrush(*brush);
            refresh();
        });
        m_metatiles->addWidget(button);
    }
}

void TilePalette::refresh()
{
    m_brush->setText(mapview::brushLabel(m_editor.brush()));
}

QWidget* TilePalette::grid() const
{
    return m_grid;
}

const std::optional<mapview::PaletteRect>& TilePalette::dragRect() const
{
    // Refers to the grid's own field, so the caller sees it change: it has a value from the press
    // until the release, and none otherwise.
    return m_grid->dragRect;
}

} // namespace pixmoor
