/*
 * Decides which option controls the toolbar shows for the current tool, and keeps their titles,
 * state and width in step with the model. Free functions derive the row, titles, symbols and
 * enabled state. The group makes one widget per option when it is constructed, and afterwards only
 * shows, hides, retitles and enables it. A click goes through run() to the model or to a view
 * state flag, and sync() then brings the widgets up to date, as it does whenever the model reports
 * a change. The settings popovers follow the view state's flags instead. Size hints reserve room
 * for the widest row of any tool, while fitTitles() measures the row shown now against the real
 * width.
 */
#include "app/shell/ToolOptionsGroup.hpp"

#include "app/controls/EditorViewState.hpp"
#include "app/controls/SegmentedControl.hpp"
#include "app/controls/ToolOptionPopovers.hpp"
#include "app/controls/ToolOptionRules.hpp"
#include "app/shell/EditorPalette.hpp"
#include "editor/EditorModel.hpp"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>

namespace pixmoor {

namespace {

// The polygon counts both as a shape tool and as a path tool, so its row carries the outline or
// fill choice as well as the draft's controls.
bool isShapeTool(PaintTool tool)
{
    return tool == PaintTool::polygon || tool == PaintTool::rectangle || tool == PaintTool::circle
        || tool == PaintTool::ellipse;
}

bool isPathTool(PaintTool tool)
{
    return tool == PaintTool::curve || tool == PaintTool::polygon || tool == PaintTool::freehandShape;
}

// The title of an option whose title does not follow the model.
QString fixedTitle(ToolOption option)
{
    // The default gives no text for the spray settings, the fill settings and the path's cancel
    // button. toolOptionTitle() and toolOptionTitles() handle these three themselves before they
    // come here.
    switch (option) {
    case ToolOption::textSettings: return QStringLiteral("Text settings");
    case ToolOption::textApply:
    case ToolOption::pathApply:
    case ToolOption::placementApply: return QStringLiteral("Apply");
    case ToolOption::textCancel:
    case ToolOption::placementCancel: return QStringLiteral("Cancel");
    case ToolOption::paintingMode: return QStringLiteral("Painting mode");
    case ToolOption::shapeStyle: return QStringLiteral("Shape style");
    case ToolOption::removeLastVertex: return QStringLiteral("Remove Last");
    case ToolOption::pickupShape: return QStringLiteral("Selection / pickup shape");
    case ToolOption::pickUp: return QStringLiteral("Pick up");
    case ToolOption::cut: return QStringLiteral("Cut");
    case ToolOption::copy: return QStringLiteral("Copy");
    case ToolOption::paste: return QStringLiteral("Paste");
    case ToolOption::selectionOptions: return QStringLiteral("Selection options");
    default: return {};
    }
}

QComboBox* darkPicker(QComboBox* picker)
{
    picker->setPalette(darkEditorPalette());
    // The style's menu-like rows take the light menu colours whatever the
    // list's; plain rows take the list's.
    picker->setItemDelegate(new QStyledItemDelegate(picker));
    // The drop-down list lives in a popup window of its own, so it needs its colours kept
    // separately from the picker's palette.
    keepDarkEditorColours(*picker->view()->window());
    return picker;
}

} // namespace

// Options are added in the order of the enum, which is also the layout order. sync() reads the
// result only as a set of flags, so a new option must take its place in the enum to appear in the
// right place on the bar.
std::vector<ToolOption> toolOptions(const ToolOptionsState& state)
{
    using enum ToolOption;
    std::vector<ToolOption> shown;
    const PaintTool tool = state.tool;
    const bool filled = state.filledShapes;
    // At most one branch applies. Text and airbrush come first, so their rows do not depend on
    // toolFills() or toolUsesPaintMode(); a tool that fills gets the fill settings in place of the
    // painting mode.
    if (tool == PaintTool::text)
        shown = { textSettings, textApply, textCancel };
    else if (tool == PaintTool::airbrush)
        shown = { paintingMode, spraySettings };
    else if (toolFills(tool, filled))
        shown.push_back(fillSettings);
    else if (toolUsesPaintMode(tool, filled))
        shown.push_back(paintingMode);

    if (isShapeTool(tool))
        shown.push_back(shapeStyle);

    if (isPathTool(tool)) {
        if (tool == PaintTool::polygon)
            shown.push_back(removeLastVertex);
        shown.insert(shown.end(), { pathApply, pathCancel });
    }

    // A floating placement takes precedence over the selection: until it is applied or cancelled,
    // the pickup shape, clipboard and selection options stay out of the row, even with the select
    // tool.
    if (state.floatingPlacement) {
        shown.insert(shown.end(), { placementApply, placementCancel });
    } else if (tool == PaintTool::select || state.selection) {
        // The select tool shows these controls even with nothing selected. With the freeform shape
        // it adds pickupShape, pickUp and selectionOptions; another tool with a selection adds
        // cut, copy, paste and selectionOptions, whatever the pickup shape is.
        if (tool == PaintTool::select)
            shown.push_back(pickupShape);
        if (tool == PaintTool::select && state.pickupShape == BrushPickupShape::freeform)
            shown.push_back(pickUp);
        else
            shown.insert(shown.end(), { cut, copy, paste });
        shown.push_back(selectionOptions);
    }
    return shown;
}

std::vector<ToolOption> toolOptions(const EditorModel& editor)
{
    return toolOptions(ToolOptionsState { .tool = editor.tool(),
        .filledShapes = editor.filledShapes(),
        .floatingPlacement = editor.hasFloatingPlacement(),
        .selection = editor.selection().has_value(),
        .pickupShape = editor.pickupShape() });
}

std::vector<std::vector<ToolOption>> everyToolsOptions()
{
    std::vector<std::vector<ToolOption>> rows;
    for (PaintTool tool : PaintTool::allCases())
        for (bool filled : { false, true })
            for (BrushPickupShape shape : BrushPickupShape::allCases()) {
                // The floating placement and the selection keep their default of false, so each
                // row holds what the tool brings by itself.
                auto row = toolOptions(ToolOptionsState { .tool = tool, .filledShapes = filled, .pickupShape = shape });
                // Many combinations give the same row, since most settings matter to some tools
                // only. Keeping each row once saves measuring it again in reservedWidth().
                if (std::ranges::find(rows, row) == rows.end())
                    rows.push_back(std::move(row));
            }
    return rows;
}

std::vector<QString> toolOptionTitles(ToolOption option)
{
    std::vector<QString> titles;
    switch (option) {
    // Both arguments take the same value, so 64 titles are measured rather than one for each of
    // the 64 × 64 pairs.
    case ToolOption::spraySettings:
        // The airbrush panel's sliders set both from 1 to 64.
        for (int value = 1; value <= 64; ++value)
            titles.push_back(spraySettingsLabel(value, value));
        break;
    case ToolOption::fillSettings:
        for (FillStyle style : FillStyle::allCases())
            titles.push_back(fillSettingsLabel(style));
        break;
    // Both titles are listed because the reserved width must hold either, whichever path tool is
    // chosen.
    case ToolOption::pathCancel: titles = { QStringLiteral("Reset"), QStringLiteral("Cancel") }; break;
    default: titles.push_back(fixedTitle(option)); break;
    }
    return titles;
}

// Answers for hidden options too, as sync() asks about every control. Options without a case can
// always be used; among them is cancelling a placement, which therefore stays possible while
// canCommitPlacement() refuses to apply it.
bool toolOptionEnabled(ToolOption option, const EditorModel& editor)
{
    const auto& draft = editor.pathDraft();
    switch (option) {
    case ToolOption::textApply: return editor.canCommitText();
    case ToolOption::textCancel: return editor.pendingText().has_value();
    case ToolOption::paintingMode: return paintingModeButtonEnabled(editor);
    // Nothing can be taken back without a draft, from a draft without vertices, or while the draft
    // is being drawn.
    case ToolOption::removeLastVertex: return draft && !draft->vertices.empty() && !draft->drawing;
    case ToolOption::pathApply: return draft && draft->canApply();
    case ToolOption::pathCancel: return draft.has_value();
    case ToolOption::placementApply: return editor.canCommitPlacement();
    case ToolOption::pickupShape: return !editor.gestureInProgress();
    // The same command as the selection menu's Pick Up as Brush.
    case ToolOption::pickUp: return editCommandEnabled(EditCommand::pickUpBrush, editor);
    // Cut and copy need the rectangular pickup shape. If the shape is freeform and another tool is
    // chosen while a selection exists, both buttons show but are disabled.
    case ToolOption::cut:
    case ToolOption::copy: return editor.canCopySelection() && editor.pickupShape() == BrushPickupShape::rectangle;
    default: return true;
    }
}

// sync() uses the result as accessible name and tooltip, and for plain buttons as text and, apart
// from the placement's pair, object name. The path's cancel button therefore changes its object
// name with the tool: "Reset" for the curve, "Cancel" otherwise.
QString toolOptionTitle(ToolOption option, const EditorModel& editor)
{
    switch (option) {
    case ToolOption::spraySettings: return spraySettingsLabel(editor);
    case ToolOption::fillSettings: return fillSettingsLabel(editor);
    case ToolOption::pathCancel:
        return editor.tool() == PaintTool::curve ? QStringLiteral("Reset") : QStringLiteral("Cancel");
    default: return fixedTitle(option);
    }
}

std::string_view toolOptionSymbol(ToolOption option)
{
    switch (option) {
    case ToolOption::textSettings: return "textformat";
    case ToolOption::textApply:
    case ToolOption::pathApply:
    case ToolOption::placementApply: return "checkmark";
    case ToolOption::textCancel:
    case ToolOption::pathCancel:
    case ToolOption::placementCancel: return "xmark";
    case ToolOption::spraySettings:
    case ToolOption::fillSettings: return "slider.horizontal.3";
    case ToolOption::removeLastVertex: return "delete.left";
    case ToolOption::pickUp: return "seal";
    case ToolOption::cut: return "scissors";
    case ToolOption::copy: return "doc.on.doc";
    case ToolOption::paste: return "doc.on.clipboard";
    case ToolOption::selectionOptions: return "ellipsis.circle";
    default: return {};
    }
}

ToolOptionsGroup::ToolOptionsGroup(EditorModel& editor, EditorViewState& view, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_view(view)
{
    setObjectName(QStringLiteral("Tool options"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->setAlignment(Qt::AlignVCenter);

    // The cast from index to option relies on the enum counting up from zero without gaps and on
    // selectionOptions staying last, because toolOptionCount is derived from it.
    for (size_t index = 0; index < toolOptionCount; ++index) {
        const auto option = ToolOption(index);
        // Inside the loop this local hides the member function control(); after the loop the name
        // means the function again, which reads m_controls.
        QWidget* control = nullptr;
        switch (option) {
        case ToolOption::paintingMode: {
            control = new PaintingModeButton(editor, view, this);
            break;
        }
        case ToolOption::shapeStyle:
            m_shapeStyle = new SegmentedControl(QStringLiteral("Shape style"),
                { { QStringLiteral("Outline"), "square" }, { QStringLiteral("Filled"), "square.fill" } }, this);
            m_shapeStyle->setObjectName(QStringLiteral("Shape style"));
            m_shapeStyle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            // Segment 1 is "Filled", in the order of the list above; sync() uses the same
            // numbering when it sets the current segment.
            connect(m_shapeStyle, &SegmentedControl::chosen, this, [this](int chosen) {
                m_editor.setFilledShapes(chosen == 1);
                sync();
            });
            control = m_shapeStyle;
            break;
        case ToolOption::pickupShape: control = darkPicker(makePickupShapePicker(editor, this)); break;
        default: control = button(option); break;
        }
        // Hidden explicitly, so that a control does not appear together with its parent before
        // sync() has decided whether it belongs to the row.
        control->setVisible(false);
        row->addWidget(control);
        m_controls[index] = control;
    }
    // The group takes the bar's free room and keeps its controls at its
    // start.
    row->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // The cast holds because this option takes the default branch above and so was made by
    // button(). It must come after the loop, which fills m_controls.
    auto* options = static_cast<QToolButton*>(control(ToolOption::selectionOptions));
    options->setMenu(makeSelectionMenu(editor, options));
    keepDarkEditorColours(*options->menu());
    // The menu opens on the press and the button's own action is not triggered, which is why run()
    // has no case for this option.
    options->setPopupMode(QToolButton::InstantPopup);

    // The view state's flag decides whether a popover is open: isOpen reads it and close clears
    // it. Opening goes the other way round: run() sets the flag, and the changed signal connected
    // below makes the popover sync.
    auto bindPopover = [this](ToolOption option, OptionsHost host, auto isOpen, auto close) {
        PopoverHost* popover = makeOptionsHost(host, m_editor, m_view, control(option));
        popover->bind(control(option), PopoverHost::Placement::below, isOpen, close);
        return popover;
    };
    m_textPopover = bindPopover(
        ToolOption::textSettings, OptionsHost::textSettings, [this] { return m_view.showText(); },
        [this] { m_view.setShowText(false); });
    m_sprayPopover = bindPopover(
        ToolOption::spraySettings, OptionsHost::airbrush, [this] { return m_view.showSpray(); },
        [this] { m_view.setShowSpray(false); });
    m_fillPopover = bindPopover(
        ToolOption::fillSettings, OptionsHost::fillOptions, [this] { return m_view.showFill(); },
        [this] { m_view.setShowFill(false); });
    // Connected only after the three popovers exist, since the handler uses their pointers without
    // a check.
    connect(&view, &EditorViewState::changed, this, [this](EditorViewState::Field field) {
        switch (field) {
        case EditorViewState::Field::showText: m_textPopover->sync(); break;
        case EditorViewState::Field::showSpray: m_sprayPopover->sync(); break;
        case EditorViewState::Field::showFill: m_fillPopover->sync(); break;
        default: break;
        }
    });
    connect(&editor, &EditorModel::changed, this, &ToolOptionsGroup::sync);
    // The first sync() comes last because it needs every entry of m_controls and m_shapeStyle to
    // be set.
    sync();
}

// Gives nullptr for options without a popover, so callers must check the result.
PopoverHost* ToolOptionsGroup::popover(ToolOption option) const
{
    switch (option) {
    case ToolOption::textSettings: return m_textPopover;
    case ToolOption::spraySettings: return m_sprayPopover;
    case ToolOption::fillSettings: return m_fillPopover;
    default: return nullptr;
    }
}

QToolButton* ToolOptionsGroup::button(ToolOption option)
{
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setIcon(darkEditorIcon(toolOptionSymbol(option)));
    // Without a drawing for its symbol a button shows its title alone.
    button->setToolButtonStyle(button->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    // The option is captured by value, as the parameter is gone by the time of a click.
    connect(button, &QToolButton::clicked, this, [this, option] { run(option); });
    return button;
}

// The painting mode button, the two pickers and the selection menu act by themselves and have no
// case here.
void ToolOptionsGroup::run(ToolOption option)
{
    EditorModel& editor = m_editor;
    switch (option) {
    case ToolOption::textSettings: m_view.setShowText(true); break;
    case ToolOption::textApply: editor.commitText(); break;
    case ToolOption::textCancel: editor.discardPendingText(); break;
    case ToolOption::spraySettings: m_view.setShowSpray(true); break;
    case ToolOption::fillSettings: m_view.setShowFill(true); break;
    case ToolOption::removeLastVertex: editor.removeLastPathVertex(); break;
    case ToolOption::pathApply: editor.commitPathDraft(); break;
    case ToolOption::pathCancel: editor.discardPathDraft(); break;
    case ToolOption::placementApply: editor.commitPlacement(); break;
    case ToolOption::placementCancel: editor.dropFloatingPlacement(); break;
    case ToolOption::pickUp: runEditCommand(EditCommand::pickUpBrush, editor); break;
    case ToolOption::cut: editor.cutSelection(); break;
    case ToolOption::copy: editor.copySelection(); break;
    case ToolOption::paste: editor.paste(); break;
    default: break;
    }
    // Setting a view state flag is not a change of the model, so the controls are brought up to
    // date here and not only through the model's signal.
    sync();
}

QToolButton* ToolOptionsGroup::titledButton(ToolOption option) const
{
    // The painting mode button shows its symbol alone, as the side panel's does.
    if (option == ToolOption::paintingMode)
        return nullptr;
    // The cast gives nullptr for controls that are no tool buttons. A button without an icon is
    // refused as well: fitTitles() would otherwise set it to icon only and leave it blank.
    auto* button = qobject_cast<QToolButton*>(control(option));
    return button && !button->icon().isNull() ? button : nullptr;
}

// Takes each control's own size hint and swaps the room of its title. For example, a button 90
// wide whose current title takes 50 has a symbol part of 40; it counts as 40 when compact, and as
// 110 if its longest title takes 70.
int ToolOptionsGroup::rowWidth(const std::vector<ToolOption>& row, bool compact, bool longestTitles) const
{
    int width = 0;
    for (ToolOption option : row) {
        if (!control(option))
            continue; // not made yet
        int controlWidth = control(option)->sizeHint().width();
        if (const QToolButton* button = titledButton(option)) {
            // A title beside a symbol adds its own width, a space either side
            // and a gap of 4 points (as QToolButton measures it), so that
            // every width follows from the style shown without switching.
            const QFontMetrics metrics = button->fontMetrics();
            const auto titleRoom = [&metrics](const QString& title) {
                return metrics.size(Qt::TextShowMnemonic, title).width() + 2 * metrics.horizontalAdvance(u' ') + 4;
            };
            // The size hint includes the title only in this style. When the button already shows
            // its symbol alone there is nothing to take off.
            if (button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
                controlWidth -= titleRoom(button->text());
            if (!compact) {
                int title = titleRoom(button->text());
                if (longestTitles)
                    for (const QString& candidate : toolOptionTitles(option))
                        title = std::max(title, titleRoom(candidate));
                controlWidth += title;
            }
        }
        width += controlWidth;
    }
    // The size becomes an int before 1 is subtracted, so an empty row gives -1 and then 0 instead
    // of wrapping round. Five controls have four gaps, 48 in all at a spacing of 12. The layout's
    // margins are zero and need no share.
    const int gaps = std::max(0, int(row.size()) - 1);
    return width + gaps * layout()->spacing();
}

int ToolOptionsGroup::reservedWidth(bool compact) const
{
    // Measured once the controls are polished, and again when their font or
    // style changes: the bar asks for the group's size hints often.
    std::optional<int>& reserved = m_reserved[compact ? 1 : 0];
    if (!reserved) {
        // The style and font must be in force before anything is measured, because the result is
        // kept until one of them changes.
        ensurePolished();
        // The rows depend on the tools alone, not on an editor, so one list made at first use
        // serves every group. The widths depend on the widget and are kept in each.
        static const std::vector<std::vector<ToolOption>> rows = everyToolsOptions();
        int widest = 0;
        for (const auto& row : rows)
            widest = std::max(widest, rowWidth(row, compact, true));
        reserved = widest;
    }
    return *reserved;
}

void ToolOptionsGroup::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Empties both cached widths; updateGeometry() then makes the parent layout ask for the
        // size hints again, which measures them anew.
        m_reserved = {};
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

QSize ToolOptionsGroup::sizeHint() const
{
    // As high as the highest control, whichever show.
    int height = 0;
    for (const QWidget* control : m_controls)
        if (control)
            height = std::max(height, control->sizeHint().height());
    return QSize(reservedWidth(false), height);
}

QSize ToolOptionsGroup::minimumSizeHint() const
{
    return QSize(reservedWidth(true), sizeHint().height());
}

void ToolOptionsGroup::fitTitles()
{
    // Always measures the row with titles, whichever style is shown, so the answer does not depend
    // on the current state and cannot flip back and forth. A row of 420 turns compact at a width
    // of 419 and regains its titles at 420.
    const bool compact = rowWidth(toolOptions(m_editor), false) > width();
    if (compact == m_compact)
        return;
    m_compact = compact;
    // Hidden buttons change as well, so that one shown later for another tool already has the
    // right style.
    for (size_t index = 0; index < toolOptionCount; ++index)
        if (QToolButton* button = titledButton(ToolOption(index)))
            button->setToolButtonStyle(compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

void ToolOptionsGroup::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The bar can change the group's width without any change of the model, so sync() alone would
    // not keep the titles fitted.
    fitTitles();
}

void ToolOptionsGroup::sync()
{
    std::array<bool, toolOptionCount> shown {};
    for (ToolOption option : toolOptions(m_editor))
        shown[size_t(option)] = true;
    for (size_t index = 0; index < toolOptionCount; ++index) {
        const auto option = ToolOption(index);
        QWidget* control = m_controls[index];
        // The painting mode button gets no name, tooltip or text from here; only its enabled state
        // and visibility are set below.
        if (option != ToolOption::paintingMode) {
            const QString title = toolOptionTitle(option, m_editor);
            control->setAccessibleName(title);
            control->setToolTip(title);
            // The two pickers are not made by button(), so the cast to QToolButton below would be
            // wrong for them.
            if (option != ToolOption::pickupShape && option != ToolOption::shapeStyle) {
                // Apply and Cancel of the floating placement are named by their identifiers.
                control->setObjectName(option == ToolOption::placementApply ? QStringLiteral("Apply")
                        : option == ToolOption::placementCancel             ? QStringLiteral("Cancel")
                                                                            : title);
                static_cast<QToolButton*>(control)->setText(title);
            }
        }
        control->setEnabled(toolOptionEnabled(option, m_editor));
        control->setVisible(shown[index]);
    }
    m_shapeStyle->setCurrentIndex(m_editor.filledShapes() ? 1 : 0);
    // Comes after the loop because rowWidth() reads the buttons' texts, and a new label can make
    // the row too wide although the tool and the group's width stay the same.
    fitTitles();
}

} // namespace pixmoor
