// Which direct decoder reads a still picture: PNG and JPEG go to their own
// readers (DirectPNG, DirectJPEG), everything else to Qt.
#include "pictures/DirectDecoders.hpp"

#include "pictures/DirectJPEG.hpp"
#include "pictures/DirectPNG.hpp"

namespace pixmoor::DirectDecoders {

std::optional<SourceImage> decoded(std::span<const uint8_t> bytes)
{
    if (isJPEG(bytes))
        return decodedJPEG(bytes);
    return decodedStillPNG(bytes);
}

} // namespace pixmoor::DirectDecoders
