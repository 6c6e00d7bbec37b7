#include "formats/DocumentFile.hpp"

#include <cerrno>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pixmoor {

namespace {

struct Closer {
    void operator()(const int* descriptor) const { ::close(*descriptor); }
};

FileReadError systemError(int code)
{
    return { FileReadError::Kind::unreadable, std::generic_category().message(code), 0 };
}

std::string mebibytes(uint64_t bytes)
{
    const uint64_t whole = bytes / (1024 * 1024);
    return whole * 1024 * 1024 == bytes ? std::to_string(whole) + " MiB" : std::to_string(bytes) + " bytes";
}

} // namespace

std::expected<std::vector<uint8_t>, FileReadError> readFileBytes(const std::filesystem::path& path, uint64_t limit)
{
    // Opened without waiting (a pipe with no writer would block the open) and
    // checked through the descriptor, so that what is checked is what is read.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return std::unexpected(systemError(errno));
    const std::unique_ptr<const int, Closer> closer(&descriptor);
    struct stat status { };
    if (::fstat(descriptor, &status) != 0)
        return std::unexpected(systemError(errno));
    if (!S_ISREG(status.st_mode))
        return std::unexpected(FileReadError { FileReadError::Kind::notAFile, {}, 0 });
    const FileReadError tooLarge { FileReadError::Kind::tooLarge, {}, limit };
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
            if (errno == EINTR)
                continue;
            return std::unexpected(systemError(errno));
        }
        if (count == 0)
            return bytes;
        if (uint64_t(count) > limit - bytes.size())
            return std::unexpected(tooLarge);
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
}

std::expected<Project, DocumentFileError> readDocumentFile(
    const std::filesystem::path& path, std::string_view name, uint64_t limit)
{
    auto bytes = readFileBytes(path, limit);
    if (!bytes)
        return std::unexpected(DocumentFileError { bytes.error() });
    auto project = Project::decoded(*bytes, name);
    if (!project)
        return std::unexpected(
            std::visit([](auto error) { return DocumentFileError { std::move(error) }; }, std::move(project.error())));
    return std::move(*project);
}

std::expected<PixmoorPNG::Decoded, DocumentFileError> readFirstDocument(
    const std::filesystem::path& path, PixmoorPNG::Extent extent, const ProjectFileLimits& limits, uint64_t limit)
{
    auto bytes = readFileBytes(path, limit);
    if (!bytes)
        return std::unexpected(DocumentFileError { bytes.error() });
    auto decoded = Project::decodedFirstPart(*bytes, extent, limits);
    if (!decoded)
        return std::unexpected(
            std::visit([](auto error) { return DocumentFileError { std::move(error) }; }, std::move(decoded.error())));
    return std::move(*decoded);
}

std::string description(const FileReadError& error)
{
    switch (error.kind) {
    case FileReadError::Kind::unreadable: return "The file could not be read (" + error.reason + ").";
    case FileReadError::Kind::notAFile: return "This is not a file but a folder or a device.";
    case FileReadError::Kind::tooLarge:
        return "The file is larger than " + mebibytes(error.limit) + ", too large for a Pixmoor document.";
    }
    return {};
}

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
    case Kind::tooLarge:
        if (error.name.empty())
            return "The project is too large to save: its documents together pass the size Pixmoor can open again.";
        return "The part or map \u201C" + error.name + "\u201D is too large to save: Pixmoor could not open it again.";
    }
    return {};
}

std::string description(const DocumentFileError& error)
{
    return std::visit([](const auto& e) { return description(e); }, error);
}

} // namespace pixmoor
