// pixmoor-thumbnailer -s SIZE INPUT OUTPUT
//
// The freedesktop thumbnailer for Pixmoor documents and projects: writes the
// thumbnail of INPUT as a PNG at OUTPUT, at most SIZE × SIZE pixels. Runs in the
// desktop's thumbnailer sandbox: no display, no system fonts, so it starts no
// GUI application object and draws its badge in the core's pixel font. Exits
// non-zero, leaving OUTPUT untouched, on any failure.

#include "Thumbnail.hpp"

#include "document/MemoryRefusal.hpp"
#include "formats/files/DocumentFile.hpp"

#include <QBuffer>
#include <QSaveFile>
#include <QString>
#include <QUrl>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view usage = "usage: pixmoor-thumbnailer -s SIZE INPUT OUTPUT\n";
constexpr std::string_view makingTheThumbnail = "making the thumbnail";

int fail(std::string_view input, const std::string& message)
{
    std::fprintf(stderr, "pixmoor-thumbnailer: %.*s: %s\n", int(input.size()), input.data(), message.c_str());
    return 1;
}

// A local path, also from a file: URI (some file managers hand those over).
std::filesystem::path localPath(std::string_view argument)
{
    if (argument.starts_with("file:"))
        return QUrl(QString::fromUtf8(argument)).toLocalFile().toStdString();
    return std::filesystem::path(argument);
}

} // namespace

int main(int argc, char** argv)
try {
    int64_t size = 0;
    std::string_view input, output;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-s" && i + 1 < argc) {
            const std::string_view text = argv[++i];
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
            if (error != std::errc() || end != text.data() + text.size() || size < 1) {
                std::fputs("pixmoor-thumbnailer: SIZE must be a positive whole number of pixels\n", stderr);
                return 2;
            }
        } else if (positional == 0) {
            input = argument;
            ++positional;
        } else if (positional == 1) {
            output = argument;
            ++positional;
        } else {
            positional = 3;
        }
    }
    if (size == 0 || positional != 2) {
        std::fputs(usage.data(), stderr);
        return 2;
    }

    // Only the first part's first frame is decoded, under the viewers' limits.
    const auto decoded = pixmoor::readFirstDocument(localPath(input), pixmoor::PixmoorPNG::Extent::firstFrame);
    if (!decoded)
        return fail(input, pixmoor::description(decoded.error()));
    const auto picture = pixmoor::thumbnail(decoded->document, size);
    if (!picture) {
        switch (picture.error()) {
        case pixmoor::ThumbnailError::invalidSize: return fail(input, "the size is larger than the thumbnailer draws");
        case pixmoor::ThumbnailError::outOfMemory: return fail(input, pixmoor::memoryRanOut(makingTheThumbnail));
        case pixmoor::ThumbnailError::noImage: break;
        }
        return fail(input, "the first frame cannot be drawn");
    }

    // Encoded in memory first: a thumbnail is small, and an encoder that
    // fails on an image in memory has run out of it (Qt's PNG writer says no
    // more than "Unknown error"), which the file's own errors are told apart from.
    QByteArray encoded;
    {
        QBuffer buffer(&encoded);
        if (!buffer.open(QIODevice::WriteOnly) || !picture->save(&buffer, "PNG"))
            return fail(input, pixmoor::memoryRanOut(makingTheThumbnail));
    }
    // Written beside the target and renamed over it only when complete.
    // Unbuffered, so that a full disk fails the write rather than the flush
    // inside commit(), which would still rename the incomplete file.
    const QString target = QString::fromStdString(localPath(output).string());
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(encoded) != encoded.size()
        || !file.commit())
        return fail(output, "cannot write the thumbnail: " + file.errorString().toStdString());
    return 0;
} catch (const std::bad_alloc&) {
    // Past what the readers and the drawing catch themselves (Qt's own
    // memory). The stack is unwound by now, and what it held is free again;
    // where even the sentence finds none, its start is said without it.
    try {
        std::fprintf(stderr, "pixmoor-thumbnailer: %s\n", pixmoor::memoryRanOut(makingTheThumbnail).c_str());
    } catch (const std::bad_alloc&) {
        std::fputs("pixmoor-thumbnailer: Memory ran out\n", stderr);
    }
    return 1;
}
