#pragma once

// The shape of a project file's JSON entries, the manifest and a map entry,
// said once: each node by its place (its parent and key), what form its value
// takes, whether it is a counted list and which limit bounds it, and which of
// its strings count toward the texts' total. The reader's filter walks it
// (what is kept, what is dropped, what is counted as it arrives), and so do
// the checks the writer and the commands make of a project before it is
// written (its texts and counts), so that a field added to a tile property is
// one row here beside its codec.

#include "formats/project/Project.hpp"
#include "maps/Metatile.hpp"
#include "maps/ProjectMap.hpp"
#include "maps/TileProperty.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace pixmoor::manifestShape {

// What a node's value is. An object keeps only the keys of its rows (any
// other key is dropped with its value); a list's elements, by position or
// by key, are its one child row; a value, and what `whole` holds, is read
// whole by its decoder, every key in it kept.
enum class Form : uint8_t { object, list, value, whole };

// A list gathered apart as its elements arrive (ProjectJson.hpp).
enum class Gathered : uint8_t { none, propertyValues, cells, values };

// A number the reader takes as it arrives: the manifest's format (refused
// when newer than read), a map's width and height (which bound its layers).
enum class Declares : uint8_t { none, format, width, height };

// How a node's strings count toward the texts' total: none; the strings the
// node's `strings` gives of its owner; the owner's name (a rename changes
// it); the owner's entry path (made of its name); a part's name that the
// node's `strings` gives (a rename of that part follows it).
enum class Text : uint8_t { none, field, name, path, partName };

using Index = uint8_t;
using Limit = ProjectError::Limit;
// How many limits there are: a table of something for each, by Limit.
inline constexpr size_t limitCount = size_t(Limit::nesting) + 1;
using TextVisit = std::function<void(std::string_view)>;
using ElementVisit = std::function<void(const void*)>;
// The strings a node holds of its owner (the part, tile property, map... the
// parent object stands for), and a list's elements and their count.
using Strings = void (*)(const void* owner, const TextVisit& visit);
using Elements = void (*)(const void* owner, const ElementVisit& visit);
using Count = uint64_t (*)(const void* owner);

struct Node {
    Index id;
    Index parent;
    // The key in the parent object; empty for a list's element.
    std::string_view key;
    Form form;
    // A list whose elements count against this limit.
    Limit counted = Limit::none;
    Gathered gathered = Gathered::none;
    Declares declares = Declares::none;
    // An archive entry's path: no longer than a ZIP entry name holds.
    bool path = false;
    // Kept where only the first part is (the rest counted only).
    bool firstPart = true;
    Text text = Text::none;
    Strings strings = nullptr;
    Elements elements = nullptr;
    Count count = nullptr;
};

namespace detail {

template <class> struct MemberOf;
template <class Owner, class Type> struct MemberOf<Type Owner::*> {
    using owner = Owner;
    using type = Type;
};

template <class Value> void visitStrings(const Value& value, const TextVisit& visit)
{
    if constexpr (std::is_convertible_v<const Value&, std::string_view>)
        visit(value);
    else if constexpr (requires { value.rawValue(); })
        visit(value.rawValue());
    else if constexpr (requires { value.has_value(); }) {
        if (value)
            visitStrings(*value, visit);
    } else {
        for (const auto& element : value)
            visitStrings(element, visit);
    }
}

} // namespace detail

// The strings of a member (a string, a kind spelled by its raw value, an
// optional or a list of those).
template <auto member> constexpr Strings stringsOf()
{
    using Owner = typename detail::MemberOf<decltype(member)>::owner;
    return [](const void* owner, const TextVisit& visit) {
        detail::visitStrings(static_cast<const Owner*>(owner)->*member, visit);
    };
}

// The elements of a list member, and how many it holds.
template <auto member> constexpr Elements elementsOf()
{
    using Owner = typename detail::MemberOf<decltype(member)>::owner;
    return [](const void* owner, const ElementVisit& visit) {
        for (const auto& element : static_cast<const Owner*>(owner)->*member)
            visit(&element);
    };
}
template <auto member> constexpr Count countOf()
{
    using Owner = typename detail::MemberOf<decltype(member)>::owner;
    return [](const void* owner) { return uint64_t((static_cast<const Owner*>(owner)->*member).size()); };
}

// A map layer's items: their names, types and properties count.
void visitItemTexts(const void* layer, const TextVisit& visit);
// A map layer's items, and an item's properties.
uint64_t itemCount(const void* layer);
uint64_t itemPropertyCount(const void* item);
void layerItems(const void* layer, const ElementVisit& visit);
// A project's parts and maps.
void projectParts(const void* project, const ElementVisit& visit);
void projectMaps(const void* project, const ElementVisit& visit);
uint64_t partCount(const void* project);
uint64_t mapCount(const void* project);

// The nodes, each named by its index. Children of a node stand together.
enum Id : Index {
    // The manifest.
    manifest,
    format,
    parts,
    maps,
    part,
    mapEntry,
    partName,
    partFile,
    properties,
    metatiles,
    mapEntryName,
    mapEntryFile,
    property,
    metatile,
    propertyName,
    propertyKind,
    choices,
    values,
    metatileName,
    metatileWidth,
    metatileHeight,
    entries,
    choice,
    propertyValue,
    entry,
    // A map entry.
    map,
    mapName,
    mapWidth,
    mapHeight,
    tilePart,
    spritePart,
    layers,
    target,
    tiles512,
    tilemapColumns,
    layer,
    layerName,
    layerKind,
    visible,
    locked,
    cells,
    layerValues,
    items,
    layerProperty,
    layerSource,
    cell,
    layerValue,
    item,
    itemName,
    itemType,
    itemGraphic,
    itemX,
    itemY,
    itemProperties,
    itemProperty,
    nodeCount,
};

// No node: the place is not in the table.
inline constexpr Index none = 0xFF;

using enum Form;
inline constexpr std::array<Node, nodeCount> nodes { {
    { .id = manifest, .parent = none, .key = "", .form = object },
    { .id = format, .parent = manifest, .key = "format", .form = value, .declares = Declares::format },
    { .id = parts,
        .parent = manifest,
        .key = "parts",
        .form = list,
        .counted = Limit::partCount,
        .elements = projectParts,
        .count = partCount },
    { .id = maps,
        .parent = manifest,
        .key = "maps",
        .form = list,
        .counted = Limit::mapCount,
        .firstPart = false,
        .elements = projectMaps,
        .count = mapCount },
    { .id = part, .parent = parts, .key = "", .form = object },
    { .id = mapEntry, .parent = maps, .key = "", .form = object },
    { .id = partName, .parent = part, .key = "name", .form = value, .text = Text::name },
    { .id = partFile, .parent = part, .key = "file", .form = value, .path = true, .text = Text::path },
    { .id = properties,
        .parent = part,
        .key = "properties",
        .form = list,
        .counted = Limit::propertyCount,
        .firstPart = false,
        .elements = elementsOf<&ProjectPart::properties>(),
        .count = countOf<&ProjectPart::properties>() },
    { .id = metatiles,
        .parent = part,
        .key = "metatiles",
        .form = list,
        .counted = Limit::metatileCount,
        .firstPart = false,
        .elements = elementsOf<&ProjectPart::metatiles>(),
        .count = countOf<&ProjectPart::metatiles>() },
    { .id = mapEntryName, .parent = mapEntry, .key = "name", .form = value, .text = Text::name },
    { .id = mapEntryFile, .parent = mapEntry, .key = "file", .form = value, .path = true, .text = Text::path },
    { .id = property, .parent = properties, .key = "", .form = object },
    { .id = metatile, .parent = metatiles, .key = "", .form = object },
    { .id = propertyName,
        .parent = property,
        .key = "name",
        .form = value,
        .text = Text::field,
        .strings = stringsOf<&TileProperty::name>() },
    { .id = propertyKind,
        .parent = property,
        .key = "kind",
        .form = value,
        .text = Text::field,
        .strings = stringsOf<&TileProperty::kind>() },
    { .id = choices,
        .parent = property,
        .key = "choices",
        .form = list,
        .counted = Limit::propertyChoices,
        .text = Text::field,
        .strings = stringsOf<&TileProperty::choices>(),
        .count = countOf<&TileProperty::choices>() },
    { .id = values,
        .parent = property,
        .key = "values",
        .form = list,
        .counted = Limit::propertyValues,
        .gathered = Gathered::propertyValues,
        .count = countOf<&TileProperty::values>() },
    { .id = metatileName,
        .parent = metatile,
        .key = "name",
        .form = value,
        .text = Text::field,
        .strings = stringsOf<&Metatile::name>() },
    { .id = metatileWidth, .parent = metatile, .key = "width", .form = value },
    { .id = metatileHeight, .parent = metatile, .key = "height", .form = value },
    { .id = entries,
        .parent = metatile,
        .key = "entries",
        .form = list,
        .counted = Limit::metatileEntries,
        .count = countOf<&Metatile::entries>() },
    { .id = choice, .parent = choices, .key = "", .form = value },
    { .id = propertyValue, .parent = values, .key = "", .form = value },
    { .id = entry, .parent = entries, .key = "", .form = value },

    { .id = map, .parent = none, .key = "", .form = object },
    { .id = mapName, .parent = map, .key = "name", .form = value, .text = Text::name },
    { .id = mapWidth, .parent = map, .key = "width", .form = value, .declares = Declares::width },
    { .id = mapHeight, .parent = map, .key = "height", .form = value, .declares = Declares::height },
    { .id = tilePart,
        .parent = map,
        .key = "tilePart",
        .form = value,
        .text = Text::partName,
        .strings = stringsOf<&ProjectMap::tilePart>() },
    { .id = spritePart,
        .parent = map,
        .key = "spritePart",
        .form = value,
        .text = Text::partName,
        .strings = stringsOf<&ProjectMap::spritePart>() },
    { .id = layers,
        .parent = map,
        .key = "layers",
        .form = list,
        .counted = Limit::layerCount,
        .elements = elementsOf<&ProjectMap::layers>(),
        .count = countOf<&ProjectMap::layers>() },
    { .id = target,
        .parent = map,
        .key = "target",
        .form = value,
        .text = Text::field,
        .strings = stringsOf<&ProjectMap::target>() },
    { .id = tiles512, .parent = map, .key = "tiles512", .form = value },
    { .id = tilemapColumns, .parent = map, .key = "tilemapColumns", .form = value },
    { .id = layer, .parent = layers, .key = "", .form = object },
    { .id = layerName,
        .parent = layer,
        .key = "name",
        .form = value,
        .text = Text::field,
        .strings = stringsOf<&MapLayer::name>() },
    { .id = layerKind,
        .parent = layer,
        .key = "kind",
        .form = value,
        .text = Text::field,
        .strings = stringsOf<&MapLayer::kind>() },
    { .id = visible, .parent = layer, .key = "visible", .form = value },
    { .id = locked, .parent = layer, .key = "locked", .form = value },
    { .id = cells, .parent = layer, .key = "cells", .form = list, .gathered = Gathered::cells },
    { .id = layerValues, .parent = layer, .key = "values", .form = list, .gathered = Gathered::values },
    // The items' texts are said at once here, not by their rows.
    { .id = items,
        .parent = layer,
        .key = "items",
        .form = list,
        .counted = Limit::itemCount,
        .text = Text::field,
        .strings = visitItemTexts,
        .elements = layerItems,
        .count = itemCount },
    { .id = layerProperty,
        .parent = layer,
        .key = "property",
        .form = value,
        .text = Text::field,
        .strings = stringsOf<&MapLayer::property>() },
    { .id = layerSource,
        .parent = layer,
        .key = "source",
        .form = value,
        .text = Text::field,
        .strings = stringsOf<&MapLayer::source>() },
    { .id = cell, .parent = cells, .key = "", .form = value },
    { .id = layerValue, .parent = layerValues, .key = "", .form = value },
    { .id = item, .parent = items, .key = "", .form = object },
    { .id = itemName, .parent = item, .key = "name", .form = value },
    { .id = itemType, .parent = item, .key = "type", .form = value },
    { .id = itemGraphic, .parent = item, .key = "graphic", .form = value },
    { .id = itemX, .parent = item, .key = "x", .form = value },
    { .id = itemY, .parent = item, .key = "y", .form = value },
    // An object keyed by the properties' names: a list by key.
    { .id = itemProperties,
        .parent = item,
        .key = "properties",
        .form = list,
        .counted = Limit::itemProperties,
        .count = itemPropertyCount },
    { .id = itemProperty, .parent = itemProperties, .key = "", .form = value },
} };

// Where each node's children stand in `nodes`: from `first`, `count` of them.
struct Children {
    Index first = 0;
    Index count = 0;
};
inline constexpr std::array<Children, nodeCount> children = [] {
    std::array<Children, nodeCount> result {};
    for (Index i = 0; i < nodeCount; ++i) {
        const Index parent = nodes[i].parent;
        if (parent == none)
            continue;
        if (result[parent].count == 0)
            result[parent].first = i;
        ++result[parent].count;
    }
    return result;
}();

// The table is what the reader relies on: each row at its index, children
// together after their parent, a list's element its only child.
inline constexpr bool wellFormed = [] {
    for (Index i = 0; i < nodeCount; ++i) {
        const Node& node = nodes[i];
        if (node.id != i || (node.parent != none && node.parent >= i))
            return false;
        if (node.parent != none
            && (i < children[node.parent].first || i >= children[node.parent].first + children[node.parent].count))
            return false;
        if ((node.form == Form::list) != (children[i].count == 1 && nodes[children[i].first].key.empty()))
            return false;
        if (node.form != Form::object && node.form != Form::list && children[i].count != 0)
            return false;
    }
    return true;
}();
static_assert(wellFormed);

// The row of `key` in the object `node` stands for: none where the object
// keeps only its rows' keys and has none of `key`; readWhole anywhere its
// decoder reads everything.
inline constexpr Index readWhole = 0xFE;
constexpr Index keyed(Index node, std::string_view key)
{
    if (node >= nodeCount)
        return readWhole;
    const Children found = children[node];
    switch (nodes[node].form) {
    case Form::list: return found.first;
    case Form::object:
        for (Index i = found.first; i < found.first + found.count; ++i)
            if (nodes[i].key == key)
                return i;
        return none;
    default: return readWhole;
    }
}
// The row of an element of the list `node` stands for (an array where an
// object stands is read whole).
constexpr Index element(Index node)
{
    return node < nodeCount && nodes[node].form == Form::list ? children[node].first : readWhole;
}
// Whether the object `node` stands for keeps only its rows' keys.
constexpr bool filters(Index node)
{
    return node < nodeCount && nodes[node].form == Form::object;
}

} // namespace pixmoor::manifestShape
