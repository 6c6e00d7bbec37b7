// The project file: a ZIP archive holding one document PNG per part (in a
// folder by the part's kind), one JSON per map (in "maps") and, last, the
// manifest "project.json" that names every part and map and the entry it lives
// in. Readers follow the manifest only: other entries are ignored and no entry
// path is ever used for anything but looking the entry up in the archive.

#include "formats/Project.hpp"

#include "document/Json.hpp"
#include "formats/ProjectNames.hpp"
#include "formats/ZipArchive.hpp"
#include "formats/ZipStream.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <functional>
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

// Writes the archive front to back into `output`: each part's document PNG is
// made, compressed and written as it goes, never held whole. On a failure the
// output has received part of an archive, which the caller discards.
std::expected<void, ProjectWriteError> writeArchive(
    const Project& project, const ProjectFileLimits& limits, const std::function<bool(std::span<const uint8_t>)>& output)
{
    const auto unreadable = std::unexpected(ProjectWriteError { ProjectError::unreadable() });
    auto tooLarge
        = [](std::string name) { return std::unexpected(ProjectWriteError { ProjectError::tooLarge(name) }); };

    // More parts or maps than the reader takes: nothing is encoded.
    if (project.parts().size() > limits.parts || project.maps().size() > limits.maps)
        return tooLarge({});

    // The documents' total first: it is known without encoding anything.
    uint64_t documents = 0;
    for (const ProjectPart& part : project.parts())
        if (__builtin_add_overflow(documents, PixmoorPNG::documentBytes(part.document), &documents))
            documents = UINT64_MAX;
    if (documents > limits.documents)
        return tooLarge({});

    // Every entry is read once: their sizes add up as the reader counts them.
    uint64_t entries = 0;
    auto fits = [&](uint64_t size, uint64_t limit) {
        return size <= limit && !__builtin_add_overflow(entries, size, &entries) && entries <= limits.archive;
    };
    bool outputFailed = false;
    ZipStreamWriter writer([&](std::span<const uint8_t> bytes) {
        outputFailed = outputFailed || !output(bytes);
        return !outputFailed;
    });
    PathTable paths;

    nlohmann::json partEntries = nlohmann::json::array();
    for (const ProjectPart& part : project.parts()) {
        std::string path = paths.path(folder(part.kind()), part.name, "png");
        if (!writer.begin(path))
            return unreadable;
        // The PNG's size is known once it is written: writing stops as soon
        // as it passes the part's limit.
        bool pastLimit = false;
        auto png = PixmoorPNG::encode(part.document, part.options, [&](std::span<const uint8_t> bytes) {
            pastLimit = writer.entryBytes() + bytes.size() > limits.part;
            return !pastLimit && writer.write(bytes);
        });
        if (pastLimit || (png && !fits(writer.entryBytes(), limits.part)))
            return tooLarge(part.name);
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

    nlohmann::json mapEntries = nlohmann::json::array();
    for (const ProjectMap& map : project.maps()) {
        std::string path = paths.path("maps", map.name, "json");
        const std::string text = nlohmann::ordered_json(map).dump(); // keys in the map's own order
        if (!fits(text.size(), limits.map))
            return tooLarge(map.name);
        if (!writer.add(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())))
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
    if (!fits(text.size(), limits.manifest))
        return tooLarge({});
    if (!writer.add(manifestPath, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()))
        || !writer.finish())
        return unreadable;
    return {};
}

// Counts the entries of the root object's "parts" and "maps" arrays without
// building the manifest, and stops as soon as either passes its limit: a
// manifest of a few MiB can name hundreds of thousands of parts, each costing
// far more once decoded than its text does.
class EntryCounter : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit EntryCounter(const ProjectFileLimits& limits)
        : m_limits(limits)
    {
    }

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override
    {
        if (m_depth == 1)
            m_list = m_key == "parts" ? &m_parts : m_key == "maps" ? &m_maps : nullptr;
        return open();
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
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // An entry is an object directly inside one of the two lists.
    bool open()
    {
        if (m_depth == 2 && m_list)
            ++*m_list;
        ++m_depth;
        return m_parts <= m_limits.parts && m_maps <= m_limits.maps;
    }
    bool close()
    {
        --m_depth;
        return true;
    }

    const ProjectFileLimits& m_limits;
    int64_t m_depth = 0;
    std::string m_key;
    uint64_t* m_list = nullptr;
    uint64_t m_parts = 0;
    uint64_t m_maps = 0;
};

// The archive opened and its manifest read, counted and decoded; unreadable
// or unsupportedFormat.
struct OpenedArchive {
    ZipReader archive;
    Manifest manifest;
};

std::expected<OpenedArchive, ProjectError> openArchive(std::span<const uint8_t> data, const ProjectFileLimits& limits)
{
    auto archive = ZipReader::open(data, limits.archive);
    if (!archive)
        return std::unexpected(ProjectError::unreadable());
    auto bytes = archive->read(manifestPath, limits.manifest);
    if (!bytes)
        return std::unexpected(ProjectError::unreadable());
    EntryCounter counter(limits);
    if (!nlohmann::json::sax_parse(bytes->begin(), bytes->end(), &counter))
        return std::unexpected(ProjectError::unreadable());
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
};

std::expected<Project, ProjectReadError> readArchive(std::span<const uint8_t> data, const ProjectFileLimits& limits)
{
    auto fail = [](ProjectError error) { return std::unexpected(ProjectReadError { std::move(error) }); };

    auto opened = openArchive(data, limits);
    if (!opened)
        return fail(opened.error());
    ZipReader* archive = &opened->archive;
    Manifest* manifest = &opened->manifest;

    std::unordered_map<std::string, PartFile> files;
    auto file = [&](const std::string& path) -> PartFile& {
        auto found = files.find(path);
        if (found == files.end())
            found = files.emplace(path, PartFile { archive->read(path, limits.part), {}, {} }).first;
        return found->second;
    };

    // Every part's document as its headers declare it, added up before any
    // image data is inflated. A part that cannot be sized ends the count: it
    // fails below with its own error, after the parts before it.
    uint64_t declared = 0;
    for (const ManifestPart& entry : manifest->parts) {
        PartFile& part = file(entry.file);
        if (!part.png)
            break;
        if (!part.declared) {
            auto bytes = PixmoorPNG::declaredBytes(*part.png, limits.documents);
            if (!bytes && bytes.error().kind == PixmoorPNG::DecodingError::Kind::tooLarge)
                return fail(ProjectError::unreadable());
            if (!bytes)
                break;
            part.declared = *bytes;
        }
        if (__builtin_add_overflow(declared, *part.declared, &declared) || declared > limits.documents)
            return fail(ProjectError::unreadable());
    }

    std::vector<ProjectPart> parts;
    parts.reserve(manifest->parts.size());
    for (ManifestPart& entry : manifest->parts) {
        PartFile& part = file(entry.file);
        if (!part.png)
            return fail(ProjectError::missingPart(entry.name));
        if (!part.decoded) {
            auto decoded = PixmoorPNG::decode(*part.png, limits.documents);
            if (!decoded) {
                if (decoded.error().kind == PixmoorPNG::DecodingError::Kind::tooLarge)
                    return fail(ProjectError::unreadable());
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

    std::vector<ProjectMap> maps;
    maps.reserve(manifest->maps.size());
    for (ManifestMap& entry : manifest->maps) {
        auto bytes = archive->read(entry.file, limits.map);
        if (!bytes)
            return fail(ProjectError::invalidMap(entry.name));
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
        auto bytes = opened->archive.read(first.file, limits.part);
        if (!bytes)
            return fail(ProjectError::missingPart(first.name));
        png = std::move(*bytes);
    }
    auto decoded = PixmoorPNG::decode(png ? std::span<const uint8_t>(*png) : data, limits.documents, extent);
    if (!decoded)
        return std::unexpected(ProjectReadError { decoded.error() });
    return std::move(*decoded);
}

} // namespace

std::expected<std::vector<uint8_t>, ProjectWriteError> Project::encoded(const ProjectFileLimits& limits) const
{
    std::vector<uint8_t> bytes;
    auto written = write(
        [&bytes](std::span<const uint8_t> piece) {
            bytes.insert(bytes.end(), piece.begin(), piece.end());
            return true;
        },
        limits);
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
