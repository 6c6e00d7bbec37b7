#include "MapViewTestSupport.hpp"

#include "EventCeiling.hpp"
#include "app/SheetPlacement.hpp"
#include "app/maps/MapCanvas.hpp"
#include "app/panels/BackgroundRunner.hpp"
#include "maps/MapRenderer.hpp"

#include <QApplication>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <random>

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
    // The most items a layer draws (its longest plan): stacks draw few.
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
        MapRenderer::settledRepeats },
    { "OneCellWithTheSelectedItemAmidTheStack",
        [](ProjectMap& map) { stack(*map.layers[1].items, 3000, [](size_t) { return at(8, 8, 5); }); }, 1, 1500,
        2 * MapRenderer::settledRepeats + 1 },
    { "OneCellOnALayerDrawnAtHalfOpacity",
        [](ProjectMap& map) { stack(*map.layers[1].items, 3000, [](size_t) { return at(8, 8, 5); }); }, 0, std::nullopt,
        MapRenderer::settledRepeats },
    { "ThreeLooksTakingTurnsOnOneCell",
        [](ProjectMap& map) { stack(*map.layers[1].items, 4000, [](size_t i) { return at(3, 5, int64_t(i % 3)); }); },
        1, std::nullopt, 3 * MapRenderer::settledRepeats + 2 },
    { "ThreePlacesOverlappingPartlyInTurn",
        [](ProjectMap& map) {
            stack(*map.layers[1].items, 4000, [](size_t i) {
                const int64_t place = int64_t(i % 3);
                return at(8 + 3 * place, 8 + 5 * place, place + 1);
            });
        },
        1, std::nullopt, 3 * MapRenderer::settledRepeats + 2 },
    { "LooksInNoOrderOnOneCell",
        [](ProjectMap& map) {
            std::mt19937 random(3);
            stack(*map.layers[1].items, 3000, [&](size_t) { return at(8, 8, int64_t(random() % 128)); });
        },
        1, std::nullopt, MapRenderer::settledRepeats + 64 },
    { "LooksInNoOrderAndGreySquaresOnOneCell",
        [](ProjectMap& map) {
            std::mt19937 random(5);
            stack(*map.layers[1].items, 3000, [&](size_t) { return at(8, 8, int64_t(random() % 140)); });
        },
        1, std::nullopt, 3000 },
    { "LooksInNoOrderOnOneCellWithTheSelectedItem",
        [](ProjectMap& map) {
            std::mt19937 random(9);
            stack(*map.layers[1].items, 5000, [&](size_t) { return at(8, 8, int64_t(random() % 128)); });
        },
        1, 2500, 2 * (MapRenderer::settledRepeats + 64) + 1 },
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
        2, 2999, 2 * MapRenderer::settledRepeats + 2 },
};

void PrintTo(const DrawingCase& row, std::ostream* out)
{
    *out << row.name;
}

class ItemDrawing : public ::testing::TestWithParam<std::tuple<DrawingCase, double>> { };

// The items of every layer over a picture of noise, each layer's items all
// drawn or only those of its plan: the same picture, pixel for pixel.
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
        int(std::ceil(double(shown.width * 8) * scale)) + 8, int(std::ceil(double(shown.height * 8) * scale)) + 8);
    QImage ground(size, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 random(11);
    for (int y = 0; y < ground.height(); ++y)
        for (int x = 0; x < ground.width(); ++x)
            ground.setPixel(x, y, 0xFF000000u | (random() & 0xFFFFFFu));
    const QRectF exposed(0, 0, size.width(), size.height());

    QImage every = ground;
    QImage planned = ground;
    QPainter everyPainter(&every);
    QPainter plannedPainter(&planned);
    for (size_t layer = 1; layer < shown.layers.size(); ++layer) {
        const MapItemList& items = *shown.layers[layer].items;
        const int64_t patterns = layer == 1 ? 16 * 8 : 4 * 4;
        // Only the active layer shows the selection, and it is drawn at full
        // opacity: its patterns hide what they cover.
        const bool active = int64_t(layer) == row.activeLayer;
        std::optional<size_t> selected;
        if (active && row.selected)
            selected = size_t(*row.selected);
        const auto part = fixture.model.part(int64_t(layer));
        const std::vector<uint32_t> drawn = MapRenderer::drawnItems(items.list(), selected, patterns,
            active && part ? MapRenderer::patternCovers(part->document) : MapRenderer::PatternCovers());
        EXPECT_LE(drawn.size(), row.mostDrawn) << "layer " << layer;
        MapCanvas::drawItems(everyPainter, fixture.model, shown, layer, items, exposed);
        MapCanvas::drawItems(plannedPainter, fixture.model, shown, layer, items, exposed, &drawn);
    }
    everyPainter.end();
    plannedPainter.end();
    ASSERT_NE(every, ground);
    for (int y = 0; y < every.height(); ++y)
        for (int x = 0; x < every.width(); ++x)
            ASSERT_EQ(every.pixel(x, y), planned.pixel(x, y)) << "at " << x << ", " << y;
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

// The canvas on a map of many items stacked on one cell: which of them to
// draw is worked out on the runner, not as the canvas paints; until then the
// layer shows nothing, and then what the kept items alone show.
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
    // The same picture from a list of the kept items, worked out at once.
    const auto kept = MapRenderer::drawnItems(fixture.map().layers[1].items->list(), std::nullopt, 16 * 8,
        MapRenderer::patternCovers(fixture.model.part(1)->document));
    ASSERT_LT(kept.size(), 4096u);
    ProjectMap few = fixture.map();
    MapItemList keptItems;
    for (uint32_t index : kept)
        keptItems.push_back((*few.layers[1].items)[index]);
    few.layers[1].items = keptItems;
    EXPECT_EQ(drawn, shownAtOnce(few));

    // A new selection is worked out again; the last plan shows meanwhile.
    fixture.model.setSelectedItem(50000);
    canvas.refresh();
    EXPECT_EQ(canvas.surface()->grab().toImage(), drawn);
    ASSERT_EQ(runner->pending(), 1u);
    ASSERT_TRUE(runner->finish());
    const QImage selectedShown = canvas.surface()->grab().toImage();
    EXPECT_NE(selectedShown, drawn);

    // So is an edit, and one edit more before the first is worked out
    // stops the first: only the last plan arrives.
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

} // namespace
} // namespace pixmoor
