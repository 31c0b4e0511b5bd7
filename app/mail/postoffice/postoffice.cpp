#include "mail/postoffice/postoffice.h"

#include <QFile>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>

#include "mail/mapi/mailerror.h"
#include "mail/mapi/mimemessage.h"

namespace {
const QString Domain = QStringLiteral("postoffice");
}

PostOffice::PostOffice(QString root)
    : m_root(std::move(root))
{
}

bool PostOffice::IsValidMailboxName(const QString &name)
{
    static const QRegularExpression valid(QStringLiteral("\\A[a-z0-9_-][a-z0-9._-]{0,63}\\z"));
    return valid.match(name).hasMatch();
}

QString PostOffice::AddressOf(const QString &mailbox)
{
    return mailbox + QLatin1Char('@') + Domain;
}

QString PostOffice::MailboxOfAddress(const QString &address)
{
    const int at = address.lastIndexOf(QLatin1Char('@'));
    if (at < 0 || address.mid(at + 1).compare(Domain, Qt::CaseInsensitive) != 0)
        return {};
    const QString mailbox = address.left(at);
    return IsValidMailboxName(mailbox) ? mailbox : QString();
}

QString PostOffice::usersPath() const
{
    return m_root + QStringLiteral("/users");
}

QList<AddressEntry> PostOffice::users() const
{
    QList<AddressEntry> entries;
    QFile file(usersPath());
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype tab = line.indexOf('\t');
        const QString name = QString::fromUtf8(tab < 0 ? line : line.left(tab));
        if (!IsValidMailboxName(name))
            continue;
        QString displayName = tab < 0 ? QString() : CleanDisplayName(QString::fromUtf8(line.mid(tab + 1)));
        if (displayName.isEmpty())
            displayName = name;
        entries.append(AddressEntry{name, displayName, AddressOf(name)});
    }
    return entries;
}

AddressEntry PostOffice::addUser(const QString &mailbox, const QString &displayName) const
{
    if (!IsValidMailboxName(mailbox))
        throw MailError(MailErrorNumber::Failure, QStringLiteral("\"%1\" is not a valid mailbox name").arg(mailbox));
    const auto lookUp = [&](const QList<AddressEntry> &entries) -> const AddressEntry * {
        for (const AddressEntry &entry : entries) {
            if (entry.name == mailbox)
                return &entry;
        }
        return nullptr;
    };
    QList<AddressEntry> entries = users();
    if (const AddressEntry *found = lookUp(entries))
        return *found;

    QLockFile lock(usersPath() + QStringLiteral(".lock"));
    if (!lock.tryLock(5000))
        throw MailError(MailErrorNumber::Failure, QStringLiteral("The address book of the post office is locked"));
    entries = users();
    if (const AddressEntry *found = lookUp(entries))
        return *found;

    QByteArray text;
    if (QFile current(usersPath()); current.open(QIODevice::ReadOnly))
        text = current.readAll();
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += '\n';
    const QString cleaned = CleanDisplayName(displayName);
    const QString name = cleaned.isEmpty() ? mailbox : cleaned;
    text += mailbox.toUtf8() + '\t' + name.toUtf8() + '\n';
    QSaveFile file(usersPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw MailError(MailErrorNumber::Failure, QStringLiteral("The address book of the post office cannot be written"));
    return AddressEntry{mailbox, name, AddressOf(mailbox)};
}

Maildir PostOffice::mailbox(const QString &name) const
{
    if (!IsValidMailboxName(name))
        throw MailError(MailErrorNumber::Failure, QStringLiteral("\"%1\" is not a valid mailbox name").arg(name));
    return Maildir(m_root + QLatin1Char('/') + name);
}
