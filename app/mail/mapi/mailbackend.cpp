/*
 * Holds what mail systems share: checks on names and addresses, defaults of MailBackend, the
 * lookup of a typed name in an address book, and the table of backend kinds. A backend that
 * supplies addressBook gets a working resolve from here.
 */
#include "mail/mapi/mailbackend.h"

#include <QHash>

#include "mail/mapi/mailerror.h"

QString CleanDisplayName(const QString &name)
{
    // simplified() also trims the ends and makes one blank of a run, so "Ann\r\nTo: x" becomes
    // "Ann To: x".
    QString clean = name;
    for (QChar &c : clean) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return clean.simplified();
}

bool LooksLikeMailAddress(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    return at > 0 && at == text.lastIndexOf(QLatin1Char('@')) && at < text.size() - 1
        && CleanDisplayName(text) == text && !text.contains(QLatin1Char(' ')) && !text.contains(QLatin1Char('<'))
        && !text.contains(QLatin1Char('>')) && !text.contains(QLatin1Char(','));
}

AddressEntry MailBackend::resolve(const QString &name)
{
    return ResolveAgainst(addressBook(), name);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): by value so that overrides can keep the calls
std::unique_ptr<InboxWatch> MailBackend::watchInbox(InboxWatchCalls)
{
    // InboxWatcher takes null as final until its Stop; after a MailError it would try again later.
    return nullptr;
}

AddressEntry ResolveAgainst(const QList<AddressEntry> &book, const QString &name)
{
    const QString wanted = name.trimmed();
    // Every name starts with an empty text, so without this an empty name would match the whole
    // book.
    if (wanted.isEmpty())
        throw MailError(MailErrorNumber::UnknownRecipient,
                        QStringLiteral("A recipient without a name cannot be resolved"));

    QList<AddressEntry> exact;
    QList<AddressEntry> prefixed;
    for (const AddressEntry &entry : book) {
        if (entry.displayName.compare(wanted, Qt::CaseInsensitive) == 0
            || entry.name.compare(wanted, Qt::CaseInsensitive) == 0)
            exact.append(entry);
        else if (entry.displayName.startsWith(wanted, Qt::CaseInsensitive)
                 || entry.name.startsWith(wanted, Qt::CaseInsensitive))
            prefixed.append(entry);
    }
    // An exact match wins over longer names: "Ann" finds Ann although Anna is there too. Two exact
    // ones are still ambiguous.
    const QList<AddressEntry> &found = exact.isEmpty() ? prefixed : exact;
    if (found.size() == 1)
        return found.first();
    if (found.isEmpty())
        throw MailError(MailErrorNumber::UnknownRecipient,
                        QStringLiteral("No one in the address book is called \"%1\"").arg(wanted));
    QStringList candidates;
    for (const AddressEntry &entry : found)
        candidates.append(entry.displayName.isEmpty() ? entry.name : entry.displayName);
    throw MailError(MailErrorNumber::AmbiguousRecipient,
                    QStringLiteral("\"%1\" could be any of: %2").arg(wanted, candidates.join(QStringLiteral("; "))));
}

namespace {
QHash<QString, BackendKind> &kinds()
{
    // Made at the first call, so a kind can be registered even while other statics are being set
    // up.
    static QHash<QString, BackendKind> registered;
    return registered;
}
}

void RegisterBackendKind(const QString &kind, const BackendKind &backend)
{
    kinds().insert(kind.toLower(), backend);
}

const BackendKind *FindBackendKind(const QString &kind)
{
    // The pointer leads into the table, so it must not be kept across a later RegisterBackendKind,
    // which can move or replace entries.
    const auto found = kinds().constFind(kind.toLower());
    return found == kinds().constEnd() ? nullptr : &found.value();
}
