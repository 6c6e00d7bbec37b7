// Every view that shows a name cut to its room gives the whole name in its
// tooltip, as desktop programs do; a name of a megabyte is cut there too.

#include "EventCeiling.hpp"
#include "app/AppTestSupport.hpp"
#include "app/WindowFixture.hpp"
#include "app/look/ElidedText.hpp"
#include "app/maps/LayersPanel.hpp"
#include "app/maps/MapEditorView.hpp"
#include "app/maps/MapToolstrip.hpp"
#include "app/maps/NewMapSheet.hpp"
#include "app/maps/TilePalette.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/ProjectWindow.hpp"
#include "editor/MapEditorModel.hpp"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace pixmoor {
// Named apart: the test sources compile as one.
namespace name_tool_tip_tests {
namespace {

using support::part;
using support::settle;

// A name far wider than any view's room for it, that a tooltip shows whole.
QString longName(const char* start)
{
    // The repeated phrase has 44 characters, so "Tiles" becomes a name of 5 + 4 × 44 = 181
    // characters.
    return QString::fromUtf8(start) + QStringLiteral(" of the rolling hills by the far north coast").repeated(4);
}

// The names differ in their first word, so a tooltip that carries the wrong one of them does not
// contain the name a case looks for.
const QString tilePartName = longName("Tiles");
const QString mapName = longName("Level");
const QString layerName = longName("Heights");
const QString propertyName = longName("Terrain");
const QString choiceName = longName("Rock");
const QString metatileName = longName("Door");
const QString fileName = longName("Castle") + QStringLiteral(".pixmoor");

// The tooltip that a pause of the pointer over `at` in `widget` shows.
QString toolTipAt(QWidget* widget, QPoint at)
{
    QToolTip::hideText();
    QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
    // sendEvent delivers the event before it returns, so the tooltip can be read on the next line
    // without waiting for a real hover. A view that shows none gives an empty string, which fails
    // the caller's check.
    QApplication::sendEvent(widget, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

QString toolTipOf(QWidget* widget)
{
    // A missing view gives a text in place of a crash. It holds none of the long names, so the
    // case fails and prints what was missing.
    return widget ? toolTipAt(widget, widget->rect().center()) : QStringLiteral("(no such view)");
}

// The tooltip of the item of `menu` that `pick` finds, the menu open.
QString toolTipInMenu(QMenu* menu, const std::function<bool(QAction*)>& pick)
{
    if (!menu)
        return QStringLiteral("(no menu)");
    // popup() returns at once, where exec() would block until the menu closed. The wait that
    // follows matters because the item's place is read from the open menu.
    menu->popup(QPoint(0, 0));
    if (!QTest::qWaitFor([&] { return menu->isVisible(); }, eventCeilingMs))
        return QStringLiteral("(the menu does not open)");
    QString shown = QStringLiteral("(no such item)");
    for (QAction* action : menu->actions())
        if (pick(action)) {
            // The event goes to the menu itself, at the middle of the item's rectangle, because
            // actions are not widgets and QMenu finds the item from the position.
            shown = toolTipAt(menu, menu->actionGeometry(action).center());
            break;
        }
    menu->close();
    return shown;
}

// A project whose tile part, map, value layer, tile property, choice and
// metatile all have long names, its map shown.
class NameToolTips : public support::WindowFixture {
public:
    // Builds the project, then the recent file, then the window, and last brings the map and its
    // value layer up. The views the cases look for exist once this has run. A constructor cannot
    // use ASSERT, so a missing map view is left for the test body to report.
    NameToolTips()
    {
        const std::string tiles = tilePartName.toStdString();
        ProjectMap map(mapName.toStdString(), 16, 12, tiles, "B");
        // The layer is tied to its property by name, so the same string goes to the property in
        // the tile data below. Index 1, made active further down, is meant to be this layer.
        map.layers.emplace_back(layerName.toStdString(), MapLayer::Kind::values, map.width, map.height);
        map.layers.back().property = propertyName.toStdString();
        auto project = Project::fromParts(
            { part("A", TargetMode::spectrum), part("B", TargetMode::sprites8), part(tiles, TargetMode::tiles4) },
            { map });
        EXPECT_TRUE(project.has_value());
        // The long-named choice comes first, which gives it the value 0, and "Air" the value 1.
        // The tile data is set before the project is moved into its document.
        project->setTileData({ TileProperty(propertyName.toStdString(), TileProperty::Kind::choice,
                                 { choiceName.toStdString(), "Air" }) },
            { *Metatile::make(metatileName.toStdString(), 1, 1, { *TileEntry::make(1, 0) }) }, 2);
        QFile recent(m_folder.filePath(fileName));
        EXPECT_TRUE(recent.open(QIODevice::WriteOnly));
        // The setting is written before the window is made, so the entry is there whenever the
        // window fills its recent menu. Opening the file for writing has already created it,
        // empty, in the fixture's folder.
        QSettings().setValue(QString::fromLatin1(PixmoorApp::recentKey), QStringList { recent.fileName() });
        window = shownWindow(std::make_unique<ArtworkDocument>(std::move(*project)), QSize(1200, 680));
        settle();
        content().setSidebarShown(true);
        content().select(ProjectItem::map(content().artwork().mapIDs().front()));
        settle();
        if (MapEditorView* view = mapView()) {
            view->editor().setActiveLayer(1);
            // The value of the long-named choice.
            view->editor().setValueToPaint(0);
            view->refreshNow();
        }
        settle();
    }

    // These look the views up anew at each call, as the focused map view changes with the
    // selection and can be null.
    ProjectWindow& content() const { return window->projectWindow(); }
    MapEditorView* mapView() const { return content().focusedMapView(); }
    MapToolstrip* strip() const { return mapView() ? mapView()->toolstrip() : nullptr; }

    DocumentWindow* window = nullptr;
};

// The tooltip is fetched by a function, as the views exist only once a test has built its window.
struct ViewCase {
    const char* name;
    // The tooltip the view shows where it cuts its name.
    std::function<QString(NameToolTips&)> toolTip;
    // The whole name.
    QString whole;
};

class NameToolTip : public ::testing::TestWithParam<ViewCase> { };

TEST_P(NameToolTip, CarriesTheWholeName)
{
    // The window fixture is a local object, not a base of the test class, so the cases can take it
    // by reference and use its public helpers.
    NameToolTips fixture;
    ASSERT_NE(fixture.mapView(), nullptr);
    const QString shown = GetParam().toolTip(fixture);
    // Laid out over lines, and else the name as it is.
    EXPECT_TRUE(QString(shown).remove(QLatin1Char('\n')).contains(GetParam().whole)) << shown.toStdString();
    // A line break proves that the long name was laid out over several lines. The check above
    // takes the breaks out and expects the exact name, so a break must be added between characters
    // and not stand in for a space.
    EXPECT_GT(shown.count(QLatin1Char('\n')), 0) << shown.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Views, NameToolTip,
    ::testing::Values(ViewCase { "sidebarRow",
                          [](NameToolTips& fixture) {
                              QTreeWidget* list = fixture.content().sidebar();
                              const auto found = list->findItems(mapName, Qt::MatchExactly | Qt::MatchRecursive);
                              if (found.isEmpty())
                                  return QStringLiteral("(no row)");
                              // An item view gets its tooltip events on the viewport, and
                              // visualItemRect() is in the viewport's coordinates. The row was
                              // found by its whole text, so the text is cut in the painting alone.
                              return toolTipAt(list->viewport(), list->visualItemRect(found.front()).center());
                          },
                          mapName },
        ViewCase { "mapStatusLine",
            [](NameToolTips& fixture) {
                return toolTipOf(fixture.mapView()->findChild<QWidget*>(QStringLiteral("Map status")));
            },
            tilePartName },
        ViewCase { "layerRow",
            [](NameToolTips& fixture) {
                // The label is recognised by its text(), which has to stay the whole name even
                // while the label paints a shortened one.
                for (ElidingLabel* label : fixture.mapView()->layers()->findChildren<ElidingLabel*>())
                    if (label->text() == layerName)
                        return toolTipOf(label);
                return QStringLiteral("(no row)");
            },
            layerName },
        ViewCase { "metatileButton",
            [](NameToolTips& fixture) {
                return toolTipOf(fixture.mapView()->tilePalette()->findChild<QPushButton*>(
                    QStringLiteral("Metatile ") + metatileName));
            },
            metatileName },
        ViewCase { "propertyPicker",
            [](NameToolTips& fixture) {
                return toolTipOf(fixture.strip()->control<QToolButton>(QStringLiteral("Value layer property")));
            },
            propertyName },
        ViewCase { "propertyMenu",
            [](NameToolTips& fixture) {
                // The item is found by its object name, so the match does not depend on how its
                // visible text is cut.
                return toolTipInMenu(
                    fixture.strip()->control<QToolButton>(QStringLiteral("Value layer property"))->menu(),
                    [](QAction* action) { return action->objectName() == propertyName; });
            },
            propertyName },
        ViewCase { "valuePicker",
            [](NameToolTips& fixture) {
                return toolTipOf(fixture.strip()->control<QToolButton>(QStringLiteral("Value to paint")));
            },
            choiceName },
        ViewCase { "valueMenu",
            [](NameToolTips& fixture) {
                // An action without data also reads as 0, so the text is checked too: it rules out
                // separators and other items with no text.
                return toolTipInMenu(fixture.strip()->control<QToolButton>(QStringLiteral("Value to paint"))->menu(),
                    [](QAction* action) { return action->data().toLongLong() == 0 && !action->text().isEmpty(); });
            },
            choiceName },
        ViewCase { "newMapTilePartPicker",
            [](NameToolTips& fixture) {
                NewMapSheet sheet([&]() -> const Project& { return fixture.content().artwork().project(); },
                    [](ProjectMap) {}, fixture.window);
                sheet.show();
                auto* picker = sheet.findChild<QComboBox*>(QStringLiteral("New map tile part"));
                if (!picker)
                    return QStringLiteral("(no picker)");
                // The lookup goes by the item's data, which holds the whole name, and not by the
                // text the list shows.
                const int item = picker->findData(tilePartName);
                picker->setCurrentIndex(item);
                // The item in the open list, and the closed picker showing it.
                const QString listed = picker->itemData(item, Qt::ToolTipRole).toString();
                const QString closed = toolTipOf(picker);
                sheet.close();
                // Both readings have to agree, line breaks included. If they differ, the text
                // returned lacks the name and the case fails.
                return listed == closed ? closed : QStringLiteral("(the list says otherwise)");
            },
            tilePartName },
        ViewCase { "recentMenu",
            [](NameToolTips& fixture) {
                QMenu* recent = nullptr;
                for (QMenu* menu : fixture.window->menuBar()->findChildren<QMenu*>())
                    if (menu->title() == QStringLiteral("Open Recent"))
                        recent = menu;
                // The item's text may be shortened, so just its start is compared. If no menu had
                // the title, recent is still null and toolTipInMenu says so.
                return toolTipInMenu(recent, [](QAction* action) { return action->text().startsWith("Castle"); });
            },
            fileName }),
    [](const auto& info) { return std::string(info.param.name); });

// A tile part named with a megabyte: the status line's tooltip shows its
// start and end, never the whole megabyte.
TEST(NameToolTipOfAMegabyte, IsCutInItsMiddle)
{
    class Fixture : public support::WindowFixture {
    public:
        DocumentWindow* show(std::unique_ptr<ArtworkDocument> artwork) { return shownWindow(std::move(artwork)); }
    } fixture;
    // The name is 6 + 1,048,576 + 4 = 1,048,586 bytes long, with a start and an end that can be
    // told from the middle.
    const std::string tiles = "Tiles " + std::string(size_t(1) << 20, 'W') + " end";
    auto project = Project::fromParts({ part("B", TargetMode::sprites8), part(tiles, TargetMode::tiles4) },
        { ProjectMap("Level", 16, 12, tiles, "B") });
    ASSERT_TRUE(project.has_value());
    DocumentWindow* window = fixture.show(std::make_unique<ArtworkDocument>(std::move(*project)));
    settle();
    ProjectWindow& content = window->projectWindow();
    content.select(ProjectItem::map(content.artwork().mapIDs().front()));
    settle();
    ASSERT_NE(content.focusedMapView(), nullptr);
    const QString shown = toolTipOf(content.focusedMapView()->findChild<QWidget*>(QStringLiteral("Map status")));
    EXPECT_LT(shown.size(), 10000);
    const QString read = QString(shown).remove(QLatin1Char('\n'));
    EXPECT_TRUE(read.contains(QStringLiteral("Tiles WWW"))) << read.left(80).toStdString();
    // The end of the name must close the tooltip, so cutting the tail off would fail here, as
    // would any text after the name. The character checked next is the ellipsis that marks the
    // cut.
    EXPECT_TRUE(read.endsWith(QStringLiteral("WWW end"))) << read.right(80).toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
}

} // namespace
} // namespace name_tool_tip_tests
} // namespace pixmoor
