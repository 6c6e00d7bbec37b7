/*
 * Checks how a user's toolbar arrangement is edited, stored and shown. An arrangement keeps one
 * order of items for all modes, and a mode's bar is that order without what the mode lacks, so
 * positions passed to move, remove and insert count in the given mode's bar. The sheet edits a
 * working copy through its buttons or by drag and drop. Done stores the copy in QSettings and the
 * open bars of that identifier take it over, while Cancel drops it. Settings outlive a test, so
 * the fixtures clear them before and after.
 */
#include "app/controls/EditorViewState.hpp"
#include "app/shell/CustomizeToolbarDialog.hpp"
#include "app/shell/EditorToolbar.hpp"
#include "app/shell/ToolbarArrangement.hpp"
#include "editor/EditorModel.hpp"
#include "app/shell/ShellTestSupport.hpp"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace pixmoor {
namespace {

using pixmoor::testing::identifiers;

// Spelled out here and not taken from the code under test, so that a changed key, which would lose
// the arrangements users have stored, fails a test.
QString itemsKey()
{
    return QStringLiteral("toolbars/editor/items");
}

QString removedKey()
{
    return QStringLiteral("toolbars/editor/removed");
}

// Each test starts and ends with no stored arrangement, so that the other
// toolbar tests see the default bar.
class ToolbarSettings : public ::testing::Test {
protected:
    // Removing a group name takes the keys under it too, so this clears both the items and the
    // removed list.
    void SetUp() override { QSettings().remove(QStringLiteral("toolbars")); }
    void TearDown() override { QSettings().remove(QStringLiteral("toolbars")); }
};

// ---- The arrangement ------------------------------------------------------------

class StandardArrangementTable : public ::testing::TestWithParam<TargetMode::Value> { };

TEST_P(StandardArrangementTable, IsEachModesDefaultBar)
{
    const TargetMode mode = GetParam();
    EXPECT_EQ(identifiers(ToolbarArrangement::standard().items(mode)), identifiers(toolbarItems(mode)));
    // With the default order nothing the mode has is left over. The space is still on offer
    // because it may be added more than once.
    EXPECT_EQ(identifiers(ToolbarArrangement::standard().available(mode)), QStringList { "|" });
}

INSTANTIATE_TEST_SUITE_P(ToolbarArrangement, StandardArrangementTable,
    ::testing::Values(TargetMode::spectrum, TargetMode::nextLayer2, TargetMode::next320, TargetMode::next640,
        TargetMode::timexHiColour, TargetMode::timexHiRes, TargetMode::loRes, TargetMode::loRes16, TargetMode::sprites4,
        TargetMode::sprites8, TargetMode::tiles4),
    [](const auto& info) { return std::string(TargetMode(info.param).rawValue()); });

// Changes made in one mode keep the places of the items it lacks: they come
// back where they were in a mode that has them.
TEST(ToolbarArrangement, ItemsAModeLacksAreSkippedAndComeBack)
{
    ToolbarArrangement arrangement = ToolbarArrangement::standard();
    const TargetMode spectrum = TargetMode::spectrum;
    const TargetMode tiles = TargetMode::tiles4;
    // In spectrum: FLASH to the front, Paste off, a space after Symmetry.
    arrangement.move(spectrum, 13, 0);
    // Positions count spaces and follow the bar as the call before left it: Paste is at 7 on the
    // default bar and stands at 8 now that FLASH is in front.
    arrangement.remove(spectrum, 8);
    arrangement.insert(spectrum, ToolbarItem::spacer, 4);
    const QStringList spectrumBar { "write-flash", "tool-options", "|", "symmetry", "|", "pixel-grid", "cell-grid",
        "frames", "assets", "clear", "|", "write-ink", "write-paper", "write-bright" };
    EXPECT_EQ(identifiers(arrangement.items(spectrum)), spectrumBar);
    EXPECT_EQ(identifiers(arrangement.available(spectrum)), (QStringList { "paste", "|" }));

    // In tiles4 the write switches of spectrum are skipped and Paste stays off.
    const QStringList tilesBar { "tool-options", "|", "symmetry", "|", "pixel-grid", "cell-grid", "frames", "assets",
        "clear", "tile-properties", "preview-flips", "|", "write-pixel", "write-bank" };
    EXPECT_EQ(identifiers(arrangement.items(tiles)), tilesBar);
    // Moving BANK before PIXEL there leaves spectrum's bar as it was.
    arrangement.move(tiles, 13, 12);
    // The same numbers mean other items in each mode: 12 and 13 were PIXEL and BANK here, but are
    // PAPER and BRIGHT in spectrum.
    EXPECT_EQ(identifiers(arrangement.items(tiles)).mid(12), (QStringList { "write-bank", "write-pixel" }));
    EXPECT_EQ(identifiers(arrangement.items(spectrum)), spectrumBar);

    // A mode without write switches leaves out the space before them.
    EXPECT_EQ(identifiers(arrangement.items(TargetMode::sprites8)).back(), QStringLiteral("preview-flips"));
    // The next320 bar has neither the tile items nor the write switches, so Clear ends it and the
    // space that followed is dropped.
    EXPECT_EQ(identifiers(arrangement.items(TargetMode::next320)).back(), QStringLiteral("clear"));

    // Paste added back at the end of the bar.
    arrangement.insert(spectrum, ToolbarItem::paste, 100);
    // Position 100 lies far beyond the 14 items of the bar and counts as the end.
    EXPECT_EQ(identifiers(arrangement.items(spectrum)).back(), QStringLiteral("paste"));
    // An item the mode lacks, or one already on the bar, is not added.
    arrangement.insert(spectrum, ToolbarItem::writePixel, 0);
    arrangement.insert(spectrum, ToolbarItem::clear, 0);
    EXPECT_EQ(identifiers(arrangement.items(spectrum)).front(), QStringLiteral("write-flash"));
}

TEST_F(ToolbarSettings, ArrangementIsStoredUnderTheToolbarAndItemIdentifiers)
{
    ToolbarArrangement arrangement = ToolbarArrangement::standard();
    arrangement.remove(TargetMode::spectrum, 7);
    // Removing Paste at 7 has moved INK from 10 to 9, which is why 9 takes it to the front.
    arrangement.move(TargetMode::spectrum, 9, 0);
    ToolbarArrangement::save(QStringLiteral("editor"), arrangement);
    const QSettings settings;
    // The stored text holds the order for all modes, so an edit made in spectrum also writes the
    // tile items, PIXEL and BANK, which spectrum does not show. The space is written as "space",
    // not as the "|" of the identifier lists in these tests.
    EXPECT_EQ(settings.value(itemsKey()).toString(),
        QStringLiteral("write-ink tool-options space symmetry pixel-grid cell-grid frames assets clear "
                       "tile-properties preview-flips space write-paper write-bright write-flash write-pixel "
                       "write-bank"));
    // The removed items are kept apart, so that loading can tell an item taken off from one the
    // stored text does not know.
    EXPECT_EQ(settings.value(removedKey()).toString(), QStringLiteral("paste"));
    EXPECT_EQ(ToolbarArrangement::load(QStringLiteral("editor")), arrangement);

    // The default is stored as no arrangement at all.
    ToolbarArrangement::save(QStringLiteral("editor"), ToolbarArrangement::standard());
    EXPECT_FALSE(QSettings().contains(itemsKey()));
    EXPECT_FALSE(QSettings().contains(removedKey()));
}

// An arrangement stored without some items (by a program that had fewer)
// shows them where the default order has them, with its spacer.
TEST(ToolbarArrangement, ItemsTheStoredFormLacksTakeTheirDefaultPlaces)
{
    // Paste is named as removed and stays off. The cell grid is named nowhere, so it goes behind
    // the pixel grid, its neighbour in the default order. The write switches and their space go
    // behind Clear in the same way, which puts them ahead of the tool options here.
    const auto arrangement = ToolbarArrangement::fromEntries(
        { "future-item", "clear", "tool-options", "space", "symmetry", "pixel-grid", "frames", "assets" }, { "paste" });
    ASSERT_TRUE(arrangement);
    EXPECT_EQ(identifiers(arrangement->items(TargetMode::spectrum)),
        (QStringList { "clear", "|", "write-ink", "write-paper", "write-bright", "write-flash", "tool-options", "|",
            "symmetry", "pixel-grid", "cell-grid", "frames", "assets" }));
    // An identifier that matches no item is kept among the entries, though the bar above does not
    // show it.
    EXPECT_EQ(arrangement->entries().front(), QStringLiteral("future-item"));
}

// The values are QVariants so that a row can store something other than text. An invalid removed
// value, written as {}, means that key is not stored at all.
struct DamagedCase {
    const char* name;
    QVariant items;
    QVariant removed;
};

// Uses WithParamInterface because TestWithParam would bring in a second Test base beside the one
// of ToolbarSettings.
class DamagedArrangementTable : public ToolbarSettings, public ::testing::WithParamInterface<DamagedCase> { };

TEST_P(DamagedArrangementTable, FallsBackToTheDefault)
{
    {
        QSettings settings;
        settings.setValue(itemsKey(), GetParam().items);
        if (GetParam().removed.isValid())
            settings.setValue(removedKey(), GetParam().removed);
    }
    EXPECT_EQ(ToolbarArrangement::load(QStringLiteral("editor")), ToolbarArrangement::standard());
    // And the bar shows the default.
    EditorModel editor(PixelDocument(TargetMode::spectrum), BrushModeSettings(), false);
    EditorViewState state;
    QToolBar bar;
    EditorToolbar toolbar(&bar, editor, state);
    EXPECT_EQ(identifiers(toolbar.items()), identifiers(toolbarItems(TargetMode::spectrum)));
}

// Each entry is valid by itself and spaces may repeat, so only the number of entries is left for
// load() to refuse.
QString manyEntries()
{
    QStringList entries;
    for (int index = 0; index < 300; ++index)
        entries.push_back(QStringLiteral("space"));
    return entries.join(u' ');
}

// The rows break different rules of the stored form. Both values must be text, identifiers must be
// well formed, an item may stand only once and not in both lists, and the space cannot be removed.
// One broken rule drops the whole arrangement, not just the bad entry.
INSTANTIATE_TEST_SUITE_P(ToolbarArrangement, DamagedArrangementTable,
    ::testing::Values(DamagedCase { "List", QStringList { "paste", "clear" }, {} }, DamagedCase { "Number", 42, {} },
        DamagedCase { "Bytes", QByteArray("\x01\x02paste", 7), {} },
        DamagedCase { "NotAnIdentifier", QStringLiteral("paste Clear!"), {} },
        DamagedCase { "Twice", QStringLiteral("paste clear paste"), {} },
        DamagedCase { "ShownAndRemoved", QStringLiteral("paste clear"), QStringLiteral("clear") },
        DamagedCase { "RemovedSpace", QStringLiteral("paste clear"), QStringLiteral("space") },
        DamagedCase { "RemovedNotText", QStringLiteral("paste clear"), QStringList { "frames", "assets" } },
        DamagedCase { "TooMany", manyEntries(), {} }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The bar and the sheet --------------------------------------------------------

class ToolbarCustomization : public ToolbarSettings {
protected:
    // Called by the tests and not by SetUp, because they differ in mode and one has to store an
    // arrangement before the bar is built.
    void make(TargetMode mode)
    {
        m_editor = std::make_unique<EditorModel>(PixelDocument(mode), BrushModeSettings(), false);
        m_window = std::make_unique<QWidget>();
        m_window->resize(1280, 720);
        // The window owns the bar as its child and deletes it, so the fixture keeps a plain
        // pointer.
        m_bar = new QToolBar(m_window.get());
        m_toolbar = new EditorToolbar(m_bar, *m_editor, m_state);
        m_window->show();
    }

    // Right-clicks the bar beside its last item and chooses "Customize Toolbar…".
    CustomizeToolbarDialog* openFromContextMenu()
    {
        const QPoint free(m_bar->width() - 4, m_bar->height() / 2);
        QContextMenuEvent click(QContextMenuEvent::Mouse, free, m_bar->mapToGlobal(free));
        // sendEvent returns only when the bar has handled the event, so the menu must open without
        // waiting for a choice, or the lines below would not be reached.
        QApplication::sendEvent(m_bar, &click);
        auto* menu = m_bar->findChild<QMenu*>(QStringLiteral("Toolbar menu"));
        if (!menu)
            return nullptr;
        QAction* customize = menu->findChild<QAction*>(QStringLiteral("Customize Toolbar"));
        if (!customize || customize->text() != QStringLiteral("Customize Toolbar…"))
            return nullptr;
        customize->trigger();
        return m_toolbar->customizeDialog();
    }

    static QStringList rows(const QListWidget& list)
    {
        QStringList titles;
        for (int row = 0; row < list.count(); ++row)
            titles.push_back(list.item(row)->text());
        return titles;
    }

    // Gives the first match, or -1 for none, which the tests use to show that an item is gone.
    // Several rows can be titled Space, and then the topmost counts.
    static int rowOf(const QListWidget& list, const QString& title) { return int(rows(list).indexOf(title)); }

    // Drops `row` of `source` onto `target` at the top or bottom half of `targetRow`.
    static void drop(ToolbarItemList& source, int row, ToolbarItemList& target, int targetRow, bool lowerHalf)
    {
        // The rectangle is in viewport coordinates, which is why the events go to viewport() and
        // not to the list itself.
        const QRect rect = target.visualItemRect(target.item(targetRow));
        // Aims one pixel inside the edge: a row with top 40 and height 20 has its bottom at 59,
        // giving 41 for the upper half and 58 for the lower.
        const QPoint at(rect.center().x(), lowerHalf ? rect.bottom() - 1 : rect.top() + 1);
        // The events hold only a pointer to the data, so it has to live until the drop is handled.
        std::unique_ptr<QMimeData> data(source.dragData(row));
        // As a drag arrives: entering, moving over, dropping.
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        // No QDrag runs here, so taking the row out of its source is up to the handling of the
        // drop and cannot wait for a drag to end in the source.
        QDragEnterEvent enter(at, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target.viewport(), &enter);
        QDragMoveEvent move(at, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target.viewport(), &move);
        QDropEvent event(at, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target.viewport(), &event);
    }

    static void click(CustomizeToolbarDialog& dialog, const char* button)
    {
        auto* found = dialog.findChild<QPushButton*>(QString::fromLatin1(button));
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(found, nullptr) << button;
        QTest::mouseClick(found, Qt::LeftButton);
    }

    // Members are destroyed in reverse order, so the window goes, with its bar, while the editor
    // and the view state still exist.
    std::unique_ptr<EditorModel> m_editor;
    EditorViewState m_state;
    std::unique_ptr<QWidget> m_window;
    QToolBar* m_bar = nullptr;
    EditorToolbar* m_toolbar = nullptr;
};

TEST_F(ToolbarCustomization, ContextMenuOpensTheSheetListingItemsWithSymbols)
{
    make(TargetMode::spectrum);
    CustomizeToolbarDialog* dialog = openFromContextMenu();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Customize Toolbar"));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(rows(*dialog->barList()),
        (QStringList { "Tool options", "Space", "Symmetry", "Pixel grid", "Cell grid", "Frames", "Assets", "Paste",
            "Clear", "Space", "Write INK", "Write PAPER", "Write BRIGHT", "Write FLASH" }));
    EXPECT_EQ(rows(*dialog->availableList()), QStringList { "Space" });
    for (QListWidget* list :
        { static_cast<QListWidget*>(dialog->barList()), static_cast<QListWidget*>(dialog->availableList()) })
        for (int row = 0; row < list->count(); ++row)
            EXPECT_FALSE(list->item(row)->icon().isNull()) << list->item(row)->text().toStdString();
    // Opening it again raises the same sheet.
    EXPECT_EQ(m_toolbar->customize(), dialog);
}

TEST_F(ToolbarCustomization, ButtonsRemoveAddAndReorderAndDoneStoresForEveryBar)
{
    make(TargetMode::spectrum);
    // A second window's bar of the same identifier.
    EditorModel otherEditor(PixelDocument(TargetMode::timexHiColour), BrushModeSettings(), false);
    EditorViewState otherState;
    QToolBar otherBar;
    EditorToolbar other(&otherBar, otherEditor, otherState);

    CustomizeToolbarDialog* dialog = openFromContextMenu();
    ASSERT_NE(dialog, nullptr);
    ToolbarItemList& bar = *dialog->barList();
    ToolbarItemList& available = *dialog->availableList();

    // Remove and the move buttons act on the current row, so a row has to be chosen first.
    bar.setCurrentRow(rowOf(bar, QStringLiteral("Paste")));
    click(*dialog, "Remove");
    EXPECT_EQ(rowOf(bar, QStringLiteral("Paste")), -1);
    EXPECT_EQ(rows(available), (QStringList { "Paste", "Space" }));

    bar.setCurrentRow(rowOf(bar, QStringLiteral("Clear")));
    click(*dialog, "Move Up");
    click(*dialog, "Move Up");
    // Without Paste, Clear stood at 7, and two steps up bring it to 5. The second click works only
    // if the selection moves along with the row.
    EXPECT_EQ(rows(bar).mid(4, 4), (QStringList { "Cell grid", "Clear", "Frames", "Assets" }));
    click(*dialog, "Move Down");
    EXPECT_EQ(rows(bar).mid(4, 4), (QStringList { "Cell grid", "Frames", "Clear", "Assets" }));

    // Add puts the chosen item after the chosen row.
    available.setCurrentRow(rowOf(available, QStringLiteral("Paste")));
    bar.setCurrentRow(0);
    click(*dialog, "Add");
    EXPECT_EQ(rows(bar).mid(0, 2), (QStringList { "Tool options", "Paste" }));
    EXPECT_EQ(bar.currentRow(), 1);
    // Nothing reaches the bars before Done.
    EXPECT_EQ(identifiers(m_toolbar->items()), identifiers(toolbarItems(TargetMode::spectrum)));

    click(*dialog, "Done");
    QApplication::processEvents();
    EXPECT_FALSE(m_toolbar->customizeDialog() && m_toolbar->customizeDialog()->isVisible());
    const QStringList expected { "tool-options", "paste", "|", "symmetry", "pixel-grid", "cell-grid", "frames", "clear",
        "assets", "|", "write-ink", "write-paper", "write-bright", "write-flash" };
    EXPECT_EQ(identifiers(m_toolbar->items()), expected);
    // The other bar was not touched and its document has another mode, but it shares the
    // identifier, and timexHiColour shows the same items as spectrum.
    EXPECT_EQ(identifiers(other.items()), expected);
    // The bar's own actions follow, widgets and all.
    QStringList actions;
    for (QAction* action : m_bar->actions())
        actions.push_back(action->objectName().isEmpty() ? QStringLiteral("|") : action->objectName());
    EXPECT_EQ(actions, expected);
    ASSERT_NE(m_toolbar->button(ToolbarItem::paste), nullptr);
    QTest::mouseClick(m_toolbar->button(ToolbarItem::clear), Qt::LeftButton);
    EXPECT_TRUE(m_state.showClear());
}

TEST_F(ToolbarCustomization, DraggingAddsRemovesAndReorders)
{
    make(TargetMode::tiles4);
    CustomizeToolbarDialog* dialog = m_toolbar->customize();
    ASSERT_NE(dialog, nullptr);
    ToolbarItemList& bar = *dialog->barList();
    ToolbarItemList& available = *dialog->availableList();

    // Out of the bar: removed.
    drop(bar, rowOf(bar, QStringLiteral("Frames")), available, 0, false);
    EXPECT_EQ(rowOf(bar, QStringLiteral("Frames")), -1);
    EXPECT_EQ(rows(available), (QStringList { "Frames", "Space" }));

    // Within the bar: BANK onto the upper half of Symmetry goes before it.
    drop(bar, rowOf(bar, QStringLiteral("Write BANK")), bar, rowOf(bar, QStringLiteral("Symmetry")), false);
    EXPECT_EQ(rows(bar).mid(1, 3), (QStringList { "Space", "Write BANK", "Symmetry" }));
    // Onto the lower half of the last row: to the end.
    drop(bar, 0, bar, bar.count() - 1, true);
    EXPECT_EQ(rows(bar).back(), QStringLiteral("Tool options"));

    // Into the bar: a space below the last row, Frames onto the first row.
    drop(available, rowOf(available, QStringLiteral("Space")), bar, bar.count() - 1, true);
    // Frames goes in front of the space that moving the tool options away left at the front, hence
    // "frames" and then "|" in the final list.
    drop(available, rowOf(available, QStringLiteral("Frames")), bar, 0, false);
    // A space at the end separates nothing and is left out.
    EXPECT_EQ(rows(bar).front(), QStringLiteral("Frames"));
    EXPECT_EQ(rows(bar).back(), QStringLiteral("Tool options"));
    EXPECT_EQ(rows(available), QStringList { "Space" });

    click(*dialog, "Done");
    EXPECT_EQ(identifiers(m_toolbar->items()),
        (QStringList { "frames", "|", "write-bank", "symmetry", "pixel-grid", "cell-grid", "assets", "paste", "clear",
            "tile-properties", "preview-flips", "|", "write-pixel", "tool-options" }));
}

TEST_F(ToolbarCustomization, RestoreDefaultsAndCancel)
{
    // Stored before make(), so that the bar is built from it and starts without the tool options.
    ToolbarArrangement changed = ToolbarArrangement::standard();
    changed.remove(TargetMode::spectrum, 0);
    ToolbarArrangement::save(QStringLiteral("editor"), changed);
    make(TargetMode::spectrum);
    EXPECT_EQ(m_toolbar->toolOptions(), nullptr);
    EXPECT_EQ(identifiers(m_toolbar->items()).front(), QStringLiteral("|"));

    // Cancel leaves the stored arrangement and the bar as they were.
    CustomizeToolbarDialog* dialog = m_toolbar->customize();
    click(*dialog, "Restore Defaults");
    EXPECT_EQ(rows(*dialog->barList()).front(), QStringLiteral("Tool options"));
    click(*dialog, "Cancel");
    QApplication::processEvents();
    // Restoring the defaults changed only the sheet's copy, so the stored form still lacks the
    // tool options.
    EXPECT_EQ(ToolbarArrangement::load(QStringLiteral("editor")), changed);
    EXPECT_EQ(m_toolbar->toolOptions(), nullptr);

    dialog = m_toolbar->customize();
    ASSERT_NE(dialog, nullptr);
    click(*dialog, "Restore Defaults");
    // Return confirms, as Done.
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_FALSE(QSettings().contains(itemsKey()));
    EXPECT_EQ(identifiers(m_toolbar->items()), identifiers(toolbarItems(TargetMode::spectrum)));
    EXPECT_NE(m_toolbar->toolOptions(), nullptr);
}

// The bar follows the document's mode with the user's arrangement: what the
// new mode lacks goes, and comes back in its place with the mode.
TEST_F(ToolbarCustomization, ModeChangeKeepsTheArrangement)
{
    make(TargetMode::spectrum);
    CustomizeToolbarDialog* dialog = m_toolbar->customize();
    ToolbarItemList& bar = *dialog->barList();
    bar.setCurrentRow(rowOf(bar, QStringLiteral("Write FLASH")));
    // FLASH is the last row, and three steps take it past BRIGHT, PAPER and INK.
    for (int step = 0; step < 3; ++step)
        click(*dialog, "Move Up");
    bar.setCurrentRow(rowOf(bar, QStringLiteral("Assets")));
    click(*dialog, "Remove");
    click(*dialog, "Done");
    const QStringList spectrumBar { "tool-options", "|", "symmetry", "pixel-grid", "cell-grid", "frames", "paste",
        "clear", "|", "write-flash", "write-ink", "write-paper", "write-bright" };
    EXPECT_EQ(identifiers(m_toolbar->items()), spectrumBar);

    // Only the editor is given the new document; the bar has to follow by itself.
    m_editor->setDocument(PixelDocument(TargetMode::sprites4));
    EXPECT_EQ(identifiers(m_toolbar->items()),
        (QStringList { "tool-options", "|", "symmetry", "pixel-grid", "cell-grid", "frames", "paste", "clear",
            "tile-properties", "preview-flips", "|", "write-pixel", "write-bank" }));
    EXPECT_EQ(m_toolbar->button(ToolbarItem::assets), nullptr);
    EXPECT_NE(m_toolbar->button(ToolbarItem::writeBank), nullptr);

    m_editor->setDocument(PixelDocument(TargetMode::spectrum));
    // FLASH is back before INK, the place it was given in the sheet, and not at the end as in the
    // default order.
    EXPECT_EQ(identifiers(m_toolbar->items()), spectrumBar);
}

} // namespace
} // namespace pixmoor
