/*
 * Builds the controls that edit the model's fill settings, and decides which of them a fill style
 * and kind of document call for. The constructor creates the rows for all styles once; sync() then
 * shows, hides and fills them from the model, which holds the only copy of the settings. A user's
 * edit goes the other way: it changes a copy of the settings, stores that in the model and calls
 * sync() again. Changes made elsewhere arrive through the model's changed signal while the panel
 * is visible, and through showEvent() otherwise. Checkbox signals are blocked during sync(), so
 * that a refresh is not taken for an edit.
 */
#include "app/controls/FillOptionsPanel.hpp"

#include "app/controls/BrushPreview.hpp"
#include "app/controls/EditorViewState.hpp"
#include "app/controls/IconRegistry.hpp"
#include "app/controls/PanelParts.hpp"
#include "app/controls/RealSlider.hpp"
#include "app/controls/SegmentedControl.hpp"
#include "app/controls/SidePanelRules.hpp"
#include "editor/EditorModel.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>
#include <ranges>

namespace pixmoor {

namespace {
// The length is passed along because a string_view need not end in a zero byte.
QString title(std::string_view raw)
{
    return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

// Gives a value's position in allCases(), the order in which the constructor adds the choices, so
// a position in a picker and a value convert both ways. A value not in the list would give the
// list's size, one past the last choice.
template <class Enum> int indexOf(Enum value)
{
    // Held in one local so that the found position and begin() belong to the same container, even
    // if allCases() returns a new one at each call.
    const auto cases = Enum::allCases();
    return int(std::ranges::find(cases, value) - cases.begin());
}

// Makes a group that can be shown or hidden as a whole, and points the caller's `layout` at the
// new group's own column. The widget has no parent until the caller adds it to the panel's layout.
QWidget* group(QVBoxLayout*& layout)
{
    auto* widget = new QWidget;
    layout = panel::column(widget, 16, 0);
    return widget;
}
} // namespace

QString fillStyleTitle(FillStyle style)
{
    return title(style.rawValue());
}

QString fillPatternTitle(FillPattern pattern)
{
    return title(pattern.rawValue());
}

QString gradientDirectionTitle(GradientDirection direction)
{
    return title(direction.rawValue());
}

// Works from the arguments alone, without the model or any widget. A gradient in an attribute
// document, for example, gives gradient and patternGradientNote but no dither; a brush style
// without a custom brush gives brush but no brushPreview, which sync() turns into the advice.
FillRows fillRows(FillStyle style, bool attributeDocument, bool hasCustomBrush)
{
    FillRows rows;
    rows.pattern = style == FillStyle::pattern;
    rows.gradient = style == FillStyle::gradient;
    rows.dither = rows.gradient && !attributeDocument;
    rows.brush = style.usesBrush();
    rows.perspectiveButton = style == FillStyle::brushPerspective;
    rows.brushPreview = rows.brush && hasCustomBrush;
    rows.patternGradientNote = rows.pattern || rows.gradient;
    return rows;
}

// Comparing the two switches for equality also keeps the toggle enabled when neither INK nor PAPER
// is written: on/on and off/off enable it, on/off and off/on do not.
bool backgroundToggleEnabled(bool attributeDocument, const PaintSettings& settings)
{
    return !attributeDocument || settings.writeInk == settings.writePaper;
}

QString capturedBrushCaption(int64_t width, int64_t height)
{
    return QStringLiteral("Captured brush · %1×%2").arg(width).arg(height);
}

QString brushFillNote(bool attributeDocument)
{
    if (attributeDocument)
        return QStringLiteral("Each cell takes the brush's most common colours there, across the whole cell. The INK, "
                              "PAPER, BRIGHT and FLASH switches choose what is written.");
    return QStringLiteral("The brush's colours are matched to this palette. Painting modes do not apply.");
}

QString patternGradientNote(bool attributeDocument)
{
    if (attributeDocument)
        return QStringLiteral("Patterns use INK and PAPER, and gradients dither from PAPER to INK. The INK, PAPER, "
                              "BRIGHT and FLASH switches choose what is written.");
    return QStringLiteral("Gradients run from the background colour to the foreground, through the palette's nearest "
                          "colours or dithered between the two.");
}

// Rounds 2.4 to 2 and 2.5 to 3. It sets no limits of its own on the value, and refreshes no panel:
// the slider's handler calls sync() after it.
void setPatternScale(EditorModel& editor, double value)
{
    FillSettings fill = editor.fillOptions();
    fill.patternScale = int64_t(std::round(value));
    editor.setFillOptions(std::move(fill));
}

void openFillPerspective(EditorModel& editor, EditorViewState& view)
{
    view.setShowFill(false);
    view.setToolOptions(std::nullopt);
    // The model refuses during a painting gesture; the popover closes all the same.
    editor.openPerspectiveSettings();
}

// The handlers keep references to `editor` and `view`, so both must outlive the panel. Each group
// is built whatever the current style is, since sync() sets properties on all the controls without
// checking for null.
FillOptionsPanel::FillOptionsPanel(EditorModel& editor, EditorViewState& view, bool withHeader, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("fillOptionsPanel"));
    QVBoxLayout* layout = panel::column(this, 16, withHeader ? 16 : 0);
    // m_done is handed out only here, so without a header doneButton() stays null.
    if (withHeader)
        layout->addWidget(panel::header(
            QStringLiteral("Fill options"),
            [&view] {
                view.setShowFill(false);
                view.setToolOptions(std::nullopt);
            },
            &m_done));

    m_style = new QComboBox(this);
    m_style->setAccessibleName(QStringLiteral("Style"));
    for (FillStyle style : FillStyle::allCases())
        m_style->addItem(fillStyleTitle(style));
    // activated comes only from a user's choice, not from setCurrentIndex(), and its index counts
    // in the order the loop above added the styles.
    connect(m_style, &QComboBox::activated, this, [this](int index) {
        write([index](FillSettings& fill) { fill.style = FillStyle::allCases()[size_t(index)]; });
    });
    layout->addWidget(panel::labelled(QStringLiteral("Style"), m_style));

    // Reused for all three groups: each call of group() points it at the next column, so rows must
    // be added before the following call.
    QVBoxLayout* rows = nullptr;
    m_patternGroup = group(rows);
    std::vector<SegmentedControl::Item> patterns;
    for (FillPattern pattern : FillPattern::allCases())
        patterns.push_back({ fillPatternTitle(pattern), {} });
    m_pattern = new SegmentedControl(QStringLiteral("Pattern"), patterns);
    connect(m_pattern, &SegmentedControl::chosen, this, [this](int index) {
        write([index](FillSettings& fill) { fill.pattern = FillPattern::allCases()[size_t(index)]; });
    });
    rows->addWidget(panel::labelled(QStringLiteral("Pattern"), m_pattern));
    m_scaleText = panel::text();
    rows->addWidget(m_scaleText);
    m_scale = new RealSlider(1, 8, 1);
    m_scale->setAccessibleName(QStringLiteral("Pattern scale"));
    // The sync() afterwards brings the slider and its text to the stored whole number: an edit to
    // 2.6 is stored as 3 and shown as 3.
    connect(m_scale, &RealSlider::edited, this, [this](double value) {
        setPatternScale(m_editor, value);
        sync();
    });
    rows->addWidget(m_scale);
    m_transparent = new QCheckBox(QStringLiteral("Transparent background"));
    // toggled also fires when the program changes the box, unlike activated above, which is why
    // sync() has to block the checkboxes' signals.
    connect(m_transparent, &QCheckBox::toggled, this,
        [this](bool on) { write([on](FillSettings& fill) { fill.transparentBackground = on; }); });
    rows->addWidget(m_transparent);
    layout->addWidget(m_patternGroup);

    m_gradientGroup = group(rows);
    std::vector<SegmentedControl::Item> directions;
    for (GradientDirection direction : GradientDirection::allCases())
        directions.push_back({ gradientDirectionTitle(direction), {} });
    m_direction = new SegmentedControl(QStringLiteral("Direction"), directions);
    connect(m_direction, &SegmentedControl::chosen, this, [this](int index) {
        write([index](FillSettings& fill) { fill.direction = GradientDirection::allCases()[size_t(index)]; });
    });
    rows->addWidget(panel::labelled(QStringLiteral("Direction"), m_direction));
    m_reverse = new QCheckBox(QStringLiteral("Reverse"));
    connect(m_reverse, &QCheckBox::toggled, this,
        [this](bool on) { write([on](FillSettings& fill) { fill.reverse = on; }); });
    rows->addWidget(m_reverse);
    m_dither = new QCheckBox(QStringLiteral("Dither endpoints"));
    connect(m_dither, &QCheckBox::toggled, this,
        [this](bool on) { write([on](FillSettings& fill) { fill.dither = on; }); });
    rows->addWidget(m_dither);
    layout->addWidget(m_gradientGroup);

    m_brushGroup = group(rows);
    m_perspective = new QPushButton(QStringLiteral("Perspective settings…"));
    icons::setIcon(*m_perspective, "perspective");
    connect(m_perspective, &QPushButton::clicked, this, [this, &view] { openFillPerspective(m_editor, view); });
    rows->addWidget(m_perspective, 0, Qt::AlignLeft);
    // Starts with an empty brush, and stays hidden until sync() finds a custom brush and a brush
    // style together.
    m_preview = new BrushPreview(PixelBrush {}, 1, false);
    m_preview->setObjectName(QStringLiteral("brushPreview"));
    m_preview->setFixedHeight(120);
    rows->addWidget(m_preview);
    m_brushCaption = panel::caption();
    rows->addWidget(m_brushCaption);
    m_brushAdvice = panel::callout(
        QStringLiteral("Brush fills need a custom brush: pick one up, or choose one with Use custom brush."));
    rows->addWidget(m_brushAdvice);
    m_brushOpaque = new QCheckBox(QStringLiteral("Include transparent brush colour"));
    connect(m_brushOpaque, &QCheckBox::toggled, this,
        [this](bool on) { write([on](FillSettings& fill) { fill.brushOpaque = on; }); });
    rows->addWidget(m_brushOpaque);
    rows->addWidget(panel::caption(QStringLiteral("Tile repeats from the canvas corner, Stretch fits the area, Wrap "
                                                  "follows its rows and columns, and Perspective uses the plane "
                                                  "settings.")));
    m_brushNote = panel::caption();
    rows->addWidget(m_brushNote);
    layout->addWidget(m_brushGroup);

    m_patternNote = panel::caption();
    layout->addWidget(m_patternNote);
    layout->addWidget(panel::caption(QStringLiteral(
        "Used by Fill and every filled shape. Patterns line up with the canvas; gradients span the filled area.")));

    // sync() reads the document's mode, the paint settings and the custom brush besides the fill
    // options, so a change to any field but revision can alter what is shown.
    connect(&editor, &EditorModel::changed, this, [this](EditorModel::Field field) {
        if (field != EditorModel::Field::revision)
            syncIfShown();
    });
    // Called directly because a widget under construction is not visible yet, and syncIfShown()
    // would do nothing.
    sync();
}

// Applies `change` to a fresh copy of the model's settings, so the fields it leaves alone keep
// their current values. The closing sync() reads the model again: the controls show what it holds,
// and the rows follow a newly chosen style.
void FillOptionsPanel::write(const std::function<void(FillSettings&)>& change)
{
    FillSettings fill = m_editor.fillOptions();
    change(fill);
    m_editor.setFillOptions(std::move(fill));
    sync();
}

// Only reads the model. It can be called at any time after construction, and repeatedly.
void FillOptionsPanel::sync()
{
    const FillSettings& fill = m_editor.fillOptions();
    const bool attributes = m_editor.document().mode().usesAttributes();
    const std::optional<PixelBrush> brush = m_editor.activeCustomBrush();
    const FillRows rows = fillRows(fill.style, attributes, brush.has_value());

    // This blocker lasts to the end of the function; those for the checkboxes end with their own
    // braces.
    const QSignalBlocker styleBlocker(m_style);
    m_style->setCurrentIndex(indexOf(fill.style));
    m_patternGroup->setVisible(rows.pattern);
    m_pattern->setCurrentIndex(indexOf(fill.pattern));
    m_scaleText->setText(QStringLiteral("Pattern scale: %1 pixels").arg(fill.patternScale));
    m_scale->setValue(double(fill.patternScale));
    {
        // Without the blocker, setChecked() would emit toggled, and the handler would write to the
        // model and enter sync() again from within it.
        const QSignalBlocker blocker(m_transparent);
        m_transparent->setChecked(fill.transparentBackground);
    }
    // Depends on the INK and PAPER switches, which are paint settings rather than fill settings.
    m_transparent->setEnabled(backgroundToggleEnabled(attributes, m_editor.settings()));

    m_gradientGroup->setVisible(rows.gradient);
    m_direction->setCurrentIndex(indexOf(fill.direction));
    {
        const QSignalBlocker reverseBlocker(m_reverse);
        const QSignalBlocker ditherBlocker(m_dither);
        m_reverse->setChecked(fill.reverse);
        m_dither->setChecked(fill.dither);
    }
    m_dither->setVisible(rows.dither);

    m_brushGroup->setVisible(rows.brush);
    m_perspective->setVisible(rows.perspectiveButton);
    // Without a brush the preview and caption keep their earlier content, which is not seen
    // because brushPreview is false then.
    if (brush) {
        m_preview->setAspect(m_editor.document().format.pixelAspect());
        m_preview->setBrush(*brush);
    }
    m_preview->setVisible(rows.brushPreview);
    m_brushCaption->setVisible(rows.brushPreview);
    if (brush)
        m_brushCaption->setText(capturedBrushCaption(brush->width, brush->height));
    // For a brush style exactly one of the preview and this advice is shown; for other styles,
    // neither.
    m_brushAdvice->setVisible(rows.brush && !rows.brushPreview);
    {
        const QSignalBlocker blocker(m_brushOpaque);
        m_brushOpaque->setChecked(fill.brushOpaque);
    }
    // Set at each refresh rather than once, as the wording depends on whether the document uses
    // attributes.
    m_brushNote->setText(brushFillNote(attributes));

    m_patternNote->setVisible(rows.patternGradientNote);
    m_patternNote->setText(patternGradientNote(attributes));
}

void FillOptionsPanel::syncIfShown()
{
    // Hidden panels (the popovers not open) catch up when they are shown.
    if (isVisible())
        sync();
}

// Makes up for the changes syncIfShown() passed over while the panel was hidden.
void FillOptionsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    sync();
}

} // namespace pixmoor
