#pragma once

#include "formats/Project.hpp"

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

// A regular file's bytes mapped into memory, read only: pages are read from
// the file as they are touched, and cost no memory of the program's own.
// Nothing limits the file's size; what its contents declare is checked by the
// readers.
// Another program may shorten the file while it is mapped. Touching a page
// past the new end would then stop the process with a bus error; instead, the
// rest of the mapping reads as zeros from then on and `shortened()` says so,
// and whoever read the bytes takes what it made of them for nothing.
class MappedFile {
public:
    static std::expected<MappedFile, FileReadError> open(const std::filesystem::path& path);
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::span<const uint8_t> bytes() const { return { m_data, m_size }; }
    // Whether a page past the file's end was touched: the file was shortened
    // while mapped, and the bytes read since are not the file's.
    bool shortened() const;

private:
    MappedFile() = default;
    void release();
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    // The mapping's place among those guarded against shortening (-1: none).
    int m_guard = -1;
};

// The file mapped and decoded by Project::decoded under `limits`: a document
// PNG becomes a one-part project called `name`.
std::expected<Project, DocumentFileError> readDocumentFile(
    const std::filesystem::path& path, std::string_view name = {}, const ProjectFileLimits& limits = {});

// The document of the file's first part, decoded only to `extent`
// (Project::decodedFirstPart): what the thumbnailer and the preview read, so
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

} // namespace pixmoor
