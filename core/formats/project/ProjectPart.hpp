#pragma once

#include "document/PixelDocument.hpp"
#include "formats/project/PartKind.hpp"
#include "maps/Metatile.hpp"
#include "maps/TileProperty.hpp"
#include "paint/BrushModeSettings.hpp"

#include <string>
#include <vector>

namespace pixmoor {

// One part of a project: a named document with the painting options that were
// in use for it and, for tile and sprite sets, the per-tile properties and
// metatiles drawn up for it. A plain value; the memberwise form checks nothing
// (the project keeps names unique).
struct ProjectPart {
    std::string name;
    PixelDocument document;
    BrushModeSettings options;
    std::vector<TileProperty> properties;
    std::vector<Metatile> metatiles;

    // Follows the document: changing the document's mode changes the kind.
    PartKind kind() const { return PartKind::fromMode(document.format.mode); }

    // Every field compared; names under canonical equivalence.
    friend bool operator==(const ProjectPart& a, const ProjectPart& b);
};

} // namespace pixmoor
