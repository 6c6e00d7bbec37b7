/*
 * Turns the configured project limits into the bounds the JSON reader counts against, and turns
 * its verdicts back into errors. A caller takes its bounds from manifestBounds before a read and
 * passes the resulting verdict to refusal. For a Project already in memory, propertiesPassed
 * applies the same property limits without any JSON. Both checks build their limit errors through
 * passed, so an error carries the limit's kind together with its configured value.
 */
#include "formats/ProjectLimits.hpp"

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
    case Limit::text: return ProjectError::tooLarge(limit, limits.text);
    case Limit::none: break;
    }
    // Limit::none ends up here: it has no configured value to quote.
    return ProjectError::unreadable();
}

projectJson::Bounds manifestBounds(const ProjectFileLimits& limits)
{
    // Matched to the fields of Bounds by position, so the order here must follow its declaration.
    return { limits.manifest, limits.partCount, limits.mapCount, limits.propertyCount, limits.propertyValues,
        limits.text };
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
    // The reader counts a single budget and can't tell which limit it came from, so the caller
    // names it.
    case Verdict::overBudget: return passed(budget, limits);
    case Verdict::tooManyParts: return passed(Limit::partCount, limits);
    case Verdict::tooManyMaps: return passed(Limit::mapCount, limits);
    case Verdict::tooManyProperties: return passed(Limit::propertyCount, limits);
    case Verdict::tooManyValues: return passed(Limit::propertyValues, limits);
    }
    return malformed;
}

std::optional<ProjectError> propertiesPassed(const Project& project, const ProjectFileLimits& limits)
{
    // Totals run across all parts, as in the reader: two parts with 3 properties each count as 6.
    uint64_t properties = 0, values = 0;
    for (const ProjectPart& part : project.parts()) {
        properties += part.properties.size();
        for (const TileProperty& property : part.properties)
            values += property.values.size();
    }
    // Reaching a limit exactly still passes. If both totals are over, the property count is the
    // one reported.
    if (properties > limits.propertyCount)
        return passed(ProjectError::Limit::propertyCount, limits);
    if (values > limits.propertyValues)
        return passed(ProjectError::Limit::propertyValues, limits);
    return std::nullopt;
}

} // namespace pixmoor::projectLimits
