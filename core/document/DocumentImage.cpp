/*
 * Turns the current frame of a document into an indexed picture. The document is checked first,
 * from canvas size through asset and frame indices to buffer sizes, and a failed check gives no
 * picture. Then the colour table is built, and the index bytes are either taken over as they are
 * or copied into padded rows.
 */
#include "document/DocumentImage.hpp"

#include "document/PixelDocument.hpp"

#include <algorithm>
#include <cstring>

namespace pixmoor {

std::optional<DocumentImage> image(const PixelDocument& document)
{
    const int64_t width = document.width(), height = document.height();
    if (width < CanvasFormat::minSize || width > CanvasFormat::maxSize || height < CanvasFormat::minSize
        || height > CanvasFormat::maxSize)
        return std::nullopt;
    // Both stored indices are checked before asset() and frame() are called, since the lookups
    // that follow rely on them.
    if (document.currentAsset < 0 || document.currentAsset >= int64_t(document.assets.size()))
        return std::nullopt;
    const Asset& asset = document.asset();
    if (asset.currentFrame < 0 || asset.currentFrame >= int64_t(asset.frames.size()))
        return std::nullopt;
    const Frame& frame = asset.frame();
    if (int64_t(frame.pixels.size()) != width * height
        || (document.mode().cellData() != TargetMode::CellData::none
            && int64_t(frame.attributes.size()) != document.format.cellCount()))
        return std::nullopt;

    // The cap at 256 keeps every table position within the uint8_t passed to rgb() below.
    const int64_t colours = document.mode().usesAttributes() ? (document.ulaPlus ? 64 : 16)
                                                             : std::min<int64_t>(int64_t(document.palette.size()), 256);
    if (colours == 0)
        return std::nullopt;

    DocumentImage picture;
    picture.width = width;
    picture.height = height;
    // Width 10 gives 12, width 16 stays 16.
    picture.bytesPerLine = (width + 3) / 4 * 4;
    picture.colourTable.reserve(size_t(colours));
    for (int64_t i = 0; i < colours; ++i) {
        const auto [r, g, b] = document.rgb(uint8_t(i));
        picture.colourTable.push_back(0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b));
    }

    SharedBytes indices = document.colourIndices(frame);
    if (picture.bytesPerLine == width) {
        picture.pixels = std::move(indices);
    } else {
        // The buffer starts as zeros and only width bytes are copied per row, which leaves the
        // padding 0. At width 10, row 1 moves from offset 10 to offset 12.
        LargeBytes rows(size_t(picture.bytesPerLine * height), 0);
        for (int64_t y = 0; y < height; ++y)
            std::memcpy(rows.data() + y * picture.bytesPerLine, indices.data() + y * width, size_t(width));
        picture.pixels = SharedBytes(std::move(rows));
    }
    return picture;
}

} // namespace pixmoor
