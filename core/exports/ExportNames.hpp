#pragma once

#include <set>
#include <string>
#include <string_view>

namespace pixmoor {

// File names inside a multi-file export, made from names the user chose (map
// and part names). A name is made safe to write into the export folder and
// unique within it, so that one file never overwrites another and a document
// that refers to its files by name finds each of them.
namespace ExportNames {

// The longest base a safe name keeps, in bytes (the extension comes on top);
// well below the 255 bytes most file systems allow.
inline constexpr size_t maxBaseBytes = 200;

// The name with every path separator, control character and character that
// some file systems refuse (< > : " / \ | ? *) turned into "_", invalid UTF-8
// bytes turned into "_", trailing spaces and dots dropped, and cut to
// maxBaseBytes at a character boundary. An empty result, "." and ".." give
// `fallback` (which must itself be safe).
std::string safeBase(std::string_view name, std::string_view fallback);

} // namespace ExportNames

// Hands out file names for one export: each is the safe base plus the
// extension, with " 2", " 3", … appended to the base until no name handed out
// before equals it, ignoring the case of ASCII letters (an export copied to a
// file system that ignores case must stay whole).
class ExportNameSet {
public:
    // `extension` includes its dot (".png").
    std::string claim(std::string_view name, std::string_view extension, std::string_view fallback = "Untitled");
    // Marks a fixed name as taken, so that later claims avoid it.
    void reserve(std::string_view fileName);
    bool contains(std::string_view fileName) const;

private:
    std::set<std::string> m_taken; // folded to lower case
};

} // namespace pixmoor
