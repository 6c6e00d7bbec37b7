#include "editor/AntialiasPreference.hpp"

#include "editor/SettingsStore.hpp"

namespace pixmoor {

AntialiasPreference::AntialiasPreference(std::shared_ptr<SettingsStore> defaults)
    : m_defaults(std::move(defaults))
{
    if (!m_defaults)
        return;
    // Only "Low" and "High" name a level here: "None", a stored typo or nothing all mean none.
    const std::optional<std::string> stored = m_defaults->text(key);
    if (stored && (*stored == "Low" || *stored == "High"))
        m_level = *AntialiasLevel::fromRawValue(*stored);
}

std::shared_ptr<AntialiasPreference> AntialiasPreference::shared()
{
    static const std::shared_ptr<AntialiasPreference> preference
        = std::make_shared<AntialiasPreference>(std::make_shared<QSettingsStore>());
    return preference;
}

void AntialiasPreference::setLevel(AntialiasLevel level)
{
    const bool changed = level != m_level;
    m_level = level;
    if (m_defaults)
        m_defaults->setText(key, level.rawValue());
    if (changed)
        emit levelChanged();
}

} // namespace pixmoor
