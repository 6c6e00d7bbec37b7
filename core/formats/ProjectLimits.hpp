#pragma once

// ProjectFileLimits as the project reader and writer both apply them: the
// error that names a limit, the bounds a JSON entry is read within, and what
// a verdict on one means.

#include "formats/Project.hpp"
#include "formats/ProjectJson.hpp"

#include <optional>

namespace pixmoor::projectLimits {

// tooLarge naming the limit and its value.
ProjectError passed(ProjectError::Limit limit, const ProjectFileLimits& limits);

// What the manifest is read within.
projectJson::Bounds manifestBounds(const ProjectFileLimits& limits);

// None when the JSON entry fits; else the error: tooLarge naming the limit
// passed (`budget` is the one whose budget ran out: manifest or maps), or
// `malformed` for a text that is not what it should be.
std::optional<ProjectError> refusal(projectJson::Verdict verdict, ProjectError::Limit budget,
    const ProjectFileLimits& limits, const ProjectError& malformed);

// The first count limit the project's parts pass (tile properties, their
// values), known without encoding anything.
std::optional<ProjectError> propertiesPassed(const Project& project, const ProjectFileLimits& limits);

} // namespace pixmoor::projectLimits
