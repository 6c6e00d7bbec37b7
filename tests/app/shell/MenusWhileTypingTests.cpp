#include "app/shell/ShellTestSupport.hpp"
#include "EventCeiling.hpp"
#include "PostedEvents.hpp"
#include "app/SheetPlacement.hpp"
#include "app/WindowFixture.hpp"
#include "app/canvas/CanvasView.hpp"
#include "app/shell/ActiveEditor.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/EditorCommands.hpp"
#include "app/shell/EditorView.hpp"
#include "app/shell/PartExporter.hpp"
#include "app/shell/ProjectWindow.hpp"
#include "editor/EditorModel.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

// Its own namespace: the program's test sources compile as one.
namespace pixmoor::menus_while_typing {
namespace {

// The text fields that make the editor take text: the frame bar's delay field
// and the text tool's field, in its options popover.
enum class TypingField { frameDelay, textTool };

// What an item does while a field has the keyboard.
enum class WhileTyping {
    // It acts as always.
    acts,
    // Disabled by its own rule: its plain key types into the field instead.
    typesIntoField,
    // Left out of the menu: its key is not taken by the menu.
    absent,
};

// One menu item: where it is, its key, the state that lets it act and shows
// what it did, and what it does while the field takes text.
struct MenuItem {
    std::string name;
    // The menu's title, the submenu's when there is one, the item's.
    QStringList path;
    MenuCommand command;
    WhileTyping whileTyping = WhileTyping::acts;
    QKeySequence key = {};
    TargetMode mode = TargetMode::next320;
    // Run before the field takes the keyboard, and after it (model state only:
    // the field keeps the keyboard).
    std::function<void(EditorModel&)> before = {};
    std::function<void(EditorModel&)> typing = {};
    // What the item changes; the exports count the files asked for.
    std::function<std::string(const EditorModel&, int exportsAsked)> observe = {};
};

using Case = std::tuple<TypingField, MenuItem>;

void PrintTo(TypingField field, std::ostream* out)
{
    *out << (field == TypingField::frameDelay ? "delay" : "text");
}
void PrintTo(const MenuItem& item, std::ostream* out)
{
    *out << item.path.join(QStringLiteral(" > ")).toStdString();
}

void pickUpBrush(EditorModel& model)
{
    PixelDocument document = model.document();
    document.frame().pixels.set(1, 3);
    model.setDocument(document);
    model.setSelection(PixelRegion { 0, 0, 6, 2 });
    model.pickUpBrush();
    model.selectTool(PaintTool::pencil);
}

std::string brushOf(const EditorModel& model)
{
    const auto brush = model.activeCustomBrush();
    if (!brush)
        return "none";
    return std::to_string(brush->width) + "x" + std::to_string(brush->height) + ":"
        + std::string(brush->pixels.begin(), brush->pixels.end());
}

std::string flag(bool on)
{
    return on ? "on" : "off";
}

PathDraft polygon()
{
    PathDraft draft(PathKind::polygon);
    draft.vertices = { { 1, 1 }, { 5, 1 }, { 5, 5 } };
    return draft;
}

std::vector<MenuItem> menuItems()
{
    using C = MenuCommand;
    const auto exports = [](const EditorModel&, int asked) { return std::to_string(asked); };
    const auto tool = [](const EditorModel& model) { return std::string(model.tool().rawValue()); };
    std::vector<MenuItem> items {
        { "ExportPNG", { "File", "Export PNG…" }, C::exportPNG, WhileTyping::acts, {}, TargetMode::next320, {}, {},
            exports },
        { "ExportScreen", { "File", "Export Screen (.scr)…" }, C::exportScreen, WhileTyping::acts, {},
            TargetMode::spectrum, {}, {}, exports },
        { "ExportTiles", { "File", "Export Tiles (.til)…" }, C::exportTiles, WhileTyping::acts, {}, TargetMode::tiles4,
            {}, {}, exports },
        { "ExportSprites", { "File", "Export Sprite Patterns (.spr)…" }, C::exportSprites, WhileTyping::acts, {},
            TargetMode::sprites4, {}, {}, exports },
    };
    for (const BrushPaintMode mode : BrushPaintMode::allCases())
        items.push_back({ "PaintingMode" + std::string(mode.rawValue()),
            { "Draw", "Painting Mode", QString::fromUtf8(mode.rawValue()) }, C::paintingMode, WhileTyping::acts, {},
            TargetMode::next320,
            [mode](EditorModel& model) {
                PaintSettings settings = model.settings();
                settings.paintMode = mode == BrushPaintMode::matte ? BrushPaintMode::colour : BrushPaintMode::matte;
                model.setSettings(settings);
            },
            {}, [](const EditorModel& model, int) { return std::string(model.settings().paintMode.rawValue()); } });
    for (const AntialiasLevel level : AntialiasLevel::allCases())
        items.push_back(
            { "Antialias" + std::string(level.rawValue()), { "Draw", "Antialias", QString::fromUtf8(level.rawValue()) },
                C::antialias, WhileTyping::acts, {}, TargetMode::next320,
                [level](EditorModel& model) {
                    model.setAntialias(level == AntialiasLevel::none ? AntialiasLevel::high : AntialiasLevel::none);
                },
                {}, [](const EditorModel& model, int) { return std::string(model.antialias().rawValue()); } });
    items.push_back({ "StepAntialias", { "Draw", "Step Antialias" }, C::stepAntialias, WhileTyping::acts,
        QKeySequence(QStringLiteral("Alt+/")), TargetMode::next320, {}, {},
        [](const EditorModel& model, int) { return std::string(model.antialias().rawValue()); } });
    items.push_back({ "SampleColour", { "Draw", "Sample Colour" }, C::sampleColour, WhileTyping::typesIntoField,
        QKeySequence(Qt::Key_I), TargetMode::next320, {}, {},
        [tool](const EditorModel& model, int) { return tool(model); } });
    items.push_back({ "ToggleSymmetry", { "Draw", "Toggle Symmetry" }, C::toggleSymmetry, WhileTyping::acts,
        QKeySequence(QStringLiteral("Ctrl+Alt+S")), TargetMode::next320, {}, {},
        [](const EditorModel& model, int) { return flag(model.settings().symmetry.mode != SymmetryMode::off); } });
    for (const PaintTool tool :
        { PaintTool::dotted, PaintTool::pencil, PaintTool::line, PaintTool::curve, PaintTool::fill, PaintTool::airbrush,
            PaintTool::rectangle, PaintTool::circle, PaintTool::ellipse, PaintTool::polygon, PaintTool::select,
            PaintTool::text, PaintTool::eraser, PaintTool::freehandShape, PaintTool::stamp, PaintTool::sample })
        items.push_back({ "Tool" + std::string(tool.rawValue()), { "Draw", QString::fromUtf8(tool.rawValue()) },
            C::tool, WhileTyping::acts, {}, TargetMode::next320,
            [tool](EditorModel& model) {
                if (model.tool() == tool)
                    model.selectTool(tool == PaintTool::line ? PaintTool::curve : PaintTool::line);
            },
            {}, [](const EditorModel& model, int) { return std::string(model.tool().rawValue()); } });
    items.push_back({ "RemoveLastVertex", { "Draw", "Remove Last Vertex" }, C::removeLastVertex,
        WhileTyping::typesIntoField, QKeySequence(Qt::Key_Backspace), TargetMode::next320, {},
        [](EditorModel& model) { model.setPathDraft(polygon()); },
        [](const EditorModel& model, int) {
            return model.pathDraft() ? std::to_string(model.pathDraft()->vertices.size()) : "none";
        } });

    items.push_back({ "ReplaceColours", { "Palette", "Replace Colours…" }, C::replaceColours, WhileTyping::acts, {},
        TargetMode::next320, {}, {},
        [](const EditorModel& model, int) { return flag(model.replacementDraft().has_value()); } });
    items.push_back({ "Palettes", { "Palette", "Palettes…" }, C::palettes, WhileTyping::acts, {}, TargetMode::next320,
        {}, {}, [](const EditorModel& model, int) { return flag(model.showPalettes()); } });

    items.push_back({ "PickUpSelection", { "Brush", "Pick Up Selection" }, C::pickUpSelection, WhileTyping::acts, {},
        TargetMode::next320, {},
        [](EditorModel& model) {
            model.setSelection(PixelRegion { 0, 0, 6, 2 });
        },
        [](const EditorModel& model, int) { return std::to_string(model.brushes().size()); } });
    items.push_back({ "TransformBrush", { "Brush", "Transform Brush…" }, C::transformBrush, WhileTyping::acts, {},
        TargetMode::next320, pickUpBrush, {},
        [](const EditorModel& model, int) { return flag(model.brushGeometrySource().has_value()); } });
    items.push_back({ "TogglePerspective", { "Brush", "Toggle Perspective" }, C::togglePerspective, WhileTyping::acts,
        {}, TargetMode::next320, {}, {},
        [](const EditorModel& model, int) { return flag(model.settings().perspective.enabled); } });
    items.push_back({ "PerspectiveSettings", { "Brush", "Perspective Settings…" }, C::perspectiveSettings,
        WhileTyping::acts, {}, TargetMode::next320, {}, {},
        [](const EditorModel& model, int) { return flag(model.perspectiveDraft().has_value()); } });
    items.push_back({ "StampBrush", { "Brush", "Stamp Brush" }, C::stampBrush, WhileTyping::acts, {},
        TargetMode::next320, pickUpBrush, {}, [tool](const EditorModel& model, int) { return tool(model); } });
    items.push_back({ "FlipHorizontal", { "Brush", "Flip Horizontal" }, C::flipHorizontal, WhileTyping::acts, {},
        TargetMode::next320, pickUpBrush, {}, [](const EditorModel& model, int) { return brushOf(model); } });
    items.push_back({ "FlipVertical", { "Brush", "Flip Vertical" }, C::flipVertical, WhileTyping::acts, {},
        TargetMode::next320, pickUpBrush, {}, [](const EditorModel& model, int) { return brushOf(model); } });
    items.push_back({ "Rotate", { "Brush", "Rotate 90°" }, C::rotateBrush, WhileTyping::acts, {}, TargetMode::next320,
        pickUpBrush, {}, [](const EditorModel& model, int) { return brushOf(model); } });
    items.push_back({ "ToggleEraser", { "Brush", "Toggle Eraser" }, C::toggleEraser, WhileTyping::typesIntoField,
        QKeySequence(Qt::Key_E), TargetMode::next320, {}, {},
        [tool](const EditorModel& model, int) { return tool(model); } });
    const auto brushSize = [](const EditorModel& model, int) { return std::to_string(model.settings().brushSize); };
    items.push_back({ "IncreaseSize", { "Brush", "Increase Size" }, C::increaseSize, WhileTyping::typesIntoField,
        QKeySequence(Qt::Key_BracketRight), TargetMode::next320, {}, {}, brushSize });
    items.push_back({ "DecreaseSize", { "Brush", "Decrease Size" }, C::decreaseSize, WhileTyping::typesIntoField,
        QKeySequence(Qt::Key_BracketLeft), TargetMode::next320,
        [](EditorModel& model) {
            PaintSettings settings = model.settings();
            settings.brushSize = 4;
            model.setSettings(settings);
        },
        {}, brushSize });

    const auto zoom = [](const EditorModel& model, int) {
        return (model.zoomScale() ? std::to_string(*model.zoomScale()) : std::string("fit")) + "/"
            + std::to_string(model.viewportReset());
    };
    const auto zoomed = [](EditorModel& model) {
        model.setCanvasFit(2);
        model.setZoomScale(4);
    };
    items.push_back({ "ZoomIn", { "View", "Zoom In" }, C::zoomIn, WhileTyping::acts,
        QKeySequence(Qt::CTRL | Qt::Key_Equal), TargetMode::next320, zoomed, {}, zoom });
    items.push_back({ "ZoomOut", { "View", "Zoom Out" }, C::zoomOut, WhileTyping::acts,
        QKeySequence(Qt::CTRL | Qt::Key_Minus), TargetMode::next320, zoomed, {}, zoom });
    items.push_back({ "FitCanvas", { "View", "Fit Canvas" }, C::fitCanvas, WhileTyping::acts,
        QKeySequence(Qt::CTRL | Qt::Key_0), TargetMode::next320, zoomed, {}, zoom });
    items.push_back({ "DrawingGrid", { "View", "Drawing Grid" }, C::grid, WhileTyping::acts, {}, TargetMode::next320,
        {}, {}, [](const EditorModel& model, int) { return flag(model.showGrid()); } });
    items.push_back({ "AttributeGrid", { "View", "Attribute Grid" }, C::grid, WhileTyping::acts, {},
        TargetMode::spectrum, {}, {}, [](const EditorModel& model, int) { return flag(model.showGrid()); } });
    items.push_back({ "PixelGrid", { "View", "Pixel Grid" }, C::pixelGrid, WhileTyping::acts, {}, TargetMode::next320,
        {}, {}, [](const EditorModel& model, int) { return flag(model.showPixelGrid()); } });
    items.push_back({ "HalfWidthPixels", { "View", "Half-Width Pixels" }, C::halfWidthPixels, WhileTyping::acts, {},
        TargetMode::next640, {}, {},
        [](const EditorModel& model, int) { return flag(model.document().format.halfWidth); } });
    items.push_back(
        { "HighlightPriority", { "View", "Highlight Priority Pixels" }, C::highlightPriority, WhileTyping::acts, {},
            TargetMode::next320, {}, {}, [](const EditorModel& model, int) { return flag(model.showPriority()); } });
    items.push_back({ "ToggleSplitMagnifier", { "View", "Toggle Split Magnifier" }, C::toggleMagnifier,
        WhileTyping::acts, QKeySequence(QStringLiteral("Ctrl+Shift+M")), TargetMode::next320, {}, {},
        [](const EditorModel& model, int) { return flag(model.magnifierEnabled()); } });
    items.push_back({ "DrawingHelpers", { "View", "Drawing Helpers…" }, C::drawingHelpers, WhileTyping::acts, {},
        TargetMode::next320, {}, {},
        [](const EditorModel& model, int) { return flag(model.helpersDraft().has_value()); } });

    // Edit's keys that stay the field's.
    items.push_back({ "Deselect", { "Edit", "Deselect" }, C::deselect, WhileTyping::absent,
        QKeySequence(QStringLiteral("Ctrl+D")), TargetMode::next320, {},
        [](EditorModel& model) {
            model.setSelection(PixelRegion { 0, 0, 8, 4 });
        },
        [](const EditorModel& model, int) { return flag(model.selection().has_value()); } });
    items.push_back({ "CancelPreview", { "Edit", "Cancel Preview" }, C::cancelPreview, WhileTyping::absent,
        QKeySequence(Qt::Key_Escape), TargetMode::next320, {},
        [](EditorModel& model) { model.setPathDraft(polygon()); },
        [](const EditorModel& model, int) { return flag(model.pathDraft().has_value()); } });
    return items;
}

QString plainTitle(QString title)
{
    return title.remove(QLatin1Char('&'));
}

template <typename Done> bool waitUntil(Done done)
{
    return QTest::qWaitFor(done, eventCeilingMs);
}

// Gives the field the keyboard as a user does, with a click into it.
QWidget* focusField(DocumentWindow& window, EditorModel& editor, TypingField which)
{
    QWidget* field = nullptr;
    if (which == TypingField::textTool) {
        editor.selectTool(PaintTool::text);
        flushPostedEvents();
        field = testing::openTextToolField(window, [&](auto seen) { return waitUntil(seen); });
        if (!field)
            return nullptr;
    } else {
        editor.setShowFrames(true);
        if (!waitUntil([&] {
                field = window.findChild<QLineEdit*>(QStringLiteral("Frame delay"));
                return field && field->isVisible();
            }))
            return nullptr;
    }
    QTest::mouseClick(field, Qt::LeftButton);
    if (!waitUntil([&] { return editor.textInputFocused() && field->hasFocus(); }))
        return nullptr;
    return field;
}

QString textOf(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    return qobject_cast<QPlainTextEdit*>(field)->toPlainText();
}

QMenu* menuOf(DocumentWindow& window, const QStringList& path)
{
    QMenu* menu = nullptr;
    for (QAction* item : window.menuBar()->actions())
        if (item->menu() && plainTitle(item->menu()->title()) == path.front())
            menu = item->menu();
    for (qsizetype step = 1; menu && step + 1 < path.size(); ++step) {
        QMenu* inner = nullptr;
        for (QAction* item : menu->actions())
            if (item->menu() && item->text() == path[step])
                inner = item->menu();
        menu = inner;
    }
    return menu;
}

// Opens the item's menu over the window (a popup: the field keeps the
// keyboard) and clicks the item when it is shown and enabled. Gives how the
// item was shown: null when absent, else whether it was enabled.
std::optional<bool> clickItem(DocumentWindow& window, const QStringList& path, const QString& shot = {})
{
    QMenu* menu = menuOf(window, path);
    EXPECT_NE(menu, nullptr) << path.join(QLatin1Char('/')).toStdString();
    if (!menu)
        return std::nullopt;
    QWidget* active = QApplication::activeWindow();
    if (!active || !active->isVisible())
        active = &window;
    // The pointer away from the items: a menu takes a move of the pointer
    // for one only past the drag distance from where it was as the menu
    // opened (a run of the same test before may have left it on the item).
    if (!shot.isEmpty())
        QCursor::setPos(window.mapToGlobal(QPoint(0, 0)));
    menu->popup(window.mapToGlobal(QPoint(20, 20)));
    EXPECT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    QAction* chosen = nullptr;
    for (QAction* item : menu->actions())
        if (item->text() == path.back() && item->isVisible())
            chosen = item;
    std::optional<bool> shown;
    if (chosen) {
        shown = chosen->isEnabled();
        if (!shot.isEmpty()) {
            // The item under the pointer, as the user is about to choose it.
            QTest::mouseMove(menu, menu->actionGeometry(chosen).center());
            EXPECT_TRUE(waitUntil([&] { return menu->activeAction() == chosen; }));
            flushPostedEvents();
            testing::saveScreenShot(shot);
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    }
    if (menu->isVisible())
        menu->hide();
    EXPECT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
    // The offscreen platform activates every window it shows, menus too; a
    // desktop gives the activation back when the menu closes: so here.
    flushPostedEvents();
    if (active && QApplication::activeWindow() != active)
        active->activateWindow();
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == active; }));
    flushPostedEvents();
    return shown;
}

class MenusWhileTyping : public support::WindowFixture, public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override { ActiveEditor::shared().setEditor(nullptr); }

    DocumentWindow* open(TargetMode mode)
    {
        auto artwork = std::make_unique<ArtworkDocument>(
            Project::fromParts({ ProjectPart { "Part", PixelDocument(mode), BrushModeSettings(), {}, {} } }, {})
                .value());
        DocumentWindow* window = shownWindow(std::move(artwork));
        window->activateWindow();
        if (!waitFor([&] { return window->projectWindow().focusedEditor() && QApplication::activeWindow() == window; }))
            return nullptr;
        return window;
    }
};

// While a field has the keyboard, each item of File, Draw, Palette, Brush and
// View acts as always, from the menu and by its key, or is disabled by its own
// rule (the plain keys, which type into the field); none is shown enabled and
// does nothing. Deselect and Cancel Preview are left out and their keys are
// the field's.
TEST_P(MenusWhileTyping, EachItemActsOrGivesWayToTheField)
{
    const auto& [which, item] = GetParam();
    if (which == TypingField::textTool && item.command == MenuCommand::tool
        && item.path.back() == QStringLiteral("Text"))
        GTEST_SKIP() << "the text tool's field is there only while the text tool is chosen";
    DocumentWindow* window = open(item.mode);
    ASSERT_NE(window, nullptr);
    EditorModel& editor = *window->projectWindow().focusedEditor();
    int exportsAsked = 0;
    auto* view = window->findChild<EditorView*>();
    ASSERT_NE(view, nullptr);
    view->exporter().setAskPath([&exportsAsked](QWidget*, const QString&, const QString&, const QString&) {
        ++exportsAsked;
        return QString();
    });
    if (item.before)
        item.before(editor);
    QWidget* field = focusField(*window, editor, which);
    ASSERT_NE(field, nullptr);
    if (item.typing)
        item.typing(editor);
    flushPostedEvents();
    ASSERT_TRUE(editor.textInputFocused());

    // From the menu.
    const std::string before = item.observe(editor, exportsAsked);
    // Looked at under a window system: the Draw menu used over the delay field.
    const bool looked = which == TypingField::frameDelay && item.command == MenuCommand::toggleSymmetry;
    if (looked)
        QTest::keyClicks(field, QStringLiteral("0"));
    const std::optional<bool> shown
        = clickItem(*window, item.path, looked ? QStringLiteral("draw-menu-delay-field") : QString());
    const std::string after = item.observe(editor, exportsAsked);
    if (looked)
        testing::saveScreenShot(QStringLiteral("draw-menu-delay-field-after"));
    switch (item.whileTyping) {
    case WhileTyping::acts:
        ASSERT_TRUE(shown.has_value());
        EXPECT_TRUE(*shown);
        EXPECT_NE(after, before);
        break;
    case WhileTyping::typesIntoField:
        ASSERT_TRUE(shown.has_value());
        EXPECT_FALSE(*shown);
        EXPECT_EQ(after, before);
        break;
    case WhileTyping::absent:
        EXPECT_FALSE(shown.has_value());
        EXPECT_EQ(after, before);
        break;
    }
    if (item.key.isEmpty())
        return;

    // By its key, typed while the field still has the keyboard.
    ASSERT_TRUE(editor.textInputFocused());
    ASSERT_TRUE(field->hasFocus());
    if (item.whileTyping == WhileTyping::typesIntoField) {
        // Something to take away for Backspace.
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClick(field, Qt::Key_7);
    }
    const QString typed = textOf(field);
    const std::string beforeKey = item.observe(editor, exportsAsked);
    const QKeyCombination key = item.key[0];
    QTest::keyClick(field, key.key(), key.keyboardModifiers());
    flushPostedEvents();
    const std::string afterKey = item.observe(editor, exportsAsked);
    if (item.whileTyping == WhileTyping::acts) {
        EXPECT_NE(afterKey, beforeKey);
        EXPECT_EQ(textOf(field), typed);
    } else {
        EXPECT_EQ(afterKey, beforeKey);
        if (item.whileTyping == WhileTyping::typesIntoField) {
            EXPECT_NE(textOf(field), typed);
        }
    }
}

// How the field goes while it has the keyboard.
enum class Going {
    // The frame bar hidden, or the text tool's popover closed: the window stays.
    fieldHidden,
    reverted,
    closed,
    deleted,
};

// The Done button of the popover that holds the text tool's field.
QAbstractButton* doneButton(QWidget& field)
{
    for (QAbstractButton* button : field.window()->findChildren<QAbstractButton*>())
        if (button->text() == QStringLiteral("Done"))
            return button;
    return nullptr;
}

class WindowGoesWhileTyping : public support::WindowFixture,
                              public ::testing::TestWithParam<std::tuple<TypingField, Going>> {
protected:
    void TearDown() override { ActiveEditor::shared().setEditor(nullptr); }
};

// The field's focus-out comes while the window or its bar is being taken down:
// nothing is called back on what is already gone, and a window that stays
// takes keys as commands again, its menus acting on its editor.
TEST_P(WindowGoesWhileTyping, NothingCrashesAndTheMenusActAfterwards)
{
    const auto [which, going] = GetParam();
    auto artwork = std::make_unique<ArtworkDocument>(Project::fromParts(
        { ProjectPart { "Part", PixelDocument(TargetMode::next320), BrushModeSettings(), {}, {} } }, {})
                                                         .value());
    QPointer<DocumentWindow> window = shownWindow(std::move(artwork));
    window->activateWindow();
    ASSERT_TRUE(waitFor([&] { return window->projectWindow().focusedEditor() != nullptr; }));
    if (going == Going::reverted) {
        QSignalSpy saved(window.data(), &DocumentWindow::saved);
        window->saveTo(path("Typing.pixmoor"));
        ASSERT_TRUE(waitFor([&] { return saved.count() == 1; }));
        // An edit for the revert to drop.
        window->artwork().addPart(PixelDocument(TargetMode::sprites8));
        flushPostedEvents();
        ASSERT_EQ(window->artwork().project().parts().size(), 2u);
    }
    EditorModel* editor = window->projectWindow().focusedEditor();
    QPointer<QWidget> field = focusField(*window, *editor, which);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(editor->textInputFocused());

    switch (going) {
    case Going::fieldHidden:
        if (which == TypingField::frameDelay)
            editor->setShowFrames(false);
        else
            QTest::mouseClick(doneButton(*field), Qt::LeftButton);
        break;
    case Going::reverted: window->revertToSaved(); break;
    case Going::closed:
        window->close();
        // Shown frames are a change of the part: the window asks first.
        ASSERT_TRUE(waitFor([&] { return !window || (window->prompt() && window->prompt()->isVisible()); }));
        if (window)
            QTest::mouseClick(window->prompt()->findChild<QPushButton*>(QStringLiteral("Don't Save")), Qt::LeftButton);
        break;
    case Going::deleted: delete window; break;
    }
    ASSERT_TRUE(waitFor([&] {
        if (!window)
            return true;
        if (going == Going::reverted)
            return window->artwork().project().parts().size() == 1;
        return !field || !field->isVisible();
    }));
    flushPostedEvents();
    if (going == Going::closed || going == Going::deleted) {
        ASSERT_TRUE(waitFor([&] { return !window; }));
        return;
    }
    ASSERT_TRUE(waitFor([&] { return window->projectWindow().focusedEditor() != nullptr; }));
    EditorModel* now = window->projectWindow().focusedEditor();
    // The editor takes text exactly while one of its fields has the keyboard.
    QWidget* focused = QApplication::focusWidget();
    const bool fieldFocused = focused && (qobject_cast<QLineEdit*>(focused) || qobject_cast<QPlainTextEdit*>(focused))
        && window->isAncestorOf(focused);
    EXPECT_EQ(now->textInputFocused(), fieldFocused);
    if (!fieldFocused) {
        window->commands().refresh();
        EXPECT_TRUE(window->commands().action(MenuCommand::deselect)->isVisible());
    }
    const bool symmetric = now->settings().symmetry.mode != SymmetryMode::off;
    const std::optional<bool> shown = clickItem(*window, { QStringLiteral("Draw"), QStringLiteral("Toggle Symmetry") });
    EXPECT_EQ(shown, std::optional<bool>(true));
    EXPECT_NE(now->settings().symmetry.mode != SymmetryMode::off, symmetric);
}

void PrintTo(Going going, std::ostream* out)
{
    *out << int(going);
}

class CanvasClickTest : public support::WindowFixture, public ::testing::Test {
protected:
    void TearDown() override { ActiveEditor::shared().setEditor(nullptr); }
};

// A click on the canvas ends the typing in the delay field: the stroke is
// painted, the field gives up the keyboard, and the plain keys are commands
// again.
TEST_F(CanvasClickTest, AClickOnTheCanvasTakesTheKeyboardFromTheDelayField)
{
    auto artwork = std::make_unique<ArtworkDocument>(Project::fromParts(
        { ProjectPart { "Part", PixelDocument(TargetMode::next320), BrushModeSettings(), {}, {} } }, {})
                                                         .value());
    DocumentWindow* window = shownWindow(std::move(artwork));
    window->activateWindow();
    ASSERT_TRUE(waitFor([&] { return window->projectWindow().focusedEditor() != nullptr; }));
    EditorModel& editor = *window->projectWindow().focusedEditor();
    QWidget* field = focusField(*window, editor, TypingField::frameDelay);
    ASSERT_NE(field, nullptr);
    CanvasView* canvas = nullptr;
    for (CanvasView* found : window->findChildren<CanvasView*>())
        if (found->isVisible() && (!canvas || found->width() > canvas->width()))
            canvas = found;
    ASSERT_NE(canvas, nullptr);
    const PixelDocument before = editor.document();

    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->rect().center());
    ASSERT_TRUE(waitFor([&] { return !editor.textInputFocused(); }));
    EXPECT_FALSE(field->hasFocus());
    EXPECT_NE(editor.document(), before);
    QTest::keyClick(canvas, Qt::Key_E);
    EXPECT_EQ(editor.tool(), PaintTool::eraser);
}

std::string goingName(const ::testing::TestParamInfo<std::tuple<TypingField, Going>>& info)
{
    const auto [which, going] = info.param;
    const std::array<const char*, 4> ways { "FieldHidden", "Reverted", "Closed", "Deleted" };
    return std::string(which == TypingField::frameDelay ? "FrameDelay_" : "TextTool_") + ways[size_t(going)];
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowGoesWhileTyping,
    ::testing::Combine(::testing::Values(TypingField::frameDelay, TypingField::textTool),
        ::testing::Values(Going::fieldHidden, Going::reverted, Going::closed, Going::deleted)),
    goingName);

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    const auto& [which, item] = info.param;
    std::string name = (which == TypingField::frameDelay ? "FrameDelay_" : "TextTool_") + item.name;
    std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '_'; });
    return name;
}

INSTANTIATE_TEST_SUITE_P(Items, MenusWhileTyping,
    ::testing::Combine(
        ::testing::Values(TypingField::frameDelay, TypingField::textTool), ::testing::ValuesIn(menuItems())),
    caseName);

} // namespace
} // namespace pixmoor::menus_while_typing
