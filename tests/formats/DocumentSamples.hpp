/*
 * Builds random test documents and takes PNG files apart and together at the byte level.
 * randomDocument picks sizes in the steps widthStep and heightStep give, fills each frame through
 * randomFrame within the limit of maxPixel, and checks the finished document before returning it.
 * The random helpers keep no state of their own and draw from the caller's generator, so adding or
 * moving one draw shifts what later draws get from the same seed. rawChunks splits a PNG into
 * chunks that findChunk searches and assemble writes back.
 */
#pragma once

// Documents and PNG plumbing shared by the document PNG tests: random valid
// documents in every mode, and an independent chunk walker and inflater (plain
// zlib, none of the code under test).

#include "document/PixelDocument.hpp"
#include "paint/BrushModeSettings.hpp"

#include <zlib.h>

#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace pixmoor {
// Test names and messages show the mode's name rather than its byte.
inline void PrintTo(TargetMode mode, std::ostream* os)
{
    *os << mode.rawValue();
}
} // namespace pixmoor

namespace pixmoor::samples {

// Keeps the order of allCases. A mode added there turns up here without an edit, and gets a step
// of 1 from the two switches below unless it is given a case.
inline std::vector<TargetMode> writableModes()
{
    std::vector<TargetMode> modes;
    for (TargetMode mode : TargetMode::allCases())
        if (mode != TargetMode::nextLayer2)
            modes.push_back(mode);
    return modes;
}

inline int64_t widthStep(TargetMode mode)
{
    switch (mode) {
    case TargetMode::spectrum:
    case TargetMode::timexHiColour:
    case TargetMode::tiles4: return 8;
    case TargetMode::sprites4:
    case TargetMode::sprites8: return 16;
    default: return 1;
    }
}

// timexHiColour has a width step of 8 but falls to the default here, so a width of 16 can go with
// a height of 5.
inline int64_t heightStep(TargetMode mode)
{
    switch (mode) {
    case TargetMode::spectrum:
    case TargetMode::tiles4: return 8;
    case TargetMode::sprites4:
    case TargetMode::sprites8: return 16;
    default: return 1;
    }
}

// The largest value a pixel may take, inclusive, as randomFrame's distribution needs it.
inline uint8_t maxPixel(TargetMode mode)
{
    if (mode.usesAttributes() || mode == TargetMode::timexHiRes)
        return 1;
    if (mode == TargetMode::next640 || mode.storesNibbles())
        return 15;
    return 255;
}

inline Frame randomFrame(TargetMode mode, int64_t width, int64_t height, std::mt19937& rng)
{
    Frame frame = Asset::blankFrame(mode, width, height, true);
    // The standard does not allow uint8_t as the type of this distribution, so values are drawn as
    // int and narrowed when stored.
    std::uniform_int_distribution<int> pixel(0, maxPixel(mode));
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> nibble(0, 15);
    uint8_t* px = frame.pixels.mutableData();
    for (size_t i = 0; i < frame.pixels.size(); ++i)
        px[i] = uint8_t(pixel(rng));
    if (mode.cellData() != TargetMode::CellData::none) {
        uint8_t* cells = frame.attributes.mutableData();
        // Palette offsets stay within 0 to 15, while other kinds of cell take any byte.
        const bool nibbles = mode.cellData() == TargetMode::CellData::paletteOffset;
        for (size_t i = 0; i < frame.attributes.size(); ++i)
            cells[i] = uint8_t(nibbles ? nibble(rng) : byte(rng));
    }
    return frame;
}

inline NextColour randomColour(std::mt19937& rng)
{
    std::uniform_int_distribution<int> level(0, 7);
    return NextColour(level(rng), level(rng), level(rng));
}

// A valid document of the mode with 1 to `maxAssets` small assets of 1 to 4
// frames, random pixels, cells, timing, palette and mode state.
inline PixelDocument randomDocument(TargetMode mode, std::mt19937& rng, int maxAssets = 3)
{
    // Draws 0 to 99, so chance(40) is true for 0 to 39, that is 40 times in 100.
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };
    // Both ends are included, which is why index draws below end at the size less 1.
    auto between = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };

    const int64_t ws = widthStep(mode), hs = heightStep(mode);
    const int64_t assetCount = between(1, maxAssets);
    std::vector<Asset> assets;
    for (int64_t a = 0; a < assetCount; ++a) {
        Asset asset;
        // Mostly the default name for a lone asset, so formats 2 and 3 come up.
        asset.name = (assetCount == 1 && chance(60)) ? "Asset 1" : "Ässet " + std::to_string(a) + " ★";
        // A step of 8 gives 8, 16 or 24, and a step of 1 gives 1 to 13, so widths that are no
        // multiple of 8 come up too.
        asset.width = ws * between(1, ws == 1 ? 13 : 3);
        asset.height = hs * between(1, hs == 1 ? 11 : 3);
        const int64_t frames = between(1, 4);
        for (int64_t f = 0; f < frames; ++f)
            asset.frames.push_back(randomFrame(mode, asset.width, asset.height, rng));
        asset.currentFrame = between(0, frames - 1);
        // Neither number is ever 0, and the upper end is the largest unsigned 32-bit value, which
        // needs the 64-bit draw.
        asset.frameDelay = { between(1, 4294967295), between(1, 4294967295) };
        asset.loopMode = static_cast<LoopMode>(between(0, 2));
        assets.push_back(std::move(asset));
    }

    // Must run before the move below empties the list, since it reads the size of the first asset.
    PixelDocument document = PixelDocument::blank(mode, assets[0].width, assets[0].height, chance(50));
    document.assets = std::move(assets);
    document.currentAsset = between(0, assetCount - 1);
    // Read only after the assets and the current index are in place, so that the format matches
    // the new list and not the blank document's asset.
    document.format.width = document.asset().width;
    document.format.height = document.asset().height;

    if (mode.hasEditablePalette()) {
        for (auto& colour : document.palette)
            colour = randomColour(rng);
        for (int i = 0; i < 4; ++i)
            if (chance(40))
                document.priorityEntries.insert(uint8_t(between(0, int64_t(document.palette.size()) - 1)));
        if (chance(50))
            document.setTransparentIndex(uint8_t(between(0, int64_t(document.palette.size()) - 1)));
    }
    if (mode.usesAttributes() && chance(50)) {
        std::vector<NextColour> colours;
        for (int i = 0; i < 64; ++i)
            colours.push_back(PixelDocument::ulaPlusColour(randomColour(rng)));
        document.ulaPlus = colours;
    }
    if (mode == TargetMode::timexHiRes) {
        document.hiResInk = uint8_t(between(0, 7));
        // The palette follows from the ink, so the two change together.
        document.palette = PixelDocument::hiResColours(document.hiResInk);
    }
    if (mode == TargetMode::loRes16)
        document.loResOffset = uint8_t(between(0, 15));
    if (mode == TargetMode::sprites8)
        document.transparentValue = uint8_t(between(0, 255));
    if (mode == TargetMode::sprites4 || mode == TargetMode::tiles4)
        document.transparentValue = uint8_t(between(0, 15));
    // Stops a bad sample here, so that a later test failure is not blamed on the code under test.
    if (!document.isValid())
        throw std::logic_error("sample document is not valid");
    return document;
}

inline BrushModeSettings randomOptions(std::mt19937& rng)
{
    auto between = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
    BrushModeSettings options;
    const auto modes = BrushPaintMode::allCases();
    options.mode = modes[size_t(between(0, int64_t(modes.size()) - 1))];
    for (auto& ramp : options.ramps)
        ramp = ColourRamp(uint8_t(between(0, 1)), uint8_t(between(0, 1)), between(0, 1) == 1);
    options.reverse = between(0, 1) == 1;
    // The first draw decides whether the option is set at all and the second its value: left alone
    // half the time, true a quarter, false a quarter.
    if (between(0, 1))
        options.showFrames = between(0, 1) == 1;
    if (between(0, 1))
        options.showAssets = between(0, 1) == 1;
    return options;
}

// The type must be exactly four characters, since assemble runs its CRC over four bytes of it. The
// body leaves out length and CRC.
struct RawChunk {
    std::string type;
    std::vector<uint8_t> body;
};

// Reads four bytes, which the caller must have checked are there. The casts come before the shifts
// because a promoted int would overflow for a top byte of 128 or more.
inline uint32_t bigEndian(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Every chunk of a PNG up to and including IEND; throws on a bad CRC or length.
inline std::vector<RawChunk> rawChunks(const std::vector<uint8_t>& png)
{
    std::vector<RawChunk> result;
    // Skips the 8-byte signature without comparing it.
    size_t p = 8;
    // The smallest chunk is 12 bytes: length, type and CRC, with no body. A shorter remainder ends
    // the walk without a throw.
    while (p + 12 <= png.size()) {
        const uint32_t length = bigEndian(&png[p]);
        // Checked before the body and the CRC are read, since both are found through this length.
        if (p + 12 + length > png.size())
            throw std::runtime_error("chunk runs past the end");
        RawChunk chunk { std::string(png.begin() + long(p) + 4, png.begin() + long(p) + 8),
            std::vector<uint8_t>(png.begin() + long(p) + 8, png.begin() + long(p) + 8 + length) };
        // The CRC covers type and body but not the length field, so an empty IEND is checked over
        // 4 bytes.
        const uint32_t crc = uint32_t(crc32(0, &png[p + 4], uInt(4 + length)));
        if (crc != bigEndian(&png[p + 8 + length]))
            throw std::runtime_error("bad CRC in " + chunk.type);
        result.push_back(std::move(chunk));
        p += 12 + length;
        // The local chunk has been moved from, so the type is read from the stored one.
        if (result.back().type == "IEND")
            break;
    }
    return result;
}

// Returns the first match as a pointer into the caller's vector, valid only while that vector
// lives unchanged, or null when there is none.
inline const RawChunk* findChunk(const std::vector<RawChunk>& chunks, std::string_view type)
{
    for (const auto& chunk : chunks)
        if (chunk.type == type)
            return &chunk;
    return nullptr;
}

// Inflates one zlib stream with plain `uncompress`.
inline std::vector<uint8_t> uncompressed(const uint8_t* data, size_t size)
{
    // A first guess: 100 bytes start with room for 4096, then 16384 and so on until the result
    // fits.
    std::vector<uint8_t> out(std::max<size_t>(size * 8, 4096));
    while (true) {
        // Set again on each pass, because uncompress takes the room from it and writes the size
        // back into it.
        uLongf length = out.size();
        const int status = uncompress(out.data(), &length, data, uLong(size));
        if (status == Z_OK) {
            out.resize(length);
            return out;
        }
        // Only a full output buffer is worth another try, which starts the stream from its
        // beginning.
        if (status != Z_BUF_ERROR)
            throw std::runtime_error("not a zlib stream");
        out.resize(out.size() * 4);
    }
}

// Rebuilds a PNG from chunks (CRCs recomputed), e.g. after a test edited one.
inline std::vector<uint8_t> assemble(const std::vector<RawChunk>& chunks)
{
    std::vector<uint8_t> png { 137, 80, 78, 71, 13, 10, 26, 10 };
    auto put = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(uint8_t(v >> shift));
    };
    for (const auto& chunk : chunks) {
        put(uint32_t(chunk.body.size()));
        png.insert(png.end(), chunk.type.begin(), chunk.type.end());
        png.insert(png.end(), chunk.body.begin(), chunk.body.end());
        // The second call carries on from this value, which gives the same CRC as one pass over
        // type and body joined.
        uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(chunk.type.data()), 4));
        if (!chunk.body.empty()) // zlib answers 0 for a null buffer
            crc = uint32_t(crc32(crc, chunk.body.data(), uInt(chunk.body.size())));
        put(crc);
    }
    return png;
}

} // namespace pixmoor::samples
