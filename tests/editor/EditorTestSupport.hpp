#pragma once

#include "ManualPreviewRunner.hpp"
#include "editor/AntialiasPreference.hpp"
#include "editor/BrushStore.hpp"
#include "editor/Clipboard.hpp"
#include "editor/EditorModel.hpp"
#include "editor/SettingsStore.hpp"
#include "paint/Selection.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pixmoor::testing {

// Settings kept in memory, counting writes.
class MemorySettingsStore final : public SettingsStore {
public:
    std::optional<std::string> text(std::string_view key) const override
    {
        auto found = values.find(std::string(key));
        return found == values.end() ? std::nullopt : std::optional(found->second);
    }
    void setText(std::string_view key, std::string_view value) override
    {
        values[std::string(key)] = std::string(value);
        ++writes;
    }

    std::map<std::string, std::string> values;
    int writes = 0;
};

// The program's surroundings with a shared antialias preference and a clipboard in memory.
struct TestEnvironment {
    std::shared_ptr<MemorySettingsStore> store = std::make_shared<MemorySettingsStore>();
    std::shared_ptr<AntialiasPreference> antialias = std::make_shared<AntialiasPreference>(store);
    std::shared_ptr<MemoryClipboard> clipboard = std::make_shared<MemoryClipboard>();
    // A brush list in memory; none: the store of the model's brush folders.
    std::shared_ptr<BrushStore> brushes = BrushStore::inMemory();
    std::shared_ptr<ManualPreviewRunner> previews = std::make_shared<ManualPreviewRunner>();
    EditorEnvironment environment() const { return EditorEnvironment { antialias, {}, clipboard, brushes, previews }; }
};

// A pointer gesture as the canvas makes it: a press at the first point, moves
// through the rest, the release position once more, then the release (or, with
// `cancelled`, the gesture abandoned). `shift` is held throughout.
inline void drag(EditorModel& model, const std::vector<PixelPoint>& points, bool shift = false, bool cancelled = false)
{
    model.beginGesture(points.front().x, points.front().y, shift);
    for (size_t i = 1; i < points.size(); ++i)
        model.continueGesture(points[i].x, points[i].y, shift);
    model.continueGesture(points.back().x, points.back().y, shift);
    model.endGesture(cancelled);
}

// Puts bytes on the clipboard under the selection's type.
inline void putOnClipboard(const TestEnvironment& environment, std::string_view bytes)
{
    environment.clipboard->setData(
        EditorModel::selectionClipboardType, QByteArray(bytes.data(), qsizetype(bytes.size())));
}

// Puts a selection on the clipboard as Copy does.
inline void putOnClipboard(const TestEnvironment& environment, const PixelSelection& selection)
{
    putOnClipboard(environment, nlohmann::json(selection).dump());
}

// The top-left width × height pixels of a document of the mode whose pixels are all ink (colour 1).
inline PixelSelection inkSelection(TargetMode mode, int64_t width = 8, int64_t height = 8)
{
    PixelDocument source(mode);
    source.frame().pixels.assign(source.frame().pixels.size(), 1);
    return *copyRegion(source, { 0, 0, width, height });
}

// A model of a window (storage on) over in-memory surroundings.
inline std::unique_ptr<EditorModel> makeModel(
    PixelDocument document, const BrushModeSettings& options = {}, const TestEnvironment& environment = {})
{
    return std::make_unique<EditorModel>(
        std::move(document), options, true, std::nullopt, std::nullopt, environment.environment());
}

inline std::unique_ptr<EditorModel> makeModel(TargetMode mode)
{
    return makeModel(PixelDocument(mode));
}

// The document with one pixel of the current frame set.
inline PixelDocument withPixel(PixelDocument document, int64_t x, int64_t y, uint8_t value)
{
    document.frame().pixels.set(size_t(y * document.width() + x), value);
    return document;
}

// Records every changed() signal of a model.
class FieldRecorder {
public:
    explicit FieldRecorder(EditorModel& model)
    {
        QObject::connect(
            &model, &EditorModel::changed, &model, [this](EditorModel::Field field) { fields.push_back(field); });
    }
    size_t count(EditorModel::Field field) const { return size_t(std::ranges::count(fields, field)); }

    std::vector<EditorModel::Field> fields;
};

} // namespace pixmoor::testing
