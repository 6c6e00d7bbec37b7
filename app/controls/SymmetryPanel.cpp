/*
 * Shows the symmetry settings in a panel and writes each user change to the editor model. Data
 * runs in a loop: a control's handler changes the model, then sync() reads the model back into the
 * controls, so they show what was stored rather than what was asked for. Changes made elsewhere
 * arrive through the model's changed signal, or on the next show if the panel was hidden. The
 * popover's visibility is held by the view state, not by the popover.
 */
#include "app/controls/SymmetryPanel.hpp"

#include "app/controls/EditorViewState.hpp"
#include "app/controls/PanelParts.hpp"
#include "app/controls/PopoverHost.hpp"
#include "app/controls/RealSlider.hpp"
#include "app/controls/Stepper.hpp"
#include "editor/EditorModel.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <ranges>

namespace pixmoor {

QString symmetryModeTitle(SymmetryMode mode)
{
    switch (mode) {
    case SymmetryMode::off: return QStringLiteral("Off");
    case SymmetryMode::leftRight: return QStringLiteral("Left / right");
    case SymmetryMode::topBottom: return QStringLiteral("Top / bottom");
    case SymmetryMode::both: return QStringLiteral("Both axes");
    case SymmetryMode::radial: return QStringLiteral("Radial");
    }
    return {};
}

std::vector<SymmetryMode> symmetryPickerModes()
{
    // The order of allCases is kept, and the position in this list serves as the row number in the
    // picker.
    std::vector<SymmetryMode> modes;
    for (SymmetryMode mode : symmetry_mode::allCases)
        if (mode != SymmetryMode::off)
            modes.push_back(mode);
    return modes;
}

SymmetryMode shownSymmetryMode(const SymmetrySettings& symmetry)
{
    // The picker has no row for off, so it needs some other mode to display while symmetry is
    // disabled.
    return symmetry.mode == SymmetryMode::off ? SymmetryMode::leftRight : symmetry.mode;
}

void setSymmetryEnabled(EditorModel& editor, bool enabled)
{
    // The model offers a toggle, so calling it when the state already matches would switch
    // symmetry the wrong way.
    if (enabled != (editor.settings().symmetry.mode != SymmetryMode::off))
        editor.toggleSymmetry();
}

double symmetryCentre(const SymmetrySettings& symmetry, const CanvasFormat& format, bool horizontal)
{
    // The centre is asked for together with the canvas format, and one call gives both axes;
    // `horizontal` picks X.
    const auto [x, y] = symmetry.centre(format);
    return horizontal ? x : y;
}

QString symmetryCentreText(const SymmetrySettings& symmetry, const CanvasFormat& format, bool horizontal)
{
    // QString::number never uses the user's locale: 127.5, not 127,5.
    return (horizontal ? QStringLiteral("Centre X: ") : QStringLiteral("Centre Y: "))
        + QString::number(symmetryCentre(symmetry, format, horizontal), 'f', 1);
}

void setSymmetryCentre(EditorModel& editor, bool horizontal, double value)
{
    // Only one axis is written. The other axis and the remaining settings go back as they were
    // read.
    PaintSettings settings = editor.settings();
    (horizontal ? settings.symmetry.centreX : settings.symmetry.centreY) = value;
    editor.setSettings(std::move(settings));
}

SymmetryPanel::SymmetryPanel(EditorModel& editor, EditorViewState& view, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("symmetryPanel"));
    QVBoxLayout* layout = panel::column(this);
    layout->addWidget(panel::header(
        QStringLiteral("Symmetry"), [&view] { view.setShowSymmetry(false); }, &m_done));

    m_enabled = new QCheckBox(QStringLiteral("Enabled"), this);
    // toggled fires for changes made in code as well as by the user, which is why sync() blocks
    // it.
    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) {
        setSymmetryEnabled(m_editor, on);
        sync();
    });
    layout->addWidget(m_enabled);

    m_mode = new QComboBox(this);
    m_mode->setAccessibleName(QStringLiteral("Mode"));
    for (SymmetryMode mode : symmetryPickerModes())
        m_mode->addItem(symmetryModeTitle(mode));
    // activated fires only when the user picks a row, so setting the index in sync() does not come
    // back here.
    connect(m_mode, &QComboBox::activated, this, [this](int index) {
        // Rows are positions in the filtered list without off, so the index must be looked up
        // there and not in allCases.
        m_editor.setSymmetryMode(symmetryPickerModes()[size_t(index)]);
        sync();
    });
    layout->addWidget(panel::labelled(QStringLiteral("Mode"), m_mode));

    m_copies = new Stepper(this);
    m_copies->setRange(SymmetrySettings::minSegments, SymmetrySettings::maxSegments);
    connect(m_copies, &Stepper::stepped, this, [this](int64_t value) {
        // Segments are changed in a copy of the full settings, which keeps the mode and the
        // centre.
        PaintSettings settings = m_editor.settings();
        settings.symmetry.segments = value;
        m_editor.setSettings(std::move(settings));
        sync();
    });
    layout->addWidget(m_copies);

    for (bool horizontal : { true, false }) {
        QLabel* text = panel::text();
        // This range is provisional: the sync() at the end of the constructor replaces it with the
        // canvas size.
        auto* slider = new RealSlider(0, 1, 0.5, this);
        slider->setAccessibleName(
            horizontal ? QStringLiteral("Symmetry centre X") : QStringLiteral("Symmetry centre Y"));
        // The axis is captured by value, because the loop variable is gone by the time the slider
        // is moved.
        connect(slider, &RealSlider::edited, this, [this, horizontal](double value) {
            setSymmetryCentre(m_editor, horizontal, value);
            sync();
        });
        layout->addWidget(text);
        layout->addWidget(slider);
        (horizontal ? m_centreXText : m_centreYText) = text;
        (horizontal ? m_centreX : m_centreY) = slider;
    }

    m_centre = new QPushButton(QStringLiteral("Centre on canvas"), this);
    connect(m_centre, &QPushButton::clicked, this, [this] {
        m_editor.resetSymmetryCentre();
        sync();
    });
    layout->addWidget(m_centre, 0, Qt::AlignLeft);
    layout->addWidget(panel::caption(QStringLiteral("Strokes, fills, text and erasing are repeated across the cyan "
                                                    "guides, as one undo step. Selections and pastes are not.")));

    // A document change matters too, since the canvas size sets the slider ranges and takes part
    // in the centre.
    connect(&editor, &EditorModel::changed, this, [this](EditorModel::Field field) {
        if (field == EditorModel::Field::settings || field == EditorModel::Field::document)
            syncIfShown();
    });
    // Called directly, because syncIfShown() would do nothing while the panel is not yet visible.
    sync();
}

void SymmetryPanel::sync()
{
    const SymmetrySettings& symmetry = m_editor.settings().symmetry;
    const CanvasFormat& format = m_editor.document().format;
    {
        // Without the blocker, showing a changed state would emit toggled and start another write
        // and sync.
        const QSignalBlocker blocker(m_enabled);
        m_enabled->setChecked(symmetry.mode != SymmetryMode::off);
    }
    {
        const QSignalBlocker blocker(m_mode);
        const auto modes = symmetryPickerModes();
        // shownSymmetryMode never returns off, so the search is never for the one mode the list
        // leaves out.
        m_mode->setCurrentIndex(int(std::ranges::find(modes, shownSymmetryMode(symmetry)) - modes.begin()));
    }
    // The copy count has meaning only in radial mode, but its value is refreshed while hidden so
    // that it is right on reappearing.
    m_copies->setVisible(symmetry.mode == SymmetryMode::radial);
    m_copies->setValue(symmetry.segments);
    m_copies->setText(QStringLiteral("Copies: %1").arg(symmetry.segments));
    for (bool horizontal : { true, false }) {
        const int64_t size = horizontal ? format.width : format.height;
        RealSlider* slider = centreSlider(horizontal);
        // Positions run from the first pixel to the last: a width of 256 gives 0 to 255, with its
        // middle at 127.5, between two columns. The range goes first so that the value is set
        // against the current canvas.
        slider->setRange(0, double(size - 1), 0.5);
        slider->setValue(symmetryCentre(symmetry, format, horizontal));
        centreText(horizontal)->setText(symmetryCentreText(symmetry, format, horizontal));
    }
}

PopoverHost* makeSymmetryPopover(EditorModel& editor, EditorViewState& view, QWidget* anchor)
{
    auto* popover = new PopoverHost(400, 650, anchor);
    popover->setObjectName(QStringLiteral("symmetryPopover"));
    // The editor and the view are captured by reference here and below, so both must exist
    // whenever these functions run.
    popover->setContentMaker([&editor, &view] { return new SymmetryPanel(editor, view); });
    popover->bind(
        anchor, PopoverHost::Placement::below, [&view] { return view.showSymmetry(); },
        [&view] { view.setShowSymmetry(false); });
    // Changing the flag is what opens or closes the popover: callers set showSymmetry, and this
    // passes the change on.
    QObject::connect(&view, &EditorViewState::changed, popover, [popover](EditorViewState::Field field) {
        if (field == EditorViewState::Field::showSymmetry)
            popover->sync();
    });
    return popover;
}

void SymmetryPanel::syncIfShown()
{
    // Hidden panels (the popovers not open) catch up when they are shown.
    if (isVisible())
        sync();
}

void SymmetryPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Catches up on changes that syncIfShown() skipped while the panel was hidden.
    sync();
}

} // namespace pixmoor
