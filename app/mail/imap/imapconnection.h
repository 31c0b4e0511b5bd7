#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

#include "mail/imap/imapparser.h"
#include "mail/mapi/mailerror.h"

class QSslSocket;

// Where and how to reach a TLS server, and whom to sign on as.
struct ServerEndpoint {
    enum Security { ImplicitTls, StartTls };
    QString host;
    quint16 port = 0;
    Security security = ImplicitTls;
    QString caFile;  // an extra trust anchor (PEM), for a private CA; empty for none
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

    // Connects, secures the connection and signs on. Throws MailError: LoginFailure for a
    // refused sign-on (with the server's words) or an untrusted certificate.
    void open(const QString &user, const QString &password, QDeadlineTimer deadline);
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

private:
    void connectSecurely(QDeadlineTimer deadline);
    void startTls(QDeadlineTimer deadline);
    void authenticate(const QString &user, const QString &password, QDeadlineTimer deadline);
    void refreshCapabilities(const Result &result, QDeadlineTimer deadline);
    void takeCapabilities(const QList<ImapValue> &items, qsizetype from);
    ImapResponse readResponse(QDeadlineTimer deadline);
    void write(const QByteArray &bytes, QDeadlineTimer deadline);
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
};

// A server's text fit for a message: the start of it, control characters as blanks.
QString Printable(const QByteArray &bytes);

// The words of a refusal, for a message: the code and text of the tagged response.
QString ServerWords(const ImapConnection::Result &result);
