/*
 * Moves the current frame of a nextLayer2 document onto the larger next320 canvas and words the
 * failures. Documents of other modes leave at once; for the rest, the checks run in an order where
 * each one prepares the next, and only then are the rows copied into a new document.
 */
#include "formats/legacy/LegacyUpgrade.hpp"

#include "document/PixelDocument.hpp"

#include <algorithm>

namespace pixmoor {

std::string description(LegacyUpgradeError error)
{
    switch (error) {
    case LegacyUpgradeError::damaged: return "The document's image is damaged.";
    case LegacyUpgradeError::tooLarge: return "The document is larger than 320 × 256 pixels.";
    }
    return {};
}

std::expected<PixelDocument, LegacyUpgradeError> upgradedLegacyNext(const PixelDocument& document)
{
    if (document.mode() != TargetMode::nextLayer2)
        return document;

    const TargetMode target = TargetMode::next320;
    const int64_t oldWidth = document.width(), oldHeight = document.height();
    if (document.currentAsset < 0 || document.currentAsset >= int64_t(document.assets.size()))
        return std::unexpected(LegacyUpgradeError::damaged);
    const Asset& oldAsset = document.asset();
    if (oldAsset.currentFrame < 0 || oldAsset.currentFrame >= int64_t(oldAsset.frames.size()))
        return std::unexpected(LegacyUpgradeError::damaged);
    if (oldWidth < 1 || oldHeight < 1)
        return std::unexpected(LegacyUpgradeError::damaged);
    // With the sides held to 320 and 256, the product below is at most 81,920 and cannot overflow.
    if (oldWidth > target.width() || oldHeight > target.height())
        return std::unexpected(LegacyUpgradeError::tooLarge);
    const SharedBytes& oldPixels = oldAsset.frame().pixels;
    if (int64_t(oldPixels.size()) != oldWidth * oldHeight)
        return std::unexpected(LegacyUpgradeError::damaged);

    PixelDocument upgraded(target);
    upgraded.palette = document.palette;
    uint8_t* pixels = upgraded.frame().pixels.mutableData();
    // The row lengths differ, so one block copy would shear the image: with an old width of 256,
    // row 1 moves from offset 256 to offset 320.
    for (int64_t y = 0; y < oldHeight; ++y)
        std::copy_n(oldPixels.data() + y * oldWidth, oldWidth, pixels + y * target.width());
    return upgraded;
}

} // namespace pixmoor
