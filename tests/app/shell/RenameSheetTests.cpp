// Every sheet that renames something opens as the part's does: its title as
// its header, the old name in its field selected whole and the field holding
// the keyboard, so that what the user types replaces the name.

#include "BlankParts.hpp"
#include "EventCeiling.hpp"
#include "PostedEvents.hpp"
#include "app/SheetKeys.hpp"
#include "app/WindowFixture.hpp"
#include "app/maps/LayersPanel.hpp"
#include "app/maps/MapEditorView.hpp"
#include "app/panels/PalettesPanel.hpp"
#include "app/shell/ActiveEditor.hpp"
#include "app/shell/AssetList.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/EditorCommands.hpp"
#include "app/shell/PaletteLibrary.hpp"
#include "app/shell/ProjectWindow.hpp"
#include "editor/EditorModel.hpp"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Its own namespace: the program's test sources compile as one.
namespace pixmoor::rename_sheets {
namespace {

// What is renamed, and how the user opens its sheet.
enum class Renamed { part, map, asset, layer, palette };
// Only the palette case branches on this in openSheet; the other kinds have a single route there,
// so for them the value just records which one it is.
enum class WayIn { contextMenu, button };
enum class Accepting { returnKey, renameButton };

// The name ends up in the test's own name, where GoogleTest wants letters, digits and underscores
// and no two alike within the suite.
struct RenameCase {
    std::string name;
    Renamed renamed;
    WayIn way;
    Accepting accepting;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace;
// without it a failure would print the parameter as raw bytes.
void PrintTo(const RenameCase& c, std::ostream* out)
{
    *out << c.name;
}

// Runs the event loop and asks `done` again and again until it holds or eventCeilingMs has passed,
// then returns whether it held. The predicate may run many times, so those below can safely
// reassign the locals they capture.
template <typename Done> bool waitUntil(Done done)
{
    return QTest::qWaitFor(done, eventCeilingMs);
}

// Right-clicks `widget` at `at` as the window system delivers it and chooses
// `item` in the context menu that opens, whether it runs its own event loop
// or not.
bool chooseFromContextMenu(QWidget& widget, QPoint at, const QString& item)
{
    // Shared rather than a plain local: the timer's callback holds its own reference, so the flag
    // outlives this function should the last wait give up before the callback has finished.
    auto chosen = std::make_shared<bool>(false);
    // Queued before the click because a menu run with exec() keeps the click from returning until
    // it closes; the callback then runs inside the menu's own loop. With a menu that does not
    // block, it runs during the wait at the end.
    QTimer::singleShot(0, [chosen, item] {
        QMenu* menu = nullptr;
        // The timer can fire before the menu is up, so the callback waits for a visible popup
        // itself. If none comes the flag stays false and the caller gets false.
        if (!waitUntil([&] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu && menu->isVisible();
            }))
            return;
        for (QAction* action : menu->actions()) {
            if (action->text() == item && action->isEnabled()) {
                // The flag is set only after this click returns, so the chosen action must open
                // its sheet without blocking: a sheet run with exec() inside the click would hold
                // the flag at false.
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                *chosen = true;
                return;
            }
        }
        // No enabled item has that text. Closing the menu ends its event loop, if it has one, so
        // the right-click can return; the function then reports false after its wait.
        menu->hide();
    });
    QWidget* window = widget.window();
    // The click goes to the QWindow, not the widget, because Qt makes the context menu event while
    // handling the window's mouse input; a click sent straight to the widget would bring only the
    // mouse events. The point must therefore be in window coordinates.
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, widget.mapTo(window, at));
    return waitUntil([&] { return *chosen && !QApplication::activePopupWidget(); });
}

// The shown sheet titled `title`.
QDialog* shownSheet(const QString& title)
{
    QDialog* found = nullptr;
    // The result can be ignored: on a timeout `found` is still null, and that is what the caller
    // gets. Titles are compared exactly, capitals included.
    waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* sheet = qobject_cast<QDialog*>(top);
            if (sheet && sheet->isVisible() && sheet->windowTitle() == title)
                found = sheet;
        }
        return found != nullptr;
    });
    return found;
}

class RenameSheet : public support::WindowFixture, public ::testing::TestWithParam<RenameCase> {
protected:
    void TearDown() override
    {
        // The library is the run's: what the palette case saved goes.
        for (const PaletteLibrary::Entry& entry : PaletteLibrary::shared().entries())
            EXPECT_TRUE(PaletteLibrary::shared().remove(entry).has_value());
        // The active editor is shared by the whole run as well, so it is cleared lest the next
        // case start with this one's.
        ActiveEditor::shared().setEditor(nullptr);
    }

    // Screen A, sprites B and tiles T, and map M on T and B.
    DocumentWindow* open()
    {
        // The order matters: nameOf reads the first part and the first map, while openSheet looks
        // for the rows "A" and "M". Renaming or reordering these means changing both.
        const auto project
            = Project::fromParts({ support::part("A", TargetMode::next320), support::part("B", TargetMode::sprites8),
                                     support::part("T", TargetMode::tiles4) },
                { ProjectMap("M", 4, 4, "T", "B") });
        if (!project)
            return nullptr;
        DocumentWindow* window = shownWindow(std::make_unique<ArtworkDocument>(*project));
        window->activateWindow();
        // Activation arrives through the event loop, and the test later asks for the application's
        // focus widget, so the window must be the active one before anything is clicked.
        if (!waitFor([&] { return window->projectWindow().focusedEditor() && QApplication::activeWindow() == window; }))
            return nullptr;
        return window;
    }

    // The sidebar's row named `name`: its rectangle in the list's viewport.
    static QRect sidebarRow(DocumentWindow& window, const QString& name)
    {
        QTreeWidget* list = window.projectWindow().sidebar();
        // Rows can sit below other rows, and without the recursive flag only top-level ones would
        // be searched. A missing row gives an empty rectangle, which openSheet takes as failure.
        const auto rows = list->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return rows.isEmpty() ? QRect() : list->visualItemRect(rows.front());
    }

    // The name the case renames, as it is now.
    static std::string nameOf(DocumentWindow& window, Renamed renamed)
    {
        const Project& project = window.artwork().project();
        switch (renamed) {
        case Renamed::part: return project.parts()[0].name;
        case Renamed::map: return project.maps()[0].name;
        case Renamed::asset: return window.projectWindow().focusedEditor()->document().asset().name;
        case Renamed::layer: return project.maps()[0].layers[0].name;
        case Renamed::palette: {
            // The whole library is joined, not just one entry, so the final comparison with
            // "Renamed" also proves that the old entry went: a rename that left a copy behind
            // would give both names with a comma between them.
            std::string names;
            for (const PaletteLibrary::Entry& entry : PaletteLibrary::shared().entries())
                names += (names.empty() ? "" : ", ") + entry.baseName().toStdString();
            return names;
        }
        }
        return {};
    }

    // Opens the case's sheet the case's way: the sheet, or null.
    QDialog* openSheet(DocumentWindow& window)
    {
        // Each branch ends in shownSheet with the exact title it expects, and returns null as soon
        // as a step before it does not happen, so the test stops at its assertion instead of
        // clicking on nothing.
        const RenameCase& c = GetParam();
        switch (c.renamed) {
        case Renamed::part:
        case Renamed::map: {
            QTreeWidget* list = window.projectWindow().sidebar();
            const QRect row
                = sidebarRow(window, c.renamed == Renamed::part ? QStringLiteral("A") : QStringLiteral("M"));
            if (row.isEmpty() || !chooseFromContextMenu(*list->viewport(), row.center(), QStringLiteral("Rename…")))
                return nullptr;
            return shownSheet(
                c.renamed == Renamed::part ? QStringLiteral("Rename Part") : QStringLiteral("Rename Map"));
        }
        case Renamed::asset: {
            // The asset list, shown with its toolbar button, which may stand
            // in the toolbar's overflow.
            const auto visibleButton = [&window](const QString& name) -> QToolButton* {
                // findChildren also returns hidden buttons, hence the visibility check: a button
                // pushed into the overflow still exists but cannot be clicked.
                for (QToolButton* button : window.findChildren<QToolButton*>())
                    if (button->objectName() == name && button->isVisible())
                        return button;
                return nullptr;
            };
            if (!visibleButton(QStringLiteral("Assets"))) {
                // This is the object name Qt itself gives a toolbar's extension button; clicking
                // it brings out the items that did not fit.
                QToolButton* more = visibleButton(QStringLiteral("qt_toolbar_ext_button"));
                if (!more)
                    return nullptr;
                QTest::mouseClick(more, Qt::LeftButton);
            }
            QToolButton* shown = nullptr;
            if (!waitFor([&] { return (shown = visibleButton(QStringLiteral("Assets"))) != nullptr; }))
                return nullptr;
            QTest::mouseClick(shown, Qt::LeftButton);
            AssetList* assets = nullptr;
            if (!waitFor([&] {
                    for (AssetList* found : window.findChildren<AssetList*>())
                        if (found->isVisible())
                            assets = found;
                    return assets != nullptr;
                }))
                return nullptr;
            QTest::mouseClick(assets->actionButton(AssetAction::rename), Qt::LeftButton);
            return shownSheet(QStringLiteral("Rename Asset"));
        }
        case Renamed::layer: {
            QTreeWidget* list = window.projectWindow().sidebar();
            const QRect row = sidebarRow(window, QStringLiteral("M"));
            if (row.isEmpty())
                return nullptr;
            // Choosing the map's row brings up its editor, which holds the layers panel.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
            LayersPanel* layers = nullptr;
            QWidget* layer = nullptr;
            if (!waitFor([&] {
                    // Every pointer is fetched afresh on each poll, since the map's view may not
                    // exist yet. Row 0 has to be the layer that nameOf reads as layers[0].
                    MapEditorView* map = window.projectWindow().focusedMapView();
                    layers = map ? map->layers() : nullptr;
                    layer = layers ? layers->row(0) : nullptr;
                    return layer && layer->isVisible();
                }))
                return nullptr;
            if (!chooseFromContextMenu(*layer, layer->rect().center(), QStringLiteral("Rename…")))
                return nullptr;
            return shownSheet(QStringLiteral("Rename Layer"));
        }
        case Renamed::palette: {
            window.commands().action(MenuCommand::palettes)->trigger();
            PalettesPanel* panel = nullptr;
            if (!waitFor([&] {
                    panel = window.findChild<PalettesPanel*>();
                    return panel && panel->isVisible();
                }))
                return nullptr;
            auto* name = panel->findChild<QLineEdit*>(QStringLiteral("Palette name"));
            // A palette has to exist before it can be renamed, so one is saved first. The wait for
            // a button named "Rename Sunset" then confirms both the typed name and the save.
            QTest::keyClicks(name, QStringLiteral("Sunset"));
            QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("Save to Library")), Qt::LeftButton);
            QPushButton* rename = nullptr;
            if (!waitFor([&] {
                    rename = panel->findChild<QPushButton*>(QStringLiteral("Rename Sunset"));
                    return rename && rename->isVisible();
                }))
                return nullptr;
            // For the menu, the click is aimed 4 pixels in from the row's left edge at half its
            // height, not at its centre as for a layer.
            if (c.way == WayIn::button)
                QTest::mouseClick(rename, Qt::LeftButton);
            else if (QWidget* row = rename->parentWidget();
                     !chooseFromContextMenu(*row, QPoint(4, row->height() / 2), QStringLiteral("Rename…")))
                return nullptr;
            return shownSheet(QStringLiteral("Rename palette"));
        }
        }
        return nullptr;
    }
};

// The sheet opens with its header and the old name selected in its field,
// which has the keyboard; a name typed replaces the old one, and Return or
// the Rename button gives it to what is renamed.
TEST_P(RenameSheet, OpensWithItsHeaderAndTheOldNameSelectedSoThatTypingReplacesIt)
{
    const RenameCase& c = GetParam();
    DocumentWindow* window = open();
    ASSERT_NE(window, nullptr);
    QDialog* sheet = openSheet(*window);
    ASSERT_NE(sheet, nullptr);
    // Read only after the sheet is open, because the palette is saved on the way there; any
    // earlier the library would give an empty name.
    const std::string old = nameOf(*window, c.renamed);
    ASSERT_FALSE(old.empty());

    // A header is a visible bold label whose text equals the window title. Exactly one is
    // expected, so a missing header and a doubled one both fail.
    std::vector<QLabel*> headers;
    for (QLabel* label : sheet->findChildren<QLabel*>())
        if (label->text() == sheet->windowTitle() && label->isVisible() && label->font().bold())
            headers.push_back(label);
    EXPECT_EQ(headers.size(), 1u);

    QLineEdit* field = nullptr;
    // Focus may arrive after the sheet is shown, so it is polled. The ancestor check keeps out a
    // line edit of the main window that still has the keyboard.
    ASSERT_TRUE(waitUntil([&] {
        field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return field && sheet->isAncestorOf(field);
    }));
    // The palette's library name is its file's base name.
    EXPECT_EQ(field->text().toStdString(), c.renamed == Renamed::palette ? "Sunset" : old);
    EXPECT_EQ(field->selectedText().toStdString(), field->text().toStdString());

    // Typing goes in without clearing the field first, which tests the selection in use: with "A"
    // selected the field ends as "Renamed", but with nothing selected and the cursor at the end it
    // would read "ARenamed".
    QTest::keyClicks(field, QStringLiteral("Renamed"));
    EXPECT_EQ(field->text().toStdString(), "Renamed");
    if (c.accepting == Accepting::returnKey) {
        testing::pressInSheet(*sheet, Qt::Key_Return);
    } else {
        QPushButton* rename = nullptr;
        for (QPushButton* button : sheet->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Rename"))
                rename = button;
        ASSERT_NE(rename, nullptr);
        QTest::mouseClick(rename, Qt::LeftButton);
    }
    ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }));
    // Work queued while the sheet closed is delivered before the name is read, so the check sees
    // the finished rename.
    flushPostedEvents();
    EXPECT_EQ(nameOf(*window, c.renamed), "Renamed");
}

std::vector<RenameCase> renameCases()
{
    struct Way {
        const char* name;
        Renamed renamed;
        WayIn way;
    };
    // Six ways times two ways of accepting make twelve cases, named like
    // "PartFromItsRowsMenu_Return" and "PartFromItsRowsMenu_RenameButton". A new way needs a row
    // here and, for a new kind, a branch in both openSheet and nameOf.
    const Way ways[] = { { "PartFromItsRowsMenu", Renamed::part, WayIn::contextMenu },
        { "MapFromItsRowsMenu", Renamed::map, WayIn::contextMenu },
        { "AssetFromItsButton", Renamed::asset, WayIn::button },
        { "LayerFromItsRowsMenu", Renamed::layer, WayIn::contextMenu },
        { "PaletteFromItsButton", Renamed::palette, WayIn::button },
        { "PaletteFromItsRowsMenu", Renamed::palette, WayIn::contextMenu } };
    std::vector<RenameCase> cases;
    for (const Way& way : ways)
        for (const Accepting accepting : { Accepting::returnKey, Accepting::renameButton })
            cases.push_back({ std::string(way.name) + (accepting == Accepting::returnKey ? "_Return" : "_RenameButton"),
                way.renamed, way.way, accepting });
    return cases;
}

// The last argument names each test after its case instead of its index, so a filter can pick out
// a single one.
INSTANTIATE_TEST_SUITE_P(
    Sheets, RenameSheet, ::testing::ValuesIn(renameCases()), [](const auto& info) { return info.param.name; });

} // namespace
} // namespace pixmoor::rename_sheets
