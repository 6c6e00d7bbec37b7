/*
 * Drives a MapEditorModel over in-memory projects, first through its exports and then through the
 * pictures it draws. An export has two stages: exportMap() either sets a problem or leaves a
 * pending export that holds the map as it was, and build() on that makes the files or returns an
 * error. The picture tests compare the model's images with a separate MapRenderer run or a cut
 * from the part's whole picture, and use held images and cache keys to check reuse and redrawing.
 */
#include "MapEditorTestSupport.hpp"

#include "editor/MapImages.hpp"
#include "maps/MapRenderer.hpp"
#include "maps/TileProperty.hpp"

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

using testing::MapFixture;
using testing::MemoryMapDocument;
using testing::tile;
using Export = MapEditorModel::Export;
using Kind = MapLayer::Kind;

// A document of a tile part and one map over it, and a model of the map.
struct ExportFixture {
    ExportFixture(ProjectPart tiles, ProjectMap map, std::optional<ProjectPart> sprites = std::nullopt)
        : document(makeProject(std::move(tiles), std::move(map), std::move(sprites)))
        , model(document, document.mapIDs.front())
    {
    }
    // The result is dereferenced at once, so the parts and map given must make a valid project. A
    // map refers to its tile part by name, so the two names have to agree.
    static Project makeProject(ProjectPart tiles, ProjectMap map, std::optional<ProjectPart> sprites)
    {
        std::vector<ProjectPart> parts { std::move(tiles) };
        if (sprites)
            parts.push_back(std::move(*sprites));
        return *Project::fromParts(std::move(parts), { std::move(map) });
    }
    // The name an export offers and its files, made as the window makes
    // them once a place is chosen.
    struct Built {
        std::string name;
        bool folder = false;
        ExportBundle document;
    };
    // Runs both stages of an export that should succeed. The checks are EXPECTs because ASSERT
    // macros need a function returning void; so an export that left nothing pending gives an empty
    // Built, and a failed build gives an empty bundle. The result holds its own copies, so a later
    // export does not change it.
    Built exported(Export kind)
    {
        model.exportMap(kind);
        EXPECT_EQ(model.exportProblem(), std::nullopt);
        if (!model.pendingExport())
            return {};
        const auto& pending = *model.pendingExport();
        auto built = pending.build();
        EXPECT_TRUE(built) << (built ? "" : built.error());
        return { pending.name, pending.folder, built ? std::move(*built) : ExportBundle() };
    }

    // Must stay above the model: members are initialised in the order declared, and the model's
    // initialiser reads document.mapIDs.
    MemoryMapDocument document;
    MapEditorModel model;
};

ProjectPart tilesPart(
    std::string name = "Tiles", TargetMode mode = TargetMode::tiles4, int64_t width = 128, int64_t height = 64)
{
    return support::part(std::move(name), mode, width, height, false);
}

ProjectMap mapOf(std::string name, std::vector<Kind> kinds, int64_t width = 4, int64_t height = 3)
{
    // The map points at a part named Tiles, the default of tilesPart(); a test with another name
    // has to set tilePart too. Clearing the constructor's layers makes layer indexes match
    // positions in `kinds`.
    ProjectMap map(std::move(name), width, height, "Tiles", std::nullopt);
    map.layers.clear();
    for (size_t index = 0; index < kinds.size(); ++index)
        map.layers.emplace_back(
            std::string(kinds[index].rawValue()) + " " + std::to_string(index), kinds[index], width, height);
    return map;
}

TEST(MapExportMenu, KindsComeFromTheirExactTitles)
{
    ASSERT_EQ(Export::allCases().size(), 7u);
    for (Export kind : Export::allCases()) {
        EXPECT_EQ(Export::fromRawValue(kind.rawValue()), kind);
        EXPECT_TRUE(kind.rawValue().ends_with("\u2026"));
    }
    EXPECT_EQ(Export::fromRawValue("Tilemap (.map)..."), std::nullopt);
    EXPECT_EQ(Export(Export::json).rawValue(), "Pixmoor Map JSON…");
}

TEST(MapExport, NamesComeFromTheMapWithoutPathCharacters)
{
    ExportFixture fixture(tilesPart(), mapOf("Level 1/2: Boss", { Kind::tiles }));
    const auto& pending = fixture.exported(Export::tilemap);
    EXPECT_EQ(pending.name, "Level 1-2- Boss.map");
    ASSERT_EQ(pending.document.files.size(), 1u);
    EXPECT_EQ(pending.document.files[0].name, "Level 1-2- Boss.map");
    // 4 × 3 cells at two bytes each make 24; without attributes there is one byte a cell, so 12.
    EXPECT_EQ(pending.document.files[0].data.size(), 4u * 3u * 2u);
    EXPECT_EQ(fixture.exported(Export::tilemapNoAttributes).document.files[0].data.size(), 4u * 3u);
    EXPECT_EQ(fixture.exported(Export::json).name, "Level 1-2- Boss.json");
    EXPECT_EQ(fixture.exported(Export::tiled).name, "Level 1-2- Boss Tiled");
    const auto ldtk = fixture.exported(Export::ldtk);
    EXPECT_EQ(ldtk.name, "Level 1-2- Boss LDtk");
    EXPECT_GE(ldtk.document.files.size(), 2u);
    EXPECT_TRUE(ldtk.folder);
    EXPECT_FALSE(fixture.exported(Export::json).folder);
}

// The files are made from the map as it was when the export was chosen, and
// what only the writers find refuses the export when it is made.
TEST(MapExport, FilesComeFromTheMapAsChosenAndWriterFailuresComeWhenMade)
{
    ProjectMap map = mapOf("Map", { Kind::tiles });
    map.setEntry(tile(2), 0, 0, 0);
    ExportFixture fixture(tilesPart(), map);
    fixture.model.exportMap(Export::tilemapNoAttributes);
    ASSERT_TRUE(fixture.model.pendingExport());
    // Taken before the document's map changes. Reading tile 2 from the built file, not the 7
    // stored since, shows that exportMap() captured the map and build() did not fetch it again.
    const auto pending = *fixture.model.pendingExport();
    ProjectMap changed = map;
    changed.setEntry(tile(7), 0, 0, 0);
    fixture.document.setMap(changed, fixture.model.id());
    const auto built = pending.build();
    ASSERT_TRUE(built);
    EXPECT_EQ(built->files[0].data[0], 2);

    // Tile 200 is past the 128 patterns of the part: only the Tiled writer looks.
    changed.setEntry(tile(200), 0, 1, 1);
    fixture.document.setMap(changed, fixture.model.id());
    fixture.model.exportMap(Export::tiled);
    EXPECT_EQ(fixture.model.exportProblem(), std::nullopt);
    ASSERT_TRUE(fixture.model.pendingExport());
    const auto refused = fixture.model.pendingExport()->build();
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("Tile 200 at column 1, row 1")) << refused.error();

    // A stop asked for before it is made gives no files.
    std::stop_source stop;
    stop.request_stop();
    // The map without tile 200 goes back first, so the stop is the one reason left for the build
    // to fail.
    fixture.document.setMap(map, fixture.model.id());
    fixture.model.exportMap(Export::ldtk);
    ASSERT_TRUE(fixture.model.pendingExport());
    const auto cancelled = fixture.model.pendingExport()->build({}, stop.get_token());
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error(), "The export was cancelled.");
}

TEST(MapExport, TilemapWritesTheActiveOrElseTheFirstTilesLayer)
{
    ExportFixture fixture(
        tilesPart(), mapOf("Map", { Kind::values, Kind::objects, Kind::tiles, Kind::values, Kind::tiles }));
    ProjectMap map = *fixture.model.map();
    // Layers 2 and 4 hold tiles. Each is marked in its first cell with its own number, so the
    // first byte of the file tells which one was written.
    map.setEntry(tile(2), 2, 0, 0);
    map.setEntry(tile(4), 4, 0, 0);
    fixture.document.setMap(map, fixture.model.id());
    const auto firstByte = [&] { return fixture.exported(Export::tilemapNoAttributes).document.files[0].data[0]; };
    struct Case {
        int64_t active;
        uint8_t tile;
    };
    // An active values layer (0 or 3) or an index past the end (9) falls back to layer 2, the
    // first tiles layer. With 4 active, that layer is written instead.
    for (Case row : { Case { 0, 2 }, Case { 3, 2 }, Case { 2, 2 }, Case { 4, 4 }, Case { 9, 2 } }) {
        SCOPED_TRACE(row.active);
        fixture.model.setActiveLayer(row.active);
        EXPECT_EQ(firstByte(), row.tile);
    }
}

TEST(MapExport, ValuesOfferTheLayerNameButHoldTheMapName)
{
    ProjectMap map = mapOf("Cave", { Kind::tiles, Kind::values });
    map.layers[1].name = "Solid";
    map.layers[1].values->front() = 7;
    ExportFixture fixture(tilesPart(), map);
    // The two names may differ: a bundle of one file is written under the chosen target path, so
    // the inner name Cave.bin does not reach the disk.
    const auto& pending = fixture.exported(Export::values);
    EXPECT_EQ(pending.name, "Cave Solid.bin");
    ASSERT_EQ(pending.document.files.size(), 1u);
    EXPECT_EQ(pending.document.files[0].name, "Cave.bin");
    EXPECT_EQ(pending.document.files[0].data.front(), 7);
}

TEST(MapExport, PropertiesCountThePartsPatternsUnderASafeName)
{
    ProjectPart bricks = tilesPart("Bricks");
    bricks.properties = { TileProperty("solid", TileProperty::Kind::flag) };
    // Sets the flag to 1 for pattern 3, which must appear as byte 3 of a file with one byte for
    // each of the 128 patterns.
    bricks.properties[0].setValue(1, std::vector<int64_t> { 3 });
    ProjectMap map = mapOf("Map", { Kind::tiles });
    map.tilePart = "Bricks";
    ExportFixture fixture(bricks, map);
    const auto& pending = fixture.exported(Export::properties);
    EXPECT_EQ(pending.name, "Bricks properties.bin");
    ASSERT_EQ(pending.document.files.size(), 1u);
    EXPECT_EQ(pending.document.files[0].name, "Bricks.bin");
    ASSERT_EQ(pending.document.files[0].data.size(), 128u);
    EXPECT_EQ(pending.document.files[0].data[3], 1);

    // A 64 × 32 part of 16 × 16 sprites has 4 × 2 patterns, so the file has 8 bytes even though no
    // property is set here.
    ProjectPart slashed = tilesPart("A/B", TargetMode::sprites8, 64, 32);
    map.tilePart = "A/B";
    ExportFixture other(slashed, map);
    const auto& named = other.exported(Export::properties);
    EXPECT_EQ(named.name, "A-B properties.bin");
    EXPECT_EQ(named.document.files[0].name, "A-B.bin");
    EXPECT_EQ(named.document.files[0].data.size(), 4u * 2u);
}

struct RefusalCase {
    const char* name;
    std::function<void(ProjectPart&, ProjectMap&)> setUp;
    Export kind;
    std::string message;
};

TEST(MapExport, RefusalsSayWhyAndLeaveNothingPending)
{
    // The layer put in place of the tiles one keeps the map's 4 × 3 size. Four flags of one bit
    // and a number of eight make twelve bits, more than the one byte a tile has in the file. The
    // screen parts keep their name, so the map still finds its part and the refusal is about
    // patterns, not a missing part.
    const std::vector<RefusalCase> cases {
        { "no tiles layer", [](auto&, ProjectMap& map) { map.layers[0] = MapLayer("V", Kind::values, 4, 3); },
            Export::tilemap, "The map has no Tiles layer." },
        { "no values layer", [](auto&, auto&) {}, Export::values, "The map has no Values layer." },
        { "twelve bits a tile",
            [](ProjectPart& part, auto&) {
                for (int index = 0; index < 4; ++index)
                    part.properties.emplace_back("flag " + std::to_string(index), TileProperty::Kind::flag);
                part.properties.emplace_back("number", TileProperty::Kind::number);
            },
            Export::properties, "The tile properties need more than 8 bits a tile." },
        { "screen part, Tiled", [](ProjectPart& part, auto&) { part.document = PixelDocument(TargetMode::spectrum); },
            Export::tiled, "The tile part has no patterns." },
        { "screen part, LDtk", [](ProjectPart& part, auto&) { part.document = PixelDocument(TargetMode::spectrum); },
            Export::ldtk, "The tile part has no patterns." },
        { "rotated cell, LDtk",
            [](auto&, ProjectMap& map) {
                TileEntry turned = tile(1);
                turned.setOrientation(TileOrientation::rotate90);
                map.setEntry(turned, 0, 1, 1);
            },
            Export::ldtk, "Map cannot be exported to LDtk. LDtk does not rotate tiles, and 1 cell is rotated." },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ProjectPart part = tilesPart();
        ProjectMap map = mapOf("Map", { Kind::tiles });
        row.setUp(part, map);
        ExportFixture fixture(part, map);
        int published = 0;
        QObject::connect(&fixture.model, &MapEditorModel::changed, [&] { ++published; });
        fixture.model.exportMap(row.kind);
        EXPECT_EQ(fixture.model.exportProblem(), row.message);
        EXPECT_EQ(fixture.model.pendingExport(), std::nullopt);
        // The same message again publishes nothing.
        const int once = published;
        fixture.model.exportMap(row.kind);
        EXPECT_EQ(published, once);
        EXPECT_EQ(fixture.model.map(), map);
    }
}

TEST(MapExport, ABrokenHardwareRuleRefusesEveryKind)
{
    // The values layer is there so that the values export has no other reason to refuse.
    ProjectMap map = mapOf("Castle", { Kind::tiles, Kind::values });
    map.setEntry(tile(300), 0, 0, 0);
    // 256 × 128 pixels hold 32 × 16 = 512 patterns, so tile 300 exists in the part and the refusal
    // is not about a missing pattern.
    ProjectPart part = tilesPart("Tiles", TargetMode::tiles4, 256, 128);
    ExportFixture fixture(part, map);
    const auto refusal = MapRules::exportRefusal(map, &part.document, nullptr);
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->starts_with("Castle cannot be exported. "));
    for (Export kind : Export::allCases()) {
        SCOPED_TRACE(kind.rawValue());
        // Cleared before each kind, since a problem left by the previous one would let a silent
        // export pass the check below.
        fixture.model.setExportProblem(std::nullopt);
        fixture.model.exportMap(kind);
        EXPECT_EQ(fixture.model.exportProblem(), refusal);
        EXPECT_EQ(fixture.model.pendingExport(), std::nullopt);
    }
}

TEST(MapExport, WithoutTilePartOrMapNothingHappens)
{
    ProjectMap map = mapOf("Map", { Kind::tiles });
    map.tilePart = std::nullopt;
    ExportFixture fixture(tilesPart(), map);
    // A map with no tile part is passed over in silence: no problem is set, unlike for a part that
    // has no patterns.
    fixture.model.exportMap(Export::tilemap);
    EXPECT_EQ(fixture.model.exportProblem(), std::nullopt);
    EXPECT_EQ(fixture.model.pendingExport(), std::nullopt);

    ExportFixture gone(tilesPart(), mapOf("Map", { Kind::tiles }));
    // Emptied only now, because the fixture's constructor reads the first map ID.
    gone.document.mapIDs.clear();
    gone.model.exportMap(Export::json);
    EXPECT_EQ(gone.model.pendingExport(), std::nullopt);
}

TEST(MapExport, PendingExportPublishesEveryWrite)
{
    ExportFixture fixture(tilesPart(), mapOf("Map", { Kind::tiles }));
    int published = 0;
    QObject::connect(&fixture.model, &MapEditorModel::changed,
        [&](MapEditorModel::Field field) { published += field == MapEditorModel::Field::pendingExport; });
    // The second export of the same kind is announced too, unlike a repeated problem message.
    // Clearing the pending export also counts as a write.
    fixture.model.exportMap(Export::json);
    fixture.model.exportMap(Export::json);
    EXPECT_EQ(published, 2);
    fixture.model.setPendingExport(std::nullopt);
    EXPECT_EQ(published, 3);
}

// ---- Render cache and tile images --------------------------------------------------

ProjectPart patternedPart(std::string name, uint8_t seed);

TEST(MapRenderCache, OneLayerIsNeverDimmed)
{
    MapFixture fixture;
    ProjectMap map = fixture.map();
    map.setEntry(tile(0), 0, 0, 0);
    fixture.setMap(map);
    fixture.model.setActiveLayer(4);
    const QImage image = fixture.model.renderedImage();
    // The expected picture is rendered with no active layer, so nothing in it is dimmed; the model
    // must match it although layer 4 is active.
    const auto expected = *MapRenderer::rgba(map, fixture.model.tilePart()->document, std::nullopt);
    // Has to be an ASSERT: the byte comparison below reads as many bytes from the image as
    // `expected` holds, and a smaller image would be overrun.
    ASSERT_EQ(image.size(), QSize(8 * 8, 6 * 8));
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image.constBits()));
}

TEST(MapRenderCache, ReusesTheImageUntilMapTilesOrActiveLayerChange)
{
    MapFixture fixture(TargetMode::tiles4, 8, 6, { Kind::tiles });
    MapEditorModel& model = fixture.model;
    // QImage copies that share their pixels have the same cache key, so an equal key means the
    // model handed out the same picture without redrawing it.
    const auto key = [&] { return model.renderedImage().cacheKey(); };
    const qint64 first = key();
    // A null image has key 0, and comparing zeros would prove nothing about reuse.
    ASSERT_NE(first, 0);

    // What the image does not show keeps it.
    model.setTool(MapEditorModel::Tool::fill);
    model.setBrush(TileBrush(tile(5)));
    model.setScale(8);
    model.setSelection(MapRegion { 0, 0, 2, 2 });
    EXPECT_EQ(key(), first);
    // An equal map stored again, and a change of another part, compare by value.
    fixture.setMap(fixture.map());
    EXPECT_EQ(key(), first);
    Project project = fixture.document.project();
    project.setDocument(PixelDocument(TargetMode::next320), 0);
    fixture.document.replaceProject(project);
    EXPECT_EQ(key(), first);

    // The active layer, the map and the tile document draw again.
    model.setActiveLayer(1);
    const qint64 second = key();
    EXPECT_NE(second, first);
    EXPECT_EQ(key(), second);
    ProjectMap map = fixture.map();
    map.setEntry(tile(3), 1, 2, 2);
    fixture.setMap(map);
    const qint64 third = key();
    EXPECT_NE(third, second);
    // Read again, since the project taken earlier lacks the map just stored and would put the old
    // one back.
    project = fixture.document.project();
    PixelDocument tiles = project.parts()[1].document;
    tiles.setPixels(SharedBytes(tiles.pixels().size(), 1));
    project.setDocument(tiles, 1);
    fixture.document.replaceProject(project);
    EXPECT_NE(key(), third);
}

TEST(MapRenderCache, ChangedCellsDrawAsAFullRenderWouldAndLeaveHeldPicturesAlone)
{
    // The two kinds follow a first tiles layer: below, entries go to layers 0 and 1 and the
    // painted value to layer 2.
    MapFixture fixture(TargetMode::tiles4, 9, 7, { Kind::tiles, Kind::values });
    Project project = fixture.document.project();
    ProjectPart tiles = patternedPart("Tiles", 3);
    project.setDocument(tiles.document, 1);
    fixture.document.replaceProject(project);
    ProjectMap map = fixture.map();
    // Fills every second cell of the 63, spread over both tiles layers. Cell 10, for example, is
    // not a multiple of 3, so it goes to layer 1 at column 1, row 1.
    for (int64_t cell = 0; cell < 9 * 7; cell += 2)
        map.setEntry(tile(cell % 128), cell % 3 == 0 ? 0 : 1, cell % 9, cell / 9);
    fixture.setMap(map);
    const QImage held = fixture.model.renderedImage();
    // copy() makes separate pixels, while `held` may share its own with the model's picture. A
    // redraw that painted shared pixels in place would change `held` but not this copy, and the
    // last check would fail.
    const QImage heldCopy = held.copy();

    const auto matchesFullRender = [&] {
        const ProjectMap now = fixture.map();
        const auto expected = *MapRenderer::rgba(now, fixture.model.tilePart()->document, fixture.model.activeLayer());
        const QImage image = fixture.model.renderedImage();
        return image.sizeInBytes() == qsizetype(expected.size())
            && std::equal(expected.begin(), expected.end(), image.constBits());
    };
    struct Step {
        const char* name;
        std::function<void(ProjectMap&)> change;
    };
    const std::vector<Step> steps {
        { "one cell", [](ProjectMap& m) { m.setEntry(tile(9), 0, 4, 3); } },
        { "a cell emptied", [](ProjectMap& m) { m.setEntry(std::nullopt, 1, 1, 0); } },
        { "cells far apart",
            [](ProjectMap& m) {
                m.setEntry(tile(1), 1, 0, 0);
                m.setEntry(tile(2), 0, 8, 6);
            } },
        { "a value painted", [](ProjectMap& m) { (*m.layers[2].values)[5] = 3; } },
        { "a layer hidden", [](ProjectMap& m) { m.layers[1].visible = false; } },
    };
    // Each step starts from the map the one before left, and the picture is fetched every time, so
    // the next redraw begins from a cached picture of the previous map.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        map = fixture.map();
        step.change(map);
        fixture.setMap(map);
        EXPECT_TRUE(matchesFullRender());
    }
    EXPECT_EQ(held, heldCopy);
}

// A map of several blocks of cells: a fill, its undo and redo, each looked at
// through a corner of the map only (as a canvas shows it), then the active
// layer and the tile document changed; the corner and then the whole picture
// must each match a fresh render, and a picture handed out never changes.
TEST(MapRenderCache, StaleBlocksDrawWhenAskedForAndMatchAFreshRender)
{
    MapFixture fixture(TargetMode::tiles4, 100, 70, { Kind::tiles });
    Project project = fixture.document.project();
    project.setDocument(patternedPart("Tiles", 5).document, 1);
    fixture.document.replaceProject(project);
    ProjectMap map = fixture.map();
    // Columns 0 to 59 hold tile 1 as one area over the full height, so a single fill reaches far
    // across the map; the other columns vary. A fifth of the cells, 1,400 of 7,000, also get a
    // tile on layer 1, so overlap and dimming are drawn too.
    for (int64_t row = 0; row < 70; ++row)
        for (int64_t column = 0; column < 100; ++column) {
            map.setEntry(tile(column < 60 ? 1 : (column + row) % 128), 0, column, row);
            if ((column * 7 + row) % 5 == 0)
                map.setEntry(tile((column * row) % 128), 1, column, row);
        }
    fixture.setMap(map);
    MapEditorModel& model = fixture.model;
    const QImage held = model.renderedImage();
    const QImage heldCopy = held.copy();

    const auto fresh = [&] {
        const auto bytes = *MapRenderer::rgba(fixture.map(), model.tilePart()->document, model.activeLayer());
        return imageFromRGBA(bytes, 100 * 8, 70 * 8);
    };
    // Covers columns 40 to 69, so it crosses the edge of the tile 1 area at column 60. The
    // rectangle below is the same region in pixels, eight to a cell.
    const MapRegion corner { 40, 30, 30, 20 };
    const QRect cornerPixels(40 * 8, 30 * 8, 30 * 8, 20 * 8);
    const auto check = [&](const char* name) {
        SCOPED_TRACE(name);
        const QImage expected = fresh();
        // The order matters: the corner is asked for while the rest is still stale, and only its
        // own pixels are compared. The full request after it fails if the partial one wrongly
        // marked other blocks as drawn.
        EXPECT_EQ(model.renderedImage(corner).copy(cornerPixels), expected.copy(cornerPixels));
        EXPECT_EQ(model.renderedImage(), expected);
    };
    model.setTool(MapEditorModel::Tool::fill);
    // Tile 2 draws differently from tile 1 in this pattern (tile 9 would not).
    model.setBrush(TileBrush(tile(2)));
    fixture.drag({ { 5, 5 } });
    // The far end of the area, outside the corner looked at, which proves that the fill ran the
    // whole way before any picture is compared.
    ASSERT_EQ(fixture.cell(59, 69), tile(2));
    check("fill");
    model.undo();
    check("undo");
    model.redo();
    check("redo");
    model.setActiveLayer(1);
    check("active layer");
    project = fixture.document.project();
    project.setDocument(patternedPart("Tiles", 8).document, 1);
    fixture.document.replaceProject(project);
    check("tile document");
    EXPECT_EQ(held, heldCopy);
}

TEST(MapRenderCache, TwoLayersDimTheInactiveOne)
{
    MapFixture fixture(TargetMode::tiles4, 2, 1, { Kind::tiles });
    ProjectMap map = fixture.map();
    Project project = fixture.document.project();
    PixelDocument tiles = project.parts()[1].document;
    // With colour 1 everywhere a tile has no transparent pixel, so alpha shows the dimming alone.
    // Pixel 0 lies in the cell with a tile on layer 0, and pixel 8 in the one with a tile on layer
    // 1.
    tiles.setPixels(SharedBytes(tiles.pixels().size(), 1));
    project.setDocument(tiles, 1);
    fixture.document.replaceProject(project);
    map.setEntry(tile(0), 0, 0, 0);
    map.setEntry(tile(0), 1, 1, 0);
    fixture.setMap(map);
    const auto alpha = [&](int x) { return qAlpha(fixture.model.renderedImage().pixel(x, 0)); };
    EXPECT_EQ(alpha(0), 255);
    EXPECT_EQ(alpha(8), int(MapRenderer::dimmedAlpha));
    fixture.model.setActiveLayer(1);
    EXPECT_EQ(alpha(0), int(MapRenderer::dimmedAlpha));
    EXPECT_EQ(alpha(8), 255);
}

TEST(MapRenderCache, NoImageWithoutAPatternTilePartOrMap)
{
    MapFixture screen(TargetMode::spectrum);
    EXPECT_TRUE(screen.model.renderedImage().isNull());
    MapFixture gone;
    gone.document.mapIDs.clear();
    EXPECT_TRUE(gone.model.renderedImage().isNull());
    EXPECT_TRUE(imageFromRGBA({}, 0, 4).isNull());
    // 2 × 2 pixels at four bytes each need 16 bytes; 12 must give a null image, not a read past
    // the end.
    EXPECT_TRUE(imageFromRGBA(std::vector<uint8_t>(12), 2, 2).isNull());
    EXPECT_EQ(imageFromRGBA(std::vector<uint8_t>(16, 255), 2, 2).pixel(1, 1), qRgba(255, 255, 255, 255));
}

// A 128 × 64 tiles4 part whose every pixel differs from its neighbours.
ProjectPart patternedPart(std::string name, uint8_t seed)
{
    ProjectPart part = tilesPart(std::move(name));
    std::vector<uint8_t> pixels(size_t(128 * 64));
    // The value is (7x + 3y + seed) mod 16, since index / 128 is the row and 128 × 7 is a multiple
    // of 16. One tile to the right adds 56, which is 8 mod 16, so neighbouring tiles differ; eight
    // tiles to the right add 448, which is 0, so tiles 1 and 9 look alike.
    for (size_t index = 0; index < pixels.size(); ++index)
        pixels[index] = uint8_t((index * 7 + index / 128 * 3 + seed) % 16);
    part.document.setPixels(SharedBytes(std::move(pixels)));
    return part;
}

TEST(MapTileImages, PatternsAreCutRowByRowFromThePartsPicture)
{
    MapFixture fixture;
    const ProjectPart part = patternedPart("Bricks", 0);
    const QImage picture = documentImage(part.document);
    struct Case {
        int64_t pattern;
        std::optional<QPoint> at;
    };
    // Sixteen patterns fit across 128 pixels, so pattern 17 is row 1, column 1, at (8, 8), and 127
    // is row 7, column 15, at (120, 56). Numbers outside 0 to 127 give a null image.
    for (Case row : { Case { 0, QPoint(0, 0) }, Case { 17, QPoint(8, 8) }, Case { 127, QPoint(120, 56) },
             Case { 128, std::nullopt }, Case { -1, std::nullopt } }) {
        SCOPED_TRACE(row.pattern);
        const QImage image = fixture.model.tileImage(row.pattern, part);
        if (!row.at) {
            EXPECT_TRUE(image.isNull());
            continue;
        }
        EXPECT_EQ(image, picture.copy(QRect(*row.at, QSize(8, 8))));
    }
    const ProjectPart sprites = tilesPart("Sprites", TargetMode::sprites8, 64, 32);
    EXPECT_EQ(fixture.model.tileImage(7, sprites).size(), QSize(16, 16));
    EXPECT_TRUE(fixture.model.tileImage(8, sprites).isNull());
    for (int64_t pattern : { 0, 1, 5 })
        EXPECT_TRUE(fixture.model.tileImage(pattern, tilesPart("Screen", TargetMode::spectrum, 256, 192)).isNull());
}

TEST(MapTileImages, AChangedDocumentMakesANewPicture)
{
    MapFixture fixture;
    const ProjectPart first = patternedPart("Bricks", 0);
    const ProjectPart second = patternedPart("Bricks", 5);
    const auto cut = [](const ProjectPart& part) { return documentImage(part.document).copy(8, 0, 8, 8); };
    ASSERT_NE(cut(first), cut(second));
    // Two parts of one name share one entry, each replacing the other's picture.
    EXPECT_EQ(fixture.model.tileImage(1, first), cut(first));
    EXPECT_EQ(fixture.model.tileImage(1, second), cut(second));
    // Going back to the first part must not bring up the second's picture, so an equal part name
    // is not enough to reuse the entry.
    EXPECT_EQ(fixture.model.tileImage(1, first), cut(first));
}

} // namespace
} // namespace pixmoor
