#pragma once

#include "formats/files/DocumentFile.hpp"
#include "formats/project/Project.hpp"

#include <QString>
#include <QStringList>

#include <expected>
#include <optional>
#include <variant>
#include <vector>

// What a document file is and how a project becomes one: the content types the
// application reads and writes, and the reader and writer, which touch only
// the file, the bytes and a project value, so they run on any thread.
namespace pixmoor {

// A content type by its MIME name. The project file and the document PNG are
// the two the application reads and writes.
struct DocumentContentType {
    QString name;

    // The project file (a ZIP archive of parts, maps and a manifest).
    static DocumentContentType document() { return { QStringLiteral("application/x-net.quenfold.pixmoor.document") }; }
    // A document PNG: one part, its private data in the picture's own chunk.
    static DocumentContentType png() { return { QStringLiteral("image/png") }; }
    // The document PNG under its own name, which is a kind of PNG.
    static DocumentContentType documentPNG() { return { QStringLiteral("image/x-net.quenfold.pixmoor.png") }; }

    // The project file first, then PNG.
    static std::vector<DocumentContentType> readableContentTypes();
    static std::vector<DocumentContentType> writableContentTypes();

    bool conformsToPNG() const;
    // The type a save dialog's chosen file name stands for: ".png" (any case)
    // is PNG, everything else a project file.
    static DocumentContentType forPath(const QString& path);

    friend bool operator==(const DocumentContentType&, const DocumentContentType&) = default;
};

// The project file's name extension, without the dot.
inline constexpr const char* projectFileExtension = "pixmoor";

// Save dialog filters, the project file first: the format that keeps everything.
QStringList saveFilters();

// What a PNG of the first part would leave out of the project, as the warning
// to show before writing it; none when the project is one part without maps,
// tile properties or metatiles.
std::optional<QString> pngSaveWarning(const Project& project);
// What a PNG document saved from the project holds: its first part, without
// tile properties and metatiles, and no maps.
Project pngContent(const Project& project);

// Reading: the project of a file, a document PNG becoming a one-part project
// named after the file (its name without the last extension). The bytes decide
// the format, never the name.
std::expected<Project, DocumentFileError> readDocument(const QString& path);

// Why a document could not be written.
struct DocumentWriteError {
    using Cause = std::variant<ProjectError, PixmoorPNG::EncodingError, QString>;
    // The project file's or the PNG encoder's error, or the file system's words.
    Cause cause;

    friend bool operator==(const DocumentWriteError&, const DocumentWriteError&) = default;
};
QString description(const DocumentWriteError& error);

// The bytes for a content type: the project file for the document type; the
// first part alone as a document PNG for PNG types; else the project file.
std::expected<std::vector<uint8_t>, DocumentWriteError> encodedDocument(
    const Project& snapshot, const DocumentContentType& contentType);
// Encodes and writes atomically: a failed write leaves the old file intact.
std::expected<void, DocumentWriteError> writeDocument(
    const Project& snapshot, const QString& path, const DocumentContentType& contentType);

} // namespace pixmoor
