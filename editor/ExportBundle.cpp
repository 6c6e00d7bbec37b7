/*
 * Writes an export to disk and words the failures. A bundle of one file goes straight to the
 * atomic file writer; any other count is built in a temporary folder beside the target, under the
 * names folderNames gives, and replace then moves the finished folder into place. Errors come back
 * as ExportWriteError values, which description turns into sentences. Until the move has succeeded
 * the temporary folder belongs to its QTemporaryDir, so an early return also deletes it.
 */
#include "editor/ExportBundle.hpp"

#include "editor/AtomicFile.hpp"
#include "exports/ExportNames.hpp"
#include "exports/LdtkExport.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>

namespace pixmoor {

namespace {

std::string text(const QString& string)
{
    return string.toStdString();
}

ExportWriteError failure(ExportWriteError::Kind kind, const QString& path, const QString& reason)
{
    return { kind, text(QDir::toNativeSeparators(path)), text(reason) };
}

std::expected<void, ExportWriteError> writeFile(const QString& path, const std::vector<uint8_t>& data)
{
    if (auto written = writeFileAtomically(path, data); !written)
        return std::unexpected(failure(ExportWriteError::Kind::file, path, written.error()));
    return {};
}

// Puts the finished folder `from` in the place of `to`. What is at `to` is
// swapped out in one step where the file system can, else moved aside first
// and put back when the move fails; then removed.
std::expected<void, ExportWriteError> replace(const QString& from, const QString& to)
{
    // The C calls below take paths in the file system's own encoding, and the byte arrays are
    // named so that the pointers from constData stay valid.
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (std::rename(source.constData(), target.constData()) == 0)
        return {};
    // Saved at once, because a later call may overwrite errno.
    const int renameError = errno;
    // These four codes mean that something at the target is in the way, such as a folder with
    // content or a plain file. An empty folder there is replaced by the first rename already. Any
    // other code is a real failure and is reported as it is.
    if (renameError != EEXIST && renameError != ENOTEMPTY && renameError != ENOTDIR && renameError != EISDIR)
        return std::unexpected(
            failure(ExportWriteError::Kind::replace, to, QString::fromLocal8Bit(std::strerror(renameError))));

    // Now `from` holds what was at the target.
    std::error_code ignored;
    // The exchange leaves no moment at which the target is missing. If it fails for whatever
    // reason, the slower way below is tried.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0) {
        // The new folder is already in place here, so trouble with deleting the old content does
        // not make the export a failure.
        std::filesystem::remove_all(std::filesystem::path(source.toStdString()), ignored);
        return {};
    }
    // Made beside the target because a rename cannot cross file systems. Once the new folder is in
    // place, the old content is deleted together with this folder when it goes out of scope.
    QTemporaryDir aside(QFileInfo(to).absolutePath() + QStringLiteral("/.pixmoor-replaced-XXXXXX"));
    if (!aside.isValid())
        return std::unexpected(failure(ExportWriteError::Kind::replace, to, aside.errorString()));
    const QByteArray old = QFile::encodeName(aside.path() + QStringLiteral("/old"));
    if (std::rename(target.constData(), old.constData()) != 0)
        return std::unexpected(
            failure(ExportWriteError::Kind::replace, to, QString::fromLocal8Bit(std::strerror(errno))));
    if (std::rename(source.constData(), target.constData()) != 0) {
        // Kept before the rename that puts the old content back can change errno, so that the
        // message gives the reason the move failed.
        const int error = errno;
        std::rename(old.constData(), target.constData());
        return std::unexpected(
            failure(ExportWriteError::Kind::replace, to, QString::fromLocal8Bit(std::strerror(error))));
    }
    return {};
}

} // namespace

std::string description(const ExportWriteError& error)
{
    switch (error.kind) {
    case ExportWriteError::Kind::folder:
        return "A folder for the export could not be made beside “" + error.path + "”: " + error.reason;
    case ExportWriteError::Kind::file:
        return "The export could not be written to “" + error.path + "”: " + error.reason;
    case ExportWriteError::Kind::replace:
        return "The export could not be put in the place of “" + error.path + "”: " + error.reason;
    case ExportWriteError::Kind::cancelled: return "The export was cancelled.";
    }
    // Reached only by a value outside the enumeration; each named kind returns above.
    return "The export could not be written.";
}

// Each name is paired with an index instead of the data, so that write can use the bytes in place.
// Duplicates are found by the exact original name, before names are made safe; different names
// that become alike afterwards are all kept and told apart by claim.
std::vector<std::pair<std::string, size_t>> ExportBundle::folderNames() const
{
    std::set<std::string> seen;
    ExportNameSet names;
    std::vector<std::pair<std::string, size_t>> entries;
    for (size_t index = 0; index < files.size(); ++index) {
        const ExportFile& file = files[index];
        if (!seen.insert(file.name).second)
            continue;
        // The extension is what follows the last dot, unless the dot starts or
        // ends the name or what follows it is not safe as it stands.
        const size_t dot = file.name.rfind('.');
        // So "map.tar.gz" splits into "map.tar" and ".gz", while ".map" and "map." have no
        // extension and are passed to claim whole.
        const bool hasExtension = dot != std::string::npos && dot > 0 && dot + 1 < file.name.size()
            && ExportNames::safeBase(std::string_view(file.name).substr(dot + 1), "") == file.name.substr(dot + 1);
        const std::string_view name(file.name);
        const std::string_view base = hasExtension ? name.substr(0, dot) : name;
        const std::string_view extension = hasExtension ? name.substr(dot) : std::string_view();
        entries.emplace_back(names.claim(base, extension, "Untitled"), index);
    }
    return entries;
}

std::vector<ExportFile> ExportBundle::folderEntries() const
{
    std::vector<ExportFile> entries;
    for (auto& [name, index] : folderNames())
        entries.push_back({ std::move(name), files[index].data });
    return entries;
}

std::expected<void, ExportWriteError> ExportBundle::write(const QString& target, std::stop_token stop) const
{
    const ExportWriteError cancelled { ExportWriteError::Kind::cancelled, text(QDir::toNativeSeparators(target)), {} };
    if (stop.stop_requested())
        return std::unexpected(cancelled);
    // Not a folder means exactly one file, so front() has something to return.
    if (!isFolder())
        return writeFile(target, files.front().data);

    const QFileInfo info(target);
    // A target "/a/maps" gives a folder named like "/a/.maps-XXXXXX" with the last six characters
    // replaced. Sharing the parent folder keeps the final rename within one file system.
    QTemporaryDir folder(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral("-XXXXXX"));
    if (!folder.isValid())
        return std::unexpected(failure(ExportWriteError::Kind::folder, target, folder.errorString()));
    // The files' bytes are written from where they are (a map's text may
    // take hundreds of megabytes).
    for (const auto& [name, index] : folderNames()) {
        // Checked between files only: a stop requested during a large file takes effect once that
        // file is written.
        if (stop.stop_requested())
            return std::unexpected(cancelled);
        const std::vector<uint8_t>& data = files[index].data;
        const QString path = QDir(folder.path()).filePath(QString::fromStdString(name));
        QFile file(path);
        const auto size = qint64(data.size());
        // NewOnly makes an existing file an error, so two entries can never overwrite each other.
        // A short write counts as a failure, and the flush brings out errors of buffered data
        // while they can still be reported.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
            || file.write(reinterpret_cast<const char*>(data.data()), size) != size || !file.flush())
            return std::unexpected(failure(ExportWriteError::Kind::file, path, file.errorString()));
    }
    // QTemporaryDir makes its folder for the owner alone; an export is an
    // ordinary folder.
    QFile::setPermissions(folder.path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    // The last chance to stop; once replace has begun it runs to its end.
    if (stop.stop_requested())
        return std::unexpected(cancelled);
    if (auto placed = replace(folder.path(), info.absoluteFilePath()); !placed)
        return placed;
    // The folder now lives at the target and its temporary path is no longer ours to clean up.
    folder.setAutoRemove(false);
    return {};
}

std::string ldtkIID()
{
    return MapExport::randomIid();
}

} // namespace pixmoor
