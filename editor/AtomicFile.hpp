#pragma once

#include <QByteArrayView>
#include <QString>

#include <expected>

namespace pixmoor {

// Writes the bytes to a temporary file beside `path` and renames it over
// `path` only once all of it is written, so that the file is either the old
// one or the whole new one. The reason of a failure in the system's words.
std::expected<void, QString> writeFileAtomically(const QString& path, QByteArrayView bytes);

} // namespace pixmoor
