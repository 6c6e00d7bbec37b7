#pragma once

#include "editor/SavedBrush.hpp"

#include <QObject>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pixmoor {

// The user's saved brushes and their file, "brushes.json" in the brush folder.
// Every editor of the process that uses the same folders shares one store
// (shared()), so two windows never write lists that drop each other's brushes;
// each change of the list is written whole, atomically.
//
// The file is outside input: it is size-checked before it is read and every
// brush checked. A file that cannot be read, decoded or checked is moved
// aside as "brushes.unreadable-<seconds>.json"; when that move fails the store
// writes no file (it would overwrite the unreadable one) until a later save
// manages the move. Main thread only.
class BrushStore : public QObject {
    Q_OBJECT
public:
    static constexpr std::string_view fileName = "brushes.json";
    // Seconds since 1970.
    using Clock = std::function<int64_t()>;

    // Over the file of the folders: the brush folder is `supportDirectory`,
    // else the user's application data folder; the legacy folder, where older
    // versions kept the file, is `legacyDirectory`, else the user's documents
    // folder. `clock` names unreadable files (none: the system clock).
    BrushStore(std::optional<std::filesystem::path> legacyDirectory,
        std::optional<std::filesystem::path> supportDirectory, Clock clock = {});
    // A list in memory only: nothing is ever read, moved or written.
    static std::shared_ptr<BrushStore> inMemory();
    // The store of these folders that every editor shares, made on first use.
    static std::shared_ptr<BrushStore> shared(
        std::optional<std::filesystem::path> legacyDirectory, std::optional<std::filesystem::path> supportDirectory);

    const std::vector<SavedBrush>& brushes() const { return m_brushes; }
    bool usesFile() const { return m_usesFile; }
    // Saving waits until the unreadable file is out of the way.
    bool savingSuspended() const { return m_savingSuspended; }

    // Reads the file the first time it is called (moving the legacy file in
    // first when the brush folder has none); later calls do nothing. On a
    // failure the list stays as it was and the returned message says why.
    std::optional<std::string> restore();
    // Replaces the list and tells brushesChanged(); save() writes it.
    void setBrushes(std::vector<SavedBrush> brushes);
    // Writes the list; the message of a failure ("Could not save brushes: …").
    std::optional<std::string> save();

    // The file in the brush folder, which is created when missing.
    std::expected<std::filesystem::path, std::string> brushesFile() const;
    // The legacy folder (read only: never created).
    std::expected<std::filesystem::path, std::string> legacyBrushDirectory() const;
    // Moves the file to "<name>.unreadable-<seconds>.json" beside it; the text
    // that the restore message ends with (empty when nothing was moved).
    std::string renameUnreadableBrushesFile(const std::optional<std::filesystem::path>& file);

signals:
    void brushesChanged();

private:
    explicit BrushStore(bool usesFile);

    const bool m_usesFile;
    const std::optional<std::filesystem::path> m_legacyDirectory;
    const std::optional<std::filesystem::path> m_supportDirectory;
    const Clock m_clock;
    std::vector<SavedBrush> m_brushes;
    bool m_restored = false;
    bool m_savingSuspended = false;
    // The unreadable file that could not be moved aside.
    std::optional<std::filesystem::path> m_unreadableFile;
};

} // namespace pixmoor
