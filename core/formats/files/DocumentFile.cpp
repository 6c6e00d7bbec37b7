/*
 * Opens document and project files on disk, hands their contents to the decoders, and words the
 * failures of reading and writing as sentences for the user. Both ways of reading start with
 * openRegular, which fills an OpenedFile and checks the open descriptor. From there readFileBytes
 * copies the whole file into memory under a byte limit, while readDocumentFile and
 * readFirstDocument go through readFromFile, which lets a decoder read from the open file as it
 * needs. Failures travel back as values, and the description overloads turn them into text, with
 * those for the variant error types passing on to the one for the error held.
 */
#include "formats/files/DocumentFile.hpp"

#include "document/MemoryRefusal.hpp"
#include "formats/streams/ByteSource.hpp"

#include <cerrno>
#include <system_error>
#include <type_traits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pixmoor {

namespace {

// The code is turned into text at once, because errno can be overwritten by a later call, such as
// the close in OpenedFile's destructor when the caller returns.
FileReadError systemError(int code)
{
    return { FileReadError::Kind::unreadable, std::generic_category().message(code), 0 };
}

// A regular file opened for reading, and its status. Opened without waiting (a
// pipe with no writer would block the open) and checked through the
// descriptor, so that what is checked is what is read.
struct OpenedFile {
    // -1 means there is nothing to close: the open failed or has not happened, or the descriptor
    // was handed to another owner.
    int descriptor = -1;
    struct stat status { };

    // Has to be spelled out, since declaring the deleted copy constructor suppresses the implicit
    // default one.
    OpenedFile() = default;
    // A copy would close the same number twice, and by the second time it could belong to another
    // file.
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    ~OpenedFile()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
};

// On failure the descriptor, if there is one, stays in `file`, whose destructor closes it, so no
// error path here closes anything.
std::expected<void, FileReadError> openRegular(const std::filesystem::path& path, OpenedFile& file)
{
    // O_CLOEXEC keeps the descriptor out of programs started by exec, and O_NOCTTY keeps a
    // terminal at this path from becoming the controlling one. O_NONBLOCK matters for the open
    // itself; it does not change how a regular file is read.
    file.descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file.descriptor < 0)
        return std::unexpected(systemError(errno));
    if (::fstat(file.descriptor, &file.status) != 0)
        return std::unexpected(systemError(errno));
    // A folder can be opened read-only, so it is caught here and not by the open. Symbolic links
    // have been followed by now, so a link to a regular file passes.
    if (!S_ISREG(file.status.st_mode))
        return std::unexpected(FileReadError { FileReadError::Kind::notAFile, {}, 0 });
    return {};
}

} // namespace

// Unlike readFromFile, this does not treat a file that shrinks meanwhile as an error: whatever was
// there up to the end is returned, and an empty file gives an empty vector.
std::expected<std::vector<uint8_t>, FileReadError> readFileBytes(const std::filesystem::path& path, uint64_t limit)
{
    OpenedFile opened;
    if (auto checked = openRegular(path, opened); !checked)
        return std::unexpected(checked.error());
    const int descriptor = opened.descriptor;
    const struct stat& status = opened.status;
    const FileReadError tooLarge { FileReadError::Kind::tooLarge, {}, limit };
    // The sign is tested first because a negative size cast to unsigned would be huge. Passing
    // this check also bounds the reservation below by the limit.
    if (status.st_size < 0 || uint64_t(status.st_size) > limit)
        return std::unexpected(tooLarge);

    // The size is a hint: the file may shrink or grow while it is read, and
    // reading goes on to its end, but never past the limit.
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(status.st_size));
    uint8_t chunk[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
        if (count < 0) {
            // A signal interrupted the call before any bytes were transferred, so nothing is lost
            // by asking again.
            if (errno == EINTR)
                continue;
            return std::unexpected(systemError(errno));
        }
        if (count == 0)
            return bytes;
        // bytes.size() never exceeds the limit, so the subtraction cannot wrap. With a limit of
        // 100000 and a first chunk of 65536, 34464 bytes remain: a second chunk of 34464 is
        // accepted, one of 34465 is refused before it is appended.
        if (uint64_t(count) > limit - bytes.size())
            return std::unexpected(tooLarge);
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
}

namespace {

// The file opened and handed to `read` as a source read through pread, whose
// failure becomes the file's; a file that ended early while it was read fails
// with changed (or the system's error).
template <class Read>
auto readFromFile(const std::filesystem::path& path, Read read)
    -> std::expected<typename std::invoke_result_t<Read, RandomAccessSource&>::value_type, DocumentFileError>
{
    OpenedFile opened;
    if (auto checked = openRegular(path, opened); !checked)
        return std::unexpected(DocumentFileError { checked.error() });
    if (opened.status.st_size < 0)
        return std::unexpected(DocumentFileError { systemError(EFBIG) });
    // The exchange leaves -1 behind, so OpenedFile's destructor will not close the descriptor that
    // the source now reads through.
    FileSource source(std::exchange(opened.descriptor, -1), uint64_t(opened.status.st_size));
    // The source is local to this function, so what `read` returns must not refer to it.
    auto decoded = read(source);
    // Tested before the decoder's own result: a decoder given a cut-off file may report damage, or
    // even succeed, and neither would tell what happened. A nonzero source error is a system error
    // code and takes precedence over `changed`.
    if (source.shortened()) {
        if (source.error() != 0)
            return std::unexpected(DocumentFileError { systemError(source.error()) });
        return std::unexpected(DocumentFileError { FileReadError { FileReadError::Kind::changed, {}, 0 } });
    }
    // The decoder's error is a variant of its own, so the alternative it holds is taken out and
    // wrapped again as a DocumentFileError.
    if (!decoded)
        return std::unexpected(
            std::visit([](auto error) { return DocumentFileError { std::move(error) }; }, std::move(decoded.error())));
    return std::move(*decoded);
}

} // namespace

// No upper bound on the file's size is applied on this path; `limits` goes to Project::read
// instead. Capturing by reference is fine because readFromFile calls the lambda before it returns.
std::expected<Project, DocumentFileError> readDocumentFile(
    const std::filesystem::path& path, std::string_view name, const ProjectFileLimits& limits)
{
    return readFromFile(path, [&](RandomAccessSource& source) { return Project::read(source, name, limits); });
}

std::expected<PixmoorPNG::Decoded, DocumentFileError> readFirstDocument(
    const std::filesystem::path& path, PixmoorPNG::Extent extent, const ProjectFileLimits& limits)
{
    return readFromFile(
        path, [&](RandomAccessSource& source) { return Project::readFirstPart(source, extent, limits); });
}

std::string description(const FileReadError& error)
{
    switch (error.kind) {
    case FileReadError::Kind::unreadable: return "The file could not be read (" + error.reason + ").";
    case FileReadError::Kind::notAFile: return "This is not a file but a folder or a device.";
    case FileReadError::Kind::tooLarge:
        return "The file is larger than " + PixmoorPNG::sizeText(error.limit) + ", too large for a Pixmoor document.";
    case FileReadError::Kind::changed: return "Another program shortened the file while it was being read.";
    }
    return {};
}

// The kind decides which other fields count: `name` for a part, map or entry, `format` for an
// unsupported format, `amount` for memory and limits.
std::string description(const ProjectError& error)
{
    using Kind = ProjectError::Kind;
    switch (error.kind) {
    case Kind::missingPart: return "The part \u201C" + error.name + "\u201D is missing from the project or damaged.";
    case Kind::unsupportedFormat:
        return "The project was saved by a newer Pixmoor (format " + std::to_string(error.format) + ").";
    case Kind::invalidMap: return "The map \u201C" + error.name + "\u201D of the project is damaged.";
    case Kind::partInUse: return "The map \u201C" + error.name + "\u201D uses this part.";
    case Kind::empty: return "A project keeps at least one part.";
    case Kind::emptyName: return "A part needs a name.";
    case Kind::duplicateName: return "Another part or map has that name.";
    case Kind::unreadable: return "The file is not a Pixmoor document or project, or it is damaged.";
    case Kind::outOfMemory:
        // Refused ahead, from the memory that was free: nothing ran out.
        if (error.amount > 0)
            return memoryShort("The map \u201C" + error.name + "\u201D", error.amount, error.free);
        return memoryRanOut("reading the file");
    case Kind::duplicateEntry:
        return "The project names the entry \u201C" + error.name
            + "\u201D twice, so which one is meant cannot be told.";
    case Kind::encryptedEntry:
        return "The project\u2019s entry \u201C" + error.name + "\u201D is encrypted, which Pixmoor does not read.";
    case Kind::unsupportedCompression:
        return "The project\u2019s entry \u201C" + error.name
            + "\u201D is compressed with a method Pixmoor does not read.";
    case Kind::tooLarge: {
        using Limit = ProjectError::Limit;
        // The unit of `amount` depends on the limit: bytes for documents, manifest, maps, text and
        // textTotal, a plain number for the others. Both wordings are made here and each case uses
        // the one that fits; a new limit must pick accordingly.
        const std::string size = PixmoorPNG::sizeText(error.amount);
        const std::string count = PixmoorPNG::countText(error.amount);
        switch (error.limit) {
        case Limit::documents:
            return "The documents of the project together hold more than " + size + ", more than Pixmoor opens.";
        case Limit::manifest:
            return "The project's list of parts, with their tile properties and metatiles, needs more than " + size
                + ", more than Pixmoor opens.";
        case Limit::maps:
            return "The maps of the project together need more than " + size + ", more than Pixmoor opens.";
        case Limit::partCount: return "The project has more parts than Pixmoor opens (at most " + count + ").";
        case Limit::mapCount: return "The project has more maps than Pixmoor opens (at most " + count + ").";
        case Limit::propertyCount:
            return "The project has more tile properties than Pixmoor opens (at most " + count + ").";
        case Limit::propertyValues:
            return "The project's tile properties hold more values than Pixmoor opens (at most " + count + ").";
        case Limit::metatileCount: return "The project has more metatiles than Pixmoor opens (at most " + count + ").";
        case Limit::metatileEntries:
            return "The project's metatiles hold more tiles than Pixmoor opens (at most " + count + ").";
        case Limit::propertyChoices:
            return "The project's tile properties hold more choices than Pixmoor opens (at most " + count + ").";
        case Limit::layerCount:
            return "The project's maps have more layers than Pixmoor opens (at most " + count + ").";
        case Limit::itemCount:
            return "The project's maps hold more items than Pixmoor opens (at most " + count + ").";
        case Limit::itemProperties:
            return "The items of the project's maps have more properties than Pixmoor opens (at most " + count + ").";
        case Limit::text: return "The project holds a name or text longer than " + size + ", more than Pixmoor opens.";
        case Limit::number:
            return "The project holds a number longer than " + count + " characters, more than Pixmoor opens.";
        case Limit::textTotal:
            return "The project's names and texts, with the paths of its parts' and maps' files, together need more "
                   "than "
                + size + ", more than Pixmoor opens.";
        case Limit::nesting:
            return "The project's lists and records nest more than " + count + " levels deep, more than Pixmoor opens.";
        // Leaves the inner switch only, which leads to the general sentence below, without a
        // figure.
        case Limit::none: break;
        }
        return "The project is larger than Pixmoor opens.";
    }
    }
    return {};
}

std::string description(const PixmoorPNG::EncodingError& error)
{
    using Kind = PixmoorPNG::EncodingError::Kind;
    using Limit = PixmoorPNG::EncodingError::Limit;
    switch (error.kind) {
    case Kind::unsupportedMode: return "This screen mode cannot be saved as a PNG document.";
    case Kind::invalidPalette: return "The document's palette could not be written.";
    case Kind::compressionFailed: return "The document could not be compressed.";
    case Kind::outOfMemory: return memoryRanOut("writing the file");
    case Kind::tooLarge:
        // Here too the unit of `amount` follows the limit: bytes for documents and privateData,
        // pixels for sheetSide, a number of things for assets and frames.
        switch (error.limit) {
        case Limit::documents:
            return "The document holds more than " + PixmoorPNG::sizeText(error.amount)
                + " of frames, more than Pixmoor opens.";
        case Limit::sheetSide:
            return "The document's frames side by side, or its assets one above the other, pass "
                + PixmoorPNG::countText(error.amount) + " pixels, more than a PNG holds.";
        case Limit::privateData:
            return "The document's asset names, palette and painting options need more than "
                + PixmoorPNG::sizeText(error.amount) + ", more than Pixmoor opens.";
        case Limit::assets:
            return "The document holds more than " + PixmoorPNG::countText(error.amount)
                + " assets, more than Pixmoor opens.";
        case Limit::frames:
            return "The document holds more than " + PixmoorPNG::countText(error.amount)
                + " frames, more than Pixmoor opens.";
        case Limit::none: break;
        }
        return "The document is larger than Pixmoor opens.";
    }
    return {};
}

std::string description(const DocumentFileError& error)
{
    // Overload resolution picks the text by the type held. Each alternative needs its own
    // overload: a variant converts implicitly from its alternatives, so one without could select
    // this function again and recurse.
    return std::visit([](const auto& e) { return description(e); }, error);
}

std::string description(const ProjectWriteError& error)
{
    // The project's own error says reading where memory ran out; here it was writing.
    if (const auto* project = std::get_if<ProjectError>(&error);
        project && project->kind == ProjectError::Kind::outOfMemory)
        return memoryRanOut("writing the file");
    // Reached for the other alternatives, where get_if gave null, and for project errors of any
    // other kind.
    return std::visit([](const auto& e) { return description(e); }, error);
}

} // namespace pixmoor
