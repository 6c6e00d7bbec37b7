/*
 * Builds the toolbar's option popovers, painting-mode button, selection menu and pickup shape
 * picker, and ties them to the editor and view state by signals. A click on the painting-mode
 * button only sets a flag in the view; the view's change signal then has the popover sync with
 * that flag. The lambdas hold the editor and the view by reference, so both must outlive the
 * widgets made here.
 */
#include "app/controls/ToolOptionPopovers.hpp"

#include "app/controls/EditorViewState.hpp"
#include "app/controls/FillOptionsPanel.hpp"
#include "app/controls/IconRegistry.hpp"
#include "app/controls/PaintingModePanel.hpp"
#include "app/controls/ShapeOptionsPanels.hpp"
#include "app/controls/TextSettingsPanel.hpp"
#include "editor/EditorModel.hpp"

#include <QComboBox>
#include <QMenu>
#include <QSignalBlocker>

namespace pixmoor {

// No parent is passed to the new panel, so whoever takes it must adopt or delete it.
QWidget* makeOptionsContent(OptionsHost host, EditorModel& editor, EditorViewState& view)
{
    switch (host) {
    case OptionsHost::paintingMode: return new PaintingModePanel(editor, view, true);
    case OptionsHost::fillOptions: return new FillOptionsPanel(editor, view, true);
    case OptionsHost::shapeSize: return new ShapeSizePanel(editor, view);
    case OptionsHost::airbrush: return new AirbrushPanel(editor, view);
    case OptionsHost::textSettings: return new TextSettingsPanel(editor, view);
    }
    // Reached only by a value outside the enum; the caller still gets a widget, never null.
    return new QWidget;
}

PopoverHost* makeOptionsHost(OptionsHost host, EditorModel& editor, EditorViewState& view, QWidget* parent)
{
    const HostSize size = hostSize(host);
    auto* popover = new PopoverHost(size.width, size.maxHeight, parent);
    popover->setObjectName(hostName(host));
    // Copies the host, a parameter that is gone by the time the maker runs later.
    popover->setContentMaker([host, &editor, &view] { return makeOptionsContent(host, editor, view); });
    if (host == OptionsHost::textSettings)
        QObject::connect(popover, &PopoverHost::hidden, popover, [&view] { view.setEditingText(false); });
    return popover;
}

PaintingModeButton::PaintingModeButton(EditorModel& editor, EditorViewState& view, QWidget* parent)
    : QToolButton(parent)
    , m_editor(editor)
    , m_view(view)
{
    setText(QStringLiteral("Painting mode"));
    setObjectName(QStringLiteral("Painting mode"));
    setAccessibleName(QStringLiteral("Painting mode"));
    setToolTip(QStringLiteral("Painting mode"));
    icons::setIcon(*this, "paintbrush.pointed");
    connect(this, &QToolButton::clicked, this, [this] { m_view.setShowPainting(true); });
    m_popover = makeOptionsHost(OptionsHost::paintingMode, editor, view, this);
    m_popover->bind(
        this, PopoverHost::Placement::below, [this] { return m_view.showPainting(); },
        [this] { m_view.setShowPainting(false); });
    connect(&view, &EditorViewState::changed, this, [this](EditorViewState::Field field) {
        if (field == EditorViewState::Field::showPainting)
            m_popover->sync();
    });
    connect(&editor, &EditorModel::changed, this, [this] { sync(); });
    // The signals report later changes only, so the starting state is set here.
    sync();
}

void PaintingModeButton::sync()
{
    setEnabled(paintingModeButtonEnabled(m_editor));
}

QMenu* makeSelectionMenu(EditorModel& editor, QWidget* parent)
{
    auto* menu = new QMenu(QStringLiteral("Selection options"), parent);
    menu->setObjectName(QStringLiteral("Selection options"));
    menu->setIcon(icons::icon("ellipsis.circle"));
    for (const EditMenuItem& item : editMenu()) {
        QAction* action = menu->addAction(item.title);
        const EditCommand command = item.command;
        QObject::connect(action, &QAction::triggered, menu, [&editor, command] { runEditCommand(command, editor); });
    }
    // Pairs actions with commands by position, so the menu must hold exactly the items added
    // above, in editMenu() order: a separator put among them would shift every later pair.
    auto refresh = [menu, &editor] {
        const auto actions = menu->actions();
        for (size_t index = 0; index < editMenu().size(); ++index)
            actions[qsizetype(index)]->setEnabled(editCommandEnabled(editMenu()[index].command, editor));
    };
    QObject::connect(menu, &QMenu::aboutToShow, menu, refresh);
    refresh();
    return menu;
}

QComboBox* makePickupShapePicker(EditorModel& editor, QWidget* parent)
{
    auto* picker = new QComboBox(parent);
    picker->setObjectName(QStringLiteral("Selection / pickup shape"));
    picker->setAccessibleName(QStringLiteral("Selection / pickup shape"));
    for (BrushPickupShape shape : BrushPickupShape::allCases())
        picker->addItem(pickupShapeTitle(shape));
    // Index 1 stands for freeform and 0 for anything else, which has to match the order of
    // allCases() that filled the picker.
    auto sync = [picker, &editor] {
        const QSignalBlocker blocker(picker);
        picker->setCurrentIndex(editor.pickupShape() == BrushPickupShape::freeform ? 1 : 0);
    };
    // The activated signal comes from a user's choice, not from setCurrentIndex, so sync() cannot
    // loop back into the editor. Syncing afterwards shows the shape the editor really holds, even
    // if that is not the one chosen.
    QObject::connect(picker, &QComboBox::activated, picker, [&editor, sync](int index) {
        editor.setPickupShape(BrushPickupShape::allCases()[size_t(index)]);
        sync();
    });
    QObject::connect(&editor, &EditorModel::changed, picker, [sync](EditorModel::Field field) {
        if (field == EditorModel::Field::pickupShape)
            sync();
    });
    sync();
    return picker;
}

} // namespace pixmoor
