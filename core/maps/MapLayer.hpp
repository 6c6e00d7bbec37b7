#pragma once

#include "maps/CompactList.hpp"
#include "maps/MapItem.hpp"
#include "maps/MapItemList.hpp"
#include "maps/MaskedList.hpp"
#include "maps/TileEntry.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pixmoor {

struct MapSizeError;

// How a cell packs: 2 bytes for an empty cell (0xFFFF) or a tile below 65535
// with no palette offset or flag, else 4 (its packed entry, 0xFFFFFFFF empty).
struct MapCellCodec {
    using Wide = uint32_t;
    static constexpr uint16_t emptyNarrow = 0xFFFF;
    static constexpr uint32_t emptyWide = 0xFFFFFFFF;
    static std::optional<uint16_t> narrow(const std::optional<TileEntry>& cell)
    {
        if (!cell)
            return emptyNarrow;
        if (cell->packed() < emptyNarrow)
            return uint16_t(cell->packed());
        return std::nullopt;
    }
    static std::optional<TileEntry> fromNarrow(uint16_t code)
    {
        return code == emptyNarrow ? std::nullopt : std::optional(*TileEntry::fromPacked(code));
    }
    static uint32_t wide(const std::optional<TileEntry>& cell) { return cell ? uint32_t(cell->packed()) : emptyWide; }
    static std::optional<TileEntry> fromWide(uint32_t code)
    {
        return code == emptyWide ? std::nullopt : std::optional(*TileEntry::fromPacked(code));
    }
};

// How a value packs: 2 bytes for an unpainted cell (0x8000) or a value of
// −32,767 to 32,767; else 4 for an unpainted cell (0x80000000) or a value of
// −2,147,483,647 to 2,147,483,647; else 8, which hold any value, and a bit a
// cell for whether it is painted (MaskedList).
struct MapValueCodec {
    using Middle = uint32_t;
    using Wide = std::optional<int64_t>;
    using WideList = MaskedList<int64_t>;
    static constexpr uint16_t unpaintedNarrow = 0x8000;
    static constexpr uint32_t unpaintedMiddle = 0x80000000;
    static std::optional<uint16_t> narrow(const std::optional<int64_t>& value)
    {
        if (!value)
            return unpaintedNarrow;
        if (*value >= -INT16_MAX && *value <= INT16_MAX)
            return uint16_t(int16_t(*value));
        return std::nullopt;
    }
    static std::optional<int64_t> fromNarrow(uint16_t code)
    {
        return code == unpaintedNarrow ? std::nullopt : std::optional<int64_t>(int16_t(code));
    }
    static std::optional<uint32_t> middle(const std::optional<int64_t>& value)
    {
        if (!value)
            return unpaintedMiddle;
        if (*value >= -INT32_MAX && *value <= INT32_MAX)
            return uint32_t(int32_t(*value));
        return std::nullopt;
    }
    static std::optional<int64_t> fromMiddle(uint32_t code)
    {
        return code == unpaintedMiddle ? std::nullopt : std::optional<int64_t>(int32_t(code));
    }
    // Made afresh rather than copied: a copy of an unpainted value reads its
    // unset number, which the compiler warns of.
    static Wide wide(const std::optional<int64_t>& value) { return value ? Wide(*value) : Wide(); }
    static std::optional<int64_t> fromWide(const Wide& value) { return value; }
};

// A layer's cells and values: lists shared between copies of a map in leaves
// of 64 cells, so that an undo snapshot of a map holds only the leaves an edit
// changed (a stroke across rows changes a leaf a row) and comparing two
// snapshots skips the leaves they share; 2 bytes a cell where the layer's
// cells or values fit them, cells and values in 4 where they fit those, and
// values in 8 (and a bit for whether each is painted) past them.
using MapCellList = CompactList<std::optional<TileEntry>, MapCellCodec>;
using MapValueList = CompactList<std::optional<int64_t>, MapValueCodec>;

// One layer of a map's stack. Which of `cells`, `values` and `items` a layer
// holds follows its kind (checked by `ProjectMap::isValid`):
//   tiles:            cells (width × height), no values, no items
//   values:           values (width × height), no cells, no items
//   objects, sprites: items (any number), no cells, no values
// Cells and values are row-major from the top-left: cell (c, r) is element c + r × width.
struct MapLayer {
    // What a layer holds. Objects and sprites layers hold items alike; only the
    // items of sprites layers count against the machine's sprite limits.
    class Kind {
    public:
        enum Value : uint8_t { tiles, values, objects, sprites };

        constexpr Kind() = default;
        constexpr Kind(Value value)
            : m_value(value)
        {
        }
        constexpr operator Value() const { return m_value; }
        constexpr Value value() const { return m_value; }

        // tiles, values, objects, sprites.
        static std::span<const Kind> allCases();
        // Exactly the stored names "tiles", "values", "objects", "sprites".
        static std::optional<Kind> fromRawValue(std::string_view raw);
        std::string_view rawValue() const;

    private:
        Value m_value = tiles;
    };

    std::string name;
    Kind kind = Kind::tiles;
    bool visible = true;
    // Protected from editing in the editor; the map operations do not look at it.
    bool locked = false;
    // Tiles layers: one entry a cell, none for an empty cell.
    std::optional<MapCellList> cells;
    // Values layers: one value a cell, none for an unpainted cell.
    std::optional<MapValueList> values;
    // Objects and sprites layers: the items in drawing order, the last on
    // top, shared between copies of the map until one changes them.
    std::optional<MapItemList> items;
    // Values layers: the tile property unpainted cells take their value from.
    std::optional<std::string> property;
    // Values layers: the tiles layer whose tiles those values follow.
    std::optional<std::string> source;

    MapLayer() = default;
    // A new visible, unlocked layer with exactly the storage of its kind: width ×
    // height empty cells or unpainted values, or an empty item list. A negative
    // size counts as 0; the caller keeps width × height within
    // ProjectMap::maxCells (a larger size gets no storage at all).
    MapLayer(std::string name, Kind kind, int64_t width, int64_t height);
    // The same, refused when a tiles or values layer of that size cannot be held.
    static std::expected<MapLayer, MapSizeError> make(std::string name, Kind kind, int64_t width, int64_t height);

    // Whether the layer holds exactly the storage of its kind for a map of
    // `cellCount` cells.
    bool holdsStorageOfKind(int64_t cellCount) const;

    friend bool operator==(const MapLayer&, const MapLayer&) = default;
};

void to_json(nlohmann::json& json, const MapLayer::Kind& kind);
void from_json(const nlohmann::json& json, MapLayer::Kind& kind);

// "name", "kind", "visible" and "locked" are required; "cells", "values",
// "items", "property" and "source" are written only when present and read as
// absent when missing or null. Nothing else is tested on reading.
// Written in that order with ordered_json, sorted with json.
void to_json(nlohmann::json& json, const MapLayer& layer);
void to_json(nlohmann::ordered_json& json, const MapLayer& layer);
void from_json(const nlohmann::json& json, MapLayer& layer);

} // namespace pixmoor
