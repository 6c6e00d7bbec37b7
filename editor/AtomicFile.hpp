#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <span>

namespace pixmoor {

// Writes the bytes to a temporary file beside `path` and renames it over
// `path` only once all of it is written, so that the file is either the old
// one or the whole new one. The reason of a failure in the system's words.
std::expected<void, QString> writeFileAtomically(const QString& path, QByteArrayView bytes);

// The same for a file whose bytes are made while it is written: `produce`
// hands them, in order, to the writer it is given (which returns false once
// the file cannot take them) and returns whether it made the whole file. The
// file replaces `path` only when it did and every byte is on the disk; when
// `produce` fails for a reason of its own, nothing is written and the reason
// is empty.
using ByteWriter = std::function<bool(std::span<const uint8_t>)>;
std::expected<void, QString> writeFileAtomically(
    const QString& path, const std::function<bool(const ByteWriter& write)>& produce);

} // namespace pixmoor
