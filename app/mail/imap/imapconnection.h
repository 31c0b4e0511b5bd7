#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "mail/imap/imapparser.h"
#include "mail/mapi/mailerror.h"
#include "platform/secretmemory.h"

class QSslSocket;

// Where and how to reach a TLS server, and whom to sign on as.
struct ServerEndpoint {
    enum Security { ImplicitTls, StartTls };
    QString host;
    quint16 port = 0;
    Security security = ImplicitTls;
    QString caFile;  // an extra trust anchor (PEM), for a private CA; empty for none
};

// Whom the connections of one session sign on as. A sign-on that the server refused is kept:
// the password will not do until the user signs on anew, so no connection tries it again
// (servers lock out an account that keeps trying) and every operation reports the refusal.
struct ServerSignOn {
    QString user;
    SecretBytes password;
    std::optional<MailError> refusal;

    static std::shared_ptr<ServerSignOn> Make(const QString &user, QStringView password);
};

// The connection to the server broke (closed, reset, BYE, timed out, spoke nonsense): the
// operation failed and the connection is gone; the next one opens a new connection.
class ImapConnectionLost : public MailError
{
public:
    ImapConnectionLost(const QString &description, bool unanswered);
    // Nothing at all came back for the command: a connection that had silently died.
    bool unanswered() const { return m_unanswered; }

private:
    bool m_unanswered;
};

// UIDs and UIDVALIDITY are 32-bit numbers other than 0 (RFC 3501 2.3.1.1); a bigger one from
// a server could never name a message again.
bool IsImapNumber(quint64 number);

// What a SELECT or EXAMINE tells of the mailbox.
struct ImapSelected {
    quint64 uidValidity = 0;  // 0 when the server gave none
};

// What a UID SEARCH looks for: the messages not marked \Deleted, within a UID set where one is
// given, with a header field that contains a text where one is given.
struct ImapSearch {
    QByteArray uids;    // "17", "18:*"; empty for every message
    QByteArray header;  // a header field name; empty for none
    QByteArray text;    // what that field contains
};

// One message of the answer to a UID FETCH: the items the server gave of those asked for.
struct ImapFetched {
    quint64 uid = 0;
    std::optional<QList<QByteArray>> flags;
    std::optional<QByteArray> internalDate;
    std::optional<QByteArray> body;  // the first BODY[...] item

    bool hasFlag(const char *flag) const;
};

// Where an APPEND stored the message, when the server says (APPENDUID); zeros when it does not.
struct ImapAppended {
    quint64 uidValidity = 0;
    quint64 uid = 0;
};

// One IMAP connection on QSslSocket, used synchronously: every wait is bounded by the
// deadline that the caller gives. The certificate chain and host name are always verified;
// the password goes only into the authentication exchange. Each command the program speaks
// is one method; a command the server refuses throws MailError (failure) that starts with
// what, in the caller's words, and goes on with the server's.
class ImapConnection
{
public:
    explicit ImapConnection(ServerEndpoint endpoint);
    ~ImapConnection();
    ImapConnection(const ImapConnection &) = delete;
    ImapConnection &operator=(const ImapConnection &) = delete;

    // Connects, secures the connection and signs on, going on from connectInBackground when
    // that has made the connection. Throws MailError: LoginFailure for a refused sign-on (with
    // the server's words, and kept in signOn) or an untrusted certificate; the connection is
    // then closed. A refusal kept in signOn is thrown at once.
    void open(ServerSignOn &signOn, QDeadlineTimer deadline);
    // Makes and secures the connection without waiting: ready or failed runs from the event
    // loop once it is made (secured, for implicit TLS) or cannot be, within timeoutMs. Throws
    // MailError when it cannot even begin.
    void connectInBackground(std::function<void()> ready, std::function<void(const QString &why)> failed, int timeoutMs);
    // Whether the connection still stands, without waiting: a closed peer or a BYE that
    // arrived since the last command show here.
    bool isOpen();
    // LOGOUT when the connection stands, then closes it; never throws.
    void close(QDeadlineTimer deadline);

    bool hasCapability(const QByteArray &name) const;
    // How many commands were sent on this connection.
    quint32 commandCount() const { return m_tag; }

    // The commands. Each throws ImapConnectionLost when the connection breaks. A mailbox is a
    // name that needs no quoting (INBOX); UIDs come sorted.
    void noop(QDeadlineTimer deadline, const QString &what);
    ImapSelected select(const QByteArray &mailbox, QDeadlineTimer deadline, const QString &what);
    ImapSelected examine(const QByteArray &mailbox, QDeadlineTimer deadline, const QString &what);
    // The UIDs found, sorted, each once; a UID out of range is left out.
    QList<quint64> uidSearch(const ImapSearch &search, QDeadlineTimer deadline, const QString &what);
    // items: the fetch items ("UID", "FLAGS", "BODY.PEEK[]"). Every FETCH response that names
    // a UID, including any the server sent unasked.
    QList<ImapFetched> uidFetch(const QList<quint64> &uids, const QList<QByteArray> &items, QDeadlineTimer deadline,
                                const QString &what);
    // change: "+FLAGS.SILENT", "-FLAGS", ...
    void uidStore(const QList<quint64> &uids, const QByteArray &change, const QList<QByteArray> &flags,
                  QDeadlineTimer deadline, const QString &what);
    // Removes only the messages named that are marked \Deleted; needs UIDPLUS.
    void uidExpunge(const QList<quint64> &uids, QDeadlineTimer deadline, const QString &what);
    // internalDate: the time the message counts as received, as the server gave it; none for now.
    ImapAppended append(const QByteArray &mailbox, const QList<QByteArray> &flags,
                        const std::optional<QByteArray> &internalDate, const QByteArray &message,
                        QDeadlineTimer deadline, const QString &what);
    // IDLE's answer comes over time (takeArrived): a continuation once the server idles, the
    // tagged answer (with the tag given) after done().
    QByteArray idle(QDeadlineTimer deadline);
    void done(QDeadlineTimer deadline);

    // Runs the handler from the event loop whenever bytes arrive or the connection closes,
    // until the connection is opened again or closed.
    void onArrival(const std::function<void()> &handler);
    // The responses that have arrived, without waiting, up to a goodbye. Throws
    // ImapConnectionLost when nothing arrived and the connection has closed or broken, or when
    // the server sent what cannot be read.
    QList<ImapResponse> takeArrived();

private:
    struct Result {
        QByteArray status;            // OK, NO or BAD
        QList<ImapValue> code;
        QByteArray text;
        QList<ImapResponse> untagged; // every untagged response that arrived during the command
    };
    // A piece of a command: text, or a literal that goes with its size first.
    struct Piece {
        QByteArrayView bytes;
        bool literal = false;
    };

    void reset();
    void makeSocket();
    void connectSecurely(QDeadlineTimer deadline);
    QString unreachable(bool connected, bool timedOut) const;
    void secureWithStartTls(QDeadlineTimer deadline);
    void greetAndSignOn(ServerSignOn &signOn, QDeadlineTimer deadline);
    void authenticate(ServerSignOn &signOn, QDeadlineTimer deadline);
    void refreshCapabilities(const Result &result, QDeadlineTimer deadline);
    void takeCapabilities(const QList<ImapValue> &items, qsizetype from);

    // The commands of the sign-on.
    void capability(QDeadlineTimer deadline);
    Result startTls(QDeadlineTimer deadline);
    Result authenticatePlain(const ServerSignOn &signOn, QDeadlineTimer deadline);
    Result login(const ServerSignOn &signOn, QDeadlineTimer deadline);
    void logout(QDeadlineTimer deadline);
    ImapSelected selectOrExamine(const QByteArray &command, const QByteArray &mailbox, QDeadlineTimer deadline,
                                 const QString &what);

    // Sends a command (the tag is added) and collects the responses until its tagged one;
    // each continuation request after the command gets the next of answers.
    Result run(const QList<Piece> &pieces, QDeadlineTimer deadline, const QList<QByteArrayView> &answers = {});
    // As run, but anything other than OK throws MailError (failure) with the server's words.
    Result expectOk(const QList<Piece> &pieces, QDeadlineTimer deadline, const QString &what);
    // Sends a command without waiting for its answer and gives its tag.
    QByteArray send(const QByteArray &command, QDeadlineTimer deadline);
    ImapResponse readResponse(QDeadlineTimer deadline);
    void write(QByteArrayView bytes, QDeadlineTimer deadline);
    void queue(QByteArrayView bytes);
    void flush(QDeadlineTimer deadline);
    QByteArray nextTag();
    [[noreturn]] void lost(const QString &why);
    QString serverName() const;
    // The words of a refusal, for a message: the code and text of the tagged response.
    static QString serverWords(const Result &result);

    ServerEndpoint m_endpoint;
    std::unique_ptr<QSslSocket> m_socket;
    ImapParser m_parser;
    QSet<QByteArray> m_capabilities;
    QList<ImapResponse> m_unsolicited;  // arrived between commands
    quint32 m_tag = 0;
    bool m_broken = true;
    bool m_heard = false;  // bytes arrived since the last command was sent
    bool m_connectedAhead = false;  // made by connectInBackground, for open to go on from
};

// A server's text fit for a message: the start of it, control characters as blanks.
QString Printable(const QByteArray &bytes);
