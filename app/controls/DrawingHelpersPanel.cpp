/*
 * Shows and edits the editor's helpers draft without keeping a copy of it. A control's signal runs
 * edit(), which takes the current helpers, changes one field, stores the result as the draft and
 * calls sync() to write the controls again from the model. The free functions hold the rules, so
 * the warning and the Apply button judge the same values. makeDrawingHelpersSheet() ties a sheet
 * to the draft: it is presented while a draft exists and closes once the draft is gone.
 */
#include "app/controls/DrawingHelpersPanel.hpp"

#include "app/controls/PanelParts.hpp"
#include "app/controls/SheetHost.hpp"
#include "app/controls/SheetTitles.hpp"
#include "app/controls/Stepper.hpp"
#include "editor/EditorModel.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <ranges>

namespace pixmoor {

QString constraintTitle(DrawingConstraint constraint)
{
    switch (constraint) {
    case DrawingConstraint::free: return QStringLiteral("Free");
    case DrawingConstraint::horizontal: return QStringLiteral("Horizontal");
    case DrawingConstraint::vertical: return QStringLiteral("Vertical");
    case DrawingConstraint::axes: return QStringLiteral("Horizontal / vertical");
    case DrawingConstraint::octants: return QStringLiteral("45° directions");
    }
    // A value that matches no case gives an empty title.
    return {};
}

std::optional<HelpersProblem> gridProblem(const DrawingGrid& grid, const CanvasFormat& format)
{
    // isValid() alone decides whether there is a problem; the checks below only find its name. A
    // rule added there but not here would be reported as grids that never meet.
    if (grid.isValid(format))
        return std::nullopt;
    // The rules in the order the grid checks them; the last one left is the meeting rule.
    auto inRange = [](int64_t value, int64_t low, int64_t high) { return value >= low && value <= high; };
    // Both ends are allowed: 1 and 256 pass, 0 and 257 do not.
    if (!inRange(grid.spacingX, 1, 256) || !inRange(grid.spacingY, 1, 256))
        return HelpersProblem::spacing;
    // The origin is a pixel position, so a canvas 256 pixels wide takes 0 to 255.
    if (!inRange(grid.originX, 0, format.width - 1) || !inRange(grid.originY, 0, format.height - 1))
        return HelpersProblem::origin;
    if (grid.snapAttributes && !format.mode.usesAttributes())
        return HelpersProblem::attributeSnapWithoutAttributes;
    return HelpersProblem::gridsNeverMeet;
}

QString helpersWarning(HelpersProblem problem)
{
    switch (problem) {
    case HelpersProblem::spacing: return QStringLiteral("The grid width and height must lie between 1 and 256 pixels.");
    case HelpersProblem::origin: return QStringLiteral("The grid origin must lie on the canvas.");
    case HelpersProblem::attributeSnapWithoutAttributes:
        return QStringLiteral("This screen mode has no attribute cells. Turn off snapping to attribute corners.");
    case HelpersProblem::gridsNeverMeet:
        return QStringLiteral("The drawing grid and the attribute grid never meet. Move the origin onto an attribute "
                              "line, or turn one snap off.");
    case HelpersProblem::gestureInProgress: return QStringLiteral("Finish drawing on the canvas first.");
    }
    return {};
}

DrawingHelpers editedHelpers(const EditorModel& editor)
{
    // Reading the defaults stores nothing; they become a draft only when an edit writes them back.
    return editor.helpersDraft().value_or(DrawingHelpers::forMode(editor.document().mode()));
}

std::optional<HelpersProblem> applyProblem(const EditorModel& editor)
{
    // A grid problem goes before a running gesture, because it would still be there once the
    // gesture ends.
    if (auto problem = gridProblem(editedHelpers(editor).grid, editor.document().format))
        return problem;
    if (editor.gestureInProgress())
        return HelpersProblem::gestureInProgress;
    return std::nullopt;
}

bool canApplyHelpers(const EditorModel& editor)
{
    // The draft is tested on its own, since applyProblem() judges the mode's defaults when there
    // is none and may find nothing wrong with them.
    return editor.helpersDraft().has_value() && !applyProblem(editor);
}

bool showsAttributeGridToggle(TargetMode mode)
{
    return mode.usesAttributes();
}

bool showsAttributeSnapToggle(TargetMode mode, const DrawingGrid& grid)
{
    return mode.usesAttributes() || grid.snapAttributes;
}

void writeHelpersDraft(EditorModel& editor, DrawingHelpers helpers)
{
    // An empty draft equals no value, so the first write is stored even when it matches the
    // defaults. Writing the same draft again changes nothing and leaves the revision alone.
    if (editor.helpersDraft() == helpers)
        return;
    editor.setHelpersDraft(std::move(helpers));
    // The revision goes up after the draft is stored, so that whoever answers it reads the new
    // values.
    editor.incrementRevision();
}

DrawingHelpersPanel::DrawingHelpersPanel(EditorModel& editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("drawingHelpersPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // The bar has to come first: it fills m_cancel and m_apply, which the two connections below
    // use.
    outer->addWidget(panel::draftBar(QString::fromLatin1(sheetTitles::drawingHelpers), m_cancel, m_apply));
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_editor.cancelHelpersDraft(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { m_editor.applyHelpersDraft(); });

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    QVBoxLayout* layout = panel::column(content, 16, 20);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    m_constraint = new QComboBox(content);
    m_constraint->setAccessibleName(QStringLiteral("Straight drawing"));
    for (DrawingConstraint constraint : DrawingConstraint::allCases())
        m_constraint->addItem(constraintTitle(constraint));
    // activated comes only from the user's choice, not from setCurrentIndex() in sync(). The index
    // can look up allCases() directly because the items were added in that order.
    connect(m_constraint, &QComboBox::activated, this, [this](int index) {
        edit([index](DrawingHelpers& helpers) { helpers.constraint = DrawingConstraint::allCases()[size_t(index)]; });
    });
    layout->addWidget(panel::labelled(QStringLiteral("Straight drawing"), m_constraint));

    // Each call gives one of the two member pointers and null for the other, which tells the slot
    // whether the flag lies in the helpers or in their grid.
    auto toggle
        = [&](Toggle which, const QString& title, bool DrawingHelpers::*helpersField, bool DrawingGrid::*gridField) {
              auto* box = new QCheckBox(title, content);
              // The member pointers are captured by value, as the slot runs long after this
              // constructor has returned.
              connect(box, &QCheckBox::toggled, this, [this, helpersField, gridField](bool on) {
                  edit([=](DrawingHelpers& helpers) {
                      if (helpersField)
                          helpers.*helpersField = on;
                      else
                          helpers.grid.*gridField = on;
                  });
              });
              m_toggles[which] = box;
              layout->addWidget(box);
          };
    // The range, value and text are left to sync(), because they depend on the document and the
    // draft.
    auto stepper = [&](Step which, int64_t DrawingGrid::*field) {
        auto* result = new Stepper(content);
        connect(result, &Stepper::stepped, this,
            [this, field](int64_t value) { edit([=](DrawingHelpers& helpers) { helpers.grid.*field = value; }); });
        m_steppers[which] = result;
        layout->addWidget(result);
    };

    // Rows appear in the order of these calls, since each one adds its control to the layout at
    // once.
    toggle(Toggle::squareShapes, QStringLiteral("Square rectangles / circular ellipses"), &DrawingHelpers::squareShapes,
        nullptr);
    layout->addWidget(panel::caption(QStringLiteral(
        "A freehand stroke keeps the direction of its first movement. With a keyboard, Shift gives square and "
        "circular shapes, and 45° directions when Straight drawing is Free.")));
    layout->addWidget(panel::divider());
    stepper(Step::spacingX, &DrawingGrid::spacingX);
    stepper(Step::spacingY, &DrawingGrid::spacingY);
    stepper(Step::originX, &DrawingGrid::originX);
    stepper(Step::originY, &DrawingGrid::originY);
    toggle(Toggle::showCustom, QStringLiteral("Show drawing grid"), nullptr, &DrawingGrid::showCustom);
    toggle(Toggle::showPixels, QStringLiteral("Show pixel grid"), nullptr, &DrawingGrid::showPixels);
    // The title names the mode's cell size, so sync() writes it.
    toggle(Toggle::showAttributes, QString(), nullptr, &DrawingGrid::showAttributes);
    toggle(Toggle::snapDrawing, QStringLiteral("Snap drawing to drawing grid"), nullptr, &DrawingGrid::snapDrawing);
    toggle(Toggle::snapPlacement, QStringLiteral("Snap selections / placement to drawing grid"), nullptr,
        &DrawingGrid::snapPlacement);
    toggle(Toggle::snapAttributes, QString(), nullptr, &DrawingGrid::snapAttributes);
    m_warning = panel::warning(QString());
    layout->addWidget(m_warning);
    layout->addWidget(panel::caption(QStringLiteral("Drawing snap moves the points of strokes and shapes; placement "
                                                    "snap moves selections, stamps, text and pastes. A grid can snap "
                                                    "without being shown.")));
    layout->addWidget(panel::caption(QStringLiteral(
        "Diagonals and circles follow pixels as they look on screen. Apply saves these settings with the document.")));

    // edit() raises the revision itself and then syncs, so answering that field here would only
    // repeat the work.
    connect(&editor, &EditorModel::changed, this, [this](EditorModel::Field field) {
        if (field != EditorModel::Field::revision)
            syncIfShown();
    });
    // Fills in the titles, ranges and values left open above, before the panel is first shown.
    sync();
}

void DrawingHelpersPanel::edit(const std::function<void(DrawingHelpers&)>& change)
{
    // The change is made on a whole copy, so fields without a control of their own keep their
    // values. Stepping the width from 8 to 9 stores a draft with spacingX 9, and sync() then
    // writes "Grid width: 9 pixels".
    DrawingHelpers helpers = editedHelpers(m_editor);
    change(helpers);
    writeHelpersDraft(m_editor, std::move(helpers));
    sync();
}

void DrawingHelpersPanel::sync()
{
    // grid refers into this local copy, which therefore has to last for the whole method.
    const DrawingHelpers helpers = editedHelpers(m_editor);
    const DrawingGrid& grid = helpers.grid;
    const CanvasFormat& format = m_editor.document().format;
    const TargetMode mode = format.mode;
    {
        const QSignalBlocker blocker(m_constraint);
        // Kept in a variable so that find() and begin() work on the same range; their distance is
        // the item's index.
        const auto cases = DrawingConstraint::allCases();
        m_constraint->setCurrentIndex(int(std::ranges::find(cases, helpers.constraint) - cases.begin()));
    }
    // A new Toggle needs a row here and a checkbox in the constructor: looking up one without a
    // checkbox would give a null pointer.
    const std::map<Toggle, bool> values { { Toggle::squareShapes, helpers.squareShapes },
        { Toggle::showCustom, grid.showCustom }, { Toggle::showPixels, grid.showPixels },
        { Toggle::showAttributes, grid.showAttributes }, { Toggle::snapDrawing, grid.snapDrawing },
        { Toggle::snapPlacement, grid.snapPlacement }, { Toggle::snapAttributes, grid.snapAttributes } };
    for (const auto& [which, value] : values) {
        // Without the blocker, setChecked() would emit toggled and run edit(), so merely showing
        // the defaults could store them as a draft.
        const QSignalBlocker blocker(m_toggles[which]);
        m_toggles[which]->setChecked(value);
    }
    const QString cells = QString::fromStdString(mode.cellSizeTitle());
    m_toggles[Toggle::showAttributes]->setText(QStringLiteral("Show %1 attribute grid").arg(cells));
    m_toggles[Toggle::showAttributes]->setVisible(showsAttributeGridToggle(mode));
    // Without attribute cells there is no size to name; this shorter text is seen only while a
    // stored snap is still on.
    m_toggles[Toggle::snapAttributes]->setText(mode.usesAttributes()
            ? QStringLiteral("Snap drawing to %1 attribute corners").arg(cells)
            : QStringLiteral("Snap drawing to attribute corners"));
    m_toggles[Toggle::snapAttributes]->setVisible(showsAttributeSnapToggle(mode, grid));

    struct StepperRow {
        Step step;
        int64_t value;
        int64_t maximum;
        QString text;
    };
    const std::vector<StepperRow> rows {
        { Step::spacingX, grid.spacingX, 256, QStringLiteral("Grid width: %1 pixels").arg(grid.spacingX) },
        { Step::spacingY, grid.spacingY, 256, QStringLiteral("Grid height: %1 pixels").arg(grid.spacingY) },
        { Step::originX, grid.originX, format.width - 1, QStringLiteral("Grid origin X: %1").arg(grid.originX) },
        { Step::originY, grid.originY, format.height - 1, QStringLiteral("Grid origin Y: %1").arg(grid.originY) },
    };
    for (const StepperRow& row : rows) {
        Stepper* stepper = m_steppers[row.step];
        // A spacing starts at 1 and an origin at 0. These limits repeat those in gridProblem(), so
        // change both together.
        stepper->setRange(row.step == Step::spacingX || row.step == Step::spacingY ? 1 : 0, row.maximum);
        stepper->setValue(row.value);
        stepper->setText(row.text);
    }

    // With no draft and no problem, Apply is disabled and no warning shows.
    const std::optional<HelpersProblem> problem = applyProblem(m_editor);
    m_apply->setEnabled(canApplyHelpers(m_editor));
    m_warning->setVisible(problem.has_value());
    m_warning->setText(problem ? helpersWarning(*problem) : QString());
}

SheetHost* makeDrawingHelpersSheet(EditorModel& editor, QWidget* window)
{
    auto* sheet = new SheetHost(QString::fromLatin1(sheetTitles::drawingHelpers), window);
    sheet->setObjectName(QStringLiteral("drawingHelpersSheet"));
    sheet->setContent(new DrawingHelpersPanel(editor));
    sheet->resize(480, 640);
    // Captures the editor by reference, so the editor must outlive the sheet; the connections
    // below end with the sheet, their context object.
    auto sync = [sheet, &editor] {
        if (editor.helpersDraft())
            sheet->present();
        else
            sheet->closeQuietly();
    };
    QObject::connect(&editor, &EditorModel::changed, sheet, [sync](EditorModel::Field field) {
        if (field == EditorModel::Field::helpersDraft)
            sync();
    });
    // Once the draft is gone there is nothing left to cancel, so a sheet that closes after that
    // leaves the editor alone.
    QObject::connect(sheet, &SheetHost::dismissed, sheet, [&editor] {
        if (editor.helpersDraft())
            editor.cancelHelpersDraft();
    });
    // A draft may already be open before the connections exist, so the sheet is matched to it once
    // by hand.
    sync();
    return sheet;
}

void DrawingHelpersPanel::syncIfShown()
{
    // Hidden panels (the popovers not open) catch up when they are shown.
    if (isVisible())
        sync();
}

void DrawingHelpersPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    sync();
}

} // namespace pixmoor
