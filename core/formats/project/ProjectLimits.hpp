#pragma once

// ProjectFileLimits as the project reader and writer both apply them: the
// error that names a limit, the bounds a JSON entry is read within, and what
// a verdict on one means.

#include "formats/project/Project.hpp"
#include "formats/project/ProjectJson.hpp"

#include <optional>
#include <span>

namespace pixmoor::projectLimits {

// tooLarge naming the limit and its value.
ProjectError passed(ProjectError::Limit limit, const ProjectFileLimits& limits);

// What the manifest is read within.
projectJson::Bounds manifestBounds(const ProjectFileLimits& limits);

// None when the JSON entry fits; else the error: tooLarge naming the limit
// passed (`budget` is the one whose budget ran out: manifest or maps), or
// `malformed` for a text that is not what it should be.
std::optional<ProjectError> refusal(projectJson::Verdict verdict, ProjectError::Limit budget,
    const ProjectFileLimits& limits, const ProjectError& malformed);

// The checks below are what the writer refuses before it encodes anything,
// and what the commands that make parts, maps, tile properties and their
// values, and frames and assets of a part, ask of what they would make, so
// that the editor makes nothing it cannot save. Where they take a part index,
// the part at that index is taken as given instead of as the project holds
// it, and the index one past the last part stands for a part added.

// The tile data of all parts together: tile properties, their values and
// choices, metatiles and their entries.
struct PropertyTotals {
    uint64_t properties = 0;
    uint64_t values = 0;
    uint64_t choices = 0;
    uint64_t metatiles = 0;
    uint64_t entries = 0;
};
PropertyTotals propertyTotals(const Project& project, int64_t part, std::span<const TileProperty> properties,
    std::span<const Metatile> metatiles);

// The first count limit the project's tile data passes (tile properties,
// their values, their choices, metatiles, their entries), known without
// encoding anything.
std::optional<ProjectError> propertiesPassed(const Project& project, const ProjectFileLimits& limits);
std::optional<ProjectError> propertiesPassed(const Project& project, const ProjectFileLimits& limits, int64_t part,
    std::span<const TileProperty> properties, std::span<const Metatile> metatiles);

// What the documents of all parts count together (PixmoorPNG::documentBytes
// each); saturates instead of overflowing.
uint64_t documentsBytes(const Project& project);
// The same with `document` as the part's.
uint64_t documentsBytes(const Project& project, int64_t part, const PixelDocument& document);
// The first limit the project passes with `document` as the part's: that
// document's own as a document PNG under limits.documents
// (PixmoorPNG::passedLimit), then the documents of all parts together.
std::optional<ProjectWriteError> documentPassed(
    const Project& project, const ProjectFileLimits& limits, int64_t part, const PixelDocument& document);

// The first limit the project passes with `part` added: the part count, its
// document (as above), then its tile data with the others'.
std::optional<ProjectWriteError> partPassed(
    const Project& project, const ProjectFileLimits& limits, const ProjectPart& part);
// The map count with one more map.
std::optional<ProjectError> mapPassed(const Project& project, const ProjectFileLimits& limits);

using pixmoor::MapTotals;
// The layers, items and item properties of one map, counted.
MapTotals mapTotals(const ProjectMap& map);
// Those of the project's maps with the map at `map` made as `made` (one past
// the last map: `made` added; none: the maps as they are): the project's
// totals, with `made` counted.
MapTotals mapTotals(const Project& project, int64_t map = -1, const ProjectMap* made = nullptr);
// The project's totals with the map at `map` (or one past the last) holding
// `made` instead, whose totals the caller has counted.
MapTotals mapTotals(const Project& project, int64_t map, const MapTotals& made);
// The first of those limits the project's maps pass, with the map at `map`
// made as `made` as above.
std::optional<ProjectError> mapContentsPassed(
    const Project& project, const ProjectFileLimits& limits, int64_t map = -1, const ProjectMap* made = nullptr);
// The first of those limits the totals pass.
std::optional<ProjectError> mapContentsPassed(const MapTotals& totals, const ProjectFileLimits& limits);

// The first count limit the project passes as it is (parts, maps, tile
// data as propertiesPassed, the maps' layers, items and item properties,
// then the documents together): the writer's check
// before it encodes anything.
std::optional<ProjectError> countPassed(const Project& project, const ProjectFileLimits& limits);

// A change of names or an addition, as the text checks below take it: the
// part or map at an index renamed (maps that use the part follow it), or a
// part or map added at the end.
struct Naming {
    int64_t part = -1;
    int64_t map = -1;
    std::string_view name;
    const ProjectPart* addedPart = nullptr;
    const ProjectMap* addedMap = nullptr;
};

// What the strings longer than projectJson::shortString of the manifest and
// the maps the writer writes hold together (as the reader counts them
// against textTotal), with `change` made: names, the entries' paths (each
// holding its part's or map's name, cut where it would pass what a ZIP entry
// name holds), tile property names and choices, metatile names, and the
// maps' own texts. Saturates instead of overflowing.
uint64_t textBytes(const Project& project, const Naming& change = {});
// The longest text as the writer spells it, with `change` made.
uint64_t longestText(const Project& project, const Naming& change = {});
// The bytes the JSON writer spells `text` in (each quote, backslash and
// control character escaped).
uint64_t spelledLength(std::string_view text);
// The first text limit the project passes with `change` made: a string
// longer than limits.text as spelled, then the texts together. (No name
// makes a path longer than a ZIP entry name holds: the writer cuts it.)
std::optional<ProjectError> textPassed(
    const Project& project, const ProjectFileLimits& limits, const Naming& change = {});

} // namespace pixmoor::projectLimits
