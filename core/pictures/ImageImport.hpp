#pragma once

#include "document/PixelDocument.hpp"
#include "formats/patterns/Pattern.hpp"
#include "formats/png/DocumentRefusal.hpp"
#include "pictures/ImageFitting.hpp"
#include "pictures/SourceImage.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>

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

    // The same import fed a frame at a time, as a decoder gives them: each
    // frame is fitted and handed to the colour reduction (FrameReduction) as
    // it arrives, and neither it nor its fitted frame need be kept, so the
    // import holds at most the document and the frames the reduction waits
    // for, at a byte or two a pixel where their colours allow. result()
    // above is this over the picture's frames: the document is the same.
    class Frames {
    public:
        // The import of a picture of width × height and `frames` frames; the
        // refusals result() makes before any frame is fitted.
        static std::expected<Frames, Refusal> start(
            const ImageImport& import, int64_t width, int64_t height, size_t frames);
        ~Frames();
        Frames(Frames&&) noexcept;
        Frames& operator=(Frames&&) noexcept;

        // Adds the next frame, of width × height; false when stopped.
        bool add(const SourceImage::Frame& frame, std::stop_token stop = {});
        // The import of the frames added, as result() gives it.
        std::expected<Result, Refusal> result(std::stop_token stop = {}) &&;

    private:
        Frames();
        struct State;
        std::unique_ptr<State> m_state;
    };

    friend bool operator==(const ImageImport&, const ImageImport&) = default;
};

// Why a picture file made no document: it was not decoded, or the import
// refused it.
using FileImportFailure = std::variant<SourceImage::DecodeFailure, ImageImport::Refusal>;

// A picture file decoded and imported a frame at a time: each frame is fitted
// and reduced as it is decoded and let go, so that the decoded frames are
// never held together (ImageImport::Frames). `options` gives the import for
// the picture's size, before its first frame. The result is the one
// ImageImport::result gives the picture SourceImage::fromData decodes, and
// the failures theirs; a stop is a refusal without a limit.
std::expected<ImageImport::Result, FileImportFailure> importedFromData(std::span<const uint8_t> bytes,
    const std::function<ImageImport(int64_t width, int64_t height)>& options, std::stop_token stop = {});

// How many patterns the machine holds in a pattern mode, as shown beside the
// import's pattern count; none in other modes.
std::optional<std::string_view> patternCapacity(TargetMode mode);

} // namespace pixmoor
