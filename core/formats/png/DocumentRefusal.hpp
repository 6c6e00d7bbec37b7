#pragma once

// What a command refused at a limit says. The readers' sentences speak of a
// file that holds too much; a command is refused before it changes anything,
// so its alert says what it would make and what the limit is instead:
// "Adding a frame would make 65,537 frames; a document holds at most 65,536."

#include "document/PixelDocument.hpp"
#include "formats/png/PixmoorPNG.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pixmoor {

struct CommandRefusal {
    // What the command would make too much of.
    enum class Amount : uint8_t {
        // Of one document: its frames in all, its assets, the bytes its frames
        // count (PixmoorPNG::documentBytes), the side of its sheet in pixels,
        // the height of its canvas in pixels (CanvasFormat::maxSize).
        frames,
        assets,
        documentBytes,
        sheetSide,
        canvasHeight,
        // Of a project: its parts, maps, tile properties of all parts, their
        // values and choices, metatiles of all parts, their tiles, and the
        // bytes of all its documents together.
        parts,
        maps,
        tileProperties,
        propertyValues,
        propertyChoices,
        metatiles,
        metatileEntries,
        projectBytes,
        // Of a project's maps: their layers, items and items' properties.
        layers,
        items,
        itemProperties,
        // Of a project's texts: the longest name or text as written, the
        // texts together in bytes (the paths of the project's files
        // included, each of which holds its part's or map's name).
        textLength,
        textBytes,
    };

    Amount amount = Amount::frames;
    // What the command would make, and the most there may be.
    uint64_t made = 0;
    uint64_t most = 0;

    friend bool operator==(const CommandRefusal&, const CommandRefusal&) = default;
};

// The sentence of the refusal, `doing` naming the command as a sentence
// starts with it: "Adding a frame", "Cutting into 16 × 16 sprites".
std::string refusalText(std::string_view doing, const CommandRefusal& refusal);
// The limit of a document file the document a command would make passes
// (PixmoorPNG::passedLimit), with what the document would hold of it.
std::optional<CommandRefusal> documentRefusal(
    const PixelDocument& made, uint64_t documentLimit = PixmoorPNG::defaultDocumentLimit);

} // namespace pixmoor
