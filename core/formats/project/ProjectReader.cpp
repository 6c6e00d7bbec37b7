// Reading a project file: the archive's manifest first, then every part's
// document PNG as its entry streams, each sized from its headers before any is
// decoded, then the maps. A document PNG file on its own reads as a project of
// one part.

#include "formats/project/Project.hpp"

#include "formats/png/PixmoorPNGChunks.hpp"
#include "formats/project/OrderedWork.hpp"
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
    // The entry's bytes in the file, and the bytes it declares it inflates to.
    uint64_t compressed = 0;
    uint64_t inflated = 0;

    bool streamFailed() const { return entry->failed(); }
    // After the document, read or failed: whether the entry itself is
    // damaged (it does not inflate, or its CRC-32 or length do not match).
    // The entry is read on to its end to decide: the PNG reader stops at
    // IEND, or at the first fault it meets, and damage to the entry shows
    // there first where its bytes are stored as they are (a changed byte of
    // the last chunk fails that chunk's CRC before the entry's own can be
    // known), where a changed bit of its deflated bytes makes the PNG's first
    // bytes inflate as something else, and where bytes follow a whole PNG in
    // the entry (which a file the program wrote never has: its entries end at
    // IEND, and read nothing more here). The rest is inflated a piece at a
    // time into one small buffer, never held, and it stops as soon as the
    // entry fails, at the latest once it inflates past what it declares,
    // which openPart() held to what a part's PNG holds within the documents'
    // limit (however far that is from its bytes in the file: a blank
    // animation's PNG shrinks a hundredfold and more).
    bool entryDamaged()
    {
        std::array<uint8_t, 16 * 1024> sink {};
        while (entry->read(sink) > 0) { }
        return entry->failed();
    }
    // Whether what entryDamaged() would read is enough to be worth another
    // thread: more than what the PNG reader may leave unread of an honest
    // entry it read whole.
    bool longRest() const
    {
        constexpr uint64_t slack = 64 * 1024;
        return entry->remaining() > slack;
    }
    // The error of a document that failed: the part's own when its entry is
    // damaged, else the PNG reader's, or `documentsPassed` for a document
    // past the limit (its headers, which their chunks' CRCs hold, say so
    // before any image data: the entry is not read on for it).
    ProjectReadError documentError(
        const PixmoorPNG::DecodingError& error, const std::string& name, const ProjectError& documentsPassed)
    {
        if (error.kind == PixmoorPNG::DecodingError::Kind::tooLarge)
            return ProjectReadError { streamFailed() ? ProjectError::missingPart(name) : documentsPassed };
        if (entryDamaged())
            return ProjectReadError { ProjectError::missingPart(name) };
        return ProjectReadError { error };
    }
};

std::expected<PartReader, ZipReader::Failure> openPart(
    ZipReader& archive, const std::string& path, const ProjectFileLimits& limits, RandomAccessSource* from = nullptr)
{
    // No part's PNG within the documents' limit, and so no entry the program
    // writes (its entries end at the PNG's IEND), holds more than fileBound():
    // an entry that declares more is refused (tooLarge, which names the part)
    // before any of it is inflated.
    const uint64_t mostPNG = PixmoorPNG::fileBound(limits.documents);
    auto entry = from ? archive.stream(path, *from, mostPNG) : archive.stream(path, mostPNG);
    if (!entry)
        return std::unexpected(entry.error());
    PartReader part;
    part.entry = std::move(*entry);
    const ZipReader::Entry* stored = archive.find(path);
    part.compressed = stored ? stored->compressedSize : UINT64_MAX;
    part.inflated = part.entry->remaining();
    part.document
        = std::make_unique<PixmoorPNG::DocumentReader>(*part.entry, limits.documents, part.inflated, part.compressed);
    return part;
}

// How the parts' entries are read: one whose bytes in the file (compressed)
// are at most smallEntryBytes is read into memory on the reading thread, in
// file order, and decoded on a worker from there, at most windowBytes of
// such bytes and windowTasks entries in flight at once; a larger one is
// decoded on the reading thread straight from the file, in its turn (its own
// reader may use a worker), and what its entry holds after its PNG (none, in
// a file the program wrote) is checked on a worker. A project of many small
// parts then opens on every core, holding little more than its documents,
// while the one large part of another opens as it always did.
constexpr uint64_t smallEntryBytes = uint64_t(4) << 20;
constexpr uint64_t windowBytes = uint64_t(64) << 20;
constexpr size_t windowTasks = 4096;

// One archive entry's work, done where its bytes are: on a worker over a
// copy of them, or on the reading thread over the file, where what it leaves
// to do (`Defer`) may go on on a worker.
template <class Result> class EntryWork {
public:
    // Work that a result made on the reading thread leaves for the pool,
    // and the bytes of the file it reads, counted as the window's.
    struct Later {
        std::function<Result()> work;
        uint64_t held = 0;
    };
    // What is left of a result, if any, taken out of it.
    using Defer = std::function<std::optional<Later>(Result&)>;

    EntryWork(ZipReader& archive, RandomAccessSource& source, PartThreads threads,
        typename OrderedWork<Result>::Take take, Defer defer = {})
        : m_archive(archive)
        , m_source(source)
        , m_work(
              threads == PartThreads::pool ? &WorkerPool::shared() : nullptr, windowTasks, windowBytes, std::move(take))
        , m_pooled(threads == PartThreads::pool)
        , m_defer(m_pooled ? std::move(defer) : Defer {})
    {
    }

    // `work(from)` for the entry at `path`, `from` the source to read it
    // through (on the reading thread, `here`, always the archive's own);
    // false once the results' taker said stop.
    bool add(const std::string& path, std::function<Result(RandomAccessSource& from)> work, bool here = false)
    {
        const auto extent = m_pooled && !here ? m_archive.extent(path) : std::nullopt;
        if (extent && extent->length <= smallEntryBytes) {
            // Not zeroed: every byte is read into it before it is used.
            std::shared_ptr<uint8_t[]> bytes = std::make_shared_for_overwrite<uint8_t[]>(size_t(extent->length));
            if (m_source.readAt(extent->offset, { bytes.get(), size_t(extent->length) })) {
                const uint64_t size = m_source.size();
                return m_work.add(
                    [bytes, extent = *extent, size, work = std::move(work)] {
                        WindowSource window({ bytes.get(), size_t(extent.length) }, extent.offset, size);
                        return work(window);
                    },
                    extent->length);
            }
        }
        if (!m_defer)
            return m_work.addHere([&] { return work(m_source); });
        if (m_work.stopped())
            return false;
        Result result = work(m_source);
        if (auto later = m_defer(result))
            return m_work.add(std::move(later->work), later->held);
        return m_work.addHere([&]() -> Result { return std::move(result); });
    }

    bool finish() { return m_work.finish(); }

private:
    ZipReader& m_archive;
    RandomAccessSource& m_source;
    OrderedWork<Result> m_work;
    bool m_pooled;
    Defer m_defer;
};

// What sizing one entry found: its document's bytes as its headers declare
// them, or why it could not be sized.
struct SizedEntry {
    std::optional<ZipReader::Failure> openFailure;
    std::expected<uint64_t, PixmoorPNG::DecodingError> bytes = 0;
    bool streamFailed = false;
};

// One entry decoded, or the error that ends the read.
struct DecodedEntry {
    std::optional<PixmoorPNG::Decoded> decoded;
    std::optional<ProjectReadError> error;
    // An entry read on the reading thread whose rest after its document is
    // still to be checked (PartReader::entryDamaged()), and its part's name:
    // a rest that long is checked on a worker, beside the other parts.
    std::shared_ptr<PartReader> unchecked;
    const std::string* name = nullptr;

    // The rest checked: the part named when its entry is damaged.
    void check()
    {
        if (unchecked && unchecked->entryDamaged()) {
            decoded.reset();
            error = ProjectReadError { ProjectError::missingPart(*name) };
        }
        unchecked.reset();
    }
};

std::expected<Project, ProjectReadError> readArchive(
    RandomAccessSource& source, const ProjectFileLimits& limits, PartThreads partThreads)
{
    auto fail = [](ProjectError error) { return std::unexpected(ProjectReadError { std::move(error) }); };
    const ProjectError documentsPassed = projectLimits::passed(ProjectError::Limit::documents, limits);

    auto opened = openArchive(source, limits);
    if (!opened)
        return fail(opened.error());
    ZipReader& archive = opened->archive;
    Manifest& manifest = opened->manifest;

    // Each entry once, in the order the parts first name them, and the
    // entry of every part.
    std::vector<size_t> entryOf(manifest.parts.size());
    std::vector<size_t> firstPartOf;
    {
        std::unordered_map<std::string_view, size_t> entryIndex;
        for (size_t p = 0; p < manifest.parts.size(); ++p) {
            const auto [found, added] = entryIndex.try_emplace(manifest.parts[p].file, firstPartOf.size());
            if (added)
                firstPartOf.push_back(p);
            entryOf[p] = found->second;
        }
    }
    const size_t entryCount = firstPartOf.size();

    // Every part's document as its headers declare it, added up in the
    // parts' order before any image data is inflated (each entry sized once,
    // however many parts name it). An entry that cannot be sized ends the
    // count: it fails below with its own error, after the parts before it.
    // The first entry's reader, when it is read here on the reading thread
    // (the one large part a project may be made of), stays open for its decode
    // below: its headers are not read twice.
    std::optional<ProjectReadError> refused;
    size_t sizedEntries = 0; // entries sized, in order, before the count ended
    size_t countedParts = 0; // parts added up so far
    uint64_t declared = 0;
    std::vector<uint64_t> sizes;
    sizes.reserve(entryCount);
    std::optional<PartReader> firstReader;
    {
        EntryWork<SizedEntry> sizing(archive, source, partThreads, [&](SizedEntry& sized) {
            const size_t e = sizedEntries;
            const std::string& file = manifest.parts[firstPartOf[e]].file;
            if (sized.openFailure) {
                if (*sized.openFailure == ZipReader::Failure::encrypted
                    || *sized.openFailure == ZipReader::Failure::unsupportedMethod)
                    refused = projectManifest::entryError(*sized.openFailure, file, ProjectError::unreadable());
                return false;
            }
            if (!sized.bytes && !sized.streamFailed
                && sized.bytes.error().kind == PixmoorPNG::DecodingError::Kind::tooLarge) {
                refused = documentsPassed;
                return false;
            }
            if (!sized.bytes)
                return false;
            sizes.push_back(*sized.bytes);
            ++sizedEntries;
            for (; countedParts < entryOf.size() && entryOf[countedParts] < sizedEntries; ++countedParts)
                if (__builtin_add_overflow(declared, sizes[entryOf[countedParts]], &declared)
                    || declared > limits.documents) {
                    refused = documentsPassed;
                    return false;
                }
            return true;
        });
        for (size_t e = 0; e < entryCount; ++e) {
            const std::string& file = manifest.parts[firstPartOf[e]].file;
            const bool first = e == 0;
            const bool added = sizing.add(file, [&, first](RandomAccessSource& from) {
                SizedEntry sized;
                auto part = openPart(archive, file, limits, &from);
                if (!part) {
                    sized.openFailure = part.error();
                    return sized;
                }
                sized.bytes = part->document->declared();
                sized.streamFailed = part->streamFailed();
                // Read on the reading thread, straight from the file.
                if (first && sized.bytes && &from == &source)
                    firstReader = std::move(*part);
                return sized;
            });
            if (!added)
                break;
        }
        sizing.finish();
    }
    if (refused)
        return std::unexpected(std::move(*refused));
    sizes.clear();

    // Then each entry decoded, once, in order: the first that fails, in the
    // parts' order, is the error.
    std::vector<std::optional<PixmoorPNG::Decoded>> decodedEntries(entryCount);
    size_t decodedCount = 0;
    {
        // A long rest after a document read on the reading thread (an entry
        // too large to copy, which no honest file has) is inflated on a
        // worker through a source of its own, so that a file of many such
        // entries takes its share of the pool's time, not one thread's. It
        // holds the decoded document and the inflater's buffers meanwhile, as
        // many at once as the window's bytes allow of their entries.
        const auto defer = [&source](DecodedEntry& entry) -> std::optional<EntryWork<DecodedEntry>::Later> {
            if (!entry.unchecked)
                return std::nullopt;
            std::shared_ptr<RandomAccessSource> own = source.another();
            if (!own) {
                entry.check();
                return std::nullopt;
            }
            entry.unchecked->entry->readFrom(*own);
            const uint64_t held = entry.unchecked->compressed;
            auto left = std::make_shared<DecodedEntry>(std::move(entry));
            return EntryWork<DecodedEntry>::Later { [left, own] {
                                                       DecodedEntry result = std::move(*left);
                                                       result.check();
                                                       return result;
                                                   },
                held };
        };
        EntryWork<DecodedEntry> decoding(
            archive, source, partThreads,
            [&](DecodedEntry& entry) {
                if (entry.error) {
                    refused = std::move(entry.error);
                    return false;
                }
                decodedEntries[decodedCount++] = std::move(entry.decoded);
                return true;
            },
            defer);
        for (size_t e = 0; e < entryCount; ++e) {
            const ManifestPart& named = manifest.parts[firstPartOf[e]];
            std::optional<PartReader> kept;
            if (e == 0 && firstReader)
                kept = std::move(firstReader);
            firstReader.reset();
            const bool here = kept.has_value(); // it reads the file itself
            const auto decode
                = [&archive, &limits, &named, &documentsPassed, &source, partThreads,
                      kept = std::make_shared<std::optional<PartReader>>(std::move(kept))](RandomAccessSource& from) {
                      DecodedEntry result;
                      std::expected<PartReader, ZipReader::Failure> part = std::unexpected(ZipReader::Failure::missing);
                      if (*kept)
                          part = std::move(**kept);
                      else
                          part = openPart(archive, named.file, limits, &from);
                      kept->reset();
                      if (!part) {
                          result.error = ProjectReadError { projectManifest::entryError(
                              part.error(), named.file, ProjectError::missingPart(named.name)) };
                          return result;
                      }
                      auto decoded = part->document->document();
                      if (!decoded && decoded.error().kind == PixmoorPNG::DecodingError::Kind::tooLarge) {
                          result.error = part->documentError(decoded.error(), named.name, documentsPassed);
                          return result;
                      }
                      if (decoded)
                          result.decoded = std::move(*decoded);
                      else
                          result.error = ProjectReadError { decoded.error() };
                      // The rest of the entry decides whether the part is
                      // named (documentError()): on a worker where it is long
                      // and read here.
                      result.unchecked = std::make_shared<PartReader>(std::move(*part));
                      result.name = &named.name;
                      if (!(partThreads == PartThreads::pool && &from == &source && result.unchecked->longRest()))
                          result.check();
                      return result;
                  };
            if (!decoding.add(named.file, decode, here))
                break;
        }
        decoding.finish();
    }
    if (refused)
        return std::unexpected(std::move(*refused));

    std::vector<ProjectPart> parts;
    parts.reserve(manifest.parts.size());
    for (size_t p = 0; p < manifest.parts.size(); ++p) {
        ManifestPart& entry = manifest.parts[p];
        ProjectPart read = decodedPart(std::move(entry.name), *decodedEntries[entryOf[p]]);
        read.properties = std::move(entry.properties);
        read.metatiles = std::move(entry.metatiles);
        parts.push_back(std::move(read));
    }
    decodedEntries.clear();

    // The maps together are held to their budget, each counted as it is
    // read. The writer gives every map an entry of its own: an entry named by
    // a second map is not read again.
    projectManifest::MapsLeft left(limits, manifest.text);
    std::unordered_set<std::string> mapFiles;
    const SystemMemory memory;
    std::vector<ProjectMap> maps;
    maps.reserve(manifest.maps.size());
    for (const ManifestMap& entry : manifest.maps) {
        if (!mapFiles.insert(entry.file).second)
            return fail(ProjectError::invalidMap(entry.name));
        auto map = projectManifest::readMap(archive, entry, left, limits, memory);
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
    if (!decoded)
        return std::unexpected(part->documentError(
            decoded.error(), first.name, projectLimits::passed(ProjectError::Limit::documents, limits)));
    // The whole document's entry is checked as the project's reader checks
    // it; a shorter extent leaves the rest of the entry unread, and
    // unchecked.
    if (extent == PixmoorPNG::Extent::document ? part->entryDamaged() : part->streamFailed())
        return fail(ProjectError::missingPart(first.name));
    return std::move(*decoded);
}

} // namespace

std::expected<Project, ProjectReadError> Project::read(
    RandomAccessSource& source, std::string_view name, const ProjectFileLimits& limits, PartThreads threads)
{
    try {
        if (isPNG(source)) {
            auto decoded = readPngFile(source, PixmoorPNG::Extent::document, limits.documents);
            if (!decoded)
                return std::unexpected(ProjectReadError { decoded.error() });
            return Project(decodedPart(std::string(name), std::move(*decoded)));
        }
        return readArchive(source, limits, threads);
    } catch (const std::bad_alloc&) {
        return std::unexpected(ProjectReadError { ProjectError::outOfMemory() });
    }
}

std::expected<Project, ProjectReadError> Project::decoded(
    std::span<const uint8_t> data, std::string_view name, const ProjectFileLimits& limits, PartThreads threads)
{
    MemorySource source(data);
    return read(source, name, limits, threads);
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
