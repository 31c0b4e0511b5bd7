#include "settings/settingsstore.h"

#include "platform/paths.h"
#include "platform/profilefile.h"

SettingsStore::SettingsStore()
    : m_path(defaultPath())
{
}

QString SettingsStore::defaultPath()
{
    return ConfigDirectory() + QStringLiteral("/Ringwell.ini");
}

std::optional<QString> SettingsStore::read(const QString &section, const QString &key) const
{
    return ProfileFile(m_path).read(section, key);
}

QString SettingsStore::read(const QString &section, const QString &key, const QString &defaultValue) const
{
    return read(section, key).value_or(defaultValue);
}

bool SettingsStore::write(const QString &section, const QString &key, const QString &value)
{
    return ProfileFile(m_path).write(section, key, value);
}

QString GetSetting(const QString &section, const QString &key, const QString &defaultValue)
{
    return SettingsStore().read(section, key, defaultValue);
}

bool SaveSetting(const QString &section, const QString &key, const QString &value)
{
    return SettingsStore().write(section, key, value);
}
