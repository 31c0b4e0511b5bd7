#pragma once

#include <QString>

// The private profile functions of the mail client's world, over ProfileFile. A file named
// without a folder (as "MSMAIL.INI" always is) lives in the program's configuration folder,
// where the system would look in its own folder.
QString PrivateProfilePath(const QString &fileName);

// The value under the section and key, cut to size - 1 characters, or the default when the key
// is absent. Section and key match without regard to case; the value is returned as stored.
QString GetPrivateProfileString(const QString &section, const QString &key,
                                const QString &defaultValue, int size, const QString &fileName);

// Creates or replaces the value; the rest of the file stays as it was. False when it could not
// be written, and then the file is unchanged.
bool WritePrivateProfileString(const QString &section, const QString &key, const QString &value,
                               const QString &fileName);
