#include "app/shell/LegacyAutosaveImport.hpp"

#include "document/Json.hpp"
#include "formats/files/DocumentFile.hpp"
#include "formats/legacy/DocumentJson.hpp"
#include "formats/legacy/LegacyUpgrade.hpp"
#include "formats/png/PixmoorPNG.hpp"
#include "paint/BrushModeSettings.hpp"

#include <QDir>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

Q_LOGGING_CATEGORY(importLog, "net.quenfold.pixmoor.import")

namespace pixmoor::LegacyAutosaves {

namespace fs = std::filesystem;

namespace {

struct LegacyMode {
    TargetMode::Value mode;
    const char* autosave;
    const char* fallback;
    const char* options;
};

// In import order.
constexpr std::array<LegacyMode, 3> legacyModes { {
    { TargetMode::spectrum, "spectrum.json", nullptr, "spectrum.painting.json" },
    { TargetMode::next320, "next320.json", "nextLayer2.json", "next320.painting.json" },
    { TargetMode::next640, "next640.json", nullptr, "next640.painting.json" },
} };

// A failure of one mode's import, as its message says it.
struct Failure {
    std::string reason;
};

bool pathExists(const fs::path& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

std::string systemText(int code)
{
    return std::strerror(code);
}

// The file's bytes when it is a regular file within the limit.
std::expected<std::vector<uint8_t>, Failure> readAutosave(const fs::path& path)
{
    auto bytes = readFileBytes(path, legacyAutosaveLimit);
    if (bytes)
        return std::move(*bytes);
    switch (bytes.error().kind) {
    case FileReadError::Kind::notAFile: return std::unexpected(Failure { "It is not a regular file." });
    case FileReadError::Kind::tooLarge: return std::unexpected(Failure { "It is larger than an autosave can be." });
    case FileReadError::Kind::changed: return std::unexpected(Failure { "It changed while it was read." });
    case FileReadError::Kind::unreadable: break;
    }
    return std::unexpected(Failure { bytes.error().reason });
}

// The painting options stored beside the autosave, when they are there, read
// and fit the document.
BrushModeSettings optionsFor(const fs::path& path, const PixelDocument& document)
{
    const BrushModeSettings defaults = BrushModeSettings::forMode(document.format.mode);
    auto bytes = readAutosave(path);
    if (!bytes)
        return defaults;
    const auto parsed = json::parse(*bytes); // nesting bounded
    if (!parsed)
        return defaults;
    // The strict decoder's failure is a value: a damaged options file must
    // not end the program at start-up.
    const auto decoded = decodeJson<BrushModeSettings>(*parsed);
    if (!decoded)
        return defaults;
    auto options = decoded->withDefaultRampsFitted(document.format.mode);
    return options.isValid(document.format) ? options : defaults;
}

// Documents/<name>.png, or <name> n.png for the first n from 2 that is free.
fs::path freeName(const fs::path& folder, const std::string& name, const std::string& extension)
{
    fs::path candidate = folder / (name + extension);
    for (int n = 2; pathExists(candidate); ++n)
        candidate = folder / (name + " " + std::to_string(n) + extension);
    return candidate;
}

// Writes the bytes to a temporary file beside `target`, then links it in under
// the target's name: the document appears whole or not at all, and a file
// that appeared there meanwhile is never replaced.
std::expected<void, Failure> writeNew(const fs::path& target, const std::vector<uint8_t>& bytes)
{
    std::string temporary = (target.parent_path() / ".pixmoor-import-XXXXXX").string();
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0)
        return std::unexpected(Failure { systemText(errno) });
    size_t done = 0;
    int problem = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            problem = errno;
            break;
        }
        done += size_t(wrote);
    }
    if (!problem && ::fsync(descriptor) != 0)
        problem = errno;
    if (::close(descriptor) != 0 && !problem)
        problem = errno;
    if (!problem && ::link(temporary.c_str(), target.c_str()) != 0)
        problem = errno;
    ::unlink(temporary.c_str());
    if (problem)
        return std::unexpected(Failure { systemText(problem) });
    return {};
}

// Moves a file into the archive under "<stem>.json" or "<stem> n.json".
std::expected<void, Failure> archiveFile(const fs::path& file, const fs::path& archive)
{
    const fs::path target = freeName(archive, file.stem().string(), ".json");
    std::error_code error;
    fs::rename(file, target, error);
    if (error)
        return std::unexpected(Failure { error.message() });
    return {};
}

// What one mode's import left: the document written, the failure, or both
// (a document written whose options file could not be archived).
struct ModeOutcome {
    std::optional<fs::path> written;
    std::optional<std::string> failure;
};

std::expected<fs::path, Failure> importDocument(const LegacyMode& legacy, const fs::path& autosave,
    const fs::path& documents, const fs::path& archive, std::optional<std::string>& optionsFailure)
{
    auto bytes = readAutosave(autosave);
    if (!bytes)
        return std::unexpected(bytes.error());
    auto decoded = decodeDocumentJson(std::span<const uint8_t>(*bytes));
    if (!decoded)
        return std::unexpected(Failure { description(decoded.error()) });
    PixelDocument document = std::move(*decoded);
    if (document.format.mode == TargetMode::nextLayer2) {
        auto upgraded = upgradedLegacyNext(document);
        if (!upgraded)
            return std::unexpected(Failure { description(upgraded.error()) });
        document = std::move(*upgraded);
    }
    if (!document.isValid() || document.format.mode != legacy.mode)
        return std::unexpected(Failure { "The file is damaged or holds a document of another screen mode." });

    // The options file is the mode's, also beside the retired Layer 2 autosave
    // (whose document is now the mode's): applied when it fits, and archived
    // with the autosave either way.
    const fs::path optionsPath = documents / legacy.options;
    const BrushModeSettings options = optionsFor(optionsPath, document);

    auto encoded = PixmoorPNG::encode(document, options);
    if (!encoded)
        return std::unexpected(Failure { "The document could not be encoded." });
    const fs::path target = freeName(documents, legacyDocumentNames().at(legacy.mode), ".png");
    if (auto written = writeNew(target, *encoded); !written)
        return std::unexpected(written.error());

    // A document whose autosave stays in Documents is taken back, so that the
    // next start imports the autosave once rather than a second time.
    std::error_code error;
    fs::create_directories(archive, error);
    if (error || !fs::is_directory(archive)) {
        fs::remove(target, error);
        return std::unexpected(Failure { error ? error.message() : "The archive folder could not be made." });
    }
    if (auto moved = archiveFile(autosave, archive); !moved) {
        fs::remove(target, error);
        return std::unexpected(moved.error());
    }
    if (pathExists(optionsPath)) {
        if (auto moved = archiveFile(optionsPath, archive); !moved)
            optionsFailure = moved.error().reason;
    }
    return target;
}

ModeOutcome importMode(
    const LegacyMode& legacy, const fs::path& autosave, const fs::path& documents, const fs::path& archive)
{
    ModeOutcome outcome;
    std::optional<std::string> optionsFailure;
    auto imported = importDocument(legacy, autosave, documents, archive, optionsFailure);
    if (imported)
        outcome.written = *imported;
    const std::optional<std::string> reason = imported ? optionsFailure : std::optional(imported.error().reason);
    if (reason)
        outcome.failure = "Could not import " + autosave.filename().string() + ": " + *reason;
    return outcome;
}

} // namespace

const std::map<TargetMode::Value, std::string>& legacyDocumentNames()
{
    static const std::map<TargetMode::Value, std::string> names {
        { TargetMode::spectrum, "Imported ZX Spectrum" },
        { TargetMode::next320, "Imported Next 256 Colour" },
        { TargetMode::next640, "Imported Next 16 Colour" },
    };
    return names;
}

LegacyImportResult importLegacyAutosaves(const fs::path& documents, const fs::path& archive)
{
    LegacyImportResult result;
    std::error_code error;
    // A missing Documents folder has nothing to import and is not made here.
    if (!fs::is_directory(documents, error))
        return result;
    for (const LegacyMode& legacy : legacyModes) {
        fs::path autosave = documents / legacy.autosave;
        if (!pathExists(autosave) && legacy.fallback)
            autosave = documents / legacy.fallback;
        if (!pathExists(autosave))
            continue;
        const ModeOutcome outcome = importMode(legacy, autosave, documents, archive);
        if (outcome.written)
            result.written.push_back(*outcome.written);
        if (outcome.failure)
            result.messages.push_back(*outcome.failure);
    }
    return result;
}

void importAtStartUp()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (documents.isEmpty() || data.isEmpty())
        return;
    const auto result = importLegacyAutosaves(fs::path(documents.toStdString()),
        fs::path(QDir(data).filePath(QStringLiteral("Imported autosaves")).toStdString()));
    for (const std::string& message : result.messages)
        qCCritical(importLog, "%s", message.c_str());
}

} // namespace pixmoor::LegacyAutosaves
