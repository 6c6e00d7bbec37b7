#pragma once

#include "document/TargetMode.hpp"

#include <QLoggingCategory>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(importLog)

namespace pixmoor {

// What one start-up import of the legacy autosaves did: the documents it
// wrote, in order, and the text of each failure, in order.
struct LegacyImportResult {
    std::vector<std::filesystem::path> written;
    std::vector<std::string> messages;
};

// Older versions kept one autosave per screen mode as a loose JSON document in
// the Documents folder ("spectrum.json", "next320.json" or the retired
// "nextLayer2.json", "next640.json"), each with an optional "<mode>.painting.json"
// of painting options. The import turns each into a document PNG beside it,
// named after its mode, and moves the old files into `archive`, so that they are
// imported once. It asks nothing and shows nothing: failures come back as texts.
//
// The autosaves are outside input: only regular files of at most
// legacyAutosaveLimit bytes are read, the Documents folder is never created,
// each document is written atomically without replacing any file, and a
// document whose autosave could not be archived is taken back, so that the
// next start does not import it again under a second name.
namespace LegacyAutosaves {

inline constexpr uint64_t legacyAutosaveLimit = 64ull * 1024 * 1024;

// The names of the documents made, by mode: exactly the three imported modes.
const std::map<TargetMode::Value, std::string>& legacyDocumentNames();

LegacyImportResult importLegacyAutosaves(const std::filesystem::path& documents, const std::filesystem::path& archive);

// Runs the import on the user's Documents folder into "Imported autosaves" in
// the application's data folder and logs each failure.
void importAtStartUp();

} // namespace LegacyAutosaves

} // namespace pixmoor
