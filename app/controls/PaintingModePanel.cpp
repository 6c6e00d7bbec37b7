/*
 * Builds the painting mode controls and keeps them in step with the editor. A user's choice is
 * written to EditorModel first, and sync() then reads every control and note back from it, so the
 * widgets hold no settings of their own. Changes made elsewhere arrive through the model's signals
 * and end in the same sync(). Showing the panel starts the watch on the stored brush options and
 * hiding it ends that watch. The ramps button only leaves a request in the shared EditorViewState,
 * which the hide handler picks up once the panel has gone.
 */
#include "app/controls/PaintingModePanel.hpp"

#include "app/controls/EditorViewState.hpp"
#include "app/controls/PanelParts.hpp"
#include "app/controls/SegmentedControl.hpp"
#include "editor/AntialiasPreference.hpp"
#include "editor/EditorModel.hpp"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <ranges>

namespace pixmoor {

QString paintModeTitle(BrushPaintMode mode)
{
    // The view carries its own length, so the conversion does not rely on a terminating null.
    const std::string_view title = mode.rawValue();
    return QString::fromUtf8(title);
}

QString paintModeHelp(BrushPaintMode mode)
{
    switch (mode) {
    case BrushPaintMode::matte:
        return QStringLiteral("Paints the brush's own colours, skipping its transparent colour. A preset brush "
                              "paints the foreground colour.");
    case BrushPaintMode::colour: return QStringLiteral("Paints the brush's shape in the foreground colour.");
    case BrushPaintMode::opaque: return QStringLiteral("Paints every brush pixel, its transparent colour included.");
    case BrushPaintMode::shade:
        return QStringLiteral("Steps the colours under the brush one place along the active ramp.");
    case BrushPaintMode::cycle:
        return QStringLiteral("Paints the brush's shape in ramp colours, one step further each stamp.");
    case BrushPaintMode::multiCycle:
        return QStringLiteral("Cycles each brush colour along its own ramp. A preset brush paints as Cycle.");
    case BrushPaintMode::smear: return QStringLiteral("Drags the pixels under the brush along with it.");
    case BrushPaintMode::blend:
        return QStringLiteral(
            "Mixes the pixels under the brush as it drags. An active ramp limits the mix to its colours.");
    case BrushPaintMode::smooth: return QStringLiteral("Averages the colours under the brush.");
    }
    // A value outside the listed cases gives a null string, which leaves the help label blank.
    return {};
}

QString antialiasTitle(AntialiasLevel level)
{
    const std::string_view title = level.rawValue();
    return QString::fromUtf8(title);
}

bool antialiasEnabled(TargetMode mode)
{
    return mode.hasEditablePalette();
}

QString antialiasNote(TargetMode mode)
{
    // This is the same test as in antialiasEnabled(), so the note and the picker's enabled state
    // always agree.
    if (!mode.hasEditablePalette())
        return QStringLiteral("ULA, Hi-Colour and Hi-Res draw without antialiasing.");
    return QStringLiteral("Antialias smooths the edges of lines, shapes and Perspective brushes in Matte, Colour and "
                          "Opaque, in every document.");
}

QString modeNote(BrushPaintMode paintMode, TargetMode mode)
{
    // Pixel effects are tested first, so the notes about ramps are reached only by the other
    // modes. Within each group the wording then depends on whether the document uses attributes.
    const bool attributes = mode.usesAttributes();
    if (paintMode.isPixelEffect())
        return attributes ? QStringLiteral("Effects change pixels only, in each cell's own INK and PAPER. Blend and "
                                           "Smooth dither between the two.")
                          : QStringLiteral("Smear moves stored indices. Blend and Smooth pick the nearest palette "
                                           "colour.");
    return attributes
        ? QStringLiteral("Ramps run through colours 0–7. Shade steps the INK or PAPER of each cell the "
                         "brush touches, recolouring the whole cell.")
        : QStringLiteral("MultiCycle maps captured colours to this palette, then cycles each along its own ramp.");
}

bool showsStampNote(BrushPaintMode paintMode)
{
    return paintMode == BrushPaintMode::smear || paintMode == BrushPaintMode::blend;
}

QString stampNote()
{
    return QStringLiteral("The first touch picks up pixels; dragging applies the effect. With Stamp, place the brush "
                          "over the source, drag it to the destination, then Apply.");
}

void requestColourRamps(EditorViewState& view)
{
    // The request must be set before the popovers close: if closing hides the panel at once,
    // hideEvent() runs finishColourRamps(), which does nothing unless the flag is already there.
    // Both popover states are cleared because the panel can sit in either one.
    view.setRampsRequested(true);
    view.setShowPainting(false);
    view.setToolOptions(std::nullopt);
}

void finishColourRamps(const EditorModel& editor, EditorViewState& view)
{
    // An ordinary hide, with no request waiting, opens no popup.
    if (!view.rampsRequested())
        return;
    // Clearing the flag before opening the popup makes each request good for one popup; a later
    // hide finds it false.
    view.setRampsRequested(false);
    view.setColourPopup(editor.document().mode().usesAttributes() ? ColourTarget::ink : ColourTarget::next);
}

PaintingModePanel::PaintingModePanel(EditorModel& editor, EditorViewState& view, bool withHeader, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_view(view)
{
    setObjectName(QStringLiteral("paintingModePanel"));
    QVBoxLayout* layout = panel::column(this, 16, withHeader ? 16 : 0);
    // Without a header m_done stays null, so doneButton() returns null for an embedded panel.
    if (withHeader)
        layout->addWidget(panel::header(
            QStringLiteral("Painting mode"),
            [this] {
                m_view.setShowPainting(false);
                m_view.setToolOptions(std::nullopt);
            },
            &m_done));

    m_mode = new QComboBox(this);
    m_mode->setAccessibleName(QStringLiteral("Mode"));
    for (BrushPaintMode mode : BrushPaintMode::allCases())
        m_mode->addItem(paintModeTitle(mode));
    // activated is emitted for the user's choices and not for setCurrentIndex(), so sync() cannot
    // loop back into this handler. The items were added in allCases() order, so the row number is
    // also the index into allCases(). The settings are copied, changed in one field and written
    // back whole, which keeps the other fields as they were.
    connect(m_mode, &QComboBox::activated, this, [this](int index) {
        PaintSettings settings = m_editor.settings();
        settings.paintMode = BrushPaintMode::allCases()[size_t(index)];
        m_editor.setSettings(std::move(settings));
        sync();
    });
    layout->addWidget(panel::labelled(QStringLiteral("Mode"), m_mode));
    m_help = panel::callout();
    layout->addWidget(m_help);

    std::vector<SegmentedControl::Item> levels;
    for (AntialiasLevel level : AntialiasLevel::allCases())
        levels.push_back({ antialiasTitle(level), {} });
    m_antialias = new SegmentedControl(QStringLiteral("Antialias"), levels, this);
    m_antialias->setObjectName(QStringLiteral("Antialias"));
    // Segments follow the order of AntialiasLevel::allCases(), so the chosen index maps straight
    // to a level. Adding segments in another order would select the wrong level.
    connect(m_antialias, &SegmentedControl::chosen, this, [this](int index) {
        m_editor.setAntialias(AntialiasLevel::allCases()[size_t(index)]);
        sync();
    });
    layout->addWidget(panel::labelled(QStringLiteral("Antialias"), m_antialias));
    m_antialiasNote = panel::caption();
    layout->addWidget(m_antialiasNote);
    layout->addWidget(panel::divider());

    m_ramps = new QPushButton(QStringLiteral("Colour ramps…"), this);
    m_ramps->setObjectName(QStringLiteral("Colour ramps"));
    connect(m_ramps, &QPushButton::clicked, this, [this] { requestColourRamps(m_view); });
    layout->addWidget(m_ramps, 0, Qt::AlignLeft);
    m_modeNote = panel::caption();
    layout->addWidget(m_modeNote);
    m_stampNote = panel::caption(stampNote());
    layout->addWidget(m_stampNote);
    layout->addWidget(panel::caption(QStringLiteral(
        "Fills and text keep their own colour settings. The mode and ramps are saved with the document.")));

    // The stored options are compared on every change, whatever the field, but the controls are
    // refreshed only while visible and not for a bare revision change. A hidden panel may
    // therefore be out of date until showEvent() syncs it.
    connect(&editor, &EditorModel::changed, this, [this](EditorModel::Field field) {
        optionsMayHaveChanged();
        if (field != EditorModel::Field::revision && isVisible())
            sync();
    });
    // The level lives in a separate preference object with its own signal. This refresh runs even
    // while the panel is hidden.
    connect(&editor.antialiasPreference(), &AntialiasPreference::levelChanged, this, [this] { sync(); });
    // This first sync() touches the pickers and labels, so it has to come after all of them are
    // created.
    sync();
}

void PaintingModePanel::sync()
{
    const BrushPaintMode paintMode = m_editor.settings().paintMode;
    const TargetMode mode = m_editor.document().mode();
    const auto modes = BrushPaintMode::allCases();
    {
        // Keeps the combo's index signals from listeners while the model's value is copied in. The
        // inner scope ends the block before the rest is updated.
        const QSignalBlocker blocker(m_mode);
        // The distance from the start is the row: the third mode in allCases() gives 2.
        m_mode->setCurrentIndex(int(std::ranges::find(modes, paintMode) - modes.begin()));
    }
    m_help->setText(paintModeHelp(paintMode));
    const auto levels = AntialiasLevel::allCases();
    m_antialias->setCurrentIndex(int(std::ranges::find(levels, m_editor.antialias()) - levels.begin()));
    m_antialias->setEnabled(antialiasEnabled(mode));
    m_antialiasNote->setText(antialiasNote(mode));
    m_modeNote->setText(modeNote(paintMode, mode));
    m_stampNote->setVisible(showsStampNote(paintMode));
}

void PaintingModePanel::optionsMayHaveChanged()
{
    // An empty value doubles as the sign that the panel is hidden, so changes made then are not
    // reported.
    if (!m_seenOptions)
        return;
    BrushModeSettings options = m_editor.brushModeSettings();
    if (options == *m_seenOptions)
        return;
    // Stored before the editor is told: if optionsChanged() emits changed again, the nested call
    // finds equal options and returns instead of recursing.
    m_seenOptions = std::move(options);
    m_editor.optionsChanged();
}

void PaintingModePanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing the panel calls nothing: only later changes are handed on.
    m_seenOptions = m_editor.brushModeSettings();
    // Catches up with changes that the changed handler skipped while the panel was hidden.
    sync();
}

void PaintingModePanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Ends the watch before the popup opens, so changes raised by that step are not handed on as
    // this panel's.
    m_seenOptions.reset();
    finishColourRamps(m_editor, m_view);
}

} // namespace pixmoor
