#pragma once

// The manifest "project.json", which names every part and map of a project
// and the archive entry each lives in, and the maps' own entries: read as
// they stream out of the archive, each inflated once.

#include "formats/Project.hpp"
#include "formats/ZipReader.hpp"
#include "maps/Metatile.hpp"
#include "maps/TileProperty.hpp"

#include <expected>
#include <string>
#include <vector>

namespace pixmoor::projectManifest {

// The manifest's format number: a file with a higher one was written by a
// later version and is refused.
inline constexpr int64_t currentFormat = 1;

struct Part {
    std::string name;
    std::string file;
    std::vector<TileProperty> properties;
    std::vector<Metatile> metatiles;
};

// A map entry's "properties" and "metatiles", if any, are not read.
struct Map {
    std::string name;
    std::string file;
};

struct Manifest {
    int64_t format = currentFormat;
    std::vector<Part> parts;
    std::vector<Map> maps;
};

// What a failure to open an archive entry the project needs means: an
// encrypted or otherwise compressed entry says so, anything else is `other`.
ProjectError entryError(ZipReader::Failure failure, const std::string& entry, ProjectError other);

// The archive's manifest, read within the limits; unreadable,
// unsupportedFormat, tooLarge naming a limit, or an entry error. Without
// `propertyValues` the tile properties are read with no values (they are
// still counted against the limits), for the programs that show only a part.
std::expected<Manifest, ProjectError> read(
    ZipReader& archive, const ProjectFileLimits& limits, bool propertyValues = true);

// The map in the entry at `path`, its cost taken from `budget` (what is left
// of the maps limit); invalidMap naming it, tooLarge for the maps limit, or
// an entry error.
std::expected<ProjectMap, ProjectError> readMap(
    ZipReader& archive, const Map& entry, uint64_t& budget, const ProjectFileLimits& limits);

} // namespace pixmoor::projectManifest
