#pragma once

#include "formats/Project.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Opening a document file by its path, for the programs that only show a file
// (the thumbnailer and the preview) and read it themselves. Every other reader
// in the core takes bytes; this is the one place that touches the file system.
namespace pixmoor {

// Why a file's bytes could not be had.
struct FileReadError {
    enum class Kind : uint8_t {
        // The system refused: missing, no permission, an I/O error.
        unreadable,
        // A folder, device, pipe or socket: nothing to read, or a read that may never end.
        notAFile,
        // Longer than the limit the caller allows.
        tooLarge,
    };

    Kind kind = Kind::unreadable;
    // The system's own words (unreadable only).
    std::string reason;
    // The limit in bytes (tooLarge only).
    uint64_t limit = 0;

    friend bool operator==(const FileReadError&, const FileReadError&) = default;
};

// Failures of opening a document file: the file system's, the project file
// reader's or the document PNG reader's.
using DocumentFileError = std::variant<FileReadError, ProjectError, PixmoorPNG::DecodingError>;

// Far above any document the editor writes (its largest canvas, 4096 × 4096,
// stays a few MiB compressed), far below what would strain a desktop's memory.
inline constexpr uint64_t documentFileLimit = 256ull * 1024 * 1024;

// The whole file, refused before anything is allocated when the file is
// longer than `limit` (also when it grows past it while being read).
std::expected<std::vector<uint8_t>, FileReadError> readFileBytes(const std::filesystem::path& path, uint64_t limit);

// The file read and decoded by Project::decoded: a document PNG becomes a
// one-part project called `name`.
std::expected<Project, DocumentFileError> readDocumentFile(
    const std::filesystem::path& path, std::string_view name = {}, uint64_t limit = documentFileLimit);

// The document of the file's first part, decoded only to `extent` and
// under `limits` (Project::decodedFirstPart): what the thumbnailer and the
// preview read, so that a file standing for a huge project costs them no more
// than its first frame or asset.
std::expected<PixmoorPNG::Decoded, DocumentFileError> readFirstDocument(const std::filesystem::path& path,
    PixmoorPNG::Extent extent, const ProjectFileLimits& limits = ProjectFileLimits::viewer(),
    uint64_t limit = documentFileLimit);

// The sentences shown to the user.
std::string description(const FileReadError& error);
std::string description(const ProjectError& error);
std::string description(const DocumentFileError& error);

} // namespace pixmoor
