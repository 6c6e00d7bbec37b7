#pragma once

#include "document/PixelDocument.hpp"
#include "formats/patterns/Pattern.hpp"
#include "formats/png/DocumentRefusal.hpp"
#include "pictures/ImageFitting.hpp"
#include "pictures/SourceImage.hpp"

#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace pixmoor {

// How an imported picture is cut after its colours are reduced.
struct ImportCut {
    enum class Kind : uint8_t {
        tiles, // distinct tiles of width × height, laid out again (tiles4 only)
        sprites, // a sprite sheet of width × height sprites, repeats dropped
        single, // the picture as one image
    };

    Kind kind = Kind::single;
    int64_t width = 0; // tiles and sprites
    int64_t height = 0; // tiles and sprites
    SheetLayout layout; // sprites

    static ImportCut tiles(int64_t width, int64_t height) { return { Kind::tiles, width, height, {} }; }
    static ImportCut sprites(int64_t width, int64_t height, SheetLayout layout)
    {
        return { Kind::sprites, width, height, layout };
    }
    static ImportCut single() { return {}; }

    // Payloads compare only where the case has them.
    friend bool operator==(const ImportCut& a, const ImportCut& b)
    {
        if (a.kind != b.kind)
            return false;
        switch (a.kind) {
        case Kind::tiles: return a.width == b.width && a.height == b.height;
        case Kind::sprites: return a.width == b.width && a.height == b.height && a.layout == b.layout;
        case Kind::single: return true;
        }
        return true;
    }
};

// The options of one picture import, and the whole import as one call.
struct ImageImport {
    CanvasFormat format;
    bool ulaPlus = false; // honoured in spectrum and timexHiColour only
    ImagePlacement placement = ImagePlacement::fit;
    ImageScaling scaling = ImageScaling::nearest;
    ImportCut cut = ImportCut::single();

    explicit ImageImport(const CanvasFormat& format)
        : format(format)
    {
    }

    struct Result {
        PixelDocument document;
        // Hardware patterns the cut needs: 8 × 8 units for tiles, 16 × 16 for
        // sprites; none for a single image.
        std::optional<int64_t> patterns;
    };

    // Why an import made no document.
    struct Refusal {
        // The limit of a document the import would pass, with what it would
        // make; none where the options make no document at all.
        std::optional<CommandRefusal> limit;

        // The sentence naming the limit, the import named by its cut:
        // "Cutting into 16 × 16 sprites would make 65,792 frames; a document
        // holds at most 65,536."; empty without a limit.
        std::string message(const ImportCut& cut) const;

        friend bool operator==(const Refusal&, const Refusal&) = default;
    };

    // Fits the picture to the format, reduces its colours and cuts it.
    // Refused without a limit for an invalid format, a tile cut outside
    // tiles4, a cut size the pattern cutter refuses, or when `stop` was
    // requested. Refused naming the limit where the document would not open
    // again (PixmoorPNG::passedLimit): frames that together pass a
    // document's bytes, or as one image its frame count or sheet side, are
    // refused before any is fitted; a cut document past a limit (its frames,
    // or distinct tiles that laid out at the picture's width need a canvas
    // taller than CanvasFormat::maxSize) once it is cut. The same picture and
    // options always give the same result.
    std::expected<Result, Refusal> result(const SourceImage& image, std::stop_token stop = {}) const;

    friend bool operator==(const ImageImport&, const ImageImport&) = default;
};

// How many patterns the machine holds in a pattern mode, as shown beside the
// import's pattern count; none in other modes.
std::optional<std::string_view> patternCapacity(TargetMode mode);

} // namespace pixmoor
