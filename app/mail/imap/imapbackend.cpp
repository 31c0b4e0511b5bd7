/*
 * Joins an IMAP inbox, SMTP submission and an address book into one mail backend. The constructor
 * opens the inbox, so a failed sign-on leaves no backend behind. Fetching passes the inbox a
 * callback that feeds message headers to the address book, and sending looks up recipients without
 * an address in that same book. The inbox, the submission and the inbox watch share one
 * ServerSignOn, so they work with the same user, password and recorded refusal.
 */
#include "mail/imap/imapbackend.h"

#include "mail/imap/imapwatch.h"
#include "mail/mapi/mailerror.h"
#include "mail/mime/outgoing.h"

// self() is called while the members are still being set up. It reads m_account alone, which
// therefore has to stay declared before m_book.
ImapBackend::ImapBackend(ImapAccount account, const SecretBytes &password)
    : m_account(std::move(account))
    , m_signOn(std::make_shared<ServerSignOn>(ServerSignOn{m_account.user, password, std::nullopt}))
    , m_smtp(m_account.smtp, m_signOn)
    , m_book(m_account.addressBookPath, self())
    , m_inbox(m_account.imap, m_signOn, m_account.timeoutMs)
{
    // An empty password is reported before the inbox is opened, so it is not tried on the server.
    if (password.isEmpty())
        throw MailError(MailErrorNumber::LoginFailure,
                        QStringLiteral("The mail server %1 needs the password of %2").arg(m_account.imap.host, m_account.user));
    m_inbox.open();
}

std::unique_ptr<MailBackend> ImapBackend::open(const MailProfile &profile, const SecretBytes &password)
{
    return std::make_unique<ImapBackend>(ImapAccount::FromProfile(profile), password);
}

AddressEntry ImapBackend::self() const
{
    return AddressEntry{m_account.address, m_account.displayName, m_account.address};
}

std::unique_ptr<InboxWatch> ImapBackend::watchInbox(InboxWatchCalls calls)
{
    m_inbox.throwRefusal();
    // The server said what it offers when this session signed on.
    if (!m_inbox.offersIdle())
        return nullptr;
    // The watch gets the shared sign-on, not a copy: a refusal met on one connection keeps the
    // others from trying the same password again.
    return ImapIdleWatch::Start(m_account, m_signOn, std::move(calls));
}

void ImapBackend::downloadMail()
{
    m_inbox.check();
}

QList<MessageHeader> ImapBackend::fetch(const QString &messageClass)
{
    return m_inbox.fetch(messageClass, [this](const MessageHeader &header) { m_book.collect(header); });
}

QString ImapBackend::readNoteText(const QString &id, bool markRead)
{
    return m_inbox.readNoteText(id, markRead);
}

QString ImapBackend::save(const QString &id, const OutgoingMessage &message)
{
    return m_inbox.save(id, message.subject, message.noteText);
}

void ImapBackend::remove(const QString &id)
{
    m_inbox.remove(id);
}

QList<AddressEntry> ImapBackend::addressBook()
{
    return m_book.entries();
}

AddressEntry ImapBackend::resolve(const QString &name)
{
    return m_book.resolve(name);
}

void ImapBackend::send(const OutgoingMessage &message)
{
    m_inbox.throwRefusal();
    const OutgoingMail mail = ComposeOutgoing(message, self(), m_account.address.section(QLatin1Char('@'), -1),
                                              [this](const MailRecipient &recipient) {
        // A recipient that already has an address skips the book; one with a name alone is looked
        // up and may fail there. Either way the result has to look like a mail address.
        AddressEntry entry = recipient.address.isEmpty()
            ? resolve(recipient.displayName)
            : AddressEntry{recipient.address, recipient.displayName, recipient.address};
        if (!LooksLikeMailAddress(entry.address))
            throw MailError(MailErrorNumber::UnknownRecipient, QStringLiteral("\"%1\" is not a mail address").arg(entry.address));
        return entry;
    });
    // Someone named twice, say as To and as Cc, is handed to the server once. Case is ignored and
    // the first spelling stays.
    QStringList addresses;
    for (const AddressEntry &entry : mail.recipients) {
        if (!addresses.contains(entry.address, Qt::CaseInsensitive))
            addresses.append(entry.address);
    }
    // The time allowed starts here, so looking up recipients and composing do not use it up.
    m_smtp.submit(m_account.address, addresses, mail.text, QDeadlineTimer(m_account.timeoutMs));
}
