/*
 * Keeps a project's parts and maps consistent while they are edited: the operations check
 * positions and names first and write only when the change is allowed. Uniqueness goes by
 * projectNames::caselessKey, while a map refers to a part by its name, compared with
 * projectNames::same, and not by position. A new part name therefore has to be carried into the
 * maps, and a swap of parts does not. m_eachMapTotals runs parallel to m_maps and m_mapTotals is
 * its sum, so adding, replacing or removing a map has to update all three.
 */
#include "formats/project/Project.hpp"

#include "formats/project/ProjectLimits.hpp"
#include "formats/project/ProjectNames.hpp"

#include <stdexcept>
#include <unordered_set>
#include <utility>

namespace pixmoor {

// Names are compared with projectNames::same, the test that also ties maps to parts. The defaulted
// == of Project compares its parts through this.
bool operator==(const ProjectPart& a, const ProjectPart& b)
{
    return projectNames::same(a.name, b.name) && a.document == b.document && a.options == b.options
        && a.properties == b.properties && a.metatiles == b.metatiles;
}

namespace {

// Adds (sign 1) or takes away (sign −1) a map's totals from a project's.
// The totals count what the maps hold, far below 2^64.
void addTotals(MapTotals& total, const MapTotals& map, int sign)
{
    // The counts are unsigned, so taking away is right only for totals that were added before.
    const auto add = [sign](uint64_t& to, uint64_t count) { to = sign > 0 ? to + count : to - count; };
    add(total.layers, map.layers);
    add(total.items, map.items);
    add(total.itemProperties, map.itemProperties);
}

// `name` fetches the name from an item, so parts and maps share the check. It makes one pass over
// a set of caseless keys, and the first key already there ends it.
template <class T, class Name> bool hasDuplicateName(const std::vector<T>& items, Name name)
{
    std::unordered_set<std::string> keys;
    keys.reserve(items.size());
    for (const T& item : items)
        if (!keys.insert(projectNames::caselessKey(name(item))).second)
            return true;
    return false;
}

// The trimmed new name for the entry at `index`, checked against the other names.
template <class T>
std::expected<std::string, ProjectError> checkedNewName(
    const std::vector<T>& items, size_t index, std::string_view newName)
{
    // Trimming comes first, so a name of blanks alone counts as empty. The caller gets the trimmed
    // text with its letter case, not the key.
    std::string name = projectNames::trimmed(newName);
    if (name.empty())
        return std::unexpected(ProjectError::emptyName());
    const std::string key = projectNames::caselessKey(name);
    for (size_t i = 0; i < items.size(); ++i)
        if (i != index && projectNames::caselessKey(items[i].name) == key)
            return std::unexpected(ProjectError::duplicateName());
    return name;
}

bool refersTo(const std::optional<std::string>& reference, std::string_view name)
{
    return reference && projectNames::same(*reference, name);
}

} // namespace

Project::Project(ProjectPart part)
{
    m_parts.push_back(std::move(part));
}

std::expected<Project, ProjectError> Project::fromParts(std::vector<ProjectPart> parts, std::vector<ProjectMap> maps)
{
    if (parts.empty())
        return std::unexpected(ProjectError::empty());
    if (hasDuplicateName(parts, [](const ProjectPart& part) -> const std::string& { return part.name; }))
        return std::unexpected(ProjectError::duplicateName());
    if (hasDuplicateName(maps, [](const ProjectMap& map) -> const std::string& { return map.name; }))
        return std::unexpected(ProjectError::duplicateName());
    Project project;
    // The parts go in before the maps are tested, because validate looks references up in m_parts.
    project.m_parts = std::move(parts);
    for (const ProjectMap& map : maps)
        if (auto valid = project.validate(map); !valid)
            return std::unexpected(valid.error());
    project.m_eachMapTotals.reserve(maps.size());
    for (const ProjectMap& map : maps) {
        project.m_eachMapTotals.push_back(projectLimits::mapTotals(map));
        addTotals(project.m_mapTotals, project.m_eachMapTotals.back(), 1);
    }
    project.m_maps = std::move(maps);
    return project;
}

size_t Project::partIndex(int64_t index) const
{
    // std::cmp_greater_equal compares the signed index and the unsigned size by value, with no
    // conversion that changes either.
    if (index < 0 || std::cmp_greater_equal(index, m_parts.size()))
        throw std::out_of_range("project part index out of range");
    return size_t(index);
}

size_t Project::mapIndex(int64_t index) const
{
    if (index < 0 || std::cmp_greater_equal(index, m_maps.size()))
        throw std::out_of_range("project map index out of range");
    return size_t(index);
}

void Project::setDocument(PixelDocument document, int64_t index)
{
    m_parts[partIndex(index)].document = std::move(document);
}

void Project::setOptions(BrushModeSettings options, int64_t index)
{
    m_parts[partIndex(index)].options = std::move(options);
}

void Project::setTileData(std::vector<TileProperty> properties, std::vector<Metatile> metatiles, int64_t index)
{
    // Looked up once, so a bad index throws before either list is replaced.
    ProjectPart& part = m_parts[partIndex(index)];
    part.properties = std::move(properties);
    part.metatiles = std::move(metatiles);
}

std::string Project::unusedName(std::string_view base) const
{
    std::unordered_set<std::string> taken;
    taken.reserve(m_parts.size());
    for (const ProjectPart& part : m_parts)
        taken.insert(projectNames::caselessKey(part.name));
    const std::string baseKey = projectNames::caselessKey(base);
    if (!taken.contains(baseKey))
        return std::string(base);
    // At most parts().size() candidates can be taken, so this ends.
    for (uint64_t number = 2;; ++number) {
        // The suffix has no letters, so it joins the caseless key as it is. With parts "Tiles" and
        // "tiles 2", the base "Tiles" gives "Tiles 3".
        const std::string suffix = std::string(" ").append(std::to_string(number));
        if (!taken.contains(baseKey + suffix))
            return std::string(base) + suffix;
    }
}

std::expected<void, ProjectError> Project::append(ProjectPart part)
{
    const std::string key = projectNames::caselessKey(part.name);
    for (const ProjectPart& existing : m_parts)
        if (projectNames::caselessKey(existing.name) == key)
            return std::unexpected(ProjectError::duplicateName());
    m_parts.push_back(std::move(part));
    return {};
}

std::expected<void, ProjectError> Project::rename(int64_t index, std::string_view newName)
{
    const size_t at = partIndex(index);
    auto name = checkedNewName(m_parts, at, newName);
    if (!name)
        return std::unexpected(name.error());
    // The old name is kept because the maps still hold it. One map may use the part for both
    // references, so each is tested on its own.
    std::string oldName = std::exchange(m_parts[at].name, *name);
    for (ProjectMap& map : m_maps) {
        if (refersTo(map.tilePart, oldName))
            map.tilePart = *name;
        if (refersTo(map.spritePart, oldName))
            map.spritePart = *name;
    }
    return {};
}

std::expected<void, ProjectError> Project::remove(int64_t index)
{
    const size_t at = partIndex(index);
    if (m_parts.size() < 2)
        return std::unexpected(ProjectError::empty());
    if (auto map = mapUsing(index))
        return std::unexpected(ProjectError::partInUse(std::move(*map)));
    // No map names this part by now, and maps know the others by name, so the shift of later
    // positions leaves their references right.
    m_parts.erase(m_parts.begin() + std::ptrdiff_t(at));
    return {};
}

std::optional<std::string> Project::mapUsing(int64_t partIndex) const
{
    // The parameter hides the method of the same name, hence `this->`.
    const std::string& name = m_parts[this->partIndex(partIndex)].name;
    for (const ProjectMap& map : m_maps)
        if (refersTo(map.tilePart, name) || refersTo(map.spritePart, name))
            return map.name;
    return std::nullopt;
}

std::optional<int64_t> Project::movedIndex(int64_t index, int64_t direction) const
{
    const PartKind kind = m_parts[partIndex(index)].kind();
    const int64_t count = int64_t(m_parts.size());
    // The candidate is in range before each step and |step| is at most the
    // array's size, so the sums cannot overflow; a step that large leaves the
    // array at once, as `direction` would.
    const int64_t step = std::clamp<int64_t>(direction, -count, count);
    // With kinds A, B, A, index 0 and direction 1, candidate 1 is passed by and 2 returned. A
    // direction of 0 returns the index itself at once, so the loop still ends.
    for (int64_t candidate = index + step; candidate >= 0 && candidate < count; candidate += step)
        if (m_parts[size_t(candidate)].kind() == kind)
            return candidate;
    return std::nullopt;
}

std::optional<int64_t> Project::move(int64_t index, int64_t direction)
{
    auto target = movedIndex(index, direction);
    // movedIndex has thrown for a bad index by now, so the casts hold.
    if (target)
        std::swap(m_parts[size_t(index)], m_parts[size_t(*target)]);
    return target;
}

// Leaves the uniqueness of the map's name to the callers. A reference that is not set needs no
// part.
std::expected<void, ProjectError> Project::validate(const ProjectMap& map) const
{
    if (!map.isValid())
        return std::unexpected(ProjectError::invalidMap(map.name));
    for (const auto* reference : { &map.tilePart, &map.spritePart }) {
        if (!*reference)
            continue;
        bool found = false;
        for (const ProjectPart& part : m_parts)
            found = found || projectNames::same(part.name, **reference);
        if (!found)
            return std::unexpected(ProjectError::missingPart(**reference));
    }
    return {};
}

std::expected<void, ProjectError> Project::appendMap(ProjectMap map)
{
    const std::string key = projectNames::caselessKey(map.name);
    for (const ProjectMap& existing : m_maps)
        if (projectNames::caselessKey(existing.name) == key)
            return std::unexpected(ProjectError::duplicateName());
    if (auto valid = validate(map); !valid)
        return valid;
    // The totals are counted before the map is moved from, and pushed first. If adding the map
    // then throws, the entry is taken off again so that both vectors keep the same length. The sum
    // changes last, once both have grown.
    m_eachMapTotals.push_back(projectLimits::mapTotals(map));
    try {
        m_maps.push_back(std::move(map));
    } catch (...) {
        m_eachMapTotals.pop_back();
        throw;
    }
    addTotals(m_mapTotals, m_eachMapTotals.back(), 1);
    return {};
}

std::expected<void, ProjectError> Project::setMap(ProjectMap map, int64_t index)
{
    const size_t at = mapIndex(index);
    // Set before validation, so an invalidMap error names the stored map and not the one given.
    map.name = m_maps[at].name;
    if (auto valid = validate(map); !valid)
        return valid;
    const MapTotals counted = projectLimits::mapTotals(map);
    m_maps[at] = std::move(map);
    // The old entry is needed to take its share off the sum, so it is overwritten last. Replacing
    // a map of 3 layers by one of 5 in a project of 10 gives 10 − 3 + 5 = 12.
    addTotals(m_mapTotals, m_eachMapTotals[at], -1);
    addTotals(m_mapTotals, counted, 1);
    m_eachMapTotals[at] = counted;
    return {};
}

std::expected<void, ProjectError> Project::renameMap(int64_t index, std::string_view newName)
{
    const size_t at = mapIndex(index);
    auto name = checkedNewName(m_maps, at, newName);
    if (!name)
        return std::unexpected(name.error());
    m_maps[at].name = std::move(*name);
    return {};
}

void Project::removeMap(int64_t index)
{
    const size_t at = mapIndex(index);
    // The same position is erased from both vectors so that their entries stay paired, and the sum
    // gives up the map's share before its entry goes.
    m_maps.erase(m_maps.begin() + std::ptrdiff_t(at));
    addTotals(m_mapTotals, m_eachMapTotals[at], -1);
    m_eachMapTotals.erase(m_eachMapTotals.begin() + std::ptrdiff_t(at));
}

} // namespace pixmoor
