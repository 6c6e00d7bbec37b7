#pragma once

// The manifest "project.json", which names every part and map of a project
// and the archive entry each lives in, and the maps' own entries: read as
// they stream out of the archive, each inflated once.

#include "document/MemoryRefusal.hpp"
#include "formats/project/PartKind.hpp"
#include "formats/project/Project.hpp"
#include "formats/zip/ZipReader.hpp"
#include "maps/Metatile.hpp"
#include "maps/TileProperty.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pixmoor::projectJson {
struct Read;
}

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
    // What its long strings took of ProjectFileLimits::textTotal.
    uint64_t text = 0;
};

// What a failure to open an archive entry the project needs means: an
// encrypted or otherwise compressed entry says so, anything else is `other`.
ProjectError entryError(ZipReader::Failure failure, const std::string& entry, ProjectError other);

// The archive's manifest, read within the limits; unreadable,
// unsupportedFormat, tooLarge naming a limit, or an entry error. With
// `firstPart` only the first part's name and file are kept (the rest is
// still counted and checked against the limits), for the programs that show
// only that part.
std::expected<Manifest, ProjectError> read(ZipReader& archive, const ProjectFileLimits& limits, bool firstPart = false);

// The map a map entry's text holds once read (its layers' cells and values
// moved out of `read` into the layers), without its name; nothing when the
// values are not a map's.
std::optional<ProjectMap> decodedMap(projectJson::Read& read);

// What is left, for the maps still to be read, of the limits on the maps
// together: the budget of what their values cost, their long strings
// (textTotal), and their layers, items and item properties.
struct MapsLeft {
    explicit MapsLeft(const ProjectFileLimits& limits, uint64_t manifestText);
    uint64_t budget;
    uint64_t text;
    uint64_t layers;
    uint64_t items;
    uint64_t itemProperties;
};

// The map in the entry at `path`, what it holds taken from `left`;
// invalidMap naming it, tooLarge for a limit it passes, or an entry error.
// `memory` says what the process may still take, asked again as the map
// grows (the memoryShort refusal names what the map needs and what it
// could have).
std::expected<ProjectMap, ProjectError> readMap(ZipReader& archive, const Map& entry, MapsLeft& left,
    const ProjectFileLimits& limits, const MemoryGauge& memory);

} // namespace pixmoor::projectManifest

// The names of a project archive's entries, as the writer gives them out: one
// document PNG per part in a folder by the part's kind, one JSON per map in
// "maps", and the manifest. Readers follow the manifest only: no entry path is
// ever used for anything but looking the entry up in the archive.

namespace pixmoor::projectEntries {

inline constexpr std::string_view manifestPath = "project.json";
inline constexpr std::string_view mapFolder = "maps";

// "screens", "sprites" or "tiles".
std::string_view folder(PartKind kind);

// The name as a file name: the path separators "/" and "\", the ":" that some
// systems refuse, and control characters (a NUL would cut the path short)
// become "-". These are single bytes in UTF-8 that never occur inside a
// multi-byte sequence, so every other character stays whole. Nothing is
// trimmed here.
std::string fileName(std::string_view name);

// The archive paths given out during one write, compared as names ignoring
// case, so that no two entries differ only in letter case.
//
// A path is the folder, "/", the file name, a number where the name is taken
// already (" 2", " 3", ...) and the extension. A ZIP entry's name holds at
// most projectJson::longestEntryName bytes, and a name may be longer than
// that (the manifest keeps names of up to ProjectFileLimits::text): where
// the path would pass it, the file name is cut after the last whole
// character (a user-perceived one, combining marks and all) that leaves room
// for the number and the extension. Readers follow the manifest's "file", so
// a cut path opens as any other; every path that fits is as it always was.
class PathTable {
public:
    std::string path(std::string_view folder, std::string_view name, std::string_view extension);

private:
    std::unordered_set<std::string> m_taken;
    // The next number to try for a file name already given out, by the
    // caseless key of its path without a number: every number below it is
    // taken, so a table of names alike costs no more than one of names apart.
    std::unordered_map<std::string, uint64_t> m_next;
};

// The longest start of `text` of at most `bytes` bytes that ends between two
// user-perceived characters of it (the whole text when it fits).
std::string_view characterPrefix(std::string_view text, size_t bytes);

} // namespace pixmoor::projectEntries
