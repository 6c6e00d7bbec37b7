/*
 * Lets the user set the brush shape, size and stamp spacing, and choose or delete saved brushes.
 * Control and data form a loop: a control's handler changes the model through one of the free
 * functions or directly, then sync() reads the model back into the controls. sync() also runs on
 * model changes while the panel is visible and whenever it is shown. The saved-brush rows are
 * rebuilt only when something they display has changed, and the question before a deletion is part
 * of that display, held in m_confirming.
 */
#include "app/controls/BrushSettingsPanel.hpp"

#include "app/controls/CustomBrushControls.hpp"
#include "app/controls/EditorViewState.hpp"
#include "app/controls/IconRegistry.hpp"
#include "app/controls/PanelParts.hpp"
#include "app/controls/RealSlider.hpp"
#include "app/controls/SegmentedControl.hpp"
#include "app/controls/SidePanelRules.hpp"
#include "editor/EditorModel.hpp"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace pixmoor {

namespace {

// Also the least height of a saved-brush row and both sides of its delete button.
constexpr int buttonHeight = 44;

QString name(const SavedBrush& saved)
{
    return QString::fromStdString(saved.name);
}

// The preset size buttons: a rounded rectangle in grey at 0.15 opacity, and
// the stored preset size (checked) filled with the accent colour under white
// text, as a selected tool is: it stands 3.4 : 1 from the grey of the others.
QString presetStyle(const QColor& accent)
{
    // Of rules with equal weight the later one wins, so a pressed button shows the stronger grey
    // even when it is checked.
    return QStringLiteral("QPushButton { background: rgba(128, 128, 128, 38); border: none; border-radius: 5px; }"
                          "QPushButton:checked { background: rgb(%1, %2, %3); color: white; }"
                          "QPushButton:pressed { background: rgba(128, 128, 128, 90); }")
        .arg(accent.red())
        .arg(accent.green())
        .arg(accent.blue());
}

QPushButton* sheetButton(const QString& title, std::string_view symbol, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    icons::setIcon(*button, symbol);
    return button;
}

} // namespace

// The order matters: the constructor makes the buttons in this order, and sync() and
// presetButton() match size and button by index.
const std::array<int64_t, 6>& presetBrushSizes()
{
    static const std::array<int64_t, 6> sizes { 1, 2, 4, 8, 16, 32 };
    return sizes;
}

QString brushSizeText(int64_t size)
{
    return QStringLiteral("Size: %1 pixels").arg(size);
}

QString stampSpacingText(int64_t spacing)
{
    return QStringLiteral("Spacing: %1 pixels").arg(spacing);
}

QString savedBrushRowText(const SavedBrush& saved)
{
    return QStringLiteral("%1 · %2×%3").arg(name(saved)).arg(saved.brush.width).arg(saved.brush.height);
}

QString deleteBrushTitle(const SavedBrush& saved)
{
    return QStringLiteral("Delete ") + name(saved);
}

QString deleteBrushQuestion(const SavedBrush& saved)
{
    return QStringLiteral("Delete “%1”?").arg(name(saved));
}

void BrushSizeRows::show(const EditorModel& editor) const
{
    text->setText(brushSizeText(editor.settings().brushSize));
    slider->setValue(brushSizeValue(editor));
}

// The handler lives as long as the owner and keeps a reference to the editor, so the editor must
// outlive the owner. The callback runs after every edit and must not be empty, since calling an
// empty std::function throws.
BrushSizeRows addBrushSizeRows(QVBoxLayout* layout, EditorModel& editor, QWidget* owner, std::function<void()> changed)
{
    BrushSizeRows rows { panel::subheadline(), new RealSlider(1, 32, 1, owner) };
    rows.slider->setAccessibleName(QStringLiteral("Brush size"));
    QObject::connect(rows.slider, &RealSlider::edited, owner, [&editor, changed = std::move(changed)](double value) {
        setBrushSize(editor, value);
        changed();
    });
    layout->addWidget(rows.text);
    layout->addWidget(rows.slider);
    return rows;
}

// Choosing the shape already stored returns at once and leaves a custom brush in use, unlike
// choosePresetSize(), which always switches to the preset.
void choosePresetShape(EditorModel& editor, bool round)
{
    if (editor.settings().roundBrush == round)
        return;
    // The settings are copied, changed in one field and put back whole, so the other fields keep
    // their values.
    PaintSettings settings = editor.settings();
    settings.roundBrush = round;
    editor.setSettings(std::move(settings));
    editor.dropFloatingPlacement();
    editor.setUseCustomBrush(false);
}

void choosePresetSize(EditorModel& editor, int64_t size)
{
    editor.dropFloatingPlacement();
    editor.setUseCustomBrush(false);
    // Copied after the two calls above, so that writing the copy back cannot undo anything they
    // change in the settings.
    PaintSettings settings = editor.settings();
    settings.brushSize = size;
    editor.setSettings(std::move(settings));
}

void setStampSpacingValue(EditorModel& editor, double value)
{
    // Rounds to the nearest whole pixel, halves upwards for the slider's positive values: 2.4
    // gives 2 and 2.5 gives 3.
    editor.setStampSpacing(int64_t(std::round(value)));
}

void setUseCustomBrushFromToggle(EditorModel& editor, bool on)
{
    // Without this return, a toggle that changes nothing would still raise the revision below.
    if (editor.useCustomBrush() == on)
        return;
    editor.setUseCustomBrush(on);
    // Only switching off drops a floating placement; switching on leaves it alone.
    if (!on)
        editor.dropFloatingPlacement();
    editor.incrementRevision();
}

// The panel keeps a reference to the editor, and its button handlers keep one to the view state,
// so both must outlive the panel.
BrushSettingsPanel::BrushSettingsPanel(EditorModel& editor, EditorViewState& view, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    QVBoxLayout* layout = panel::column(this, 16, 16);
    layout->addWidget(panel::header(
        QStringLiteral("Brush"), [&view] { view.setShowBrushes(false); }, &m_done));

    m_shape = new SegmentedControl(
        QStringLiteral("Shape"), { { QStringLiteral("Square"), {} }, { QStringLiteral("Round"), {} } });
    // Index 1 is Round by the order of the segments above; sync() uses the same numbering.
    connect(m_shape, &SegmentedControl::chosen, this, [this](int index) {
        choosePresetShape(m_editor, index == 1);
        sync();
    });
    layout->addWidget(panel::labelled(QStringLiteral("Shape"), m_shape));

    m_size = addBrushSizeRows(layout, editor, this, [this] { sync(); });

    auto* grid = new QWidget(this);
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setHorizontalSpacing(0);
    // The accent colour is read once, here, and fixed into the style the preset buttons share.
    const QString style = presetStyle(palette().color(QPalette::Highlight));
    int position = 0;
    for (int64_t size : presetBrushSizes()) {
        auto* button = new QPushButton(QStringLiteral("%1 px").arg(size), grid);
        button->setCheckable(true);
        button->setFixedHeight(buttonHeight);
        button->setMinimumWidth(10);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setStyleSheet(style);
        // Clicking a checkable button flips its own check mark, so a click on the size in use
        // would clear it; the sync() that follows sets it again. sync() in turn cannot trigger
        // this handler, as setChecked() does not emit clicked.
        connect(button, &QPushButton::clicked, this, [this, size] {
            choosePresetSize(m_editor, size);
            sync();
        });
        // Three buttons to a row: the fifth, 16 px, has position 4 and goes to row 1, column 1,
        // counting from 0.
        gridLayout->addWidget(button, position / 3, position % 3);
        m_presets.push_back(button);
        ++position;
    }
    layout->addWidget(grid);

    m_spacingText = panel::text();
    layout->addWidget(m_spacingText);
    m_spacing = new RealSlider(1, 64, 1, this);
    m_spacing->setAccessibleName(QStringLiteral("Stamp spacing"));
    connect(m_spacing, &RealSlider::edited, this, [this](double value) {
        setStampSpacingValue(m_editor, value);
        sync();
    });
    layout->addWidget(m_spacing);

    // The sheet buttons close the popover before the sheet's draft opens.
    m_helpers = sheetButton(QStringLiteral("Drawing helpers…"), "ruler", this);
    connect(m_helpers, &QPushButton::clicked, this, [this, &view] {
        view.setShowBrushes(false);
        m_editor.openDrawingHelpers();
    });
    layout->addWidget(m_helpers);
    m_replace = sheetButton(QStringLiteral("Replace colours…"), "arrow.triangle.2.circlepath", this);
    connect(m_replace, &QPushButton::clicked, this, [this, &view] {
        view.setShowBrushes(false);
        m_editor.beginColourReplacement();
    });
    layout->addWidget(m_replace);
    layout->addWidget(panel::divider());

    m_useCustom = new QCheckBox(QStringLiteral("Use custom brush"), this);
    // Unlike clicked, toggled is also emitted when code changes the box, which is why sync()
    // blocks the signal while setting it.
    connect(m_useCustom, &QCheckBox::toggled, this, [this](bool on) {
        setUseCustomBrushFromToggle(m_editor, on);
        sync();
    });
    layout->addWidget(m_useCustom);

    m_list = new QWidget(this);
    m_listLayout = panel::column(m_list, 4, 0);
    layout->addWidget(m_list);
    m_hint = panel::caption(QStringLiteral("Select artwork, then choose Pick Up as Brush from the selection options."));
    layout->addWidget(m_hint);

    m_custom = new CustomBrushControls(editor, view, this);
    layout->addWidget(m_custom);

    layout->addWidget(panel::caption(QStringLiteral("Outlines use the brush. The eraser always uses the square or "
                                                    "round preset.")));

    // A hidden panel (the popover closed) catches up when it is shown.
    connect(&editor, &EditorModel::changed, this, [this] {
        if (isVisible())
            sync();
    });
    // Comes last because sync() uses the controls created above without testing their pointers.
    sync();
}

QPushButton* BrushSettingsPanel::presetButton(int64_t size) const
{
    const auto& sizes = presetBrushSizes();
    const auto found = std::ranges::find(sizes, size);
    // A size without a preset, such as 3, gives null.
    return found == sizes.end() ? nullptr : m_presets[size_t(found - sizes.begin())];
}

void BrushSettingsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    sync();
}

void BrushSettingsPanel::sync()
{
    const PaintSettings& settings = m_editor.settings();
    m_shape->setCurrentIndex(settings.roundBrush ? 1 : 0);
    m_size.show(m_editor);
    // The highlight follows the preset size alone, also under a custom brush.
    for (size_t i = 0; i < m_presets.size(); ++i) {
        const QSignalBlocker blocker(m_presets[i]);
        // A size set by the slider that is no preset, such as 5, leaves every button unchecked.
        m_presets[i]->setChecked(presetBrushSizes()[i] == settings.brushSize);
    }
    const int64_t spacing = m_editor.stampSpacing();
    m_spacingText->setText(stampSpacingText(spacing));
    m_spacing->setValue(double(spacing));

    // Must run before the lines below that read m_rows, or they would enable and show things by
    // the previous list.
    syncRows();
    {
        // Unblocked, a change here would run the toggle's handler, which edits the model and calls
        // sync() again from within this one.
        const QSignalBlocker blocker(m_useCustom);
        m_useCustom->setChecked(m_editor.useCustomBrush());
    }
    // With no compatible brush to use, the box is disabled and the hint takes the place of the
    // list.
    m_useCustom->setEnabled(!m_rows.empty());
    m_list->setVisible(!m_rows.empty());
    m_hint->setVisible(m_rows.empty());
    // The controls keep themselves in step while shown, and catch up when shown.
    m_custom->setVisible(m_editor.activeSavedBrush() != nullptr);
}

void BrushSettingsPanel::syncRows()
{
    // The compatible brushes, read in place: the list may hold large brushes.
    const TargetMode mode = m_editor.document().mode();
    // These pointers hold only while the model's brush list stays unchanged, so they are used
    // within this call and never stored; the rows keep ids and text instead.
    std::vector<const SavedBrush*> compatible;
    for (const SavedBrush& saved : m_editor.brushes())
        if (saved.brush.mode.sharesCells(mode))
            compatible.push_back(&saved);
    // Withdraws the question when its brush has been deleted or no longer suits the document's
    // mode, so that it does not come back if the brush becomes compatible again.
    if (m_confirming
        && std::ranges::none_of(compatible, [&](const SavedBrush* saved) { return saved->id == *m_confirming; }))
        m_confirming.reset();

    // A key holds everything that can change in a row: its brush, its text, the check mark and the
    // open question. Anything further that a row displays has to join the key, or a change to it
    // would not rebuild the rows.
    std::vector<RowKey> keys;
    for (const SavedBrush* saved : compatible)
        keys.push_back({ saved->id, savedBrushRowText(*saved), m_editor.selectedBrushID() == saved->id,
            m_confirming == saved->id });
    // sync() runs for every slider step, so equal keys must leave the rows alone; rebuilding them
    // would also lose keyboard focus inside the list.
    if (keys == m_rowKeys && m_rows.size() == keys.size())
        return;
    m_rowKeys = keys;
    // The old rows go later: one of their buttons may be what is running now.
    for (const Row& row : m_rows) {
        m_listLayout->removeWidget(row.widget);
        row.widget->hide();
        row.widget->deleteLater();
    }
    // The list forgets the old rows now, though their widgets live on until the event loop deletes
    // them.
    m_rows.clear();
    for (size_t i = 0; i < compatible.size(); ++i) {
        Row row = makeRow(*compatible[i], keys[i].chosen);
        m_listLayout->addWidget(row.widget);
        // At once, not when the layout gets round to it.
        row.widget->setVisible(true);
        m_rows.push_back(row);
    }
}

// Builds both faces of a row, the line with its two buttons and the deletion question, and shows
// one of them. Switching between them happens by building the row again, not by changing it in
// place.
BrushSettingsPanel::Row BrushSettingsPanel::makeRow(const SavedBrush& saved, bool chosen)
{
    Row row;
    row.id = saved.id;
    row.widget = new QWidget(m_list);
    auto* stack = new QVBoxLayout(row.widget);
    stack->setContentsMargins(0, 0, 0, 0);

    auto* line = new QWidget(row.widget);
    auto* lineLayout = new QHBoxLayout(line);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    row.choose = new QPushButton(line);
    row.choose->setFlat(true);
    row.choose->setMinimumHeight(buttonHeight);
    row.choose->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The button has no text of its own, as a label inside it shows the name, so assistive tools
    // need the text given here.
    row.choose->setAccessibleName(savedBrushRowText(saved));
    auto* label = new QHBoxLayout(row.choose);
    label->setContentsMargins(8, 0, 8, 0);
    row.text = new QLabel(savedBrushRowText(saved), row.choose);
    // A label guesses its format by default; as plain text, a brush name containing markup appears
    // as typed.
    row.text->setTextFormat(Qt::PlainText);
    // Lets clicks on the text pass to the button beneath; the check mark needs the same.
    row.text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row.checkmark = new QLabel(row.choose);
    row.checkmark->setPixmap(icons::icon("checkmark").pixmap(16, 16));
    row.checkmark->setAttribute(Qt::WA_TransparentForMouseEvents);
    row.checkmark->setVisible(chosen);
    label->addWidget(row.text);
    label->addStretch(1);
    label->addWidget(row.checkmark);
    // The handlers capture a copy of the id, because the saved brush may have moved or gone by the
    // time a button is clicked.
    const QUuid id = saved.id;
    connect(row.choose, &QPushButton::clicked, this, [this, id] {
        // Choosing a brush also withdraws a question left open in another row.
        m_confirming.reset();
        m_editor.useSavedBrush(id);
        sync();
    });
    lineLayout->addWidget(row.choose, 1);

    row.remove = new QToolButton(line);
    icons::setIcon(*row.remove, "trash");
    row.remove->setFixedSize(buttonHeight, buttonHeight);
    row.remove->setAutoRaise(true);
    row.remove->setAccessibleName(deleteBrushTitle(saved));
    connect(row.remove, &QToolButton::clicked, this, [this, id] {
        // There is a single pending id, so asking about this brush replaces a question open
        // elsewhere. The changed key makes sync() rebuild the rows, including the one whose button
        // is running this handler.
        m_confirming = id;
        sync();
    });
    lineLayout->addWidget(row.remove);
    stack->addWidget(line);

    // Deleting cannot be undone: the row asks first.
    row.confirmation = new QWidget(row.widget);
    auto* confirm = new QHBoxLayout(row.confirmation);
    confirm->setContentsMargins(8, 0, 0, 0);
    auto* question = panel::callout(deleteBrushQuestion(saved));
    confirm->addWidget(question, 1);
    row.cancelDelete = new QPushButton(QStringLiteral("Cancel"), row.confirmation);
    row.confirmDelete = new QPushButton(QStringLiteral("Delete"), row.confirmation);
    QPalette destructive = row.confirmDelete->palette();
    destructive.setColor(QPalette::ButtonText, QColor(220, 50, 47));
    row.confirmDelete->setPalette(destructive);
    confirm->addWidget(row.cancelDelete);
    confirm->addWidget(row.confirmDelete);
    connect(row.cancelDelete, &QPushButton::clicked, this, [this] {
        m_confirming.reset();
        sync();
    });
    connect(row.confirmDelete, &QPushButton::clicked, this, [this, id] {
        // Cleared before the deletion, so that a sync() set off by the model during it finds no
        // question pending.
        m_confirming.reset();
        m_editor.deleteBrushes(id);
        sync();
    });
    stack->addWidget(row.confirmation);
    // When no question is open the optional is empty, which equals no id, and the normal line is
    // shown.
    const bool confirming = m_confirming == id;
    line->setVisible(!confirming);
    row.confirmation->setVisible(confirming);
    return row;
}

} // namespace pixmoor
