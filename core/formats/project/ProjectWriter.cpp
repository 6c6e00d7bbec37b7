// Writing a project file: a ZIP archive holding one document PNG per part,
// one JSON per map and, last, the manifest that names every part and map and
// the entry it lives in (the entry names at the end of ProjectManifest.hpp). Whatever the reader with the
// same limits would refuse is not written.

#include "formats/project/Project.hpp"

#include "document/Json.hpp"

#include "formats/project/OrderedWork.hpp"
#include "formats/project/ProjectJson.hpp"
#include "formats/project/ProjectLimits.hpp"
#include "formats/project/ProjectManifest.hpp"
#include "formats/streams/ByteOutput.hpp"
#include "formats/zip/ZipStreamWriter.hpp"
#include "maps/MapText.hpp"

#include <nlohmann/json.hpp>

#include <new>
#include <optional>

namespace pixmoor {
namespace {

using projectEntries::PathTable;

// How part entries are compressed: a document PNG is deflated at level 9
// already, and a second pass over most of it gains some 5 % of the file for
// a sixth or more of the time of every open, so those bytes go in as stored
// blocks; the image data of a blank canvas still shrinks tenfold.
constexpr auto partCompression = ZipStreamWriter::Compression::quickOrStored;

// The manifest's entry of a part or map, made in place in `entries`.
nlohmann::json& addedEntry(nlohmann::json& entries, std::string_view name, std::string_view file)
{
    nlohmann::json& entry = entries.emplace_back(nlohmann::json::object());
    entry["name"] = name;
    entry["file"] = file;
    return entry;
}

std::span<const uint8_t> bytesOfText(const std::string& text)
{
    return { reinterpret_cast<const uint8_t*>(text.data()), text.size() };
}

// The JSON text checked as the reader checks it: none when it fits, its cost
// taken from `budget`.
std::optional<ProjectError> refusedText(std::span<const uint8_t> text, projectJson::Shape shape,
    projectJson::Bounds bounds, ProjectError::Limit budgetLimit, const ProjectFileLimits& limits, uint64_t& budget,
    uint64_t& textLeft, std::optional<uint64_t> longestText = std::nullopt)
{
    // A map's text is no longer than what is left of the maps' budget; the
    // manifest's has a bound of its own.
    if (longestText && text.size() > *longestText)
        return ProjectError::tooLarge(budgetLimit, *longestText);
    if (!longestText && text.size() > budget)
        return projectLimits::passed(budgetLimit, limits);
    SpanStream in(text);
    bounds.budget = budget;
    bounds.textTotal = textLeft;
    const projectJson::Read read = projectJson::read(in, shape, bounds, projectJson::Keep::nothing);
    if (auto refused = projectLimits::refusal(read.verdict, budgetLimit, limits, ProjectError::unreadable()))
        return refused;
    budget -= read.spent;
    textLeft -= read.text;
    return std::nullopt;
}

// The map's text checked as the reader checks it, made a piece at a time
// for the check: none when it fits, its cost taken from the maps' `budget`.
std::optional<ProjectError> refusedMap(const ProjectMap& map, projectJson::Bounds bounds,
    const ProjectFileLimits& limits, uint64_t& budget, uint64_t& textLeft)
{
    MapText text(map);
    bounds.budget = budget;
    bounds.textTotal = textLeft;
    const projectJson::Read read = projectJson::read(text, projectJson::Shape::map, bounds, projectJson::Keep::nothing);
    text.rethrow();
    // A text longer than what is left of the maps' budget is refused for
    // that, whatever else the reader found in it: past a refusal the rest is
    // made (and dropped) only as far as the budget.
    if (read.verdict != projectJson::Verdict::fits && text.produced() <= budget)
        text.skip(budget + 1 - text.produced());
    text.rethrow();
    if (text.produced() > budget)
        return projectLimits::passed(ProjectError::Limit::maps, limits);
    if (auto refused
        = projectLimits::refusal(read.verdict, ProjectError::Limit::maps, limits, ProjectError::unreadable()))
        return refused;
    budget -= read.spent;
    textLeft -= read.text;
    return std::nullopt;
}

// Writes the archive front to back into `output`: each part's document PNG is
// made, compressed and written as it goes, never held whole. On a failure the
// output has received part of an archive, which the caller discards.
std::expected<void, ProjectWriteError> writeArchive(const Project& project, const ProjectFileLimits& limits,
    const std::function<bool(std::span<const uint8_t>)>& output, PartThreads threads)
{
    using Limit = ProjectError::Limit;
    const auto unreadable = std::unexpected(ProjectWriteError { ProjectError::unreadable() });

    // More parts, maps, properties, values or document bytes than the reader
    // takes: nothing is encoded.
    if (auto passed = projectLimits::countPassed(project, limits))
        return std::unexpected(ProjectWriteError { *passed });

    bool outputFailed = false;
    ZipStreamWriter writer([&](std::span<const uint8_t> bytes) {
        outputFailed = outputFailed || !output(bytes);
        return !outputFailed;
    });
    PathTable pathTable;
    // A save holds at most PixmoorPNG::defaultImageAllowance beyond the
    // project, however large: a part's image data held compressed until its
    // length is known, beside the deflaters of that image data and of the
    // archive entry in flight, and the small buffers.
    const uint64_t imageAllowance = PixmoorPNG::saveImageAllowance(ZipStreamWriter::memoryBound(partCompression));

    // The manifest's JSON is made in place and freed without the library's
    // destructor (json::Owned), which needs memory just where it may have run
    // out: running out here is a refusal.
    json::Owned partEntries(nlohmann::json::array());
    auto addEntry = [&](const ProjectPart& part, const std::string& path) {
        nlohmann::json& entry = addedEntry(partEntries, part.name, path);
        if (!part.properties.empty()) {
            nlohmann::json& properties = entry["properties"];
            properties = nlohmann::json::array();
            for (const TileProperty& property : part.properties)
                to_json(properties.emplace_back(), property);
        }
        if (!part.metatiles.empty()) {
            nlohmann::json& metatiles = entry["metatiles"];
            metatiles = nlohmann::json::array();
            for (const Metatile& metatile : part.metatiles)
                to_json(metatiles.emplace_back(), metatile);
        }
    };

    // Small parts are encoded and compressed on every core, at most
    // pooledBytes of their documents (as documentBytes counts them) in
    // flight, and written in order as each is done; a larger one is written
    // here, in its turn, as it is encoded, never held whole.
    constexpr uint64_t pooledDocumentBytes = uint64_t(4) << 20;
    constexpr uint64_t pooledBytes = uint64_t(128) << 20;
    constexpr size_t pooledTasks = 1024;
    struct EncodedPart {
        std::optional<ZipStreamWriter::Compressed> entry;
        std::optional<PixmoorPNG::EncodingError> error;
    };
    const std::vector<ProjectPart>& parts = project.parts();
    std::vector<std::string> paths(parts.size());
    size_t written = 0;
    std::optional<ProjectWriteError> failed;
    OrderedWork<EncodedPart> encoding(threads == PartThreads::pool ? &WorkerPool::shared() : nullptr, pooledTasks,
        pooledBytes, [&](EncodedPart& encoded) {
            const size_t p = written++;
            if (encoded.error) {
                failed = ProjectWriteError { *encoded.error };
                return false;
            }
            if (!writer.addCompressed(paths[p], *encoded.entry) || outputFailed) {
                failed = ProjectWriteError { ProjectError::unreadable() };
                return false;
            }
            addEntry(parts[p], paths[p]);
            return true;
        });
    for (size_t p = 0; p < parts.size(); ++p) {
        const ProjectPart& part = parts[p];
        paths[p] = pathTable.path(projectEntries::folder(part.kind()), part.name, "png");
        const uint64_t bytes = PixmoorPNG::documentBytes(part.document);
        if (threads == PartThreads::pool && bytes <= pooledDocumentBytes) {
            const uint64_t documentLimit = limits.documents;
            if (!encoding.add(
                    [&part, documentLimit] {
                        EncodedPart encoded;
                        std::vector<uint8_t> png;
                        auto made = PixmoorPNG::encode(part.document, part.options, appendingTo(png), documentLimit);
                        if (!made)
                            encoded.error = made.error();
                        else
                            encoded.entry = ZipStreamWriter::compress(png, partCompression);
                        return encoded;
                    },
                    bytes))
                break;
            continue;
        }
        // The parts before it written first.
        if (!encoding.finish())
            break;
        written = p + 1;
        if (!writer.begin(paths[p], partCompression))
            return unreadable;
        auto png = PixmoorPNG::encode(
            part.document, part.options, [&](std::span<const uint8_t> bytes) { return writer.write(bytes); },
            limits.documents, imageAllowance);
        if (outputFailed)
            return unreadable;
        if (!png)
            return std::unexpected(ProjectWriteError { png.error() });
        if (!writer.end())
            return unreadable;
        addEntry(part, paths[p]);
    }
    encoding.finish();
    if (failed)
        return std::unexpected(std::move(*failed));

    // The maps together, each counted as the reader counts it.
    uint64_t mapBudget = limits.maps;
    uint64_t textLeft = limits.textTotal;
    const projectJson::Bounds textBounds { .text = limits.text, .number = limits.number };
    json::Owned mapEntries(nlohmann::json::array());
    for (const ProjectMap& map : project.maps()) {
        std::string path = pathTable.path(projectEntries::mapFolder, map.name, "json");
        // Made twice, a piece at a time, never held whole: once to check
        // it, then into its entry.
        if (auto refused = refusedMap(map, textBounds, limits, mapBudget, textLeft))
            return std::unexpected(ProjectWriteError { *refused });
        MapText text(map);
        if (!writer.begin(path))
            return unreadable;
        for (auto piece = text.next(); !piece.empty(); piece = text.next()) {
            if (!writer.write(piece))
                return unreadable;
        }
        text.rethrow();
        if (outputFailed || !writer.end())
            return unreadable;
        addedEntry(mapEntries, map.name, path);
    }

    json::Owned manifest(nlohmann::json::object());
    manifest["format"] = projectManifest::currentFormat;
    manifest["parts"] = std::move(static_cast<nlohmann::json&>(partEntries));
    if (!mapEntries.empty())
        manifest["maps"] = std::move(static_cast<nlohmann::json&>(mapEntries));
    // Keys come out sorted; two-space indentation.
    const std::string text = manifest.dump(2);
    json::release(manifest);
    const auto manifestBytes = bytesOfText(text);
    // Its parts, maps, tile properties and their values were counted from
    // the project before anything was encoded (countPassed); what only the
    // text shows is checked here: its size and cost, and its strings.
    uint64_t manifestBudget = limits.manifest;
    if (auto refused = refusedText(manifestBytes, projectJson::Shape::manifest, textBounds, Limit::manifest, limits,
            manifestBudget, textLeft, limits.manifestText))
        return std::unexpected(ProjectWriteError { *refused });
    if (!writer.add(projectEntries::manifestPath, manifestBytes) || !writer.finish())
        return unreadable;
    return {};
}

} // namespace

std::expected<std::vector<uint8_t>, ProjectWriteError> Project::encoded(
    const ProjectFileLimits& limits, PartThreads threads) const
{
    std::vector<uint8_t> bytes;
    auto written = write(appendingTo(bytes), limits, threads);
    if (!written)
        return std::unexpected(written.error());
    return bytes;
}

std::expected<void, ProjectWriteError> Project::write(const std::function<bool(std::span<const uint8_t>)>& output,
    const ProjectFileLimits& limits, PartThreads threads) const
{
    try {
        return writeArchive(*this, limits, output, threads);
    } catch (const nlohmann::json::exception&) {
        // The JSON writer refuses a string that is not UTF-8.
        return std::unexpected(ProjectWriteError { ProjectError::unreadable() });
    } catch (const std::bad_alloc&) {
        return std::unexpected(ProjectWriteError { ProjectError::outOfMemory() });
    }
}

} // namespace pixmoor
