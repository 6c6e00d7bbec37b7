#pragma once

#include "PostedEvents.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "formats/Project.hpp"

#include <QApplication>

#include <string>
#include <utility>
#include <vector>

namespace pixmoor::support {

// Lets queued updates and layouts land: every posted event is delivered,
// and whatever those post in turn.
inline void settle() { flushPostedEvents(); }

// A blank part of the given mode, with its mode's painting options.
inline ProjectPart part(std::string name, TargetMode mode)
{
    return ProjectPart { std::move(name), PixelDocument(mode), BrushModeSettings(), {}, {} };
}

// The names of the document's parts, in order.
inline std::vector<std::string> partNames(const ArtworkDocument& document)
{
    std::vector<std::string> names;
    for (const ProjectPart& p : document.project().parts())
        names.push_back(p.name);
    return names;
}

} // namespace pixmoor::support
