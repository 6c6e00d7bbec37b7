/*
 * Finds out whether a document passes a size limit and words the refusal a user reads.
 * documentRefusal() measures the document and records which amount was passed, how much was made
 * and the most allowed; refusalText() turns such a record into one sentence. The wording also
 * covers project amounts, which documentRefusal() does not itself produce.
 */
#include "formats/png/DocumentRefusal.hpp"

#include <algorithm>

namespace pixmoor {

// The caller's words open the sentence. With "Pasting", the amount frames, 300 made and a most of
// 256, it reads "Pasting would make 300 frames; a document holds at most 256.", the numbers being
// written as countText gives them.
std::string refusalText(std::string_view doing, const CommandRefusal& refusal)
{
    using Amount = CommandRefusal::Amount;
    using PixmoorPNG::countText;
    using PixmoorPNG::sizeText;
    // These two serve the amounts that are plain counts or pixels; the cases that measure bytes
    // format the same fields with sizeText instead.
    const std::string made = countText(refusal.made), most = countText(refusal.most);
    // Each case has to supply a phrase that fits after "would make " and has no full stop, since
    // the return adds both. There is no default, so a new amount needs its own case or the phrase
    // stays empty.
    std::string what;
    switch (refusal.amount) {
    case Amount::frames: what = made + " frames; a document holds at most " + most; break;
    case Amount::assets: what = made + " assets; a document holds at most " + most; break;
    case Amount::documentBytes:
        what = sizeText(refusal.made) + " of frames; a document holds at most " + sizeText(refusal.most) + " of frames";
        break;
    case Amount::sheetSide:
        what = "a sheet of frames " + made + " pixels across; a document's sheet is at most " + most + " pixels across";
        break;
    case Amount::canvasHeight:
        what = "a canvas " + made + " pixels tall; a canvas is at most " + most + " pixels tall";
        break;
    case Amount::parts: what = made + " parts; a project holds at most " + most; break;
    case Amount::maps: what = made + " maps; a project holds at most " + most; break;
    case Amount::tileProperties: what = made + " tile properties; a project holds at most " + most; break;
    case Amount::propertyValues: what = made + " tile property values; a project holds at most " + most; break;
    case Amount::propertyChoices: what = made + " tile property choices; a project holds at most " + most; break;
    case Amount::metatiles: what = made + " metatiles; a project holds at most " + most; break;
    case Amount::metatileEntries: what = made + " tiles in metatiles; a project holds at most " + most; break;
    case Amount::projectBytes:
        what = sizeText(refusal.made) + " of frames in the project's documents; a project holds at most "
            + sizeText(refusal.most) + " of frames";
        break;
    case Amount::layers: what = made + " layers in the project's maps; a project holds at most " + most; break;
    case Amount::items: what = made + " items in the project's maps; a project holds at most " + most; break;
    case Amount::itemProperties:
        what = made + " item properties in the project's maps; a project holds at most " + most;
        break;
    case Amount::textLength:
        what = "a name or text of " + sizeText(refusal.made) + "; a project's names and texts are each at most "
            + sizeText(refusal.most);
        break;
    case Amount::textBytes:
        what = sizeText(refusal.made)
            + " of names and texts, counting the paths of the project's files, each of which holds its part's or "
              "map's name; a project holds at most "
            + sizeText(refusal.most) + " of them together";
        break;
    }
    return std::string(doing) + " would make " + what + ".";
}

// Gives no value when the document passes no limit. Otherwise the most allowed comes from the
// limit reported by passedLimit, and the amount made is measured here from the document.
std::optional<CommandRefusal> documentRefusal(const PixelDocument& made, uint64_t documentLimit)
{
    using Limit = PixmoorPNG::EncodingError::Limit;
    using Amount = CommandRefusal::Amount;
    const auto passed = PixmoorPNG::passedLimit(made, documentLimit);
    if (!passed)
        return std::nullopt;
    // Frames are counted over all assets together, so three assets of 10 frames count as 30.
    uint64_t frames = 0;
    for (const Asset& asset : made.assets)
        frames += uint64_t(asset.frames.size());
    switch (passed->limit) {
    case Limit::frames: return CommandRefusal { Amount::frames, frames, passed->amount };
    case Limit::assets: return CommandRefusal { Amount::assets, uint64_t(made.assets.size()), passed->amount };
    case Limit::documents:
        return CommandRefusal { Amount::documentBytes, PixmoorPNG::documentBytes(made), passed->amount };
    case Limit::sheetSide:
        // The longer side is the one reported: a sheet of 400 × 900 pixels gives 900.
        return CommandRefusal { Amount::sheetSide,
            uint64_t(std::max(PixmoorPNG::sheetWidth(made), PixmoorPNG::sheetHeight(made))), passed->amount };
    // Neither of these has an amount to report here, so they leave the switch and give no refusal.
    case Limit::privateData:
    case Limit::none: break;
    }
    return std::nullopt;
}

} // namespace pixmoor
