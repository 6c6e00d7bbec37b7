#include "app/shell/ShellTestSupport.hpp"
#include "EventCeiling.hpp"
#include "PostedEvents.hpp"
#include "app/SheetPlacement.hpp"
#include "app/WindowFixture.hpp"
#include "app/canvas/CanvasView.hpp"
#include "app/shell/ActiveEditor.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/EditorCommands.hpp"
#include "app/shell/ProjectWindow.hpp"
#include "editor/EditorModel.hpp"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Its own namespace: the program's test sources compile as one.
namespace pixmoor::menu_focus {
namespace {

// The menu bar's item whose title reads `title` (its mnemonic's & left out).
QAction* titleOf(QMenuBar& bar, const QString& title)
{
    for (QAction* item : bar.actions())
        if (item->menu() && QString(item->text()).remove(QLatin1Char('&')) == title)
            return item;
    return nullptr;
}

QMenu* openMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// How the user opens a menu of the bar, and how they close it.
enum class Opening { click, altKey };
enum class Closing { escape, titleClick };

struct ClosingCase {
    const char* name;
    Opening opening;
    Closing closing;
};

void PrintTo(const ClosingCase& c, std::ostream* out)
{
    *out << c.name;
}

class MenuFocus : public support::WindowFixture {
protected:
    ~MenuFocus() { ActiveEditor::shared().setEditor(nullptr); }

    DocumentWindow* open()
    {
        auto artwork = std::make_unique<ArtworkDocument>(Project::fromParts(
            { ProjectPart { "Part", PixelDocument(TargetMode::next320), BrushModeSettings(), {}, {} } }, {})
                                                             .value());
        DocumentWindow* window = shownWindow(std::move(artwork));
        window->activateWindow();
        if (!waitFor([&] { return window->projectWindow().focusedEditor() && QApplication::activeWindow() == window; }))
            return nullptr;
        m_editor = window->projectWindow().focusedEditor();
        return window;
    }

    // The frame bar's delay field, given the keyboard with a click.
    QLineEdit* delayField(DocumentWindow& window)
    {
        m_editor->setShowFrames(true);
        QLineEdit* field = nullptr;
        if (!waitFor([&] {
                field = window.findChild<QLineEdit*>(QStringLiteral("Frame delay"));
                return field && field->isVisible();
            }))
            return nullptr;
        QTest::mouseClick(field, Qt::LeftButton);
        if (!waitFor([&] { return m_editor->textInputFocused() && field->hasFocus(); }))
            return nullptr;
        return field;
    }

    // The text tool's field, in its popover opened from its options button,
    // given the keyboard with a click.
    QPlainTextEdit* textToolField(DocumentWindow& window)
    {
        m_editor->selectTool(PaintTool::text);
        flushPostedEvents();
        QPlainTextEdit* field = testing::openTextToolField(window, [&](auto seen) { return waitFor(seen); });
        if (!field)
            return nullptr;
        QTest::mouseClick(field->viewport(), Qt::LeftButton);
        if (!waitFor([&] { return m_editor->textInputFocused() && field->hasFocus(); }))
            return nullptr;
        return field;
    }

    // Opens the menu titled `title`, over `field` which has the keyboard.
    QMenu* openOver(DocumentWindow& window, QWidget& field, const QString& title, Opening opening)
    {
        QMenuBar* bar = window.menuBar();
        QAction* item = titleOf(*bar, title);
        EXPECT_NE(item, nullptr) << title.toStdString();
        if (!item)
            return nullptr;
        if (opening == Opening::click) {
            clickTitle(window, *item);
        } else {
            const QKeyCombination key = QKeySequence::mnemonic(item->text())[0];
            EXPECT_NE(key.key(), Qt::Key_unknown) << title.toStdString() << " has no Alt key";
            QTest::keyClick(&field, key.key(), key.keyboardModifiers());
        }
        if (!waitFor([&] { return item->menu()->isVisible() && openMenu() == item->menu(); }))
            return nullptr;
        return item->menu();
    }

    // Waits for every menu to close. The offscreen platform activates every
    // window it shows, menus too; a desktop gives the activation back when
    // the menu closes: so here.
    bool menusClosed(DocumentWindow& window)
    {
        if (!waitFor([] { return openMenu() == nullptr; }))
            return false;
        flushPostedEvents();
        if (QApplication::activeWindow() != &window)
            window.activateWindow();
        if (!waitFor([&] { return QApplication::activeWindow() == &window; }))
            return false;
        flushPostedEvents();
        return true;
    }

    // A click on the menu bar's `title` as the window system delivers it:
    // to the window, and so to an open popup first. A second click on the
    // same title is at its left end, not to be taken for a double click.
    static void clickTitle(DocumentWindow& window, QAction& title, bool again = false)
    {
        QMenuBar* bar = window.menuBar();
        const QRect rect = bar->actionGeometry(&title);
        const QPoint at = bar->mapTo(&window, again ? QPoint(rect.left() + 2, rect.center().y()) : rect.center());
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    }

    EditorModel* m_editor = nullptr;
};

class MenuClosedOverTheDelayField : public MenuFocus, public ::testing::TestWithParam<ClosingCase> { };

// The delay field has the keyboard and the Edit menu opens over it: however
// it closes, the field has the keyboard again, so that "e]" is text in it,
// not the eraser and a larger brush, and Edit leaves Deselect out again.
TEST_P(MenuClosedOverTheDelayField, GivesTheKeyboardBackToTheField)
{
    DocumentWindow* window = open();
    ASSERT_NE(window, nullptr);
    QLineEdit* field = delayField(*window);
    ASSERT_NE(field, nullptr);
    const PaintTool tool = m_editor->tool();
    const int64_t size = m_editor->settings().brushSize;

    QMenu* edit = openOver(*window, *field, QStringLiteral("Edit"), GetParam().opening);
    ASSERT_NE(edit, nullptr);
    if (GetParam().closing == Closing::escape)
        QTest::keyClick(edit, Qt::Key_Escape);
    else
        clickTitle(*window, *edit->menuAction(), true);
    ASSERT_TRUE(menusClosed(*window));
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_TRUE(m_editor->textInputFocused());

    const QString before = field->text();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("e]"));
    flushPostedEvents();
    EXPECT_EQ(field->text(), before + QStringLiteral("e]"));
    EXPECT_EQ(m_editor->tool(), tool);
    EXPECT_EQ(m_editor->settings().brushSize, size);
    window->commands().refresh();
    EXPECT_FALSE(window->commands().action(MenuCommand::deselect)->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Ways, MenuClosedOverTheDelayField,
    ::testing::Values(ClosingCase { "ClickedOpenEscapeClosed", Opening::click, Closing::escape },
        ClosingCase { "ClickedOpenTitleClosed", Opening::click, Closing::titleClick },
        ClosingCase { "AltKeyOpenEscapeClosed", Opening::altKey, Closing::escape },
        ClosingCase { "AltKeyOpenTitleClosed", Opening::altKey, Closing::titleClick }),
    [](const auto& info) { return std::string(info.param.name); });

// Opened by its Alt key, a menu still gives way to the next with the arrow
// keys, the bar keeping the keyboard meanwhile; Escape there leaves the bar
// and the field has the keyboard again.
TEST_F(MenuClosedOverTheDelayField, TheArrowKeysGoOnToTheNextMenuAndEscapeLeavesTheBar)
{
    DocumentWindow* window = open();
    ASSERT_NE(window, nullptr);
    QLineEdit* field = delayField(*window);
    ASSERT_NE(field, nullptr);
    QMenu* edit = openOver(*window, *field, QStringLiteral("Edit"), Opening::altKey);
    ASSERT_NE(edit, nullptr);
    QMenu* draw = titleOf(*window->menuBar(), QStringLiteral("Draw"))->menu();
    QTest::keyClick(edit, Qt::Key_Right);
    ASSERT_TRUE(waitFor([&] { return openMenu() == draw; }));
    flushPostedEvents();
    EXPECT_EQ(openMenu(), draw);
    QTest::keyClick(draw, Qt::Key_Escape);
    ASSERT_TRUE(menusClosed(*window));
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_TRUE(m_editor->textInputFocused());
}

struct OpeningCase {
    const char* name;
    Opening opening;
    const char* menu;
};

void PrintTo(const OpeningCase& c, std::ostream* out)
{
    *out << c.name;
}

class MenuOverTheTextToolsField : public MenuFocus, public ::testing::TestWithParam<OpeningCase> { };

// While the text tool's field has the keyboard in its popover, a click on a
// menu's title, or the menu's Alt key, closes the popover and opens that
// menu, the field's text as it was; the menu then acts on the editor.
TEST_P(MenuOverTheTextToolsField, ClosesThePopoverAndOpensTheMenu)
{
    DocumentWindow* window = open();
    ASSERT_NE(window, nullptr);
    QPlainTextEdit* field = textToolField(*window);
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("Hi"));
    const QString typed = field->toPlainText();
    QWidget* popover = field->window();

    const QString title = QString::fromLatin1(GetParam().menu);
    // Looked at under a window system: the popover drawn, then the menu open.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover, eventCeilingMs));
    flushPostedEvents();
    testing::saveScreenShot(QStringLiteral("text-popover-before-") + QString::fromLatin1(GetParam().name));
    QMenu* menu = openOver(*window, *field, title, GetParam().opening);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(popover->isVisible());
    EXPECT_FALSE(m_editor->textInputFocused());
    EXPECT_EQ(field->toPlainText(), typed);
    EXPECT_EQ(m_editor->textOptions().text, typed.toStdString());
    testing::saveScreenShot(QStringLiteral("menu-from-text-popover-") + QString::fromLatin1(GetParam().name));

    // An item of it acts as with no popover open.
    if (title == QStringLiteral("Draw")) {
        QAction* pencil = window->commands().toolAction(PaintTool::pencil);
        ASSERT_TRUE(waitFor([&] { return pencil->isEnabled(); }));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(pencil).center());
        EXPECT_TRUE(waitFor([&] { return m_editor->tool() == PaintTool::pencil; }));
    } else {
        QTest::keyClick(menu, Qt::Key_Escape);
    }
    EXPECT_TRUE(menusClosed(*window));
}

INSTANTIATE_TEST_SUITE_P(Ways, MenuOverTheTextToolsField,
    ::testing::Values(OpeningCase { "DrawClicked", Opening::click, "Draw" },
        OpeningCase { "DrawAltKey", Opening::altKey, "Draw" }, OpeningCase { "EditClicked", Opening::click, "Edit" },
        OpeningCase { "BrushAltKey", Opening::altKey, "Brush" }),
    [](const auto& info) { return std::string(info.param.name); });

// Each menu of the bar has an Alt key of its own, which opens it from the
// delay field as from anywhere in the window.
TEST_F(MenuClosedOverTheDelayField, EachMenuOpensByItsOwnAltKey)
{
    DocumentWindow* window = open();
    ASSERT_NE(window, nullptr);
    QLineEdit* field = delayField(*window);
    ASSERT_NE(field, nullptr);
    QSet<int> keys;
    for (QAction* title : window->menuBar()->actions()) {
        if (!title->menu())
            continue;
        const QKeySequence key = QKeySequence::mnemonic(title->text());
        EXPECT_FALSE(key.isEmpty()) << title->text().toStdString();
        EXPECT_FALSE(keys.contains(key[0].toCombined())) << title->text().toStdString();
        keys.insert(key[0].toCombined());
    }
    const QString before = field->text();
    QMenu* draw = openOver(*window, *field, QStringLiteral("Draw"), Opening::altKey);
    ASSERT_NE(draw, nullptr);
    QTest::keyClick(draw, Qt::Key_Escape);
    ASSERT_TRUE(menusClosed(*window));
    EXPECT_EQ(field->text(), before);
    EXPECT_TRUE(field->hasFocus());
}

// The Alt key alone gives the menu bar the keyboard from the delay field,
// for the arrow keys to open its menus; the field goes on typing meanwhile.
// A click on the canvas then takes the keyboard from the bar: the typing
// ends, and the plain keys are the window's commands again.
TEST_F(MenuClosedOverTheDelayField, AClickAfterTheAltKeyEndsTheTyping)
{
    DocumentWindow* window = open();
    ASSERT_NE(window, nullptr);
    QLineEdit* field = delayField(*window);
    ASSERT_NE(field, nullptr);
    QTest::keyClick(field, Qt::Key_Alt, Qt::AltModifier);
    ASSERT_TRUE(waitFor([&] { return window->menuBar()->hasFocus(); }));
    flushPostedEvents();
    EXPECT_TRUE(m_editor->textInputFocused());
    EXPECT_FALSE(window->commands().action(MenuCommand::toggleEraser)->isEnabled());

    CanvasView* canvas = nullptr;
    for (CanvasView* found : window->findChildren<CanvasView*>())
        if (found->isVisible() && (!canvas || found->width() > canvas->width()))
            canvas = found;
    ASSERT_NE(canvas, nullptr);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->rect().center());
    ASSERT_TRUE(waitFor([&] { return !m_editor->textInputFocused(); }));
    EXPECT_TRUE(canvas->hasFocus());
    flushPostedEvents();
    EXPECT_TRUE(window->commands().action(MenuCommand::toggleEraser)->isEnabled());
    QTest::keyClick(canvas, Qt::Key_E);
    EXPECT_EQ(m_editor->tool(), PaintTool::eraser);
}

// How much of `title`'s room on the bar is drawn in the highlight colour, in
// hundredths: as the user sees whether the title is lit.
int litShare(QMenuBar& bar, QAction& title)
{
    const QImage shot = bar.grab(bar.actionGeometry(&title)).toImage().convertToFormat(QImage::Format_RGB32);
    const QColor highlight = bar.palette().color(QPalette::Active, QPalette::Highlight);
    int lit = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor pixel(shot.pixel(x, y));
            if (std::abs(pixel.red() - highlight.red()) + std::abs(pixel.green() - highlight.green())
                    + std::abs(pixel.blue() - highlight.blue())
                < 24)
                ++lit;
        }
    return shot.isNull() ? 0 : lit * 100 / (shot.width() * shot.height());
}

// How the keys go back to the delay field from the menu bar.
enum class GivingBack { escape, clickOnField };

class AltAloneOverTheDelayField : public MenuFocus, public ::testing::TestWithParam<GivingBack> { };

// The Alt key pressed and released alone over the delay field gives the
// menu bar the keys, for the arrow keys and the titles' letters: the first
// title shows lit, so that the user sees where "78" goes (to the bar, not
// the field). Escape, or a click on the field, gives the keys back to the
// field, the title no longer lit, and "78" is typed in the field.
TEST_P(AltAloneOverTheDelayField, LightsTheFirstTitleUntilTheKeysGoBack)
{
    DocumentWindow* window = open();
    ASSERT_NE(window, nullptr);
    QLineEdit* field = delayField(*window);
    ASSERT_NE(field, nullptr);
    QMenuBar* bar = window->menuBar();
    QAction* first = titleOf(*bar, QStringLiteral("File"));
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(bar->actions().front(), first);
    flushPostedEvents();
    EXPECT_LT(litShare(*bar, *first), 5);
    const QString before = field->text();

    QTest::keyClick(field, Qt::Key_Alt, Qt::AltModifier);
    ASSERT_TRUE(waitFor([&] { return bar->hasFocus(); }));
    flushPostedEvents();
    EXPECT_EQ(bar->activeAction(), first);
    EXPECT_GT(litShare(*bar, *first), 50);
    EXPECT_EQ(openMenu(), nullptr);
    EXPECT_TRUE(m_editor->textInputFocused());
    testing::saveScreenShot(QStringLiteral("alt-alone-over-the-delay-field-%1").arg(int(GetParam())));
    // The keys are the bar's: the field takes none of them, and the title
    // stays lit.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("78"));
    flushPostedEvents();
    EXPECT_EQ(field->text(), before);
    EXPECT_TRUE(bar->hasFocus());
    EXPECT_GT(litShare(*bar, *first), 50);

    if (GetParam() == GivingBack::escape)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }));
    flushPostedEvents();
    EXPECT_TRUE(m_editor->textInputFocused());
    EXPECT_EQ(bar->activeAction(), nullptr);
    EXPECT_LT(litShare(*bar, *first), 5);
    QTest::keyClicks(field, QStringLiteral("78"));
    flushPostedEvents();
    EXPECT_EQ(field->text().size(), before.size() + 2);
    EXPECT_TRUE(field->text().contains(QStringLiteral("78"))) << field->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ways, AltAloneOverTheDelayField,
    ::testing::Values(GivingBack::escape, GivingBack::clickOnField),
    [](const auto& info) { return std::string(info.param == GivingBack::escape ? "Escape" : "ClickOnField"); });

// The text tool's field types in its popover, which holds the keyboard
// while it is open: the Alt key alone gives the bar nothing there, no title
// lights, and "78" typed next is the field's.
class AltAloneOverTheTextToolsField : public MenuFocus, public ::testing::Test { };

TEST_F(AltAloneOverTheTextToolsField, LeavesTheFieldItsKeys)
{
    DocumentWindow* window = open();
    ASSERT_NE(window, nullptr);
    QPlainTextEdit* field = textToolField(*window);
    ASSERT_NE(field, nullptr);
    QMenuBar* bar = window->menuBar();
    QAction* first = titleOf(*bar, QStringLiteral("File"));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(field->window(), eventCeilingMs));
    const QString before = field->toPlainText();

    QTest::keyClick(field, Qt::Key_Alt, Qt::AltModifier);
    flushPostedEvents();
    EXPECT_TRUE(field->hasFocus());
    EXPECT_FALSE(bar->hasFocus());
    EXPECT_EQ(bar->activeAction(), nullptr);
    EXPECT_LT(litShare(*bar, *first), 5);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("78"));
    flushPostedEvents();
    EXPECT_TRUE(field->isVisible());
    EXPECT_TRUE(m_editor->textInputFocused());
    EXPECT_EQ(field->toPlainText(), before + QStringLiteral("78"));
}

// What has the keyboard as a menu of the bar opens: the frame bar's delay
// field, the text tool's field in its popover, or the canvas (no field).
enum class Keyboard { delayField, textToolField, canvas };

struct BothWaysCase {
    Keyboard keyboard;
    const char* menu;
};

void PrintTo(const BothWaysCase& c, std::ostream* out)
{
    *out << int(c.keyboard) << c.menu;
}

// What a menu shows: each item's text and key, whether it is there, enabled
// and checked, and its submenu's items after it.
QStringList shownItems(const QMenu& menu, const QString& indent = {})
{
    QStringList rows;
    for (QAction* item : menu.actions()) {
        if (item->isSeparator())
            continue;
        QString row = indent + item->text();
        if (!item->shortcut().isEmpty())
            row += QLatin1Char(' ') + item->shortcut().toString();
        row += item->isVisible() ? QStringLiteral(": shown") : QStringLiteral(": absent");
        row += item->isEnabled() ? QStringLiteral(", enabled") : QStringLiteral(", greyed");
        if (item->isCheckable())
            row += item->isChecked() ? QStringLiteral(", checked") : QStringLiteral(", unchecked");
        rows << row;
        if (item->menu())
            rows << shownItems(*item->menu(), indent + QStringLiteral("  "));
    }
    return rows;
}

// The row of `title` in shownItems(), without its indent.
std::string rowOf(const QStringList& rows, const QString& title)
{
    for (const QString& row : rows)
        if (row.trimmed().startsWith(title + QLatin1Char(' ')) || row.trimmed().startsWith(title + QLatin1Char(':')))
            return row.trimmed().toStdString();
    return {};
}

class MenuBothWays : public MenuFocus, public ::testing::TestWithParam<BothWaysCase> {
protected:
    // Gives the keyboard to what the case names; the widget that has it.
    QWidget* giveKeyboard(DocumentWindow& window)
    {
        switch (GetParam().keyboard) {
        case Keyboard::delayField: return delayField(window);
        case Keyboard::textToolField: return textToolField(window);
        case Keyboard::canvas: break;
        }
        CanvasView* canvas = nullptr;
        for (CanvasView* found : window.findChildren<CanvasView*>())
            if (found->isVisible() && (!canvas || found->width() > canvas->width()))
                canvas = found;
        if (!canvas)
            return nullptr;
        canvas->setFocus(Qt::MouseFocusReason);
        if (!waitFor([&] { return canvas->hasFocus() && !m_editor->textInputFocused(); }))
            return nullptr;
        return canvas;
    }
};

// A menu opened by its Alt key shows what the same menu shows opened by a
// click, whatever has the keyboard: over the delay field, which keeps the
// keyboard through either, Edit leaves out Deselect and the preview items and
// Brush greys its plain-key items; the text tool's popover closes either way,
// and the menu is the window's. An item greyed there does nothing when
// chosen, the field's own items act on the field, and the field has the
// keyboard again when the menu closes.
TEST_P(MenuBothWays, AnAltKeyOpensWhatAClickOpens)
{
    DocumentWindow* window = open();
    ASSERT_NE(window, nullptr);
    const QString title = QString::fromLatin1(GetParam().menu);
    const Keyboard keyboard = GetParam().keyboard;

    std::array<QStringList, 2> shown;
    std::array<bool, 2> typing {};
    for (const Opening opening : { Opening::click, Opening::altKey }) {
        QWidget* focused = giveKeyboard(*window);
        ASSERT_NE(focused, nullptr);
        QMenu* menu = openOver(*window, *focused, title, opening);
        ASSERT_NE(menu, nullptr);
        // Whatever the menu's opening left queued is done before it is read.
        flushPostedEvents();
        shown[size_t(opening)] = shownItems(*menu);
        typing[size_t(opening)] = m_editor->textInputFocused();
        const int64_t size = m_editor->settings().brushSize;
        // Clicks on an item, as the user chooses it.
        const auto choose = [&](MenuCommand command) {
            QAction* item = window->commands().action(command);
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            flushPostedEvents();
        };
        if (title == QStringLiteral("Brush"))
            choose(MenuCommand::increaseSize);
        else if (title == QStringLiteral("Edit"))
            choose(MenuCommand::selectAll);
        const bool stillOpen = openMenu() == menu;
        if (stillOpen)
            QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(menusClosed(*window));
        if (keyboard == Keyboard::delayField) {
            EXPECT_EQ(m_editor->settings().brushSize, size);
            EXPECT_EQ(QApplication::focusWidget(), focused);
            EXPECT_TRUE(m_editor->textInputFocused());
        } else if (title == QStringLiteral("Brush")) {
            EXPECT_EQ(m_editor->settings().brushSize, size + 1);
        }
        if (title == QStringLiteral("Brush")) {
            EXPECT_EQ(stillOpen, keyboard == Keyboard::delayField) << "a greyed item closes no menu";
        }
        if (title == QStringLiteral("Edit")) {
            // Select All is the field's own while it types, else the editor's.
            const auto* line = qobject_cast<QLineEdit*>(focused);
            if (keyboard == Keyboard::delayField) {
                ASSERT_NE(line, nullptr);
                EXPECT_FALSE(line->text().isEmpty());
                EXPECT_EQ(line->selectedText(), line->text());
                EXPECT_FALSE(m_editor->selection().has_value());
            } else {
                EXPECT_TRUE(m_editor->selection().has_value());
                m_editor->deselect();
            }
        }
        // The popover closed: the next opening starts from the field again.
        if (keyboard == Keyboard::textToolField) {
            ASSERT_FALSE(focused->isVisible());
        }
    }
    EXPECT_EQ(shown[size_t(Opening::altKey)].join(QLatin1Char('\n')).toStdString(),
        shown[size_t(Opening::click)].join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(typing[size_t(Opening::altKey)], typing[size_t(Opening::click)]);
    EXPECT_EQ(typing[size_t(Opening::altKey)], keyboard == Keyboard::delayField);

    // What the field's keyboard leaves out, and what it greys.
    const QStringList& rows = shown[size_t(Opening::altKey)];
    const bool fieldTyping = keyboard == Keyboard::delayField;
    const std::string state = fieldTyping ? "greyed" : "enabled";
    if (title == QStringLiteral("Edit")) {
        for (const QString& item :
            { QStringLiteral("Deselect"), QStringLiteral("Apply Preview"), QStringLiteral("Cancel Preview") }) {
            EXPECT_EQ(rowOf(rows, item).find(": absent") != std::string::npos, fieldTyping) << item.toStdString();
        }
        EXPECT_EQ(rowOf(rows, QStringLiteral("Delete")).find(": shown") != std::string::npos, fieldTyping);
    } else if (title == QStringLiteral("Brush")) {
        EXPECT_EQ(rowOf(rows, QStringLiteral("Toggle Eraser")), "Toggle Eraser E: shown, " + state);
        EXPECT_EQ(rowOf(rows, QStringLiteral("Increase Size")), "Increase Size ]: shown, " + state);
        EXPECT_EQ(rowOf(rows, QStringLiteral("Decrease Size")), "Decrease Size [: shown, " + state);
    } else if (title == QStringLiteral("Draw")) {
        EXPECT_EQ(rowOf(rows, QStringLiteral("Sample Colour")), "Sample Colour I: shown, " + state);
    }
}

std::vector<BothWaysCase> bothWaysCases()
{
    std::vector<BothWaysCase> cases;
    for (const Keyboard keyboard : { Keyboard::delayField, Keyboard::textToolField, Keyboard::canvas })
        for (const char* menu : { "File", "Edit", "Draw", "Palette", "Brush", "View", "Help" })
            cases.push_back({ keyboard, menu });
    return cases;
}

std::string bothWaysName(const ::testing::TestParamInfo<BothWaysCase>& info)
{
    const std::array<const char*, 3> keyboards { "DelayField_", "TextToolField_", "Canvas_" };
    return std::string(keyboards[size_t(info.param.keyboard)]) + info.param.menu;
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuBothWays, ::testing::ValuesIn(bothWaysCases()), bothWaysName);

} // namespace
} // namespace pixmoor::menu_focus
