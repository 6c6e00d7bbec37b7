#pragma once

#include "formats/project/Project.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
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
        // Shortened by another program while it was being read.
        changed,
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

// The whole file, refused before anything is allocated when the file is
// longer than `limit` (also when it grows past it while being read).
std::expected<std::vector<uint8_t>, FileReadError> readFileBytes(const std::filesystem::path& path, uint64_t limit);

// The file read in bounded pieces through pread and decoded by Project::read
// under `limits`: a document PNG becomes a one-part project called `name`.
// Neither the file nor any part's PNG is held whole. A file shortened while
// it is read fails with changed.
std::expected<Project, DocumentFileError> readDocumentFile(
    const std::filesystem::path& path, std::string_view name = {}, const ProjectFileLimits& limits = {});

// The document of the file's first part, decoded only to `extent`
// (Project::readFirstPart), read as readDocumentFile reads: what the thumbnailer and the preview read, so
// that a file standing for a huge project costs them no more than its first
// frame or asset.
std::expected<PixmoorPNG::Decoded, DocumentFileError> readFirstDocument(const std::filesystem::path& path,
    PixmoorPNG::Extent extent, const ProjectFileLimits& limits = ProjectFileLimits::viewer());

// Why a document PNG could not be written, as the user reads it.
std::string description(const PixmoorPNG::EncodingError& error);
// The sentences shown to the user.
std::string description(const FileReadError& error);
std::string description(const ProjectError& error);
std::string description(const DocumentFileError& error);
std::string description(const ProjectWriteError& error);

} // namespace pixmoor
