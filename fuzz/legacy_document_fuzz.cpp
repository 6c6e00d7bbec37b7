// A legacy autosave on arbitrary bytes, taken the way start-up takes it: decode
// the document JSON, upgrade a retired Layer 2 document, keep it only when
// valid. Nothing may read or write out of bounds on the way, a valid Layer 2
// document that fits must upgrade to a valid one, and a valid document must
// survive its own JSON form.
#include "document/DocumentImage.hpp"
#include "document/DocumentSummary.hpp"
#include "document/PixelDocument.hpp"
#include "formats/legacy/DocumentJson.hpp"
#include "formats/legacy/LegacyUpgrade.hpp"

#include <cstdlib>
#include <span>

using namespace pixmoor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    const auto decoded = decodeDocumentJson(std::span<const uint8_t>(data, size));
    if (!decoded)
        return 0;
    const bool fitsUpgrade = decoded->mode() == TargetMode::nextLayer2 && decoded->isValid() && decoded->width() <= 320
        && decoded->height() <= 256;
    const auto upgraded = upgradedLegacyNext(*decoded);
    if (!upgraded) {
        if (fitsUpgrade || decoded->mode() != TargetMode::nextLayer2)
            std::abort();
        return 0;
    }
    if (fitsUpgrade && !upgraded->isValid())
        std::abort();
    if (!upgraded->isValid())
        return 0;

    // What start-up keeps is shown in thumbnails and previews.
    if (!image(*upgraded) || details(*upgraded).size() != upgraded->assets.size() + 3)
        std::abort();

    // Writing the kept document and reading it back is stable from the first write on.
    const nlohmann::json written = *upgraded;
    const auto reread = decodeDocumentJson(written);
    if (!reread || !reread->isValid() || nlohmann::json(*reread) != written)
        std::abort();
    return 0;
}
