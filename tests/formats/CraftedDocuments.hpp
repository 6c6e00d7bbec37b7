#pragma once

// Document PNGs whose cost lies in how many things they declare rather than in
// how large those things are: millions of 1 × 1 assets or frames in a few KiB,
// text chunks up to and past what a document's file may hold, a file cut off.
// Each class comes with what every reader (the editor's, the preview's, the
// thumbnailer's) must make of it. Used by the preview's and the thumbnailer's
// tests, which run each file in a process of its own and measure it.

#include "formats/HostileFiles.hpp"
#include "formats/png/PixmoorPNG.hpp"
#include "formats/png/PixmoorPNGChunks.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

namespace crafted {

using hostile::Bytes;

// The inflated palette section and options of a next320 document: what
// follows the asset table (next320 has no mode data).
inline const Bytes& next320Rest()
{
    static const Bytes rest = hostile::next320PaletteAndOptions();
    return rest;
}

// A next320 document of `count` assets of 1 × 1 pixels and one frame each,
// every one named "a" (the reader renames all but the first): 26 bytes of
// asset table an asset, so that a million pack into about 66 KiB.
inline Bytes manyAssets(uint32_t count)
{
    using namespace pixmoor::PixmoorPNG;
    Bytes entry;
    appendUInt32(entry, 1);
    entry.push_back('a');
    for (const uint32_t field : { 1u, 1u, 1u, 1u, 10u })
        appendUInt32(entry, field);
    entry.push_back(1); // loop
    Bytes payload;
    appendUInt32(payload, count);
    payload.reserve(payload.size() + entry.size() * count + next320Rest().size());
    for (uint32_t i = 0; i < count; ++i)
        payload.insert(payload.end(), entry.begin(), entry.end());
    payload.insert(payload.end(), next320Rest().begin(), next320Rest().end());
    return hostile::documentPNG(1, count, 8, 4, 1, deflated(payload).value(), hostile::zeroStream(2 * uint64_t(count)));
}

// A next320 document of one asset of `count` blank frames of 1 × 1.
inline Bytes manyFrames(uint32_t count)
{
    return hostile::blankAnimation(1, count);
}

// A valid next320 document of 320 × 256 with a tEXt chunk of `textBytes`
// bytes (a keyword and zeros) before its image data, where every reader
// passes it, also those that stop after the first frame.
inline Bytes withText(uint64_t textBytes)
{
    using namespace pixmoor::PixmoorPNG;
    const Bytes png = encode(pixmoor::PixelDocument::blank(pixmoor::TargetMode::next320, 320, 256, true), {}).value();
    size_t at = signature.size();
    while (at + 8 <= png.size() && !std::equal(png.begin() + at + 4, png.begin() + at + 8, "IDAT"))
        at += 12 + readUInt32(png.data() + at);
    Bytes text(textBytes, 0);
    const std::string keyword = "Comment";
    std::copy(keyword.begin(), keyword.end(), text.begin());
    Bytes out(png.begin(), png.begin() + at);
    appendChunk("tEXt", text, out);
    out.insert(out.end(), png.begin() + at, png.end());
    return out;
}

// The most bytes a 320 × 256 next320 document's file may hold: what a text
// chunk is measured against.
inline uint64_t textBound()
{
    return pixmoor::PixmoorPNG::pngBound(320, 256, 8, pixmoor::PixmoorPNG::defaultDocumentLimit);
}

// A document of 64 × 64 cut off `into` bytes into its image data chunk (0:
// where the chunk starts), or (-1) half way through its file. Every reader
// reaches the cut, the viewers too.
inline Bytes cutOff(int into)
{
    Bytes png
        = pixmoor::PixmoorPNG::encode(pixmoor::PixelDocument::blank(pixmoor::TargetMode::next320, 64, 64, true), {})
              .value();
    const std::string_view type = "IDAT";
    const auto idat = std::search(png.begin(), png.end(), type.begin(), type.end()) - png.begin() - 4;
    png.resize(into < 0 ? png.size() / 2 : size_t(idat + into));
    return png;
}

struct Case {
    std::string name;
    // Made when the test runs (some are tens of MiB).
    Bytes (*make)();
    // The sentence every reader refuses the file with; none where it opens.
    std::optional<std::string> refusal;
};

inline std::string refusalOf(const pixmoor::PixmoorPNG::DecodingError& error)
{
    return error.description();
}

// Every class, with the readers' verdict.
inline std::vector<Case> cases()
{
    using pixmoor::PixmoorPNG::DecodingError;
    return {
        { "MillionAssets", [] { return manyAssets(1000000); }, refusalOf(DecodingError::tooManyAssets()) },
        { "AssetsPastTheLimit", [] { return manyAssets(uint32_t(pixmoor::PixmoorPNG::maxAssets) + 1); },
            refusalOf(DecodingError::tooManyAssets()) },
        { "AssetsAtTheLimit", [] { return manyAssets(uint32_t(pixmoor::PixmoorPNG::maxAssets)); }, std::nullopt },
        { "FourMillionFrames", [] { return manyFrames(4000000); }, refusalOf(DecodingError::tooManyFrames()) },
        { "FramesPastTheLimit", [] { return manyFrames(uint32_t(pixmoor::PixmoorPNG::maxFrames) + 1); },
            refusalOf(DecodingError::tooManyFrames()) },
        { "FramesAtTheLimit", [] { return manyFrames(uint32_t(pixmoor::PixmoorPNG::maxFrames)); }, std::nullopt },
        { "TextWithinTheBound", [] { return withText(32 * hostile::MiB); }, std::nullopt },
        { "TextPastTheBound", [] { return withText(33 * hostile::MiB); },
            refusalOf(DecodingError::tooMuchOtherData("tEXt", textBound())) },
        // Cut inside a chunk longer than what is left; cut between chunks, and
        // with fewer bytes left than any chunk takes.
        { "CutInsideAChunk", [] { return cutOff(-1); }, "The file's final chunk is damaged." },
        { "CutBetweenChunks", [] { return cutOff(0); }, "The file has no IEND chunk." },
        { "CutInsideAHeader", [] { return cutOff(5); }, "The file has no IEND chunk." },
        { "CutElevenBytesIntoAChunk", [] { return cutOff(11); }, "The file has no IEND chunk." },
    };
}

} // namespace crafted
