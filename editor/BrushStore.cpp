/*
 * Keeps the brush list on the main thread and moves it to and from its JSON file, reading in place
 * and writing on a background thread. restore() has to run before the first save(), since it is
 * what finds an unreadable file and suspends saving. save() copies the list into a job for the
 * Writer, whose thread encodes and writes it and puts the outcome in a queue. A call posted to the
 * store's thread, or flush(), then turns queued outcomes into saveFinished(). The two threads
 * share pending, writing and finished under one mutex.
 */
#include "editor/BrushStore.hpp"

#include "document/HandedOver.hpp"
#include "document/MemoryRefusal.hpp"
#include "editor/AtomicFile.hpp"
#include "formats/files/DocumentFile.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace pixmoor {

namespace {

QString qPath(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

std::string inQuotes(const std::filesystem::path& path)
{
    return "“" + path.string() + "”";
}

// The given folder, else the user's standard one.
std::expected<std::filesystem::path, std::string> located(
    const std::optional<std::filesystem::path>& given, QStandardPaths::StandardLocation standard)
{
    if (given)
        return *given;
    const QString location = QStandardPaths::writableLocation(standard);
    // An empty location would become an empty path, and the file name joined to it would land in
    // the working directory.
    if (location.isEmpty())
        return std::unexpected(std::string("The folder for brushes could not be found."));
    return std::filesystem::path(location.toStdString());
}

// The folder, created with its missing parents.
std::expected<std::filesystem::path, std::string> made(std::expected<std::filesystem::path, std::string> folder)
{
    if (folder && !QDir().mkpath(qPath(*folder)))
        return std::unexpected("The folder " + inQuotes(*folder) + " could not be created.");
    return folder;
}

int64_t systemSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

constexpr std::string_view restoreFailure = "Could not restore brushes: ";
constexpr std::string_view saveFailure = "Could not save brushes: ";

std::optional<std::string> writeAtomically(const std::filesystem::path& file, std::string_view bytes)
{
    if (auto written = writeFileAtomically(qPath(file), QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        !written)
        return written.error().toStdString();
    return std::nullopt;
}

} // namespace

// The writer thread and what passes between it and the main thread. The main
// thread puts a list in `pending` (replacing one not yet taken); the thread
// takes it, encodes and writes it, and queues the outcome in `finished`,
// which the main thread tells through saveFinished().
struct BrushStore::Writer {
    // The folder is kept as a result, not a plain path, so a failed lookup travels to the thread
    // and is reported as the failure of this write.
    struct Job {
        uint64_t write = 0;
        std::expected<std::filesystem::path, std::string> folder;
        std::vector<SavedBrush> brushes;
    };
    struct Outcome {
        uint64_t write = 0;
        std::optional<std::string> failure;
    };

    Writer(BrushStore& store, FileWriter fileWriter)
        : fileWriter(std::move(fileWriter))
        , thread([this, &store](std::stop_token stop) { run(stop, store); })
    {
    }
    ~Writer()
    {
        // The pending list is still written: the thread only ends with nothing pending.
        thread.request_stop();
        thread.join();
    }

    void hand(Job job)
    {
        {
            const std::lock_guard lock(mutex);
            // Saves 1, 2 and 3 in quick succession, with 1 already being written, leave 3 as the
            // next job: 2 is replaced here and gets no outcome of its own, so listeners hear of 1
            // and 3.
            pending = std::move(job);
        }
        wake.notify_one();
    }

    void waitUntilIdle()
    {
        std::unique_lock lock(mutex);
        // Both are needed: pending is emptied when a job is taken, before its bytes are on the
        // disk, and writing covers that stretch.
        idle.wait(lock, [&] { return !pending && !writing; });
    }

    std::deque<Outcome> takeFinished()
    {
        const std::lock_guard lock(mutex);
        // Leaves an empty queue behind, so an outcome is told once even when flush() and a posted
        // call both come for it.
        return std::exchange(finished, {});
    }

    void run(std::stop_token stop, BrushStore& store)
    {
        std::unique_lock lock(mutex);
        for (;;) {
            // The condition is tested before a stop request ends the wait, so a job handed over
            // just before the stop is still taken on the next turn.
            wake.wait(lock, stop, [&] { return pending.has_value(); });
            if (!pending)
                return; // stopped with nothing left to write
            Job job = std::move(*pending);
            pending.reset();
            // Set under the same lock that emptied pending, or waitUntilIdle() could slip in
            // between and take the thread for idle.
            writing = true;
            // The job is now the thread's own. Encoding and writing run unlocked, so hand() does
            // not wait for the disk.
            lock.unlock();
            // Memory that runs out is this write's failure, told as any other.
            Outcome outcome { job.write, std::nullopt };
            try {
                outcome.failure = refusingWhenMemoryRunsOut([&] { return writeList(job); },
                    [] {
                        return std::optional<std::string>(
                            std::string(saveFailure) + memoryRanOut("saving the brushes"));
                    });
            } catch (const std::bad_alloc&) {
                // No memory even for the refusal's words: a failure all the same.
                outcome.failure = std::string();
            }
            lock.lock();
            writing = false;
            // Nothing leaves the thread: with no memory left to keep or tell
            // the outcome, the editor hears nothing of this write.
            try {
                finished.push_back(std::move(outcome));
                // Dropped by Qt when the store is gone by the time the call runs.
                QMetaObject::invokeMethod(
                    &store, handedOver([&store] { store.deliverFinishedWrites(); }), Qt::QueuedConnection);
            } catch (const std::bad_alloc&) {
                std::fputs(
                    "Pixmoor: the brushes were saved or refused, and memory ran out telling the editor\n", stderr);
            }
            idle.notify_all();
        }
    }

    std::optional<std::string> writeList(const Job& job) const
    {
        // Encoding comes first, so a list that is too large is refused before a folder is created
        // or the old file touched. The shift turns bytes into whole megabytes: 3145728 >> 20 is 3.
        const auto text = encodeBrushList(job.brushes);
        if (!text)
            return std::string(saveFailure) + "The brush list is larger than " + std::to_string(maxBrushListBytes >> 20)
                + " MB.";
        const auto folder = made(job.folder);
        if (!folder)
            return std::string(saveFailure) + folder.error();
        if (auto failure = fileWriter(*folder / fileName, *text))
            return std::string(saveFailure) + *failure;
        return std::nullopt;
    }

    const FileWriter fileWriter;
    std::mutex mutex;
    std::condition_variable_any wake;
    std::condition_variable_any idle;
    std::optional<Job> pending;
    bool writing = false;
    std::deque<Outcome> finished;
    // Last: started when everything it uses is made.
    std::jthread thread;
};

BrushStore::BrushStore(bool usesFile)
    : m_usesFile(usesFile)
    , m_clock(systemSeconds)
    , m_fileWriter(writeAtomically)
{
}

BrushStore::BrushStore(std::optional<std::filesystem::path> legacyDirectory,
    std::optional<std::filesystem::path> supportDirectory, Clock clock)
    : m_usesFile(true)
    , m_legacyDirectory(std::move(legacyDirectory))
    , m_supportDirectory(std::move(supportDirectory))
    , m_clock(clock ? std::move(clock) : Clock(systemSeconds))
    , m_fileWriter(writeAtomically)
{
}

BrushStore::~BrushStore()
{
    // Ends the thread while the whole store still exists, since the thread holds a reference to
    // it. This blocks until the pending write is done, and the outcome of that write is not told.
    m_writer.reset();
}

void BrushStore::setFileWriter(FileWriter writer)
{
    m_fileWriter = writer ? std::move(writer) : FileWriter(writeAtomically);
}

std::shared_ptr<BrushStore> BrushStore::inMemory()
{
    return std::shared_ptr<BrushStore>(new BrushStore(false));
}

std::shared_ptr<BrushStore> BrushStore::shared(
    std::optional<std::filesystem::path> legacyDirectory, std::optional<std::filesystem::path> supportDirectory)
{
    using Key = std::pair<std::optional<std::filesystem::path>, std::optional<std::filesystem::path>>;
    // Weak pointers, so the map alone does not keep a store, and its thread, alive.
    static std::map<Key, std::weak_ptr<BrushStore>> stores;
    // Copied before the arguments are moved into the new store. Folders compare as given: none and
    // the standard folder spelled out are two keys.
    Key key { legacyDirectory, supportDirectory };
    if (auto store = stores[key].lock())
        return store;
    // Stores of folders no editor uses any more are forgotten.
    std::erase_if(stores, [](const auto& entry) { return entry.second.expired(); });
    auto store = std::make_shared<BrushStore>(std::move(legacyDirectory), std::move(supportDirectory));
    stores[key] = store;
    return store;
}

std::expected<std::filesystem::path, std::string> BrushStore::legacyBrushDirectory() const
{
    return located(m_legacyDirectory, QStandardPaths::DocumentsLocation);
}

std::string BrushStore::renameUnreadableBrushesFile(const std::optional<std::filesystem::path>& file)
{
    if (!file)
        return {};
    std::filesystem::path kept = *file;
    // With the clock at 1234, brushes.json becomes brushes.unreadable-1234.json: the old extension
    // goes and the dot is added.
    kept.replace_extension("unreadable-" + std::to_string(m_clock()) + ".json");
    // QFile::rename() does not replace an existing file, so a name already taken counts as a
    // failed move and the file kept earlier survives.
    if (!QFile::rename(qPath(*file), qPath(kept)))
        return {};
    return " The unreadable file was kept as " + kept.filename().string() + ".";
}

std::optional<std::string> BrushStore::restore()
{
    if (!m_usesFile || m_restored)
        return std::nullopt;
    // Set before anything can fail, so a restore that failed is not tried again by this store.
    m_restored = true;
    // Reading creates no folder: a user without brushes keeps a clean home.
    const auto folder = located(m_supportDirectory, QStandardPaths::AppDataLocation);
    if (!folder)
        return std::string(restoreFailure) + folder.error();
    const auto legacy = legacyBrushDirectory();
    if (!legacy)
        return std::string(restoreFailure) + legacy.error();
    const std::filesystem::path file = *folder / fileName, legacyFile = *legacy / fileName;
    // A file already in the brush folder wins, and the legacy one is then left where it is.
    if (!QFileInfo::exists(qPath(file)) && QFileInfo::exists(qPath(legacyFile))) {
        if (const auto madeFolder = made(*folder); !madeFolder)
            return std::string(restoreFailure) + madeFolder.error();
        if (!QFile::rename(qPath(legacyFile), qPath(file)))
            return std::string(restoreFailure) + "The brush file could not be moved from " + inQuotes(*legacy) + ".";
    }
    if (!QFileInfo::exists(qPath(file)))
        return std::nullopt;

    // From here on a failure leaves a file that must not be overwritten.
    std::string reason;
    const auto bytes = readFileBytes(file, uint64_t(maxBrushListBytes));
    if (!bytes && bytes.error().kind == FileReadError::Kind::tooLarge) {
        reason = description(BrushListError::tooLarge, fileName);
    } else if (!bytes) {
        reason = "The file " + inQuotes(std::filesystem::path(fileName)) + " could not be read.";
    } else {
        auto decoded = decodeBrushList(*bytes);
        if (decoded) {
            m_brushes = std::move(*decoded);
            emit brushesChanged();
            return std::nullopt;
        }
        reason = description(decoded.error(), fileName);
    }
    const std::string kept = renameUnreadableBrushesFile(file);
    if (kept.empty()) {
        // From here save() tries the move again each time and goes on only once it succeeds.
        m_savingSuspended = true;
        m_unreadableFile = file;
        return std::string(restoreFailure) + reason
            + " It could not be moved aside, so no brushes are saved until it can be.";
    }
    return std::string(restoreFailure) + reason + kept;
}

void BrushStore::setBrushes(std::vector<SavedBrush> brushes)
{
    m_brushes = std::move(brushes);
    emit brushesChanged();
}

std::expected<uint64_t, std::string> BrushStore::save()
{
    if (!m_usesFile)
        return 0;
    if (m_savingSuspended) {
        // The unreadable file may have become movable since.
        if (renameUnreadableBrushesFile(m_unreadableFile).empty())
            return std::unexpected(std::string(saveFailure) + "The unreadable file "
                + inQuotes(std::filesystem::path(fileName))
                + " could not be moved aside, and saving would overwrite it.");
        m_savingSuspended = false;
        m_unreadableFile.reset();
    }
    // Made late, so a store that never saves starts no thread.
    if (!m_writer)
        m_writer = std::make_unique<Writer>(*this, m_fileWriter);
    // Numbers start at 1, leaving 0 for stores without a file. The list is copied, so later
    // changes on the main thread do not touch the one being written.
    m_writer->hand({ ++m_lastWrite, located(m_supportDirectory, QStandardPaths::AppDataLocation), m_brushes });
    return m_lastWrite;
}

void BrushStore::flush()
{
    if (!m_writer)
        return;
    m_writer->waitUntilIdle();
    // Tells the outcomes without an event loop; calls already posted for them will find the queue
    // empty.
    deliverFinishedWrites();
}

void BrushStore::deliverFinishedWrites()
{
    if (!m_writer)
        return;
    // The queue is emptied before the first signal and the mutex is not held during the signals,
    // so a slot may call save() or flush() itself.
    for (auto& outcome : m_writer->takeFinished())
        emit saveFinished(outcome.write, outcome.failure ? QString::fromStdString(*outcome.failure) : QString());
}

} // namespace pixmoor
