#pragma once

// The refusals of a project's commands at its limits, with what the command
// would make (CommandRefusal, DocumentRefusal.hpp).

#include "formats/png/DocumentRefusal.hpp"
#include "formats/project/Project.hpp"
#include "formats/project/ProjectLimits.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pixmoor {

// refusalText(), or the error's own sentence (description()) where `refusal` is
// none: a limit no count of the command names.
std::string refusalText(
    std::string_view doing, const std::optional<CommandRefusal>& refusal, const ProjectWriteError& passed);

// The refusals of the project's checks (projectLimits), with what the
// command would make: `passed` is what the check returned for the same
// arguments. None for a limit no command's check returns.
//
// The document of part `part` (one past the last part for a part added) made
// as `document` (projectLimits::documentPassed).
std::optional<CommandRefusal> documentRefusal(
    const ProjectWriteError& passed, const Project& project, int64_t part, const PixelDocument& document);
// `part` added (projectLimits::partPassed, projectLimits::textPassed).
std::optional<CommandRefusal> partRefusal(
    const ProjectWriteError& passed, const Project& project, const ProjectPart& part);
// `map` added (projectLimits::mapPassed, projectLimits::textPassed).
std::optional<CommandRefusal> mapRefusal(const ProjectError& passed, const Project& project, const ProjectMap& map);
// The tile data of part `part` made `properties` and `metatiles`
// (projectLimits::propertiesPassed).
std::optional<CommandRefusal> propertiesRefusal(const ProjectError& passed, const Project& project, int64_t part,
    std::span<const TileProperty> properties, std::span<const Metatile> metatiles);

// The map at `map` made as `made`, one past the last map for a map added
// (projectLimits::mapContentsPassed).
std::optional<CommandRefusal> mapContentsRefusal(
    const ProjectError& passed, const Project& project, int64_t map, const ProjectMap& made);
// The same for the project's maps counted as `totals` (projectLimits::mapTotals).
std::optional<CommandRefusal> mapContentsRefusal(const ProjectError& passed, const MapTotals& totals);

// A part or map renamed or added as `change` says (projectLimits::textPassed).
std::optional<CommandRefusal> textRefusal(
    const ProjectError& passed, const Project& project, const projectLimits::Naming& change);

} // namespace pixmoor
