/*
 * Builds the editing window's toolbar from the document's mode and the stored arrangement, and
 * carries clicks back to the model and the view state. The free functions are lookups by item:
 * symbols, titles, identifiers and the settings behind the write switches. rebuild() throws the
 * widgets away and makes them again, then sync() copies the model's state into them. A click
 * writes to the model and syncs again; sync() blocks the widgets' signals, so showing a state
 * never counts as a click. Size and layout events end in fitWidth(), which picks titles or symbols
 * only.
 */
#include "app/shell/EditorToolbar.hpp"

#include "app/controls/EditorViewState.hpp"
#include "app/controls/PopoverHost.hpp"
#include "app/controls/SymmetryPanel.hpp"
#include "app/shell/CustomizeToolbarDialog.hpp"
#include "app/shell/EditorPalette.hpp"
#include "app/shell/ToolOptionsGroup.hpp"
#include "app/shell/ToolbarArrangement.hpp"
#include "editor/EditorModel.hpp"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace pixmoor {

namespace {

// The width of a fixed spacer between groups of items.
constexpr int spacerWidth = 16;

// Symmetry and the pattern preview fall to the empty default on purpose: their symbol depends on
// the model's state, so sync() sets their icon instead. toolbarItemSymbol() supplies a fixed one
// for lists, where there is no state to show.
std::string_view itemSymbol(ToolbarItem item)
{
    switch (item) {
    case ToolbarItem::pixelGrid: return "grid";
    case ToolbarItem::cellGrid: return "square.grid.3x3";
    case ToolbarItem::frames: return "film.stack";
    case ToolbarItem::assets: return "list.bullet.rectangle";
    case ToolbarItem::paste: return "doc.on.clipboard";
    case ToolbarItem::clear: return "trash";
    case ToolbarItem::tileProperties: return "tag";
    case ToolbarItem::writeInk: return "pencil.tip";
    case ToolbarItem::writePaper: return "rectangle.portrait";
    case ToolbarItem::writeBright: return "sun.max";
    case ToolbarItem::writeFlash: return "bolt";
    case ToolbarItem::writePixel: return "square.grid.4x3.fill";
    case ToolbarItem::writeBank: return "swatchpalette";
    default: return {};
    }
}

// An item whose checked state sync() sets must be listed here, because setChecked() does nothing
// on a button that is not checkable.
bool ToolbarItemChecks(ToolbarItem item)
{
    return item == ToolbarItem::pixelGrid || item == ToolbarItem::cellGrid || item == ToolbarItem::frames
        || item == ToolbarItem::assets || isWriteSwitch(item);
}

// Without a drawing for its symbol a button shows its title; a write switch
// shows its symbol only, and so does every item while the bar is compact.
void showLabel(QToolButton* button, ToolbarItem item, bool compact)
{
    // The choice rests on the button's current icon, so the icon must be set before this is
    // called. Both makeButton() and sync() keep that order.
    if (button->icon().isNull())
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    else
        button->setToolButtonStyle(
            isWriteSwitch(item) || compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

// Items whose only description is their title: while compact, the title
// becomes their tooltip.
bool titledOnly(ToolbarItem item)
{
    // Symmetry and the write switches get a fixed tooltip in makeButton(), which sync() would wipe
    // if they counted as titled only.
    return item != ToolbarItem::symmetry && !isWriteSwitch(item);
}

// The bar's overflow button: the style's own arrow is a few dim pixels drawn
// for a light bar, so the bar gives it room and a double chevron in its text
// colour. The button asks the style for its icon again when the bar turns,
// hence the style rather than a one-off icon.
class OverflowButtonStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    // Only the room kept for the overflow button differs; every other metric comes from the base
    // style, so the items keep their usual size and spacing.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_ToolBarExtensionExtent)
            return overflowExtent;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)
            return darkEditorIcon("chevron.forward.2");
        return QProxyStyle::standardIcon(icon, option, widget);
    }

    static constexpr int overflowExtent = 28;
};

} // namespace

// Names the items that itemSymbol() leaves out: the two that are not plain buttons, and the two
// whose symbol on the bar changes with the model. The rest share the bar's own symbols, so a list
// and the bar agree.
std::string_view toolbarItemSymbol(ToolbarItem item)
{
    switch (item) {
    case ToolbarItem::toolOptions: return "slider.horizontal.3";
    case ToolbarItem::spacer: return "rectangle.dashed";
    case ToolbarItem::symmetry: return "arrow.left.and.right";
    case ToolbarItem::previewFlips: return "rotate.right";
    default: return itemSymbol(item);
    }
}

// Differs from toolbarItemName() where that name is empty (the tool options and the spacer) or
// longer than a list needs: paste reads "Paste" here but "Canvas paste" as an accessible name.
QString toolbarItemTitle(ToolbarItem item)
{
    switch (item) {
    case ToolbarItem::toolOptions: return QStringLiteral("Tool options");
    case ToolbarItem::spacer: return QStringLiteral("Space");
    case ToolbarItem::paste: return QStringLiteral("Paste");
    default: return toolbarItemName(item);
    }
}

// QToolBar makes this button itself and offers no accessor, so it is found by the object name Qt
// gives it. The result can be nullptr, and callers must check for it.
QToolButton* overflowButton(const QToolBar& toolbar)
{
    return toolbar.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
}

// Nine items are common to all modes, a pattern size adds two, and the write switches add five
// with attributes (a spacer and four switches) or three in the two 4-bit modes (a spacer and two).
// The longest possible list is 9 + 2 + 5 = 16, which is what is reserved.
std::vector<ToolbarItem> toolbarItems(TargetMode mode)
{
    using enum ToolbarItem;
    std::vector<ToolbarItem> items;
    items.reserve(16);
    // One at a time: g++ 12 warns falsely about inserting a list at the end.
    const auto add = [&items](std::initializer_list<ToolbarItem> group) {
        for (ToolbarItem item : group)
            items.push_back(item);
    };
    add({ toolOptions, spacer, symmetry, pixelGrid, cellGrid, frames, assets, paste, clear });
    if (mode.patternSize())
        add({ tileProperties, previewFlips });
    if (mode.usesAttributes())
        add({ spacer, writeInk, writePaper, writeBright, writeFlash });
    else if (mode == TargetMode::sprites4 || mode == TargetMode::tiles4)
        add({ spacer, writePixel, writeBank });
    return items;
}

// The switch has no default label, so a compiler that checks enum switches can point out a new
// item left without an identifier. The return after it covers a value outside the enum. Spacers
// have no identifier because a bar can hold several of them.
QString toolbarItemIdentifier(ToolbarItem item)
{
    switch (item) {
    case ToolbarItem::toolOptions: return QStringLiteral("tool-options");
    case ToolbarItem::spacer: return {};
    case ToolbarItem::symmetry: return QStringLiteral("symmetry");
    case ToolbarItem::pixelGrid: return QStringLiteral("pixel-grid");
    case ToolbarItem::cellGrid: return QStringLiteral("cell-grid");
    case ToolbarItem::frames: return QStringLiteral("frames");
    case ToolbarItem::assets: return QStringLiteral("assets");
    case ToolbarItem::paste: return QStringLiteral("paste");
    case ToolbarItem::clear: return QStringLiteral("clear");
    case ToolbarItem::tileProperties: return QStringLiteral("tile-properties");
    case ToolbarItem::previewFlips: return QStringLiteral("preview-flips");
    case ToolbarItem::writeInk: return QStringLiteral("write-ink");
    case ToolbarItem::writePaper: return QStringLiteral("write-paper");
    case ToolbarItem::writeBright: return QStringLiteral("write-bright");
    case ToolbarItem::writeFlash: return QStringLiteral("write-flash");
    case ToolbarItem::writePixel: return QStringLiteral("write-pixel");
    case ToolbarItem::writeBank: return QStringLiteral("write-bank");
    }
    return {};
}

QString toolbarItemName(ToolbarItem item)
{
    // Write switches are named from their short title, so INK becomes "Write INK"; the switch
    // below never sees them.
    if (isWriteSwitch(item))
        return QStringLiteral("Write ") + writeSwitchTitle(item);
    switch (item) {
    case ToolbarItem::symmetry: return QStringLiteral("Symmetry");
    case ToolbarItem::pixelGrid: return QStringLiteral("Pixel grid");
    case ToolbarItem::cellGrid: return QStringLiteral("Cell grid");
    case ToolbarItem::frames: return QStringLiteral("Frames");
    case ToolbarItem::assets: return QStringLiteral("Assets");
    case ToolbarItem::paste: return QStringLiteral("Canvas paste");
    case ToolbarItem::clear: return QStringLiteral("Clear");
    case ToolbarItem::tileProperties: return QStringLiteral("Tile properties");
    case ToolbarItem::previewFlips: return QStringLiteral("Pattern preview");
    default: return {};
    }
}

// Relies on the order in which ToolbarItem is declared: the write switches must stay next to each
// other, from writeInk to writeBank. An item put between them would be treated as a write switch
// everywhere, and a switch added after writeBank would not.
bool isWriteSwitch(ToolbarItem item)
{
    return item >= ToolbarItem::writeInk && item <= ToolbarItem::writeBank;
}

QString writeSwitchTitle(ToolbarItem item)
{
    switch (item) {
    case ToolbarItem::writeInk: return QStringLiteral("INK");
    case ToolbarItem::writePaper: return QStringLiteral("PAPER");
    case ToolbarItem::writeBright: return QStringLiteral("BRIGHT");
    case ToolbarItem::writeFlash: return QStringLiteral("FLASH");
    case ToolbarItem::writePixel: return QStringLiteral("PIXEL");
    case ToolbarItem::writeBank: return QStringLiteral("BANK");
    default: return {};
    }
}

// Six switches share four settings: PIXEL reads the same field as INK, and BANK the same as PAPER.
// toolbarItems() offers either the attribute set or the 4-bit pair, so the default bar never shows
// two switches for one field.
bool writeSwitchOn(ToolbarItem item, const EditorModel& editor)
{
    const PaintSettings& settings = editor.settings();
    switch (item) {
    case ToolbarItem::writeInk:
    case ToolbarItem::writePixel: return settings.writeInk;
    case ToolbarItem::writePaper:
    case ToolbarItem::writeBank: return settings.writePaper;
    case ToolbarItem::writeBright: return settings.writeBright;
    case ToolbarItem::writeFlash: return settings.writeFlash;
    default: return false;
    }
}

void setWriteSwitch(ToolbarItem item, bool on, EditorModel& editor)
{
    // Works on a copy and hands it over once at the end, so the model gets a whole set of
    // settings. The early returns below leave the model untouched and raise no change.
    PaintSettings settings = editor.settings();
    switch (item) {
    case ToolbarItem::writeInk: settings.writeInk = on; break;
    case ToolbarItem::writePaper: settings.writePaper = on; break;
    case ToolbarItem::writeBright: settings.writeBright = on; break;
    case ToolbarItem::writeFlash: settings.writeFlash = on; break;
    // One of the pixel and bank switches stays on.
    case ToolbarItem::writePixel:
        // With PIXEL on (writeInk true) and BANK off (writePaper false), turning PIXEL off returns
        // here and stores nothing. With BANK on as well, PIXEL may go off. Turning a switch on is
        // always accepted.
        if (!on && !settings.writePaper)
            return;
        settings.writeInk = on;
        break;
    case ToolbarItem::writeBank:
        if (!on && !settings.writeInk)
            return;
        settings.writePaper = on;
        break;
    default: return;
    }
    editor.setSettings(std::move(settings));
}

QString cellGridTitle(const EditorModel& editor)
{
    const TargetMode mode = editor.document().mode();
    // Attribute cells have the size the mode gives them, so the drawing grid's spacing plays no
    // part in this title.
    if (mode.usesAttributes())
        return QString::fromStdString(mode.cellSizeTitle()) + QStringLiteral(" attribute grid");
    // An open draft wins over the stored helpers, so the title follows the spacing while it is
    // being edited: a draft of 16 by 8 over a stored 8 by 8 reads "16 × 8 drawing grid".
    const DrawingGrid& grid = editor.helpersDraft() ? editor.helpersDraft()->grid : editor.drawingHelpers().grid;
    return QStringLiteral("%1 × %2 drawing grid").arg(grid.spacingX).arg(grid.spacingY);
}

QString symmetryTitle(const EditorModel& editor)
{
    return editor.settings().symmetry.mode != SymmetryMode::off ? QStringLiteral("Symmetry On")
                                                                : QStringLiteral("Symmetry Off");
}

std::string_view symmetrySymbol(const EditorModel& editor)
{
    return editor.settings().symmetry.mode != SymmetryMode::off ? "arrow.left.and.right.circle.fill"
                                                                : "arrow.left.and.right";
}

std::string_view previewFlipsSymbol(const EditorModel& editor)
{
    return editor.patternPreview().transforms() ? "rotate.right.fill" : "rotate.right";
}

// The object is a child of the toolbar and is deleted with it, so m_toolbar needs no guard. The
// model and the view state are held by reference and must outlive the bar.
EditorToolbar::EditorToolbar(QToolBar* toolbar, EditorModel& editor, EditorViewState& view)
    : QObject(toolbar)
    , m_toolbar(toolbar)
    , m_editor(editor)
    , m_view(view)
    , m_mode(editor.document().mode())
{
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->setPalette(darkEditorPalette());
    auto* overflowStyle = new OverflowButtonStyle;
    // setStyle() does not take ownership of a style, so the style is parented here to be deleted
    // with this object.
    overflowStyle->setParent(this);
    toolbar->setStyle(overflowStyle);
    if (QToolButton* overflow = overflowButton(*toolbar)) {
        // A style set on a widget does not reach its children, so the button needs it set
        // separately. Its icon is also set by hand, since the one it was created with came from
        // the earlier style.
        overflow->setStyle(overflowStyle);
        overflow->setIconSize(QSize(16, 16));
        overflow->setIcon(darkEditorIcon("chevron.forward.2"));
        overflow->setToolTip(QStringLiteral("More items"));
        overflow->setAccessibleName(QStringLiteral("More items"));
        overflow->installEventFilter(this);
    }
    toolbar->installEventFilter(this);
    // A right click on an item that does not handle it travels up to the bar, so one handler
    // serves the bar and its items.
    toolbar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(toolbar, &QToolBar::customContextMenuRequested, this,
        [this](const QPoint& position) { showContextMenu(m_toolbar->mapToGlobal(position)); });
    // The notifier is shared by every arrangement and its signal carries an identifier, so changes
    // to another toolbar's arrangement are ignored here.
    connect(&ToolbarArrangement::notifier(), &ToolbarArrangementNotifier::changed, this, [this](const QString& id) {
        if (id == editorToolbarIdentifier())
            rebuild();
    });
    rebuild();
    connect(&editor, &EditorModel::changed, this, [this](EditorModel::Field field) {
        // A changed document of the same mode takes the cheaper path: the widgets stay, and with
        // them the tool options and an open symmetry popover. m_mode has to be updated before
        // rebuild(), which picks the items by it.
        if (field == EditorModel::Field::document && m_editor.document().mode() != m_mode) {
            m_mode = m_editor.document().mode();
            rebuild();
        } else {
            sync();
        }
    });
    connect(&view, &EditorViewState::changed, this, [this](EditorViewState::Field field) {
        // The popover exists only while the arrangement holds the symmetry item, so it can be null
        // here.
        if (field == EditorViewState::Field::showSymmetry && m_symmetryPopover)
            m_symmetryPopover->sync();
    });
}

EditorToolbar* EditorToolbar::shown(const QWidget* window)
{
    // Each EditorToolbar is a child of its QToolBar, so a search through the window's descendants
    // finds those of all the editors in it. The first one whose editor view is visible is
    // returned.
    if (!window)
        return nullptr;
    // The bar itself hides while it holds no item; its editor view does not.
    for (EditorToolbar* toolbar : window->findChildren<EditorToolbar*>())
        if (QWidget* view = toolbar->m_toolbar->parentWidget(); view && view->isVisible())
            return toolbar;
    return nullptr;
}

QToolButton* EditorToolbar::button(ToolbarItem item) const
{
    // Spacers and the tool options are never put in the map, so they give nullptr even while they
    // are on the bar.
    const auto found = m_buttons.find(item);
    return found == m_buttons.end() ? nullptr : found->second;
}

void EditorToolbar::rebuild()
{
    // Deleting an item's action deletes its widget too.
    const QList<QAction*> old = m_toolbar->actions();
    // Walks a separate list, because removeAction() changes the bar's own list during the loop.
    for (QAction* action : old) {
        m_toolbar->removeAction(action);
        delete action;
    }
    // These pointers refer to widgets that were just deleted, so they must be reset before
    // anything can call sync() or button(). addItem() fills them again for the items that are
    // present.
    m_buttons.clear();
    m_toolOptions = nullptr;
    m_symmetryPopover = nullptr;
    m_items = ToolbarArrangement::load(editorToolbarIdentifier()).items(m_mode);
    for (ToolbarItem item : m_items)
        addItem(item);
    sync();
}

// Makes the item's widget and hands it to the bar, which owns it from then on. Only items made by
// makeButton() enter m_buttons, which is what sync(), widthNeeded() and showOverflow() work from.
void EditorToolbar::addItem(ToolbarItem item)
{
    if (item == ToolbarItem::spacer) {
        auto* spacer = new QWidget;
        spacer->setFixedWidth(spacerWidth);
        m_toolbar->addWidget(spacer);
        return;
    }
    if (item == ToolbarItem::toolOptions) {
        m_toolOptions = new ToolOptionsGroup(m_editor, m_view);
        m_toolbar->addWidget(m_toolOptions)->setObjectName(toolbarItemIdentifier(item));
        return;
    }
    QToolButton* button = makeButton(item);
    m_toolbar->addWidget(button)->setObjectName(toolbarItemIdentifier(item));
    m_buttons[item] = button;
}

// Makes a button with its fixed parts and its connections. What depends on the model (checked
// state, changing titles and icons) is left out, because rebuild() calls sync() once all items are
// in place.
QToolButton* EditorToolbar::makeButton(ToolbarItem item)
{
    auto* button = new QToolButton;
    const QString name = toolbarItemName(item);
    button->setObjectName(name);
    button->setAccessibleName(name);
    button->setAutoRaise(true);
    button->setCheckable(ToolbarItemChecks(item));
    if (isWriteSwitch(item)) {
        button->setText(writeSwitchTitle(item));
        button->setToolTip(name);
        button->setIcon(darkEditorIcon(itemSymbol(item)));
        showLabel(button, item, m_compact);
        // The button has already flipped when this runs. If setWriteSwitch() refuses, the model
        // reports no change, so the direct sync() is what puts the button back to the stored
        // state.
        connect(button, &QToolButton::toggled, this, [this, item](bool on) {
            setWriteSwitch(item, on, m_editor);
            sync();
        });
        return button;
    }
    button->setIcon(darkEditorIcon(itemSymbol(item)));
    showLabel(button, item, m_compact);
    // The lambdas that capture this reference refer to the model itself, not to a local variable,
    // so they stay valid after this method returns.
    EditorModel& editor = m_editor;
    switch (item) {
    case ToolbarItem::symmetry: {
        button->setToolTip(QStringLiteral("Turns symmetry on or off; hold for the axis and options"));
        // The button has two parts: its face emits clicked and toggles symmetry, while the arrow
        // beside it opens the menu of modes.
        button->setPopupMode(QToolButton::MenuButtonPopup);
        connect(button, &QToolButton::clicked, this, [&editor] { editor.toggleSymmetry(); });
        auto* menu = new QMenu(button);
        menu->setObjectName(QStringLiteral("Symmetry menu"));
        keepDarkEditorColours(*menu);
        menu->addSection(QStringLiteral("Mode"));
        for (SymmetryMode mode : symmetryPickerModes()) {
            QAction* row = menu->addAction(symmetryModeTitle(mode));
            row->setCheckable(true);
            connect(row, &QAction::triggered, this, [this, mode] {
                m_editor.setSymmetryMode(mode);
                sync();
            });
        }
        menu->addSeparator();
        QAction* options = menu->addAction(darkEditorIcon("scope"), QStringLiteral("Symmetry Options…"));
        options->setObjectName(QStringLiteral("Symmetry options"));
        connect(options, &QAction::triggered, this, [this] { m_view.setShowSymmetry(true); });
        // Clicking a checkable row flips its mark whatever the model does, so the marks are set
        // afresh at each opening. The section title is action 0, hence the offset: the mode at
        // index 0 is action 1. The rows listen to triggered, which setChecked() does not emit, so
        // no signals need blocking.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            const SymmetryMode current = m_editor.settings().symmetry.mode;
            const auto modes = symmetryPickerModes();
            for (size_t index = 0; index < modes.size(); ++index)
                menu->actions()[qsizetype(index + 1)]->setChecked(modes[index] == current);
        });
        button->setMenu(menu);
        m_symmetryPopover = new PopoverHost(400, 650, button);
        m_symmetryPopover->setObjectName(QStringLiteral("symmetryPopoverHost"));
        m_symmetryPopover->setContentMaker([this] { return new SymmetryPanel(m_editor, m_view); });
        // The view state's flag decides whether the popover shows: the menu's options row sets it,
        // the change signal makes the popover sync, and the last lambda clears it.
        m_symmetryPopover->bind(
            button, PopoverHost::Placement::below, [this] { return m_view.showSymmetry(); },
            [this] { m_view.setShowSymmetry(false); });
        break;
    }
    case ToolbarItem::pixelGrid: {
        connect(button, &QToolButton::toggled, this, [this](bool on) {
            m_editor.setShowPixelGrid(on);
            sync();
        });
        // With this policy a right click lists the button's own actions, so it does not reach the
        // bar's context menu.
        button->setContextMenuPolicy(Qt::ActionsContextMenu);
        auto* helpers = new QAction(QStringLiteral("Drawing helpers…"), button);
        connect(helpers, &QAction::triggered, this, [&editor] { editor.openDrawingHelpers(); });
        button->addAction(helpers);
        break;
    }
    case ToolbarItem::cellGrid:
        connect(button, &QToolButton::toggled, this, [this](bool on) {
            m_editor.setShowGrid(on);
            sync();
        });
        break;
    case ToolbarItem::frames:
        connect(button, &QToolButton::toggled, this, [this](bool on) {
            m_editor.setShowFrames(on);
            sync();
        });
        break;
    case ToolbarItem::assets:
        connect(button, &QToolButton::toggled, this, [this](bool on) {
            m_editor.setShowAssets(on);
            sync();
        });
        break;
    case ToolbarItem::paste:
        // sync() does not set the text of this item or of the two after it, so it is set once
        // here. showLabel() displays it, and the compact bar uses it as the tooltip.
        button->setText(QStringLiteral("Paste"));
        connect(button, &QToolButton::clicked, this, [&editor] { editor.paste(); });
        break;
    case ToolbarItem::clear:
        button->setText(QStringLiteral("Clear"));
        // Nothing is erased here; the click only raises a flag in the view state.
        connect(button, &QToolButton::clicked, this, [this] { m_view.setShowClear(true); });
        break;
    case ToolbarItem::tileProperties:
        button->setText(QStringLiteral("Tile properties"));
        connect(button, &QToolButton::clicked, this, [&editor] { editor.setShowTileProperties(true); });
        break;
    case ToolbarItem::previewFlips: {
        button->setText(QStringLiteral("Preview patterns flipped"));
        // A press opens the menu at once and the button has no click action of its own, which is
        // why showOverflow() offers its menu instead of a row that clicks it.
        button->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(button);
        menu->setObjectName(QStringLiteral("Pattern preview menu"));
        keepDarkEditorColours(*menu);
        // sync() finds these rows by position, so their order must match its array: mirror X,
        // mirror Y, rotate.
        const std::array<std::pair<QString, bool PatternFlips::*>, 3> flags { {
            { QStringLiteral("Mirror X"), &PatternFlips::mirrorX },
            { QStringLiteral("Mirror Y"), &PatternFlips::mirrorY },
            { QStringLiteral("Rotate 90°"), &PatternFlips::rotate },
        } };
        for (const auto& [title, flag] : flags) {
            QAction* toggle = menu->addAction(title);
            toggle->setCheckable(true);
            connect(toggle, &QAction::toggled, this, [this, flag](bool on) {
                // The flags are read back and stored as a whole, so switching one leaves the other
                // two as they are.
                PatternFlips flips = m_editor.patternPreview();
                flips.*flag = on;
                m_editor.setPatternPreview(flips);
                sync();
            });
        }
        button->setMenu(menu);
        break;
    }
    default: break;
    }
    return button;
}

void EditorToolbar::sync()
{
    const EditorModel& editor = m_editor;
    for (auto& [item, button] : m_buttons) {
        // Without this, setChecked() would emit toggled, whose handler writes to the model and
        // calls sync() again from inside this loop.
        const QSignalBlocker blocker(button);
        switch (item) {
        case ToolbarItem::symmetry:
            button->setText(symmetryTitle(editor));
            button->setIcon(darkEditorIcon(symmetrySymbol(editor)));
            break;
        case ToolbarItem::pixelGrid:
            button->setText(QStringLiteral("Pixel grid"));
            button->setChecked(editor.showPixelGrid());
            break;
        case ToolbarItem::cellGrid:
            button->setText(cellGridTitle(editor));
            button->setChecked(editor.showGrid());
            break;
        case ToolbarItem::frames:
            button->setText(QStringLiteral("Frames"));
            button->setChecked(editor.showFrames());
            break;
        case ToolbarItem::assets:
            button->setText(QStringLiteral("Assets"));
            button->setChecked(editor.showAssets());
            break;
        case ToolbarItem::previewFlips: {
            button->setIcon(darkEditorIcon(previewFlipsSymbol(editor)));
            const PatternFlips& flips = editor.patternPreview();
            const auto rows = button->menu()->actions();
            const std::array<bool, 3> on { flips.mirrorX, flips.mirrorY, flips.rotate };
            for (size_t index = 0; index < on.size(); ++index) {
                // Blocking the button does not silence its menu's actions, which have toggled
                // handlers of their own that write to the model.
                const QSignalBlocker rowBlocker(rows[qsizetype(index)]);
                rows[qsizetype(index)]->setChecked(on[index]);
            }
            break;
        }
        default:
            if (isWriteSwitch(item)) {
                const bool on = writeSwitchOn(item, editor);
                button->setChecked(on);
                button->setAccessibleDescription(on ? QStringLiteral("On") : QStringLiteral("Off"));
            }
            break;
        }
        // Comes after the switch because the label style depends on the new icon and the tooltip
        // on the new text. A bar that shows titles clears the tooltip, which would only repeat
        // them.
        showLabel(button, item, m_compact);
        if (titledOnly(item))
            button->setToolTip(m_compact ? button->text() : QString());
    }
}

// Works out the width for either label style from whichever one is showing. The answer must not
// depend on the current style, or fitWidth() would switch back and forth.
int EditorToolbar::widthNeeded(bool compact) const
{
    int needed = 0;
    int count = 0;
    for (QAction* action : m_toolbar->actions()) {
        QWidget* widget = m_toolbar->widgetForAction(action);
        if (!widget || !action->isVisible())
            continue;
        ++count;
        // As the bar's layout takes it: a fixed spacer has a minimum, no hint.
        needed += widget->sizeHint().expandedTo(widget->minimumSize()).width();
        const auto found
            = std::ranges::find_if(m_buttons, [widget](const auto& entry) { return entry.second == widget; });
        if (found == m_buttons.end())
            continue;
        // A title beside a symbol adds its own width, a space either side
        // and a gap of 4 points (as QToolButton measures it), so the other
        // style's width follows from the shown one without switching to it.
        QToolButton* button = found->second;
        // Matches the choice in showLabel(): a button without an icon shows text either way, and a
        // write switch shows its symbol either way, so their width is the same in both styles.
        const bool canCompact = !button->icon().isNull() && !isWriteSwitch(found->first);
        if (!canCompact)
            continue;
        const QFontMetrics metrics = button->fontMetrics();
        // With a text 60 wide and a space 4 wide, this is 60 + 8 + 4 = 72. A labelled button 100
        // wide then counts as 28 for the compact bar, and a compact one of 28 counts as 100 for
        // the labelled bar.
        const int title
            = metrics.size(Qt::TextShowMnemonic, button->text()).width() + 2 * metrics.horizontalAdvance(u' ') + 4;
        const bool labelled = button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon;
        if (labelled && compact)
            needed -= title;
        else if (!labelled && !compact)
            needed += title;
    }
    // The bar's own edges, as its layout places the items.
    const QStyle* style = m_toolbar->style();
    const int edge = style->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, m_toolbar)
        + style->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, m_toolbar);
    const int spacing = std::max(0, style->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, m_toolbar));
    // Three items of 30 with a spacing of 2 and an edge of 3 need 90 + 4 + 6 = 100. The lower
    // bound of zero keeps an empty bar from counting minus one gap.
    return needed + spacing * std::max(0, count - 1) + 2 * edge;
}

void EditorToolbar::setCompact(bool compact)
{
    // New labels change the items' sizes, and the layout request that follows leads back here
    // through fitWidth(). Stopping at an unchanged value ends that round.
    if (m_compact == compact)
        return;
    m_compact = compact;
    sync();
}

void EditorToolbar::fitWidth()
{
    // Labels show while the whole bar fits with them; when it does not, the
    // items show their symbols only, and what still does not fit goes to the
    // bar's overflow menu.
    if (m_toolbar->isVisible())
        setCompact(widthNeeded(false) > m_toolbar->width());
}

QMenu* EditorToolbar::showOverflow()
{
    QToolButton* overflow = overflowButton(*m_toolbar);
    if (!overflow)
        return nullptr;
    // Deleting a null pointer is harmless, and the QPointer resets itself when a closed menu
    // deletes itself. A pattern preview menu shown inside it belongs to its button and survives.
    delete m_overflowMenu;
    m_overflowMenu = new QMenu(overflow);
    m_overflowMenu->setObjectName(QStringLiteral("More items"));
    keepDarkEditorColours(*m_overflowMenu);
    m_overflowMenu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* action : m_toolbar->actions()) {
        QWidget* widget = m_toolbar->widgetForAction(action);
        // right() is the last pixel inside the widget: an item at 100 that is 50 wide ends at 149,
        // so it fits a bar of 150 but goes to the menu on a bar of 149.
        if (!widget || (widget->isVisible() && widget->geometry().right() < m_toolbar->width()))
            continue;
        const auto found
            = std::ranges::find_if(m_buttons, [widget](const auto& entry) { return entry.second == widget; });
        if (found == m_buttons.end())
            continue;
        QToolButton* button = found->second;
        const ToolbarItem item = found->first;
        // An item with choices brings its menu; any other is clicked as on the bar.
        if (item == ToolbarItem::previewFlips) {
            // On the bar this menu needs no title or icon; as a submenu they are what its row
            // shows.
            button->menu()->setTitle(toolbarItemName(item));
            button->menu()->setIcon(button->icon());
            m_overflowMenu->addMenu(button->menu());
            continue;
        }
        QAction* row
            = m_overflowMenu->addAction(button->icon(), isWriteSwitch(item) ? toolbarItemName(item) : button->text());
        row->setCheckable(button->isCheckable());
        row->setChecked(button->isChecked());
        // The bar can be rebuilt while the menu is open, which deletes the button, so the row
        // keeps a guarded pointer. Clicking the button runs the same handlers as on the bar; the
        // row's own mark is only a copy.
        QPointer<QToolButton> target = button;
        connect(row, &QAction::triggered, this, [target] {
            if (target)
                target->click();
        });
    }
    m_overflowMenu->popup(overflow->mapToGlobal(QPoint(0, overflow->height())));
    return m_overflowMenu;
}

QMenu* EditorToolbar::showContextMenu(const QPoint& globalPosition)
{
    delete m_contextMenu;
    m_contextMenu = new QMenu(m_toolbar);
    m_contextMenu->setObjectName(QStringLiteral("Toolbar menu"));
    keepDarkEditorColours(*m_contextMenu);
    m_contextMenu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* customizeItem = m_contextMenu->addAction(QStringLiteral("Customize Toolbar…"));
    customizeItem->setObjectName(QStringLiteral("Customize Toolbar"));
    connect(customizeItem, &QAction::triggered, this, &EditorToolbar::customize);
    m_contextMenu->popup(globalPosition);
    return m_contextMenu;
}

CustomizeToolbarDialog* EditorToolbar::customizeDialog() const
{
    return m_customize;
}

CustomizeToolbarDialog* EditorToolbar::customize()
{
    // A closed sheet is deleted a little later rather than at once, so the pointer can still be
    // set while the sheet is hidden. Only a visible one is reused.
    if (m_customize && m_customize->isVisible()) {
        m_customize->raise();
        return m_customize;
    }
    // The mode is read once: the sheet is modal, so it cannot change meanwhile.
    m_customize = new CustomizeToolbarDialog(editorToolbarIdentifier(), m_mode, m_toolbar->window());
    m_customize->setAttribute(Qt::WA_DeleteOnClose);
    m_customize->open();
    return m_customize;
}

bool EditorToolbar::eventFilter(QObject* watched, QEvent* event)
{
    // The bar's own overflow menu cannot hold its items, which are all
    // widgets, so the bar disables the button: it opens a menu of the items
    // that did not fit instead.
    if (QToolButton* overflow = overflowButton(*m_toolbar); overflow && watched == overflow) {
        // Enabling the button sends another EnabledChange, but by then the button is enabled, so
        // this does not repeat.
        if (event->type() == QEvent::EnabledChange && !overflow->isEnabled()) {
            overflow->setEnabled(true);
        } else if (event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            showOverflow();
            return true;
        } else if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick) {
            // The press was consumed, so the release and a double click are too; the button never
            // sees part of a click and does not act by itself.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    // A new size of the bar, or of an item (a longer title, other tool options).
    if (watched == m_toolbar
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest))
        fitWidth();
    // The bar's events are only watched: the base filter returns false, so the bar still handles
    // its resize, show or layout request afterwards.
    return QObject::eventFilter(watched, event);
}

} // namespace pixmoor
