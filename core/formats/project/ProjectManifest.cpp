/*
 * Reads a project archive's manifest and maps into plain structures, and makes the paths its
 * entries are stored under. Each entry is opened as a size-capped stream, parsed within bounds,
 * checked for stream failure and verdict, and only then decoded, with decode exceptions turned
 * into a ProjectError. The maps share one MapsLeft, which starts from the limits less the
 * manifest's text and shrinks with each map read. PathTable remembers the paths it has given out,
 * so the order of calls decides which of two equal names gets a number.
 */
#include "formats/project/ProjectManifest.hpp"

#include "document/Json.hpp"
#include "document/MemoryRefusal.hpp"
#include "formats/project/ProjectJson.hpp"
#include "formats/project/ProjectLimits.hpp"
#include "formats/project/ProjectNames.hpp"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>

namespace pixmoor::projectManifest {
namespace {

// The tile property in `value`, its values taken from the lists the reader
// gathered them into.
TileProperty property(nlohmann::json& value, projectJson::Read& read)
{
    // The reader may have gathered the values outside the JSON tree. The list is looked up before
    // it is overwritten, since its JSON value is the key to it; the empty array then lets the
    // ordinary decoder accept the property. The values are moved out, so a property can be decoded
    // only once per read.
    std::vector<int64_t>* gathered = nullptr;
    if (value.is_object())
        if (const auto found = value.find("values"); found != value.end())
            if ((gathered = projectJson::gatheredValues(*found, read)))
                *found = nlohmann::json::array();
    TileProperty result = json::decodeValue<TileProperty>(value);
    if (gathered)
        result.values = std::move(*gathered);
    return result;
}

Part part(nlohmann::json& value, projectJson::Read& read)
{
    Part result;
    result.name = json::stringAt(value, "name");
    result.file = json::stringAt(value, "file");
    if (json::optional(value, "properties")) {
        nlohmann::json& properties = value["properties"];
        json::expectArray(properties);
        result.properties.reserve(properties.size());
        for (nlohmann::json& element : properties)
            result.properties.push_back(property(element, read));
    }
    if (const auto* metatiles = json::optional(value, "metatiles"))
        result.metatiles = json::arrayOf<Metatile>(*metatiles);
    return result;
}

Map map(const nlohmann::json& value)
{
    return { json::stringAt(value, "name"), json::stringAt(value, "file") };
}

Manifest manifest(nlohmann::json& root, projectJson::Read& read)
{
    Manifest result;
    result.format = json::integerAt(root, "format");
    json::required(root, "parts");
    nlohmann::json& parts = root["parts"];
    json::expectArray(parts);
    result.parts.reserve(parts.size());
    // Each part's JSON is released as soon as it is converted, so the whole tree and all the
    // finished parts are never held together.
    for (nlohmann::json& element : parts) {
        result.parts.push_back(part(element, read));
        projectJson::release(element); // what it held is in the part now
    }
    if (const auto* maps = json::optional(root, "maps")) {
        json::expectArray(*maps);
        result.maps.reserve(maps->size());
        for (const nlohmann::json& element : *maps)
            result.maps.push_back(map(element));
    }
    return result;
}

// `decode` run as the strict decoders run: any failure is none.
template <class Decode> auto decoded(Decode&& decode) -> std::optional<decltype(decode())>
{
    // Only the two kinds of decoding exception become none; others, such as std::bad_alloc, pass
    // through to the caller.
    try {
        return decode();
    } catch (const JsonDecodeFailure&) {
    } catch (const nlohmann::json::exception&) {
    }
    return std::nullopt;
}

} // namespace

ProjectError entryError(ZipReader::Failure failure, const std::string& entry, ProjectError other)
{
    switch (failure) {
    case ZipReader::Failure::encrypted: return ProjectError::encryptedEntry(entry);
    case ZipReader::Failure::unsupportedMethod: return ProjectError::unsupportedCompression(entry);
    default: return other;
    }
}

std::expected<Manifest, ProjectError> read(ZipReader& archive, const ProjectFileLimits& limits, bool firstPart)
{
    using Limit = ProjectError::Limit;
    const std::string path(projectEntries::manifestPath);
    // Two different limits bear the name manifest: this error quotes manifestText, the cap on the
    // entry's text, while an overBudget verdict further down quotes limits.manifest.
    const ProjectError tooLong = ProjectError::tooLarge(Limit::manifest, limits.manifestText);
    auto stream = archive.stream(path, limits.manifestText);
    if (!stream && stream.error() == ZipReader::Failure::tooLarge)
        return std::unexpected(tooLong);
    if (!stream)
        return std::unexpected(entryError(stream.error(), path, ProjectError::unreadable()));
    // The format before any limit: a later version's manifest may pass them.
    projectJson::Bounds bounds = projectLimits::manifestBounds(limits);
    bounds.newestFormat = currentFormat;
    projectJson::Read text = projectJson::read(**stream, projectJson::Shape::manifest, bounds,
        firstPart ? projectJson::Keep::firstPart : projectJson::Keep::all);
    if (text.verdict == projectJson::Verdict::newerFormat)
        return std::unexpected(ProjectError::unsupportedFormat(text.format));
    // A stream that broke off leaves the JSON cut short, so its failure is looked at before the
    // verdict, which would blame the text. The size cap can be passed here as well as on opening.
    if ((*stream)->failed()) {
        if ((*stream)->failure() == ZipReader::Failure::tooLarge)
            return std::unexpected(tooLong);
        return std::unexpected(ProjectError::unreadable());
    }
    if (auto refused = projectLimits::refusal(text.verdict, Limit::manifest, limits, ProjectError::unreadable()))
        return std::unexpected(*refused);
    auto result = decoded([&] { return manifest(text.value, text); });
    if (!result)
        return std::unexpected(ProjectError::unreadable());
    // Tested again on the decoded value, so no manifest returned from here has a format above
    // currentFormat.
    if (result->format > currentFormat)
        return std::unexpected(ProjectError::unsupportedFormat(result->format));
    result->text = text.text;
    return std::move(*result);
}

std::optional<ProjectMap> decodedMap(projectJson::Read& read)
{
    // The layers were decoded as their text ended: the root's "layers" holds
    // nothing else when it decodes.
    if (read.undecodable)
        return std::nullopt;
    auto map = decodeJson<ProjectMap>(read.value);
    // The root must decode with no layers of its own, because the move below replaces whatever it
    // held.
    if (!map || !map->layers.empty())
        return std::nullopt;
    map->layers = std::move(read.layers);
    return std::move(*map);
}

// The smaller of the two is subtracted so the difference cannot wrap: with a textTotal of 1000, a
// manifest text of 300 leaves 700 and one of 1200 leaves 0.
MapsLeft::MapsLeft(const ProjectFileLimits& limits, uint64_t manifestText)
    : budget(limits.maps)
    , text(limits.textTotal - std::min(limits.textTotal, manifestText))
    , layers(limits.layerCount)
    , items(limits.itemCount)
    , itemProperties(limits.itemProperties)
{
}

std::expected<ProjectMap, ProjectError> readMap(
    ZipReader& archive, const Map& entry, MapsLeft& left, const ProjectFileLimits& limits, const MemoryGauge& memory)
{
    using Limit = ProjectError::Limit;
    const ProjectError invalid = ProjectError::invalidMap(entry.name);
    auto stream = archive.stream(entry.file, left.budget);
    if (!stream && stream.error() == ZipReader::Failure::tooLarge)
        return std::unexpected(projectLimits::passed(Limit::maps, limits));
    if (!stream)
        return std::unexpected(entryError(stream.error(), entry.file, invalid));
    // What the map may hold is what the process may still take (the maps
    // before it are held already), looked at again as the map grows: past
    // it the map is refused before it holds more, never left to the
    // system's last resort.
    projectJson::Read read = projectJson::read(**stream, projectJson::Shape::map,
        { .budget = left.budget,
            .layers = left.layers,
            .items = left.items,
            .itemProperties = left.itemProperties,
            .text = limits.text,
            .number = limits.number,
            .textTotal = left.text,
            .gauge = &memory });
    if ((*stream)->failed())
        return std::unexpected((*stream)->failure() == ZipReader::Failure::tooLarge
                ? projectLimits::passed(Limit::maps, limits)
                : invalid);
    // This must come before refusal, which would reduce it to a plain outOfMemory without the
    // map's name and the amounts.
    if (read.verdict == projectJson::Verdict::memoryShort)
        return std::unexpected(ProjectError::memoryShort(entry.name, read.needed, read.available));
    if (auto refused = projectLimits::refusal(read.verdict, Limit::maps, limits, invalid))
        return std::unexpected(*refused);
    // The next map is read within what remains: of 100 layers, a first map with 60 leaves 40. A
    // map refused above takes nothing off, but one that fails to decode below has already been
    // charged.
    left.budget -= read.spent;
    left.text -= read.text;
    left.layers -= read.layerCount;
    left.items -= read.itemCount;
    left.itemProperties -= read.itemPropertyCount;
    auto map = decodedMap(read);
    if (!map)
        return std::unexpected(invalid);
    map->name = entry.name;
    return std::move(*map);
}

} // namespace pixmoor::projectManifest

namespace pixmoor::projectEntries {

std::string_view folder(PartKind kind)
{
    switch (kind) {
    case PartKind::screen: return "screens";
    case PartKind::sprite: return "sprites";
    case PartKind::tile: return "tiles";
    }
    return "screens";
}

// Replaces byte for byte, so the length stays the same and UTF-8 characters beyond ASCII are
// untouched. Different names can end up equal, as a/b and a:b both become a-b; PathTable then
// numbers them.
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

std::string PathTable::path(std::string_view folder, std::string_view name, std::string_view extension)
{
    const std::string file = fileName(name);
    // The path with `number` (none below 2), its file name cut where the
    // whole would not fit in a ZIP entry's name.
    const auto candidate = [&](uint64_t number) {
        std::string tail;
        if (number >= 2) {
            tail += ' ';
            tail += std::to_string(number);
        }
        tail += '.';
        tail += extension;
        // The number and extension are set aside first, so only the name is ever cut. For the
        // folder tiles and the tail " 2.png", 5 + 1 + 6 = 12 bytes are fixed and the name gets the
        // rest.
        const size_t fixed = folder.size() + 1 + tail.size();
        const size_t room = projectJson::longestEntryName > fixed ? projectJson::longestEntryName - fixed : 0;
        std::string path(folder);
        path += '/';
        path += characterPrefix(file, room);
        path += tail;
        return path;
    };
    std::string path = candidate(0);
    // Compared without case, so Hero and hero clash although their bytes differ.
    std::string key = projectNames::caselessKey(path);
    if (m_taken.contains(key)) {
        const std::string base = std::move(key);
        // Remembers the next number to try for each base, so many equal names do not all search
        // from 2. After Hero, a second Hero gets "Hero 2" and leaves 3 here. The loop still tests
        // each candidate, because a part may itself be named "Hero 2".
        uint64_t& next = m_next.try_emplace(base, 2).first->second;
        for (;; ++next) {
            path = candidate(next);
            key = projectNames::caselessKey(path);
            if (!m_taken.contains(key))
                break;
        }
        ++next;
    }
    m_taken.insert(std::move(key));
    return path;
}

std::string_view characterPrefix(std::string_view text, size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    // Whole code points first: the start of the one the cut falls in.
    size_t end = bytes;
    // Bytes of the form 10xxxxxx continue a character. For the letter a followed by the two bytes
    // C3 A9, a cut at 2 falls on A9 and moves back to 1. Reading text[end] is in range, as the
    // text is longer than bytes.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    // Then whole user-perceived characters. Break positions are 32-bit; a
    // name is never near that long.
    if (text.size() <= size_t(INT32_MAX)) {
        UErrorCode status = U_ZERO_ERROR;
        UText* utext = utext_openUTF8(nullptr, text.data(), int64_t(text.size()), &status);
        std::unique_ptr<UText, decltype(&utext_close)> closer(utext, &utext_close);
        // Declared after closer, so the iterator is destroyed before the UText it reads from is
        // closed.
        std::unique_ptr<icu::BreakIterator> breaks(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_SUCCESS(status))
            breaks->setText(utext, status);
        // UTF-8 UText indices are byte offsets into the text.
        if (U_SUCCESS(status) && !breaks->isBoundary(int32_t(end))) {
            // A letter e followed by a combining accent is one character of 3 bytes: a cut at 1 is
            // between code points but not at a boundary, so it moves back to 0. If ICU reports an
            // error, the code point cut stands.
            const int32_t before = breaks->preceding(int32_t(end));
            end = before == icu::BreakIterator::DONE ? 0 : size_t(before);
        }
    }
    return text.substr(0, end);
}

} // namespace pixmoor::projectEntries
