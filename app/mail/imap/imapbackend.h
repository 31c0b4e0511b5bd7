#pragma once

#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QMap>

#include <functional>
#include <memory>

#include "mail/imap/imapconnection.h"
#include "mail/imap/smtpsubmission.h"
#include "mail/mapi/mailbackend.h"

struct MailProfile;

// What a profile of kind imap says: the two servers, the account and the address book.
struct ImapAccount {
    ServerEndpoint imap;
    ServerEndpoint smtp;
    QString user;
    QString address;
    QString displayName;
    QString addressBookPath;
    int timeoutMs = 30000;

    // Throws MailError (logon failure) for a profile that lacks what is needed or holds a
    // value that cannot be used.
    static ImapAccount FromProfile(const MailProfile &profile);
};

// A real mail server: phone messages live in the INBOX of an IMAP server (found by their
// X-Message-Class header, identified as "UIDVALIDITY.UID") and go out through SMTP
// submission. A dropped connection is opened again by the next operation; once the server
// has refused the password, every operation reports that refusal without trying again.
class ImapBackend : public MailBackend
{
public:
    // Signs on; throws MailError, a logon failure with the server's words for a wrong password.
    ImapBackend(ImapAccount account, const SecretBytes &password);
    ~ImapBackend() override;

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
    struct Cached {
        MessageHeader header;     // the read flag as of the last fetch
        QByteArray messageClass;  // as the header has it, for an exact comparison
    };

    // Runs an operation on the selected INBOX within the time-out. A connection found broken
    // when it is reused is opened once more for work that is safe to repeat.
    void withInbox(const std::function<void(QDeadlineTimer)> &work, bool repeatable);
    void connect(QDeadlineTimer deadline);
    void select(ImapConnection &imap, QDeadlineTimer deadline);
    void throwRefusal();
    quint64 uidOf(const QString &id) const;
    QString idOf(quint64 uid) const;
    void collect(const MessageHeader &header);
    QList<AddressEntry> vCards();

    ImapAccount m_account;
    std::shared_ptr<ServerSignOn> m_signOn;  // with the watch's connection
    std::unique_ptr<ImapConnection> m_imap;
    SmtpSubmission m_smtp;
    bool m_offersIdle = false;
    quint64 m_uidValidity = 0;
    QMap<quint64, Cached> m_cache;  // by UID
    QMap<QString, AddressEntry> m_collected;  // senders of fetched messages, by address in lower case
    struct {
        QDateTime modified;
        qint64 size = -1;
        QList<AddressEntry> entries;
    } m_vCards;
};
