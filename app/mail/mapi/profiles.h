#pragma once

#include <QHash>
#include <QList>
#include <QString>

// A named mail configuration of profiles.ini: its kind (which mail system) and its settings.
struct MailProfile {
    QString name;
    QString kind;
    QHash<QString, QString> values;  // every key of its section, names in lower case

    QString value(const QString &key, const QString &defaultValue = {}) const;
};

// The profiles file in the settings directory.
QString ProfilesPath();

// Every profile of the file, in the order of the file, and the name of the default one. Both
// throw MailError (logon failure) when the file is there but is not a plain file, is too large
// or cannot be read.
QList<MailProfile> LoadProfiles();
QString DefaultProfileName();

// Makes the default profile when the file holds none: the post office in the data directory,
// a mailbox for the login name, the display name from the account. Throws as LoadProfiles.
void EnsureDefaultProfile();

// Writes one value of a profile; false when it cannot be stored.
bool SaveProfileValue(const QString &profile, const QString &key, const QString &value);

// What a post office profile stands for where it names no post office or mailbox: the post
// office in the data directory, the mailbox of the login name.
QString DefaultPostOfficePath();
QString DefaultMailbox();

// The user's login name and the full name the account gives (else the login name).
QString LoginName();
QString AccountDisplayName();
