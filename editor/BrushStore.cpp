#include "editor/BrushStore.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <chrono>
#include <map>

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

} // namespace

BrushStore::BrushStore(bool usesFile)
    : m_usesFile(usesFile)
    , m_clock(systemSeconds)
{
}

BrushStore::BrushStore(std::optional<std::filesystem::path> legacyDirectory,
    std::optional<std::filesystem::path> supportDirectory, Clock clock)
    : m_usesFile(true)
    , m_legacyDirectory(std::move(legacyDirectory))
    , m_supportDirectory(std::move(supportDirectory))
    , m_clock(clock ? std::move(clock) : Clock(systemSeconds))
{
}

std::shared_ptr<BrushStore> BrushStore::inMemory()
{
    return std::shared_ptr<BrushStore>(new BrushStore(false));
}

std::shared_ptr<BrushStore> BrushStore::shared(
    std::optional<std::filesystem::path> legacyDirectory, std::optional<std::filesystem::path> supportDirectory)
{
    using Key = std::pair<std::optional<std::filesystem::path>, std::optional<std::filesystem::path>>;
    static std::map<Key, std::weak_ptr<BrushStore>> stores;
    Key key { legacyDirectory, supportDirectory };
    if (auto store = stores[key].lock())
        return store;
    // Stores of folders no editor uses any more are forgotten.
    std::erase_if(stores, [](const auto& entry) { return entry.second.expired(); });
    auto store = std::make_shared<BrushStore>(std::move(legacyDirectory), std::move(supportDirectory));
    stores[key] = store;
    return store;
}

std::expected<std::filesystem::path, std::string> BrushStore::brushesFile() const
{
    auto folder = made(located(m_supportDirectory, QStandardPaths::AppDataLocation));
    if (!folder)
        return std::unexpected(folder.error());
    return *folder / fileName;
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
    kept.replace_extension("unreadable-" + std::to_string(m_clock()) + ".json");
    if (!QFile::rename(qPath(*file), qPath(kept)))
        return {};
    return " The unreadable file was kept as " + kept.filename().string() + ".";
}

std::optional<std::string> BrushStore::restore()
{
    if (!m_usesFile || m_restored)
        return std::nullopt;
    m_restored = true;
    // Reading creates no folder: a user without brushes keeps a clean home.
    const auto folder = located(m_supportDirectory, QStandardPaths::AppDataLocation);
    if (!folder)
        return std::string(restoreFailure) + folder.error();
    const auto legacy = legacyBrushDirectory();
    if (!legacy)
        return std::string(restoreFailure) + legacy.error();
    const std::filesystem::path file = *folder / fileName, legacyFile = *legacy / fileName;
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
    QFile input(qPath(file));
    if (input.size() > maxBrushListBytes) {
        reason = description(BrushListError::tooLarge, fileName);
    } else if (!input.open(QIODevice::ReadOnly)) {
        reason = "The file " + inQuotes(std::filesystem::path(fileName)) + " could not be read.";
    } else {
        const QByteArray bytes = input.read(maxBrushListBytes + 1);
        input.close();
        auto decoded = decodeBrushList(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size())));
        if (decoded) {
            m_brushes = std::move(*decoded);
            emit brushesChanged();
            return std::nullopt;
        }
        reason = description(decoded.error(), fileName);
    }
    const std::string kept = renameUnreadableBrushesFile(file);
    if (kept.empty()) {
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

std::optional<std::string> BrushStore::save()
{
    if (!m_usesFile)
        return std::nullopt;
    if (m_savingSuspended) {
        // The unreadable file may have become movable since.
        if (renameUnreadableBrushesFile(m_unreadableFile).empty())
            return std::string(saveFailure) + "The unreadable file " + inQuotes(std::filesystem::path(fileName))
                + " could not be moved aside, and saving would overwrite it.";
        m_savingSuspended = false;
        m_unreadableFile.reset();
    }
    const auto text = encodeBrushList(m_brushes);
    if (!text)
        return std::string(saveFailure) + "The brush list is larger than " + std::to_string(maxBrushListBytes >> 20)
            + " MB.";
    const auto file = brushesFile();
    if (!file)
        return std::string(saveFailure) + file.error();
    QSaveFile output(qPath(*file));
    if (!output.open(QIODevice::WriteOnly) || output.write(text->data(), qint64(text->size())) != qint64(text->size())
        || !output.commit())
        return std::string(saveFailure) + output.errorString().toStdString();
    return std::nullopt;
}

} // namespace pixmoor
