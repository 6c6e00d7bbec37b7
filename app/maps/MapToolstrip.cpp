/*
 * Builds a scrolling column of map-editing controls and keeps them in step with the editor model.
 * The constructor makes and wires the controls once; refresh() then copies the model's state into
 * them, and rebuildValueMenus() refills the two menus whose entries depend on the active layer. A
 * user's action goes the other way: its handler calls the model, and many handlers then call
 * refresh() or emit edited(). Handlers on clicked or triggered do not run when refresh() sets a
 * check mark, but those on toggled and valueChanged would, so refresh() blocks the signals of
 * those controls.
 */
#include "app/maps/MapToolstrip.hpp"

#include "app/controls/IconRegistry.hpp"
#include "app/controls/PanelParts.hpp"
#include "app/controls/ToggleButton.hpp"
#include "app/look/ElidedText.hpp"
#include "app/maps/MapSymbols.hpp"
#include "app/maps/MapViewGeometry.hpp"
#include "app/maps/MapViewText.hpp"
#include "editor/MapEditorModel.hpp"
#include "formats/project/ProjectPart.hpp"

#include <QActionGroup>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

namespace pixmoor {

namespace {

// The room a menu button's text has in the strip, in pixels.
constexpr int stripTextRoom = 84;
// The width of the strip's controls under the tool grid, in pixels: the
// strip's less the room of its scroll bar.
constexpr int controlWidth = 100;

// The swatch of a value: its colour (clear for 0) with an outline.
QIcon swatch(int64_t value)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(value != 0 ? mapview::mapValueColours(value) : QColor(Qt::transparent));
    painter.setPen(QPen(QColor(160, 160, 160), 1));
    // Inset by half a pixel, the one-pixel outline covers whole pixels: a line centred on 0.5
    // fills 0 to 1.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 13, 13), 3, 3);
    return QIcon(pixmap);
}

} // namespace

// The button has no parent yet; adding it to a layout gives it one, and with it an owner. The
// identifier becomes the object name, which is what control() searches for.
QToolButton* MapToolstrip::symbolButton(const QString& symbol, const QString& title, const QString& identifier)
{
    auto* button = new QToolButton;
    button->setObjectName(identifier);
    button->setProperty("symbol", symbol);
    button->setIcon(mapSymbol(symbol));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(title);
    button->setAccessibleName(title);
    // Two tiles and the grid's gap of 4 come to 96 pixels, within the 100 of the other controls.
    button->setFixedSize(46, 44);
    // A rounded grey tile, the accent colour while chosen.
    button->setStyleSheet(
        QStringLiteral("QToolButton { background: rgb(51, 51, 51); border: none; border-radius: 8px; }"
                       "QToolButton:checked { background: palette(highlight); }"
                       "QToolButton:pressed { background: rgb(70, 70, 70); }"
                       "QToolButton:disabled { background: rgb(40, 40, 40); }"));
    return button;
}

QToolButton* MapToolstrip::menuButton(const QString& identifier)
{
    auto* button = new QToolButton;
    button->setObjectName(identifier);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFixedWidth(100);
    button->setFont(panel::captionFont(button->font()));
    // setMenu() does not take ownership, so the button is made the menu's parent and deletes it.
    button->setMenu(new QMenu(button));
    return button;
}

QPushButton* MapToolstrip::itemCommand(const QString& symbol, const QString& title, const QString& identifier)
{
    auto* button = new QPushButton(title);
    button->setObjectName(identifier);
    button->setAccessibleName(title);
    button->setToolTip(title);
    // fitItemCommands() may blank the text, so the title is kept here for it and commandSize() to
    // read back.
    button->setProperty("title", title);
    button->setFixedWidth(controlWidth);
    icons::setIcon(*button, symbol.toStdString());
    return button;
}

// Asks the style what the button would need with or without its title and leaves the button itself
// unchanged, so the answer does not depend on the text it shows now.
QSize MapToolstrip::commandSize(const QPushButton& button, bool titled)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = titled ? button.property("title").toString() : QString();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    const QFontMetrics metrics = button.fontMetrics();
    // A title 60 wide beside an icon 16 wide gives 60 + 4 + 16 = 80, and the greater of the two
    // heights; the style then adds the room for its own frame and margins.
    const QSize contents((titled ? metrics.horizontalAdvance(option.text) + 4 : 0) + option.iconSize.width(),
        std::max(titled ? metrics.height() : 0, option.iconSize.height()));
    return button.style()->sizeFromContents(QStyle::CT_PushButton, &option, contents, &button);
}

// Needs both buttons to exist, so the constructor calls it only after making them.
void MapToolstrip::fitItemCommands()
{
    // Both show their titles beside their symbols where both titles fit
    // the strip's width, else both their symbols alone, so that neither is
    // cut; the title stays in the tooltip and the accessible name.
    const auto titleFits = [](const QPushButton* button) { return commandSize(*button, true).width() <= controlWidth; };
    // One title that is too wide blanks both: with needs of 90 and 110 against 100, the two
    // buttons show their symbols alone.
    const bool titled = titleFits(m_editItem) && titleFits(m_deleteItem);
    for (QPushButton* button : { m_editItem, m_deleteItem })
        button->setText(titled ? button->property("title").toString() : QString());
}

void MapToolstrip::changeEvent(QEvent* event)
{
    QScrollArea::changeEvent(event);
    // Either change can alter text widths and button margins, so the earlier choice may no longer
    // hold.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitItemCommands();
}

// Controls that refresh() must reach later are kept in members; the rest stay local and live on as
// children of the content widget.
MapToolstrip::MapToolstrip(MapEditorModel& editor, QWidget* parent)
    : QScrollArea(parent)
    , m_editor(editor)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(10);
    column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    const auto centred = [&](QWidget* widget) { column->addWidget(widget, 0, Qt::AlignHCenter); };
    // A column of controls shown or hidden together.
    const auto group = [](QWidget*& widget, int spacing) {
        widget = new QWidget;
        auto* layout = new QVBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(spacing);
        return layout;
    };
    // Two columns of symbol buttons.
    const auto buttonGrid = [](QWidget*& widget) {
        widget = new QWidget;
        auto* layout = new QGridLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setHorizontalSpacing(4);
        layout->setVerticalSpacing(8);
        return layout;
    };

    // 1. Tools.
    QWidget* tools = nullptr;
    auto* toolGrid = buttonGrid(tools);
    for (MapEditorModel::Tool tool : MapEditorModel::Tool::allCases()) {
        const QString title = QString::fromUtf8(tool.rawValue());
        QToolButton* button = symbolButton(mapview::toolSymbol(tool), title, QStringLiteral("Map ") + title);
        button->setCheckable(true);
        // A click flips the button's own check mark, so a click on the current tool would clear
        // it; refresh() sets it again from the model.
        connect(button, &QToolButton::clicked, this, [this, tool] {
            m_editor.setTool(tool);
            refresh();
        });
        // The count before the button is added is its index: the fourth button has index 3 and
        // goes to row 1, column 1. refresh() pairs m_tools with allCases() by the same index, so
        // the two orders must agree.
        toolGrid->addWidget(button, int(m_tools.size() / 2), int(m_tools.size() % 2));
        m_tools.push_back(button);
    }
    centred(tools);

    // 2. Values layer.
    auto* values = group(m_valueControls, 6);
    m_property = menuButton(QStringLiteral("Value layer property"));
    m_value = menuButton(QStringLiteral("Value to paint"));
    values->addWidget(m_property);
    values->addWidget(m_value);
    centred(m_valueControls);

    // 3. Items layer.
    auto* items = group(m_itemControls, 6);
    m_snap = new ToggleButton;
    m_snap->setObjectName(QStringLiteral("Snap items"));
    m_snap->setText(QStringLiteral("Grid"));
    m_snap->setCheckable(true);
    m_snap->setFont(panel::captionFont(m_snap->font()));
    m_snap->setFixedWidth(100);
    connect(m_snap, &QToolButton::toggled, this, [this](bool on) { m_editor.setSnapItems(on); });
    // The names pencil and trash go to icons::setIcon(), not to mapSymbol(), whose table has
    // neither.
    m_editItem = itemCommand(QStringLiteral("pencil"), QStringLiteral("Edit Item…"), QStringLiteral("Edit item"));
    connect(m_editItem, &QPushButton::clicked, this, [this] {
        m_editor.setEditingItem(true);
        emit edited();
    });
    m_deleteItem = itemCommand(QStringLiteral("trash"), QStringLiteral("Delete Item"), QStringLiteral("Delete item"));
    connect(m_deleteItem, &QPushButton::clicked, this, [this] {
        m_editor.deleteSelectedItem();
        emit edited();
    });
    for (QWidget* widget :
        { static_cast<QWidget*>(m_snap), static_cast<QWidget*>(m_editItem), static_cast<QWidget*>(m_deleteItem) })
        items->addWidget(widget);
    centred(m_itemControls);
    fitItemCommands();

    // 4. Orientation.
    m_orientation = menuButton(QStringLiteral("Map orientation"));
    m_orientation->setIcon(mapSymbol(QStringLiteral("rotate.right")));
    m_orientation->setIconSize(QSize(22, 22));
    m_orientation->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_orientation->setAccessibleName(QStringLiteral("Orientation"));
    m_orientation->setFixedHeight(36);
    auto* orientations = new QActionGroup(m_orientation);
    for (TileOrientation orientation : TileOrientation::allCases()) {
        QAction* action = m_orientation->menu()->addAction(mapview::orientationTitle(orientation));
        action->setCheckable(true);
        // refresh() finds the entry to check by this raw value, so the actions need not be kept in
        // a list.
        action->setData(int(orientation.rawValue()));
        orientations->addAction(action);
        connect(action, &QAction::triggered, this, [this, orientation] {
            m_editor.setOrientation(orientation);
            refresh();
        });
    }
    centred(m_orientation);

    // 5. Bank.
    auto* bank = group(m_bankControls, 4);
    m_bankCaption = new QLabel;
    m_bankCaption->setFont(panel::captionFont(m_bankCaption->font()));
    m_bankCaption->setAlignment(Qt::AlignHCenter);
    m_bank = new QSpinBox;
    m_bank->setObjectName(QStringLiteral("Map palette offset"));
    m_bank->setAccessibleName(QStringLiteral("Bank"));
    m_bank->setRange(0, 15);
    // A new offset goes to the model, and refresh() then updates the caption. It blocks this
    // signal while it sets the spin box, which keeps the two from calling each other in a circle.
    connect(m_bank, &QSpinBox::valueChanged, this, [this](int offset) {
        m_editor.setPaletteOffset(offset);
        refresh();
    });
    bank->addWidget(m_bankCaption);
    bank->addWidget(m_bank);
    centred(m_bankControls);

    // 6. Selection: plain buttons titled in words, one under another,
    // whatever the strip's height (where the window is short the strip
    // scrolls), so that none is taken for the items layer's Delete Item.
    auto* selection = group(m_selectionControls, 6);
    const std::vector<std::pair<QString, std::function<void()>>> commands {
        { QStringLiteral("Copy"), [this] { m_editor.copySelection(); } },
        { QStringLiteral("Cut"),
            [this] {
                // The copy must come first, while the content is still there to be copied.
                m_editor.copySelection();
                m_editor.deleteSelection();
            } },
        { QStringLiteral("Delete"), [this] { m_editor.deleteSelection(); } },
    };
    for (const auto& [title, command] : commands) {
        auto* button = new QPushButton(title);
        button->setAccessibleName(title);
        button->setFixedWidth(controlWidth);
        // The command is captured by value, since the list it comes from is gone once the
        // constructor returns.
        connect(button, &QPushButton::clicked, this, [this, command] {
            command();
            emit edited();
        });
        selection->addWidget(button);
        m_selectionButtons.push_back(button);
    }
    centred(m_selectionControls);

    // 7. Divider.
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedWidth(100);
    centred(divider);

    // 8. History and zoom.
    QWidget* history = nullptr;
    auto* historyGrid = buttonGrid(history);
    m_undo = symbolButton(QStringLiteral("arrow.uturn.backward"), QStringLiteral("Undo"), QStringLiteral("Map Undo"));
    m_redo = symbolButton(QStringLiteral("arrow.uturn.forward"), QStringLiteral("Redo"), QStringLiteral("Map Redo"));
    QToolButton* zoomIn = symbolButton(
        QStringLiteral("plus.magnifyingglass"), QStringLiteral("Zoom in"), QStringLiteral("Map Zoom in"));
    QToolButton* zoomOut = symbolButton(
        QStringLiteral("minus.magnifyingglass"), QStringLiteral("Zoom out"), QStringLiteral("Map Zoom out"));
    connect(m_undo, &QToolButton::clicked, this, [this] {
        m_editor.undo();
        emit edited();
    });
    connect(m_redo, &QToolButton::clicked, this, [this] {
        m_editor.redo();
        emit edited();
    });
    // The scale is read at the click, so each step starts from the current zoom. Nothing in the
    // strip shows the scale, so no refresh follows.
    connect(zoomIn, &QToolButton::clicked, this, [this] { m_editor.setScale(mapview::zoomedIn(m_editor.scale())); });
    connect(zoomOut, &QToolButton::clicked, this, [this] { m_editor.setScale(mapview::zoomedOut(m_editor.scale())); });
    historyGrid->addWidget(m_undo, 0, 0);
    historyGrid->addWidget(m_redo, 0, 1);
    historyGrid->addWidget(zoomIn, 1, 0);
    historyGrid->addWidget(zoomOut, 1, 1);
    centred(history);

    // 9. Screen frame.
    m_screen = new ToggleButton;
    m_screen->setObjectName(QStringLiteral("Map screen frame"));
    m_screen->setText(QStringLiteral("Screen"));
    m_screen->setCheckable(true);
    m_screen->setFont(panel::captionFont(m_screen->font()));
    m_screen->setFixedWidth(100);
    connect(m_screen, &QToolButton::toggled, this, [this](bool on) { m_editor.setShowScreenFrame(on); });
    centred(m_screen);

    // 10. Tilemap width, two segments.
    auto* width = new QWidget;
    width->setObjectName(QStringLiteral("Map tilemap width"));
    width->setAccessibleName(QStringLiteral("Width"));
    width->setFixedWidth(100);
    auto* segments = new QHBoxLayout(width);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    for (int columns : { 40, 80 }) {
        auto* segment = new ToggleButton;
        segment->setText(QString::number(columns));
        segment->setCheckable(true);
        // Auto-exclusive buttons with the same parent uncheck one another, so the two segments get
        // a container of their own.
        segment->setAutoExclusive(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Unlike toggled, clicked stays silent for the segment that loses its check mark, so one
        // choice makes one call of the model.
        connect(segment, &QToolButton::clicked, this, [this, columns] {
            m_editor.setTilemapColumns(columns);
            emit edited();
        });
        segments->addWidget(segment);
        (columns == 40 ? m_width40 : m_width80) = segment;
    }
    centred(width);

    // 11. Target.
    m_target = menuButton(QStringLiteral("Map target"));
    m_target->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* targets = new QActionGroup(m_target);
    const std::vector<std::optional<MapTarget>> targetChoices { std::nullopt, MapTarget::layer2, MapTarget::tilemap };
    for (const auto& choice : targetChoices) {
        QAction* action = m_target->menu()->addAction(mapview::targetTitle(choice));
        action->setCheckable(true);
        // 0 stands for no stored target, 1 for layer2 and 2 for tilemap. refresh() works out the
        // same numbers to find the entry to check, so both places must change together.
        action->setData(choice ? int(*choice == MapTarget::layer2 ? 1 : 2) : 0);
        targets->addAction(action);
        connect(action, &QAction::triggered, this, [this, choice] {
            m_editor.setTarget(choice);
            emit edited();
        });
    }
    m_target->menu()->addSeparator();
    // Kept out of the action group: inside it, checking this entry would clear the chosen target.
    QAction* tiles512 = m_target->menu()->addAction(QStringLiteral("512 Tiles"));
    // refresh() tells this entry by its name. It carries no data, which would read as 0 and match
    // the entry for no stored target.
    tiles512->setObjectName(QStringLiteral("512 Tiles"));
    tiles512->setCheckable(true);
    // triggered passes the check state after the click, so the argument is already the new value.
    connect(tiles512, &QAction::triggered, this, [this](bool on) {
        m_editor.setTiles512(on);
        emit edited();
    });
    centred(m_target);

    // 12. Export.
    QToolButton* exporter = menuButton(QStringLiteral("Map export"));
    exporter->setIcon(mapSymbol(QStringLiteral("square.and.arrow.up")));
    exporter->setText(QStringLiteral("Export"));
    for (MapEditorModel::Export kind : MapEditorModel::Export::allCases()) {
        QAction* action = exporter->menu()->addAction(QString::fromUtf8(kind.rawValue()));
        connect(action, &QAction::triggered, this, [this, kind] {
            m_editor.exportMap(kind);
            emit edited();
        });
    }
    centred(exporter);

    column->addStretch(1);
    // The scroll area takes ownership of the content, and so of every control in it.
    setWidget(content);
    // Lets the content fill the width of the view, so that the controls stay centred, while its
    // least height still makes it scroll.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Where the window is too short for every control, the strip scrolls,
    // its scroll bar shown.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Comes last, since it touches controls from nearly every group above.
    refresh();
}

// Runs on each refresh() and fills both menus anew. Without an active values layer it leaves them
// as they are, since refresh() has just hidden their group.
void MapToolstrip::rebuildValueMenus()
{
    const auto layer = m_editor.activeValuesLayer();
    if (!layer)
        return;
    const auto property = m_editor.valueProperty(*layer);
    const ProjectMap* map = m_editor.artwork().findMap(m_editor.id());
    // The name is read from the map itself, because it may be one that the tiles have no property
    // for. A missing map or an index past the last layer gives no name.
    const std::optional<std::string> stored
        = map && *layer < int64_t(map->layers.size()) ? map->layers[size_t(*layer)].property : std::nullopt;

    // The strip is of fixed width: a long name shows what fits of it.
    const QString propertyName = property ? QString::fromStdString(property->name) : QStringLiteral("No property");
    const QString shownProperty
        = property ? elided::text(m_property->fontMetrics(), propertyName, stripTextRoom) : propertyName;
    m_property->setText(shownProperty);
    m_property->setToolTip(elided::cutToolTip(propertyName, shownProperty));
    QMenu* properties = m_property->menu();
    properties->clear();
    properties->setToolTipsVisible(true);
    const auto tiles = m_editor.tilePart();
    // The empty entry comes first and is shown as None: tiles with the properties a and b give
    // None, a, b.
    std::vector<std::optional<std::string>> names { std::nullopt };
    if (tiles)
        for (const TileProperty& candidate : tiles->properties)
            names.push_back(candidate.name);
    auto* group = new QActionGroup(properties);
    for (const auto& name : names) {
        const QString title = name ? QString::fromStdString(*name) : QStringLiteral("None");
        const QString shown = name ? elided::menuText(title) : title;
        QAction* action = properties->addAction(shown);
        action->setToolTip(elided::cutToolTip(title, shown));
        // The shown text may be cut, so the object name holds the full one.
        action->setObjectName(name ? QString::fromStdString(*name) : QStringLiteral("None"));
        action->setCheckable(true);
        // A stored name that no property has checks nothing.
        const bool found = !stored || (tiles && std::ranges::any_of(tiles->properties, [&](const TileProperty& p) {
            return p.name == *stored;
        }));
        // With nothing stored, None is checked, as two empty optionals are equal. With b stored,
        // only b is checked, and only if the tiles have it.
        action->setChecked(found && name == stored);
        group->addAction(action);
        // The index is fixed when the menu is built, so a choice goes to the layer whose property
        // the menu showed.
        const int64_t index = *layer;
        connect(action, &QAction::triggered, this, [this, name, index] {
            m_editor.setLayerProperty(name, index);
            emit edited();
        });
    }

    const int64_t current = m_editor.valueToPaint();
    m_value->setIcon(swatch(current));
    const QString valueTitle = mapview::valueTitle(property, current);
    const QString shownValue = elided::text(m_value->fontMetrics(), valueTitle, stripTextRoom);
    m_value->setText(shownValue);
    m_value->setToolTip(elided::cutToolTip(valueTitle, shownValue));
    QMenu* valuesMenu = m_value->menu();
    valuesMenu->clear();
    valuesMenu->setToolTipsVisible(true);
    auto* valueGroup = new QActionGroup(valuesMenu);
    for (const auto& [value, title] : mapview::valueChoices(property)) {
        const QString shown = elided::menuText(title);
        QAction* action = valuesMenu->addAction(shown);
        action->setToolTip(elided::cutToolTip(title, shown));
        action->setCheckable(true);
        action->setChecked(value == current);
        // Keeps the value readable from the entry, whose title may be cut.
        action->setData(qlonglong(value));
        valueGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, value] {
            m_editor.setValueToPaint(value);
            refresh();
        });
    }
}

void MapToolstrip::refresh()
{
    const auto tools = MapEditorModel::Tool::allCases();
    for (size_t index = 0; index < m_tools.size(); ++index)
        m_tools[index]->setChecked(tools[index] == m_editor.tool());

    // The test is whether there is an index at all, so layer 0 counts as active.
    m_valueControls->setVisible(m_editor.activeValuesLayer().has_value());
    rebuildValueMenus();

    m_itemControls->setVisible(m_editor.activeItemsLayer().has_value());
    {
        // Without the blocker, setChecked() would emit toggled and write the value back to the
        // model.
        const QSignalBlocker blocker(m_snap);
        m_snap->setChecked(m_editor.snapItems());
    }
    m_editItem->setEnabled(m_editor.selectedItem().has_value());
    m_deleteItem->setEnabled(m_editor.selectedItem().has_value());

    const QString orientation = mapview::orientationTitle(m_editor.orientation());
    m_orientation->setToolTip(QStringLiteral("Orientation: ") + orientation);
    for (QAction* action : m_orientation->menu()->actions())
        action->setChecked(action->data().toInt() == int(m_editor.orientation().rawValue()));

    const auto tiles = m_editor.tilePart();
    // Without tiles the test stops before it reads the format, and the bank stays hidden.
    m_bankControls->setVisible(tiles && tiles->document.format.mode.storesNibbles());
    m_bankCaption->setText(QStringLiteral("Bank %1").arg(m_editor.paletteOffset()));
    {
        const QSignalBlocker blocker(m_bank);
        // The spin box brings a value outside 0 to 15 to the nearest end; with its signal blocked,
        // that change does not reach the model.
        m_bank->setValue(int(m_editor.paletteOffset()));
    }

    // The buttons appear with the select tool and stay disabled until something is selected.
    m_selectionControls->setVisible(m_editor.tool() == MapEditorModel::Tool::select);
    for (QPushButton* button : m_selectionButtons)
        button->setEnabled(m_editor.selection().has_value());

    m_undo->setEnabled(m_editor.canUndo());
    m_redo->setEnabled(m_editor.canRedo());
    {
        const QSignalBlocker blocker(m_screen);
        m_screen->setChecked(m_editor.showScreenFrame());
    }
    const int64_t columns = m_editor.tilemapColumns();
    // Qt ignores a request to uncheck the checked button of an exclusive set. On a change from 40
    // to 80 the first call therefore does nothing, and the second checks 80, which unchecks 40.
    m_width40->setChecked(columns == 40);
    m_width80->setChecked(columns == 80);
    if (columns != 40 && columns != 80) {
        // Neither segment: a width the picker does not offer.
        m_width40->setAutoExclusive(false);
        // Out of the exclusive set, the first segment can be unchecked. The second is then alone
        // in the set, and Qt lets a lone auto-exclusive button be unchecked too.
        m_width40->setChecked(false);
        m_width80->setChecked(false);
        // Back in the set, so that a click on one segment clears the other again.
        m_width40->setAutoExclusive(true);
    }

    // The button names the target in effect, while the check marks below follow the stored choice,
    // which may be empty.
    m_target->setText(mapview::targetTitle(m_editor.effectiveTarget()));
    const auto stored = m_editor.target();
    const int chosen = stored ? (*stored == MapTarget::layer2 ? 1 : 2) : 0;
    for (QAction* action : m_target->menu()->actions()) {
        if (action->isSeparator())
            continue;
        if (action->objectName() == QLatin1String("512 Tiles"))
            action->setChecked(m_editor.tiles512());
        else
            action->setChecked(action->data().toInt() == chosen);
    }
}

} // namespace pixmoor
