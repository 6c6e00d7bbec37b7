// What the map editor's widgets show in the room they have: the layers panel
// of a map of as many layers as a project holds, the New Map sheet's pickers
// with long part names, the toolstrip's item commands.

#include "MapViewTestSupport.hpp"

#include "EventCeiling.hpp"
#include "PostedEvents.hpp"
#include "app/SheetPlacement.hpp"
#include "app/WindowFixture.hpp"
#include "app/controls/SegmentedControl.hpp"
#include "app/look/ElidedText.hpp"
#include "app/look/WindowFitter.hpp"
#include "app/maps/LayersPanel.hpp"
#include "app/maps/MapEditorView.hpp"
#include "app/maps/MapToolstrip.hpp"
#include "app/maps/NewMapSheet.hpp"
#include "app/shell/ActiveEditor.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/EditorPalette.hpp"
#include "app/shell/ProjectWindow.hpp"
#include "app/shell/ShellTestSupport.hpp"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace pixmoor {
namespace {

using testing::MapWindowFixture;
using testing::patternPart;
using testing::plainMap;

// A shown map editor on the fixture's model.
struct ShownMapView : MapWindowFixture {
    explicit ShownMapView(ProjectMap map, QSize size = QSize(1200, 680))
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
            return ::testing::AssertionFailure() << "layer " << layer << " shows “" << shown.toStdString() << "”";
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
        // What the menu's opening asked of the window is done, and the menu drawn.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu, eventCeilingMs));
        EXPECT_TRUE(flushPostedEvents());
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

    // A change that lists the layers again (a layer hidden) keeps the list
    // where it was, its rows shown.
    QWidget* lower = list->itemWidget(list->item(list->count() - 3));
    ASSERT_NE(lower, nullptr);
    auto* eye = lower->findChild<QToolButton*>();
    ASSERT_NE(eye, nullptr);
    QTest::mouseClick(eye, Qt::LeftButton);
    ASSERT_TRUE(flushPostedEvents());
    fixture.view.refreshNow();
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_FALSE(fixture.map().layers[2].visible);
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
    EXPECT_TRUE(showsItsRows(*panel, map));
}

// The tooltip that a pause of the pointer over `widget` shows.
QString pickerToolTip(QWidget* widget)
{
    QToolTip::hideText();
    const QPoint at = widget->rect().center();
    QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// The closed picker shows as much of its chosen name as its room holds,
// ending in "…" where it cuts it, with the whole name in its tooltip then.
::testing::AssertionResult showsInItsRoom(QComboBox* picker, const QString& name)
{
    const QString shown = picker->property("shownText").toString();
    QStyleOptionComboBox option;
    option.initFrom(picker);
    const QRect room
        = picker->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, picker);
    if (picker->fontMetrics().horizontalAdvance(shown) > room.width())
        return ::testing::AssertionFailure() << "“" << shown.toStdString() << "” is wider than its room";
    const QString tip = pickerToolTip(picker);
    if (shown == name)
        return tip.isEmpty()
            ? ::testing::AssertionSuccess()
            : ::testing::AssertionFailure() << "a name shown whole has the tooltip " << tip.toStdString();
    if (!shown.endsWith(QChar(0x2026)) || !name.startsWith(shown.chopped(1)))
        return ::testing::AssertionFailure() << "shows “" << shown.toStdString() << "”";
    if (tip != elided::toolTip(name))
        return ::testing::AssertionFailure() << "cut, with the tooltip “" << tip.toStdString() << "”";
    return ::testing::AssertionSuccess();
}

struct PartName {
    const char* name;
    QString tilePart;
};

class NewMapSheetRoom : public ::testing::TestWithParam<PartName> { };

// The Tiles picker of the New Map sheet shows the chosen part's name in its
// room: whole where it fits, else cut with "…" and whole in its tooltip; the
// open list shows it as a menu does. A narrower sheet cuts it the same way.
TEST_P(NewMapSheetRoom, TheTilesPickerShowsALongNameInItsRoom)
{
    const QString name = GetParam().tilePart;
    Project project = *Project::fromParts({ patternPart("Ground", TargetMode::tiles4, 32, 32),
                                              patternPart(name.toStdString(), TargetMode::tiles4, 32, 32) },
        {});
    QWidget window;
    window.resize(1000, 600);
    window.show();
    auto* sheet = new NewMapSheet([&]() -> const Project& { return project; }, [](ProjectMap) {}, &window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, eventCeilingMs));
    auto* picker = sheet->findChild<QComboBox*>(QStringLiteral("New map tile part"));
    ASSERT_NE(picker, nullptr);
    picker->setCurrentIndex(picker->findData(name));
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_EQ(picker->currentData().toString(), name);
    EXPECT_TRUE(showsInItsRoom(picker, name));
    EXPECT_EQ(picker->itemText(picker->currentIndex()), elided::menuText(name));
    EXPECT_LE(sheet->frameGeometry().width(), sheet->screen()->availableGeometry().width());
    testing::saveScreenShot(QStringLiteral("new-map-tiles-picker-%1").arg(QString::fromLatin1(GetParam().name)));

    sheet->resize(sheet->minimumSizeHint().width(), sheet->height());
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_LT(picker->width(), picker->fontMetrics().horizontalAdvance(name));
    EXPECT_TRUE(showsInItsRoom(picker, name));
    testing::saveScreenShot(QStringLiteral("new-map-tiles-picker-%1-narrow").arg(QString::fromLatin1(GetParam().name)));
    sheet->reject();
}

INSTANTIATE_TEST_SUITE_P(TilePartNames, NewMapSheetRoom,
    ::testing::Values(PartName { "WithinAThirdOfTheScreen", QStringLiteral("Tiles of the rolling hills by the coast") },
        PartName { "WiderThanTheScreen",
            QStringLiteral("Tiles of the rolling hills by the far north coast").repeated(20)
                + QStringLiteral(" end") }),
    [](const auto& info) { return std::string(info.param.name); });

// Every name the map editor shows at the longest the rename field takes
// (32,767 characters): its parts, the map, its layers, an item and its
// property. On a 1280 × 720 screen the editor asks for no more than the
// screen's width, and each name is cut in its room.
TEST(MapViewRoom, NamesAtTheLongestTypedStayInTheirRoom)
{
    constexpr size_t longest = 32767;
    const auto longName = [](const char* start) {
        std::string name = start;
        name.resize(longest, 'W');
        return name;
    };
    ProjectMap map(longName("Map "), 16, 12, longName("Tiles "), longName("Sprites "));
    map.layers.front().name = longName("Ground ");
    map.layers.emplace_back(longName("Things "), MapLayer::Kind::objects, 16, 12);
    MapItem door;
    door.name = longName("Door ");
    door.type = longName("Type ");
    door.properties[longName("Key ")] = longName("Value ");
    map.layers.back().items->push_back(door);
    MapWindowFixture fixture(std::move(map),
        { patternPart(longName("Tiles "), TargetMode::tiles4, 128, 64),
            patternPart(longName("Sprites "), TargetMode::sprites8, 64, 64) });
    MapEditorView view(fixture.model);
    view.resize(1280, 690);
    view.show();
    fixture.model.setActiveLayer(1);
    fixture.model.setSelectedItem(0);
    view.refreshNow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, eventCeilingMs));
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_LT(view.minimumSizeHint().width(), 1280);
    EXPECT_LE(view.width(), 1280);
    // No label asks for the width of its whole text.
    for (const QLabel* label : view.findChildren<QLabel*>())
        EXPECT_LT(label->minimumSizeHint().width(), 1280) << label->text().left(40).toStdString();
    // The layers' rows are as wide as their list shows, each name cut with
    // "…" within it, and the list does not scroll sideways.
    const LayersPanel* panel = view.findChild<LayersPanel*>();
    ASSERT_NE(panel, nullptr);
    QListWidget* list = panel->list();
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    ASSERT_EQ(list->count(), 2);
    for (int position = 0; position < list->count(); ++position) {
        QWidget* row = list->itemWidget(list->item(position));
        ASSERT_NE(row, nullptr);
        EXPECT_LE(row->geometry().right(), list->viewport()->rect().right()) << position;
        const auto* title = row->findChild<ElidingLabel*>();
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(title->shownText().endsWith(QChar(0x2026))) << title->shownText().left(40).toStdString();
        EXPECT_LE(title->mapTo(list->viewport(), QPoint(title->width(), 0)).x(), list->viewport()->width()) << position;
    }
    testing::saveScreenShot(QStringLiteral("map-editor-longest-names"));
}

// The selection's Copy, Cut and Delete among the strip's buttons, found by
// their titles, in that order (none where a title is missing).
std::vector<QPushButton*> selectionCommands(MapToolstrip& strip)
{
    std::vector<QPushButton*> found;
    for (const QString& title : { QStringLiteral("Copy"), QStringLiteral("Cut"), QStringLiteral("Delete") }) {
        const auto buttons = strip.widget()->findChildren<QPushButton*>();
        const auto button = std::ranges::find_if(buttons, [&](QPushButton* b) { return b->text() == title; });
        if (button != buttons.end())
            found.push_back(*button);
    }
    return found;
}

struct StripRoom {
    const char* name;
    // The window's height (a short one scrolls the strip) and the strip's
    // font size in points (0: the application's).
    int height;
    double points;
    // Whether the commands show their titles.
    bool titled;
};

class MapToolstripRoom : public ::testing::TestWithParam<StripRoom> { };

// An objects layer active and an item of it selected, in a 1400-pixel
// window: the toolstrip's item commands show whole, their titles beside
// their symbols where both fit, else their symbols alone, never cut. The
// selection's commands show their titles whole in every such room.
TEST_P(MapToolstripRoom, TheItemCommandsShowWhole)
{
    const StripRoom& room = GetParam();
    ProjectMap map = plainMap("Level 1", 16, 12);
    map.layers.emplace_back("Things", MapLayer::Kind::objects, 16, 12);
    MapItem door;
    door.name = "Door";
    map.layers.back().items->push_back(door);
    ShownMapView fixture(map, QSize(1400, room.height));
    MapToolstrip* strip = fixture.view.toolstrip();
    if (room.points > 0) {
        QFont font = strip->font();
        font.setPointSizeF(room.points);
        strip->setFont(font);
    }
    fixture.model.setActiveLayer(1);
    fixture.model.setSelectedItem(0);
    fixture.view.refreshNow();
    ASSERT_TRUE(flushPostedEvents());
    const QRect viewport = strip->viewport()->rect();
    EXPECT_EQ(strip->verticalScrollBar()->isVisible(), room.height < 600);
    for (const auto& [identifier, title] : { std::pair("Edit item", QStringLiteral("Edit Item…")),
             std::pair("Delete item", QStringLiteral("Delete Item")) }) {
        auto* button = strip->findChild<QPushButton*>(QString::fromLatin1(identifier));
        ASSERT_NE(button, nullptr) << identifier;
        EXPECT_TRUE(button->isVisible()) << identifier;
        EXPECT_TRUE(button->isEnabled()) << identifier;
        EXPECT_EQ(button->toolTip(), title);
        EXPECT_EQ(button->accessibleName(), title);
        EXPECT_FALSE(button->icon().isNull()) << identifier;
        EXPECT_EQ(button->text(), room.titled ? title : QString()) << identifier;
        // The button is as large as what it shows asks, and within the strip.
        EXPECT_GE(button->width(), button->sizeHint().width()) << identifier;
        EXPECT_GE(button->height(), button->sizeHint().height()) << identifier;
        const QRect shown(button->mapTo(strip->viewport(), QPoint()), button->size());
        EXPECT_GE(shown.left(), viewport.left()) << identifier;
        EXPECT_LE(shown.right(), viewport.right()) << identifier;
    }
    testing::saveScreenShot(QStringLiteral("map-toolstrip-%1").arg(QString::fromLatin1(room.name)));

    // The selection's commands keep their titles in any room.
    fixture.model.setTool(MapEditorModel::Tool::select);
    fixture.model.setActiveLayer(0);
    fixture.model.setSelection(MapRegion { 0, 0, 2, 2 });
    fixture.view.refreshNow();
    ASSERT_TRUE(flushPostedEvents());
    const std::vector<QPushButton*> commands = selectionCommands(*strip);
    ASSERT_EQ(commands.size(), 3u);
    for (QPushButton* command : commands) {
        const std::string title = command->text().toStdString();
        EXPECT_TRUE(command->isVisible()) << title;
        EXPECT_GE(command->width(), command->sizeHint().width()) << title;
        const QRect shown(command->mapTo(strip->viewport(), QPoint()), command->size());
        EXPECT_GE(shown.left(), strip->viewport()->rect().left()) << title;
        EXPECT_LE(shown.right(), strip->viewport()->rect().right()) << title;
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, MapToolstripRoom,
    ::testing::Values(StripRoom { "Tall", 680, 0, true }, StripRoom { "Scrolled", 420, 0, true },
        StripRoom { "LargeFont", 680, 14, false }, StripRoom { "LargeFontScrolled", 420, 14, false }),
    [](const auto& info) { return std::string(info.param.name); });

// A document window on a 1280 × 720 screen (its frame's title bar left
// out), in the program's appearance, showing a map of a tile part of 4-bit
// pixels (the bank is offered), a values layer and an objects layer with an
// item.
class MapToolstripInAWindow : public support::WindowFixture, public ::testing::Test {
protected:
    void SetUp() override
    {
        m_palette = QApplication::palette();
        m_style = QApplication::style()->name();
        useEditorAppearance();
    }
    void TearDown() override
    {
        for (DocumentWindow* window : m_app.windows())
            delete window;
        ActiveEditor::shared().setEditor(nullptr);
        if (QStyle* style = QStyleFactory::create(m_style))
            QApplication::setStyle(style);
        QApplication::setPalette(m_palette);
    }

    DocumentWindow* open()
    {
        ProjectMap map = plainMap("Level 1", 40, 24);
        map.layers.emplace_back("Heights", MapLayer::Kind::values, 40, 24);
        map.layers.emplace_back("Things", MapLayer::Kind::objects, 40, 24);
        MapItem door;
        door.name = "Door";
        map.layers.back().items->push_back(door);
        auto artwork = std::make_unique<ArtworkDocument>(*Project::fromParts(
            { patternPart("Tiles", TargetMode::tiles4, 128, 64), patternPart("Sprites", TargetMode::sprites8, 64, 64) },
            { map }));
        DocumentWindow* window = shownWindow(std::move(artwork));
        window->artwork().setCurrentMapID(window->artwork().mapIDs()[0]);
        if (!QTest::qWaitForWindowExposed(window, eventCeilingMs)
            || !waitFor([&] { return window->projectWindow().focusedMapView() != nullptr; }))
            return nullptr;
        // As large as the screen takes it, whatever the screen the test runs on.
        const QSize room
            = WindowFitter::fittedSize(QSize(1280, 720), QRect(0, 0, 1280, 720), WindowFitter::assumedFrame);
        window->resize(room);
        if (!waitFor([&] { return window->size() == room; }))
            return nullptr;
        m_view = window->projectWindow().focusedMapView();
        flushPostedEvents();
        return window;
    }

    MapEditorView* m_view = nullptr;
    QPalette m_palette;
    QString m_style;
};

// The strip's controls the user sees: its buttons, its fields and the
// segments of the width picker.
std::vector<QWidget*> shownControls(MapToolstrip& strip)
{
    std::vector<QWidget*> controls;
    for (QWidget* widget : strip.widget()->findChildren<QWidget*>())
        if ((qobject_cast<QAbstractButton*>(widget) || qobject_cast<QAbstractSpinBox*>(widget))
            && widget->isVisibleTo(&strip))
            controls.push_back(widget);
    return controls;
}

// What a control is called to the user: its accessible name, its text or
// its identifier.
std::string nameOf(const QWidget& control)
{
    if (!control.accessibleName().isEmpty())
        return control.accessibleName().toStdString();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control); button && !button->text().isEmpty())
        return button->text().toStdString();
    return control.objectName().toStdString();
}

// On a 1280 × 720 screen, with each tool chosen and either kind of layer
// active, every control of the toolstrip can be brought into the strip,
// whole, and takes a click at its middle: the click reaches the control
// itself. Where the controls are taller than the strip, it shows its scroll
// bar. A control that shows a symbol alone names itself in its tooltip and
// to assistive technology. Export opens its menu from a click through the
// window.
TEST_F(MapToolstripInAWindow, EveryControlIsReachableWithEachTool)
{
    DocumentWindow* window = open();
    ASSERT_NE(window, nullptr);
    MapEditorModel& model = m_view->editor();
    MapToolstrip* strip = m_view->toolstrip();
    ASSERT_TRUE(strip->isVisible());
    for (const int64_t layer : { int64_t(1), int64_t(2) }) {
        model.setActiveLayer(layer);
        model.setSelectedItem(layer == 2 ? std::optional<int64_t>(0) : std::nullopt);
        for (const MapEditorModel::Tool tool : MapEditorModel::Tool::allCases()) {
            const std::string chosen = std::string(tool.rawValue()) + " on layer " + std::to_string(layer);
            SCOPED_TRACE(chosen);
            // Chosen as the user does, with a click on its button.
            auto* toolButton = strip->control<QToolButton>(QStringLiteral("Map ") + QString::fromUtf8(tool.rawValue()));
            ASSERT_NE(toolButton, nullptr);
            QTest::mouseClick(toolButton, Qt::LeftButton);
            m_view->refreshNow();
            ASSERT_TRUE(flushPostedEvents());
            ASSERT_EQ(model.tool(), tool);
            const QRect viewport = strip->viewport()->rect();
            EXPECT_EQ(strip->verticalScrollBar()->isVisible(), strip->widget()->height() > viewport.height())
                << strip->widget()->height() << " in " << viewport.height();
            const std::vector<QWidget*> controls = shownControls(*strip);
            // The tools, the history and zoom, the screen frame, the widths,
            // the target and the export at least.
            EXPECT_GE(controls.size(), 15u);
            for (QWidget* control : controls) {
                const std::string name = nameOf(*control);
                // Scrolled to, as the user does with the wheel or the bar.
                strip->ensureWidgetVisible(control, 0, 0);
                const QRect shown(control->mapTo(strip->viewport(), QPoint()), control->size());
                EXPECT_TRUE(viewport.contains(shown)) << name << " at " << shown.x() << ", " << shown.y() << ", "
                                                      << shown.width() << " × " << shown.height();
                EXPECT_GE(control->width(), control->minimumSizeHint().width()) << name;
                EXPECT_GE(control->height(), control->minimumSizeHint().height()) << name;
                const QPoint middle = control->mapTo(window, control->rect().center());
                QWidget* hit = window->childAt(middle);
                EXPECT_TRUE(hit == control || control->isAncestorOf(hit)) << name;
                const auto* button = qobject_cast<QAbstractButton*>(control);
                if (button && button->text().isEmpty()) {
                    EXPECT_FALSE(button->toolTip().isEmpty()) << control->objectName().toStdString();
                    EXPECT_FALSE(button->accessibleName().isEmpty()) << control->objectName().toStdString();
                }
            }
        }
    }
    // The selection's commands act as their titles say: Delete clears the
    // cells of a selection on the tiles layer.
    model.setActiveLayer(0);
    ProjectMap tiled = *model.map();
    tiled.setEntry(testing::cellTile(3), 0, 1, 1);
    window->artwork().setMap(tiled, model.id());
    model.setSelection(MapRegion { 0, 0, 4, 4 });
    m_view->refreshNow();
    ASSERT_TRUE(flushPostedEvents());
    const std::vector<QPushButton*> commands = selectionCommands(*strip);
    ASSERT_EQ(commands.size(), 3u);
    QPushButton* remove = commands[2];
    EXPECT_EQ(remove->accessibleName(), QStringLiteral("Delete"));
    ASSERT_TRUE(remove->isEnabled());
    strip->ensureWidgetVisible(remove, 0, 0);
    ASSERT_TRUE(flushPostedEvents());
    testing::saveScreenShot(QStringLiteral("map-toolstrip-1280x720-select"));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, remove->mapTo(window, remove->rect().center()));
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_FALSE(model.map()->entry(0, 1, 1).has_value());

    // Export, at the strip's foot, opens its menu from a click through the window.
    auto* exporter = strip->control<QToolButton>(QStringLiteral("Map export"));
    ASSERT_NE(exporter, nullptr);
    strip->ensureWidgetVisible(exporter, 0, 0);
    ASSERT_TRUE(flushPostedEvents());
    bool opened = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        watcher.stop();
        opened = menu == exporter->menu();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu, eventCeilingMs));
        EXPECT_TRUE(flushPostedEvents());
        testing::saveScreenShot(QStringLiteral("map-toolstrip-1280x720-export"));
        menu->close();
    });
    watcher.start(0);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, exporter->mapTo(window, exporter->rect().center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened; }, eventCeilingMs));
}

// The selection's Copy, Cut and Delete keep their titles in words however
// short the window: where the strip's controls are taller than the strip,
// it shows its scroll bar and scrolls to them, and a click at a command's
// middle reaches it. They carry no identifiers.
TEST_F(MapToolstripInAWindow, TheSelectionCommandsKeepTheirTitlesAtEveryHeight)
{
    DocumentWindow* window = open();
    ASSERT_NE(window, nullptr);
    MapEditorModel& model = m_view->editor();
    MapToolstrip* strip = m_view->toolstrip();
    QTest::mouseClick(strip->control<QToolButton>(QStringLiteral("Map Select")), Qt::LeftButton);
    model.setActiveLayer(0);
    model.setSelection(MapRegion { 0, 0, 4, 4 });
    m_view->refreshNow();
    ASSERT_TRUE(flushPostedEvents());
    const int tallest = window->height();
    const int shortest = std::max(window->minimumSizeHint().height(), 200);
    for (const int height : { tallest, (tallest + shortest) / 2, shortest }) {
        SCOPED_TRACE(height);
        window->resize(window->width(), height);
        ASSERT_TRUE(waitFor([&] { return window->height() == height; }));
        ASSERT_TRUE(flushPostedEvents());
        const QRect viewport = strip->viewport()->rect();
        const bool taller = strip->widget()->height() > viewport.height();
        EXPECT_EQ(strip->verticalScrollBar()->isVisible(), taller);
        if (height == shortest) {
            EXPECT_TRUE(taller) << "the shortest window shows the strip whole";
        }
        const std::vector<QPushButton*> commands = selectionCommands(*strip);
        ASSERT_EQ(commands.size(), 3u);
        int above = -1;
        for (QPushButton* command : commands) {
            const std::string title = command->text().toStdString();
            EXPECT_TRUE(command->isVisible()) << title;
            EXPECT_TRUE(command->isEnabled()) << title;
            EXPECT_TRUE(command->objectName().isEmpty()) << title;
            EXPECT_EQ(command->accessibleName(), command->text());
            EXPECT_GE(command->width(), command->sizeHint().width()) << title;
            // One under another.
            EXPECT_GT(command->y(), above) << title;
            above = command->y() + command->height() - 1;
            strip->ensureWidgetVisible(command, 0, 0);
            const QRect shown(command->mapTo(strip->viewport(), QPoint()), command->size());
            EXPECT_TRUE(viewport.contains(shown)) << title;
            QWidget* hit = window->childAt(command->mapTo(window, command->rect().center()));
            EXPECT_EQ(hit, command) << title;
        }
        if (height == shortest)
            testing::saveScreenShot(QStringLiteral("map-toolstrip-short-select"));
    }
    for (const char* identifier : { "Map Copy", "Map Cut", "Map Delete" })
        EXPECT_EQ(strip->findChild<QWidget*>(QString::fromLatin1(identifier)), nullptr) << identifier;
}

// The colour of a button's face: the mean of a band inside its left edge,
// clear of its title, from near its top to near its bottom (the style may
// shade the face from top to bottom).
QRgb faceColour(QWidget& button)
{
    const QImage picture = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int64_t red = 0;
    int64_t green = 0;
    int64_t blue = 0;
    int64_t count = 0;
    for (int y = 3; y < picture.height() - 3; ++y)
        for (int x = 2; x < 4; ++x) {
            const QRgb pixel = picture.pixel(x, y);
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
            ++count;
        }
    count = std::max<int64_t>(count, 1);
    return qRgb(int(red / count), int(green / count), int(blue / count));
}

// How far apart two colours are: their largest difference in one channel.
int colourDistance(QRgb one, QRgb other)
{
    return std::max({ std::abs(qRed(one) - qRed(other)), std::abs(qGreen(one) - qGreen(other)),
        std::abs(qBlue(one) - qBlue(other)) });
}

// The Grid and Screen toggles show "on" as plainly as the program's other
// checked buttons (a checked segment beside an unchecked one), with their
// titles still light, whether switched by a click or by the model; so does
// the chosen tilemap width.
TEST_F(MapToolstripInAWindow, TogglesShowOnPlainly)
{
    DocumentWindow* window = open();
    ASSERT_NE(window, nullptr);
    MapEditorModel& model = m_view->editor();
    MapToolstrip* strip = m_view->toolstrip();
    model.setActiveLayer(2);
    m_view->refreshNow();
    ASSERT_TRUE(flushPostedEvents());

    SegmentedControl segments(
        QStringLiteral("Style"), { { QStringLiteral("Outline"), {} }, { QStringLiteral("Filled"), {} } });
    segments.setCurrentIndex(0);
    segments.show();
    ASSERT_TRUE(flushPostedEvents());
    const int elsewhere = colourDistance(faceColour(*segments.button(0)), faceColour(*segments.button(1)));
    EXPECT_GT(elsewhere, 60);
    segments.hide();

    struct Toggle {
        const char* identifier;
        std::function<bool()> on;
        std::function<void(bool)> set;
    };
    const std::vector<Toggle> toggles {
        { "Snap items", [&] { return model.snapItems(); }, [&](bool on) { model.setSnapItems(on); } },
        { "Map screen frame", [&] { return model.showScreenFrame(); }, [&](bool on) { model.setShowScreenFrame(on); } },
    };
    for (const auto& [identifier, on, set] : toggles) {
        SCOPED_TRACE(identifier);
        auto* toggle = strip->control<QToolButton>(QString::fromLatin1(identifier));
        ASSERT_NE(toggle, nullptr);
        strip->ensureWidgetVisible(toggle, 0, 0);
        set(false);
        m_view->refreshNow();
        ASSERT_TRUE(flushPostedEvents());
        ASSERT_FALSE(toggle->isChecked());
        const QRgb off = faceColour(*toggle);
        QTest::mouseClick(toggle, Qt::LeftButton);
        ASSERT_TRUE(flushPostedEvents());
        EXPECT_TRUE(on());
        ASSERT_TRUE(toggle->isChecked());
        // Away from the pointer, which would light it as hovered.
        QTest::mouseMove(window, QPoint(1, 1));
        ASSERT_TRUE(flushPostedEvents());
        const QRgb clicked = faceColour(*toggle);
        EXPECT_GE(colourDistance(clicked, off), elsewhere)
            << std::hex << "on " << clicked << ", off " << off;
        EXPECT_GT(testing::lightestPixel(*toggle), 200);
        set(false);
        m_view->refreshNow();
        ASSERT_TRUE(flushPostedEvents());
        EXPECT_FALSE(toggle->isChecked());
        EXPECT_EQ(faceColour(*toggle), off);
        set(true);
        m_view->refreshNow();
        ASSERT_TRUE(flushPostedEvents());
        EXPECT_EQ(faceColour(*toggle), clicked);
    }
    // So does the tilemap width's chosen segment beside the other.
    auto* width = strip->findChild<QWidget*>(QStringLiteral("Map tilemap width"));
    ASSERT_NE(width, nullptr);
    const auto widths = width->findChildren<QToolButton*>();
    ASSERT_EQ(widths.size(), 2);
    for (QToolButton* chosen : widths) {
        QTest::mouseClick(chosen, Qt::LeftButton);
        m_view->refreshNow();
        QTest::mouseMove(window, QPoint(1, 1));
        ASSERT_TRUE(flushPostedEvents());
        EXPECT_EQ(model.tilemapColumns(), chosen->text().toLongLong());
        QToolButton* other = widths[chosen == widths[0] ? 1 : 0];
        EXPECT_GE(colourDistance(faceColour(*chosen), faceColour(*other)), elsewhere) << chosen->text().toStdString();
    }

    // Both on, with the Select tool, for a look at the strip.
    QTest::mouseClick(strip->control<QToolButton>(QStringLiteral("Map Select")), Qt::LeftButton);
    m_view->refreshNow();
    ASSERT_TRUE(flushPostedEvents());
    testing::saveScreenShot(QStringLiteral("map-toolstrip-1280x720-toggles"));
}

} // namespace
} // namespace pixmoor
