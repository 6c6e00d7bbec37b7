#pragma once

#include "editor/AntialiasPreference.hpp"
#include "editor/EditorModel.hpp"
#include "editor/SettingsStore.hpp"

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

// The program's surroundings with a shared antialias preference over memory.
struct TestEnvironment {
    std::shared_ptr<MemorySettingsStore> store = std::make_shared<MemorySettingsStore>();
    std::shared_ptr<AntialiasPreference> antialias = std::make_shared<AntialiasPreference>(store);
    EditorEnvironment environment() const { return EditorEnvironment { antialias }; }
};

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
