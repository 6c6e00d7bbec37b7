#pragma once

#include "exports/MapExport.hpp"

#include <QString>

#include <cstdint>
#include <expected>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace pixmoor {

// Why an export could not be written. `path` is the file or folder concerned,
// `reason` the system's own text.
struct ExportWriteError {
    enum class Kind : uint8_t {
        // The temporary folder beside the target could not be made.
        folder,
        // A file could not be written.
        file,
        // The finished folder could not be put in the target's place.
        replace,
        // Stopped on request before anything reached the target.
        cancelled,
    };

    Kind kind = Kind::file;
    std::string path;
    std::string reason;

    friend bool operator==(const ExportWriteError&, const ExportWriteError&) = default;
};

// "The export could not be written to “PATH”: REASON" and the like.
std::string description(const ExportWriteError& error);

// What a map export hands to the save dialog: one file, written as a file, or
// several (a map and its tile-set pictures), written as a folder. Never read
// back from disk.
struct ExportBundle {
    // In the order the exporter made them.
    std::vector<ExportFile> files;

    ExportBundle() = default;
    explicit ExportBundle(std::vector<ExportFile> files)
        : files(std::move(files))
    {
    }

    // Everything but exactly one file is a folder (none gives an empty one).
    bool isFolder() const { return files.size() != 1; }

    // The files a folder holds, under the names they are written with: of
    // files named alike only the first is kept; each name is then made safe
    // (no separators, no control characters, never "." or "..") and unique
    // within the folder ignoring letter case, with " 2", " 3", … before the
    // extension. A name already safe and unique stays as it is.
    std::vector<ExportFile> folderEntries() const;
    // The same names, each with the index in `files` of the file it names.
    std::vector<std::pair<std::string, size_t>> folderNames() const;

    // Writes the bundle at `target`: one file atomically (replacing a file that
    // is there), several into a new folder beside the target that is renamed
    // into place once complete, so that a failure leaves whatever was at
    // `target` as it was and no half-written folder behind. A stop requested
    // through `stop` before the bundle reaches `target` ends the write as a
    // failure would, with `cancelled`.
    std::expected<void, ExportWriteError> write(const QString& target, std::stop_token stop = {}) const;

    friend bool operator==(const ExportBundle&, const ExportBundle&) = default;
};

// A fresh identifier for the LDtk export: a random UUID in its 36-character
// lower-case text form.
std::string ldtkIID();

} // namespace pixmoor
