/*
 * Builds a window's menu items and keeps their state in step with the editor they act on. Each
 * item is stored under its MenuCommand, and refresh() walks that table to set enabling,
 * visibility, marks and titles. A triggered item reads the target again and then acts on the text
 * field holding the keyboard, the part editor or, for Undo, Redo and zoom, the map in front. Focus
 * changes, a new active editor and the followed model's changed signal are gathered by
 * scheduleRefresh() into one later refresh(), while a menu about to open refreshes at once.
 */
#include "app/shell/EditorCommands.hpp"

#include "app/controls/TypingFocus.hpp"
#include "app/maps/MapEditorView.hpp"
#include "app/shell/ActiveEditor.hpp"
#include "editor/DocumentExport.hpp"
#include "editor/EditorModel.hpp"
#include "editor/MapEditorModel.hpp"

#include <QAbstractSpinBox>
#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace pixmoor {

namespace {

// The Draw menu's tools, in menu order.
constexpr std::array<PaintTool::Value, 16> menuTools { PaintTool::dotted, PaintTool::pencil, PaintTool::line,
    PaintTool::curve, PaintTool::fill, PaintTool::airbrush, PaintTool::rectangle, PaintTool::circle, PaintTool::ellipse,
    PaintTool::polygon, PaintTool::select, PaintTool::text, PaintTool::eraser, PaintTool::freehandShape,
    PaintTool::stamp, PaintTool::sample };

// Goes through a copy of the settings, so the other settings are written back as they were. Sizes
// stay within 1 to 32: Increase Size at 32 asks for 33 and gets 32, Decrease Size at 1 asks for 0
// and gets 1.
void setBrushSize(EditorModel& target, int64_t size)
{
    PaintSettings settings = target.settings();
    settings.brushSize = std::clamp<int64_t>(size, 1, 32);
    target.setSettings(settings);
}

// The text field that has the keyboard (a spin box's through its own line),
// for the standard Edit items that act on it while the editor takes text.
struct TextField {
    // At most one of the three is set, as the classes don't derive from each other. All are null
    // when the widget is null or no text field, and each query below has an answer for that case.
    QLineEdit* line = nullptr;
    QPlainTextEdit* plain = nullptr;
    QTextEdit* rich = nullptr;

    // `widget`: the one whose keys the menus serve (EditorCommands::keyboard()).
    static TextField of(QWidget* widget)
    {
        // A spin box holds the focus itself while its inner line edit does the editing, so the
        // line is looked up among its children.
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
            widget = spin->findChild<QLineEdit*>();
        TextField field;
        field.line = qobject_cast<QLineEdit*>(widget);
        field.plain = qobject_cast<QPlainTextEdit*>(widget);
        field.rich = qobject_cast<QTextEdit*>(widget);
        return field;
    }

    // No field counts as read-only. The tests in can() and canDelete() rely on this: once
    // readOnly() is false, one pointer is set, and if neither `line` nor `plain` is, `rich` is.
    bool readOnly() const
    {
        return line ? line->isReadOnly() : plain ? plain->isReadOnly() : !rich || rich->isReadOnly();
    }

    bool hasSelection() const
    {
        return line ? line->hasSelectedText()
            : plain ? plain->textCursor().hasSelection()
                    : rich && rich->textCursor().hasSelection();
    }

    bool isEmpty() const
    {
        return line ? line->text().isEmpty()
            : plain ? plain->document()->isEmpty()
                    : !rich || rich->document()->isEmpty();
    }

    // Whether the field's own item would act now.
    bool can(MenuCommand command) const
    {
        using C = MenuCommand;
        // The `rich->` in the undo and redo cases is reached only after !readOnly() has ruled out
        // the case of no field, so that test has to stay first.
        switch (command) {
        case C::undo:
            return !readOnly()
                && (line ? line->isUndoAvailable() : (plain ? plain->document() : rich->document())->isUndoAvailable());
        case C::redo:
            return !readOnly()
                && (line ? line->isRedoAvailable() : (plain ? plain->document() : rich->document())->isRedoAvailable());
        // A line edit that masks its text, as for a password, offers neither Cut nor Copy, so its
        // contents don't reach the clipboard.
        case C::cut: return !readOnly() && hasSelection() && (!line || line->echoMode() == QLineEdit::Normal);
        case C::copy: return hasSelection() && (!line || line->echoMode() == QLineEdit::Normal);
        // Only text counts here: with nothing but an image on the clipboard, the field's Paste is
        // disabled.
        case C::paste: return !readOnly() && !QGuiApplication::clipboard()->text().isEmpty();
        case C::selectAll: return (line || plain || rich) && !isEmpty();
        default: return false;
        }
    }

    void run(MenuCommand command) const
    {
        using C = MenuCommand;
        // Besides refusing what can't act now, this keeps the last branch of each case below
        // valid: can() is false with no field, so `rich` is set whenever `line` and `plain` are
        // null.
        if (!can(command))
            return;
        switch (command) {
        case C::undo: line ? line->undo() : plain ? plain->undo() : rich->undo(); break;
        case C::redo: line ? line->redo() : plain ? plain->redo() : rich->redo(); break;
        case C::cut: line ? line->cut() : plain ? plain->cut() : rich->cut(); break;
        case C::copy: line ? line->copy() : plain ? plain->copy() : rich->copy(); break;
        case C::paste: line ? line->paste() : plain ? plain->paste() : rich->paste(); break;
        case C::selectAll: line ? line->selectAll() : plain ? plain->selectAll() : rich->selectAll(); break;
        default: break;
        }
    }

    // Delete: the selection goes without reaching the clipboard.
    bool canDelete() const { return !readOnly() && hasSelection(); }
    void deleteSelection() const
    {
        if (!canDelete())
            return;
        if (line) {
            // With a selection present, which canDelete() has just made sure of, del() removes the
            // selection and not the character after the cursor.
            line->del();
            return;
        }
        // textCursor() returns a copy. Removing through it changes the document, and setting it
        // back puts the widget's own cursor where the text was removed.
        QTextCursor cursor = plain ? plain->textCursor() : rich->textCursor();
        cursor.removeSelectedText();
        plain ? plain->setTextCursor(cursor) : rich->setTextCursor(cursor);
    }
};

// The Edit items that stand for the text field's own while it has the keyboard.
bool isFieldCommand(MenuCommand command)
{
    using C = MenuCommand;
    // These are the commands that can() and run() have cases for; one added here without a case
    // there would be disabled during typing. The field's Delete has no MenuCommand and goes
    // through deleteSelection().
    return command == C::undo || command == C::redo || command == C::cut || command == C::copy || command == C::paste
        || command == C::selectAll;
}

// The Edit items left out while a text field has the keyboard.
bool isHiddenWhileTyping(MenuCommand command)
{
    using C = MenuCommand;
    return command == C::deselect || command == C::applyPreview || command == C::cancelPreview;
}

// False without an editor, so wherever this is true the editor pointer is valid.
bool takesText(const EditorModel* editor)
{
    return editor && editor->textInputFocused();
}

// A menu of the bar that closes leaves the bar, giving the keyboard back to
// the widget that had it (a text field goes on taking text), as menus do on
// Linux desktops. Qt leaves the bar holding the keyboard with its title lit
// after Escape, and after any closing of a menu opened by its Alt key; the
// plain keys are then the window's commands. A submenu's Escape still goes
// back to its parent menu, and the arrow keys still go on to the next menu.
class MenuBarLeaving final : public QObject {
public:
    // The bar is the parent, so it deletes this object with itself. Menus already on the bar are
    // watched here, later ones when their title's ActionAdded event arrives.
    explicit MenuBarLeaving(QMenuBar* bar)
        : QObject(bar)
        , m_bar(bar)
    {
        for (QAction* title : bar->actions())
            watch(title);
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_bar) {
            // Menus added after this one (Help) are watched as they come.
            if (event->type() == QEvent::ActionAdded)
                watch(static_cast<QActionEvent*>(event)->action());
            // The bar is only observed: its events, the Escape sent by leaveIfDone() among them,
            // go on to its own handling.
            return false;
        }
        auto* menu = qobject_cast<QMenu*>(watched);
        // Only a menu whose title is on the bar now is handled. One taken off the bar keeps this
        // filter installed but then behaves like any other menu.
        if (!menu || !m_bar->actions().contains(menu->menuAction()))
            return false;
        if (event->type() == QEvent::Hide) {
            // Once the closing is done: an arrow key opens the next menu
            // as this one closes.
            QMetaObject::invokeMethod(this, &MenuBarLeaving::leaveIfDone, Qt::QueuedConnection);
            return false;
        }
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return false;
        // At once, not queued: the keys typed next are the field's.
        menu->hide();
        // The hide() above has also queued a call through the Hide event. By then the bar has
        // normally lost the focus, so that second call returns without doing anything.
        leaveIfDone();
        // The key is used up here, so the menu doesn't handle the same Escape a second time.
        return true;
    }

private:
    void watch(QAction* title)
    {
        if (QMenu* menu = title ? title->menu() : nullptr)
            menu->installEventFilter(this);
    }

    void leaveIfDone()
    {
        // An open popup means the user has moved on to another menu, and a bar without focus has
        // nothing to give back. In both cases an Escape would disturb what is going on.
        if (QApplication::activePopupWidget() || !m_bar->hasFocus())
            return;
        // The bar's own Escape gives the keyboard back to the widget it
        // took it from.
        QKeyEvent leave(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent() delivers before it returns and doesn't take ownership, which is why the
        // event can live on the stack; postEvent() would need one from the heap.
        QCoreApplication::sendEvent(m_bar, &leave);
    }

    QMenuBar* m_bar;
};

} // namespace

EditorCommands::EditorCommands(FocusReader focus, QObject* parent)
    : QObject(parent)
    , m_focus(std::move(focus))
{
    // The active editor is what target() can fall back on, so a change of it may change the target
    // without any move of the focus in this window.
    connect(&ActiveEditor::shared(), &ActiveEditor::editorChanged, this, &EditorCommands::scheduleRefresh);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The menu bar and its menus hold the keyboard only while a menu is
        // used, and give it back to the widget they took it from.
        if (!isMenuWidget(now))
            m_keyboard = now;
        scheduleRefresh();
    });
}

// Can be null, as m_keyboard clears itself when its widget is destroyed. TextField::of() then
// gives an empty field, on which no command acts.
QWidget* EditorCommands::keyboard() const
{
    QWidget* focused = QApplication::focusWidget();
    return isMenuWidget(focused) ? m_keyboard.data() : focused;
}

EditorModel* EditorCommands::target() const
{
    // An empty focus reader counts as nothing in front, which leaves the choice to the last active
    // editor.
    const Focus focus = m_focus ? m_focus() : Focus {};
    return targetEditor(focus.editor, focus.map, ActiveEditor::shared().editor().get());
}

QAction* EditorCommands::action(MenuCommand command) const
{
    const auto found = m_actions.find(command);
    return found == m_actions.end() ? nullptr : found->second;
}

// Null for a tool that isn't in menuTools, and for every tool until addMenus() has run.
QAction* EditorCommands::toolAction(PaintTool tool) const
{
    const auto found = m_tools.find(int(tool.value()));
    return found == m_tools.end() ? nullptr : found->second;
}

// Makes an item that acts on a part editor. Several items may share one command, as the tools do;
// they are then enabled and disabled together.
QAction* EditorCommands::add(QMenu* menu, const QString& title, MenuCommand command,
    std::function<void(EditorModel&)> act, const QKeySequence& shortcut)
{
    QAction* item = menu->addAction(title);
    // The object name keeps the first title, while refresh() may change the shown text, as when
    // Drawing Grid becomes Attribute Grid. Code that looks an item up can rely on the name.
    item->setObjectName(title);
    if (!shortcut.isEmpty())
        item->setShortcut(shortcut);
    connect(item, &QAction::triggered, this, [this, command, act = std::move(act)] {
        // Checked again: the state may have moved since the menu was refreshed.
        // While a field takes text, Edit's Undo, Redo and pasteboard items are
        // the field's; every other item acts as always, unless its own rule
        // (the plain keys, Deselect, the preview items) disables it.
        EditorModel* editor = target();
        // A field command ends here even when the field can't carry it out: Cut with nothing
        // selected in the field does nothing, and must not fall through to cut the drawing.
        if (takesText(editor) && isFieldCommand(command))
            TextField::of(keyboard()).run(command);
        else if (editor && commandEnabled(command, editor))
            act(*editor);
        // Needed even when nothing was done: Qt flips a checkable item's mark on a click before
        // this runs, and the refresh sets it again from the model.
        scheduleRefresh();
    });
    m_actions.emplace(command, item);
    return item;
}

// Differs from add() in that the item also works with no target editor, through the view of the
// map in front, and may have several shortcuts.
QAction* EditorCommands::addZoom(QMenu* menu, const QString& title, MenuCommand command,
    std::function<void(EditorModel&)> act, std::function<void(MapEditorView&)> mapAct,
    const QList<QKeySequence>& shortcuts)
{
    QAction* item = menu->addAction(title);
    item->setObjectName(title);
    item->setShortcuts(shortcuts);
    connect(item, &QAction::triggered, this, [this, command, act = std::move(act), mapAct = std::move(mapAct)] {
        const Focus focus = m_focus ? m_focus() : Focus {};
        // A target editor decides alone: if its zoom is disabled the command ends there and isn't
        // passed to the map.
        if (EditorModel* editor = targetEditor(focus.editor, focus.map, ActiveEditor::shared().editor().get())) {
            if (commandEnabled(command, editor))
                act(*editor);
        } else if (focus.map && focus.mapView) {
            mapAct(*focus.mapView);
        }
        scheduleRefresh();
    });
    m_actions.emplace(command, item);
    return item;
}

void EditorCommands::addExportItems(QMenu* file)
{
    // Indexed by DocumentExport's value, so the order must follow those values: the kind with
    // value 0 takes exportPNG, the one with value 3 exportSprites. A further kind needs an entry
    // here.
    const std::array<MenuCommand, 4> commands { MenuCommand::exportPNG, MenuCommand::exportScreen,
        MenuCommand::exportTiles, MenuCommand::exportSprites };
    for (const DocumentExport kind : DocumentExport::allCases())
        add(file, QString::fromUtf8(kind.menuTitle()), commands[kind.value()],
            [kind](EditorModel& target) { target.setPendingExport(kind); });
    // Refreshed directly and not through the queue, so the items are right when the menu is drawn.
    connect(file, &QMenu::aboutToShow, this, &EditorCommands::refresh);
}

// Give both functions or neither: undo() asks only `canWindowUndo` and then calls `windowUndo`,
// and calling an empty std::function throws.
void EditorCommands::setWindowUndo(std::function<bool()> canWindowUndo, std::function<void()> windowUndo)
{
    m_canWindowUndo = std::move(canWindowUndo);
    m_windowUndo = std::move(windowUndo);
    scheduleRefresh();
}

void EditorCommands::setStepNames(std::function<QString(bool)> stepName)
{
    m_stepName = std::move(stepName);
    scheduleRefresh();
}

bool EditorCommands::windowUndoAllowed(const EditorModel* editor) const
{
    // The editor's refusals hold for the window's step as for its own.
    return m_canWindowUndo && m_canWindowUndo() && !takesText(editor) && !(editor && editor->isPlaying());
}

void EditorCommands::undo()
{
    // The window's own step comes before the editor's or the map's history. When it is refused, as
    // during typing, step() picks who undoes.
    if (windowUndoAllowed(target())) {
        m_windowUndo();
        scheduleRefresh();
        return;
    }
    step(false);
}

void EditorCommands::redo()
{
    step(true);
}

// The common path of Undo and Redo, tried in order: the text field while the editor takes text,
// the target editor, and the focused map only when there is no target. The map branch counts on
// commandEnabled() refusing a null map.
void EditorCommands::step(bool redoing)
{
    const MenuCommand command = redoing ? MenuCommand::redo : MenuCommand::undo;
    const Focus focus = m_focus ? m_focus() : Focus {};
    if (EditorModel* editor = targetEditor(focus.editor, focus.map, ActiveEditor::shared().editor().get())) {
        if (takesText(editor))
            TextField::of(keyboard()).run(command);
        else if (commandEnabled(command, editor))
            redoing ? editor->redo() : editor->undo();
    } else if (commandEnabled(command, nullptr, focus.map)) {
        redoing ? focus.map->redo() : focus.map->undo();
    }
    scheduleRefresh();
}

void EditorCommands::addEditItems(QMenu* edit)
{
    // Undo and Redo don't go through add(), whose action needs a target editor: they must also
    // work on a map or on the window's own step. They are entered in m_actions by hand so that
    // refresh() still reaches them.
    QAction* undoItem = edit->addAction(QStringLiteral("Undo"), this, &EditorCommands::undo);
    undoItem->setObjectName(QStringLiteral("Undo"));
    undoItem->setShortcut(QKeySequence::Undo);
    m_actions.emplace(MenuCommand::undo, undoItem);
    QAction* redoItem = edit->addAction(QStringLiteral("Redo"), this, &EditorCommands::redo);
    redoItem->setObjectName(QStringLiteral("Redo"));
    redoItem->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    m_actions.emplace(MenuCommand::redo, redoItem);
    edit->addSeparator();
    add(
        edit, QStringLiteral("Cut"), MenuCommand::cut, [](EditorModel& t) { t.cutSelection(); }, QKeySequence::Cut);
    add(
        edit, QStringLiteral("Copy"), MenuCommand::copy, [](EditorModel& t) { t.copySelection(); }, QKeySequence::Copy);
    add(
        edit, QStringLiteral("Paste"), MenuCommand::paste, [](EditorModel& t) { t.paste(); }, QKeySequence::Paste);
    // Kept out of m_actions since it has no MenuCommand, so refresh() sets it separately. It has
    // no shortcut: the Delete key reaches the field directly.
    m_fieldDelete = edit->addAction(QStringLiteral("Delete"), this, [this] {
        if (takesText(target()))
            TextField::of(keyboard()).deleteSelection();
        scheduleRefresh();
    });
    m_fieldDelete->setObjectName(QStringLiteral("Delete"));
    m_fieldDelete->setVisible(false);
    add(
        edit, QStringLiteral("Select All"), MenuCommand::selectAll, [](EditorModel& t) { t.selectAll(); },
        QKeySequence::SelectAll);
    add(
        edit, QStringLiteral("Deselect"), MenuCommand::deselect, [](EditorModel& t) { t.deselect(); },
        QKeySequence(QStringLiteral("Ctrl+D")));
    add(
        edit, QStringLiteral("Apply Preview"), MenuCommand::applyPreview, [](EditorModel& t) { t.confirm(); },
        QKeySequence(QStringLiteral("Ctrl+Return")));
    add(
        edit, QStringLiteral("Cancel Preview"), MenuCommand::cancelPreview, [](EditorModel& t) { t.cancel(); },
        QKeySequence(Qt::Key_Escape));
    connect(edit, &QMenu::aboutToShow, this, &EditorCommands::refresh);
}

void EditorCommands::addMenus(QMenuBar* bar)
{
    // Made before the menus below are added; their ActionAdded events bring them under the same
    // watch as the menus already on the bar.
    new MenuBarLeaving(bar);
    QMenu* draw = bar->addMenu(QStringLiteral("&Draw"));
    QMenu* modes = draw->addMenu(QStringLiteral("Painting Mode"));
    // The submenus follow their items' rule as a whole.
    m_actions.emplace(MenuCommand::paintingMode, modes->menuAction());
    for (const BrushPaintMode mode : BrushPaintMode::allCases())
        add(modes, QString::fromUtf8(mode.rawValue()), MenuCommand::paintingMode, [mode](EditorModel& t) {
            // The settings are copied, changed and set as a whole, so the rest is kept.
            // optionsChanged() comes last, when the model already has the new mode.
            PaintSettings settings = t.settings();
            settings.paintMode = mode;
            t.setSettings(settings);
            t.optionsChanged();
        });
    QMenu* antialias = draw->addMenu(QStringLiteral("Antialias"));
    m_actions.emplace(MenuCommand::antialias, antialias->menuAction());
    // The group is exclusive by default, so at most one level is marked. refresh() finds the level
    // by the item's text, so these titles must stay the levels' raw values.
    m_antialias = new QActionGroup(this);
    for (const AntialiasLevel level : AntialiasLevel::allCases()) {
        QAction* choice = add(antialias, QString::fromUtf8(level.rawValue()), MenuCommand::antialias,
            [level](EditorModel& t) { t.setAntialias(level); });
        choice->setCheckable(true);
        m_antialias->addAction(choice);
    }
    add(
        draw, QStringLiteral("Step Antialias"), MenuCommand::stepAntialias,
        [](EditorModel& t) { t.setAntialias(t.nextAntialiasLevel()); }, QKeySequence(QStringLiteral("Alt+/")));
    // A key without a modifier, like Backspace, E, the brackets and Escape on other items here.
    // Such a command is one usesPlainKey() has to cover, so that typing the letter in a field
    // doesn't change the tool.
    add(
        draw, QStringLiteral("Sample Colour"), MenuCommand::sampleColour,
        [](EditorModel& t) { t.selectTool(PaintTool::sample); }, QKeySequence(Qt::Key_I));
    // Ctrl+Shift+S is Save As here, so the symmetry switch takes Ctrl+Alt+S.
    add(
        draw, QStringLiteral("Toggle Symmetry"), MenuCommand::toggleSymmetry,
        [](EditorModel& t) { t.toggleSymmetry(); }, QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    draw->addSeparator();
    // All the tools share one command and so one enabled state; m_tools keeps them apart by tool
    // value for toolAction().
    for (const PaintTool::Value tool : menuTools)
        m_tools[int(tool)] = add(draw, QString::fromUtf8(PaintTool(tool).rawValue()), MenuCommand::tool,
            [tool](EditorModel& t) { t.selectTool(tool); });
    draw->addSeparator();
    add(
        draw, QStringLiteral("Remove Last Vertex"), MenuCommand::removeLastVertex,
        [](EditorModel& t) { t.removeLastPathVertex(); }, QKeySequence(Qt::Key_Backspace));

    QMenu* palette = bar->addMenu(QStringLiteral("&Palette"));
    add(palette, QStringLiteral("Replace Colours…"), MenuCommand::replaceColours,
        [](EditorModel& t) { t.beginColourReplacement(); });
    add(palette, QStringLiteral("Palettes…"), MenuCommand::palettes, [](EditorModel& t) { t.setShowPalettes(true); });

    QMenu* brush = bar->addMenu(QStringLiteral("&Brush"));
    add(brush, QStringLiteral("Pick Up Selection"), MenuCommand::pickUpSelection,
        [](EditorModel& t) { t.pickUpBrush(); });
    add(brush, QStringLiteral("Transform Brush…"), MenuCommand::transformBrush,
        [](EditorModel& t) { t.beginBrushGeometry(); });
    add(brush, QStringLiteral("Toggle Perspective"), MenuCommand::togglePerspective,
        [](EditorModel& t) { t.togglePerspective(); });
    add(brush, QStringLiteral("Perspective Settings…"), MenuCommand::perspectiveSettings,
        [](EditorModel& t) { t.openPerspectiveSettings(); });
    add(brush, QStringLiteral("Stamp Brush"), MenuCommand::stampBrush,
        [](EditorModel& t) { t.selectTool(PaintTool::stamp); });
    add(brush, QStringLiteral("Flip Horizontal"), MenuCommand::flipHorizontal,
        [](EditorModel& t) { t.flipOrRotateBrush(true); });
    add(brush, QStringLiteral("Flip Vertical"), MenuCommand::flipVertical,
        [](EditorModel& t) { t.flipOrRotateBrush(false); });
    // The argument has three cases: true flips horizontally, false vertically, and no value
    // rotates.
    add(brush, QStringLiteral("Rotate 90°"), MenuCommand::rotateBrush,
        [](EditorModel& t) { t.flipOrRotateBrush(std::nullopt); });
    brush->addSeparator();
    add(
        brush, QStringLiteral("Toggle Eraser"), MenuCommand::toggleEraser, [](EditorModel& t) { t.toggleEraser(); },
        QKeySequence(Qt::Key_E));
    add(
        brush, QStringLiteral("Increase Size"), MenuCommand::increaseSize,
        [](EditorModel& t) { setBrushSize(t, t.settings().brushSize + 1); }, QKeySequence(Qt::Key_BracketRight));
    add(
        brush, QStringLiteral("Decrease Size"), MenuCommand::decreaseSize,
        [](EditorModel& t) { setBrushSize(t, t.settings().brushSize - 1); }, QKeySequence(Qt::Key_BracketLeft));

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    // The keys of the zoom buttons: the system's Zoom In and Zoom Out (with
    // Ctrl+= for Ctrl++ without Shift), Ctrl+0 for the fit.
    QList<QKeySequence> zoomInKeys = QKeySequence::keyBindings(QKeySequence::ZoomIn);
    // The system's list may already hold Ctrl+=, so it is added only when missing and isn't
    // registered twice.
    if (!zoomInKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Equal)))
        zoomInKeys.append(QKeySequence(Qt::CTRL | Qt::Key_Equal));
    addZoom(
        view, QStringLiteral("Zoom In"), MenuCommand::zoomIn, [](EditorModel& t) { t.zoomIn(); },
        [](MapEditorView& map) { map.zoomIn(); }, zoomInKeys);
    addZoom(
        view, QStringLiteral("Zoom Out"), MenuCommand::zoomOut, [](EditorModel& t) { t.zoomOut(); },
        [](MapEditorView& map) { map.zoomOut(); }, QKeySequence::keyBindings(QKeySequence::ZoomOut));
    addZoom(
        view, QStringLiteral("Fit Canvas"), MenuCommand::fitCanvas, [](EditorModel& t) { t.resetViewport(); },
        [](MapEditorView& map) { map.fitMap(); }, { QKeySequence(Qt::CTRL | Qt::Key_0) });
    view->addSeparator();
    // The new state is the opposite of the model's, not the item's mark, which Qt has already
    // flipped by now. The same goes for the three items below.
    add(view, QStringLiteral("Drawing Grid"), MenuCommand::grid, [](EditorModel& t) {
        t.setShowGrid(!t.showGrid());
    })->setCheckable(true);
    add(view, QStringLiteral("Pixel Grid"), MenuCommand::pixelGrid, [](EditorModel& t) {
        t.setShowPixelGrid(!t.showPixelGrid());
    })->setCheckable(true);
    add(view, QStringLiteral("Half-Width Pixels"), MenuCommand::halfWidthPixels, [](EditorModel& t) {
        t.setHalfWidth(!t.document().format.halfWidth);
    })->setCheckable(true);
    add(view, QStringLiteral("Highlight Priority Pixels"), MenuCommand::highlightPriority, [](EditorModel& t) {
        t.setShowPriority(!t.showPriority());
    })->setCheckable(true);
    add(
        view, QStringLiteral("Toggle Split Magnifier"), MenuCommand::toggleMagnifier,
        [](EditorModel& t) {
            if (!t.gestureInProgress())
                t.setMagnifierEnabled(!t.magnifierEnabled());
        },
        QKeySequence(QStringLiteral("Ctrl+Shift+M")));
    add(view, QStringLiteral("Drawing Helpers…"), MenuCommand::drawingHelpers,
        [](EditorModel& t) { t.openDrawingHelpers(); });

    // File and Edit are connected where their items are added. A new menu or submenu made here
    // belongs in this list, or it could open with an outdated state.
    for (QMenu* menu : { draw, modes, antialias, palette, brush, view })
        connect(menu, &QMenu::aboutToShow, this, &EditorCommands::refresh);
    // Run at once, so the items have their state before any signal arrives.
    refresh();
}

// Puts off the refresh to the event loop and merges requests: a focus change that also changes the
// active editor costs one refresh, not two. The timer is bound to this object, so nothing runs
// after its destruction.
void EditorCommands::scheduleRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before refresh(), so a change that arrives during it queues another and isn't
        // lost.
        m_refreshQueued = false;
        refresh();
    });
}

// Keeps exactly one changed connection, to the current target. Without the disconnect, editors
// left behind would go on causing refreshes.
void EditorCommands::follow(EditorModel* target)
{
    // Nothing to do when the pointer is the same and a connection exists just when there is a
    // target. First call with A: null differs from A, so it connects. Next call with A: same
    // pointer, and both sides of the second test are false, so it returns. A destroyed model
    // clears m_followed by itself.
    if (m_followed == target && (target == nullptr) == !m_followConnection)
        return;
    disconnect(m_followConnection);
    m_followed = target;
    if (target)
        m_followConnection = connect(target, &EditorModel::changed, this, &EditorCommands::scheduleRefresh);
}

void EditorCommands::refresh()
{
    const Focus focus = m_focus ? m_focus() : Focus {};
    EditorModel* editor = targetEditor(focus.editor, focus.map, ActiveEditor::shared().editor().get());
    follow(editor);
    // While the editor takes text, Edit's Undo, Redo and pasteboard items are
    // the text field's own and its preview items are left out.
    const bool typing = takesText(editor);
    // Read once, so all items are judged by the same field. Without typing it stays empty and
    // isn't asked.
    const TextField field = typing ? TextField::of(keyboard()) : TextField {};
    for (const auto& [command, item] : m_actions) {
        item->setEnabled(
            typing && isFieldCommand(command) ? field.can(command) : commandEnabled(command, editor, focus.map));
        if (isHiddenWhileTyping(command))
            item->setVisible(!typing);
    }
    if (m_fieldDelete) {
        m_fieldDelete->setVisible(typing);
        m_fieldDelete->setEnabled(typing && field.canDelete());
    }
    // Has to follow the loop, which sets Undo by the field's, editor's or map's rule and would
    // otherwise switch it off again when only the window has a step.
    if (windowUndoAllowed(editor))
        action(MenuCommand::undo)->setEnabled(true);
    // The items name the step they take, as the history names it; the
    // field's own are plain.
    const auto name = [this, typing](const QString& verb, bool redoing) {
        // With a step named "Line" the item reads "Undo Line"; while typing, or with no name
        // given, it reads just "Undo".
        const QString step = typing || !m_stepName ? QString() : m_stepName(redoing);
        return step.isEmpty() ? verb : verb + QLatin1Char(' ') + step;
    };
    if (QAction* undoItem = action(MenuCommand::undo))
        undoItem->setText(name(QStringLiteral("Undo"), false));
    if (QAction* redoItem = action(MenuCommand::redo))
        redoItem->setText(name(QStringLiteral("Redo"), true));

    // Skips a command whose item hasn't been added, since refresh() can run when only some of the
    // menus are filled.
    const auto check = [this](MenuCommand command, bool on) {
        if (QAction* item = action(command))
            item->setChecked(on);
    };
    // Without an editor the mode falls back to one that isn't an attribute mode, so the item reads
    // Drawing Grid.
    const TargetMode mode = editor ? editor->document().format.mode : TargetMode(TargetMode::next320);
    if (QAction* grid = action(MenuCommand::grid))
        grid->setText(mode == TargetMode::spectrum || mode == TargetMode::timexHiColour
                ? QStringLiteral("Attribute Grid")
                : QStringLiteral("Drawing Grid"));
    check(MenuCommand::grid, editor && editor->showGrid());
    check(MenuCommand::pixelGrid, editor && editor->showPixelGrid());
    // With no editor this mark is on, unlike the grid, pixel grid and priority marks, which are
    // then off.
    check(MenuCommand::halfWidthPixels, !editor || editor->document().format.halfWidth);
    check(MenuCommand::highlightPriority, editor && editor->showPriority());
    const AntialiasLevel level = editor ? editor->antialias() : AntialiasLevel(AntialiasLevel::none);
    // The group is null until addMenus() has run; the empty list then makes the loop do nothing.
    for (QAction* choice : m_antialias ? m_antialias->actions() : QList<QAction*>())
        choice->setChecked(choice->text() == QString::fromUtf8(level.rawValue()));
}

} // namespace pixmoor
