#pragma once

#include <expected>
#include <string>

namespace pixmoor {

struct PixelDocument;

// Why a retired Layer 2 document could not be upgraded.
enum class LegacyUpgradeError {
    damaged, // its current asset or frame is missing, or the frame does not hold width × height pixels
    tooLarge, // wider than 320 or taller than 256 pixels: it would not fit the new canvas
};

std::string description(LegacyUpgradeError error);

// Turns a document of the retired nextLayer2 mode into a next320 document of
// 320 × 256: one blank asset "Asset 1" whose frame holds the old current frame
// in its top-left corner, the old palette, and none of the old transparent
// index, priority entries, other frames or assets. Documents of other modes
// come back unchanged (and unchecked).
//
// The old document comes from outside (a legacy autosave), so everything the
// row copy reads is checked first; the result must still pass isValid() before
// it is used (a palette of the wrong length is carried over as it is).
std::expected<PixelDocument, LegacyUpgradeError> upgradedLegacyNext(const PixelDocument& document);

} // namespace pixmoor
