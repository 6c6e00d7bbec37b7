/*
 * Shows the active custom brush and changes its orientation, handle and transparency, with buttons
 * that lead to perspective and geometry editing. The controls only ask the model for a change;
 * sync() then reads the active brush back and refills them. It runs on model changes while the
 * panel is visible and whenever the panel is shown. The steppers and the check box also call it
 * directly after their own change. The free functions supply the texts and the handle arithmetic.
 */
#include "app/controls/CustomBrushControls.hpp"

#include "app/controls/BrushPreview.hpp"
#include "app/controls/EditorViewState.hpp"
#include "app/controls/IconRegistry.hpp"
#include "app/controls/PanelParts.hpp"
#include "app/controls/Stepper.hpp"
#include "editor/EditorModel.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace pixmoor {

namespace {

constexpr int buttonHeight = 44;

QPushButton* borderedButton(const QString& title, QWidget* parent, bool tall = false)
{
    auto* button = new QPushButton(title, parent);
    // Buttons that are not tall keep the height their style gives them.
    if (tall)
        button->setMinimumHeight(buttonHeight);
    return button;
}

// A centre-aligned row of controls, as wide as they need.
QHBoxLayout* row(QVBoxLayout* column)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    column->addLayout(layout);
    return layout;
}

} // namespace

QString handlePresetTitle(HandlePreset preset)
{
    switch (preset) {
    case HandlePreset::centre: return QStringLiteral("Centre");
    case HandlePreset::topLeft: return QStringLiteral("Top left");
    case HandlePreset::topRight: return QStringLiteral("Top right");
    case HandlePreset::bottomLeft: return QStringLiteral("Bottom left");
    case HandlePreset::bottomRight: return QStringLiteral("Bottom right");
    }
    return {};
}

// The centre has no anchor of its own and is expressed as no value. The corners are the outermost
// pixels, not the edges beyond them: for a brush of 16 by 8, bottom right is 15, 7.
std::optional<PixelPoint> handlePresetAnchor(HandlePreset preset, int64_t width, int64_t height)
{
    switch (preset) {
    case HandlePreset::centre: return std::nullopt;
    case HandlePreset::topLeft: return PixelPoint { 0, 0 };
    case HandlePreset::topRight: return PixelPoint { width - 1, 0 };
    case HandlePreset::bottomLeft: return PixelPoint { 0, height - 1 };
    case HandlePreset::bottomRight: return PixelPoint { width - 1, height - 1 };
    }
    return std::nullopt;
}

// The order here is the order in the Corner menu; the centre is absent because it has its own
// button. The array is static, so the returned reference stays valid.
const std::array<HandlePreset, 4>& cornerHandlePresets()
{
    static const std::array<HandlePreset, 4> corners { HandlePreset::topLeft, HandlePreset::topRight,
        HandlePreset::bottomLeft, HandlePreset::bottomRight };
    return corners;
}

QString brushHandleText(PixelPoint handle)
{
    return QStringLiteral("Brush handle: %1, %2").arg(handle.x).arg(handle.y);
}

// The same test decides in sync() whether an index can be picked: with attributes, transparency is
// only on or off.
QString brushTransparencyTitle(TargetMode brushMode)
{
    return brushMode.usesAttributes() ? QStringLiteral("Transparent PAPER") : QStringLiteral("Transparent index");
}

QString customBrushNote(TargetMode brushMode)
{
    if (brushMode.usesAttributes())
        return QStringLiteral("The brush is placed on whole %1 cells, and its colours recolour each cell it touches.")
            .arg(QString::fromStdString(brushMode.cellSizeTitle()));
    return QStringLiteral("The brush's colours are matched to the canvas palette.");
}

// A brush with no area or no palette has nothing to make transparent, so the controls for it are
// hidden.
bool brushTransparencyShown(const PixelBrush& brush)
{
    return brush.width > 0 && brush.height > 0 && !brush.palette.empty();
}

// The model takes the anchor as a whole point, so the axis that is not stepped is filled in from
// the current handle. With the handle at 3, 5, a horizontal step to 4 sets 4, 5. Without an active
// brush the other axis is 0.
void stepBrushHandle(EditorModel& editor, bool horizontal, int64_t value)
{
    const std::optional<PixelBrush> brush = editor.activeCustomBrush();
    const PixelPoint current = brush ? brush->handle() : PixelPoint {};
    editor.setBrushAnchor(horizontal ? PixelPoint { value, current.y } : PixelPoint { current.x, value });
}

// The view is not kept as a member, but two button handlers hold a reference to it, so it must
// outlive this widget.
CustomBrushControls::CustomBrushControls(EditorModel& editor, EditorViewState& view, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    QVBoxLayout* column = panel::column(this, 16, 0);

    // Starts with an empty brush; the sync() at the end of the constructor supplies the active one
    // if there is one.
    m_preview = new BrushPreview(PixelBrush {}, 1, true, this);
    m_preview->setFixedHeight(100);
    column->addWidget(m_preview);

    QHBoxLayout* flips = row(column);
    m_flipH = borderedButton(QStringLiteral("Flip H"), this, true);
    m_flipV = borderedButton(QStringLiteral("Flip V"), this, true);
    m_rotate = borderedButton(QStringLiteral("Rotate 90°"), this, true);
    for (QPushButton* button : { m_flipH, m_flipV, m_rotate })
        flips->addWidget(button);
    // The argument selects the operation: true flips horizontally, false flips vertically and no
    // value rotates.
    connect(m_flipH, &QPushButton::clicked, this, [this] { m_editor.flipOrRotateBrush(true); });
    connect(m_flipV, &QPushButton::clicked, this, [this] { m_editor.flipOrRotateBrush(false); });
    connect(m_rotate, &QPushButton::clicked, this, [this] { m_editor.flipOrRotateBrush(std::nullopt); });

    QHBoxLayout* perspective = row(column);
    m_perspective = borderedButton(QString(), this);
    icons::setIcon(*m_perspective, "perspective");
    m_perspectiveSettings = borderedButton(QStringLiteral("Settings…"), this);
    perspective->addWidget(m_perspective);
    perspective->addWidget(m_perspectiveSettings);
    connect(m_perspective, &QPushButton::clicked, this, [this] { m_editor.togglePerspective(); });
    // The brushes are hidden before the model opens the settings. The transform button below keeps
    // the same order.
    connect(m_perspectiveSettings, &QPushButton::clicked, this, [this, &view] {
        view.setShowBrushes(false);
        m_editor.openPerspectiveSettings();
    });

    m_transform = borderedButton(QStringLiteral("Resize / rotate / shear / bend…"), this, true);
    connect(m_transform, &QPushButton::clicked, this, [this, &view] {
        view.setShowBrushes(false);
        m_editor.beginBrushGeometry();
    });
    column->addWidget(m_transform);

    m_handleText = panel::subheadline();
    column->addWidget(m_handleText);

    QHBoxLayout* presets = row(column);
    m_centre = borderedButton(handlePresetTitle(HandlePreset::centre), this);
    // No value drops an explicit anchor, which matches what handlePresetAnchor() returns for the
    // centre.
    connect(m_centre, &QPushButton::clicked, this, [this] { m_editor.setBrushAnchor(std::nullopt); });
    m_corner = borderedButton(QStringLiteral("Corner"), this);
    m_cornerMenu = new QMenu(m_corner);
    for (HandlePreset preset : cornerHandlePresets()) {
        QAction* action = m_cornerMenu->addAction(handlePresetTitle(preset));
        connect(action, &QAction::triggered, this, [this, preset] {
            // The brush's size is read when the entry is chosen, not when the menu is built,
            // because the brush may have changed since. Without an active brush nothing happens.
            if (const auto brush = m_editor.activeCustomBrush())
                m_editor.setBrushAnchor(handlePresetAnchor(preset, brush->width, brush->height));
        });
    }
    m_corner->setMenu(m_cornerMenu);
    presets->addWidget(m_centre);
    presets->addWidget(m_corner);

    m_handleX = new Stepper(this);
    m_handleY = new Stepper(this);
    for (Stepper* stepper : { m_handleX, m_handleY }) {
        // The range extends to both sides of 0 and does not depend on the brush's size, so a
        // handle may lie outside the brush.
        stepper->setRange(-PixelBrush::anchorLimit, PixelBrush::anchorLimit);
        column->addWidget(stepper);
    }
    connect(m_handleX, &Stepper::stepped, this, [this](int64_t value) {
        stepBrushHandle(m_editor, true, value);
        sync();
    });
    connect(m_handleY, &Stepper::stepped, this, [this](int64_t value) {
        stepBrushHandle(m_editor, false, value);
        sync();
    });

    m_transparent = new QCheckBox(this);
    connect(m_transparent, &QCheckBox::toggled, this, [this](bool on) {
        // Switching on starts with index 0, which the index stepper can then change; switching off
        // clears the index.
        m_editor.setBrushTransparentIndex(on ? std::optional<uint8_t>(0) : std::nullopt);
        // A refused change shows the brush as it is.
        sync();
    });
    column->addWidget(m_transparent);
    m_index = new Stepper(this);
    connect(m_index, &Stepper::stepped, this, [this](int64_t value) {
        // Clamped before the cast, which would otherwise wrap: 300 becomes 255 and not 44.
        m_editor.setBrushTransparentIndex(uint8_t(std::clamp<int64_t>(value, 0, 255)));
        sync();
    });
    column->addWidget(m_index);

    m_note = panel::caption();
    column->addWidget(m_note);

    // Hidden controls (the popover closed) catch up when they are shown.
    connect(&editor, &EditorModel::changed, this, [this] {
        if (isVisible())
            sync();
    });
    sync();
}

void CustomBrushControls::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    sync();
}

// Copies the model's state into the controls. The part before the early return works without an
// active brush; the rest needs one.
void CustomBrushControls::sync()
{
    const std::optional<PixelBrush> active = m_editor.activeCustomBrush();
    // While a gesture is in progress, the perspective buttons and the transform button are
    // disabled. The flips, the handle controls and the transparency controls are not affected.
    const bool gesture = m_editor.gestureInProgress();
    m_perspective->setText(
        m_editor.settings().perspective.enabled ? QStringLiteral("Perspective on") : QStringLiteral("Perspective off"));
    m_perspective->setEnabled(!gesture);
    m_perspectiveSettings->setEnabled(!gesture);
    m_transform->setEnabled(!gesture);
    // The steppers read the active brush; 0 without one.
    const PixelPoint handle = active ? active->handle() : PixelPoint {};
    m_handleX->setValue(handle.x);
    m_handleX->setText(QStringLiteral("Handle X: %1").arg(handle.x));
    m_handleY->setValue(handle.y);
    m_handleY->setText(QStringLiteral("Handle Y: %1").arg(handle.y));
    // Without a brush, the preview, the handle text, the transparency controls and the note keep
    // what they last showed.
    if (!active)
        return;

    const PixelBrush& brush = *active;
    // The document's pixel shape is passed on so that the preview can follow it when the format
    // changes.
    m_preview->setAspect(m_editor.document().format.pixelAspect());
    m_preview->setBrush(brush);
    m_handleText->setText(brushHandleText(handle));

    const bool transparencyShown = brushTransparencyShown(brush);
    const bool palette = !brush.mode.usesAttributes();
    {
        // Ticking the box here would otherwise run its handler, which sets index 0: a brush whose
        // transparent index is 5 would lose it merely by being displayed.
        const QSignalBlocker blocker(m_transparent);
        m_transparent->setText(brushTransparencyTitle(brush.mode));
        m_transparent->setChecked(brush.transparentIndex.has_value());
    }
    m_transparent->setVisible(transparencyShown);
    // The index stepper needs all three: a brush with area and a palette, a mode without
    // attributes, and transparency switched on.
    m_index->setVisible(transparencyShown && palette && brush.transparentIndex.has_value());
    // The last index is one less than the palette's size, so 16 colours give 0 to 15. Without a
    // transparent index the stepper is hidden and holds 0.
    m_index->setRange(0, int64_t(brush.palette.size()) - 1);
    m_index->setValue(brush.transparentIndex.value_or(0));
    m_index->setText(QStringLiteral("Index: %1").arg(unsigned(brush.transparentIndex.value_or(0))));
    m_note->setText(customBrushNote(brush.mode));
}

} // namespace pixmoor
