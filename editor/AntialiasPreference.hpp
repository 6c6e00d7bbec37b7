#pragma once

#include "paint/AntialiasLevel.hpp"

#include <QObject>

#include <memory>

namespace pixmoor {

class SettingsStore;

// The antialias level every painting gesture uses. Over a settings store it
// starts from the text stored under "antialiasLevel" ("Low", "High"; anything
// else is none) and writes the level's raw value back on every assignment, also
// an unchanged one. Without a store it is private to its owner and starts at none.
class AntialiasPreference : public QObject {
    Q_OBJECT
public:
    static constexpr std::string_view key = "antialiasLevel";

    explicit AntialiasPreference(std::shared_ptr<SettingsStore> defaults = nullptr);

    // The one preference over the user's settings that every window's editor
    // shares, made on first use (main thread only).
    static std::shared_ptr<AntialiasPreference> shared();

    const std::shared_ptr<SettingsStore>& defaults() const { return m_defaults; }
    AntialiasLevel level() const { return m_level; }
    void setLevel(AntialiasLevel level);

signals:
    // Emitted only when the level changes.
    void levelChanged();

private:
    std::shared_ptr<SettingsStore> m_defaults;
    AntialiasLevel m_level = AntialiasLevel::none;
};

} // namespace pixmoor
