#include "formats/project/ProjectLimits.hpp"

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
    return ProjectError::unreadable();
}

projectJson::Bounds manifestBounds(const ProjectFileLimits& limits)
{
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
    case Verdict::overBudget: return passed(budget, limits);
    case Verdict::tooManyParts: return passed(Limit::partCount, limits);
    case Verdict::tooManyMaps: return passed(Limit::mapCount, limits);
    case Verdict::tooManyProperties: return passed(Limit::propertyCount, limits);
    case Verdict::tooManyValues: return passed(Limit::propertyValues, limits);
    }
    return malformed;
}

PropertyTotals propertyTotals(const Project& project, int64_t part, std::span<const TileProperty> properties)
{
    PropertyTotals totals;
    auto add = [&](std::span<const TileProperty> list) {
        totals.properties += list.size();
        for (const TileProperty& property : list)
            totals.values += property.values.size();
    };
    const auto& parts = project.parts();
    for (size_t i = 0; i < parts.size(); ++i)
        add(int64_t(i) == part ? properties : std::span<const TileProperty>(parts[i].properties));
    if (part >= int64_t(parts.size()))
        add(properties);
    return totals;
}

std::optional<ProjectError> propertiesPassed(
    const Project& project, const ProjectFileLimits& limits, int64_t part, std::span<const TileProperty> properties)
{
    const PropertyTotals totals = propertyTotals(project, part, properties);
    if (totals.properties > limits.propertyCount)
        return passed(ProjectError::Limit::propertyCount, limits);
    if (totals.values > limits.propertyValues)
        return passed(ProjectError::Limit::propertyValues, limits);
    return std::nullopt;
}

std::optional<ProjectError> propertiesPassed(const Project& project, const ProjectFileLimits& limits)
{
    return propertiesPassed(project, limits, -1, {});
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

std::optional<ProjectWriteError> partPassed(const Project& project, const ProjectFileLimits& limits, const ProjectPart& part)
{
    const int64_t added = int64_t(project.parts().size());
    if (uint64_t(added) + 1 > limits.partCount)
        return ProjectWriteError { passed(ProjectError::Limit::partCount, limits) };
    if (auto document = documentPassed(project, limits, added, part.document))
        return document;
    if (auto properties = propertiesPassed(project, limits, added, part.properties))
        return ProjectWriteError { *properties };
    return std::nullopt;
}

std::optional<ProjectError> mapPassed(const Project& project, const ProjectFileLimits& limits)
{
    if (uint64_t(project.maps().size()) + 1 > limits.mapCount)
        return passed(ProjectError::Limit::mapCount, limits);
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
