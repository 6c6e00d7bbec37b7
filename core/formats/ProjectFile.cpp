// The project file: a ZIP archive holding one document PNG per part (in a
// folder by the part's kind), one JSON per map (in "maps") and, last, the
// manifest "project.json" that names every part and map and the entry it lives
// in. Readers follow the manifest only: other entries are ignored and no entry
// path is ever used for anything but looking the entry up in the archive.

#include "formats/Project.hpp"

#include "document/Json.hpp"
#include "formats/ProjectNames.hpp"
#include "formats/ZipArchive.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <new>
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

ProjectPart decodedPart(std::string name, PixmoorPNG::Decoded decoded)
{
    ProjectPart part;
    part.name = std::move(name);
    part.options = decoded.options.value_or(BrushModeSettings::forMode(decoded.document.format.mode));
    part.document = std::move(decoded.document);
    return part;
}

std::expected<std::vector<uint8_t>, ProjectWriteError> writeArchive(
    const Project& project, const ProjectFileLimits& limits)
{
    const auto unreadable = std::unexpected(ProjectWriteError { ProjectError::unreadable() });
    auto tooLarge
        = [](std::string name) { return std::unexpected(ProjectWriteError { ProjectError::tooLarge(name) }); };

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
    ZipWriter writer;
    PathTable paths;

    nlohmann::json partEntries = nlohmann::json::array();
    for (const ProjectPart& part : project.parts()) {
        std::string path = paths.path(folder(part.kind()), part.name, "png");
        auto png = PixmoorPNG::encode(part.document, part.options);
        if (!png)
            return std::unexpected(ProjectWriteError { png.error() });
        if (!fits(png->size(), limits.part))
            return tooLarge(part.name);
        if (!writer.add(path, std::move(*png)))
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
        if (!writer.add(path, std::vector<uint8_t>(text.begin(), text.end())))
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
    if (!writer.add(manifestPath, std::vector<uint8_t>(text.begin(), text.end())))
        return unreadable;

    auto bytes = writer.finish();
    if (!bytes)
        return unreadable;
    return std::move(*bytes);
}

std::expected<Project, ProjectReadError> readArchive(std::span<const uint8_t> data, const ProjectFileLimits& limits)
{
    auto fail = [](ProjectError error) { return std::unexpected(ProjectReadError { std::move(error) }); };

    auto archive = ZipReader::open(data, limits.archive);
    if (!archive)
        return fail(ProjectError::unreadable());
    auto manifestBytes = archive->read(manifestPath, limits.manifest);
    if (!manifestBytes)
        return fail(ProjectError::unreadable());
    auto manifest = decodeJson<Manifest>(std::span<const uint8_t>(*manifestBytes));
    if (!manifest)
        return fail(ProjectError::unreadable());
    manifestBytes->clear();
    manifestBytes->shrink_to_fit();
    if (manifest->format > currentFormat)
        return fail(ProjectError::unsupportedFormat(manifest->format));

    std::vector<ProjectPart> parts;
    parts.reserve(std::min<size_t>(manifest->parts.size(), 1024));
    uint64_t decodedBytes = 0;
    for (ManifestPart& entry : manifest->parts) {
        auto png = archive->read(entry.file, limits.part);
        if (!png)
            return fail(ProjectError::missingPart(entry.name));
        // What is left of the documents' limit bounds this part before its
        // image data is inflated.
        auto decoded = PixmoorPNG::decode(*png, limits.documents - std::min(decodedBytes, limits.documents));
        if (!decoded) {
            if (decoded.error().kind == PixmoorPNG::DecodingError::Kind::tooLarge)
                return fail(ProjectError::unreadable());
            return std::unexpected(ProjectReadError { decoded.error() });
        }
        png->clear();
        png->shrink_to_fit();
        decodedBytes += PixmoorPNG::documentBytes(decoded->document);
        if (decodedBytes > limits.documents) // the count the headers gave; never passed in practice
            return fail(ProjectError::unreadable());
        ProjectPart part = decodedPart(std::move(entry.name), std::move(*decoded));
        part.properties = std::move(entry.properties);
        part.metatiles = std::move(entry.metatiles);
        parts.push_back(std::move(part));
    }

    std::vector<ProjectMap> maps;
    maps.reserve(std::min<size_t>(manifest->maps.size(), 1024));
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

} // namespace

std::expected<std::vector<uint8_t>, ProjectWriteError> Project::encoded(const ProjectFileLimits& limits) const
{
    try {
        return writeArchive(*this, limits);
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
        if (data.size() >= pngSignature.size() && std::ranges::equal(data.first(pngSignature.size()), pngSignature)) {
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

} // namespace pixmoor
