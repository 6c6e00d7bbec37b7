// The stored New Document choice read from arbitrary settings bytes. Whatever
// it accepts must be usable and store to bytes that read back to the same choice.
#include "app/shell/NewDocumentChoice.hpp"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto choice = pixmoor::NewDocumentChoice::fromStored(std::span<const uint8_t>(data, size));
    if (!choice)
        return 0;
    if (!choice->isUsable())
        std::abort();
    const auto back = pixmoor::NewDocumentChoice::fromStored(choice->stored());
    if (!back || *back != *choice)
        std::abort();
    return 0;
}
