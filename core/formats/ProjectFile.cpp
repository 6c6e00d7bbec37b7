// The project file: a ZIP archive holding one document PNG per part (in a
// folder by the part's kind), one JSON per map (in "maps") and, last, the
// manifest "project.json" that names every part and map and the entry it lives
// in. Readers follow the manifest only: other entries are ignored and no entry
// path is ever used for anything but looking the entry up in the archive.

#include "formats/Project.hpp"
#include "formats/ByteOutput.hpp"

#include "document/Json.hpp"
#include "formats/PixmoorPNGChunks.hpp"
#include "formats/ProjectNames.hpp"
#include "formats/ZipArchive.hpp"
#include "formats/ZipStream.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace pixmoor {
namespace {

constexpr std::array<uint8_t, 8> pngSignature { 137, 80, 78, 71, 13, 10, 26, 10 };
constexpr std::string_view manifestPath = "project.json";
constexpr int64_t currentFormat = 1;

std::string_view folder(PartKind kind)
{
    switch (kind) {
    case PartKind::screen: return "screens";
    case PartKind::sprite: return "sprites";
    case PartKind::tile: return "tiles";
    }
    return "screens";
}

// The name as a file name: the path separators "/" and "\", the ":" that some
// systems refuse, and control characters (a NUL would cut the path short)
// become "-". These are single bytes in UTF-8 that never occur inside a
// multi-byte sequence, so every other character stays whole. Nothing is
// trimmed or shortened.
std::string fileName(std::string_view name)
{
    std::string result(name);
    for (char& c : result) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == ':' || c == '\\' || byte < 0x20 || byte == 0x7F)
            c = '-';
    }
    return result;
}

// The archive paths given out during one write, compared as names ignoring
// case, so that no two entries differ only in letter case.
class PathTable {
public:
    std::string path(std::string_view folder, std::string_view name, std::string_view extension)
    {
        const std::string stem = std::string(folder) + "/" + fileName(name);
        std::string candidate = stem + "." + std::string(extension);
        for (uint64_t number = 2; m_taken.contains(projectNames::caselessKey(candidate)); ++number)
            candidate = stem + " " + std::to_string(number) + "." + std::string(extension);
        m_taken.insert(projectNames::caselessKey(candidate));
        return candidate;
    }

private:
    std::unordered_set<std::string> m_taken;
};

// ---- Manifest -------------------------------------------------------------------

struct ManifestPart {
    std::string name;
    std::string file;
    std::vector<TileProperty> properties;
    std::vector<Metatile> metatiles;
};

struct ManifestMap {
    std::string name;
    std::string file;
};

struct Manifest {
    int64_t format = currentFormat;
    std::vector<ManifestPart> parts;
    std::vector<ManifestMap> maps;
};

void from_json(const nlohmann::json& json, ManifestPart& entry)
{
    entry.name = json::stringAt(json, "name");
    entry.file = json::stringAt(json, "file");
    if (const auto* properties = json::optional(json, "properties"))
        entry.properties = json::arrayOf<TileProperty>(*properties);
    if (const auto* metatiles = json::optional(json, "metatiles"))
        entry.metatiles = json::arrayOf<Metatile>(*metatiles);
}

// A map entry's "properties" and "metatiles", if any, are not read.
void from_json(const nlohmann::json& json, ManifestMap& entry)
{
    entry.name = json::stringAt(json, "name");
    entry.file = json::stringAt(json, "file");
}

void from_json(const nlohmann::json& json, Manifest& manifest)
{
    manifest.format = json::integerAt(json, "format");
    manifest.parts = json::arrayOf<ManifestPart>(json::required(json, "parts"));
    if (const auto* maps = json::optional(json, "maps"))
        manifest.maps = json::arrayOf<ManifestMap>(*maps);
}

nlohmann::json entryJson(std::string_view name, std::string_view file)
{
    nlohmann::json entry = nlohmann::json::object();
    entry["name"] = name;
    entry["file"] = file;
    return entry;
}

ProjectPart decodedPart(std::string name, const PixmoorPNG::Decoded& decoded)
{
    ProjectPart part;
    part.name = std::move(name);
    part.document = decoded.document;
    part.options = decoded.options.value_or(BrushModeSettings::forMode(decoded.document.format.mode));
    return part;
}

// ---- Limits ------------------------------------------------------------------------

// What a JSON text costs once decoded, as the limits count it: its bytes, a
// value slot for every value, a node and a string for every key, and the
// characters of every string too long to sit in its own slot. Counted with a
// SAX pass that builds nothing and stops as soon as the cost passes the budget
// or the root object's "parts" or "maps" name more entries than allowed.
// The most entries the root object's "parts" and "maps" may hold.
struct EntryCounts {
    uint64_t parts = UINT64_MAX;
    uint64_t maps = UINT64_MAX;
};

class JsonCost : public nlohmann::json_sax<nlohmann::json> {
public:
    static constexpr uint64_t valueCost = 16;
    static constexpr uint64_t keyCost = 80;
    static constexpr uint64_t shortString = 15;

    enum class Verdict : uint8_t { fits, notJson, overBudget, tooManyParts, tooManyMaps };

    static Verdict of(std::span<const uint8_t> text, uint64_t& budget, EntryCounts counts = {})
    {
        if (text.size() > budget)
            return Verdict::overBudget;
        JsonCost cost(budget - text.size(), counts);
        const bool parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &cost);
        if (cost.m_verdict != Verdict::fits)
            return cost.m_verdict;
        if (!parsed)
            return Verdict::notJson;
        budget -= text.size() + cost.m_spent;
        return Verdict::fits;
    }

    bool null() override { return spend(valueCost); }
    bool boolean(bool) override { return spend(valueCost); }
    bool number_integer(number_integer_t) override { return spend(valueCost); }
    bool number_unsigned(number_unsigned_t) override { return spend(valueCost); }
    bool number_float(number_float_t, const string_t&) override { return spend(valueCost); }
    bool string(string_t& value) override { return spend(valueCost + longPart(value)); }
    bool binary(binary_t& value) override { return spend(valueCost + value.size()); }
    bool start_object(std::size_t) override { return open() && spend(valueCost); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override
    {
        if (m_depth == 1)
            m_list = m_key == "parts" ? &m_parts : m_key == "maps" ? &m_maps : nullptr;
        return open() && spend(valueCost);
    }
    bool end_array() override
    {
        if (m_depth == 2)
            m_list = nullptr;
        return close();
    }
    bool key(string_t& value) override
    {
        if (m_depth == 1)
            m_key = value;
        return spend(keyCost + longPart(value));
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    JsonCost(uint64_t budget, EntryCounts counts)
        : m_budget(budget)
        , m_counts(counts)
    {
    }

    static uint64_t longPart(const string_t& value) { return value.size() > shortString ? value.size() : 0; }

    bool spend(uint64_t cost)
    {
        if (__builtin_add_overflow(m_spent, cost, &m_spent) || m_spent > m_budget) {
            m_verdict = Verdict::overBudget;
            return false;
        }
        return true;
    }
    // An entry is an object directly inside one of the two lists.
    bool open()
    {
        if (m_depth == 2 && m_list) {
            ++*m_list;
            if (m_parts > m_counts.parts)
                m_verdict = Verdict::tooManyParts;
            else if (m_maps > m_counts.maps)
                m_verdict = Verdict::tooManyMaps;
            if (m_verdict != Verdict::fits)
                return false;
        }
        ++m_depth;
        return true;
    }
    bool close()
    {
        --m_depth;
        return true;
    }

    uint64_t m_budget;
    EntryCounts m_counts;
    uint64_t m_spent = 0;
    Verdict m_verdict = Verdict::fits;
    int64_t m_depth = 0;
    std::string m_key;
    uint64_t* m_list = nullptr;
    uint64_t m_parts = 0;
    uint64_t m_maps = 0;
};

ProjectError limitPassed(ProjectError::Limit limit, const ProjectFileLimits& limits)
{
    using Limit = ProjectError::Limit;
    switch (limit) {
    case Limit::documents: return ProjectError::tooLarge(limit, limits.documents);
    case Limit::manifest: return ProjectError::tooLarge(limit, limits.manifest);
    case Limit::maps: return ProjectError::tooLarge(limit, limits.maps);
    case Limit::partCount: return ProjectError::tooLarge(limit, limits.partCount);
    case Limit::mapCount: return ProjectError::tooLarge(limit, limits.mapCount);
    case Limit::none: break;
    }
    return ProjectError::unreadable();
}

// The manifest's text against the limits, as both the writer and the reader
// count it: none when it fits.
std::optional<ProjectError> refusedManifest(std::span<const uint8_t> text, const ProjectFileLimits& limits)
{
    using Limit = ProjectError::Limit;
    uint64_t budget = limits.manifest;
    switch (JsonCost::of(text, budget, { limits.partCount, limits.mapCount })) {
    case JsonCost::Verdict::fits: return std::nullopt;
    case JsonCost::Verdict::notJson: return ProjectError::unreadable();
    case JsonCost::Verdict::overBudget: return limitPassed(Limit::manifest, limits);
    case JsonCost::Verdict::tooManyParts: return limitPassed(Limit::partCount, limits);
    case JsonCost::Verdict::tooManyMaps: return limitPassed(Limit::mapCount, limits);
    }
    return ProjectError::unreadable();
}

// The most bytes a document PNG whose header says `width` × `height` at
// `depth` can hold as the writer makes it, under the documents limit: the
// image data at most as large as the rows it deflates (with room for any
// split into chunks), the private data at most what the reader inflates, and
// room for the small chunks and anything another program added.
uint64_t pngBound(uint64_t width, uint64_t height, uint64_t depth, uint64_t documents)
{
    constexpr uint64_t slack = 16 * ProjectFileLimits::MiB;
    const uint64_t rowBytes = depth == 4 ? (width + 1) / 2 : width;
    uint64_t raw = 0;
    if (__builtin_mul_overflow(rowBytes + 1, height, &raw))
        return UINT64_MAX;
    const uint64_t payload = PixmoorPNG::payloadLimit(std::nullopt, width, height, documents);
    uint64_t bound = raw + raw / 64;
    if (__builtin_add_overflow(bound, payload + payload / 64, &bound) || __builtin_add_overflow(bound, slack, &bound))
        return UINT64_MAX;
    return bound;
}

// Where a part's document PNG ends inside its entry: at the end of its IEND
// chunk, so that nothing after it is inflated, and never past what its header
// lets it hold. Follows the chunks as they arrive.
class PngEnd {
public:
    explicit PngEnd(uint64_t documents)
        : m_documents(documents)
    {
    }

    std::expected<std::optional<uint64_t>, ZipReader::Failure> operator()(std::span<const uint8_t> content)
    {
        if (m_next == 0) {
            if (content.size() < pngSignature.size())
                return std::nullopt;
            // Not a PNG: what arrived is enough for the reader to say so.
            if (!std::ranges::equal(content.first(pngSignature.size()), pngSignature))
                return uint64_t(content.size());
            m_next = pngSignature.size();
        }
        while (m_next <= content.size() && content.size() - m_next >= 8) {
            const uint64_t length = PixmoorPNG::readUInt32(content.data() + m_next);
            const auto type = content.subspan(size_t(m_next) + 4, 4);
            const uint64_t end = m_next + 12 + length;
            if (std::ranges::equal(type, std::string_view("IEND")))
                return end;
            if (std::ranges::equal(type, std::string_view("IHDR")) && length == 13 && !m_headed) {
                if (content.size() - m_next < 8 + 13)
                    break;
                const uint8_t* body = content.data() + m_next + 8;
                m_bound = pngBound(PixmoorPNG::readUInt32(body), PixmoorPNG::readUInt32(body + 4), body[8], m_documents);
                m_headed = true;
            }
            m_next = end;
        }
        if (content.size() > m_bound)
            return std::unexpected(ZipReader::Failure::tooLarge);
        return std::nullopt;
    }

private:
    uint64_t m_documents;
    uint64_t m_next = 0;
    bool m_headed = false;
    // Until a header says more: room for the chunks before it.
    uint64_t m_bound = 16 * ProjectFileLimits::MiB;
};

// A part's document PNG out of the archive, read up to its end; `ahead`, if
// any, takes in its image data as it arrives.
std::expected<std::vector<uint8_t>, ZipReader::Failure> readPng(ZipReader& archive, const std::string& path,
    const ProjectFileLimits& limits, PixmoorPNG::SheetAhead* ahead = nullptr)
{
    if (!ahead)
        return archive.read(path, UINT64_MAX, PngEnd(limits.documents));
    auto png = archive.read(path, UINT64_MAX, PngEnd(limits.documents),
        { [ahead](std::span<const uint8_t> bytes) { ahead->arrived(bytes); }, [ahead] { ahead->abandon(); } });
    ahead->finish();
    return png;
}

// Writes the archive front to back into `output`: each part's document PNG is
// made, compressed and written as it goes, never held whole. On a failure the
// output has received part of an archive, which the caller discards.
std::expected<void, ProjectWriteError> writeArchive(
    const Project& project, const ProjectFileLimits& limits, const std::function<bool(std::span<const uint8_t>)>& output)
{
    using Limit = ProjectError::Limit;
    const auto unreadable = std::unexpected(ProjectWriteError { ProjectError::unreadable() });
    auto tooLarge = [&](Limit limit) { return std::unexpected(ProjectWriteError { limitPassed(limit, limits) }); };

    // More parts or maps than the reader takes: nothing is encoded.
    if (project.parts().size() > limits.partCount)
        return tooLarge(Limit::partCount);
    if (project.maps().size() > limits.mapCount)
        return tooLarge(Limit::mapCount);

    // The documents' total first: it is known without encoding anything.
    uint64_t documents = 0;
    for (const ProjectPart& part : project.parts())
        if (__builtin_add_overflow(documents, PixmoorPNG::documentBytes(part.document), &documents))
            documents = UINT64_MAX;
    if (documents > limits.documents)
        return tooLarge(Limit::documents);

    bool outputFailed = false;
    ZipStreamWriter writer([&](std::span<const uint8_t> bytes) {
        outputFailed = outputFailed || !output(bytes);
        return !outputFailed;
    });
    PathTable paths;

    nlohmann::json partEntries = nlohmann::json::array();
    for (const ProjectPart& part : project.parts()) {
        std::string path = paths.path(folder(part.kind()), part.name, "png");
        // The PNG's own data is compressed at level 9 already.
        if (!writer.begin(path, ZipStreamWriter::Compression::quick))
            return unreadable;
        auto png = PixmoorPNG::encode(
            part.document, part.options, [&](std::span<const uint8_t> bytes) { return writer.write(bytes); },
            limits.documents);
        if (outputFailed)
            return unreadable;
        if (!png)
            return std::unexpected(ProjectWriteError { png.error() });
        if (!writer.end())
            return unreadable;
        nlohmann::json entry = entryJson(part.name, path);
        if (!part.properties.empty())
            entry["properties"] = part.properties;
        if (!part.metatiles.empty())
            entry["metatiles"] = part.metatiles;
        partEntries.push_back(std::move(entry));
    }

    // The maps together, each counted as the reader counts it.
    uint64_t mapBudget = limits.maps;
    nlohmann::json mapEntries = nlohmann::json::array();
    for (const ProjectMap& map : project.maps()) {
        std::string path = paths.path("maps", map.name, "json");
        const std::string text = nlohmann::ordered_json(map).dump(); // keys in the map's own order
        std::vector<uint8_t> bytes(text.begin(), text.end());
        if (JsonCost::of(bytes, mapBudget) != JsonCost::Verdict::fits)
            return tooLarge(Limit::maps);
        if (!writer.add(path, bytes))
            return unreadable;
        mapEntries.push_back(entryJson(map.name, path));
    }

    nlohmann::json manifest = nlohmann::json::object();
    manifest["format"] = currentFormat;
    manifest["parts"] = std::move(partEntries);
    if (!mapEntries.empty())
        manifest["maps"] = std::move(mapEntries);
    // Keys come out sorted; two-space indentation.
    const std::string text = manifest.dump(2);
    manifest = nullptr;
    std::vector<uint8_t> manifestBytes(text.begin(), text.end());
    if (auto refused = refusedManifest(manifestBytes, limits))
        return std::unexpected(ProjectWriteError { *refused });
    if (!writer.add(manifestPath, manifestBytes) || !writer.finish())
        return unreadable;
    return {};
}

// The archive opened and its manifest read, counted and decoded; unreadable,
// tooLarge or unsupportedFormat.
struct OpenedArchive {
    ZipReader archive;
    Manifest manifest;
};

std::expected<OpenedArchive, ProjectError> openArchive(std::span<const uint8_t> data, const ProjectFileLimits& limits)
{
    auto archive = ZipReader::open(data, UINT64_MAX);
    if (!archive)
        return std::unexpected(ProjectError::unreadable());
    auto bytes = archive->read(manifestPath, limits.manifest);
    if (!bytes && bytes.error() == ZipReader::Failure::tooLarge)
        return std::unexpected(limitPassed(ProjectError::Limit::manifest, limits));
    if (!bytes)
        return std::unexpected(ProjectError::unreadable());
    if (auto refused = refusedManifest(*bytes, limits))
        return std::unexpected(*refused);
    auto manifest = decodeJson<Manifest>(std::span<const uint8_t>(*bytes));
    if (!manifest)
        return std::unexpected(ProjectError::unreadable());
    if (manifest->format > currentFormat)
        return std::unexpected(ProjectError::unsupportedFormat(manifest->format));
    return OpenedArchive { std::move(*archive), std::move(*manifest) };
}

// One entry named by part entries of the manifest: read once, sized once and
// decoded once, however many parts name it (their documents then share their
// frames until edited).
struct PartFile {
    std::expected<std::vector<uint8_t>, ZipReader::Failure> png;
    std::optional<uint64_t> declared;
    std::optional<PixmoorPNG::Decoded> decoded;
    // Its image data, taken in while the entry was inflated; last, so that it
    // stops before the bytes go.
    std::unique_ptr<PixmoorPNG::SheetAhead> ahead;
};

std::expected<Project, ProjectReadError> readArchive(std::span<const uint8_t> data, const ProjectFileLimits& limits)
{
    auto fail = [](ProjectError error) { return std::unexpected(ProjectReadError { std::move(error) }); };
    const ProjectError documentsPassed = limitPassed(ProjectError::Limit::documents, limits);

    auto opened = openArchive(data, limits);
    if (!opened)
        return fail(opened.error());
    ZipReader* archive = &opened->archive;
    Manifest* manifest = &opened->manifest;

    // Every part's document as its headers declare it, added up before any
    // image data is used. A part that cannot be sized ends the count: it
    // fails below with its own error, after the parts before it. A part's
    // image data may be inflated while its entry is (the frames then kept
    // only where the whole count passes): as far as the documents before it
    // leave room under the limit.
    uint64_t declared = 0;
    std::unordered_map<std::string, PartFile> files;
    PixmoorPNG::SheetAhead* working = nullptr; // the last part's, which may still be at work
    auto file = [&](const std::string& path) -> PartFile& {
        auto found = files.find(path);
        if (found == files.end()) {
            // One part's image data at a time, beside the next part's entry:
            // many parts never make many threads.
            if (working)
                working->wait();
            auto ahead
                = std::make_unique<PixmoorPNG::SheetAhead>(limits.documents - std::min(declared, limits.documents),
                    data.size() > UINT64_MAX / 64 ? UINT64_MAX : uint64_t(data.size()) * 64);
            auto png = readPng(*archive, path, limits, ahead.get());
            working = ahead.get();
            found = files.emplace(path, PartFile { std::move(png), {}, {}, std::move(ahead) }).first;
        }
        return found->second;
    };

    for (const ManifestPart& entry : manifest->parts) {
        PartFile& part = file(entry.file);
        if (!part.png)
            break;
        if (!part.declared) {
            auto bytes = PixmoorPNG::declaredBytes(*part.png, limits.documents);
            if (!bytes && bytes.error().kind == PixmoorPNG::DecodingError::Kind::tooLarge)
                return fail(documentsPassed);
            if (!bytes)
                break;
            part.declared = *bytes;
        }
        if (__builtin_add_overflow(declared, *part.declared, &declared) || declared > limits.documents)
            return fail(documentsPassed);
    }

    std::vector<ProjectPart> parts;
    parts.reserve(manifest->parts.size());
    for (ManifestPart& entry : manifest->parts) {
        PartFile& part = file(entry.file);
        if (!part.png)
            return fail(ProjectError::missingPart(entry.name));
        if (!part.decoded) {
            auto decoded = PixmoorPNG::decodeAhead(*part.png, limits.documents, *part.ahead);
            if (working == part.ahead.get())
                working = nullptr;
            part.ahead.reset();
            if (!decoded) {
                if (decoded.error().kind == PixmoorPNG::DecodingError::Kind::tooLarge)
                    return fail(documentsPassed);
                return std::unexpected(ProjectReadError { decoded.error() });
            }
            part.decoded = std::move(*decoded);
            part.png->clear();
            part.png->shrink_to_fit();
        }
        ProjectPart read = decodedPart(std::move(entry.name), *part.decoded);
        read.properties = std::move(entry.properties);
        read.metatiles = std::move(entry.metatiles);
        parts.push_back(std::move(read));
    }
    files.clear();

    // The maps together are held to their budget, each counted before it is
    // decoded. The writer gives every map an entry of its own: an entry named
    // by a second map is not read again.
    uint64_t mapBudget = limits.maps;
    std::unordered_set<std::string> mapFiles;
    std::vector<ProjectMap> maps;
    maps.reserve(manifest->maps.size());
    for (ManifestMap& entry : manifest->maps) {
        if (!mapFiles.insert(entry.file).second)
            return fail(ProjectError::invalidMap(entry.name));
        auto bytes = archive->read(entry.file, mapBudget);
        if (!bytes && bytes.error() == ZipReader::Failure::tooLarge)
            return fail(limitPassed(ProjectError::Limit::maps, limits));
        if (!bytes)
            return fail(ProjectError::invalidMap(entry.name));
        switch (JsonCost::of(*bytes, mapBudget)) {
        case JsonCost::Verdict::fits: break;
        case JsonCost::Verdict::overBudget: return fail(limitPassed(ProjectError::Limit::maps, limits));
        default: return fail(ProjectError::invalidMap(entry.name));
        }
        auto map = decodeJson<ProjectMap>(std::span<const uint8_t>(*bytes));
        if (!map)
            return fail(ProjectError::invalidMap(entry.name));
        map->name = std::move(entry.name);
        maps.push_back(std::move(*map));
    }

    auto project = Project::fromParts(std::move(parts), std::move(maps));
    if (!project)
        return fail(project.error());
    return std::move(*project);
}

bool isPNG(std::span<const uint8_t> data)
{
    return data.size() >= pngSignature.size() && std::ranges::equal(data.first(pngSignature.size()), pngSignature);
}

std::expected<PixmoorPNG::Decoded, ProjectReadError> readFirstPart(
    std::span<const uint8_t> data, PixmoorPNG::Extent extent, const ProjectFileLimits& limits)
{
    auto fail = [](ProjectError error) { return std::unexpected(ProjectReadError { std::move(error) }); };
    std::optional<std::vector<uint8_t>> png;
    if (!isPNG(data)) {
        auto opened = openArchive(data, limits);
        if (!opened)
            return fail(opened.error());
        if (opened->manifest.parts.empty())
            return fail(ProjectError::empty());
        const ManifestPart& first = opened->manifest.parts.front();
        auto bytes = readPng(opened->archive, first.file, limits);
        if (!bytes)
            return fail(ProjectError::missingPart(first.name));
        png = std::move(*bytes);
    }
    auto decoded = PixmoorPNG::decode(png ? std::span<const uint8_t>(*png) : data, limits.documents, extent);
    if (!decoded) {
        if (png && decoded.error().kind == PixmoorPNG::DecodingError::Kind::tooLarge)
            return fail(limitPassed(ProjectError::Limit::documents, limits));
        return std::unexpected(ProjectReadError { decoded.error() });
    }
    return std::move(*decoded);
}

} // namespace

std::expected<std::vector<uint8_t>, ProjectWriteError> Project::encoded(const ProjectFileLimits& limits) const
{
    std::vector<uint8_t> bytes;
    auto written = write(appendingTo(bytes), limits);
    if (!written)
        return std::unexpected(written.error());
    return bytes;
}

std::expected<void, ProjectWriteError> Project::write(
    const std::function<bool(std::span<const uint8_t>)>& output, const ProjectFileLimits& limits) const
{
    try {
        return writeArchive(*this, limits, output);
    } catch (const nlohmann::json::exception&) {
        // The JSON writer refuses a string that is not UTF-8.
        return std::unexpected(ProjectWriteError { ProjectError::unreadable() });
    } catch (const std::bad_alloc&) {
        return std::unexpected(ProjectWriteError { ProjectError::unreadable() });
    }
}

std::expected<Project, ProjectReadError> Project::decoded(
    std::span<const uint8_t> data, std::string_view name, const ProjectFileLimits& limits)
{
    try {
        if (isPNG(data)) {
            auto decoded = PixmoorPNG::decode(data, limits.documents);
            if (!decoded)
                return std::unexpected(ProjectReadError { decoded.error() });
            return Project(decodedPart(std::string(name), std::move(*decoded)));
        }
        return readArchive(data, limits);
    } catch (const std::bad_alloc&) {
        return std::unexpected(ProjectReadError { ProjectError::unreadable() });
    }
}

std::expected<PixmoorPNG::Decoded, ProjectReadError> Project::decodedFirstPart(
    std::span<const uint8_t> data, PixmoorPNG::Extent extent, const ProjectFileLimits& limits)
{
    try {
        return readFirstPart(data, extent, limits);
    } catch (const std::bad_alloc&) {
        return std::unexpected(ProjectReadError { ProjectError::unreadable() });
    }
}

} // namespace pixmoor
