/*
 * Turns the error that stopped a change into a refusal pairing the total the change would have
 * made with the amount the error carries. The error does not hold that total, so it is worked out
 * again here from the project and the change. partRefusal() and mapRefusal() choose by the limit
 * passed and hand most cases on to the narrower functions. Where no total fits the error the
 * result is none, and refusalText() then falls back on the error's own description.
 */
#include "formats/project/CommandRefusal.hpp"

#include "formats/files/DocumentFile.hpp"
#include "formats/project/ProjectLimits.hpp"

#include <algorithm>

namespace pixmoor {

// `doing` appears only in the text of a refusal; without one it goes unused.
std::string refusalText(
    std::string_view doing, const std::optional<CommandRefusal>& refusal, const ProjectWriteError& passed)
{
    return refusal ? refusalText(doing, *refusal) : description(passed);
}

namespace {

// A project's refusal of the count `made` would make.
std::optional<CommandRefusal> projectRefusal(const ProjectError& passed, CommandRefusal::Amount amount, uint64_t made)
{
    // Errors of other kinds get no refusal, whatever total the caller worked out.
    if (passed.kind != ProjectError::Kind::tooLarge)
        return std::nullopt;
    return CommandRefusal { amount, made, passed.amount };
}

} // namespace

// `part` may be one past the last part, which is how partRefusal() asks about a part not yet
// added.
std::optional<CommandRefusal> documentRefusal(
    const ProjectWriteError& passed, const Project& project, int64_t part, const PixelDocument& document)
{
    // An encoder error concerns this document alone, so the project is not consulted.
    if (std::holds_alternative<PixmoorPNG::EncodingError>(passed))
        return documentRefusal(document, std::get<PixmoorPNG::EncodingError>(passed).amount);
    // std::get throws if the variant holds anything else, so a further alternative in
    // ProjectWriteError would need its own branch before this line.
    const ProjectError& error = std::get<ProjectError>(passed);
    if (error.limit != ProjectError::Limit::documents)
        return std::nullopt;
    return projectRefusal(
        error, CommandRefusal::Amount::projectBytes, projectLimits::documentsBytes(project, part, document));
}

// Expects the project as it was before the part went in, since the part is counted on top of it.
std::optional<CommandRefusal> partRefusal(
    const ProjectWriteError& passed, const Project& project, const ProjectPart& part)
{
    // Serves as both the new part's index and the present count: with 3 parts the new one has
    // index 3, and the refused count is 3 + 1 = 4.
    const int64_t added = int64_t(project.parts().size());
    if (const auto* error = std::get_if<ProjectError>(&passed)) {
        switch (error->limit) {
        case ProjectError::Limit::partCount:
            return projectRefusal(*error, CommandRefusal::Amount::parts, uint64_t(added) + 1);
        // These five limits must match the cases in propertiesRefusal(). One missing here would
        // fall through to documentRefusal(), which gives none for it.
        case ProjectError::Limit::propertyCount:
        case ProjectError::Limit::propertyValues:
        case ProjectError::Limit::propertyChoices:
        case ProjectError::Limit::metatileCount:
        case ProjectError::Limit::metatileEntries:
            return propertiesRefusal(*error, project, added, part.properties, part.metatiles);
        case ProjectError::Limit::text:
        case ProjectError::Limit::textTotal: return textRefusal(*error, project, { .addedPart = &part });
        // The documents limit leaves the switch here and is answered below, as is an encoder
        // error, for which get_if gave null.
        default: break;
        }
    }
    return documentRefusal(passed, project, added, part.document);
}

// Like partRefusal(), expects a project that does not hold the map yet. The order of the tests
// matters: text limits go first, then whatever is not the map count goes to mapContentsRefusal(),
// so the last line is left with the map count alone. With 5 maps it reports 6.
std::optional<CommandRefusal> mapRefusal(const ProjectError& passed, const Project& project, const ProjectMap& map)
{
    if (passed.limit == ProjectError::Limit::text || passed.limit == ProjectError::Limit::textTotal)
        return textRefusal(passed, project, { .addedMap = &map });
    if (passed.limit != ProjectError::Limit::mapCount)
        return mapContentsRefusal(passed, project, int64_t(project.maps().size()), map);
    return projectRefusal(passed, CommandRefusal::Amount::maps, uint64_t(project.maps().size()) + 1);
}

// `made` is passed by address beside its index, which mapRefusal() sets one past the last map for
// a new one.
std::optional<CommandRefusal> mapContentsRefusal(
    const ProjectError& passed, const Project& project, int64_t map, const ProjectMap& made)
{
    return mapContentsRefusal(passed, projectLimits::mapTotals(project, map, &made));
}

// Needs no project, so a caller that already has the totals can use it directly.
std::optional<CommandRefusal> mapContentsRefusal(const ProjectError& passed, const MapTotals& totals)
{
    using Amount = CommandRefusal::Amount;
    switch (passed.limit) {
    case ProjectError::Limit::layerCount: return projectRefusal(passed, Amount::layers, totals.layers);
    case ProjectError::Limit::itemCount: return projectRefusal(passed, Amount::items, totals.items);
    case ProjectError::Limit::itemProperties:
        return projectRefusal(passed, Amount::itemProperties, totals.itemProperties);
    default: return std::nullopt;
    }
}

std::optional<CommandRefusal> propertiesRefusal(const ProjectError& passed, const Project& project, int64_t part,
    std::span<const TileProperty> properties, std::span<const Metatile> metatiles)
{
    using Amount = CommandRefusal::Amount;
    // The totals are taken once, before the limit is looked at; each case then has to pair its
    // limit with the matching amount and total, or the refusal would report the wrong number.
    const projectLimits::PropertyTotals totals = projectLimits::propertyTotals(project, part, properties, metatiles);
    switch (passed.limit) {
    case ProjectError::Limit::propertyCount: return projectRefusal(passed, Amount::tileProperties, totals.properties);
    case ProjectError::Limit::propertyValues: return projectRefusal(passed, Amount::propertyValues, totals.values);
    case ProjectError::Limit::propertyChoices: return projectRefusal(passed, Amount::propertyChoices, totals.choices);
    case ProjectError::Limit::metatileCount: return projectRefusal(passed, Amount::metatiles, totals.metatiles);
    case ProjectError::Limit::metatileEntries: return projectRefusal(passed, Amount::metatileEntries, totals.entries);
    default: break;
    }
    return std::nullopt;
}

// The two text limits measure different things: one takes the text of the whole project with the
// change, the other the longest single text.
std::optional<CommandRefusal> textRefusal(
    const ProjectError& passed, const Project& project, const projectLimits::Naming& change)
{
    switch (passed.limit) {
    case ProjectError::Limit::textTotal:
        return projectRefusal(passed, CommandRefusal::Amount::textBytes, projectLimits::textBytes(project, change));
    case ProjectError::Limit::text:
        return projectRefusal(passed, CommandRefusal::Amount::textLength, projectLimits::longestText(project, change));
    default: break;
    }
    return std::nullopt;
}

} // namespace pixmoor
