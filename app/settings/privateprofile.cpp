/*
 * Reads and writes single values of a profile file, first turning a bare file name into a path.
 */
#include "settings/privateprofile.h"

#include <QDir>

#include "platform/paths.h"
#include "platform/profilefile.h"

QString PrivateProfilePath(const QString &fileName)
{
    if (fileName.contains(QLatin1Char('/')))
        return fileName;
    return ConfigDirectory() + QLatin1Char('/') + fileName;
}

QString GetPrivateProfileString(const QString &section, const QString &key,
                                const QString &defaultValue, int size, const QString &fileName)
{
    const auto value = ProfileFile(PrivateProfilePath(fileName)).read(section, key);
    // The size counts a terminator: 5 returns at most 4 characters, 1 or less returns none. The
    // default is cut too.
    return value.value_or(defaultValue).left(qMax(size - 1, 0));
}

bool WritePrivateProfileString(const QString &section, const QString &key, const QString &value,
                               const QString &fileName)
{
    return ProfileFile(PrivateProfilePath(fileName)).write(section, key, value);
}
