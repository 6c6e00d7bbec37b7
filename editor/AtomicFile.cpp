#include "editor/AtomicFile.hpp"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <system_error>

#include <unistd.h>

namespace pixmoor {

std::expected<void, QString> writeFileAtomically(const QString& path, QByteArrayView bytes)
{
    QSaveFile file(path);
    // Unbuffered: every byte reaches the system in write(), where a full disk
    // or a size limit is reported with the system's reason. Through Qt's
    // buffer, a small file would only fail when the buffer is flushed at
    // commit(), which then renames the incomplete file over the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // Qt refuses an existing file it may not replace with words of its own
        // ("Existing file … is not writable"); the system says why (a
        // read-only file system, no permission), as it does for a new file.
        const QByteArray native = QFile::encodeName(path);
        if (::access(native.constData(), W_OK) != 0 && errno != ENOENT)
            return std::unexpected(QString::fromStdString(std::generic_category().message(errno)));
        return std::unexpected(file.errorString());
    }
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

} // namespace pixmoor
