#pragma once

#include <memory>

#include "mail/imap/imapaccount.h"
#include "mail/imap/imapaddressbook.h"
#include "mail/imap/imapinbox.h"
#include "mail/imap/smtpsubmission.h"
#include "mail/mapi/mailbackend.h"

struct MailProfile;

// A real mail server: phone messages live in the INBOX of an IMAP server and go out through
// SMTP submission; the address book is a vCard file and the senders of what arrived.
class ImapBackend : public MailBackend
{
public:
    // Signs on; throws MailError, a logon failure with the server's words for a wrong password.
    ImapBackend(ImapAccount account, const SecretBytes &password);

    static std::unique_ptr<MailBackend> open(const MailProfile &profile, const SecretBytes &password);

    AddressEntry self() const override;
    // Checks that the server answers (opening the connection again if it dropped).
    void downloadMail() override;
    QList<MessageHeader> fetch(const QString &messageClass) override;
    QString readNoteText(const QString &id, bool markRead) override;
    void send(const OutgoingMessage &message) override;
    QString save(const QString &id, const OutgoingMessage &message) override;
    void remove(const QString &id) override;
    QList<AddressEntry> addressBook() override;
    AddressEntry resolve(const QString &name) override;
    // IDLE on a connection of its own, where the server offers it.
    std::unique_ptr<InboxWatch> watchInbox(InboxWatchCalls calls) override;

private:
    ImapAccount m_account;
    std::shared_ptr<ServerSignOn> m_signOn;  // with the watch's connection
    SmtpSubmission m_smtp;
    ImapAddressBook m_book;
    ImapInbox m_inbox;  // last, so that it signs off first
};
