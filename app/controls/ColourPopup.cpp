/*
 * Builds and refreshes the content of a popup for one colour target. The constructor lays out the
 * parts once, choosing them by the target and the document's mode, and parts that mirror the model
 * leave a refresh closure in m_syncs. User input goes straight to the model or the view; the
 * model's changed signal, and some handlers directly, then call sync(), which runs the closures in
 * the order they were added. Those closures share m_cells, the list of colour buttons, and read
 * the model afresh each time. Hiding or destroying the popup commits a palette edit still in
 * progress.
 */
#include "app/controls/ColourPopup.hpp"

#include "app/controls/ColourRampsEditor.hpp"
#include "app/controls/ColourSliders.hpp"
#include "app/controls/PaletteIndexGrid.hpp"
#include "app/controls/PaletteOperationBar.hpp"
#include "app/controls/PanelParts.hpp"
#include "app/controls/SegmentedControl.hpp"
#include "app/controls/Stepper.hpp"
#include "editor/EditorModel.hpp"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace pixmoor {

namespace {

// The three-argument QColor constructor sets alpha to 255, so a cell covers what lies behind it.
QColor opaque(std::array<uint8_t, 3> rgb)
{
    return QColor(rgb[0], rgb[1], rgb[2]);
}

// Scales by point size, so the font passed in must have one: pointSizeF() is -1 for a font sized
// in pixels.
QFont scaled(QFont font, double factor, bool bold = false)
{
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

// Captions that are not bold wrap by default; a caller that needs a single line has to switch
// wrapping off again afterwards.
QLabel* captionLabel(const QString& text, QWidget* parent, bool bold = false, bool secondary = false)
{
    auto* label = new QLabel(text, parent);
    QFont font = panel::captionFont(label->font());
    font.setBold(bold);
    label->setFont(font);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(!bold);
    return label;
}

} // namespace

// The name doubles as the accessible name because the cell itself paints a colour and at most a
// number, which tells a screen reader nothing.
ColourCell::ColourCell(const QString& name, int height, QWidget* parent)
    : QAbstractButton(parent)
    , m_height(height)
{
    setObjectName(name);
    setAccessibleName(name);
    setMinimumWidth(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(height);
    setCursor(Qt::PointingHandCursor);
}

void ColourCell::setCell(QColor colour, bool selected, const QString& number)
{
    // sync() calls this for each cell on every model change, so an unchanged cell returns early
    // and is not repainted.
    if (colour == m_colour && selected == m_selected && number == m_number)
        return;
    m_colour = colour;
    m_selected = selected;
    m_number = number;
    update();
}

QSize ColourCell::sizeHint() const
{
    return { 48, m_height };
}

void ColourCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double stroke = m_selected ? 3 : 1;
    // A pen is centred on its path, so the shape is inset by half the stroke to keep the border
    // inside the widget. The selected stroke of 3 gives an inset of 1.5 on each side; the plain
    // one gives 0.5.
    const QRectF shape = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QPainterPath path;
    path.addRoundedRect(shape, 4, 4);
    painter.fillPath(path, m_colour);
    QColor grey = palette().color(QPalette::Mid);
    grey.setAlphaF(0.4f);
    painter.strokePath(path, QPen(m_selected ? QColor(Qt::white) : grey, stroke));
    if (!m_number.isEmpty()) {
        painter.setFont(scaled(font(), 0.75));
        painter.setPen(Qt::black);
        // The number is drawn twice, black one pixel down and to the right and then white on top,
        // so that it stays readable on light and dark colours alike.
        painter.drawText(rect().translated(1, 1), Qt::AlignCenter, m_number);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, m_number);
    }
}

// build() has to come first because sync() runs the closures it registers. The last call fills in
// the texts, selections and check marks that build() leaves blank.
ColourPopup::ColourPopup(EditorModel& editor, EditorViewState& view, ColourTarget target, QWidget* parent)
    : QWidget(parent)
    , m_editor(&editor)
    , m_view(view)
    , m_target(target)
{
    setObjectName(QStringLiteral("colourPopup"));
    build();
    connect(&editor, &EditorModel::changed, this, &ColourPopup::sync);
    sync();
}

// The live edit is committed first, while the popup is still whole. The explicit disconnect is
// needed because QWidget's destructor deletes the children only after this body has finished.
ColourPopup::~ColourPopup()
{
    commitLiveEdit();
    // The parts go one by one after this; changes they cause on the way
    // (the operation bar clearing its pending operation) must not reach
    // the parts already gone.
    m_syncs.clear();
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
}

// The width of the body without the scroll bar, whose own width build() adds on top.
int ColourPopup::widthFor(ColourTarget target)
{
    return target == ColourTarget::ink || target == ColourTarget::paper ? 320 : 420;
}

void ColourPopup::commitLiveEdit()
{
    if (m_editor)
        m_editor->commitPaletteEdit();
}

void ColourPopup::hideEvent(QHideEvent* event)
{
    // Hiding does not have to destroy the popup, so the edit is committed here as well as in the
    // destructor.
    commitLiveEdit();
    // A palette operation armed in this popup does not outlive it.
    if (m_editor && m_target == ColourTarget::next)
        m_editor->setPendingPaletteOperation(std::nullopt);
    QWidget::hideEvent(event);
}

// The set of parts is fixed here for the popup's lifetime; later model changes refresh the parts
// but do not add or remove them.
void ColourPopup::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* bodyWidget = new QWidget(scroll);
    bodyWidget->setObjectName(QStringLiteral("colourPopupBody"));
    bodyWidget->setFixedWidth(widthFor(m_target));
    auto* body = new QVBoxLayout(bodyWidget);
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(16);

    QPushButton* done = nullptr;
    // The header hands its button back through the last argument, and the lines below use it at
    // once. Pressing it only clears the popup in the view state; nothing here closes the widget
    // directly.
    body->addWidget(panel::header(
        colourTargetTitle(m_target), [this] { m_view.setColourPopup(std::nullopt); }, &done));
    done->setObjectName(QStringLiteral("Done"));
    done->setDefault(true);
    m_done = done;

    if (m_target == ColourTarget::ink || m_target == ColourTarget::paper)
        buildAttributeContent(body);
    else
        buildPaletteContent(body);
    // The stretch takes up spare height, so the parts stay packed at the top when the popup is
    // taller than its content.
    body->addStretch(1);
    scroll->setWidget(bodyWidget);
    // Measured only now that all the parts are in the layout. Content 300 high still asks for 480,
    // and content 1200 high asks for 900 and scrolls.
    m_preferredHeight = std::clamp(bodyWidget->sizeHint().height(), 480, 900);
    // Shorter than wanted only where the screen is: the body scrolls.
    setMinimumSize(widthFor(m_target) + scroll->verticalScrollBar()->sizeHint().width(), 240);
}

QSize ColourPopup::sizeHint() const
{
    return QSize(minimumWidth(), m_preferredHeight);
}

// Lays the cells out four to a row, so cell 6 lands in row 1, column 2. The cells become children
// of the grid and are also appended to m_cells. The refresh closures index that list from 0, so a
// popup may build only one such grid.
QWidget* ColourPopup::cellGrid(std::vector<ColourCell*> cells)
{
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    // In a popup 320 wide, the margins leave 288, and three gaps of 6 leave 67.5 for each of the
    // four cells.
    layout->setHorizontalSpacing(6);
    layout->setVerticalSpacing(6);
    for (size_t index = 0; index < cells.size(); ++index) {
        cells[index]->setParent(grid);
        layout->addWidget(cells[index], int(index / 4), int(index % 4));
        m_cells.push_back(cells[index]);
    }
    return grid;
}

// The controls for INK or PAPER. Whether the document has ULA+ decides between two layouts: a bank
// picker above the cells with a register line and sliders below, or the BRIGHT and FLASH boxes
// below.
void ColourPopup::buildAttributeContent(QVBoxLayout* body)
{
    EditorModel& editor = *m_editor;
    const bool paper = m_target == ColourTarget::paper;
    const bool ulaPlus = editor.document().ulaPlus.has_value();
    if (ulaPlus) {
        m_bankPicker
            = new SegmentedControl(QStringLiteral("ULA+ bank"), { { "0", {} }, { "1", {} }, { "2", {} }, { "3", {} } });
        m_bankPicker->setObjectName(QStringLiteral("ULA+ bank"));
        connect(m_bankPicker, &SegmentedControl::chosen, this, [this](int bank) {
            m_editor->setAttributeFlags(uint8_t(bank));
            sync();
        });
        body->addWidget(m_bankPicker);
        m_bankText = captionLabel({}, nullptr, false, true);
        body->addWidget(m_bankText);
        m_syncs.push_back([this] {
            // Only the low two bits select the bank. Bank 2, for example, is described as
            // registers 32 to 47.
            const int bank = m_editor->attributeFlags() & 3;
            m_bankPicker->setCurrentIndex(bank);
            m_bankText->setText(QStringLiteral("Bank %1: registers %2 to %3, shared by INK and PAPER.")
                                    .arg(bank)
                                    .arg(16 * bank)
                                    .arg(16 * bank + 15));
        });
    }
    std::vector<ColourCell*> cells;
    for (int n = 0; n < 8; ++n) {
        auto* cell = new ColourCell(QStringLiteral("Colour %1").arg(n), 48);
        connect(
            cell, &QAbstractButton::clicked, this, [this, n] { selectPaletteEntry(*m_editor, uint8_t(n), m_target); });
        cells.push_back(cell);
    }
    body->addWidget(cellGrid(cells));
    // The colours depend on the current BRIGHT and FLASH settings and on whether the cell stands
    // for ink or paper, so they are computed again on each refresh. Cells 0 to 7 exist by then,
    // since cellGrid() has already stored them.
    m_syncs.push_back([this, paper] {
        const PixelDocument& document = m_editor->document();
        const PaintSettings& settings = m_editor->settings();
        const uint8_t current = currentColourIndex(*m_editor, m_target);
        for (int n = 0; n < 8; ++n)
            m_cells[size_t(n)]->setCell(
                opaque(document.spectrumRGB(uint8_t(n), paper, settings.bright, settings.flash)), n == current,
                QString::number(n));
    });

    // Tested a second time because these parts belong below the cells, while the bank picker
    // belongs above them.
    if (ulaPlus) {
        auto* line = new QHBoxLayout;
        m_registerLabel = captionLabel({}, nullptr, true);
        line->addWidget(m_registerLabel);
        line->addStretch(1);
        // A short list: on one line, never broken between its numbers.
        QLabel* range = captionLabel(QStringLiteral("RGB 0–7, blue 0 3 5 7"), nullptr, false, true);
        range->setObjectName(QStringLiteral("ULA+ range"));
        range->setWordWrap(false);
        line->addWidget(range);
        body->addLayout(line);
        m_syncs.push_back([this, paper] {
            m_registerLabel->setText(QStringLiteral("ULA+ register %1").arg(m_editor->attributeSwatch(paper)));
        });
        m_sliders = ColourSliders::forULAPlus(editor, m_view, paper);
        body->addWidget(m_sliders);
    } else {
        body->addWidget(panel::divider());
        auto* bright = new QCheckBox(QStringLiteral("BRIGHT"));
        auto* flash = new QCheckBox(QStringLiteral("FLASH"));
        bright->setObjectName(QStringLiteral("BRIGHT"));
        flash->setObjectName(QStringLiteral("FLASH"));
        for (QCheckBox* box : { bright, flash }) {
            connect(box, &QCheckBox::toggled, this, [this, box, bright](bool on) {
                // The settings are copied, one flag is changed and the whole set is written back,
                // so the other settings keep their values. Both boxes share this handler, and the
                // comparison with bright picks the flag.
                PaintSettings settings = m_editor->settings();
                (box == bright ? settings.bright : settings.flash) = on;
                m_editor->setSettings(settings);
            });
            body->addWidget(box);
        }
        body->addWidget(
            captionLabel(QStringLiteral("BRIGHT and FLASH are shared by INK and PAPER."), nullptr, false, true));
        m_syncs.push_back([this, bright, flash] {
            // Without the blockers, setChecked() would emit toggled and write the settings back to
            // the model in the middle of a refresh from it.
            const QSignalBlocker blockBright(bright);
            const QSignalBlocker blockFlash(flash);
            bright->setChecked(m_editor->settings().bright);
            flash->setChecked(m_editor->settings().flash);
        });
    }
    if (m_target == ColourTarget::ink) {
        m_rampsEditor = new ColourRampsEditor(editor, m_view);
        body->addWidget(m_rampsEditor);
    }
}

// Every target handled here gets the index grid. The rest depends on the mode first and the target
// second: in Timex hi-res the ink cells take the place of the sliders and ramps, even for the next
// target.
void ColourPopup::buildPaletteContent(QVBoxLayout* body)
{
    EditorModel& editor = *m_editor;
    const TargetMode mode = editor.document().mode();
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    m_grid = new PaletteIndexGrid(editor, m_target);
    top->addWidget(m_grid, 0, Qt::AlignTop);
    // The entry options take the width left beside the grid; without them a stretch does, which
    // keeps the grid at the left edge.
    if (m_target == ColourTarget::next && mode.hasEditablePalette()) {
        m_entryOptions = buildEntryOptions();
        top->addWidget(m_entryOptions, 1, Qt::AlignTop);
    } else {
        top->addStretch(1);
    }
    body->addLayout(top);

    if (mode == TargetMode::timexHiRes) {
        body->addWidget(panel::divider());
        body->addWidget(captionLabel(QStringLiteral("Ink, with the paper as its complement"), nullptr, true));
        std::vector<ColourCell*> cells;
        for (int n = 0; n < 8; ++n) {
            auto* cell = new ColourCell(QStringLiteral("Ink %1").arg(n), 36);
            connect(cell, &QAbstractButton::clicked, this, [this, n] { m_editor->setHiResInk(uint8_t(n)); });
            cells.push_back(cell);
        }
        body->addWidget(cellGrid(cells));
        m_syncs.push_back([this] {
            // The empty number leaves these cells as plain colour, since paintEvent() draws text
            // only when there is some.
            for (int n = 0; n < 8; ++n)
                m_cells[size_t(n)]->setCell(
                    opaque(PixelDocument::spectrumFixedRGB(uint8_t(n))), n == m_editor->document().hiResInk, {});
        });
    } else if (m_target == ColourTarget::next) {
        m_sliders = ColourSliders::forForeground(editor, m_view);
        body->addWidget(m_sliders);
        if (mode.hasEditablePalette()) {
            m_operationBar = new PaletteOperationBar(editor);
            body->addWidget(m_operationBar);
        }
        m_rampsEditor = new ColourRampsEditor(editor, m_view);
        body->addWidget(m_rampsEditor);
    }
}

// The transparency controls come in two forms. Without a transparent value in the document, the
// box marks the foreground index itself and a Priority box follows. With one, the box compares
// values and a text shows the current value.
QWidget* ColourPopup::buildEntryOptions()
{
    auto* options = new QWidget;
    options->setObjectName(QStringLiteral("paletteEntryOptions"));
    auto* layout = new QVBoxLayout(options);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* heading = new QHBoxLayout;
    auto* index = captionLabel({}, options, true);
    index->setObjectName(QStringLiteral("entryIndex"));
    heading->addWidget(index);
    heading->addStretch(1);
    QLabel* range = captionLabel(QStringLiteral("RGB 0–7"), options, false, true);
    range->setWordWrap(false);
    heading->addWidget(range);
    layout->addLayout(heading);

    const PixelDocument& document = m_editor->document();
    const TargetMode mode = document.mode();
    auto* transparent = new QCheckBox(QStringLiteral("Transparent"), options);
    transparent->setObjectName(QStringLiteral("Transparent"));
    transparent->setFont(panel::captionFont(transparent->font()));
    layout->addWidget(transparent);
    // The value compared and set: the foreground index, in 4-bit modes its low four bits.
    auto value = [this, mode] {
        const uint8_t index = m_editor->settings().index;
        return mode.storesNibbles() ? uint8_t(index & 0x0f) : index;
    };
    QCheckBox* priority = nullptr;
    QLabel* valueText = nullptr;
    if (!document.transparentValue) {
        connect(transparent, &QCheckBox::toggled, this, [this](bool on) {
            // Switching off clears the transparent index altogether, leaving no entry marked.
            m_editor->setTransparentIndex(on ? std::optional<uint8_t>(m_editor->settings().index) : std::nullopt);
            sync();
        });
        priority = new QCheckBox(QStringLiteral("Priority"), options);
        priority->setObjectName(QStringLiteral("Priority"));
        priority->setFont(transparent->font());
        connect(priority, &QCheckBox::toggled, this, [this](bool on) {
            m_editor->setPriority(on);
            sync();
        });
        layout->addWidget(priority);
    } else {
        connect(transparent, &QCheckBox::toggled, this, [this, value](bool on) {
            // Some value is always the transparent one: switching off changes nothing.
            if (on)
                m_editor->setTransparentValue(value());
            // Needed even when nothing was set: if the foreground's value is still the transparent
            // one, the refresh ticks the box the user has just cleared.
            sync();
        });
        valueText = captionLabel({}, options, false, true);
        valueText->setObjectName(QStringLiteral("transparentValue"));
        layout->addWidget(valueText);
    }
    Stepper* offset = nullptr;
    if (mode == TargetMode::loRes16) {
        offset = new Stepper(options);
        offset->setObjectName(QStringLiteral("Palette offset"));
        offset->setRange(0, 15);
        connect(offset, &Stepper::stepped, this, [this](int64_t step) {
            // The clamp comes before the narrowing cast, so a step to -1 gives 0 instead of
            // wrapping to 255, and a step to 16 gives 15.
            m_editor->setLoResOffset(uint8_t(std::clamp<int64_t>(step, 0, 15)));
            sync();
        });
        layout->addWidget(offset);
    }
    // Captures the widget pointers by copy. Those for parts that were not created are null and are
    // tested before use.
    m_syncs.push_back([this, index, transparent, priority, valueText, offset, value] {
        const PixelDocument& document = m_editor->document();
        const uint8_t foreground = m_editor->settings().index;
        index->setText(QStringLiteral("Index %1").arg(foreground));
        // Keeps setChecked() from emitting toggled, whose handler would change the model and call
        // sync() again from inside this refresh.
        const QSignalBlocker blockTransparent(transparent);
        // The document is asked again here, not the state seen while building, so this branch
        // cannot assume that valueText was created.
        if (document.transparentValue) {
            transparent->setChecked(*document.transparentValue == value());
            if (valueText)
                valueText->setText(QStringLiteral("Transparent value %1").arg(*document.transparentValue));
        } else {
            transparent->setChecked(document.transparentIndex == foreground);
        }
        if (priority) {
            const QSignalBlocker blockPriority(priority);
            priority->setChecked(document.priorityEntries.contains(foreground));
        }
        if (offset) {
            offset->setValue(document.loResOffset);
            offset->setText(QStringLiteral("Palette offset %1").arg(document.loResOffset));
        }
    });
    return options;
}

// The closures use m_editor without testing it, so this check guards them all. They must not add
// to or clear m_syncs, because that would invalidate the loop running them.
void ColourPopup::sync()
{
    if (!m_editor)
        return;
    for (const auto& refresh : m_syncs)
        refresh();
}

} // namespace pixmoor
