/*
 * Paints the palette as square cells and turns a click on one into a change of the editor.
 * PaletteGridGeometry holds the cell arithmetic used by painting, hit testing and accessibility,
 * so all three agree on where an entry lies. A press remembers an entry, and a release on the same
 * cell passes it to selectPaletteEntry(), which writes to the model; the model's changed signal
 * then brings the repaint. For assistive tools the cells are created on demand and known by their
 * offset from the first entry, not by the entry number.
 */
#include "app/controls/PaletteIndexGrid.hpp"

#include "editor/EditorModel.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace pixmoor {

// Picks the range of entries and then the layout that follows from its size. In loRes16 with
// offset 2 the grid starts at entry 32 and has 16 cells in 4 columns and 4 rows, each 176 / 4 = 44
// points wide. A palette of 256 gets 16 columns of 11 points.
PaletteGridGeometry PaletteGridGeometry::forMode(TargetMode mode, uint8_t loResOffset)
{
    PaletteGridGeometry geometry;
    if (mode == TargetMode::loRes16) {
        // Capping the offset at 15 puts the last block at 240 to 255, so every entry still fits in
        // uint8_t.
        geometry.first = 16 * std::min<int>(loResOffset, 15);
        geometry.count = 16;
        geometry.columns = 4;
    } else {
        // At least one entry means columns is never zero in the divisions below; at most 256 keeps
        // the entry numbers within uint8_t.
        geometry.count = int(std::clamp<int64_t>(mode.colourCount(), 1, 256));
        geometry.columns = geometry.count >= 256 ? 16 : std::min(geometry.count, 4);
    }
    // Rounds up so that a part-filled last row counts: 10 entries in 4 columns give (10 + 3) / 4 =
    // 3 rows.
    geometry.rows = (geometry.count + geometry.columns - 1) / geometry.columns;
    geometry.cellSide = width / geometry.columns;
    return geometry;
}

std::optional<uint8_t> PaletteGridGeometry::entryAt(QPoint point) const
{
    // Negative coordinates must go before the division, which rounds towards zero: -5 / 44 is 0
    // and would hit the first column. The cellSide test keeps a default-constructed geometry from
    // dividing by zero.
    if (point.x() < 0 || point.y() < 0 || cellSide <= 0)
        return std::nullopt;
    const int column = point.x() / cellSide;
    const int row = point.y() / cellSide;
    if (column >= columns || row >= rows)
        return std::nullopt;
    // Cells are numbered row by row. With 44-point cells, 4 columns and first = 32, the point (50,
    // 100) is column 1, row 2, offset 9, so entry 41.
    const int offset = row * columns + column;
    // Rejects the empty places after the last entry in a part-filled row.
    if (offset >= count)
        return std::nullopt;
    return uint8_t(first + offset);
}

QRect PaletteGridGeometry::cellRect(int entry) const
{
    // The reverse of entryAt(): with the same layout entry 41 has offset 9 and its cell starts at
    // (44, 88). Callers detect an entry that is not shown by the empty rectangle.
    const int offset = entry - first;
    if (offset < 0 || offset >= count)
        return {};
    return { (offset % columns) * cellSide, (offset / columns) * cellSide, cellSide, cellSide };
}

uint8_t currentColourIndex(const EditorModel& editor, ColourTarget target)
{
    switch (target) {
    case ColourTarget::ink: return editor.settings().ink;
    case ColourTarget::paper: return editor.settings().paper;
    case ColourTarget::next: return editor.settings().index;
    case ColourTarget::nextBackground: return editor.backgroundColour();
    }
    return 0;
}

void selectPaletteEntry(EditorModel& editor, uint8_t entry, ColourTarget target)
{
    switch (target) {
    case ColourTarget::ink:
    case ColourTarget::paper: {
        // INK and PAPER share this branch; the settings are copied so that only the targeted field
        // changes when they are written back.
        PaintSettings settings = editor.settings();
        (target == ColourTarget::ink ? settings.ink : settings.paper) = entry;
        editor.setSettings(settings);
        return;
    }
    case ColourTarget::next:
        if (const std::optional<PaletteOperation> pending = editor.pendingPaletteOperation()) {
            // The operation is held in a local copy, so it can be disarmed before it is applied.
            // Anything that reacts to the palette change then already sees no pending operation.
            editor.setPendingPaletteOperation(std::nullopt);
            editor.applyPaletteOperation(*pending, entry);
        } else {
            editor.setForegroundColour(entry);
        }
        return;
    case ColourTarget::nextBackground: editor.setBackgroundColour(entry); return;
    }
}

namespace {

QColor entryColour(const PixelDocument& document, uint8_t entry)
{
    const auto rgb = document.rgb(entry);
    return QColor(rgb[0], rgb[1], rgb[2]);
}

// One cell of the grid as an accessible button, "Colour N", valued "Priority"
// for a priority entry. Registered with the accessibility cache and removed
// with the grid's interface.
class PaletteCellAccessible final : public QAccessibleInterface {
public:
    PaletteCellAccessible(PaletteIndexGrid* grid, int offset)
        : m_grid(grid)
        , m_offset(offset)
    {
    }
    // A registered cell outlives a shrinking palette. After a change from 256 colours to 16, cells
    // with offset 16 and above report themselves invalid, as do all cells once the grid is
    // destroyed and the QPointer is null.
    bool isValid() const override { return m_grid && m_offset < m_grid->geometry().count; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_grid); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override
    {
        if (!m_grid)
            return {};
        // The number is worked out from the current geometry on each query, so a moved range
        // renames the cells without new objects: offset 3 is "Colour 35" when the grid starts at
        // 32.
        const int entry = m_grid->geometry().first + m_offset;
        switch (kind) {
        case QAccessible::Name: return QStringLiteral("Colour %1").arg(entry);
        case QAccessible::Value:
            return m_grid->editor().document().priorityEntries.contains(uint8_t(entry)) ? QStringLiteral("Priority")
                                                                                        : QString();
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override
    {
        if (!m_grid)
            return {};
        const PaletteGridGeometry geometry = m_grid->geometry();
        const QRect cell = geometry.cellRect(geometry.first + m_offset);
        // Cell coordinates become widget coordinates by adding the grid's origin, and then screen
        // coordinates.
        return QRect(m_grid->mapToGlobal(cell.topLeft() + m_grid->gridOrigin()), cell.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (m_grid && !m_grid->isVisible())
            state.invisible = true;
        return state;
    }

private:
    QPointer<PaletteIndexGrid> m_grid;
    int m_offset;
};

// Presents the grid as a table whose cells come into being when first asked for. It keeps only
// their ids; the list is mutable because the const child() extends it.
class PaletteGridAccessible final : public QAccessibleWidget {
public:
    explicit PaletteGridAccessible(PaletteIndexGrid* grid)
        : QAccessibleWidget(grid, QAccessible::Table, QStringLiteral("Palette"))
    {
    }
    ~PaletteGridAccessible() override
    {
        // The cells have no QObject whose destruction would drop them from the cache, so they are
        // deleted here by id.
        for (QAccessible::Id id : m_ids)
            QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override { return grid()->geometry().count; }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Fills the list up to the requested index, so a position in m_ids always equals the
        // cell's offset. Asking for child 5 first creates cells 0 to 5.
        while (int(m_ids.size()) <= index)
            m_ids.push_back(
                QAccessible::registerAccessibleInterface(new PaletteCellAccessible(grid(), int(m_ids.size()))));
        return QAccessible::accessibleInterface(m_ids[size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Finds only cells that child() has already created.
        for (size_t index = 0; index < m_ids.size(); ++index)
            if (QAccessible::accessibleInterface(m_ids[index]) == child)
                return int(index);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const PaletteGridGeometry geometry = grid()->geometry();
        // Undoes the mapping in PaletteCellAccessible::rect(): screen to widget, then minus the
        // grid's origin.
        const QPoint local = grid()->mapFromGlobal(QPoint(x, y)) - grid()->gridOrigin();
        const auto entry = geometry.entryAt(local);
        return entry ? child(*entry - geometry.first) : nullptr;
    }

private:
    PaletteIndexGrid* grid() const { return static_cast<PaletteIndexGrid*>(widget()); }
    mutable std::vector<QAccessible::Id> m_ids;
};

QAccessibleInterface* paletteGridAccessibleFactory(const QString& className, QObject* object)
{
    // Qt offers the class names up the inheritance chain, so the namespace must be part of the
    // match. This test is also what makes the static casts to PaletteIndexGrid valid.
    if (className == QLatin1String("pixmoor::PaletteIndexGrid") && object && object->isWidgetType())
        return new PaletteGridAccessible(static_cast<PaletteIndexGrid*>(object));
    return nullptr;
}

} // namespace

// m_shown is initialised by geometry(), which reads m_editor, so m_editor must stay declared
// before it.
PaletteIndexGrid::PaletteIndexGrid(EditorModel& editor, ColourTarget target, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_target(target)
    , m_shown(geometry())
{
    // A static local runs its initialiser once, so the factory is installed a single time however
    // many grids are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(paletteGridAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setObjectName(QStringLiteral("paletteIndexGrid"));
    setAccessibleName(QStringLiteral("Palette"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&editor, &EditorModel::changed, this, &PaletteIndexGrid::modelChanged);
}

PaletteGridGeometry PaletteIndexGrid::geometry() const
{
    const PixelDocument& document = m_editor.document();
    return PaletteGridGeometry::forMode(document.format.mode, document.loResOffset);
}

QSize PaletteIndexGrid::sizeHint() const
{
    // The extra 2 points leave one on each side, room for the half of the 2-point outline that
    // falls outside an edge cell.
    return geometry().size() + QSize(2, 2);
}

QPoint PaletteIndexGrid::gridOrigin() const
{
    const QSize size = geometry().size();
    return { (width() - size.width()) / 2, (height() - size.height()) / 2 };
}

void PaletteIndexGrid::modelChanged()
{
    const PaletteGridGeometry now = geometry();
    // A new layout or range can change the size hint and the accessible children, so both are
    // announced. Colours and the selection can change without it, hence the unconditional update()
    // below.
    if (now != m_shown) {
        m_shown = now;
        updateGeometry();
        if (QAccessible::isActive()) {
            QAccessibleEvent event(this, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&event);
        }
    }
    update();
}

void PaletteIndexGrid::paintEvent(QPaintEvent*)
{
    const PixelDocument& document = m_editor.document();
    const PaletteGridGeometry geometry = this->geometry();
    QPainter painter(this);
    painter.translate(gridOrigin());
    for (int offset = 0; offset < geometry.count; ++offset) {
        const int entry = geometry.first + offset;
        painter.fillRect(geometry.cellRect(entry), entryColour(document, uint8_t(entry)));
    }
    // The outline is painted last, over every neighbour, so no row covers it.
    const QRect selected = geometry.cellRect(currentColourIndex(m_editor, m_target));
    // The rectangle is empty when the target's index lies outside the shown range, such as index 5
    // in a grid that starts at 32; no outline is drawn then.
    if (!selected.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(selected).adjusted(0, 0, 0, 0));
    }
}

void PaletteIndexGrid::mousePressEvent(QMouseEvent* event)
{
    // Pressing another button, or a place without a cell, clears any earlier press.
    m_pressed = event->button() == Qt::LeftButton ? geometry().entryAt(event->position().toPoint() - gridOrigin())
                                                  : std::nullopt;
    event->accept();
}

void PaletteIndexGrid::mouseReleaseEvent(QMouseEvent* event)
{
    // Taken and cleared on every release, so a press serves one release at most. Releasing another
    // button first therefore cancels the click.
    const std::optional<uint8_t> pressed = std::exchange(m_pressed, std::nullopt);
    if (event->button() != Qt::LeftButton || !pressed)
        return;
    // A click is a press and release on the same cell.
    if (geometry().entryAt(event->position().toPoint() - gridOrigin()) == pressed)
        selectPaletteEntry(m_editor, *pressed, m_target);
    event->accept();
}

} // namespace pixmoor
