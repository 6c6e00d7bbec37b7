#pragma once

// The JSON entries of a project file (the manifest, each map) read as their
// text streams out of the archive: parsed piece by piece into values, while
// what the values will cost once decoded is counted against a budget, so that
// the text is never held whole and a file is refused as soon as it passes a
// limit. Runs of white space between tokens are passed over as they arrive:
// padding costs only the time to inflate it.
//
// The manifest's tile property values, which a project can hold by the
// million, are gathered straight into lists of integers (8 bytes a value)
// rather than one JSON value each (16 bytes and more); a map layer's cells
// and values, by the ten million, straight into the compact lists the layer
// holds (2 bytes a cell where they fit), each leaf of them counted as held.
//
// What the decoders never look at is not held: the value under a key they do
// not read (in the manifest's root, parts, maps, tile properties and
// metatiles, and in a map's root and layers) is checked and passed over
// without the parser, and so is a key there too long to be one they read
// (past `longestKey` bytes, where the parser sees only its first bytes). Such
// a key and each value it holds cost the budget what they would cost held (a
// string not its characters), so that dense JSON under such keys takes time
// in proportion to the budget, as held values do. Every
// other string is refused as soon as it passes `Bounds::text`, before the
// parser holds more of it (a part's or map's "file" as soon as it passes
// what a ZIP entry name can hold); a number as soon as it passes
// `Bounds::number` characters, wherever it stands; a map layer's cells and
// values as soon as they pass the cells the map declares. A NUL byte
// anywhere, or anything but white space after the value, is not JSON.
//
// Strings passed over are stepped across eight bytes at a time where they
// are plain ASCII, at about the speed the archive inflates them.

#include "document/MemoryRefusal.hpp"
#include "formats/streams/ByteStream.hpp"
#include "maps/MapLayer.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

namespace pixmoor::projectJson {

// What a JSON entry may hold. Each count bounds the entries of one kind in
// the whole text; `budget` bounds what the decoded values cost, as the
// reader counts it (a few dozen bytes a value and key, and the characters of
// every string too long to sit in place).
struct Bounds {
    uint64_t budget = UINT64_MAX;
    // Only for the manifest: objects in the root's "parts" and "maps", tile
    // properties in every part's "properties", and their values together;
    // metatiles in every part's "metatiles", and their entries together; the
    // tile properties' choices together.
    uint64_t parts = UINT64_MAX;
    uint64_t maps = UINT64_MAX;
    uint64_t properties = UINT64_MAX;
    uint64_t values = UINT64_MAX;
    uint64_t metatiles = UINT64_MAX;
    uint64_t entries = UINT64_MAX;
    uint64_t choices = UINT64_MAX;
    // Only for a map: its layers, its items, and those items' properties
    // (what is left of each for the project's maps together).
    uint64_t layers = UINT64_MAX;
    uint64_t items = UINT64_MAX;
    uint64_t itemProperties = UINT64_MAX;
    // The longest string kept, in bytes as the text spells it (escapes and
    // all), keys included.
    uint64_t text = UINT64_MAX;
    // The longest number, in characters, wherever it stands (dropped or not).
    uint64_t number = UINT64_MAX;
    // What the kept strings longer than `shortString` bytes hold together,
    // keys included, in bytes decoded (Read::text): the part of the budget
    // that names, paths and other texts take.
    uint64_t textTotal = UINT64_MAX;
    // Only for the manifest: a root "format" above it is refused as soon as
    // it is read, whatever limit the rest of the text would pass.
    int64_t newestFormat = INT64_MAX;
    // The most the values may hold, as they are held (Read::held); and the
    // gauge asked, again as they grow, what the process may still take
    // (none: only `memory` bounds them). Past either the text is refused for
    // memory (memoryShort) before the values hold more.
    uint64_t memory = UINT64_MAX;
    const MemoryGauge* gauge = nullptr;
};

enum class Verdict : uint8_t {
    fits,
    // Not JSON, or a tile property with
    // more values than any part has patterns, or with values that are not
    // integers, or a map layer with more cells than the map declares (the
    // decoders would refuse those too).
    notJson,
    // A kept string longer than Bounds::text.
    tooLongText,
    // A number longer than Bounds::number.
    tooLongNumber,
    // Arrays and objects nested deeper than json::maxNesting.
    tooDeep,
    // Kept strings together past Bounds::textTotal.
    tooMuchText,
    // The manifest's format is newer than Bounds::newestFormat (Read::format).
    newerFormat,
    overBudget,
    tooManyParts,
    tooManyMaps,
    tooManyProperties,
    tooManyValues,
    tooManyMetatiles,
    tooManyEntries,
    tooManyChoices,
    tooManyLayers,
    tooManyItems,
    tooManyItemProperties,
    // Memory ran out while the values were read.
    outOfMemory,
    // The values would hold more than Bounds::memory (Read::needed).
    memoryShort,
};

// Where the text is a manifest, its tile properties' values are gathered
// apart: the property's "values" is then a binary value whose subtype is the
// index of its list in `values`.
enum class Shape : uint8_t { manifest, map };

// Frees `value` back to front, what it holds first, and never throws: the
// library's own destructor gathers a large list's elements anew before it
// frees them, which needs memory just where there may be none left.
void release(nlohmann::json& value) noexcept;

struct Read {
    Read() = default;
    Read(Read&&) = default;
    Read& operator=(Read&&) = delete;
    ~Read() { release(value); }

    Verdict verdict = Verdict::fits;
    // What the values cost, as the budget counts it, and what of it the
    // long strings hold (Bounds::textTotal) (when they fit).
    uint64_t spent = 0;
    uint64_t text = 0;
    // The manifest's format (newerFormat).
    int64_t format = 0;
    // What the values would hold at least, and what they could have held
    // (memoryShort).
    uint64_t needed = 0;
    uint64_t available = 0;
    // A map's layers, items and item properties, each counted as it
    // arrives (when they fit).
    uint64_t layerCount = 0;
    uint64_t itemCount = 0;
    uint64_t itemPropertyCount = 0;
    // What the values hold, as they are held: each value built at what its
    // node costs, a map's layers and items decoded at what backs them (their
    // strings, their lists' capacity), a layer's cells and values at the
    // leaves they hold (a leaf shared by repeated rows held once).
    uint64_t held = 0;
    nlohmann::json value;
    std::vector<std::vector<int64_t>> values;
    // A map's layers' cells and values, gathered apart: the layer's "cells"
    // or "values" is then a binary value whose subtype is the index of its
    // list here.
    std::vector<MapCellList> cells;
    std::vector<MapValueList> layerValues;
    // A map's layers, each decoded as soon as its text ends (its items each
    // as soon as theirs does), never held as JSON values together: the
    // root's "layers" then holds only what is not a layer object. Whether a
    // layer or item failed to decode (the map is then none: its verdict is
    // still the text's).
    std::vector<MapLayer> layers;
    bool undecodable = false;
};

// Strings up to this many bytes sit in their value; longer ones cost their
// bytes too, and count against Bounds::textTotal.
inline constexpr uint64_t shortString = 15;
// The longest key kept where the decoders read only the keys they know: a
// key the decoders read is shorter than a sixth of it even with every
// character escaped.
inline constexpr uint64_t longestKey = 128;
// The longest "file" of a part or map, in bytes decoded: the most a ZIP entry
// name holds. Spelled with escapes it may take six bytes a byte.
inline constexpr uint64_t longestEntryName = 65535;

// What read() keeps: the values; the values but for the tile properties'
// values (counted, and left as empty lists); only the root's "format" and
// the first part's "name" and "file" (the rest counted and checked, as by
// the others: for the programs that show a file's first part); or nothing
// but the verdict (the writers check their own text so).
enum class Keep : uint8_t { all, allButPropertyValues, firstPart, nothing };

// Reads the text from `in` to its end.
Read read(ByteStream& in, Shape shape, const Bounds& bounds, Keep keep = Keep::all);

namespace detail {
// How dropped values are passed over: those that have arrived whole in a
// loop of their own, or step by step only (the same reading without that
// loop, which the benchmark of it measures beside it).
enum class Passing : uint8_t { quickly, stepByStep };
Read read(ByteStream& in, Shape shape, const Bounds& bounds, Keep keep, Passing passing);
} // namespace detail

// The list a manifest property's "values" stands for, moved out of `read`;
// nullptr when the value is not one of those read() left.
std::vector<int64_t>* gatheredValues(const nlohmann::json& value, Read& read);

// The list a map layer's "cells" or "values" stands for, moved out of `read`;
// nullptr when the value is not one of those read() left.
MapCellList* gatheredCells(const nlohmann::json& value, Read& read);
MapValueList* gatheredLayerValues(const nlohmann::json& value, Read& read);

} // namespace pixmoor::projectJson
