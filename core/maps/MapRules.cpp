/*
 * Measures a map against the machine's limits and words each broken one as a MapBreach. breaches()
 * settles the target first, runs the tilemap checks only when that is the tilemap, then runs the
 * sprite checks whatever the target. The helpers append to one vector, so the order of the calls
 * is the order of the results, and exportRefusal() depends on it because it quotes just the first.
 * A null tile or sprite document skips the checks that need its pixel format.
 */
#include "maps/MapRules.hpp"

#include "document/PixelDocument.hpp"
#include "maps/MapCells.hpp"
#include "maps/ProjectMap.hpp"

#include <algorithm>

namespace pixmoor {

namespace {

// A compiler extension: the exact sums below may pass 64 bits.
__extension__ using Int128 = __int128;
__extension__ using UInt128 = unsigned __int128;

// Callers pass exactly int64_t or Int128: an int or size_t would convert equally well to both
// overloads and be ambiguous.
std::string decimal(int64_t value)
{
    return std::to_string(value);
}

// A 128-bit number in decimal (the bank 5 sum of a stored column count may
// pass 64 bits).
std::string decimal(Int128 value)
{
    // std::to_string takes no 128-bit number, so what fits goes through 64 bits. That covers 0
    // too, for which the loop below would leave an empty string.
    if (value >= std::numeric_limits<int64_t>::min() && value <= std::numeric_limits<int64_t>::max())
        return std::to_string(int64_t(value));
    const bool negative = value < 0;
    // Negated as unsigned, because the lowest Int128 has no positive counterpart in the signed
    // type.
    UInt128 magnitude = negative ? -static_cast<UInt128>(value) : static_cast<UInt128>(value);
    std::string digits;
    while (magnitude > 0) {
        // Digits come out lowest first, so each goes in front: a number ending in 42 gives "2",
        // then "42".
        digits.insert(digits.begin(), char('0' + int(magnitude % 10)));
        magnitude /= 10;
    }
    return negative ? "-" + digits : digits;
}

// The tilemap checks: pixel format, distinct tiles, tile numbers, bank 5.
void tilemapBreaches(const ProjectMap& map, const PixelDocument* tiles, std::vector<MapBreach>& out)
{
    if (tiles && tiles->format.mode != TargetMode::tiles4)
        out.push_back(
            { "The Next tilemap draws 8 × 8 tiles at 4 bits; " + std::string(tiles->format.mode.title()) + " is not.",
                {}, {} });

    // An unset tiles512 counts as 256 tiles.
    const int64_t limit = map.tiles512.value_or(false) ? 512 : 256;
    // Rank of first appearance of each tile number (tile numbers are 16 bits).
    std::vector<int32_t> rank(size_t(TileEntry::maxTile) + 1, -1);
    int32_t distinct = 0;
    int64_t largest = -1;
    std::vector<MapCell> numbered, overflow;
    for (size_t layer = 0; layer < map.layers.size(); ++layer) {
        if (map.layers[layer].kind != MapLayer::Kind::tiles)
            continue;
        const auto* cells = mapcells::cellsOf(map, int64_t(layer));
        if (!cells)
            continue;
        // Leaf by leaf: a large map is read without a lookup per cell.
        int64_t index = -1;
        cells->forEachLeaf([&](const auto& leaf) {
            for (const auto& entry : leaf) {
                // Counted before the test for an empty cell, so that unpainted cells still move
                // the position on.
                ++index;
                if (!entry)
                    continue;
                const int64_t tile = entry->tile();
                auto& tileRank = rank[size_t(tile)];
                // Ranks start at 0, so with a limit of 256 the 257th different tile gets rank 256.
                // Every cell that uses it is then listed in `overflow`, while cells of the first
                // 256 tiles never are.
                if (tileRank < 0)
                    tileRank = distinct++;
                largest = std::max(largest, tile);
                // Cells run row by row: in a map 20 wide, index 45 is column 5 of row 2.
                const MapCell cell { int64_t(layer), index % map.width, index / map.width };
                if (tile >= limit)
                    numbered.push_back(cell);
                if (tileRank >= limit)
                    overflow.push_back(cell);
            }
        });
    }
    if (distinct > limit)
        out.push_back({ "The map uses " + decimal(int64_t(distinct)) + " different tiles; the Next tilemap holds "
                + decimal(limit) + ".",
            std::move(overflow), {} });
    if (!numbered.empty())
        out.push_back({ "Tiles numbered " + decimal(limit) + " and above are past the Next tilemap's " + decimal(limit)
                + " tiles.",
            std::move(numbered), {} });
    // Still -1 when no tile is placed, and then bank 5 is not checked, whatever the column count.
    if (largest >= 0) {
        // A stored column count may be anything; the sum is made in 128 bits.
        const int64_t columns = map.tilemapColumnCount();
        // Patterns are counted from tile 0 to the largest number used, gaps included, plus 2 bytes
        // for each cell of 32 rows. Largest tile 255 with 40 columns takes 256 × 32 + 40 × 32 × 2
        // = 10752 bytes and fits; largest tile 511 takes 18944 and does not.
        const Int128 bytes = Int128(largest + 1) * MapRules::tileBytes + Int128(columns) * 32 * 2;
        if (bytes > MapRules::tilemapMemory)
            out.push_back({ "Tiles 0 to " + decimal(largest) + " and a " + decimal(columns) + " × 32 map take "
                    + decimal(bytes) + " bytes; bank 5 holds " + decimal(MapRules::tilemapMemory) + ".",
                {}, {} });
    }
}

void spriteBreaches(const ProjectMap& map, const PixelDocument* sprites, std::vector<MapBreach>& out)
{
    std::vector<MapItemReference> references;
    for (size_t layer = 0; layer < map.layers.size(); ++layer) {
        const MapLayer& candidate = map.layers[layer];
        if (candidate.kind != MapLayer::Kind::sprites || !candidate.items)
            continue;
        for (size_t index = 0; index < candidate.items->size(); ++index)
            references.push_back({ int64_t(layer), int64_t(index) });
    }
    // The first 128 sprites in layer order count as shown and the rest are listed: of 130 sprites,
    // the breach names the last two. This needs no sprite document, so it comes before the null
    // test.
    if (int64_t(references.size()) > MapRules::spriteCount)
        out.push_back({ "The map places " + decimal(int64_t(references.size())) + " sprites; the Next shows "
                + decimal(MapRules::spriteCount) + ".",
            {}, std::vector<MapItemReference>(references.begin() + MapRules::spriteCount, references.end()) });

    if (!sprites)
        return;
    const TargetMode mode = sprites->format.mode;
    int64_t patternBytes = 0;
    std::string width;
    // The pattern size sets how many fit in 16384 bytes: 128 for sprites4, 64 for sprites8 and 512
    // for tiles4. Any other mode leaves before the division, which would otherwise divide by 0.
    switch (mode) {
    case TargetMode::sprites4: patternBytes = 16 * 16 / 2, width = "4-bit"; break;
    case TargetMode::sprites8: patternBytes = 16 * 16, width = "8-bit"; break;
    case TargetMode::tiles4: patternBytes = 8 * 8 / 2, width = "4-bit"; break;
    default: return;
    }
    const int64_t limit = MapRules::patternMemory / patternBytes;
    // The references' order: layer by layer, each layer's items in turn.
    std::vector<MapItemReference> past;
    for (size_t layer = 0; layer < map.layers.size(); ++layer) {
        const MapLayer& candidate = map.layers[layer];
        if (candidate.kind != MapLayer::Kind::sprites || !candidate.items)
            continue;
        int64_t index = 0;
        candidate.items->forEachChunk([&](std::span<const MapItem> chunk) {
            for (const MapItem& item : chunk) {
                // Patterns are numbered from 0, so with a limit of 64, graphic 63 is the last that
                // fits.
                if (item.graphic >= limit)
                    past.push_back({ int64_t(layer), index });
                ++index;
            }
        });
    }
    if (!past.empty())
        out.push_back({ "Sprite patterns numbered " + decimal(limit) + " and above are past the " + decimal(limit) + " "
                + width + " patterns that fit in 16 KB.",
            {}, std::move(past) });
}

} // namespace

MapTarget MapRules::target(const ProjectMap& map, const PixelDocument* tiles)
{
    // A stored target wins even when the tile part's mode suggests another; a tilemap map with
    // other tiles is then reported by the pixel format check.
    if (map.target)
        return *map.target;
    return tiles ? MapTarget::following(tiles->format.mode) : MapTarget(MapTarget::layer2);
}

std::vector<MapBreach> MapRules::breaches(
    const ProjectMap& map, const PixelDocument* tiles, const PixelDocument* sprites)
{
    std::vector<MapBreach> result;
    if (target(map, tiles) == MapTarget::tilemap)
        tilemapBreaches(map, tiles, result);
    spriteBreaches(map, sprites, result);
    return result;
}

std::optional<std::string> MapRules::exportRefusal(
    const ProjectMap& map, const PixelDocument* tiles, const PixelDocument* sprites)
{
    // Every check runs, though one message is used: a map with both a wrong tile format and too
    // many sprites is refused for the format.
    auto found = breaches(map, tiles, sprites);
    if (found.empty())
        return std::nullopt;
    return map.name + " cannot be exported. " + found.front().message;
}

} // namespace pixmoor
