/*
 * Fills two options panels with controls that show values held in the editor model. An edit goes
 * from the control to a model setter, and sync() then reads the model back into the widgets; the
 * model's changed signal leads to the same sync() when the value changes elsewhere. RealSlider and
 * SegmentedControl emit nothing when set from code, so showing a value does not count as a new
 * edit. The editor and the view state are used by reference and must outlive the panels.
 */
#include "app/controls/ShapeOptionsPanels.hpp"

#include "app/controls/BrushSettingsPanel.hpp"
#include "app/controls/EditorViewState.hpp"
#include "app/controls/FillOptionsPanel.hpp"
#include "app/controls/PaintingModePanel.hpp"
#include "app/controls/PanelParts.hpp"
#include "app/controls/RealSlider.hpp"
#include "app/controls/SegmentedControl.hpp"
#include "app/controls/SidePanelRules.hpp"
#include "editor/EditorModel.hpp"

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace pixmoor {

double spraySliderValue(const EditorModel& editor, SprayValue which)
{
    return double(which == SprayValue::radius ? editor.sprayRadius() : editor.sprayDensity());
}

void setSpraySliderValue(EditorModel& editor, SprayValue which, double value)
{
    // Halves round away from zero, so 7.5 is stored as 8.
    const auto rounded = int64_t(std::round(value));
    // The setters compare first: an unchanged integer notifies nobody.
    if (which == SprayValue::radius)
        editor.setSprayRadius(rounded);
    else
        editor.setSprayDensity(rounded);
}

QString sprayText(const EditorModel& editor, SprayValue which)
{
    if (which == SprayValue::radius)
        return QStringLiteral("Radius: %1 pixels").arg(editor.sprayRadius());
    return QStringLiteral("Density: %1 stamps per pulse").arg(editor.sprayDensity());
}

QString shapeStyleTitle(bool filled)
{
    return filled ? QStringLiteral("Filled") : QStringLiteral("Outline");
}

std::string shapeStyleSymbol(bool filled)
{
    return filled ? "square.fill" : "square";
}

AirbrushPanel::AirbrushPanel(EditorModel& editor, EditorViewState& view, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("airbrushPanel"));
    QVBoxLayout* layout = panel::column(this);
    layout->addWidget(panel::header(
        QStringLiteral("Airbrush"),
        [&view] {
            view.setShowSpray(false);
            view.setToolOptions(std::nullopt);
        },
        &m_done));
    // The last two parameters are references to the panel's members, so each call fills in the
    // pointers that sync() uses; both calls must come before the first sync().
    auto addSlider = [&](SprayValue which, const QString& name, QLabel*& text, RealSlider*& slider) {
        text = panel::text();
        layout->addWidget(text);
        slider = new RealSlider(1, 64, 1, this);
        slider->setAccessibleName(name);
        // `which` is captured by copy because the slot runs after addSlider() has returned.
        connect(slider, &RealSlider::edited, this, [this, which](double value) {
            setSpraySliderValue(m_editor, which, value);
            // Reads back what the model kept, even when the setter notified nobody.
            sync();
        });
        layout->addWidget(slider);
    };
    addSlider(SprayValue::radius, QStringLiteral("Spray radius"), m_radiusText, m_radius);
    addSlider(SprayValue::density, QStringLiteral("Spray density"), m_densityText, m_density);
    layout->addWidget(panel::caption(QStringLiteral("Sprays the brush 30 times a second while held. The radius is "
                                                    "where stamps are centred; a larger brush reaches beyond it.")));
    connect(&editor, &EditorModel::changed, this, [this](EditorModel::Field field) {
        if (field == EditorModel::Field::sprayRadius || field == EditorModel::Field::sprayDensity)
            sync();
    });
    sync();
}

void AirbrushPanel::sync()
{
    // The text shows the model's number as it is, while the slider clamps it to 1 to 64: a radius
    // of 100 would read as 100 with the handle at the right end.
    m_radiusText->setText(sprayText(m_editor, SprayValue::radius));
    m_radius->setValue(spraySliderValue(m_editor, SprayValue::radius));
    m_densityText->setText(sprayText(m_editor, SprayValue::density));
    m_density->setValue(spraySliderValue(m_editor, SprayValue::density));
}

ShapeSizePanel::ShapeSizePanel(EditorModel& editor, EditorViewState& view, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("shapeSizePanel"));
    QVBoxLayout* layout = panel::column(this);
    QWidget* header = panel::header(
        QString(), [&view] { view.setToolOptions(std::nullopt); }, &m_done);
    // The header is made with an empty title and its label is looked up here, so that sync() can
    // name the current tool. This relies on the title being the header's only label.
    m_title = header->findChild<QLabel*>();
    layout->addWidget(header);

    // The order matters: segment 0 is outline and segment 1 is filled, as the chosen slot and
    // sync() both assume.
    m_style = new SegmentedControl(QStringLiteral("Shape style"),
        { { shapeStyleTitle(false), shapeStyleSymbol(false) }, { shapeStyleTitle(true), shapeStyleSymbol(true) } },
        this);
    connect(m_style, &SegmentedControl::chosen, this, [this](int index) {
        m_editor.setFilledShapes(index == 1);
        sync();
    });
    layout->addWidget(m_style, 0, Qt::AlignLeft);
    // The callback runs sync(), which uses m_fill and m_painting, so it must not be called until
    // both are built below.
    m_size = addBrushSizeRows(layout, m_editor, this, [this] { sync(); });
    layout->addWidget(panel::divider());
    m_fill = new FillOptionsPanel(editor, view, false, this);
    m_painting = new PaintingModePanel(editor, view, false, this);
    layout->addWidget(m_fill);
    layout->addWidget(m_painting);

    connect(&editor, &EditorModel::changed, this, [this](EditorModel::Field field) {
        if (field == EditorModel::Field::tool || field == EditorModel::Field::filledShapes
            || field == EditorModel::Field::settings)
            sync();
    });
    sync();
}

void ShapeSizePanel::sync()
{
    m_title->setText(toolTitle(m_editor.tool()));
    const bool filled = m_editor.filledShapes();
    m_style->setCurrentIndex(filled ? 1 : 0);
    m_size.show(m_editor);
    // Both panels are built once and stay alive; exactly one is left unhidden, the fill options
    // for filled shapes and the painting mode for outlines.
    m_fill->setVisible(filled);
    m_painting->setVisible(!filled);
}

} // namespace pixmoor
