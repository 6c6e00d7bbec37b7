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
// Writing runs on the store's own writer thread, so the main thread never
// waits on the encoding or the disk: save() hands over a copy of the list and
// returns. Saves coalesce: while one write runs, later saves replace each other
// as the single next write, so a burst of changes writes the file once or
// twice and the last list always lands (the store writes what is pending
// before it goes). Each finished write is told through saveFinished().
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
    // Writes the bytes to the file atomically; the reason of a failure. Called
    // on the writer thread.
    using FileWriter = std::function<std::optional<std::string>(const std::filesystem::path&, std::string_view)>;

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
    // Writes what is still pending, then stops the writer thread.
    ~BrushStore() override;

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
    // Hands the list to the writer thread. Returns the number of the write
    // that will carry it (saveFinished() tells when it is done; 0 for a store
    // without a file, which never writes), or at once the message of a save
    // that cannot start ("Could not save brushes: …").
    std::expected<uint64_t, std::string> save();
    // Waits until every handed-over list is written and tells the finished
    // writes. For shutdown paths and tests; the program never needs it.
    void flush();
    // Replaces the atomic file write (tests count and hold writes with it).
    // Set before the first save.
    void setFileWriter(FileWriter writer);

    // The legacy folder (read only: never created).
    std::expected<std::filesystem::path, std::string> legacyBrushDirectory() const;
    // Moves the file to "<name>.unreadable-<seconds>.json" beside it; the text
    // that the restore message ends with (empty when nothing was moved).
    std::string renameUnreadableBrushesFile(const std::optional<std::filesystem::path>& file);

signals:
    void brushesChanged();
    // A write is done: every save numbered up to `write` has landed, or
    // `failure` ("Could not save brushes: …") says why the file was not written.
    void saveFinished(quint64 write, const QString& failure);

private:
    explicit BrushStore(bool usesFile);
    struct Writer;
    // Tells the writes that finished since the last call (main thread).
    void deliverFinishedWrites();

    const bool m_usesFile;
    const std::optional<std::filesystem::path> m_legacyDirectory;
    const std::optional<std::filesystem::path> m_supportDirectory;
    const Clock m_clock;
    std::vector<SavedBrush> m_brushes;
    bool m_restored = false;
    bool m_savingSuspended = false;
    // The unreadable file that could not be moved aside.
    std::optional<std::filesystem::path> m_unreadableFile;
    uint64_t m_lastWrite = 0;
    // Made with the first save; its thread ends with the store.
    std::unique_ptr<Writer> m_writer;
    FileWriter m_fileWriter;
};

} // namespace pixmoor
