#include "formats/project/ProjectLimits.hpp"

#include "document/Json.hpp"
#include "formats/project/ProjectManifest.hpp"

#include <functional>

namespace pixmoor::projectLimits {

ProjectError passed(ProjectError::Limit limit, const ProjectFileLimits& limits)
{
    using Limit = ProjectError::Limit;
    switch (limit) {
    case Limit::documents: return ProjectError::tooLarge(limit, limits.documents);
    case Limit::manifest: return ProjectError::tooLarge(limit, limits.manifest);
    case Limit::maps: return ProjectError::tooLarge(limit, limits.maps);
    case Limit::partCount: return ProjectError::tooLarge(limit, limits.partCount);
    case Limit::mapCount: return ProjectError::tooLarge(limit, limits.mapCount);
    case Limit::propertyCount: return ProjectError::tooLarge(limit, limits.propertyCount);
    case Limit::propertyValues: return ProjectError::tooLarge(limit, limits.propertyValues);
    case Limit::metatileCount: return ProjectError::tooLarge(limit, limits.metatileCount);
    case Limit::metatileEntries: return ProjectError::tooLarge(limit, limits.metatileEntries);
    case Limit::propertyChoices: return ProjectError::tooLarge(limit, limits.propertyChoices);
    case Limit::text: return ProjectError::tooLarge(limit, limits.text);
    case Limit::number: return ProjectError::tooLarge(limit, limits.number);
    case Limit::textTotal: return ProjectError::tooLarge(limit, limits.textTotal);
    case Limit::nesting: return ProjectError::tooLarge(limit, uint64_t(json::maxNesting));
    case Limit::none: break;
    }
    return ProjectError::unreadable();
}

projectJson::Bounds manifestBounds(const ProjectFileLimits& limits)
{
    return { .budget = limits.manifest,
        .parts = limits.partCount,
        .maps = limits.mapCount,
        .properties = limits.propertyCount,
        .values = limits.propertyValues,
        .metatiles = limits.metatileCount,
        .entries = limits.metatileEntries,
        .choices = limits.propertyChoices,
        .text = limits.text,
        .number = limits.number,
        .textTotal = limits.textTotal };
}

std::optional<ProjectError> refusal(projectJson::Verdict verdict, ProjectError::Limit budget,
    const ProjectFileLimits& limits, const ProjectError& malformed)
{
    using Limit = ProjectError::Limit;
    using Verdict = projectJson::Verdict;
    switch (verdict) {
    case Verdict::fits: return std::nullopt;
    case Verdict::notJson: return malformed;
    case Verdict::newerFormat: return malformed; // the reader says which format
    case Verdict::tooLongText: return passed(Limit::text, limits);
    case Verdict::tooLongNumber: return passed(Limit::number, limits);
    case Verdict::tooDeep: return passed(Limit::nesting, limits);
    case Verdict::tooMuchText: return passed(Limit::textTotal, limits);
    case Verdict::overBudget: return passed(budget, limits);
    case Verdict::tooManyParts: return passed(Limit::partCount, limits);
    case Verdict::tooManyMaps: return passed(Limit::mapCount, limits);
    case Verdict::tooManyProperties: return passed(Limit::propertyCount, limits);
    case Verdict::tooManyValues: return passed(Limit::propertyValues, limits);
    case Verdict::tooManyMetatiles: return passed(Limit::metatileCount, limits);
    case Verdict::tooManyEntries: return passed(Limit::metatileEntries, limits);
    case Verdict::tooManyChoices: return passed(Limit::propertyChoices, limits);
    case Verdict::outOfMemory:
    case Verdict::memoryShort: return ProjectError::outOfMemory();
    }
    return malformed;
}

PropertyTotals propertyTotals(
    const Project& project, int64_t part, std::span<const TileProperty> properties, std::span<const Metatile> metatiles)
{
    PropertyTotals totals;
    auto add = [&](std::span<const TileProperty> list, std::span<const Metatile> tiles) {
        totals.properties += list.size();
        for (const TileProperty& property : list) {
            totals.values += property.values.size();
            totals.choices += property.choices.size();
        }
        totals.metatiles += tiles.size();
        for (const Metatile& metatile : tiles)
            totals.entries += metatile.entries.size();
    };
    const auto& parts = project.parts();
    for (size_t i = 0; i < parts.size(); ++i) {
        if (int64_t(i) == part)
            add(properties, metatiles);
        else
            add(parts[i].properties, parts[i].metatiles);
    }
    if (part >= int64_t(parts.size()))
        add(properties, metatiles);
    return totals;
}

std::optional<ProjectError> propertiesPassed(const Project& project, const ProjectFileLimits& limits, int64_t part,
    std::span<const TileProperty> properties, std::span<const Metatile> metatiles)
{
    using Limit = ProjectError::Limit;
    const PropertyTotals totals = propertyTotals(project, part, properties, metatiles);
    if (totals.properties > limits.propertyCount)
        return passed(Limit::propertyCount, limits);
    if (totals.values > limits.propertyValues)
        return passed(Limit::propertyValues, limits);
    if (totals.choices > limits.propertyChoices)
        return passed(Limit::propertyChoices, limits);
    if (totals.metatiles > limits.metatileCount)
        return passed(Limit::metatileCount, limits);
    if (totals.entries > limits.metatileEntries)
        return passed(Limit::metatileEntries, limits);
    return std::nullopt;
}

std::optional<ProjectError> propertiesPassed(const Project& project, const ProjectFileLimits& limits)
{
    return propertiesPassed(project, limits, -1, {}, {});
}

namespace {

uint64_t saturatingSum(uint64_t a, uint64_t b)
{
    uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

} // namespace

uint64_t documentsBytes(const Project& project)
{
    uint64_t total = 0;
    for (const ProjectPart& part : project.parts())
        total = saturatingSum(total, PixmoorPNG::documentBytes(part.document));
    return total;
}

uint64_t documentsBytes(const Project& project, int64_t part, const PixelDocument& document)
{
    uint64_t total = PixmoorPNG::documentBytes(document);
    const auto& parts = project.parts();
    for (size_t i = 0; i < parts.size(); ++i)
        if (int64_t(i) != part)
            total = saturatingSum(total, PixmoorPNG::documentBytes(parts[i].document));
    return total;
}

std::optional<ProjectWriteError> documentPassed(
    const Project& project, const ProjectFileLimits& limits, int64_t part, const PixelDocument& document)
{
    if (auto own = PixmoorPNG::passedLimit(document, limits.documents))
        return ProjectWriteError { *own };
    if (documentsBytes(project, part, document) > limits.documents)
        return ProjectWriteError { passed(ProjectError::Limit::documents, limits) };
    return std::nullopt;
}

std::optional<ProjectWriteError> partPassed(
    const Project& project, const ProjectFileLimits& limits, const ProjectPart& part)
{
    const int64_t added = int64_t(project.parts().size());
    if (uint64_t(added) + 1 > limits.partCount)
        return ProjectWriteError { passed(ProjectError::Limit::partCount, limits) };
    if (auto document = documentPassed(project, limits, added, part.document))
        return document;
    if (auto properties = propertiesPassed(project, limits, added, part.properties, part.metatiles))
        return ProjectWriteError { *properties };
    return std::nullopt;
}

std::optional<ProjectError> mapPassed(const Project& project, const ProjectFileLimits& limits)
{
    if (uint64_t(project.maps().size()) + 1 > limits.mapCount)
        return passed(ProjectError::Limit::mapCount, limits);
    return std::nullopt;
}

namespace {

uint64_t longBytes(std::string_view text)
{
    return text.size() > projectJson::shortString ? text.size() : 0;
}

using TextVisit = std::function<void(std::string_view text, bool path)>;

void visitLayerTexts(const MapLayer& layer, const TextVisit& visit)
{
    visit(layer.name, false);
    visit(layer.kind.rawValue(), false);
    if (layer.property)
        visit(*layer.property, false);
    if (layer.source)
        visit(*layer.source, false);
    if (layer.items)
        for (const MapItem& item : *layer.items) {
            visit(item.name, false);
            visit(item.type, false);
            for (const auto& [key, value] : item.properties) {
                visit(key, false);
                visit(value, false);
            }
        }
}

// Every string the writer writes of the project with `change` made, but the
// JSON forms' own keys and the strings no longer than the short ones that
// never count (a tile property's kind and the like are visited all the same);
// the entries' paths marked.
void visitTexts(const Project& project, const Naming& change, const TextVisit& visit)
{
    const auto& parts = project.parts();
    const auto& maps = project.maps();
    const bool renamesPart = change.part >= 0 && size_t(change.part) < parts.size();
    const std::string_view renamedFrom = renamesPart ? std::string_view(parts[size_t(change.part)].name) : "";
    const auto partName = [&](const std::string& name) {
        return renamesPart && name == renamedFrom ? change.name : std::string_view(name);
    };
    projectEntries::PathTable paths;
    const auto visitPart = [&](const ProjectPart& part, std::string_view name) {
        visit(name, false);
        visit(paths.path(projectEntries::folder(part.kind()), name, "png"), true);
        for (const TileProperty& property : part.properties) {
            visit(property.name, false);
            visit(property.kind.rawValue(), false);
            for (const std::string& choice : property.choices)
                visit(choice, false);
        }
        for (const Metatile& metatile : part.metatiles)
            visit(metatile.name, false);
    };
    for (size_t i = 0; i < parts.size(); ++i)
        visitPart(parts[i], int64_t(i) == change.part ? change.name : std::string_view(parts[i].name));
    if (change.addedPart)
        visitPart(*change.addedPart, change.addedPart->name);
    const auto visitMap = [&](const ProjectMap& map, std::string_view name) {
        // The manifest's entry, then the map's own text, which names it too.
        visit(name, false);
        visit(paths.path(projectEntries::mapFolder, name, "json"), true);
        visit(name, false);
        if (map.tilePart)
            visit(partName(*map.tilePart), false);
        if (map.spritePart)
            visit(partName(*map.spritePart), false);
        if (map.target)
            visit(map.target->rawValue(), false);
        for (const MapLayer& layer : map.layers)
            visitLayerTexts(layer, visit);
    };
    for (size_t i = 0; i < maps.size(); ++i)
        visitMap(maps[i], int64_t(i) == change.map ? change.name : std::string_view(maps[i].name));
    if (change.addedMap)
        visitMap(*change.addedMap, change.addedMap->name);
}

} // namespace

uint64_t spelledLength(std::string_view text)
{
    uint64_t length = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t')
            length += 2;
        else if (byte < 0x20)
            length += 6;
        else
            ++length;
    }
    return length;
}

uint64_t textBytes(const Project& project, const Naming& change)
{
    uint64_t total = 0;
    visitTexts(project, change, [&](std::string_view text, bool) { total = saturatingSum(total, longBytes(text)); });
    return total;
}

TextLengths longestTexts(const Project& project, const Naming& change)
{
    TextLengths longest;
    visitTexts(project, change, [&](std::string_view text, bool path) {
        longest.spelled = std::max(longest.spelled, spelledLength(text));
        if (path)
            longest.path = std::max(longest.path, uint64_t(text.size()));
    });
    return longest;
}

namespace {

std::optional<ProjectError> textsPassed(const Project& project, const ProjectFileLimits& limits, const Naming& change)
{
    uint64_t total = 0;
    bool tooLong = false, pathTooLong = false;
    visitTexts(project, change, [&](std::string_view text, bool path) {
        total = saturatingSum(total, longBytes(text));
        // No character is spelled in more than six bytes.
        tooLong = tooLong || (text.size() > limits.text / 6 && spelledLength(text) > limits.text);
        pathTooLong = pathTooLong || (path && text.size() > projectJson::longestEntryName);
    });
    if (tooLong)
        return passed(ProjectError::Limit::text, limits);
    // A ZIP entry's name holds no more: such a path would be damage.
    if (pathTooLong)
        return ProjectError::tooLarge(ProjectError::Limit::text, std::min(limits.text, projectJson::longestEntryName));
    if (total > limits.textTotal)
        return passed(ProjectError::Limit::textTotal, limits);
    return std::nullopt;
}

} // namespace

std::optional<ProjectError> textPassed(const Project& project, const ProjectFileLimits& limits, const Naming& change)
{
    auto found = textsPassed(project, limits, change);
    const bool renaming = (change.part >= 0 || change.map >= 0) && !change.addedPart && !change.addedMap;
    if (!found || !renaming)
        return found;
    // A rename is judged by what it makes: its name, the paths that name
    // gives, and what it adds to the texts together. In a project already
    // past a limit (texts the rename leaves as they are), a rename that makes
    // it no worse there, a shorter name among them, is not refused.
    if (spelledLength(change.name) > limits.text)
        return passed(ProjectError::Limit::text, limits);
    const TextLengths before = longestTexts(project), after = longestTexts(project, change);
    if (after.path > projectJson::longestEntryName && after.path > before.path)
        return ProjectError::tooLarge(ProjectError::Limit::text, std::min(limits.text, projectJson::longestEntryName));
    const uint64_t total = textBytes(project, change);
    if (total > limits.textTotal && total > textBytes(project))
        return passed(ProjectError::Limit::textTotal, limits);
    return std::nullopt;
}

std::optional<ProjectError> countPassed(const Project& project, const ProjectFileLimits& limits)
{
    if (project.parts().size() > limits.partCount)
        return passed(ProjectError::Limit::partCount, limits);
    if (project.maps().size() > limits.mapCount)
        return passed(ProjectError::Limit::mapCount, limits);
    if (auto properties = propertiesPassed(project, limits))
        return properties;
    if (documentsBytes(project) > limits.documents)
        return passed(ProjectError::Limit::documents, limits);
    return std::nullopt;
}

} // namespace pixmoor::projectLimits
