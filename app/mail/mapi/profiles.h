#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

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

// Whether the file holds any profile: none before the first start's setup.
bool HasMailProfile();

// A profile not yet in the file: its values as they are to be written, key names as written.
struct NewProfile {
    QString name;
    QList<std::pair<QString, QString>> values;

    // As LoadProfiles would give it once written.
    MailProfile profile() const;
};
// Writes the profile and makes it the default, in one write: the file holds all of it or none.
// False when it cannot be stored.
bool SaveNewProfile(const NewProfile &profile);

// Makes the default profile when the file holds none: the post office in the data directory,
// a mailbox for the login name, the display name from the account. Throws as LoadProfiles.
void EnsureDefaultProfile();

// Where a profile's password is kept in the desktop's secret store.
QString PasswordSecretName(const QString &profile);

// Writes one value of a profile; false when it cannot be stored.
bool SaveProfileValue(const QString &profile, const QString &key, const QString &value);

// What a post office profile stands for where it names no post office or mailbox: the post
// office in the data directory, the mailbox of the login name.
QString DefaultPostOfficePath();
QString DefaultMailbox();

// The login name the session gives (USER, else LOGNAME, else the account's name) and the full
// name the account gives when the session is the account's own (else the login name).
QString LoginName();
QString AccountDisplayName();
