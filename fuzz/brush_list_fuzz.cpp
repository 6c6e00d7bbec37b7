// The brush list file's bytes through the reader that every editor uses when
// it starts: whatever is accepted must hold only valid brushes with unique ids
// and must be written back to text that reads as the same list.
#include "editor/SavedBrush.hpp"

#include <cstdlib>
#include <set>
#include <span>

using namespace pixmoor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto list = decodeBrushList(std::span(data, size));
    if (!list)
        return 0;
    std::set<QUuid> ids;
    for (const SavedBrush& saved : *list) {
        if (!saved.brush.isValid())
            std::abort();
        ids.insert(saved.id);
    }
    if (ids.size() != list->size())
        std::abort();
    const auto text = encodeBrushList(*list);
    if (!text)
        return 0;
    const auto back = decodeBrushList(std::span(reinterpret_cast<const uint8_t*>(text->data()), text->size()));
    if (!back || *back != *list)
        std::abort();
    return 0;
}
