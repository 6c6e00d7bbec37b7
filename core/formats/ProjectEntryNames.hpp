#pragma once

// The names of a project archive's entries, as the writer gives them out: one
// document PNG per part in a folder by the part's kind, one JSON per map in
// "maps", and the manifest. Readers follow the manifest only: no entry path is
// ever used for anything but looking the entry up in the archive.

#include "formats/PartKind.hpp"

#include <string>
#include <string_view>
#include <unordered_set>

namespace pixmoor::projectEntries {

inline constexpr std::string_view manifestPath = "project.json";
inline constexpr std::string_view mapFolder = "maps";

// "screens", "sprites" or "tiles".
std::string_view folder(PartKind kind);

// The name as a file name: the path separators "/" and "\", the ":" that some
// systems refuse, and control characters (a NUL would cut the path short)
// become "-". These are single bytes in UTF-8 that never occur inside a
// multi-byte sequence, so every other character stays whole. Nothing is
// trimmed or shortened.
std::string fileName(std::string_view name);

// The archive paths given out during one write, compared as names ignoring
// case, so that no two entries differ only in letter case.
class PathTable {
public:
    std::string path(std::string_view folder, std::string_view name, std::string_view extension);

private:
    std::unordered_set<std::string> m_taken;
};

} // namespace pixmoor::projectEntries
