// Clipboard bytes through the editor's Paste: read, checked, floated, dragged
// and committed into a blank document of every screen mode. Whatever floats
// must be a valid selection of a compatible screen kind lying on the canvas;
// the commit must leave a valid document and at most one undo step; data that
// is refused must leave the document and the undo history untouched.
#include "editor/Clipboard.hpp"
#include "editor/EditorModel.hpp"

#include <cstdlib>
#include <memory>

using namespace pixmoor;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool onCanvas(const PixelRegion& region, const PixelDocument& document)
{
    return region.x >= 0 && region.y >= 0 && region.width > 0 && region.height > 0
        && region.x + region.width <= document.width() && region.y + region.height <= document.height();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > size_t(EditorModel::clipboardLimit) + 16)
        return 0;
    auto clipboard = std::make_shared<MemoryClipboard>();
    clipboard->setData(
        EditorModel::selectionClipboardType, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    EditorEnvironment environment;
    environment.clipboard = clipboard;

    for (TargetMode mode : TargetMode::allCases()) {
        EditorModel model(PixelDocument(mode), BrushModeSettings(), false, std::nullopt, std::nullopt, environment);
        const PixelDocument blank = model.document();
        model.paste();
        check(model.document() == blank);
        const auto& pasted = model.pendingPaste();
        if (!pasted) {
            check(!model.selection() && model.undoStack().empty());
            continue;
        }
        check(pasted->isValid() && pasted->mode.sharesCells(mode));
        check(model.selection() && onCanvas(*model.selection(), model.document()));

        // Drag it by its middle, then commit it.
        const PixelRegion before = *model.selection();
        const PixelPoint grab { before.x + before.width / 2, before.y + before.height / 2 };
        model.beginGesture(grab.x, grab.y, false);
        check(model.pasteDragOrigin().has_value());
        model.continueGesture(grab.x + 13, grab.y + 5, false);
        model.continueGesture(grab.x + 13, grab.y + 5, false);
        model.endGesture(false);
        check(model.selection() && onCanvas(*model.selection(), model.document()));
        const PixelRegion landed = *model.selection();

        model.confirm();
        check(!model.hasFloatingPlacement());
        check(model.document().isValid());
        check(model.undoStack().size() == (model.document() == blank ? 0u : 1u));
        check(model.selection() == landed);
    }
    return 0;
}
