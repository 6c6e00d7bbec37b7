#include "MapViewTestSupport.hpp"

#include "EventCeiling.hpp"
#include "app/SheetPlacement.hpp"
#include "app/maps/ItemTiles.hpp"
#include "app/maps/MapCanvas.hpp"
#include "app/panels/BackgroundRunner.hpp"
#include "maps/ShownItems.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <system_error>

namespace pixmoor {
namespace {

using testing::MapWindowFixture;
using testing::patternPart;
using testing::plainMap;
using Kind = MapLayer::Kind;

// Parts whose patterns differ pixel by pixel, with the value 0 transparent:
// items drawn over each other show through each other.
std::vector<ProjectPart> patternedParts()
{
    std::vector<ProjectPart> parts
        = { patternPart("Tiles", TargetMode::tiles4, 128, 64), patternPart("Sprites", TargetMode::sprites8, 64, 64) };
    for (ProjectPart& part : parts) {
        PixelDocument& document = part.document;
        uint8_t* pixels = document.frame().pixels.mutableData();
        const int64_t count = document.format.width * document.format.height;
        for (int64_t i = 0; i < count; ++i)
            pixels[i] = uint8_t((i * 7 + i / document.format.width * 3) % 16);
        document.transparentValue = 0;
    }
    return parts;
}

// A 40 × 24 map of a tiles layer, an objects layer (index 1) and a sprites
// layer (index 2).
ProjectMap itemMap()
{
    ProjectMap map = plainMap();
    map.layers.emplace_back("Objects", Kind::objects, map.width, map.height);
    map.layers.emplace_back("Sprites", Kind::sprites, map.width, map.height);
    return map;
}

MapItem at(int64_t x, int64_t y, int64_t graphic)
{
    return MapItem { "", "", graphic, x, y, {} };
}

struct DrawingCase {
    const char* name;
    // Fills the map's items layers.
    std::function<void(ProjectMap&)> items;
    int64_t activeLayer;
    std::optional<int64_t> selected;
    // The most items a picture of the whole map draws of a layer at a whole
    // scale: stacks draw few. (At other scales, which no zoom step gives, an
    // item is taken to reach further, and stacks keep every item.)
    size_t mostDrawn;
};

void stack(MapItemList& items, size_t count, std::function<MapItem(size_t)> item)
{
    for (size_t i = 0; i < count; ++i)
        items.push_back(item(i));
}

const DrawingCase drawingCases[] = {
    { "OneLookOnOneCell",
        [](ProjectMap& map) { stack(*map.layers[1].items, 3000, [](size_t) { return at(8, 8, 5); }); }, 1, std::nullopt,
        ShownItems::hidingBlends },
    { "OneCellWithTheSelectedItemAmidTheStack",
        [](ProjectMap& map) { stack(*map.layers[1].items, 3000, [](size_t) { return at(8, 8, 5); }); }, 1, 1500,
        ShownItems::hidingBlends + 1 },
    { "OneCellOnALayerDrawnAtHalfOpacity",
        [](ProjectMap& map) { stack(*map.layers[1].items, 3000, [](size_t) { return at(8, 8, 5); }); }, 0, std::nullopt,
        ShownItems::hidingBlends },
    { "ThreeLooksTakingTurnsOnOneCell",
        [](ProjectMap& map) { stack(*map.layers[1].items, 4000, [](size_t i) { return at(3, 5, int64_t(i % 3)); }); },
        1, std::nullopt, ShownItems::hidingBlends },
    { "ThreePlacesOverlappingPartlyInTurn",
        [](ProjectMap& map) {
            stack(*map.layers[1].items, 4000, [](size_t i) {
                const int64_t place = int64_t(i % 3);
                return at(8 + 3 * place, 8 + 5 * place, place + 1);
            });
        },
        1, std::nullopt, 3 * ShownItems::hidingBlends },
    { "LooksInNoOrderOnOneCell",
        [](ProjectMap& map) {
            std::mt19937 random(3);
            stack(*map.layers[1].items, 3000, [&](size_t) { return at(8, 8, int64_t(random() % 128)); });
        },
        1, std::nullopt, ShownItems::hidingBlends },
    { "LooksInNoOrderAndGreySquaresOnOneCell",
        [](ProjectMap& map) {
            std::mt19937 random(5);
            stack(*map.layers[1].items, 3000, [&](size_t) { return at(8, 8, int64_t(random() % 140)); });
        },
        1, std::nullopt, ShownItems::hidingBlends },
    { "LooksInNoOrderOnOneCellWithTheSelectedItem",
        [](ProjectMap& map) {
            std::mt19937 random(9);
            stack(*map.layers[1].items, 5000, [&](size_t) { return at(8, 8, int64_t(random() % 128)); });
        },
        1, 2500, ShownItems::hidingBlends + 1 },
    { "SpreadOverTheMap",
        [](ProjectMap& map) {
            stack(*map.layers[1].items, 900, [](size_t i) { return at(int64_t(i % 40) * 8, int64_t(i / 40) * 8, 7); });
        },
        1, 20, 900 },
    { "OverlappingWithoutRepeats",
        [](ProjectMap& map) {
            std::mt19937 random(7);
            stack(*map.layers[1].items, 600,
                [&](size_t) { return at(int64_t(random() % 60), int64_t(random() % 40), int64_t(random() % 130)); });
        },
        1, 300, 600 },
    { "SpritesAndGraphicsWithoutPatterns",
        [](ProjectMap& map) {
            // Graphics 16 and up have no pattern: every one is the same grey square.
            stack(*map.layers[2].items, 3000, [](size_t i) { return at(20, 4, i % 2 ? 3 : 16 + int64_t(i)); });
            stack(*map.layers[1].items, 3000, [](size_t i) { return at(16 + int64_t(i % 2) * 4, 8, 1); });
        },
        2, 2999, 2 * ShownItems::hidingBlends },
};

void PrintTo(const DrawingCase& row, std::ostream* out)
{
    *out << row.name;
}

class ItemDrawing : public ::testing::TestWithParam<std::tuple<DrawingCase, double>> { };

// The largest difference of a channel between two pictures of one size.
int largestDifference(const QImage& first, const QImage& second)
{
    const QImage a = first.convertToFormat(QImage::Format_ARGB32);
    const QImage b = second.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({ largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) });
        }
    return largest;
}

// What a canvas as large as the map shows once its work is done, its items
// all drawn as it paints or from the pictures made in the background.
QImage canvasPicture(MapWindowFixture& fixture, bool pictures)
{
    const ProjectMap shown = fixture.map();
    const double scale = fixture.model.scale();
    auto runner = std::make_shared<ManualRunner>();
    MapCanvas canvas(fixture.model, nullptr, runner);
    canvas.setItemsDrawnAtOnce(pictures ? 0 : std::numeric_limits<size_t>::max());
    canvas.resize(int(std::ceil(double(shown.width * 8) * scale)) + 2 * MapCanvas::inset + 4,
        int(std::ceil(double(shown.height * 8) * scale)) + 2 * MapCanvas::inset + 4);
    canvas.show();
    canvas.surface()->grab();
    runner->finishAll();
    return canvas.surface()->grab().toImage();
}

// The items of every layer over a picture of noise, each layer's items all
// drawn or only those a picture of the whole map needs: the same picture,
// pixel for pixel. What the canvas shows of them from its pictures made in
// the background differs from what it shows drawing every item as it
// paints by a level at most, where items blend: the pictures gather a
// layer's blends and are laid over the map once.
TEST_P(ItemDrawing, DrawsWhatEveryItemDraws)
{
    const auto& [row, scale] = GetParam();
    ProjectMap map = itemMap();
    row.items(map);
    MapWindowFixture fixture(map, patternedParts());
    fixture.model.setScale(scale);
    fixture.model.setActiveLayer(row.activeLayer);
    fixture.model.setSelectedItem(row.selected);
    ASSERT_EQ(fixture.model.scale(), scale);
    const ProjectMap shown = fixture.map();

    const QSize size(
        int(std::ceil(double(shown.width * 8) * scale)), int(std::ceil(double(shown.height * 8) * scale)));
    QImage ground(size, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 random(11);
    for (int y = 0; y < ground.height(); ++y)
        for (int x = 0; x < ground.width(); ++x)
            ground.setPixel(x, y, 0xFF000000u | (random() & 0xFFFFFFu));
    const QRectF exposed(0, 0, size.width(), size.height());

    QImage every = ground;
    QImage kept = ground;
    QPainter everyPainter(&every);
    QPainter keptPainter(&kept);
    for (size_t layer = 1; layer < shown.layers.size(); ++layer) {
        const MapItemList& items = *shown.layers[layer].items;
        const int64_t patterns = layer == 1 ? 16 * 8 : 4 * 4;
        // Only the active layer shows the selection, and it is drawn at full
        // opacity: its patterns hide what they cover.
        const bool active = int64_t(layer) == row.activeLayer;
        std::optional<size_t> selected;
        if (active && row.selected)
            selected = size_t(*row.selected);
        std::vector<uint32_t> candidates(items.size());
        std::iota(candidates.begin(), candidates.end(), uint32_t(0));
        const std::vector<uint32_t> drawn = ShownItems::shown(items, candidates,
            ShownItems::Area { 0, 0, shown.width * 8, shown.height * 8 },
            ShownItems::Look { fixture.model.itemHitSize(int64_t(layer)), scale, active, patterns, selected });
        if (scale == std::floor(scale)) {
            EXPECT_LE(drawn.size(), row.mostDrawn) << "layer " << layer;
        }
        MapCanvas::drawItems(everyPainter, fixture.model, shown, layer, items, exposed);
        MapCanvas::drawItems(keptPainter, fixture.model, shown, layer, items, exposed, &drawn);
    }
    everyPainter.end();
    keptPainter.end();
    ASSERT_NE(every, ground);
    for (int y = 0; y < every.height(); ++y)
        for (int x = 0; x < every.width(); ++x)
            ASSERT_EQ(every.pixel(x, y), kept.pixel(x, y)) << "at " << x << ", " << y;

    const QImage direct = canvasPicture(fixture, false);
    const QImage pictured = canvasPicture(fixture, true);
    EXPECT_LE(largestDifference(direct, pictured), 1);
}

INSTANTIATE_TEST_SUITE_P(Maps, ItemDrawing,
    ::testing::Combine(::testing::ValuesIn(drawingCases), ::testing::Values(1.0, 2.0, 3.0, 0.5, 1.5)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "AtScale"
            + std::to_string(int(std::get<1>(info.param) * 10));
    });

// What a canvas of 500 × 400 on `map` shows at once, its items layer active
// at 4×.
QImage shownAtOnce(const ProjectMap& map)
{
    MapWindowFixture fixture(map, patternedParts());
    fixture.model.setActiveLayer(1);
    fixture.model.setScale(4);
    MapCanvas canvas(fixture.model);
    canvas.resize(500, 400);
    canvas.show();
    return canvas.surface()->grab().toImage();
}

// The pictures of a large layer after an edit of its items find the items
// by place from the grid of the list before the edit, for every kind of
// edit, and show what pictures made afresh show.
TEST(ItemTiles, AnEditFollowsTheGridOfTheListBefore)
{
    QObject receiver;
    auto runner = std::make_shared<ManualRunner>();
    ItemTiles tiles(&receiver, [] {}, runner);
    MapItemList items;
    for (int i = 0; i < 5000; ++i)
        items.push_back(at(int64_t(i * 37 % 500), int64_t(i * 91 % 380), 3));
    const QRectF shown(0, 0, 512, 400);
    const auto pictureOf = [&](ItemTiles& painted, const MapItemList& list) {
        // The second paint shows the pictures the first asked for.
        QImage image(512, 400, QImage::Format_ARGB32_Premultiplied);
        for (int round = 0; round < 2; ++round) {
            image.fill(Qt::black);
            QPainter painter(&image);
            painted.paint(painter, shown, { ItemTiles::Layer { list, ItemLayerLook { 1, 8, true, std::nullopt }, {} } },
                512, 400);
            painter.end();
            runner->finishAll();
        }
        return image;
    };
    pictureOf(tiles, items);
    EXPECT_EQ(tiles.gridsGathered(), 1u);
    const std::vector<std::function<void(MapItemList&)>> edits {
        [](MapItemList& list) { list.erase(2500); },
        [](MapItemList& list) { list.push_back(at(100, 100, 3)); },
        [](MapItemList& list) { list.set(10, at(200, 10, 3)); },
        [](MapItemList& list) { list.insert(0, at(5, 5, 3)); },
    };
    for (const auto& edit : edits) {
        edit(items);
        const QImage followed = pictureOf(tiles, items);
        ItemTiles fresh(&receiver, [] {}, runner);
        EXPECT_EQ(followed, pictureOf(fresh, items));
        EXPECT_EQ(fresh.gridsGathered(), 1u);
    }
    EXPECT_EQ(tiles.gridsGathered(), 1u);
}

// Refuses its first runs as the system does when no thread can start; runs
// the rest by hand.
class RefusingRunner final : public BackgroundRunner {
public:
    void run(QObject* receiver, Work work, std::stop_token stop, Failure failed) override
    {
        tries.push_back(clock.elapsed());
        if (refusals > 0) {
            --refusals;
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        started.run(receiver, std::move(work), stop, std::move(failed));
    }
    int refusals = 2;
    ManualRunner started;
    // When each run was asked for, in milliseconds from the runner's making.
    std::vector<qint64> tries;
    QElapsedTimer clock = [] {
        QElapsedTimer made;
        made.start();
        return made;
    }();
};

// A canvas shown over 5,000 items in a row whose pictures' threads the
// runner refuses `refusals` times (twice unless told).
struct RefusedCanvas {
    explicit RefusedCanvas(int refusals = 2)
        : fixture(
              [] {
                  ProjectMap map = itemMap();
                  stack(*map.layers[1].items, 5000, [](size_t i) { return at(8 + int64_t(i % 7), 8, 3); });
                  return map;
              }(),
              patternedParts())
    {
        fixture.model.setActiveLayer(1);
        fixture.model.setScale(4);
        runner->refusals = refusals;
        canvas = std::make_unique<MapCanvas>(fixture.model, nullptr, runner);
        canvas->setItemsDrawnAtOnce(0);
        canvas->resize(500, 400);
        canvas->show();
    }

    MapWindowFixture fixture;
    std::shared_ptr<RefusingRunner> runner = std::make_shared<RefusingRunner>();
    std::unique_ptr<MapCanvas> canvas;
};

// A picture of a large layer whose thread the system refuses: the canvas
// paints the rest and says why the items are missing, with nothing thrown at
// the window (which would take it for memory running out); a second later it
// tries again, and the items show once a thread starts.
TEST(MapCanvas, SaysSoWhenNoThreadStartsForItsPictures)
{
    RefusedCanvas shown;
    MapWindowFixture& fixture = shown.fixture;
    const std::shared_ptr<RefusingRunner>& runner = shown.runner;
    MapCanvas& canvas = *shown.canvas;
    QImage refused;
    EXPECT_NO_THROW(refused = canvas.surface()->grab().toImage());
    EXPECT_TRUE(canvas.itemsNotice()->isVisible());
    EXPECT_TRUE(canvas.itemsNotice()->toolTip().startsWith("Items not shown: the system refused a new thread"));
    EXPECT_LE(canvas.itemsNotice()->width(), canvas.viewport()->width());
    ProjectMap bare = fixture.map();
    bare.layers[1].items->clear();
    EXPECT_EQ(refused, shownAtOnce(bare));
    if (!qEnvironmentVariableIsEmpty("PIXMOOR_SHOT_FOLDER")) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&canvas, eventCeilingMs));
        QCoreApplication::processEvents();
        testing::saveScreenShot(QStringLiteral("items-not-shown-without-a-thread"));
    }

    // Refused once more, then started: each refusal tries again later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return runner->started.pending() > 0; }, eventCeilingMs));
    EXPECT_EQ(runner->refusals, 0);
    // The paint that started it drew what shows; the whole surface is asked for too.
    runner->started.finishAll();
    canvas.surface()->grab();
    runner->started.finishAll();
    const QImage drawn = canvas.surface()->grab().toImage();
    EXPECT_FALSE(canvas.itemsNotice()->isVisible());
    MapCanvas every(fixture.model);
    every.setItemsDrawnAtOnce(std::numeric_limits<size_t>::max());
    every.resize(500, 400);
    every.show();
    // Laid out as the first was while it waited (its scroll bars shown).
    QCoreApplication::processEvents();
    EXPECT_NE(drawn, refused);
    EXPECT_LE(largestDifference(drawn, every.surface()->grab().toImage()), 3);
}

// Paint after paint refused a thread (a window dragged over the canvas, say)
// leave one try pending, not one each: the tries that follow come a second
// apart, however many paints were refused before them. The notice still
// goes once a thread starts.
TEST(MapCanvas, PaintsRefusedAThreadLeaveOneTryPending)
{
    RefusedCanvas shown(std::numeric_limits<int>::max());
    const std::shared_ptr<RefusingRunner>& runner = shown.runner;
    MapCanvas& canvas = *shown.canvas;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas, eventCeilingMs));
    // Fifty paints, each a few milliseconds after the last, each refused.
    constexpr size_t paints = 50;
    const size_t before = runner->tries.size();
    for (size_t paint = 0; paint < paints; ++paint) {
        canvas.surface()->repaint();
        QTest::qWait(5);
    }
    ASSERT_GE(runner->tries.size(), before + paints);
    EXPECT_TRUE(canvas.itemsNotice()->isVisible());

    // The tries after them: each a second after the one before (the
    // timer's own leeway allowed), never a burst.
    const size_t burst = runner->tries.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runner->tries.size() >= burst + 3; }, eventCeilingMs));
    for (size_t next = burst + 1; next < burst + 3; ++next)
        EXPECT_GE(runner->tries[next] - runner->tries[next - 1], 900) << "try " << next;

    // A thread starts at the next try: the items show and the notice goes.
    runner->refusals = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return runner->started.pending() > 0; }, eventCeilingMs));
    runner->started.finishAll();
    canvas.surface()->grab();
    runner->started.finishAll();
    EXPECT_FALSE(canvas.itemsNotice()->isVisible());
}

// The canvas on a map of many items stacked on one cell: their picture is
// drawn on the runner, not as the canvas paints; until then the layer shows
// nothing, and then what drawing every item shows.
TEST(MapCanvas, WorksOutALargeLayersItemsInTheBackground)
{
    ProjectMap map = itemMap();
    stack(*map.layers[1].items, 100000, [](size_t i) { return at(8, 8, int64_t(i % 2)); });
    MapWindowFixture fixture(map, patternedParts());
    fixture.model.setActiveLayer(1);
    fixture.model.setScale(4);
    auto runner = std::make_shared<ManualRunner>();
    MapCanvas canvas(fixture.model, nullptr, runner);
    canvas.resize(500, 400);
    canvas.show();
    const QImage waiting = canvas.surface()->grab().toImage();
    ASSERT_EQ(runner->pending(), 1u);

    ProjectMap bare = fixture.map();
    bare.layers[1].items->clear();
    EXPECT_EQ(waiting, shownAtOnce(bare));

    ASSERT_TRUE(runner->finish());
    const QImage drawn = canvas.surface()->grab().toImage();
    EXPECT_NE(drawn, waiting);
    // What drawing every item as the canvas paints shows.
    {
        MapCanvas every(fixture.model);
        every.setItemsDrawnAtOnce(std::numeric_limits<size_t>::max());
        every.resize(500, 400);
        every.show();
        EXPECT_EQ(drawn, every.surface()->grab().toImage());
    }

    // A new selection is drawn again; the last picture shows meanwhile.
    fixture.model.setSelectedItem(50000);
    canvas.refresh();
    EXPECT_EQ(canvas.surface()->grab().toImage(), drawn);
    ASSERT_EQ(runner->pending(), 1u);
    ASSERT_TRUE(runner->finish());
    const QImage selectedShown = canvas.surface()->grab().toImage();
    EXPECT_NE(selectedShown, drawn);

    // So is an edit, and one edit more before the first is drawn stops the
    // first: only the last picture arrives.
    ProjectMap edited = fixture.map();
    edited.layers[1].items->push_back(at(40, 8, 3));
    fixture.setMap(edited);
    canvas.refresh();
    EXPECT_EQ(canvas.surface()->grab().toImage(), selectedShown);
    edited.layers[1].items->push_back(at(80, 8, 4));
    fixture.setMap(edited);
    canvas.refresh();
    EXPECT_EQ(canvas.surface()->grab().toImage(), selectedShown);
    ASSERT_EQ(runner->pending(), 2u);
    EXPECT_TRUE(runner->stopRequested(0));
    EXPECT_FALSE(runner->stopRequested(1));
    runner->finishAll();
    const QImage editedShown = canvas.surface()->grab().toImage();
    const QRect added(MapCanvas::inset + 40 * 4, MapCanvas::inset + 8 * 4, 2 * 40 * 4, 8 * 4);
    EXPECT_NE(editedShown.copy(added), selectedShown.copy(added));
    EXPECT_EQ(runner->pending(), 0u);

    canvas.raise();
    if (QTest::qWaitForWindowExposed(&canvas, eventCeilingMs)) {
        QCoreApplication::processEvents();
        testing::saveScreenShot(QStringLiteral("map-canvas-stacked-items"));
    }
}

// Where the canvas surface's picture shows red (a breach's outline), inside
// the map's rectangle or outside it.
struct RedPixels {
    int inside = 0;
    int outside = 0;
    QPoint firstOutside;
};

RedPixels redPixels(const QImage& picture, const QRect& map)
{
    RedPixels found;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            if (qRed(pixel) < 200 || qGreen(pixel) > 60 || qBlue(pixel) > 60)
                continue;
            if (map.contains(x, y))
                ++found.inside;
            else if (found.outside++ == 0)
                found.firstOutside = QPoint(x, y);
        }
    return found;
}

// Sprites whose patterns are past those that fit in 16 KB, placed across
// the map's top-left and bottom-right corners, and a tile past the Next
// tilemap's 256 in the map's top-left cell: each is outlined in red, and
// the outlines are cut at the map's edges as the items are, nothing red on
// the ground around the map.
TEST(MapCanvas, BreachOutlinesAreCutAtTheMapsEdges)
{
    ProjectMap map = itemMap();
    // 64 8-bit patterns fit in 16 KB: patterns 64 and up breach.
    map.layers[2].items->push_back(at(-6, -6, 64));
    map.layers[2].items->push_back(at(map.width * 8 - 5, map.height * 8 - 3, 70));
    map.target = MapTarget::tilemap;
    map.setEntry(testing::cellTile(300), 0, 0, 0);
    MapWindowFixture fixture(map, patternedParts());
    fixture.model.setScale(2);
    fixture.model.setActiveLayer(2);
    const std::vector<MapBreach> breaches = fixture.model.breaches();
    size_t items = 0;
    size_t cells = 0;
    for (const MapBreach& breach : breaches) {
        items += breach.items.size();
        cells += breach.cells.size();
    }
    ASSERT_EQ(items, 2u);
    ASSERT_GE(cells, 1u);

    const QRect mapRect(MapCanvas::inset, MapCanvas::inset, int(map.width * 8 * 2), int(map.height * 8 * 2));
    MapCanvas canvas(fixture.model);
    canvas.resize(mapRect.width() + 2 * MapCanvas::inset + 4, mapRect.height() + 2 * MapCanvas::inset + 4);
    canvas.show();
    const RedPixels unmarked = redPixels(canvas.surface()->grab().toImage(), mapRect);
    EXPECT_EQ(unmarked.inside + unmarked.outside, 0);

    canvas.setBreaches(breaches);
    const QImage marked = canvas.surface()->grab().toImage();
    const RedPixels red = redPixels(marked, mapRect);
    EXPECT_EQ(red.outside, 0) << "first at " << red.firstOutside.x() << ", " << red.firstOutside.y();
    // Each outline shows inside: at the two corners, where the top-left
    // cell's is too.
    for (const QRect& corner :
        { QRect(mapRect.topLeft(), QSize(24, 24)), QRect(mapRect.bottomRight() - QPoint(23, 23), QSize(24, 24)) })
        EXPECT_GT(redPixels(marked.copy(corner), QRect(0, 0, 24, 24)).inside, 0) << corner.x() << ", " << corner.y();
}

} // namespace
} // namespace pixmoor

namespace pixmoor {
namespace {

// Maps of many items, as users make them and past them.
enum class Crowd { spread, scattered, stacked };

struct CrowdCase {
    const char* name;
    Crowd crowd;
    double scale;
};

void PrintTo(const CrowdCase& row, std::ostream* out)
{
    *out << row.name;
}

// A 16 × 12 map whose 1 Mi items stand some 85 times at every one of its
// 128 × 96 pixels, the places taken in turn so that no two items in a row
// are alike; 50,000 items at random places of a 64 × 48 map; 1 Mi items on
// one cell of a 256 × 256 map.
ProjectMap crowdedMap(Crowd crowd)
{
    const int64_t width = crowd == Crowd::spread ? 16 : crowd == Crowd::scattered ? 64 : 256;
    const int64_t height = crowd == Crowd::spread ? 12 : crowd == Crowd::scattered ? 48 : 256;
    ProjectMap map("Crowd", width, height, "Tiles", "Sprites");
    map.layers.emplace_back("Objects", Kind::objects, width, height);
    const size_t count = crowd == Crowd::scattered ? 50000 : size_t(1) << 20;
    std::vector<MapItem> items(count);
    std::mt19937 random(3);
    for (size_t i = 0; i < count; ++i) {
        const int64_t place = int64_t(i % 12288);
        if (crowd == Crowd::spread)
            items[i] = at(place % 128, place / 128, (int64_t(i / 12288) + place) % 128);
        else if (crowd == Crowd::scattered)
            items[i] = at(int64_t(random() % 512), int64_t(random() % 384), int64_t(random() % 130));
        else
            items[i] = at(8, 8, 1);
    }
    map.layers[1].items = MapItemList(std::move(items));
    return map;
}

class CrowdedCanvas : public ::testing::TestWithParam<CrowdCase> { };

// The canvas paints none of the items until their pictures arrive from the
// background, and then what drawing every item shows, within a level where
// items blend.
TEST_P(CrowdedCanvas, ShowsWhatEveryItemDraws)
{
    const CrowdCase& row = GetParam();
    MapWindowFixture fixture(crowdedMap(row.crowd), patternedParts());
    fixture.model.setActiveLayer(1);
    fixture.model.setScale(row.scale);
    fixture.model.setSelectedItem(int64_t(fixture.map().layers[1].items->size()) - 1);
    ProjectMap bare = fixture.map();
    bare.layers[1].items->clear();
    MapWindowFixture empty(bare, patternedParts());
    empty.model.setScale(row.scale);
    // What the scroll area shows of the canvas.
    const auto shown = [](MapCanvas& canvas) { return canvas.grab().toImage(); };

    auto runner = std::make_shared<ManualRunner>();
    MapCanvas canvas(fixture.model, nullptr, runner);
    canvas.resize(1000, 700);
    canvas.show();
    MapCanvas none(empty.model);
    none.resize(1000, 700);
    none.show();
    EXPECT_EQ(shown(canvas), shown(none));
    ASSERT_EQ(runner->pending(), 1u);
    runner->finishAll();
    const QImage pictured = shown(canvas);
    EXPECT_NE(pictured, shown(none));
    EXPECT_EQ(runner->pending(), 0u);

    MapCanvas every(fixture.model);
    every.setItemsDrawnAtOnce(std::numeric_limits<size_t>::max());
    every.resize(1000, 700);
    every.show();
    EXPECT_LE(largestDifference(shown(every), pictured), 1);
}

INSTANTIATE_TEST_SUITE_P(LargeLayers, CrowdedCanvas,
    ::testing::Values(CrowdCase { "Spread", Crowd::spread, 1 }, CrowdCase { "Scattered", Crowd::scattered, 3 },
        CrowdCase { "Stacked", Crowd::stacked, 3 }),
    [](const auto& info) { return std::string(info.param.name); });

// The spread map in a window at two zoom steps, its pictures made on the
// canvas's own threads: each step shows its items once they arrive. With
// PIXMOOR_SHOT_FOLDER set (under a display), a picture of the screen at each.
TEST(LargeLayerShots, SpreadMapAtTwoZoomSteps)
{
    MapWindowFixture fixture(crowdedMap(Crowd::spread), patternedParts());
    fixture.model.setActiveLayer(1);
    fixture.model.setScale(3);
    MapCanvas canvas(fixture.model);
    canvas.resize(1000, 700);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas, eventCeilingMs));
    for (const double scale : { 3.0, 4.0 }) {
        fixture.model.setScale(scale);
        canvas.refresh();
        MapCanvas every(fixture.model);
        every.setItemsDrawnAtOnce(std::numeric_limits<size_t>::max());
        every.resize(1000, 700);
        every.show();
        const QImage expected = every.grab().toImage();
        every.hide();
        QElapsedTimer waited;
        waited.start();
        while (largestDifference(canvas.grab().toImage(), expected) > 1 && waited.elapsed() < eventCeilingMs) {
            QTest::qWait(20);
        }
        EXPECT_LE(largestDifference(canvas.grab().toImage(), expected), 1) << "at " << scale;
        canvas.raise();
        QCoreApplication::processEvents();
        testing::saveScreenShot(QStringLiteral("spread-map-at-%1").arg(scale));
    }
}

// A zoom step shows the pictures of the scale before, scaled, while those
// of the new scale are made; a new selection shows the last pictures until
// its own arrive.
TEST(MapCanvas, ShowsTheLastPicturesUntilTheNewOnesArrive)
{
    ProjectMap map = itemMap();
    std::mt19937 random(13);
    stack(*map.layers[1].items, 20000,
        [&](size_t) { return at(int64_t(random() % 320), int64_t(random() % 192), int64_t(random() % 128)); });
    // The last item, in view, to select.
    map.layers[1].items->push_back(at(30, 30, 3));
    MapWindowFixture fixture(map, patternedParts());
    fixture.model.setActiveLayer(1);
    fixture.model.setScale(2);
    auto runner = std::make_shared<ManualRunner>();
    MapCanvas canvas(fixture.model, nullptr, runner);
    canvas.resize(800, 600);
    canvas.show();
    canvas.surface()->grab();
    runner->finishAll();
    const QImage atTwo = canvas.surface()->grab().toImage();

    fixture.model.setScale(4);
    canvas.refresh();
    const QImage scaled = canvas.surface()->grab().toImage();
    ASSERT_EQ(runner->pending(), 1u);
    runner->finishAll();
    const QImage atFour = canvas.surface()->grab().toImage();
    // What shows meanwhile is the picture at 2 scaled: a point of it at
    // (x, y) shows what (x / 2, y / 2) showed.
    const QPoint inside(MapCanvas::inset + 101, MapCanvas::inset + 77);
    EXPECT_EQ(scaled.pixel(inside), atTwo.pixel(MapCanvas::inset + 50, MapCanvas::inset + 38));
    EXPECT_NE(scaled, atFour);

    fixture.model.setSelectedItem(20000);
    canvas.refresh();
    EXPECT_EQ(canvas.surface()->grab().toImage(), atFour);
    ASSERT_EQ(runner->pending(), 1u);
    runner->finishAll();
    EXPECT_NE(canvas.surface()->grab().toImage(), atFour);
}

} // namespace
} // namespace pixmoor
