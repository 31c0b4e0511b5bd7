/*
 * Reads and writes text values in the user's INI file. The store object holds just the path and
 * makes a new ProfileFile for each call. Writing passes the value through storedForm and reading
 * undoes that with fromStoredForm, so the two must change together. An unreadable file makes read
 * throw, which GetSetting turns into the caller's default.
 */
#include "settings/settingsstore.h"

#include "platform/paths.h"
#include "platform/profilefile.h"

namespace {

const QString kSource = QStringLiteral("Settings Collection");

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isQuoted(const QString &text)
{
    return text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'));
}

// Blanks at either end would be lost to the reading rule, and a text in quotes would lose
// its quotes: such a text goes into the file in quotes, which reading takes off again.
QString storedForm(const QString &value)
{
    // The empty check comes first because front() and back() need at least one character. A lone
    // quote mark is stored as it is, since isQuoted wants two characters.
    if (value.isEmpty() || (!isBlank(value.front()) && !isBlank(value.back()) && !isQuoted(value)))
        return value;
    return QLatin1Char('"') + value + QLatin1Char('"');
}

QString fromStoredForm(const QString &stored)
{
    // Takes off one pair only, so a text written with quotes of its own keeps them.
    return isQuoted(stored) ? stored.mid(1, stored.size() - 2) : stored;
}

} // namespace

SettingsError::SettingsError(int number)
    : AppError(number, StandardErrorText(number), kSource)
{
}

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
    const ProfileFile::Lookup found = ProfileFile(m_path).lookUp(section, key);
    // Tested before the value, so that an unreadable file is not taken for a missing key.
    if (found.unreadable)
        throw SettingsError(ErrorNumber::PathFileAccess);
    if (!found.value)
        return std::nullopt;
    return fromStoredForm(*found.value);
}

QString SettingsStore::read(const QString &section, const QString &key, const QString &defaultValue) const
{
    return read(section, key).value_or(defaultValue);
}

bool SettingsStore::write(const QString &section, const QString &key, const QString &value)
{
    return ProfileFile(m_path).write(section, key, storedForm(value));
}

QString GetSetting(const QString &section, const QString &key, const QString &defaultValue)
{
    try {
        return SettingsStore().read(section, key, defaultValue);
    } catch (const SettingsError &) {
        return defaultValue;
    }
}

bool SaveSetting(const QString &section, const QString &key, const QString &value)
{
    return SettingsStore().write(section, key, value);
}
