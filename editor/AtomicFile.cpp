#include "editor/AtomicFile.hpp"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <optional>
#include <system_error>

#include <unistd.h>

namespace pixmoor {

namespace {

// Why the temporary file for `path` could not be made. Qt refuses an existing
// file it may not replace with words of its own ("Existing file … is not
// writable"); the system says why (a read-only file system, no permission), as
// it does for a new file.
QString openFailure(const QSaveFile& file, const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::access(native.constData(), W_OK) != 0 && errno != ENOENT)
        return QString::fromStdString(std::generic_category().message(errno));
    return file.errorString();
}

} // namespace

std::expected<void, QString> writeFileAtomically(const QString& path, QByteArrayView bytes)
{
    QSaveFile file(path);
    // Unbuffered: every byte reaches the system in write(), where a full disk
    // or a size limit is reported with the system's reason. Through Qt's
    // buffer, a small file would only fail when the buffer is flushed at
    // commit(), which then renames the incomplete file over the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return std::unexpected(openFailure(file, path));
    auto fail = [&file](const QString& reason) -> std::expected<void, QString> {
        file.cancelWriting();
        return std::unexpected(reason);
    };
    // A short write sets no error; writing the rest again either goes on or
    // fails with the reason.
    for (qsizetype written = 0; written < bytes.size();) {
        const qint64 count = file.write(bytes.data() + written, bytes.size() - written);
        if (count <= 0)
            return fail(file.errorString());
        written += qsizetype(count);
    }
    // What the system has only promised to write is on the disk before the
    // new file replaces the old one.
    if (::fsync(file.handle()) != 0)
        return fail(QString::fromStdString(std::generic_category().message(errno)));
    if (!file.commit())
        return std::unexpected(file.errorString());
    return {};
}

std::expected<void, QString> writeFileAtomically(
    const QString& path, const std::function<bool(const ByteWriter& write)>& produce)
{
    QSaveFile file(path);
    // Unbuffered, for the reasons above; the pieces are gathered here instead,
    // so that small ones do not cost a system call each.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return std::unexpected(openFailure(file, path));
    constexpr qsizetype bufferSize = qsizetype(1) << 20;
    QByteArray buffer;
    buffer.reserve(bufferSize);
    std::optional<QString> failure;
    auto flush = [&] {
        for (qsizetype written = 0; written < buffer.size();) {
            const qint64 count = file.write(buffer.constData() + written, buffer.size() - written);
            if (count <= 0) {
                failure = file.errorString();
                return false;
            }
            written += qsizetype(count);
        }
        buffer.clear();
        return true;
    };
    const ByteWriter write = [&](std::span<const uint8_t> bytes) {
        if (failure)
            return false;
        if (buffer.size() + qsizetype(bytes.size()) > bufferSize && !flush())
            return false;
        if (qsizetype(bytes.size()) >= bufferSize) {
            // Large pieces go out as they are.
            for (size_t written = 0; written < bytes.size();) {
                const qint64 count = file.write(reinterpret_cast<const char*>(bytes.data()) + written,
                    qint64(bytes.size() - written));
                if (count <= 0) {
                    failure = file.errorString();
                    return false;
                }
                written += size_t(count);
            }
            return true;
        }
        buffer.append(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        return true;
    };
    const bool made = produce(write);
    if (made && !failure)
        flush();
    if (!made || failure) {
        file.cancelWriting();
        return std::unexpected(failure.value_or(QString()));
    }
    if (::fsync(file.handle()) != 0) {
        const QString reason = QString::fromStdString(std::generic_category().message(errno));
        file.cancelWriting();
        return std::unexpected(reason);
    }
    if (!file.commit())
        return std::unexpected(file.errorString());
    return {};
}

} // namespace pixmoor
