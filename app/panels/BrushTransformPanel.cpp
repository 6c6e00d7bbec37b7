/*
 * Builds the form of a sheet that edits the settings of a brush transform and shows the source
 * brush beside its result. A control's handler goes through edit(), which changes a copy of the
 * editor's settings, stores it if it differs and asks for a new preview. The editor answers with
 * changed signals, and sync() then refills the controls from the editor. The flag m_pending links
 * the two directions: requestPreview() raises it while a transform is running, and busyChanged()
 * starts the waiting one later. The free functions at the top work out steps, sizes and texts
 * without needing a panel.
 */
#include "app/panels/BrushTransformPanel.hpp"

#include "app/controls/BrushPreview.hpp"
#include "app/controls/PanelParts.hpp"
#include "app/controls/RealSlider.hpp"
#include "app/controls/SheetTitles.hpp"
#include "app/controls/Stepper.hpp"
#include "app/panels/PreviewSheetParts.hpp"
#include "editor/EditorModel.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace pixmoor {

namespace {

constexpr int previewHeight = 160;
// anglePreset(index) follows this order: index 0 is the -90° button, 2 is 0° and 4 is 90°.
constexpr std::array<int, 5> presetAngles { -90, -45, 0, 45, 90 };

// The row has no parent when it is returned, so the caller has to put it in a layout, which then
// takes ownership. The closing stretch keeps the widgets at the left at their own width.
QWidget* rowOf(std::initializer_list<QWidget*> widgets)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    layout->addStretch(1);
    return row;
}

// Returns the container and hands its layout back through `layout`, so that the caller can fill
// the one and place the other. The layout belongs to the container.
QWidget* stack(QWidget* owner, QVBoxLayout** layout)
{
    auto* widget = new QWidget(owner);
    *layout = new QVBoxLayout(widget);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(16);
    return widget;
}

} // namespace

// The two sides are decided separately: spectrum gives 8 by 8, another attribute mode 8 across and
// 1 down, and a mode without attributes 1 by 1.
DimensionSteps dimensionSteps(TargetMode mode)
{
    return { mode.usesAttributes() ? 8 : 1, mode == TargetMode::spectrum ? 8 : 1 };
}

// Both products are taken first because setting the width with proportions kept also moves the
// height. A 15×7 transform at 0.5 asks for a width of 8 (from 7.5) and, with proportions off, a
// height of 4 (from 3.5).
void scaleTransform(BrushTransform& transform, double factor, const PixelBrush& source, bool keepProportions)
{
    const auto width = int64_t(std::round(factor * double(transform.width)));
    const auto height = int64_t(std::round(factor * double(transform.height)));
    transform.setDimension(width, true, source, keepProportions);
    if (!keepProportions)
        transform.setDimension(height, false, source, keepProportions);
}

// Converting NaN or an infinity to an integer is undefined, so such an angle reads as 0.
// Truncation goes towards zero: -45.7 shows as -45.
QString angleText(double angle)
{
    return QStringLiteral("Angle: %1°").arg(std::isfinite(angle) ? int64_t(std::trunc(angle)) : 0);
}

// Rounded, not truncated, because hundredths are inexact in binary: 0.29 * 100 comes out just
// under 29 and would otherwise show as 28%. A value that is not finite shows as 0%.
QString amountText(double amount)
{
    return QStringLiteral("Amount: %1%").arg(std::isfinite(amount) ? int64_t(std::round(amount * 100)) : 0);
}

// The arg calls are chained, so each one searches text that is already filled in. A prefix must
// therefore not contain place markers such as %2.
QString brushSizeTitle(const QString& prefix, const PixelBrush& brush)
{
    return QStringLiteral("%1 · %2×%3").arg(prefix).arg(brush.width).arg(brush.height);
}

// The rotate text is fetched once, when the panel is built; sync() fetches the text for the
// current kind into the note of the shear and bend group. Resize has no note.
QString transformKindNote(BrushTransformKind kind)
{
    switch (kind) {
    case BrushTransformKind::resize: return {};
    case BrushTransformKind::rotate:
        return QStringLiteral("Rotates as the brush looks on screen, half-width pixels included. Brush ▸ Rotate 90° "
                              "turns the stored pixels instead.");
    case BrushTransformKind::shearHorizontal:
    case BrushTransformKind::shearVertical:
        return QStringLiteral("Shear displaces one edge while keeping the opposite edge fixed.");
    case BrushTransformKind::bendHorizontal:
    case BrushTransformKind::bendVertical:
        return QStringLiteral("Bend curves the middle of the brush while retaining its ends.");
    }
    // Reached only by a value outside the cases above; it gets no note.
    return {};
}

// The attribute modes are warned about cell rounding and colour changes, with the cell size named
// by the mode itself; the others learn what happens to uncovered areas.
QString transformClosingNote(TargetMode mode)
{
    if (mode.usesAttributes())
        return QStringLiteral("Sizes round up to whole %1 cells, and each cell keeps its most common INK and PAPER, "
                              "so colours can change.")
            .arg(QString::fromStdString(mode.cellSizeTitle()));
    return QStringLiteral("Areas uncovered by rotating, shearing or bending are left out of the brush.");
}

BrushTransformPanel::BrushTransformPanel(EditorModel& editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("brushTransformPanel"));
    const PreviewSheetFrame frame = buildPreviewSheet(this, QString::fromLatin1(sheetTitles::transformBrush));
    m_cancel = frame.cancel;
    m_apply = frame.apply;
    // The flag is lowered before the editor is told. A call that busyChanged() has already queued
    // then finds nothing waiting and starts no transform for a cancelled sheet.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_pending = false;
        m_editor.cancelBrushGeometry();
    });
    connect(m_apply, &QPushButton::clicked, this, [this] {
        // A result for settings older than the shown ones is never saved.
        if (!m_pending)
            m_editor.applyBrushGeometry();
    });

    // Everything lives in one form, empty (hidden) without a source brush.
    QVBoxLayout* form = nullptr;
    m_form = stack(this, &form);
    frame.column->addWidget(m_form);

    m_kind = new QComboBox;
    m_kind->setAccessibleName(QStringLiteral("Transform"));
    // Items are added in allCases() order, and the handler below turns an index back into a kind
    // through the same list. sync() selects by the kind's numeric value, so that value has to
    // equal the position in the list.
    for (BrushTransformKind kind : BrushTransformKind::allCases())
        m_kind->addItem(QString::fromUtf8(kind.rawValue()));
    // `activated` is sent for a user's choice and not for setCurrentIndex(), so sync() can set the
    // picker without causing an edit.
    connect(m_kind, &QComboBox::activated, this, [this](int index) {
        edit([index](BrushTransform& t) { t.kind = BrushTransformKind::allCases()[size_t(index)]; });
    });
    form->addWidget(panel::labelled(QStringLiteral("Transform"), m_kind), 0, Qt::AlignLeft);

    // Source and result, side by side.
    auto* previews = new QWidget;
    auto* previewsLayout = new QHBoxLayout(previews);
    previewsLayout->setContentsMargins(0, 0, 0, 0);
    previewsLayout->setSpacing(12);
    m_sourceTitle = panel::caption();
    // Starts with an empty brush; sync() supplies the real one and the pixel aspect.
    m_sourcePreview = new BrushPreview(PixelBrush(), 1, true);
    m_sourcePreview->setFixedHeight(previewHeight);
    m_sourcePreview->setMinimumWidth(160);
    m_resultTitle = panel::caption();
    m_resultPreview = new BrushPreview(PixelBrush(), 1, true);
    m_resultPreview->setFixedHeight(previewHeight);
    m_resultPreview->setMinimumWidth(160);
    previewsLayout->addWidget(titledColumn(m_sourceTitle, m_sourcePreview), 1, Qt::AlignTop);
    previewsLayout->addWidget(titledColumn(m_resultTitle, m_resultPreview), 1, Qt::AlignTop);
    form->addWidget(previews);

    m_busy = new BusyRow(QStringLiteral("Updating preview…"));
    form->addWidget(m_busy);
    m_error = panel::warning(QString());
    form->addWidget(m_error);

    // Resize / stretch.
    QVBoxLayout* resize = nullptr;
    m_resizeControls = stack(m_form, &resize);
    m_keep = new QCheckBox(QStringLiteral("Keep proportions"));
    // `toggled` is also sent when code changes the box, which is why sync() blocks its signals
    // while setting it.
    connect(m_keep, &QCheckBox::toggled, this, [this](bool on) { setKeepProportions(on); });
    resize->addWidget(m_keep);
    // Builds one stepper and slider pair and stores both in the members passed by reference. The
    // connections outlive this call, so they capture `horizontal` by value.
    auto dimensionRow = [&](const QString& label, bool horizontal, Stepper*& stepper, RealSlider*& slider) {
        QVBoxLayout* row = nullptr;
        QWidget* rowWidget = stack(m_resizeControls, &row);
        row->setSpacing(6);
        stepper = new Stepper;
        stepper->setObjectName(label);
        slider = new RealSlider(1, double(PixelBrush::maxSide), 1);
        slider->setAccessibleName(QStringLiteral("Brush ") + label.toLower());
        slider->setMinimumWidth(260);
        // The stepper moves by one; a press moves the size by one whole step of the source's mode.
        connect(stepper, &Stepper::stepped, this, [this, horizontal](int64_t value) {
            const auto& source = m_editor.brushGeometrySource();
            if (!source)
                return;
            const DimensionSteps steps = dimensionSteps(source->brush.mode);
            const int64_t step = horizontal ? steps.width : steps.height;
            const BrushTransform& t = m_editor.brushGeometrySettings();
            const int64_t current = horizontal ? t.width : t.height;
            // Only the direction of the reported value counts. At width 16 with a step of 8, a
            // press up reports 17 and asks for 24, and a press down reports 15 and asks for 8.
            setDimension(value > current ? current + step : current - step, horizontal);
        });
        connect(slider, &RealSlider::edited, this,
            [this, horizontal](double value) { setDimension(int64_t(std::round(value)), horizontal); });
        row->addWidget(stepper);
        row->addWidget(slider);
        resize->addWidget(rowWidget);
    };
    // The label doubles as the stepper's object name, and in lower case it is part of the slider's
    // accessible name.
    dimensionRow(QStringLiteral("Width"), true, m_widthStepper, m_widthSlider);
    dimensionRow(QStringLiteral("Height"), false, m_heightStepper, m_heightSlider);
    m_half = new QPushButton(QStringLiteral("½ size"));
    m_double = new QPushButton(QStringLiteral("2× size"));
    connect(m_half, &QPushButton::clicked, this, [this] { scale(0.5); });
    connect(m_double, &QPushButton::clicked, this, [this] { scale(2); });
    resize->addWidget(rowOf({ m_half, m_double }));
    form->addWidget(m_resizeControls);

    // Rotate.
    QVBoxLayout* rotate = nullptr;
    m_rotateControls = stack(m_form, &rotate);
    m_angleLabel = panel::text();
    m_angleSlider = new RealSlider(-180, 180, 1);
    m_angleSlider->setAccessibleName(QStringLiteral("Rotation angle"));
    m_angleSlider->setMinimumWidth(260);
    // The slider and the preset buttons write the same setting, so whichever was used last decides
    // the angle, and sync() moves the slider to match a preset.
    connect(m_angleSlider, &RealSlider::edited, this,
        [this](double angle) { edit([angle](BrushTransform& t) { t.angle = angle; }); });
    rotate->addWidget(m_angleLabel);
    rotate->addWidget(m_angleSlider);
    auto* presets = new QWidget;
    auto* presetsLayout = new QHBoxLayout(presets);
    presetsLayout->setContentsMargins(0, 0, 0, 0);
    for (int angle : presetAngles) {
        auto* button = new QPushButton(QStringLiteral("%1°").arg(angle));
        connect(button, &QPushButton::clicked, this,
            [this, angle] { edit([angle](BrushTransform& t) { t.angle = angle; }); });
        m_anglePresets.push_back(button);
        presetsLayout->addWidget(button);
    }
    presetsLayout->addStretch(1);
    rotate->addWidget(presets);
    m_rotateNote = panel::caption(transformKindNote(BrushTransformKind::rotate));
    rotate->addWidget(m_rotateNote);
    form->addWidget(m_rotateControls);

    // Shears and bends.
    QVBoxLayout* amount = nullptr;
    m_amountControls = stack(m_form, &amount);
    m_amountLabel = panel::text();
    m_amountSlider = new RealSlider(-1, 1, 0.01);
    m_amountSlider->setAccessibleName(QStringLiteral("Shear or bend amount"));
    m_amountSlider->setMinimumWidth(260);
    connect(m_amountSlider, &RealSlider::edited, this, [this](double value) {
        // Whole hundredths, so that the label and the transform agree.
        const double hundredths = std::round(value * 100) / 100;
        // A slider value of 0.347 is stored as 0.35 and labelled 35%.
        edit([hundredths](BrushTransform& t) { t.amount = hundredths; });
    });
    m_kindNote = panel::caption();
    amount->addWidget(m_amountLabel);
    amount->addWidget(m_amountSlider);
    amount->addWidget(m_kindNote);
    form->addWidget(m_amountControls);

    form->addWidget(panel::caption(QStringLiteral("The cyan cross marks the handle. Pixels are not smoothed. Apply "
                                                  "saves a new brush and keeps the original; the artwork is "
                                                  "unchanged.")));
    m_closingNote = panel::caption();
    form->addWidget(m_closingNote);

    connect(&editor, &EditorModel::changed, this, [this](EditorModel::Field field) {
        using F = EditorModel::Field;
        switch (field) {
        // busyChanged() runs before sync(). It only queues the next transform, so m_pending is
        // still up when sync() runs and Apply stays disabled between the two transforms.
        case F::brushGeometryBusy: busyChanged(); [[fallthrough]];
        case F::brushGeometrySource:
        case F::brushGeometrySettings:
        case F::brushGeometryPreview:
        case F::brushGeometryError:
        case F::brushes:
        case F::document: sync(); break;
        default: break;
        }
    });
    // The editor may already hold a source and settings, and no signal will announce those to a
    // panel just connected.
    sync();
}

QSize BrushTransformPanel::sizeHint() const
{
    return { 560, 720 };
}

// The new value is stored before setDimension() is called, because that reads m_keepProportions.
// Setting the current width again is enough to recompute the height.
void BrushTransformPanel::setKeepProportions(bool keep)
{
    if (keep == m_keepProportions)
        return;
    m_keepProportions = keep;
    // Turned on, the height follows the width at once.
    if (keep)
        setDimension(m_editor.brushGeometrySettings().width, true);
    // Turning the option off makes no edit, so this call is what brings the checkbox into line
    // when the change came from code.
    sync();
}

// Passes the wish on to BrushTransform::setDimension(), which gets the source brush and the
// proportions flag to work out the final size. Without a source nothing happens.
void BrushTransformPanel::setDimension(int64_t value, bool horizontal)
{
    const auto& source = m_editor.brushGeometrySource();
    if (!source)
        return;
    edit([&](BrushTransform& t) { t.setDimension(value, horizontal, source->brush, m_keepProportions); });
}

void BrushTransformPanel::scale(double factor)
{
    const auto& source = m_editor.brushGeometrySource();
    if (!source)
        return;
    edit([&](BrushTransform& t) { scaleTransform(t, factor, source->brush, m_keepProportions); });
}

// The one way in for changes to the settings. `change` runs at once and on a copy, so callers may
// capture locals by reference, and the comparison with the stored settings decides whether a
// transform is needed at all.
void BrushTransformPanel::edit(const std::function<void(BrushTransform&)>& change)
{
    if (!m_editor.brushGeometrySource()) {
        sync();
        return;
    }
    BrushTransform settings = m_editor.brushGeometrySettings();
    change(settings);
    if (settings == m_editor.brushGeometrySettings()) {
        // A refused or empty edit: the controls show the stored value again.
        sync();
        return;
    }
    // Stored before the preview is requested, since updateBrushGeometryPreview() takes no settings
    // and works from those the editor holds.
    m_editor.setBrushGeometrySettings(settings);
    requestPreview();
    // m_pending belongs to the panel and has no signal of its own, so the busy row and Apply must
    // be refreshed here after requestPreview() may have changed it.
    sync();
}

// While the editor is busy only a flag is raised, not a queue: ten edits during one run leave one
// further transform to do, with the last settings.
void BrushTransformPanel::requestPreview()
{
    if (m_editor.brushGeometryBusy()) {
        m_pending = true;
        return;
    }
    m_pending = false;
    m_editor.updateBrushGeometryPreview();
}

// Acts only when the editor has become idle with an edit waiting; the start of a run and a run
// with no later edits need nothing here.
void BrushTransformPanel::busyChanged()
{
    if (m_editor.brushGeometryBusy() || !m_pending)
        return;
    // The running transform has published: the latest settings go next, once
    // the publication has finished.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Checked again because things can change before the queued call runs: Cancel lowers
            // the flag, and an edit made in between has already started its own preview. The call
            // is dropped if the panel is destroyed first.
            if (m_pending)
                requestPreview();
            sync();
        },
        Qt::QueuedConnection);
}

// Copies the editor's state into the widgets and is cheap to reason about because it changes no
// settings, so it may be called after any change, needed or not.
void BrushTransformPanel::sync()
{
    const auto& source = m_editor.brushGeometrySource();
    m_form->setVisible(source.has_value());
    // Apply lies outside the form, so it is set before the early return; otherwise it could stay
    // enabled after the source has gone.
    m_apply->setEnabled(source && !m_pending && m_editor.canApplyBrushGeometry());
    if (!source)
        return;
    const PixelBrush& brush = source->brush;
    const BrushTransform& settings = m_editor.brushGeometrySettings();
    // The aspect comes from the document, not from the brush, and goes to both previews so that
    // they can be compared. This is one reason a document change calls sync().
    const double aspect = m_editor.document().format.pixelAspect();

    m_kind->setCurrentIndex(int(settings.kind.value()));
    m_sourceTitle->setText(brushSizeTitle(QStringLiteral("Source"), brush));
    m_sourcePreview->setAspect(aspect);
    m_sourcePreview->setBrush(brush);
    const auto& preview = m_editor.brushGeometryPreview();
    m_resultTitle->setText(
        preview ? brushSizeTitle(QStringLiteral("Preview"), *preview) : QStringLiteral("Preview unavailable"));
    m_resultPreview->setAspect(aspect);
    // An empty brush shows the ground only.
    m_resultPreview->setBrush(preview.value_or(PixelBrush()));

    // The waiting edit counts as busy too, which keeps the row visible in the gap between one
    // transform ending and the queued one starting.
    const bool busy = m_editor.brushGeometryBusy() || m_pending;
    m_busy->setVisible(busy);
    // An error of settings already edited again is not shown.
    const auto& error = m_editor.brushGeometryError();
    m_error->setVisible(error && !m_pending);
    m_error->setText(error ? QString::fromStdString(*error) : QString());

    const BrushTransformKind kind = settings.kind;
    m_resizeControls->setVisible(kind == BrushTransformKind::resize);
    m_rotateControls->setVisible(kind == BrushTransformKind::rotate);
    // The shears and bends share one group, so any kind that is neither resize nor rotate shows
    // the amount slider.
    m_amountControls->setVisible(kind != BrushTransformKind::resize && kind != BrushTransformKind::rotate);

    {
        const QSignalBlocker blocker(m_keep);
        m_keep->setChecked(m_keepProportions);
    }
    const DimensionSteps steps = dimensionSteps(brush.mode);
    auto showDimension = [](Stepper* stepper, RealSlider* slider, const QString& label, int64_t value, int64_t step) {
        // The smallest size offered is one step: 8 for a width in an attribute mode, 1 where there
        // are no cells to fill.
        stepper->setRange(step, PixelBrush::maxSide);
        stepper->setValue(value);
        stepper->setText(QStringLiteral("%1: %2 px").arg(label).arg(value));
        // Steps through the Stepper's own increments: ±1 becomes ±step.
        slider->setRange(double(step), double(PixelBrush::maxSide), double(step));
        slider->setValue(double(value));
    };
    showDimension(m_widthStepper, m_widthSlider, QStringLiteral("Width"), settings.width, steps.width);
    showDimension(m_heightStepper, m_heightSlider, QStringLiteral("Height"), settings.height, steps.height);

    // Filled in whatever the kind is, so a group already shows the right values when it becomes
    // visible. The label drops the fraction of the angle; the slider gets the full value.
    m_angleLabel->setText(angleText(settings.angle));
    m_angleSlider->setValue(settings.angle);
    m_amountLabel->setText(amountText(settings.amount));
    m_amountSlider->setValue(settings.amount);
    m_kindNote->setText(transformKindNote(kind));
    m_closingNote->setText(transformClosingNote(brush.mode));
}

} // namespace pixmoor
