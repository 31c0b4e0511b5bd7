#pragma once

#include <QString>

#include <optional>

// The per-user store of text values under the application name "Ringwell": one INI file,
// $XDG_CONFIG_HOME/Ringwell/Ringwell.ini, one section per settings section. Section and key
// names match without regard to case; reading never writes.
class SettingsStore
{
public:
    SettingsStore();

    std::optional<QString> read(const QString &section, const QString &key) const;
    QString read(const QString &section, const QString &key, const QString &defaultValue) const;
    // False when the value cannot be stored; the stored value is then unchanged.
    bool write(const QString &section, const QString &key, const QString &value);

    static QString defaultPath();

private:
    QString m_path;
};

// The store's plain functions, for the few values that are read and written directly.
QString GetSetting(const QString &section, const QString &key, const QString &defaultValue = {});
bool SaveSetting(const QString &section, const QString &key, const QString &value);
