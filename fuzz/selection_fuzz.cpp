// A clipboard selection on arbitrary bytes: decode it, check it, and paste it
// into a blank document of every screen mode at a few corners. An invalid
// selection must be refused without touching the document; a valid one must
// paste without faults wherever the mode allows it.
#include "document/Json.hpp"
#include "document/PixelDocument.hpp"
#include "document/PixelRegion.hpp"
#include "paint/PixelSelection.hpp"
#include "paint/Selection.hpp"

#include <cstdlib>
#include <span>

using namespace pixmoor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    const auto selection = decodeJson<PixelSelection>(std::span<const uint8_t>(data, size));
    if (!selection)
        return 0;
    const bool valid = selection->isValid();
    for (TargetMode mode : TargetMode::allCases()) {
        const PixelDocument blank(mode);
        for (PixelPoint at :
            { PixelPoint { 0, 0 }, PixelPoint { 8, 8 }, PixelPoint { blank.width() - 8, blank.height() - 1 } }) {
            PixelDocument document = blank;
            const bool pasted = paste(document, *selection, at);
            if (!valid && (pasted || document != blank))
                std::abort();
            if (pasted && !document.isValid())
                std::abort();
            if (pasted && selection->mode == mode) {
                auto region
                    = selectionRegion(document, at, { at.x + selection->width - 1, at.y + selection->height - 1 });
                if (!copyRegion(document, region))
                    std::abort();
            }
        }
    }
    return 0;
}
