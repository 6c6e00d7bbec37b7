/*
 * Edits one colour through the channels of the chosen colour model. The colour is reached only
 * through the two functions given to the constructor, which the factories bind to a palette entry
 * or a ULA+ register. A slider move goes to write(), which reads the stored colour, replaces one
 * channel, passes the result on and syncs. A new colour model makes rebuildRows() create fresh
 * rows, while a model change only moves the existing ones through sync().
 */
#include "app/controls/ColourSliders.hpp"

#include "app/controls/EditorViewState.hpp"
#include "app/controls/PanelParts.hpp"
#include "app/controls/RealSlider.hpp"
#include "app/controls/SegmentedControl.hpp"
#include "document/ColourModel.hpp"
#include "editor/EditorModel.hpp"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pixmoor {

namespace {

struct ChannelRow {
    ColourChannel channel;
    const char* letter;
    double maximum; // the B row's maximum is the blue levels' last position
    // Also decides the printed form in printedValue(): 1 prints whole numbers, 0.01 prints 0 to
    // 100.
    double step;
};

// The list's order is the order of the rows from top to bottom.
std::vector<ChannelRow> channelRows(ColourModel model)
{
    switch (model) {
    case ColourModel::rgb:
        return { { ColourChannel::red, "R", 7, 1 }, { ColourChannel::green, "G", 7, 1 },
            { ColourChannel::blue, "B", 7, 1 } };
    case ColourModel::hsv:
        // Hue stops at 359 because 360 degrees is the same hue as 0.
        return { { ColourChannel::hue, "H", 359, 1 }, { ColourChannel::saturation, "S", 1, 0.01 },
            { ColourChannel::value, "V", 1, 0.01 } };
    case ColourModel::cmyk:
        return { { ColourChannel::cyan, "C", 1, 0.01 }, { ColourChannel::magenta, "M", 1, 0.01 },
            { ColourChannel::yellow, "Y", 1, 0.01 }, { ColourChannel::black, "K", 1, 0.01 } };
    }
    return {};
}

} // namespace

// An empty list of blue levels is replaced by the single level 0. Later code relies on this: it
// takes size() - 1 as the last position, which would wrap around for an empty list.
ColourSliders::ColourSliders(EditorModel& editor, EditorViewState& view, Reader read, Writer write,
    std::vector<int64_t> blueLevels, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_view(view)
    , m_read(std::move(read))
    , m_write(std::move(write))
    , m_blueLevels(blueLevels.empty() ? std::vector<int64_t> { 0 } : std::move(blueLevels))
{
    setObjectName(QStringLiteral("colourSliders"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    std::vector<SegmentedControl::Item> items;
    // The picker's positions follow allCases(), while setCurrentIndex() is given the model's
    // value(), so the two numberings must stay the same.
    for (ColourModel model : ColourModel::allCases())
        items.push_back({ QString::fromUtf8(model.rawValue()), {} });
    m_picker = new SegmentedControl(QStringLiteral("Colour model"), std::move(items), this);
    m_picker->setObjectName(QStringLiteral("Colour model"));
    connect(m_picker, &SegmentedControl::chosen, this, [this](int index) {
        const auto cases = ColourModel::allCases();
        if (index >= 0 && size_t(index) < cases.size())
            m_view.setColourModel(cases[size_t(index)]);
        // Set from the view and not from `index`, so the picker shows the stored model even when
        // the choice was out of range.
        m_picker->setCurrentIndex(int(m_view.colourModel().value()));
    });
    layout->addWidget(m_picker);
    m_rows = new QWidget(this);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    layout->addWidget(m_rows);

    connect(&view, &EditorViewState::changed, this, [this](EditorViewState::Field field) {
        if (field == EditorViewState::Field::colourModel)
            rebuildRows();
    });
    connect(&editor, &EditorModel::changed, this, &ColourSliders::sync);
    rebuildRows();
}

ColourSliders* ColourSliders::forForeground(EditorModel& editor, EditorViewState& view, QWidget* parent)
{
    // The index is read on each call, so the sliders follow a new foreground colour. An index past
    // the end of the palette reads as a default colour. The functions hold a reference to the
    // editor, which must outlive the sliders.
    auto read = [&editor] {
        const PixelDocument& document = editor.document();
        const uint8_t index = editor.settings().index;
        return index < document.palette.size() ? document.palette[index] : NextColour();
    };
    auto write = [&editor](NextColour colour) { editor.setPaletteColour(colour); };
    return new ColourSliders(editor, view, read, write, { 0, 1, 2, 3, 4, 5, 6, 7 }, parent);
}

ColourSliders* ColourSliders::forULAPlus(EditorModel& editor, EditorViewState& view, bool paper, QWidget* parent)
{
    // The register is read afresh on each use, so a new INK, PAPER or bank is followed.
    auto read = [&editor, paper] {
        const auto& registers = editor.document().ulaPlus;
        const uint8_t index = editor.attributeSwatch(paper);
        // A document without ULA+ registers, or an index past their end, reads as a default
        // colour.
        return registers && index < registers->size() ? (*registers)[index] : NextColour();
    };
    auto write
        = [&editor, paper](NextColour colour) { editor.setULAPlusRegister(colour, editor.attributeSwatch(paper)); };
    // Four levels give the B slider the positions 0 to 3, so position 2 stands for level 5.
    return new ColourSliders(editor, view, read, write, { 0, 3, 5, 7 }, parent);
}

// Only channels of the shown model have a row. The pointer is good until the next rebuildRows(),
// which deletes the row, so callers should ask again after a change of colour model.
RealSlider* ColourSliders::slider(ColourChannel channel) const
{
    const auto found = m_shown.find(channel);
    return found == m_shown.end() ? nullptr : found->second.slider;
}

QLabel* ColourSliders::valueLabel(ColourChannel channel) const
{
    const auto found = m_shown.find(channel);
    return found == m_shown.end() ? nullptr : found->second.value;
}

// Whole steps are cut, as write() does with a level, so 6.9 prints 6. Fractions are rounded to
// hundredths, so 0.375 prints 38.
QString ColourSliders::printedValue(double value, double step)
{
    if (step >= 1)
        return QString::number(int64_t(std::trunc(value)));
    return QString::number(int64_t(std::round(value * 100)));
}

void ColourSliders::rebuildRows()
{
    // Deleting a layout item does not delete its widget, so both are deleted here. The slider and
    // label go with their row, which leaves the pointers in m_shown dangling until it is cleared
    // just below; nothing may read it in between.
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_shown.clear();
    m_picker->setCurrentIndex(int(m_view.colourModel().value()));
    for (const ChannelRow& channel : channelRows(m_view.colourModel())) {
        auto* row = new QWidget(m_rows);
        row->setMinimumHeight(36);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        auto* letter = new QLabel(QString::fromLatin1(channel.letter), row);
        const QFont caption = panel::captionFont(letter->font());
        QFont bold = caption;
        bold.setBold(true);
        letter->setFont(bold);
        letter->setFixedWidth(16);
        // The levels given to the constructor override the table's maximum of 7: the levels 0, 3,
        // 5, 7 give a maximum of 3.
        const double maximum
            = channel.channel == ColourChannel::blue ? double(m_blueLevels.size() - 1) : channel.maximum;
        auto* slider = new RealSlider(0, maximum, channel.step, row);
        slider->setObjectName(QString::fromLatin1(channel.letter) + QStringLiteral(" slider"));
        slider->setAccessibleName(slider->objectName());
        auto* value = new QLabel(row);
        QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        digits.setPointSizeF(caption.pointSizeF());
        value->setFont(digits);
        value->setFixedWidth(32);
        layout->addWidget(letter);
        layout->addWidget(slider, 1);
        layout->addWidget(value);
        m_rowsLayout->addWidget(row);
        // Copied for the handler below, which outlives this loop and its list of rows.
        const ColourChannel which = channel.channel;
        connect(slider, &RealSlider::editingBegan, this, [this] { m_editor.beginPaletteEdit(); });
        connect(slider, &RealSlider::editingEnded, this, [this] { m_editor.commitPaletteEdit(); });
        connect(slider, &RealSlider::edited, this, [this, which](double x) { write(which, x); });
        m_shown[which] = Row { slider, value };
    }
    // The new rows have no colour yet, so they are filled at once.
    sync();
}

// Starts from the stored colour, not from the other thumbs, so the channels that were not moved
// keep their exact stored values.
void ColourSliders::write(ColourChannel channel, double x)
{
    const NextColour colour = m_read();
    const int64_t level = int64_t(std::trunc(x));
    // Stays empty when colourWithChannel() makes no colour; nothing is written then, but the
    // sliders are still synced.
    std::optional<NextColour> made;
    switch (channel) {
    case ColourChannel::red: made = NextColour(level, colour.green(), colour.blue()); break;
    case ColourChannel::green: made = NextColour(colour.red(), level, colour.blue()); break;
    case ColourChannel::blue: {
        // For blue, x is a position in the list and not a level: with 0, 3, 5, 7, an x of 2 writes
        // blue 5. The clamp keeps the position inside the list.
        const size_t position = size_t(std::clamp<int64_t>(level, 0, int64_t(m_blueLevels.size()) - 1));
        made = NextColour(colour.red(), colour.green(), m_blueLevels[position]);
        break;
    }
    default: made = colourWithChannel(channel, colour, x); break;
    }
    // Written even when unchanged: the writer opens the live edit.
    if (made)
        m_write(*made);
    // A refused or rounded change snaps the thumb back to the stored colour.
    sync();
}

void ColourSliders::sync()
{
    const NextColour colour = m_read();
    for (auto& [channel, row] : m_shown) {
        // One value sets both the thumb and the text, and the slider's own step chooses the text's
        // form.
        const double value = channelValue(channel, colour, m_blueLevels);
        row.slider->setValue(value);
        row.value->setText(printedValue(value, row.slider->step()));
    }
}

} // namespace pixmoor
