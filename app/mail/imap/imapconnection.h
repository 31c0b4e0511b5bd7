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

// One IMAP connection on QSslSocket, used synchronously: every wait is bounded by the
// deadline that the caller gives. The certificate chain and host name are always verified;
// the password goes only into the authentication exchange.
class ImapConnection
{
public:
    struct Result {
        QByteArray status;            // OK, NO or BAD
        QList<ImapValue> code;
        QByteArray text;
        QList<ImapResponse> untagged; // every untagged response that arrived during the command
    };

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

    // Sends a command (its parts alternate text and literal data, the tag is added) and
    // collects the responses until its tagged one; each continuation request after the
    // command gets the next of answers. Throws ImapConnectionLost.
    Result run(const QList<QByteArray> &parts, QDeadlineTimer deadline, const QList<QByteArray> &answers = {});
    Result run(const QByteArray &command, QDeadlineTimer deadline) { return run(QList<QByteArray>{command}, deadline); }
    // As run, but anything other than OK throws MailError (failure) with the server's words.
    Result expectOk(const QList<QByteArray> &parts, QDeadlineTimer deadline, const QString &what);
    Result expectOk(const QByteArray &command, QDeadlineTimer deadline, const QString &what)
    {
        return expectOk(QList<QByteArray>{command}, deadline, what);
    }

    // For a command whose answer comes over time (IDLE). Sends a command without waiting for
    // its answer and gives its tag; sends a line that continues the command under way.
    QByteArray send(const QByteArray &command, QDeadlineTimer deadline);
    void sendLine(const QByteArray &line, QDeadlineTimer deadline);
    // Runs the handler from the event loop whenever bytes arrive or the connection closes,
    // until the connection is opened again or closed.
    void onArrival(const std::function<void()> &handler);
    // The responses that have arrived, without waiting, up to a goodbye. Throws
    // ImapConnectionLost when nothing arrived and the connection has closed or broken, or when
    // the server sent what cannot be read.
    QList<ImapResponse> takeArrived();

private:
    // A piece of a command: text, or a literal that goes with its size first.
    struct Piece {
        QByteArrayView bytes;
        bool literal = false;
    };

    void reset();
    void makeSocket();
    void connectSecurely(QDeadlineTimer deadline);
    QString unreachable(bool connected, bool timedOut) const;
    void startTls(QDeadlineTimer deadline);
    void greetAndSignOn(ServerSignOn &signOn, QDeadlineTimer deadline);
    void authenticate(ServerSignOn &signOn, QDeadlineTimer deadline);
    Result runPieces(const QList<Piece> &pieces, QDeadlineTimer deadline, const QList<QByteArrayView> &answers);
    void refreshCapabilities(const Result &result, QDeadlineTimer deadline);
    void takeCapabilities(const QList<ImapValue> &items, qsizetype from);
    ImapResponse readResponse(QDeadlineTimer deadline);
    void write(QByteArrayView bytes, QDeadlineTimer deadline);
    void queue(QByteArrayView bytes);
    void flush(QDeadlineTimer deadline);
    QByteArray nextTag();
    [[noreturn]] void lost(const QString &why);
    QString serverName() const;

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

// The words of a refusal, for a message: the code and text of the tagged response.
QString ServerWords(const ImapConnection::Result &result);
