/*
 * Keeps text settings in QSettings, converting keys and values from UTF-8 and opening a fresh
 * QSettings object for each call.
 */
#include "editor/SettingsStore.hpp"

#include <QSettings>
#include <QString>

namespace pixmoor {

namespace {
QString keyString(std::string_view key)
{
    return QString::fromUtf8(key);
}
} // namespace

std::optional<std::string> QSettingsStore::text(std::string_view key) const
{
    const QVariant value = QSettings().value(keyString(key));
    // A key that was never stored gives an invalid QVariant, and so nullopt.
    if (!value.isValid() || !value.canConvert<QString>())
        return std::nullopt;
    return value.toString().toStdString();
}

void QSettingsStore::setText(std::string_view key, std::string_view value)
{
    QSettings().setValue(keyString(key), keyString(value));
}

} // namespace pixmoor
