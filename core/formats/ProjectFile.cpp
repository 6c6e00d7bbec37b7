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
#include "maps/TileProperty.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <functional>
#include <istream>
#include <streambuf>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace pixmoor {
namespace {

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
// SAX pass that builds nothing, reading the text as it streams, and stops as
// soon as the cost passes the budget, the root object's "parts" or "maps"
// name more entries than allowed, the nesting passes json::maxNesting, or a
// part's tile property lists more values than any part has patterns
// (TileProperty::maxPatterns: the property's writer never stores more).
// The most entries the root object's "parts" and "maps" may hold.
struct EntryCounts {
    uint64_t parts = UINT64_MAX;
    uint64_t maps = UINT64_MAX;
};

// A byte stream as the istream the SAX parser reads, counting its bytes and
// ending early (as if the text ended) once they pass `budget`.
class CountedText : public std::streambuf {
public:
    CountedText(ByteStream& in, uint64_t budget)
        : m_in(in)
        , m_budget(budget)
    {
    }

    uint64_t count() const { return m_count; }
    bool overBudget() const { return m_count > m_budget; }

protected:
    int_type underflow() override
    {
        if (overBudget())
            return traits_type::eof();
        const size_t got = m_in.read(std::span(reinterpret_cast<uint8_t*>(m_piece.data()), m_piece.size()));
        m_count += got;
        if (got == 0 || overBudget())
            return traits_type::eof();
        setg(m_piece.data(), m_piece.data(), m_piece.data() + got);
        return traits_type::to_int_type(m_piece[0]);
    }

private:
    ByteStream& m_in;
    uint64_t m_budget;
    uint64_t m_count = 0;
    std::array<char, 64 * 1024> m_piece {};
};

class JsonCost : public nlohmann::json_sax<nlohmann::json> {
public:
    static constexpr uint64_t valueCost = 16;
    static constexpr uint64_t keyCost = 80;
    static constexpr uint64_t shortString = 15;

    enum class Verdict : uint8_t { fits, notJson, overBudget, tooManyParts, tooManyMaps };

    static Verdict of(std::span<const uint8_t> text, uint64_t& budget, EntryCounts counts = {})
    {
        SpanStream in(text);
        return of(in, budget, counts);
    }

    // The text read from `in` to its end (or to the verdict).
    static Verdict of(ByteStream& in, uint64_t& budget, EntryCounts counts = {})
    {
        CountedText text(in, budget);
        std::istream stream(&text);
        JsonCost cost(budget, counts);
        const bool parsed = nlohmann::json::sax_parse(stream, &cost);
        if (text.overBudget())
            return Verdict::overBudget;
        if (cost.m_verdict != Verdict::fits)
            return cost.m_verdict;
        uint64_t spent = 0;
        if (!parsed || __builtin_add_overflow(text.count(), cost.m_spent, &spent))
            return Verdict::notJson;
        if (spent > budget)
            return Verdict::overBudget;
        budget -= spent;
        return Verdict::fits;
    }

    bool null() override { return value() && spend(valueCost); }
    bool boolean(bool) override { return value() && spend(valueCost); }
    bool number_integer(number_integer_t) override { return value() && spend(valueCost); }
    bool number_unsigned(number_unsigned_t) override { return value() && spend(valueCost); }
    bool number_float(number_float_t, const string_t&) override { return value() && spend(valueCost); }
    bool string(string_t& value) override { return this->value() && spend(valueCost + longPart(value)); }
    bool binary(binary_t& value) override { return this->value() && spend(valueCost + value.size()); }
    bool start_object(std::size_t) override { return value() && open() && spend(valueCost); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override
    {
        if (m_depth == 1)
            m_list = m_key[1] == "parts" ? &m_parts : m_key[1] == "maps" ? &m_maps : nullptr;
        // A tile property's values: root, "parts", a part, "properties", a property, "values".
        const bool values = m_depth == 5 && m_list == &m_parts && m_key[3] == "properties" && m_key[5] == "values";
        if (!value() || !open())
            return false;
        if (values) {
            m_countingValues = true;
            m_values = 0;
        }
        return spend(valueCost);
    }
    bool end_array() override
    {
        if (m_depth == 2)
            m_list = nullptr;
        if (m_depth == 6)
            m_countingValues = false;
        return close();
    }
    bool key(string_t& value) override
    {
        if (m_depth < int64_t(m_key.size()))
            m_key[size_t(m_depth)] = value.size() <= shortString ? value : std::string();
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
    // A value directly inside a tile property's values is counted.
    bool value()
    {
        if (m_countingValues && m_depth == 6 && ++m_values > uint64_t(TileProperty::maxPatterns)) {
            m_verdict = Verdict::notJson;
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
        if (m_depth >= json::maxNesting) {
            m_verdict = Verdict::notJson;
            return false;
        }
        ++m_depth;
        if (m_depth < int64_t(m_key.size()))
            m_key[size_t(m_depth)].clear();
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
    // The last key read in each of the outer objects.
    std::array<std::string, 6> m_key;
    uint64_t* m_list = nullptr;
    uint64_t m_parts = 0;
    uint64_t m_maps = 0;
    bool m_countingValues = false;
    uint64_t m_values = 0;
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
std::optional<ProjectError> refusedManifest(ByteStream& text, const ProjectFileLimits& limits)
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

std::optional<ProjectError> refusedManifest(std::span<const uint8_t> text, const ProjectFileLimits& limits)
{
    SpanStream in(text);
    return refusedManifest(in, limits);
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

// What a failure to open an archive entry the project needs means: an
// encrypted or otherwise compressed entry says so, anything else is `other`.
ProjectError entryError(ZipReader::Failure failure, const std::string& entry, ProjectError other)
{
    switch (failure) {
    case ZipReader::Failure::encrypted: return ProjectError::encryptedEntry(entry);
    case ZipReader::Failure::unsupportedMethod: return ProjectError::unsupportedCompression(entry);
    default: return other;
    }
}

// A JSON entry (the manifest, a map) counted as it streams against `budget`,
// then read whole once it fits: the verdict, or the text.
struct JsonEntry {
    std::optional<ZipReader::Failure> failure; // opening or reading the entry
    JsonCost::Verdict verdict = JsonCost::Verdict::fits;
    std::vector<uint8_t> text;
};

JsonEntry readJsonEntry(ZipReader& archive, const std::string& path, uint64_t& budget, EntryCounts counts = {})
{
    JsonEntry result;
    {
        auto stream = archive.stream(path, budget);
        if (!stream) {
            result.failure = stream.error();
            return result;
        }
        result.verdict = JsonCost::of(**stream, budget, counts);
        if ((*stream)->failed()) {
            result.failure = (*stream)->failure();
            return result;
        }
        if (result.verdict != JsonCost::Verdict::fits)
            return result;
    }
    auto text = archive.read(path, UINT64_MAX);
    if (!text)
        result.failure = text.error();
    else
        result.text = std::move(*text);
    return result;
}

// The archive opened and its manifest read, counted and decoded; unreadable,
// tooLarge, unsupportedFormat or one of the entry errors.
struct OpenedArchive {
    ZipReader archive;
    Manifest manifest;
};

std::expected<OpenedArchive, ProjectError> openArchive(RandomAccessSource& source, const ProjectFileLimits& limits)
{
    using Limit = ProjectError::Limit;
    auto archive = ZipReader::open(source);
    if (!archive) {
        if (archive.error().failure == ZipReader::Failure::duplicate)
            return std::unexpected(ProjectError::duplicateEntry(archive.error().name));
        return std::unexpected(ProjectError::unreadable());
    }
    uint64_t budget = limits.manifest;
    const std::string path(manifestPath);
    const JsonEntry entry = readJsonEntry(*archive, path, budget, { limits.partCount, limits.mapCount });
    if (entry.failure == ZipReader::Failure::tooLarge)
        return std::unexpected(limitPassed(Limit::manifest, limits));
    if (entry.failure)
        return std::unexpected(entryError(*entry.failure, path, ProjectError::unreadable()));
    switch (entry.verdict) {
    case JsonCost::Verdict::fits: break;
    case JsonCost::Verdict::notJson: return std::unexpected(ProjectError::unreadable());
    case JsonCost::Verdict::overBudget: return std::unexpected(limitPassed(Limit::manifest, limits));
    case JsonCost::Verdict::tooManyParts: return std::unexpected(limitPassed(Limit::partCount, limits));
    case JsonCost::Verdict::tooManyMaps: return std::unexpected(limitPassed(Limit::mapCount, limits));
    }
    auto manifest = decodeJson<Manifest>(std::span<const uint8_t>(entry.text));
    if (!manifest)
        return std::unexpected(ProjectError::unreadable());
    if (manifest->format > currentFormat)
        return std::unexpected(ProjectError::unsupportedFormat(manifest->format));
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
        while (entry->read(sink) > 0) {
        }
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
    part.document = std::make_unique<PixmoorPNG::DocumentReader>(*part.entry, limits.documents, part.entry->remaining());
    return part;
}

std::expected<Project, ProjectReadError> readArchive(RandomAccessSource& source, const ProjectFileLimits& limits)
{
    auto fail = [](ProjectError error) { return std::unexpected(ProjectReadError { std::move(error) }); };
    const ProjectError documentsPassed = limitPassed(ProjectError::Limit::documents, limits);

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
                if (part.error() == ZipReader::Failure::encrypted || part.error() == ZipReader::Failure::unsupportedMethod)
                    return fail(entryError(part.error(), entry.file, ProjectError::unreadable()));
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
                return fail(entryError(part.error(), entry.file, ProjectError::missingPart(entry.name)));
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

    // The maps together are held to their budget, each counted as it streams
    // before it is decoded. The writer gives every map an entry of its own:
    // an entry named by a second map is not read again.
    uint64_t mapBudget = limits.maps;
    std::unordered_set<std::string> mapFiles;
    std::vector<ProjectMap> maps;
    maps.reserve(manifest.maps.size());
    for (ManifestMap& entry : manifest.maps) {
        if (!mapFiles.insert(entry.file).second)
            return fail(ProjectError::invalidMap(entry.name));
        const JsonEntry text = readJsonEntry(archive, entry.file, mapBudget);
        if (text.failure == ZipReader::Failure::tooLarge || text.verdict == JsonCost::Verdict::overBudget)
            return fail(limitPassed(ProjectError::Limit::maps, limits));
        if (text.failure)
            return fail(entryError(*text.failure, entry.file, ProjectError::invalidMap(entry.name)));
        if (text.verdict != JsonCost::Verdict::fits)
            return fail(ProjectError::invalidMap(entry.name));
        auto map = decodeJson<ProjectMap>(std::span<const uint8_t>(text.text));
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
    auto opened = openArchive(source, limits);
    if (!opened)
        return fail(opened.error());
    if (opened->manifest.parts.empty())
        return fail(ProjectError::empty());
    const ManifestPart& first = opened->manifest.parts.front();
    auto part = openPart(opened->archive, first.file, limits);
    if (!part)
        return fail(entryError(part.error(), first.file, ProjectError::missingPart(first.name)));
    auto decoded = part->document->document(extent);
    if (part->streamFailed())
        return fail(ProjectError::missingPart(first.name));
    if (!decoded) {
        if (decoded.error().kind == PixmoorPNG::DecodingError::Kind::tooLarge)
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
        return std::unexpected(ProjectWriteError { ProjectError::outOfMemory() });
    }
}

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
