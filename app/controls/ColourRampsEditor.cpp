/*
 * Shows one colour ramp of the model's paint settings and lets the user edit it. An edit copies
 * the settings, changes the copy, hands it back with setSettings() and then calls
 * optionsChanged(), so the widgets are only a view of the model. Changes of the model and of the
 * view's ramp slot lead to sync(), which reads all values again and refills the controls and the
 * swatch strip.
 */
#include "app/controls/ColourRampsEditor.hpp"

#include "app/controls/EditorViewState.hpp"
#include "app/controls/PanelParts.hpp"
#include "app/controls/SegmentedControl.hpp"
#include "app/controls/Stepper.hpp"
#include "editor/EditorModel.hpp"
#include "paint/ColourRamp.hpp"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace pixmoor {

namespace {

// One swatch and its gap take 26 + 2 = 28, so the swatch at position 3 starts at x = 84.
constexpr int swatchSide = 26;
constexpr int swatchGap = 2;

} // namespace

RampSwatchStrip::RampSwatchStrip(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("rampSwatches"));
}

// The two lists must be equally long: painting counts the indices and reads the colour at the same
// position.
void RampSwatchStrip::setSwatches(std::vector<uint8_t> indices, std::vector<QColor> colours)
{
    // This is called on every model change, so an unchanged strip skips the new layout and
    // repaint. Both lists are compared because a palette edit changes the colours while the
    // indices stay the same.
    if (indices == m_indices && colours == m_colours)
        return;
    m_indices = std::move(indices);
    m_colours = std::move(colours);
    // front() and back() need a list with at least one entry, hence the test for empty.
    setAccessibleDescription(m_indices.empty()
            ? QString()
            : QStringLiteral("Colours %1 to %2").arg(m_indices.front()).arg(m_indices.back()));
    updateGeometry();
    // The scroll area leaves its widget's size alone by default, so the strip must resize itself
    // or the scroll range would not follow the number of colours.
    resize(sizeHint());
    update();
}

QSize RampSwatchStrip::sizeHint() const
{
    const int count = int(m_indices.size());
    // No gap follows the last swatch: three take 3 * 28 - 2 = 82. An empty strip would give -2,
    // which is raised to 0.
    return { std::max(0, count * (swatchSide + swatchGap) - swatchGap), swatchSide + fontMetrics().height() };
}

void RampSwatchStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.75);
    painter.setFont(small);
    for (size_t i = 0; i < m_indices.size(); ++i) {
        const QRectF swatch(double(i) * (swatchSide + swatchGap), 0, swatchSide, swatchSide);
        QPainterPath path;
        path.addRoundedRect(swatch, 2, 2);
        painter.fillPath(path, m_colours[i]);
        painter.setPen(palette().color(QPalette::WindowText));
        // The number's box reaches 4 past the swatch on both sides, 34 wide in all, to leave more
        // room for the digits than the swatch's own width.
        painter.drawText(QRectF(swatch.left() - 4, swatchSide, swatchSide + 8, height() - swatchSide),
            Qt::AlignHCenter | Qt::AlignTop, QString::number(m_indices[i]));
    }
}

ColourRampsEditor::ColourRampsEditor(EditorModel& editor, EditorViewState& view, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_view(view)
{
    setObjectName(QStringLiteral("colourRampsEditor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(panel::divider());
    auto* title = new QLabel(QStringLiteral("Colour ramps"), this);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    layout->addWidget(title);

    std::vector<SegmentedControl::Item> slotItems;
    for (size_t slot = 0; slot < ColourRamp::standardCount; ++slot)
        slotItems.push_back({ QString::number(slot + 1), {} });
    m_slots = new SegmentedControl(QStringLiteral("Ramp"), std::move(slotItems), this);
    m_slots->setObjectName(QStringLiteral("Ramp"));
    connect(m_slots, &SegmentedControl::chosen, this, [this](int slot) {
        m_view.setRampSlot(std::clamp<int64_t>(slot, 0, int64_t(ColourRamp::standardCount) - 1));
        // Runs whatever the view made of the choice, so the picker ends on the stored slot.
        sync();
    });
    layout->addWidget(m_slots);

    m_enable = new QCheckBox(this);
    m_enable->setObjectName(QStringLiteral("Enable ramp"));
    connect(m_enable, &QCheckBox::toggled, this,
        [this](bool on) { editRamp([on](ColourRamp& ramp) { ramp.enabled = on; }); });
    layout->addWidget(m_enable);

    m_first = new Stepper(this);
    m_first->setObjectName(QStringLiteral("Ramp first"));
    // The cast keeps only the low eight bits, so the value depends on the range that sync() gives
    // the stepper.
    connect(m_first, &Stepper::stepped, this,
        [this](int64_t value) { editRamp([value](ColourRamp& ramp) { ramp.first = uint8_t(value); }); });
    layout->addWidget(m_first);
    m_last = new Stepper(this);
    m_last->setObjectName(QStringLiteral("Ramp last"));
    connect(m_last, &Stepper::stepped, this,
        [this](int64_t value) { editRamp([value](ColourRamp& ramp) { ramp.last = uint8_t(value); }); });
    layout->addWidget(m_last);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedHeight(48);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_strip = new RampSwatchStrip;
    scroll->setWidget(m_strip);
    layout->addWidget(scroll);

    m_reverse = new QCheckBox(QStringLiteral("Reverse shading / cycling"), this);
    m_reverse->setObjectName(QStringLiteral("Reverse ramp"));
    // The switch is shared by the ramps, so it writes the settings itself; editRamp() hands out
    // only the current slot's ramp.
    connect(m_reverse, &QCheckBox::toggled, this, [this](bool on) {
        PaintSettings settings = m_editor.settings();
        settings.reverseRamp = on;
        m_editor.setSettings(settings);
        m_editor.optionsChanged();
    });
    layout->addWidget(m_reverse);

    auto* note
        = panel::caption(QStringLiteral("A ramp runs from First to Last, both included. The lowest-numbered enabled "
                                        "ramp holding the foreground colour is used. Shade stops at the ends; Cycle "
                                        "wraps."));
    layout->addWidget(note);

    connect(&editor, &EditorModel::changed, this, &ColourRampsEditor::sync);
    connect(&view, &EditorViewState::changed, this, [this](EditorViewState::Field field) {
        if (field == EditorViewState::Field::rampSlot)
            sync();
    });
    sync();
}

// The stored slot is clamped on each read, so a value outside the standard ramps still gives a
// usable index: -1 becomes 0.
size_t ColourRampsEditor::slot() const
{
    return size_t(std::clamp<int64_t>(m_view.rampSlot(), 0, int64_t(ColourRamp::standardCount) - 1));
}

// Applies `change` to the current slot's ramp in a copy of the settings, then stores the copy.
// When the settings hold fewer ramps than the slot needs, it returns without touching the model.
void ColourRampsEditor::editRamp(const std::function<void(ColourRamp&)>& change)
{
    PaintSettings settings = m_editor.settings();
    if (slot() >= settings.colourRamps.size())
        return;
    change(settings.colourRamps[slot()]);
    m_editor.setSettings(settings);
    // The ramps are stored with the part.
    m_editor.optionsChanged();
}

void ColourRampsEditor::sync()
{
    const PixelDocument& document = m_editor.document();
    const PaintSettings& settings = m_editor.settings();
    const int64_t limit = rampLimit(document.mode());
    // A slot with no stored ramp shows a default one.
    const ColourRamp ramp = slot() < settings.colourRamps.size() ? settings.colourRamps[slot()] : ColourRamp();
    m_slots->setCurrentIndex(int(slot()));
    {
        // setChecked() emits toggled when the state changes. Without the blockers, moving from an
        // enabled ramp to a disabled one would run editRamp() from here and report an options
        // change that the user did not make.
        const QSignalBlocker blockEnable(m_enable);
        const QSignalBlocker blockReverse(m_reverse);
        m_enable->setText(QStringLiteral("Enable ramp %1").arg(slot() + 1));
        m_enable->setChecked(ramp.enabled);
        m_reverse->setChecked(settings.reverseRamp);
    }
    for (auto [stepper, word, value] :
        { std::tuple { m_first, "First", ramp.first }, std::tuple { m_last, "Last", ramp.last } }) {
        // The limit is a count, so 16 gives the steps 0 to 15. The text below prints the stored
        // value, not one read back from the stepper.
        stepper->setRange(0, limit - 1);
        stepper->setValue(value);
        stepper->setText(QStringLiteral("%1: %2").arg(QLatin1String(word)).arg(value));
    }
    // The strip shows a disabled ramp's colours too.
    const std::vector<uint8_t> indices = ColourRamp(ramp.first, ramp.last, true).colours(limit);
    std::vector<QColor> colours;
    for (uint8_t index : indices) {
        const auto rgb = document.rgb(index);
        colours.emplace_back(rgb[0], rgb[1], rgb[2]);
    }
    m_strip->setSwatches(indices, std::move(colours));
}

} // namespace pixmoor
