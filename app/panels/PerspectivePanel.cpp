/*
 * Edits a perspective plane with check boxes, sliders and steppers, and shows the active custom
 * brush beside its projection onto that plane. A control's signal goes to edit(), which copies the
 * current plane, changes it and hands the whole value to the model. The model's changed signal
 * leads to sync(), which writes the model's values back into the controls. A change of the draft
 * also asks the model for a new projection, and syncBrushSection() picks what to show from the
 * brush, the projection and the busy state.
 */
#include "app/panels/PerspectivePanel.hpp"

#include "app/controls/BrushPreview.hpp"
#include "app/controls/PanelParts.hpp"
#include "app/controls/RealSlider.hpp"
#include "app/controls/SheetTitles.hpp"
#include "app/controls/Stepper.hpp"
#include "app/panels/PreviewSheetParts.hpp"
#include "editor/EditorModel.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pixmoor {

namespace {

// The height of both brush previews and of the ground that stands in for a
// projection that failed, in points.
constexpr int previewHeight = 120;

// The slider limits are those of a valid plane, so the sliders never make one invalid.
struct SliderRange {
    double minimum;
    double maximum;
    double step;
};
constexpr SliderRange angleRange { -180, 180, 1 };
// 0 lies 48 steps of 8 above -384, so the default depth falls on a step.
constexpr SliderRange depthRange { -384, 2048, 8 };
// 0.125 is exact in binary, so its multiples carry no rounding error: the default scale 1 is 8 ×
// 0.125, and 8 is 64 × 0.125.
constexpr SliderRange scaleRange { 0.125, 8, 0.125 };
constexpr int64_t minimumGridSpacing = 1;
constexpr int64_t maximumGridSpacing = 256;

QString angleTitle(PerspectivePanel::Slider slider)
{
    switch (slider) {
    case PerspectivePanel::Slider::pitch: return QStringLiteral("Pitch · X");
    case PerspectivePanel::Slider::yaw: return QStringLiteral("Yaw · Y");
    case PerspectivePanel::Slider::roll: return QStringLiteral("Roll · Z");
    // Depth and brush scale have no angle title; the callers here pass the three angles.
    default: return {};
    }
}

// Maps a slider to its field, so that the same lookup serves edit(), which writes through the
// pointer, and sync(), which reads through it. The pointer is valid as long as `settings` lives.
// Callers dereference it unchecked, so a new Slider value needs its own case here.
double* sliderField(PerspectiveSettings& settings, PerspectivePanel::Slider slider)
{
    switch (slider) {
    case PerspectivePanel::Slider::pitch: return &settings.pitch;
    case PerspectivePanel::Slider::yaw: return &settings.yaw;
    case PerspectivePanel::Slider::roll: return &settings.roll;
    case PerspectivePanel::Slider::depth: return &settings.depth;
    case PerspectivePanel::Slider::brushScale: return &settings.brushScale;
    }
    return nullptr;
}

// A flat area of the previews' ground colour.
QWidget* groundArea()
{
    auto* ground = new QWidget;
    // A plain child widget lets its parent's background show through; the window colour set below
    // is painted because of this flag.
    ground->setAutoFillBackground(true);
    QPalette palette = ground->palette();
    palette.setColor(QPalette::Window, brushPreviewGround());
    ground->setPalette(palette);
    ground->setFixedHeight(previewHeight);
    return ground;
}

} // namespace

PerspectiveSettings perspectivePanelDefault()
{
    PerspectiveSettings settings;
    settings.enabled = false;
    settings.pitch = 0;
    settings.yaw = 0;
    settings.roll = 0;
    settings.depth = 0;
    settings.brushScale = 1;
    // No stored centre stands for the canvas middle, which shownCentre() works out from the side's
    // length, so one default fits a canvas of any size.
    settings.centreX = std::nullopt;
    settings.centreY = std::nullopt;
    settings.showGrid = true;
    settings.gridSpacing = 32;
    return settings;
}

PerspectiveSettings perspectiveResetValue()
{
    PerspectiveSettings settings = perspectivePanelDefault();
    // Reset turns perspective painting on even if it was off, and also brings back the grid with a
    // spacing of 32.
    settings.enabled = true;
    return settings;
}

PerspectiveSettings editedPerspective(const EditorModel& editor)
{
    // This is a copy: changing it leaves the model as it is until edit() hands it back.
    return editor.perspectiveDraft().value_or(perspectivePanelDefault());
}

int64_t wholeNumber(double value)
{
    // A plane read from a file may hold anything; a cast of NaN or of a value
    // beyond 64 bits would be undefined.
    if (!std::isfinite(value))
        return 0;
    // Just below 2^63 (about 9.223e18). The largest int64_t itself rounds up to 2^63 as a double,
    // which would no longer fit the cast. So 1e300 gives 9200000000000000000, and -45.9 gives -45.
    constexpr double limit = 9.2e18;
    return int64_t(std::clamp(std::trunc(value), -limit, limit));
}

int64_t shownCentre(std::optional<double> centre, int64_t extent)
{
    // A stored centre of 0 is kept, since the optional holds a value. Without one, a side of 321
    // gives 160.5 and shows 160.
    return wholeNumber(centre.value_or(double(extent) * 0.5));
}

QString angleText(const QString& title, double degrees)
{
    // Fractions are dropped toward zero, so -0.5 reads 0°. The title is filled in first and must
    // hold no place marker of its own, or the number would land there.
    return QStringLiteral("%1: %2°").arg(title).arg(wholeNumber(degrees));
}

QString depthText(double depth)
{
    return QStringLiteral("Depth: %1 · positive moves away").arg(wholeNumber(depth));
}

QString brushScaleText(double scale)
{
    // 1 reads "1×" and 0.125 reads "0.125×". A step such as 1.125 has four significant digits, so
    // its text is rounded while the stored scale keeps its full value.
    return QStringLiteral("Brush scale: ") + QString::asprintf("%.3g", scale) + QStringLiteral("×");
}

PerspectivePanel::PerspectivePanel(EditorModel& editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("perspectivePanel"));
    const PreviewSheetFrame frame = buildDraftSheet(this, QString::fromLatin1(sheetTitles::perspective));
    m_cancel = frame.cancel;
    m_apply = frame.apply;
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_editor.cancelPerspective(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { m_editor.applyPerspective(); });
    QVBoxLayout* layout = frame.column;
    // The widget that the column lays out; the controls below take it as their parent.
    QWidget* content = layout->parentWidget();

    // The member pointer picks the flag to write, so one helper serves both check boxes.
    // QCheckBox::toggled also fires when code changes the state, which is why sync() blocks it.
    auto toggle = [&](Toggle which, const QString& title, bool PerspectiveSettings::*field) {
        auto* box = new QCheckBox(title, content);
        connect(box, &QCheckBox::toggled, this,
            [this, field](bool on) { edit([=](PerspectiveSettings& settings) { settings.*field = on; }); });
        m_toggles[which] = box;
        layout->addWidget(box);
    };
    auto slider = [&](Slider which, SliderRange range, const QString& label, QBoxLayout* into) {
        auto* result = new RealSlider(range.minimum, range.maximum, range.step, content);
        result->setAccessibleName(label);
        result->setMinimumWidth(260);
        // `which` is captured by value because the handler outlives this constructor call.
        connect(result, &RealSlider::edited, this, [this, which](double value) {
            edit([=](PerspectiveSettings& settings) { *sliderField(settings, which) = value; });
        });
        m_sliders[which] = result;
        auto* text = panel::text();
        m_sliderTexts[which] = text;
        // By Qt's layout rules, a widget in a row that has no parent yet gets its parent when the
        // row joins the column.
        into->addWidget(text);
        into->addWidget(result);
    };
    auto stepper = [&](Step which, const std::function<void(PerspectiveSettings&, int64_t)>& write) {
        auto* result = new Stepper(content);
        // `write` is copied into the handler: the parameter refers to a temporary std::function
        // that is gone after the call. The inner lambda may capture by reference, since edit()
        // runs it before returning.
        connect(result, &Stepper::stepped, this,
            [this, write](int64_t value) { edit([&](PerspectiveSettings& settings) { write(settings, value); }); });
        m_steppers[which] = result;
        layout->addWidget(result);
    };

    toggle(Toggle::enabled, QStringLiteral("Perspective painting"), &PerspectiveSettings::enabled);

    // The brush section: both previews side by side with the status line under
    // them, or the advice when no custom brush is active.
    auto* brushSection = new QWidget(content);
    auto* brushLayout = new QVBoxLayout(brushSection);
    brushLayout->setContentsMargins(0, 0, 0, 0);
    m_brushRow = new QWidget(brushSection);
    auto* row = new QHBoxLayout(m_brushRow);
    row->setContentsMargins(0, 0, 0, 0);
    // Puts the caption on top and returns the column, so that the caller can add the preview below
    // it. The equal stretch of 1 shares the row's width evenly.
    auto previewColumn = [&](QLabel* caption) {
        auto* column = new QVBoxLayout;
        caption->setAlignment(Qt::AlignHCenter);
        column->addWidget(caption);
        row->addLayout(column, 1);
        return column;
    };
    QVBoxLayout* captured = previewColumn(panel::caption(QStringLiteral("Captured brush")));
    // Starts with an empty brush and an aspect of 1; the sync() that ends the constructor fills in
    // the real ones when a custom brush is active.
    m_captured = new BrushPreview(PixelBrush {}, 1, true);
    m_captured->setObjectName(QStringLiteral("capturedBrush"));
    m_captured->setFixedHeight(previewHeight);
    m_captured->setMinimumWidth(140);
    captured->addWidget(m_captured);
    m_projectedCaption = panel::caption();
    QVBoxLayout* projected = previewColumn(m_projectedCaption);
    m_projected = new BrushPreview(PixelBrush {}, 1, true);
    m_projected->setObjectName(QStringLiteral("projectedBrush"));
    m_projected->setFixedHeight(previewHeight);
    m_projected->setMinimumWidth(140);
    projected->addWidget(m_projected);
    // Shares the column with m_projected, and syncBrushSection() shows one of the two. Both have
    // the same fixed height, so swapping them does not move the controls below.
    m_projectedGround = groundArea();
    m_projectedGround->setObjectName(QStringLiteral("projectionUnavailable"));
    m_projectedGround->setMinimumWidth(140);
    projected->addWidget(m_projectedGround);
    brushLayout->addWidget(m_brushRow);

    m_progress = new BusyRow(panel::caption(QStringLiteral("Updating projection…")), brushSection);
    brushLayout->addWidget(m_progress);
    m_failure = panel::warning(QStringLiteral("The brush can't be drawn on this plane: it is edge-on, too close, or "
                                              "over 640 pixels. Lower the scale, increase the depth or change the "
                                              "angles."));
    brushLayout->addWidget(m_failure);
    m_noBrush = panel::callout(
        QStringLiteral("Perspective paints a custom brush: pick one up, or choose one in the Brush popover."));
    brushLayout->addWidget(m_noBrush);
    layout->addWidget(brushSection);

    for (const Slider angle : { Slider::pitch, Slider::yaw, Slider::roll }) {
        auto* angleRow = new QVBoxLayout;
        angleRow->setSpacing(4);
        slider(angle, angleRange, angleTitle(angle), angleRow);
        layout->addLayout(angleRow);
    }
    // Each value text sits right above its slider.
    const std::pair<Slider, QString> valueSliders[] { { Slider::depth, QStringLiteral("Plane depth") },
        { Slider::brushScale, QStringLiteral("Perspective brush scale") } };
    for (const auto& [which, label] : valueSliders) {
        auto* valueRow = new QVBoxLayout;
        valueRow->setSpacing(4);
        slider(which, which == Slider::depth ? depthRange : scaleRange, label, valueRow);
        layout->addLayout(valueRow);
    }
    toggle(Toggle::showGrid, QStringLiteral("Show perspective grid"), &PerspectiveSettings::showGrid);
    stepper(Step::gridSpacing, [](PerspectiveSettings& settings, int64_t value) { settings.gridSpacing = value; });
    // Stepping turns an unset centre into a fixed number. On a canvas 320 wide the stepper shows
    // 160; stepped to 161, it stores 161.0, which stays until "Centre plane" or "Reset" clears it.
    stepper(Step::centreX, [](PerspectiveSettings& settings, int64_t value) { settings.centreX = double(value); });
    stepper(Step::centreY, [](PerspectiveSettings& settings, int64_t value) { settings.centreY = double(value); });

    auto* buttons = new QHBoxLayout;
    m_centre = new QPushButton(QStringLiteral("Centre plane"), content);
    m_reset = new QPushButton(QStringLiteral("Reset"), content);
    for (QPushButton* button : { m_centre, m_reset }) {
        // In a dialog, push buttons are auto-default, so Enter could press one of these and change
        // the plane.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // Clears the centre instead of writing the middle as numbers: on a 320 by 200 canvas the
    // steppers then show 160 and 100. Angles, depth, scale and grid stay as they are.
    connect(m_centre, &QPushButton::clicked, this, [this] {
        edit([](PerspectiveSettings& settings) {
            settings.centreX = std::nullopt;
            settings.centreY = std::nullopt;
        });
    });
    connect(m_reset, &QPushButton::clicked, this,
        [this] { edit([](PerspectiveSettings& settings) { settings = perspectiveResetValue(); }); });

    layout->addWidget(panel::caption(QStringLiteral("The brush is drawn on the plane where the pointer is, so it "
                                                    "shrinks and slants with distance. The cyan cross marks its "
                                                    "handle.")));
    layout->addWidget(panel::caption(
        QStringLiteral("Applies to custom-brush strokes, outlines, airbrush and stamps. The Brush perspective fill "
                       "uses these settings even with perspective painting off. Apply keeps the settings; the brush "
                       "and artwork are unchanged.")));

    connect(&editor, &EditorModel::changed, this, [this](EditorModel::Field field) {
        using Field = EditorModel::Field;
        // Other fields than the revision lead to sync(), not just the draft, because the panel
        // also shows the active brush, the document's format, the projection and the busy state.
        if (field == Field::revision)
            return;
        // Every change of the draft, each step of a dragged slider included,
        // asks for a new projection; the model stops the one still running.
        if (field == Field::perspectiveDraft && m_editor.perspectiveDraft())
            m_editor.updatePerspectivePreview();
        // Comes after the request above, so that it reads the projection and busy state as that
        // request has left them.
        sync();
    });
    // The connection reports later changes; the state the model already has must be read once
    // here.
    sync();
}

void PerspectivePanel::edit(const std::function<void(PerspectiveSettings&)>& change)
{
    // Starts from the model's value, not from what the controls show, so parts that the texts cut
    // off survive: a centre of 100.7 shows as 100 but is still 100.7 after a change of the pitch.
    PerspectiveSettings settings = editedPerspective(m_editor);
    change(settings);
    m_editor.setPerspectiveDraft(std::move(settings));
    // An unchanged plane tells nobody: the controls show the stored one again.
    sync();
}

void PerspectivePanel::sync()
{
    const PerspectiveSettings settings = editedPerspective(m_editor);
    const CanvasFormat& format = m_editor.document().format;

    const std::map<Toggle, bool> toggles { { Toggle::enabled, settings.enabled },
        { Toggle::showGrid, settings.showGrid } };
    for (const auto& [which, on] : toggles) {
        // Without the blocker, setChecked() would send toggled and lead back into edit() while the
        // panel is being filled. It ends with each turn of the loop, so the user's clicks get
        // through again.
        const QSignalBlocker blocker(m_toggles[which]);
        m_toggles[which]->setChecked(on);
    }

    // sliderField() takes a non-const reference, so the values are read from a copy.
    PerspectiveSettings shown = settings;
    for (const Slider which : { Slider::pitch, Slider::yaw, Slider::roll, Slider::depth, Slider::brushScale })
        m_sliders[which]->setValue(*sliderField(shown, which));
    // The texts come from the stored plane, not from the sliders, and show whole degrees: a pitch
    // of 12.7 reads "Pitch · X: 12°".
    for (const Slider angle : { Slider::pitch, Slider::yaw, Slider::roll })
        m_sliderTexts[angle]->setText(angleText(angleTitle(angle), *sliderField(shown, angle)));
    m_sliderTexts[Slider::depth]->setText(depthText(settings.depth));
    m_sliderTexts[Slider::brushScale]->setText(brushScaleText(settings.brushScale));

    struct StepperRow {
        Step step;
        int64_t minimum;
        int64_t maximum;
        int64_t value;
        QString text;
    };
    // The shown centre serves both as the stepper's value and in its text, so the two agree.
    const int64_t centreX = shownCentre(settings.centreX, format.width);
    const int64_t centreY = shownCentre(settings.centreY, format.height);
    const StepperRow rows[] {
        { Step::gridSpacing, minimumGridSpacing, maximumGridSpacing, settings.gridSpacing,
            QStringLiteral("Plane grid: %1 display pixels").arg(settings.gridSpacing) },
        // Up to and including the width: the plane may be centred on the right edge.
        { Step::centreX, 0, format.width, centreX, QStringLiteral("Plane centre X: %1").arg(centreX) },
        { Step::centreY, 0, format.height, centreY, QStringLiteral("Plane centre Y: %1").arg(centreY) },
    };
    for (const StepperRow& row : rows) {
        Stepper* stepper = m_steppers[row.step];
        // The range is set before the value because the centre limits follow the canvas: after the
        // width grows from 200 to 300, a centre of 250 is within range.
        stepper->setRange(row.minimum, row.maximum);
        stepper->setValue(row.value);
        stepper->setText(row.text);
    }

    m_apply->setEnabled(m_editor.canApplyPerspective());
    syncBrushSection();
}

// Without a brush, the advice replaces both previews. With one, the row shows the captured brush
// and either the projection or the plain ground, and below it the progress line while the model is
// busy, or the warning when it has finished without a projection.
void PerspectivePanel::syncBrushSection()
{
    const std::optional<PixelBrush> brush = m_editor.activeCustomBrush();
    const std::optional<PixelBrush>& projection = m_editor.perspectivePreview();
    const double aspect = m_editor.document().format.pixelAspect();
    const bool busy = m_editor.perspectiveBusy();

    m_brushRow->setVisible(brush.has_value());
    m_noBrush->setVisible(!brush);
    m_progress->setVisible(brush && busy);
    // A missing projection counts as a failure once the model is idle; while it is busy, the
    // result may just not be there yet.
    m_failure->setVisible(brush && !busy && !projection);
    // The previews may keep their last brush here, since the row that holds them is hidden.
    if (!brush)
        return;
    // Set at each sync, because the pixel aspect belongs to the document's format and not to the
    // brush.
    m_captured->setAspect(aspect);
    m_captured->setBrush(*brush);
    m_projected->setVisible(projection.has_value());
    m_projectedGround->setVisible(!projection);
    if (projection) {
        m_projected->setAspect(aspect);
        m_projected->setBrush(*projection);
        m_projectedCaption->setText(QStringLiteral("Projected · %1×%2").arg(projection->width).arg(projection->height));
    } else {
        // Also the caption while a projection is running and there is no earlier one to show; the
        // progress line then tells this from a failure.
        m_projectedCaption->setText(QStringLiteral("Projection unavailable"));
    }
}

} // namespace pixmoor
