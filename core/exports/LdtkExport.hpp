#pragma once

// The LDtk export: one map as an LDtk project (one level, a layer per map
// layer, the tile part's and sprite part's tile sets, items as entities) with
// the pictures of its tile sets.

#include "exports/MapExport.hpp"
#include "maps/MapLayer.hpp"

#include <nlohmann/json.hpp>

#include <compare>
#include <functional>
#include <map>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

namespace pixmoor::MapExport {

// The LDtk format version the project declares.
inline constexpr std::string_view ldtkVersion = "1.5.3";

// The largest value a values layer may reach in an LDtk export: each value from
// 1 up to the largest gets an IntGrid value of its own. Far above what a tile
// property holds, and a project LDtk still opens.
inline constexpr int64_t ldtkMaxIntGridValue = int64_t(1) << 16;

// Hands out a fresh LDtk instance identifier each call.
using LdtkIidMaker = std::function<std::string()>;

// A random (version 4) UUID in lower case, what the map editor hands out as iids.
std::string randomIid();

// The identifier LDtk accepts for a name: ASCII letters and digits copied,
// every other character (a grapheme cluster) turned into one "_"; an
// empty result or one of "_" only gives `fallback`; a leading digit gets "_"
// in front.
std::string ldtkIdentifier(std::string_view text, std::string_view fallback);

// ldtkIdentifier, made unique within `used` by appending "_2", "_3", … to the
// base, and added to it. Comparison is exact (case-sensitive).
std::string ldtkUniqueIdentifier(std::string_view text, std::string_view fallback, std::set<std::string>& used);

// {"tilesetUid", "x", "y", "w", "h"} of tile `tile` in a tile set of `columns`
// columns of `cellSize` pixels. A tile set without columns puts every tile in
// its first row.
nlohmann::json ldtkTileRect(int64_t tile, int64_t tilesetUid, int64_t columns, int64_t cellSize);

// The custom data of a tile: {"tileId", "data"} with "data" the compact JSON
// text of the part's properties whose value for the tile is not 0. None when
// there is no such property or the text cannot be made.
std::optional<nlohmann::json> ldtkTileCustomData(int64_t tile, const ProjectPart& part);

// A tile set definition, its uid and its column count.
struct LdtkTileset {
    nlohmann::json definition;
    int64_t uid = 0;
    int64_t columns = 0;
    // The side of its cells in pixels.
    int64_t cellSize = 0;
    // columns × rows.
    int64_t tileCount = 0;
};

// Everything the steps of one LDtk export share: the uid counter, the
// identifiers of layers and entity definitions, the iid maker, the entity
// definitions made so far and the registry of item types.
struct LdtkState {
    // What a field of an entity carries: the item's own name (`builtIn`) or
    // the property of that key. Kept apart so that a property called "name"
    // keeps its value beside the item's name.
    struct FieldKey {
        bool builtIn = false;
        std::string key;

        friend auto operator<=>(const FieldKey&, const FieldKey&) = default;
    };
    struct Field {
        int64_t uid = 0;
        std::string identifier;
    };
    struct EntityType {
        int64_t uid = 0;
        std::string identifier;
        // Index into `entities`.
        size_t definition = 0;
        std::map<FieldKey, Field> fields;
        // Field identifiers in use within this type.
        std::set<std::string> fieldIdentifiers;
    };

    int64_t nextUid = 1;
    std::set<std::string> identifiers;
    LdtkIidMaker iid;
    nlohmann::json entities = nlohmann::json::array();
    std::map<std::string, EntityType> types;

    int64_t takeUid() { return nextUid++; }
};

// The tile set definition of a part whose picture is named `fileName`: its
// cells are the part's own pattern size, or `fallbackCellSize` for a part in
// a screen mode. Takes one uid.
LdtkTileset ldtkTilesetDefinition(const ProjectPart& part, std::string_view fileName, int64_t fallbackCellSize,
    int64_t& nextUid, std::set<std::string>& tilesetIdentifiers);

// What a layer gives its entities: the tile set the items' graphics index
// (none: drawn as rectangles), the entities' size and the layer's grid size.
struct LdtkEntityLayer {
    MapLayer::Kind kind = MapLayer::Kind::objects;
    std::optional<LdtkTileset> tileset;
    int64_t entitySize = 8;
    int64_t gridSize = 8;
};

// A String field definition.
nlohmann::json ldtkFieldDefinition(std::string_view identifier, int64_t uid);

// The entity type of one item, registering it and its field keys in `state`
// (and in its entity definitions) when they are new.
LdtkState::EntityType& ldtkEntityType(const MapItem& item, const LdtkEntityLayer& layer, LdtkState& state);

// The entity instance of one item, registering its type and field keys in
// `state` (and in its entity definitions) when they are new.
nlohmann::json ldtkEntities(const MapItem& item, const LdtkEntityLayer& layer, LdtkState& state);

// The top-left pixel of a tile in its tile set's picture (a graphic far
// outside any picture does not overflow).
std::pair<int64_t, int64_t> ldtkTileOrigin(int64_t tile, int64_t columns, int64_t cellSize);

// Why a map cannot go to LDtk, which does not rotate tiles: "<map> cannot be
// exported to LDtk. LDtk does not rotate tiles, and N cells are rotated." (or
// "1 cell is rotated."), counting the rotated filled cells of every tiles
// layer, visible or not. None when no cell is rotated.
std::optional<std::string> ldtkRefusal(const ProjectMap& map);

// The project document ("<map>.ldtk") followed by the tile part's picture and,
// when a sprites layer needs it and it can be made, the sprite part's. File
// names are safe and unique within the export. Fails with noTiles for a tile
// part in a screen mode or without a picture, with the errors of
// checkPatterns for a tile or item graphic past its tile set's patterns, with
// intGridTooLarge for a value above ldtkMaxIntGridValue, and with unencodable
// for a name that is not valid text. A values layer writes its resolved values
// as they are and defines IntGrid values 1 to its largest (at least 1); 0 is an
// empty cell in LDtk, and values below 0 have no IntGrid value, as the layer
// definition's "doc" says. Rotation is not looked
// at: callers ask ldtkRefusal. An empty `iid` hands out randomIid(). Fails
// with cancelled once `stop` is asked for; `progress` hears how far the
// layers' lists have come.
std::expected<std::vector<ExportFile>, ExportError> ldtk(const ProjectMap& map, const ProjectPart& tiles,
    const ProjectPart* sprites, const LdtkIidMaker& iid, const ExportProgress& progress = {},
    std::stop_token stop = {});

} // namespace pixmoor::MapExport
