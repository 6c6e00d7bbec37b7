#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pixmoor {

// The user's preferences as text values under keys: what the editor keeps
// between runs. The program uses QSettingsStore; tests use MemorySettingsStore.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::optional<std::string> text(std::string_view key) const = 0;
    virtual void setText(std::string_view key, std::string_view value) = 0;
};

// The user's settings of this program (QSettings with the application's names).
class QSettingsStore final : public SettingsStore {
public:
    std::optional<std::string> text(std::string_view key) const override;
    void setText(std::string_view key, std::string_view value) override;
};

} // namespace pixmoor
