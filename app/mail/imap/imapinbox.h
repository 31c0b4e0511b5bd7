#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

#include "mail/imap/imapconnection.h"
#include "mail/mapi/mailbackend.h"

// The INBOX of an IMAP server, where phone messages live: found by their X-Message-Class
// header, identified as "UIDVALIDITY.UID". One connection with the inbox selected is kept; a
// dropped one is opened again by the next operation. Once the server has refused the
// password, every operation reports that refusal without trying again. Each operation
// throws MailError.
class ImapInbox
{
public:
    ImapInbox(ServerEndpoint endpoint, std::shared_ptr<ServerSignOn> signOn, int timeoutMs);
    ~ImapInbox();
    ImapInbox(const ImapInbox &) = delete;
    ImapInbox &operator=(const ImapInbox &) = delete;

    // Signs on and selects the inbox.
    void open();
    // Throws the refusal the server gave the sign-on, if it gave one, and drops the connection.
    void throwRefusal();
    // Whether the server offered IDLE when the inbox was last opened.
    bool offersIdle() const { return m_offersIdle; }

    // Checks that the server answers (opening the connection again if it dropped).
    void check();
    // arrived: each message that this inbox does not keep yet (ordinary mail, which is never
    // kept, at every fetch that gives it).
    QList<MessageHeader> fetch(const QString &messageClass, const std::function<void(const MessageHeader &)> &arrived);
    QString readNoteText(const QString &id, bool markRead);
    // Appends the new version, then deletes the old; gives the new identifier, or an empty
    // one when the server does not tell it.
    QString save(const QString &id, const QString &subject, const QString &noteText);
    void remove(const QString &id);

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
    void closeConnection();
    // Marks the message deleted and expunges it alone, where the server can; whether it did.
    bool deleteUid(quint64 uid, QDeadlineTimer deadline, const QString &what);
    quint64 uidOf(const QString &id) const;
    QString idOf(quint64 uid) const;

    ServerEndpoint m_endpoint;
    std::shared_ptr<ServerSignOn> m_signOn;
    int m_timeoutMs;
    std::unique_ptr<ImapConnection> m_imap;
    bool m_offersIdle = false;
    quint64 m_uidValidity = 0;
    QMap<quint64, Cached> m_cache;  // by UID, the messages with a class
};
