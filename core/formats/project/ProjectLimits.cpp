/*
 * Weighs a project, as it stands or with one pending change, against the configured file limits,
 * answering with nothing when it fits and otherwise with the error for the first limit passed.
 * Tile data and texts are gathered by recursive walks over the tables in manifestShape, map
 * contents come from totals the Project keeps, and document sizes from PixmoorPNG. A pending
 * change is given beside the project, which is never copied or altered. The reading side applies
 * the same limits through manifestBounds and refusal, and passed builds the tooLarge errors for
 * both sides.
 */
#include "formats/project/ProjectLimits.hpp"

#include "document/Json.hpp"
#include "formats/project/ManifestShape.hpp"
#include "formats/project/ProjectManifest.hpp"

#include <array>
#include <functional>
#include <utility>

namespace pixmoor::projectLimits {

// Looks up the configured value, so callers name only the limit. Nesting is the exception: its
// depth is a constant of the JSON code, not a field of the limits. Limit::none has no value to
// report and ends in the general error.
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
    case Limit::layerCount: return ProjectError::tooLarge(limit, limits.layerCount);
    case Limit::itemCount: return ProjectError::tooLarge(limit, limits.itemCount);
    case Limit::itemProperties: return ProjectError::tooLarge(limit, limits.itemProperties);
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
    // The layer, item and item property bounds keep their defaults here, as readMap sets those for
    // maps. The format bound is left out too: projectManifest::read adds it to the returned value.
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
    case Verdict::tooManyLayers: return passed(Limit::layerCount, limits);
    case Verdict::tooManyItems: return passed(Limit::itemCount, limits);
    case Verdict::tooManyItemProperties: return passed(Limit::itemProperties, limits);
    // Both memory verdicts give the plain error here. readMap handles memoryShort before it calls
    // this, since it has the map's name and the needed and available amounts at hand.
    case Verdict::outOfMemory:
    case Verdict::memoryShort: return ProjectError::outOfMemory();
    }
    return malformed;
}

namespace {

namespace shape = manifestShape;

// What the counted lists under `node` hold of `owner`, added by limit.
using Counts = std::array<uint64_t, shape::limitCount>;
// Each counted list directly under node adds its size, then its elements are walked in turn with
// the element's row as the new node. The owner is untyped, so it must point to the very type the
// rows under node expect; nothing here can check it.
void addCounts(shape::Index node, const void* owner, Counts& counts)
{
    const shape::Children rows = shape::children[node];
    for (shape::Index i = rows.first; i < rows.first + rows.count; ++i) {
        const shape::Node& row = shape::nodes[i];
        if (row.counted != shape::Limit::none && row.count)
            counts[size_t(row.counted)] += row.count(owner);
        if (row.elements && shape::filters(shape::element(i)))
            row.elements(owner, [&](const void* element) { addCounts(shape::element(i), element, counts); });
    }
}

// What a part's lists hold, the part given as its lists.
template <class Element> void addList(shape::Index list, std::span<const Element> elements, Counts& counts)
{
    // The list's own size is added here because addCounts counts what lies under a node, not the
    // node itself. With 3 properties of 4 values each, this line adds 3 and the calls below add 12
    // to the value count. The list's limit is used as an index untested, so the list must have
    // one.
    counts[size_t(shape::nodes[list].counted)] += elements.size();
    for (const Element& element : elements)
        addCounts(shape::element(list), &element, counts);
}

} // namespace

// With 3 parts in the project, part 1 counts parts 0 and 2 as held and takes the two spans for the
// middle one; part 3 counts all three and adds the spans; part -1 counts the project alone and
// ignores the spans.
PropertyTotals propertyTotals(
    const Project& project, int64_t part, std::span<const TileProperty> properties, std::span<const Metatile> metatiles)
{
    Counts counts {};
    const auto given = [&] {
        addList(shape::properties, properties, counts);
        addList(shape::metatiles, metatiles, counts);
    };
    const auto& parts = project.parts();
    for (size_t i = 0; i < parts.size(); ++i) {
        if (int64_t(i) == part)
            given();
        else
            addCounts(shape::part, &parts[i], counts);
    }
    if (part >= int64_t(parts.size()))
        given();
    using Limit = ProjectError::Limit;
    return { .properties = counts[size_t(Limit::propertyCount)],
        .values = counts[size_t(Limit::propertyValues)],
        .choices = counts[size_t(Limit::propertyChoices)],
        .metatiles = counts[size_t(Limit::metatileCount)],
        .entries = counts[size_t(Limit::metatileEntries)] };
}

// A total equal to its limit still fits. All five are counted before the first comparison, so the
// order of the comparisons alone settles which limit is named when several are passed.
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

// A sum that would wrap sticks at UINT64_MAX: UINT64_MAX - 1 plus 5 would otherwise come out as 3
// and slip under a limit.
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

// The given document is counted first and the held one at the same index left out, so replacing
// and adding need no separate branches. An index outside the project leaves none out and so adds,
// a negative one included, unlike in propertyTotals.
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
    // One past the last part is the index by which the checks below know an addition.
    const int64_t added = int64_t(project.parts().size());
    if (uint64_t(added) + 1 > limits.partCount)
        return ProjectWriteError { passed(ProjectError::Limit::partCount, limits) };
    if (auto document = documentPassed(project, limits, added, part.document))
        return document;
    if (auto properties = propertiesPassed(project, limits, added, part.properties, part.metatiles))
        return ProjectWriteError { *properties };
    return std::nullopt;
}

// Judges the count alone; the new map's layers and items are for mapContentsPassed and its texts
// for textPassed.
std::optional<ProjectError> mapPassed(const Project& project, const ProjectFileLimits& limits)
{
    if (uint64_t(project.maps().size()) + 1 > limits.mapCount)
        return passed(ProjectError::Limit::mapCount, limits);
    return std::nullopt;
}

namespace {

// Raw bytes, not the escaped spelling. A text of exactly shortString bytes counts nothing, and one
// a byte longer counts in full, not just by the excess.
uint64_t longBytes(std::string_view text)
{
    return text.size() > projectJson::shortString ? text.size() : 0;
}

using TextVisit = std::function<void(std::string_view text)>;

// Every string the writer writes of the project with `change` made, as the
// table of its shape says which count, but the JSON forms' own keys and the
// strings no longer than the short ones that never count (a tile property's
// kind and the like are visited all the same).
class TextWalk {
public:
    TextWalk(const Project& project, const Naming& change, const TextVisit& visit)
        : m_project(project)
        , m_change(change)
        , m_visit(visit)
        , m_renamesPart(change.part >= 0 && size_t(change.part) < project.parts().size())
        , m_renamedFrom(m_renamesPart ? std::string_view(project.parts()[size_t(change.part)].name) : "")
    {
    }

    // The added part is walked after the maps, which does not change the paths: part paths end in
    // .png and map paths in .json, so neither can take a path from the other. An added map is
    // walked under two nodes because it has both a manifest entry and a text of its own.
    void run()
    {
        object(shape::manifest, &m_project);
        if (m_change.addedPart)
            object(shape::part, m_change.addedPart);
        if (m_change.addedMap) {
            object(shape::mapEntry, m_change.addedMap);
            object(shape::map, m_change.addedMap);
        }
    }

private:
    // The strings of the object `node` stands for, `owner` holding them.
    void object(shape::Index node, const void* owner)
    {
        const shape::Children rows = shape::children[node];
        for (shape::Index i = rows.first; i < rows.first + rows.count; ++i) {
            const shape::Node& row = shape::nodes[i];
            switch (row.text) {
            case shape::Text::none: break;
            case shape::Text::field: row.strings(owner, [&](std::string_view text) { m_visit(text); }); break;
            case shape::Text::name: m_visit(name(node, owner)); break;
            // The path is a temporary string, so a visitor must not keep the view it is given.
            // Each part or map may ask only once per walk: a second call would find the path taken
            // and return a numbered one.
            case shape::Text::path: m_visit(path(node, owner)); break;
            case shape::Text::partName:
                row.strings(owner, [&](std::string_view text) { m_visit(partName(text)); });
                break;
            }
            if (row.elements && shape::filters(shape::element(i)))
                row.elements(owner, [&](const void* element) { this->element(shape::element(i), element); });
        }
    }

    // An element of a list: a map entry names the map's own text too.
    void element(shape::Index node, const void* owner)
    {
        object(node, owner);
        if (node == shape::mapEntry)
            object(shape::map, owner);
    }

    // The name of a part or map, as the change leaves it.
    std::string_view name(shape::Index node, const void* owner) const
    {
        // The owner is recognised by its address: inside the project's array, its distance from
        // the start is the index to compare with the change. An added part or map lies outside the
        // array and keeps its own name. The range is tested before the subtraction because a
        // pointer difference is defined only within one array.
        const auto& parts = m_project.parts();
        const auto& maps = m_project.maps();
        if (node == shape::part) {
            const auto* part = static_cast<const ProjectPart*>(owner);
            const bool changed = !parts.empty() && part >= parts.data() && part < parts.data() + parts.size()
                && part - parts.data() == m_change.part;
            return changed ? m_change.name : std::string_view(part->name);
        }
        const auto* map = static_cast<const ProjectMap*>(owner);
        const bool changed = !maps.empty() && map >= maps.data() && map < maps.data() + maps.size()
            && map - maps.data() == m_change.map;
        return changed ? m_change.name : std::string_view(map->name);
    }

    // A part's or map's entry path, given out as the writer gives it out.
    std::string path(shape::Index node, const void* owner)
    {
        if (node == shape::part)
            return m_paths.path(
                projectEntries::folder(static_cast<const ProjectPart*>(owner)->kind()), name(node, owner), "png");
        return m_paths.path(projectEntries::mapFolder, name(node, owner), "json");
    }

    // A map's part: maps that use a renamed part follow it.
    std::string_view partName(std::string_view name) const
    {
        // Maps refer to a part by name, not by index, so the old name is what finds the references
        // that follow the rename.
        return m_renamesPart && name == m_renamedFrom ? m_change.name : name;
    }

    const Project& m_project;
    const Naming& m_change;
    const TextVisit& m_visit;
    bool m_renamesPart;
    std::string_view m_renamedFrom;
    projectEntries::PathTable m_paths;
};

void visitTexts(const Project& project, const Naming& change, const TextVisit& visit)
{
    // A new walk starts with an empty path table; a second run of the same walk would find its
    // earlier paths taken and number them.
    TextWalk(project, change, visit).run();
}

} // namespace

// Counts the text without its enclosing quotes. For the letter a, a quote, the letter b and a
// newline that is 1 + 2 + 1 + 2 = 6; a byte such as 0x01 has no short escape and takes six. Each
// byte of a multi-byte UTF-8 character counts one.
uint64_t spelledLength(std::string_view text)
{
    uint64_t length = 0;
    for (const char c : text) {
        // char may be signed, and a byte from 0x80 up would then be negative, fall below 0x20 and
        // be counted as six.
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
    visitTexts(project, change, [&](std::string_view text) { total = saturatingSum(total, longBytes(text)); });
    return total;
}

uint64_t longestText(const Project& project, const Naming& change)
{
    uint64_t longest = 0;
    // Short strings take part here too, and the length is the spelled one, while textBytes sums
    // raw sizes.
    visitTexts(project, change, [&](std::string_view text) { longest = std::max(longest, spelledLength(text)); });
    return longest;
}

namespace {

std::optional<ProjectError> textsPassed(const Project& project, const ProjectFileLimits& limits, const Naming& change)
{
    uint64_t total = 0;
    bool tooLong = false;
    // One walk serves both limits. With a text limit of 600, a text of up to 100 bytes cannot be
    // spelled in more than 600, so its escapes are not counted; once tooLong is set, no later text
    // is measured either.
    visitTexts(project, change, [&](std::string_view text) {
        total = saturatingSum(total, longBytes(text));
        // No character is spelled in more than six bytes.
        tooLong = tooLong || (text.size() > limits.text / 6 && spelledLength(text) > limits.text);
    });
    if (tooLong)
        return passed(ProjectError::Limit::text, limits);
    if (total > limits.textTotal)
        return passed(ProjectError::Limit::textTotal, limits);
    return std::nullopt;
}

} // namespace

std::optional<ProjectError> textPassed(const Project& project, const ProjectFileLimits& limits, const Naming& change)
{
    // The full check comes first; only a rename that fails it gets the milder judgement below,
    // while an addition has to fit outright.
    auto found = textsPassed(project, limits, change);
    const bool renaming = (change.part >= 0 || change.map >= 0) && !change.addedPart && !change.addedMap;
    if (!found || !renaming)
        return found;
    // A rename is judged by what it makes: its name, and what it adds to the
    // texts together. In a project already past a limit (texts the rename
    // leaves as they are), a rename that makes it no worse there, a shorter
    // name among them, is not refused.
    if (spelledLength(change.name) > limits.text)
        return passed(ProjectError::Limit::text, limits);
    // With a limit of 1000 and texts of 1200 now, a rename that leads to 1150 passes and one that
    // leads to 1250 is refused, as is one from 900 to 1050. The unchanged project is walked only
    // when the new total is above the limit.
    const uint64_t total = textBytes(project, change);
    if (total > limits.textTotal && total > textBytes(project))
        return passed(ProjectError::Limit::textTotal, limits);
    return std::nullopt;
}

MapTotals mapTotals(const ProjectMap& map)
{
    // What the file's shape counts of a map (its "layers", each layer's
    // "items" and each item's "properties"), counted straight from the map:
    // a project counts each map it is given.
    MapTotals total { .layers = uint64_t(map.layers.size()) };
    // A layer whose items pointer is null still counts as a layer and adds nothing to the other
    // two counts.
    for (const MapLayer& layer : map.layers) {
        if (!layer.items)
            continue;
        total.items += uint64_t(layer.items->size());
        total.itemProperties += layer.items->propertyCount();
    }
    return total;
}

MapTotals mapTotals(const Project& project, int64_t map, const MapTotals& made)
{
    // Takes the held map's counts out and puts the given ones in: with 10 layers in all, 3 of them
    // in this map and 5 in the new one, the result is 12. The project's totals must include this
    // map's, as the unsigned subtraction would wrap otherwise.
    MapTotals total = project.mapTotals();
    if (map >= 0 && std::cmp_less(map, project.maps().size())) {
        const MapTotals& was = project.mapTotals(map);
        total.layers -= was.layers;
        total.items -= was.items;
        total.itemProperties -= was.itemProperties;
    }
    total.layers = saturatingSum(total.layers, made.layers);
    total.items = saturatingSum(total.items, made.items);
    total.itemProperties = saturatingSum(total.itemProperties, made.itemProperties);
    return total;
}

MapTotals mapTotals(const Project& project, int64_t map, const ProjectMap* made)
{
    // A negative index must not reach the overload above, which would take it for an addition.
    if (!made || map < 0)
        return project.mapTotals();
    return mapTotals(project, map, mapTotals(*made));
}

std::optional<ProjectError> mapContentsPassed(const MapTotals& total, const ProjectFileLimits& limits)
{
    using Limit = ProjectError::Limit;
    if (total.layers > limits.layerCount)
        return passed(Limit::layerCount, limits);
    if (total.items > limits.itemCount)
        return passed(Limit::itemCount, limits);
    if (total.itemProperties > limits.itemProperties)
        return passed(Limit::itemProperties, limits);
    return std::nullopt;
}

std::optional<ProjectError> mapContentsPassed(
    const Project& project, const ProjectFileLimits& limits, int64_t map, const ProjectMap* made)
{
    return mapContentsPassed(mapTotals(project, map, made), limits);
}

std::optional<ProjectError> countPassed(const Project& project, const ProjectFileLimits& limits)
{
    // The two sizes are compared before the checks that go through the parts. Texts are not judged
    // here: textPassed is a separate check.
    if (project.parts().size() > limits.partCount)
        return passed(ProjectError::Limit::partCount, limits);
    if (project.maps().size() > limits.mapCount)
        return passed(ProjectError::Limit::mapCount, limits);
    if (auto properties = propertiesPassed(project, limits))
        return properties;
    if (auto contents = mapContentsPassed(project, limits))
        return contents;
    if (documentsBytes(project) > limits.documents)
        return passed(ProjectError::Limit::documents, limits);
    return std::nullopt;
}

} // namespace pixmoor::projectLimits
