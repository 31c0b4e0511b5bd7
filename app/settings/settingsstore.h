#pragma once

#include <QString>

#include <optional>

#include "platform/apperror.h"

// A failure of a settings read or write: the store's or the conversion's error number, with
// the source "Settings Collection" and the usual message for that number.
class SettingsError : public AppError
{
public:
    explicit SettingsError(int number);
};

// The per-user store of text values under the application name "Ringwell": one INI file,
// $XDG_CONFIG_HOME/Ringwell/Ringwell.ini, one section per settings section. Section and key
// names match without regard to case; reading never writes. A text comes back as it was
// stored; a value typed into the file by hand is read without the blanks around it.
class SettingsStore
{
public:
    SettingsStore();

    // Throws SettingsError (75) when the file is there but cannot be read: read as empty, its
    // values would give way to defaults, and the next write would lose them all.
    std::optional<QString> read(const QString &section, const QString &key) const;
    QString read(const QString &section, const QString &key, const QString &defaultValue) const;
    // False when the value cannot be stored, or the file cannot be read; the stored value is
    // then unchanged.
    bool write(const QString &section, const QString &key, const QString &value);

    static QString defaultPath();

private:
    QString m_path;
};

// The store's plain functions, for the few values that are read and written directly. A file
// that cannot be read gives the default and takes no write.
QString GetSetting(const QString &section, const QString &key, const QString &defaultValue = {});
bool SaveSetting(const QString &section, const QString &key, const QString &value);
