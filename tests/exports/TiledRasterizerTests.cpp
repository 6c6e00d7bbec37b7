// Tiled's own rasterizer draws our exported maps: its picture must equal the
// map renderer's, pixel for pixel. The rasterizer comes with Debian's `tiled`
// package (scripts/packages.txt); without it the test fails on CI and is
// skipped elsewhere.
#include "ChildProgram.hpp"
#include "document/DocumentImage.hpp"
#include "exports/TiledExport.hpp"
#include "formats/project/ProjectPart.hpp"
#include "maps/MapRenderer.hpp"
#include "maps/ProjectMap.hpp"

#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pixmoor;

namespace {

// The test's own pictures, RGBA premultiplied, rows from the top.
struct Picture {
    int64_t width = 0;
    int64_t height = 0;
    std::vector<uint8_t> rgba;
};

ProjectPart patternPart(std::string name, TargetMode mode, int64_t width, int64_t height)
{
    ProjectPart part;
    part.name = std::move(name);
    part.document = PixelDocument::blank(mode, width, height, true);
    // Values that differ under every turn and mirror of a pattern, with the
    // transparent value (in the pattern modes) among them.
    const int64_t range = mode.storesNibbles() ? 16 : int64_t(part.document.palette.size());
    uint8_t* pixels = part.document.frame().pixels.mutableData();
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x) {
            int64_t value = (x * 7 + y * y * 3 + (x / 8) * 5 + x * y) % range;
            if (part.document.transparentValue && (x + 2 * y) % 11 == 0)
                value = *part.document.transparentValue;
            pixels[y * width + x] = uint8_t(value);
        }
    // In the 4-bit modes every pattern in a bank of its own, bank 0 and 1 to 15.
    if (mode.storesNibbles() && mode.patternSize()) {
        auto cells = part.document.frame().attributes.mutableSpan();
        for (size_t cell = 0; cell < cells.size(); ++cell)
            cells[cell] = uint8_t((cell * 7 + 3) % 16);
    }
    return part;
}

// The bank a pattern is drawn in by tools without palette offsets: its cell
// byte in the 4-bit modes.
int64_t bankOf(const PixelDocument& tiles, int64_t tile)
{
    if (!tiles.format.mode.storesNibbles())
        return 0;
    const int64_t cell = *tiles.format.mode.patternSize();
    const int64_t columns = tiles.format.width / cell;
    return tiles.cellPaletteOffset((tile % columns) * cell, (tile / columns) * cell);
}

// Runs the rasterizer on the exported files; none (with the test failed or
// skipped) when it cannot.
std::optional<Picture> rasterized(const std::vector<ExportFile>& files)
{
    const QString program = QStandardPaths::findExecutable("tmxrasterizer");
    if (program.isEmpty()) {
        if (qgetenv("CI") == "true")
            ADD_FAILURE() << "tmxrasterizer is missing: install Debian's tiled package";
        return std::nullopt;
    }
    QTemporaryDir folder;
    if (!folder.isValid()) {
        ADD_FAILURE() << "no temporary folder";
        return std::nullopt;
    }
    for (const auto& file : files) {
        QFile out(folder.filePath(QString::fromStdString(file.name)));
        if (!out.open(QIODevice::WriteOnly)
            || out.write(reinterpret_cast<const char*>(file.data.data()), qint64(file.data.size()))
                != qint64(file.data.size())) {
            ADD_FAILURE() << "cannot write " << file.name;
            return std::nullopt;
        }
    }
    const QString output = folder.filePath("rendered.png");
    const child::ProgramRun run = child::runProgram(program.toStdString(),
        { "--no-smoothing", folder.filePath(QString::fromStdString(files.at(0).name)).toStdString(),
            output.toStdString() },
        { "QT_QPA_PLATFORM=offscreen" });
    if (run.exitCode != 0) {
        ADD_FAILURE() << "tmxrasterizer failed: " << run.ended << ": " << run.errors;
        return std::nullopt;
    }
    QImage image(output);
    if (image.isNull()) {
        ADD_FAILURE() << "tmxrasterizer wrote no picture";
        return std::nullopt;
    }
    image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    Picture picture { image.width(), image.height(), {} };
    picture.rgba.reserve(size_t(picture.width * picture.height * 4));
    for (int y = 0; y < image.height(); ++y)
        picture.rgba.insert(picture.rgba.end(), image.constScanLine(y), image.constScanLine(y) + picture.width * 4);
    return picture;
}

// Whether to run: always on CI, where a missing rasterizer then fails.
bool rasterizerRuns()
{
    return !QStandardPaths::findExecutable("tmxrasterizer").isEmpty() || qgetenv("CI") == "true";
}

// The first pixel where the two differ, as text; empty when they are equal.
std::string firstDifference(const Picture& tiled, const Picture& ours)
{
    if (tiled.width != ours.width || tiled.height != ours.height)
        return "size " + std::to_string(tiled.width) + " x " + std::to_string(tiled.height) + " against "
            + std::to_string(ours.width) + " x " + std::to_string(ours.height);
    for (size_t at = 0; at < ours.rgba.size(); ++at)
        if (tiled.rgba[at] != ours.rgba[at]) {
            const auto pixel = int64_t(at / 4);
            return "pixel " + std::to_string(pixel % ours.width) + ", " + std::to_string(pixel / ours.width)
                + " channel " + std::to_string(at % 4) + ": " + std::to_string(tiled.rgba[at]) + " against "
                + std::to_string(ours.rgba[at]);
        }
    return {};
}

// Draws an item's pattern as a tile object: the part's cell of `size` pixels
// numbered `graphic` in its own colours, its transparent value left out.
void drawItem(Picture& picture, const PixelDocument& part, const MapItem& item, int64_t size)
{
    const auto image = pixmoor::image(part);
    ASSERT_TRUE(image);
    const int64_t columns = part.format.width / size;
    const int64_t left = (item.graphic % columns) * size, top = (item.graphic / columns) * size;
    const bool patterns = part.format.mode.patternSize().has_value();
    const uint8_t* raw = part.frame().pixels.data();
    for (int64_t y = 0; y < size; ++y)
        for (int64_t x = 0; x < size; ++x) {
            const int64_t px = item.x + x, py = item.y + y;
            if (px < 0 || py < 0 || px >= picture.width || py >= picture.height)
                continue;
            if (patterns) {
                uint8_t value = raw[(top + y) * part.format.width + left + x];
                if (part.format.mode.storesNibbles())
                    value &= 0x0F;
                if (part.transparentValue && value == *part.transparentValue)
                    continue;
            }
            const uint32_t colour = image->colourTable.at(image->pixelIndex(left + x, top + y));
            uint8_t* out = picture.rgba.data() + (py * picture.width + px) * 4;
            out[0] = uint8_t(colour >> 16);
            out[1] = uint8_t(colour >> 8);
            out[2] = uint8_t(colour);
            out[3] = 255;
        }
}

Picture rendered(const ProjectMap& map, const ProjectPart& tiles)
{
    const int64_t cell = *tiles.document.format.mode.patternSize();
    auto rgba = MapRenderer::rgba(map, tiles.document, std::nullopt);
    EXPECT_TRUE(rgba);
    return { map.width * cell, map.height * cell, rgba.value_or(std::vector<uint8_t>()) };
}

TileEntry rasterEntry(int64_t tile, TileOrientation orientation, int64_t offset = 0)
{
    TileEntry result = TileEntry::make(tile, offset).value();
    result.setOrientation(orientation);
    return result;
}

// The map as tools without palette offsets draw it: every cell of a 4-bit
// tile part in its pattern's own bank.
ProjectMap inOwnBanks(ProjectMap map, const PixelDocument& tiles)
{
    for (size_t layer = 0; layer < map.layers.size(); ++layer)
        for (int64_t row = 0; row < map.height; ++row)
            for (int64_t column = 0; column < map.width; ++column)
                if (auto cell = map.entry(int64_t(layer), column, row)) {
                    TileEntry own = TileEntry::make(cell->tile(), bankOf(tiles, cell->tile()), cell->mirrorX(),
                        cell->mirrorY(), cell->rotate(), cell->belowULA())
                                        .value();
                    map.setEntry(own, int64_t(layer), column, row);
                }
    return map;
}

// Tiled's picture against the renderer's: equal on every pixel but those of
// cells where a visible 4-bit cell's palette offset is not its pattern's bank
// (Tiled has no palette offsets); there Tiled shows the pattern's own bank.
// Gives the first fault as text (empty when none) and counts the pixels that
// differ by that exception.
std::string compareWithRenderer(
    const Picture& tiled, const ProjectMap& map, const ProjectPart& tiles, int64_t& excepted)
{
    const Picture ours = rendered(map, tiles);
    if (std::string fault = firstDifference(tiled, rendered(inOwnBanks(map, tiles.document), tiles)); !fault.empty())
        return "against the cells in their own banks: " + fault;
    const int64_t cell = *tiles.document.format.mode.patternSize();
    const bool nibbles = tiles.document.format.mode.storesNibbles();
    excepted = 0;
    for (int64_t y = 0; y < ours.height; ++y)
        for (int64_t x = 0; x < ours.width; ++x) {
            const auto at = size_t(y * ours.width + x) * 4;
            if (std::equal(ours.rgba.begin() + ptrdiff_t(at), ours.rgba.begin() + ptrdiff_t(at) + 4,
                    tiled.rgba.begin() + ptrdiff_t(at)))
                continue;
            bool offsetCell = false;
            for (size_t layer = 0; nibbles && layer < map.layers.size(); ++layer)
                if (map.layers[layer].visible)
                    if (const auto found = map.entry(int64_t(layer), x / cell, y / cell))
                        offsetCell = offsetCell || found->paletteOffset() != bankOf(tiles.document, found->tile());
            if (!offsetCell)
                return "pixel " + std::to_string(x) + ", " + std::to_string(y)
                    + " differs from the renderer outside a cell with another palette offset";
            ++excepted;
        }
    return {};
}

struct TileCase {
    const char* name;
    TargetMode mode;
    int64_t width;
    int64_t height;
};

void PrintTo(const TileCase& tileCase, std::ostream* out)
{
    *out << tileCase.name;
}

class TiledRasterizer : public testing::TestWithParam<TileCase> { };

} // namespace

// Every orientation of patterns in banks 0 to 15; cells in their pattern's
// bank and in others; a second layer whose transparent pixels let the first
// show; a hidden layer and empty cells.
TEST_P(TiledRasterizer, TilesLayersInEveryOrientationAndBank)
{
    if (!rasterizerRuns())
        GTEST_SKIP() << "tmxrasterizer is missing";
    const TileCase& param = GetParam();
    const ProjectPart tiles = patternPart("Tiles", param.mode, param.width, param.height);
    const int64_t count = MapExport::patternCount(tiles.document, *param.mode.patternSize());

    ProjectMap map("Orientations", 16, 6, "Tiles", std::nullopt);
    map.layers.emplace_back("Over", MapLayer::Kind::tiles, 16, 6);
    map.layers.emplace_back("Hidden", MapLayer::Kind::tiles, 16, 6);
    map.layers.back().visible = false;
    for (int64_t row = 0; row < 6; ++row)
        for (int64_t column = 0; column < 16; ++column) {
            const auto orientation = TileOrientation::fromRawValue(uint8_t((column + row) % 8)).value();
            const int64_t under = (row * 16 + column) % count;
            const int64_t over = (row * 5 + column * 3 + 1) % count;
            // Rows 0 and 1 keep every cell in its pattern's bank; below, the
            // upper layer's cells take other offsets.
            const int64_t offset = row < 2 ? bankOf(tiles.document, over) : (row * 3 + column) % 16;
            if (row < 5)
                map.setEntry(rasterEntry(under, orientation, bankOf(tiles.document, under)), 0, column, row);
            if ((row + column) % 3 != 0)
                map.setEntry(rasterEntry(over, orientation, offset), 1, column, row);
            map.setEntry(rasterEntry(count - 1, TileOrientation::normal, (column + 5) % 16), 2, column, row);
        }

    const auto files = MapExport::tiled(map, tiles, nullptr);
    ASSERT_TRUE(files);
    const auto picture = rasterized(*files);
    ASSERT_TRUE(picture);
    int64_t excepted = 0;
    EXPECT_EQ(compareWithRenderer(*picture, map, tiles, excepted), "");
    if (param.mode.storesNibbles())
        EXPECT_GT(excepted, 0) << "the map holds cells in other banks";
    else
        EXPECT_EQ(excepted, 0) << "sprites8 has no palette offsets";

    // With every cell in its pattern's own bank there is no exception at all.
    const ProjectMap own = inOwnBanks(map, tiles.document);
    const auto ownFiles = MapExport::tiled(own, tiles, nullptr);
    ASSERT_TRUE(ownFiles);
    const auto ownPicture = rasterized(*ownFiles);
    ASSERT_TRUE(ownPicture);
    EXPECT_EQ(firstDifference(*ownPicture, rendered(own, tiles)), "");
}

INSTANTIATE_TEST_SUITE_P(Parts, TiledRasterizer,
    testing::Values(TileCase { "tiles4", TargetMode::tiles4, 32, 40 },
        TileCase { "sprites8", TargetMode::sprites8, 48, 32 }, TileCase { "sprites4", TargetMode::sprites4, 64, 64 }),
    [](const testing::TestParamInfo<TileCase>& info) { return std::string(info.param.name); });

// Sprite items beside 8-pixel tiles: a sprite part in a screen mode is cut at
// the tiles' size, one in a pattern mode at its own, each pattern in its own
// bank. Items stack in their order, the last on top, whatever their y.
TEST(TiledRasterizerSprites, SpriteItemsBesideEightPixelTiles)
{
    if (!rasterizerRuns())
        GTEST_SKIP() << "tmxrasterizer is missing";
    const ProjectPart tiles = patternPart("Tiles", TargetMode::tiles4, 32, 16);
    for (const ProjectPart& sprites : { patternPart("Screen", TargetMode::nextLayer2, 256, 192),
             patternPart("Sprites", TargetMode::sprites4, 64, 32) }) {
        SCOPED_TRACE(sprites.name);
        const int64_t size = sprites.document.format.mode.patternSize().value_or(8);
        ProjectMap map("Sprites", 6, 4, "Tiles", sprites.name);
        for (int64_t row = 0; row < 4; ++row)
            for (int64_t column = 0; column < 6; ++column) {
                const int64_t tile = (row * 6 + column) % 8;
                map.setEntry(rasterEntry(tile, TileOrientation::normal, bankOf(tiles.document, tile)), 0, column, row);
            }
        MapLayer layer("Enemies", MapLayer::Kind::sprites, 0, 0);
        layer.items = std::vector<MapItem> {
            { "a", "", 0, 3, 5, {} }, { "b", "", 5, 20, 1, {} }, { "c", "", 7, 29, 15, {} },
            { "d", "", 6, 11, 9, {} }, // over b
            { "Low", "", 2, 30, 14, {} }, { "High", "", 3, 33, 6, {} }, // High over Low
        };
        map.layers.push_back(layer);

        const auto files = MapExport::tiled(map, tiles, &sprites);
        ASSERT_TRUE(files);
        ASSERT_EQ(files->size(), 3u);
        const auto picture = rasterized(*files);
        ASSERT_TRUE(picture);
        Picture expected = rendered(map, tiles);
        for (const MapItem& item : *layer.items)
            drawItem(expected, sprites.document, item, size);
        EXPECT_EQ(firstDifference(*picture, expected), "");
    }
}
