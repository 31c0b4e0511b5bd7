#include "mail/mapi/profiles.h"

#include <QSet>

#include <pwd.h>
#include <unistd.h>

#include "mail/mapi/mailerror.h"
#include "mail/mapi/mailbackend.h"
#include "platform/paths.h"
#include "platform/plainfile.h"
#include "platform/profilefile.h"

namespace {

const QString GeneralSection = QStringLiteral("General");

// Sections and their keys in file order; a later duplicate of a section or key is ignored,
// as the profile functions ignore it.
QList<MailProfile> ReadSections()
{
    QList<MailProfile> sections;
    // A pipe would hold the start up for ever, a device would never end: only a plain file of
    // a profile file's size is read. Taken for an empty one, it would be given a default profile.
    const PlainFileRead file = ReadPlainFile(ProfilesPath(), MaxProfileFileBytes);
    if (file.status == PlainFileRead::Refused)
        throw MailError(MailErrorNumber::LoginFailure,
                        QStringLiteral("The mail profiles file %1 cannot be read. %2").arg(ProfilesPath(), file.error));
    MailProfile *current = nullptr;
    QSet<QString> seen;
    const QList<QByteArray> lines = file.bytes.split('\n');
    for (const QByteArray &raw : lines) {
        const QString text = QString::fromUtf8(raw.endsWith('\r') ? raw.chopped(1) : raw);
        const QString line = text.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            const QString folded = name.toLower();
            // A section without a name is no profile: nothing could name it as the default.
            if (name.isEmpty() || seen.contains(folded)) {
                current = nullptr;
                continue;
            }
            seen.insert(folded);
            sections.append(MailProfile{name, {}, {}});
            current = &sections.last();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!current || equals <= 0)
            continue;
        // The value as the profile functions give it: everything after the first "=", without
        // the blanks around it.
        const QString key = line.left(equals).trimmed().toLower();
        if (!current->values.contains(key))
            current->values.insert(key, line.mid(equals + 1).trimmed());
    }
    return sections;
}

} // namespace

QString MailProfile::value(const QString &key, const QString &defaultValue) const
{
    // Keys are stored in lower case, hence the folding; a blank value counts as missing.
    const QString found = values.value(key.toLower()).trimmed();
    return found.isEmpty() ? defaultValue : found;
}

QString ProfilesPath()
{
    return ConfigDirectory() + QStringLiteral("/profiles.ini");
}

QList<MailProfile> LoadProfiles()
{
    QList<MailProfile> profiles;
    for (MailProfile &section : ReadSections()) {
        if (section.name.compare(GeneralSection, Qt::CaseInsensitive) == 0)
            continue;
        section.kind = section.value(QStringLiteral("Kind"), QStringLiteral("postoffice")).toLower();
        profiles.append(section);
    }
    return profiles;
}

QString DefaultProfileName()
{
    const QString named = ProfileFile(ProfilesPath()).read(GeneralSection, QStringLiteral("Default"))
                              .value_or(QString()).trimmed();
    const QList<MailProfile> profiles = LoadProfiles();
    // Returns the section's own spelling: Default=office finds [Office] and gives "Office". A
    // missing or unknown default falls back to the first profile in the file.
    for (const MailProfile &profile : profiles) {
        if (profile.name.compare(named, Qt::CaseInsensitive) == 0)
            return profile.name;
    }
    return profiles.isEmpty() ? QString() : profiles.first().name;
}

bool HasMailProfile()
{
    return !LoadProfiles().isEmpty();
}

MailProfile NewProfile::profile() const
{
    MailProfile made{name, {}, {}};
    for (const auto &[key, value] : values)
        made.values.insert(key.toLower(), value);
    made.kind = made.value(QStringLiteral("Kind"), QStringLiteral("postoffice")).toLower();
    return made;
}

bool SaveNewProfile(const NewProfile &profile)
{
    QList<ProfileFile::Value> values{{GeneralSection, QStringLiteral("Default"), profile.name}};
    for (const auto &[key, value] : profile.values)
        values.append({profile.name, key, value});
    return ProfileFile(ProfilesPath()).write(values);
}

void EnsureDefaultProfile()
{
    if (HasMailProfile())
        return;
    SaveNewProfile(NewProfile{QStringLiteral("Office"),
                              {{QStringLiteral("Kind"), QStringLiteral("postoffice")},
                               {QStringLiteral("PostOffice"), DefaultPostOfficePath()},
                               {QStringLiteral("Mailbox"), DefaultMailbox()},
                               {QStringLiteral("DisplayName"), AccountDisplayName()}}});
}

QString PasswordSecretName(const QString &profile)
{
    return QStringLiteral("mail profile %1").arg(profile);
}

bool SaveProfileValue(const QString &profile, const QString &key, const QString &value)
{
    return ProfileFile(ProfilesPath()).write(profile, key, value);
}

QString DefaultPostOfficePath()
{
    return DataDirectory() + QStringLiteral("/postoffice");
}

QString DefaultMailbox()
{
    return LoginName().toLower();
}

// The session's own word first, as the desktop and the shell give it; the account only where
// the session names no one. The post office has no password of its own, so a name the session
// claims opens no door the folder's permissions do not already open.
QString LoginName()
{
    for (const char *variable : {"USER", "LOGNAME"}) {
        QString name = qEnvironmentVariable(variable).trimmed();
        if (!name.isEmpty())
            return name;
    }
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QStringLiteral("user");
}

QString AccountDisplayName()
{
    // The account's full name belongs to the account: it names the user only when the session
    // is the account's own.
    if (const passwd *entry = getpwuid(getuid());
        entry && entry->pw_gecos && entry->pw_name && LoginName() == QString::fromLocal8Bit(entry->pw_name)) {
        // The full name is the first comma-separated field of the account's comment.
        QString full = CleanDisplayName(QString::fromLocal8Bit(entry->pw_gecos).section(QLatin1Char(','), 0, 0));
        if (!full.isEmpty())
            return full;
    }
    return LoginName();
}
