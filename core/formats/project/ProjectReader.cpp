// Reading a project file: the archive's manifest first, then every part's
// document PNG as its entry streams, each sized from its headers before any is
// decoded, then the maps. A document PNG file on its own reads as a project of
// one part.

#include "formats/project/Project.hpp"

#include "formats/png/PixmoorPNGChunks.hpp"
#include "formats/project/ProjectLimits.hpp"
#include "formats/project/ProjectManifest.hpp"
#include "formats/zip/ZipReader.hpp"

#include <array>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace pixmoor {
namespace {

using Manifest = projectManifest::Manifest;
using ManifestPart = projectManifest::Part;
using ManifestMap = projectManifest::Map;

ProjectPart decodedPart(std::string name, const PixmoorPNG::Decoded& decoded)
{
    ProjectPart part;
    part.name = std::move(name);
    part.document = decoded.document;
    part.options = decoded.options.value_or(BrushModeSettings::forMode(decoded.document.format.mode));
    return part;
}

// The archive opened and its manifest read, counted and decoded; unreadable,
// tooLarge, unsupportedFormat or one of the entry errors.
struct OpenedArchive {
    ZipReader archive;
    Manifest manifest;
};

std::expected<OpenedArchive, ProjectError> openArchive(
    RandomAccessSource& source, const ProjectFileLimits& limits, bool firstPart = false)
{
    auto archive = ZipReader::open(source);
    if (!archive) {
        if (archive.error().failure == ZipReader::Failure::duplicate)
            return std::unexpected(ProjectError::duplicateEntry(archive.error().name));
        return std::unexpected(ProjectError::unreadable());
    }
    auto manifest = projectManifest::read(*archive, limits, firstPart);
    if (!manifest)
        return std::unexpected(manifest.error());
    return OpenedArchive { std::move(*archive), std::move(*manifest) };
}

// A part's entry opened for reading: the entry as it inflates, and the
// document reader over it, which reads no further than the PNG's IEND and
// refuses a PNG that passes what its header lets it hold
// (PixmoorPNG::pngBound()).
struct PartReader {
    std::unique_ptr<ZipReader::EntryStream> entry;
    std::unique_ptr<PixmoorPNG::DocumentReader> document;

    bool streamFailed() const { return entry->failed(); }
    // After the document: the entry read on to its end, when little is left
    // of it, so that its CRC-32 and size are verified; false when they do not
    // match. A longer rest (which a file the program wrote never has) is left
    // unread.
    bool verifiedEnd()
    {
        constexpr uint64_t slack = 64 * 1024;
        if (entry->remaining() > slack)
            return !entry->failed();
        std::array<uint8_t, 16 * 1024> sink {};
        while (entry->read(sink) > 0) { }
        return !entry->failed();
    }
};

std::expected<PartReader, ZipReader::Failure> openPart(
    ZipReader& archive, const std::string& path, const ProjectFileLimits& limits)
{
    auto entry = archive.stream(path);
    if (!entry)
        return std::unexpected(entry.error());
    PartReader part;
    part.entry = std::move(*entry);
    const ZipReader::Entry* stored = archive.find(path);
    part.document = std::make_unique<PixmoorPNG::DocumentReader>(*part.entry, limits.documents,
        part.entry->remaining(), stored ? stored->compressedSize : UINT64_MAX);
    return part;
}

std::expected<Project, ProjectReadError> readArchive(RandomAccessSource& source, const ProjectFileLimits& limits)
{
    auto fail = [](ProjectError error) { return std::unexpected(ProjectReadError { std::move(error) }); };
    const ProjectError documentsPassed = projectLimits::passed(ProjectError::Limit::documents, limits);

    auto opened = openArchive(source, limits);
    if (!opened)
        return fail(opened.error());
    ZipReader& archive = opened->archive;
    Manifest& manifest = opened->manifest;

    // Every part's document as its headers declare it, added up before any
    // image data is inflated (each entry once, however many parts name it).
    // A part that cannot be sized ends the count: it fails below with its own
    // error, after the parts before it.
    // The first part's reader stays open for its decode below (the part a
    // project of one large part is made of): its headers are not read twice.
    uint64_t declared = 0;
    std::unordered_map<std::string, uint64_t> sized;
    std::optional<PartReader> firstReader;
    for (const ManifestPart& entry : manifest.parts) {
        auto found = sized.find(entry.file);
        if (found == sized.end()) {
            auto part = openPart(archive, entry.file, limits);
            if (!part) {
                if (part.error() == ZipReader::Failure::encrypted
                    || part.error() == ZipReader::Failure::unsupportedMethod)
                    return fail(projectManifest::entryError(part.error(), entry.file, ProjectError::unreadable()));
                break;
            }
            auto bytes = part->document->declared();
            if (!bytes && !part->streamFailed() && bytes.error().kind == PixmoorPNG::DecodingError::Kind::tooLarge)
                return fail(documentsPassed);
            if (!bytes)
                break;
            found = sized.emplace(entry.file, *bytes).first;
            if (sized.size() == 1)
                firstReader = std::move(*part);
        }
        if (__builtin_add_overflow(declared, found->second, &declared) || declared > limits.documents)
            return fail(documentsPassed);
    }
    sized.clear();

    // Then each entry decoded, once.
    std::unordered_map<std::string, PixmoorPNG::Decoded> decodedFiles;
    std::vector<ProjectPart> parts;
    parts.reserve(manifest.parts.size());
    for (ManifestPart& entry : manifest.parts) {
        auto found = decodedFiles.find(entry.file);
        if (found == decodedFiles.end()) {
            std::expected<PartReader, ZipReader::Failure> part = std::unexpected(ZipReader::Failure::missing);
            if (firstReader && entry.file == manifest.parts.front().file)
                part = std::move(*firstReader);
            else
                part = openPart(archive, entry.file, limits);
            firstReader.reset();
            if (!part)
                return fail(
                    projectManifest::entryError(part.error(), entry.file, ProjectError::missingPart(entry.name)));
            auto decoded = part->document->document();
            if (part->streamFailed() || (decoded && !part->verifiedEnd()))
                return fail(ProjectError::missingPart(entry.name));
            if (!decoded) {
                if (decoded.error().kind == PixmoorPNG::DecodingError::Kind::tooLarge)
                    return fail(documentsPassed);
                return std::unexpected(ProjectReadError { decoded.error() });
            }
            found = decodedFiles.emplace(entry.file, std::move(*decoded)).first;
        }
        ProjectPart read = decodedPart(std::move(entry.name), found->second);
        read.properties = std::move(entry.properties);
        read.metatiles = std::move(entry.metatiles);
        parts.push_back(std::move(read));
    }
    decodedFiles.clear();

    // The maps together are held to their budget, each counted as it is
    // read. The writer gives every map an entry of its own: an entry named by
    // a second map is not read again.
    uint64_t mapBudget = limits.maps;
    uint64_t textLeft = limits.textTotal - std::min(limits.textTotal, manifest.text);
    std::unordered_set<std::string> mapFiles;
    std::vector<ProjectMap> maps;
    maps.reserve(manifest.maps.size());
    for (const ManifestMap& entry : manifest.maps) {
        if (!mapFiles.insert(entry.file).second)
            return fail(ProjectError::invalidMap(entry.name));
        auto map = projectManifest::readMap(archive, entry, mapBudget, textLeft, limits);
        if (!map)
            return fail(map.error());
        maps.push_back(std::move(*map));
    }

    auto project = Project::fromParts(std::move(parts), std::move(maps));
    if (!project)
        return fail(project.error());
    return std::move(*project);
}

// Whether the source starts as a PNG file does.
bool isPNG(RandomAccessSource& source)
{
    std::array<uint8_t, PixmoorPNG::signature.size()> start {};
    return source.readAt(0, start) && start == PixmoorPNG::signature;
}

// A document PNG file read front to back.
std::expected<PixmoorPNG::Decoded, PixmoorPNG::DecodingError> readPngFile(
    RandomAccessSource& source, PixmoorPNG::Extent extent, uint64_t documents)
{
    SourceStream in(source);
    PixmoorPNG::DocumentReader reader(in, documents, source.size());
    return reader.document(extent);
}

std::expected<PixmoorPNG::Decoded, ProjectReadError> readFirstPartOf(
    RandomAccessSource& source, PixmoorPNG::Extent extent, const ProjectFileLimits& limits)
{
    auto fail = [](ProjectError error) { return std::unexpected(ProjectReadError { std::move(error) }); };
    if (isPNG(source)) {
        auto decoded = readPngFile(source, extent, limits.documents);
        if (!decoded)
            return std::unexpected(ProjectReadError { decoded.error() });
        return std::move(*decoded);
    }
    auto opened = openArchive(source, limits, true);
    if (!opened)
        return fail(opened.error());
    if (opened->manifest.parts.empty())
        return fail(ProjectError::empty());
    const ManifestPart& first = opened->manifest.parts.front();
    auto part = openPart(opened->archive, first.file, limits);
    if (!part)
        return fail(projectManifest::entryError(part.error(), first.file, ProjectError::missingPart(first.name)));
    auto decoded = part->document->document(extent);
    if (part->streamFailed())
        return fail(ProjectError::missingPart(first.name));
    if (!decoded) {
        if (decoded.error().kind == PixmoorPNG::DecodingError::Kind::tooLarge)
            return fail(projectLimits::passed(ProjectError::Limit::documents, limits));
        return std::unexpected(ProjectReadError { decoded.error() });
    }
    return std::move(*decoded);
}

} // namespace

std::expected<Project, ProjectReadError> Project::read(
    RandomAccessSource& source, std::string_view name, const ProjectFileLimits& limits)
{
    try {
        if (isPNG(source)) {
            auto decoded = readPngFile(source, PixmoorPNG::Extent::document, limits.documents);
            if (!decoded)
                return std::unexpected(ProjectReadError { decoded.error() });
            return Project(decodedPart(std::string(name), std::move(*decoded)));
        }
        return readArchive(source, limits);
    } catch (const std::bad_alloc&) {
        return std::unexpected(ProjectReadError { ProjectError::outOfMemory() });
    }
}

std::expected<Project, ProjectReadError> Project::decoded(
    std::span<const uint8_t> data, std::string_view name, const ProjectFileLimits& limits)
{
    MemorySource source(data);
    return read(source, name, limits);
}

std::expected<PixmoorPNG::Decoded, ProjectReadError> Project::readFirstPart(
    RandomAccessSource& source, PixmoorPNG::Extent extent, const ProjectFileLimits& limits)
{
    try {
        return readFirstPartOf(source, extent, limits);
    } catch (const std::bad_alloc&) {
        return std::unexpected(ProjectReadError { ProjectError::outOfMemory() });
    }
}

std::expected<PixmoorPNG::Decoded, ProjectReadError> Project::decodedFirstPart(
    std::span<const uint8_t> data, PixmoorPNG::Extent extent, const ProjectFileLimits& limits)
{
    MemorySource source(data);
    return readFirstPart(source, extent, limits);
}

} // namespace pixmoor
