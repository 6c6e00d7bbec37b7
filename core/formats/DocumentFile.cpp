#include "formats/DocumentFile.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace pixmoor {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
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
    // Checked before opening: opening a pipe for reading blocks until a writer comes.
    std::error_code code;
    const auto status = std::filesystem::status(path, code);
    if (code)
        return std::unexpected(systemError(code.value()));
    if (status.type() != std::filesystem::file_type::regular)
        return std::unexpected(FileReadError { FileReadError::Kind::notAFile, {}, 0 });
    const uint64_t size = std::filesystem::file_size(path, code);
    if (code)
        return std::unexpected(systemError(code.value()));
    const FileReadError tooLarge { FileReadError::Kind::tooLarge, {}, limit };
    if (size > limit)
        return std::unexpected(tooLarge);

    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return std::unexpected(systemError(errno ? errno : EIO));
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    size_t filled = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (filled < bytes.size()) {
        // The file shrank (or failed) while being read.
        if (std::ferror(file.get()))
            return std::unexpected(systemError(errno ? errno : EIO));
        bytes.resize(filled);
        return bytes;
    }
    // The file may have grown since its size was taken: read on in small steps up to the limit.
    uint8_t chunk[64 * 1024];
    for (;;) {
        const size_t count = std::fread(chunk, 1, sizeof chunk, file.get());
        if (count == 0)
            break;
        if (count > limit - bytes.size())
            return std::unexpected(tooLarge);
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    if (std::ferror(file.get()))
        return std::unexpected(systemError(errno ? errno : EIO));
    return bytes;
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
    }
    return {};
}

std::string description(const DocumentFileError& error)
{
    return std::visit([](const auto& e) { return description(e); }, error);
}

} // namespace pixmoor
