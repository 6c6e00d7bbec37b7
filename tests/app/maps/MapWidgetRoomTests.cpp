// What the map editor's widgets show in the room they have: the layers panel
// of a map of as many layers as a project holds, the New Map sheet's pickers
// with long part names, the toolstrip's item commands.

#include "MapViewTestSupport.hpp"

#include "EventCeiling.hpp"
#include "PostedEvents.hpp"
#include "app/SheetPlacement.hpp"
#include "app/look/ElidedText.hpp"
#include "app/maps/LayersPanel.hpp"
#include "app/maps/MapEditorView.hpp"
#include "app/maps/MapToolstrip.hpp"
#include "app/maps/NewMapSheet.hpp"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

namespace pixmoor {
namespace {

using testing::MapWindowFixture;
using testing::patternPart;
using testing::plainMap;

// A shown map editor on the fixture's model.
struct ShownMapView : MapWindowFixture {
    explicit ShownMapView(ProjectMap map, QSize size = QSize(1200, 800))
        : MapWindowFixture(std::move(map))
        , view(model)
    {
        view.resize(size);
        view.show();
        view.refreshNow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view, eventCeilingMs));
        EXPECT_TRUE(flushPostedEvents());
    }
    MapEditorView view;
};

// The layers whose rows the list shows in its viewport, by layer index, with
// what each row shows ("" for a row without its widget).
std::vector<std::pair<int64_t, QString>> rowsInView(const LayersPanel& panel)
{
    std::vector<std::pair<int64_t, QString>> rows;
    QListWidget* list = panel.list();
    const QRect viewport = list->viewport()->rect();
    for (int position = 0; position < list->count(); ++position) {
        QListWidgetItem* item = list->item(position);
        if (!list->visualItemRect(item).intersects(viewport))
            continue;
        const int64_t layer = item->data(Qt::UserRole).toLongLong();
        QWidget* row = list->itemWidget(item);
        const auto* title = row && row->isVisible() ? row->findChild<ElidingLabel*>() : nullptr;
        rows.emplace_back(layer, title && title->isVisible() ? title->shownText() : QString());
    }
    return rows;
}

// Every row in view shows its layer's name, and some do.
::testing::AssertionResult showsItsRows(const LayersPanel& panel, const ProjectMap& map)
{
    const auto rows = rowsInView(panel);
    if (rows.empty())
        return ::testing::AssertionFailure() << "no row in view";
    for (const auto& [layer, shown] : rows)
        if (shown != QString::fromStdString(map.layers[size_t(layer)].name))
            return ::testing::AssertionFailure()
                << "layer " << layer << " shows “" << shown.toStdString() << "”";
    return ::testing::AssertionSuccess();
}

// A right-click on a row near the bottom of a map of as many layers as a
// project holds makes that layer the active one and opens the row's menu:
// the rows in view keep their widgets and names while the menu is open and
// after it closes, without a scroll to bring them back.
TEST(LayersPanelRoom, ARightClickNearTheBottomOfManyLayersKeepsTheRowsShown)
{
    ProjectMap map = plainMap("Level 1", 4, 4);
    const uint64_t most = ProjectFileLimits().layerCount;
    while (map.layers.size() < most)
        map.layers.emplace_back("Layer " + std::to_string(map.layers.size()), MapLayer::Kind::objects, 4, 4);
    ShownMapView fixture(map);
    LayersPanel* panel = fixture.view.layers();
    QListWidget* list = panel->list();
    list->scrollToBottom();
    ASSERT_TRUE(flushPostedEvents());
    ASSERT_TRUE(showsItsRows(*panel, map));
    const int scrolled = list->verticalScrollBar()->value();

    // The second row from the bottom of the view: layer 1, the bottom of the list.
    QListWidgetItem* item = list->item(list->count() - 2);
    ASSERT_TRUE(list->visualItemRect(item).intersects(list->viewport()->rect()));
    const int64_t clicked = item->data(Qt::UserRole).toLongLong();
    QWidget* row = list->itemWidget(item);
    ASSERT_NE(row, nullptr);

    bool menuSeen = false;
    ::testing::AssertionResult whileOpen = ::testing::AssertionFailure() << "the menu never opened";
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        watcher.stop();
        menuSeen = true;
        whileOpen = showsItsRows(*panel, map);
        testing::saveScreenShot(QStringLiteral("layers-right-click-near-bottom"));
        menu->close();
    });
    watcher.start(0);
    QWindow* window = fixture.view.windowHandle();
    const QPoint at = row->mapTo(&fixture.view, row->rect().center());
    QTest::mouseClick(window, Qt::RightButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menuSeen; }, eventCeilingMs));
    EXPECT_TRUE(whileOpen);
    ASSERT_TRUE(flushPostedEvents());
    fixture.view.refreshNow();
    ASSERT_TRUE(flushPostedEvents());

    EXPECT_EQ(fixture.model.activeLayer(), clicked);
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
    EXPECT_TRUE(showsItsRows(*panel, map));
    testing::saveScreenShot(QStringLiteral("layers-after-right-click-near-bottom"));
}

} // namespace
} // namespace pixmoor
