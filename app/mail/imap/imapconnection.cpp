/*
 * Drives one IMAP connection synchronously over a QSslSocket. open builds the encrypted channel,
 * learns the capabilities and signs on; after that run writes a command and pulls responses out of
 * the shared parser through readResponse until the one with its tag arrives. A break during an
 * exchange ends in lost, which marks the connection broken and throws, so open has to be called
 * again before the next command. The capability set steers the way of signing on and the form of
 * literals, so it is rebuilt after STARTTLS and after sign-on.
 */
#include "mail/imap/imapconnection.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

namespace {

// Nested lists are rendered by recursion: an item A followed by a list of B and C gives "A (B C)".
QByteArray ValueText(const QList<ImapValue> &items)
{
    QByteArray text;
    for (const ImapValue &item : items) {
        if (!text.isEmpty())
            text += ' ';
        text += item.kind == ImapValue::List ? "(" + ValueText(item.items) + ")" : item.toBytes();
    }
    return text;
}

// Qt's waitFor functions take an int and read a negative one as no limit, so the result is kept
// between 0 and 86,400,000 ms. An expired deadline gives 0, a look at the present state without
// waiting.
int Remaining(QDeadlineTimer deadline)
{
    const qint64 left = deadline.remainingTime();
    return left < 0 ? 0 : static_cast<int>(qMin<qint64>(left, 24 * 3600 * 1000));
}

} // namespace

// The cut to 300 bytes comes before decoding, so a multi-byte character split at the limit ends as
// a replacement character. CR and LF count as control characters and become blanks too.
QString Printable(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes.left(300));
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return text.trimmed();
}

ImapConnectionLost::ImapConnectionLost(const QString &description, bool unanswered)
    : MailError(MailErrorNumber::Failure, description)
    , m_unanswered(unanswered)
{
}

// A code ALERT with the text "Try later" gives "[ALERT] Try later". With neither code nor text the
// bare status, such as NO, is returned.
QString ServerWords(const ImapConnection::Result &result)
{
    QString words = Printable(result.text);
    if (!result.code.isEmpty())
        words = QStringLiteral("[%1] %2").arg(Printable(ValueText(result.code)), words).trimmed();
    return words.isEmpty() ? QString::fromLatin1(result.status) : words;
}

ImapConnection::ImapConnection(ServerEndpoint endpoint)
    : m_endpoint(std::move(endpoint))
{
}

// Defined here because the header only forward-declares QSslSocket, and unique_ptr needs the
// complete type to delete it.
ImapConnection::~ImapConnection() = default;

QString ImapConnection::serverName() const
{
    return QStringLiteral("%1:%2").arg(m_endpoint.host).arg(m_endpoint.port);
}

// The flag is set before the throw, so isOpen and run refuse the connection until open clears it.
// If no bytes arrived since the last tag was made, m_heard is false and the exception reports the
// command as unanswered.
void ImapConnection::lost(const QString &why)
{
    m_broken = true;
    if (m_socket)
        m_socket->abort();
    throw ImapConnectionLost(QStringLiteral("The connection to the mail server %1 failed: %2").arg(serverName(), why), !m_heard);
}

bool ImapConnection::hasCapability(const QByteArray &name) const
{
    return m_capabilities.contains(name.toUpper());
}

// Resets the state of an earlier connection, so the same object can be opened again. m_broken must
// be cleared before the steps below, since run refuses to send while it is set.
void ImapConnection::open(const QString &user, const QString &password, QDeadlineTimer deadline)
{
    m_socket.reset();
    m_parser = ImapParser();
    m_capabilities.clear();
    m_unsolicited.clear();
    m_broken = false;

    connectSecurely(deadline);
    if (m_endpoint.security == ServerEndpoint::StartTls)
        startTls(deadline);
    else {
        const ImapResponse greeting = readResponse(deadline);
        if (greeting.status == "BYE")
            throw MailError(MailErrorNumber::LoginFailure, QStringLiteral("The mail server %1 refused the connection: %2")
                                                               .arg(serverName(), Printable(greeting.text)));
        if (greeting.status != "OK" && greeting.status != "PREAUTH")
            lost(QStringLiteral("it did not greet as an IMAP server"));
        takeCapabilities(greeting.code, 0);
        // PREAUTH means that the session is signed on already, so no password is sent. The empty
        // Result holds no capability list, which makes refreshCapabilities ask for one.
        if (greeting.status == "PREAUTH") {
            refreshCapabilities(Result{}, deadline);
            return;
        }
        refreshCapabilities(Result{{}, greeting.code, {}, {}}, deadline);
    }
    authenticate(user, password, deadline);
}

// Finishes the handshake for implicit TLS; for STARTTLS the socket is still unencrypted on return
// and startTls goes on from there. The waits share one deadline: if 30 s are allowed and
// connecting takes 4, the handshake has 26 left.
void ImapConnection::connectSecurely(QDeadlineTimer deadline)
{
    m_socket = std::make_unique<QSslSocket>();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (!m_endpoint.caFile.isEmpty()) {
        const QList<QSslCertificate> anchors = QSslCertificate::fromPath(m_endpoint.caFile, QSsl::Pem);
        if (anchors.isEmpty())
            throw MailError(MailErrorNumber::LoginFailure,
                            QStringLiteral("The certificate file %1 of the mail profile (CaFile=) holds no certificate "
                                           "that can be read").arg(m_endpoint.caFile));
        configuration.addCaCertificates(anchors);
    }
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    configuration.setProtocol(QSsl::SecureProtocols);
    m_socket->setSslConfiguration(configuration);
    // The certificate is matched against the configured host name, also when the connection starts
    // unencrypted and is secured later.
    m_socket->setPeerVerifyName(m_endpoint.host);

    if (m_endpoint.security == ServerEndpoint::ImplicitTls)
        m_socket->connectToHostEncrypted(m_endpoint.host, m_endpoint.port);
    else
        m_socket->connectToHost(m_endpoint.host, m_endpoint.port);
    if (!m_socket->waitForConnected(Remaining(deadline))) {
        const QString why = deadline.hasExpired() ? QStringLiteral("no connection within the time allowed")
                                                  : m_socket->errorString();
        m_broken = true;
        throw MailError(MailErrorNumber::LoginFailure,
                        QStringLiteral("The mail server %1 cannot be reached: %2").arg(serverName(), why));
    }
    // A command goes out in pieces (a literal after its size): no waiting for the peer's ACK.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (m_endpoint.security == ServerEndpoint::ImplicitTls && !m_socket->waitForEncrypted(Remaining(deadline))) {
        QStringList problems;
        for (const QSslError &error : m_socket->sslHandshakeErrors())
            problems.append(error.errorString());
        m_broken = true;
        m_socket->abort();
        if (!problems.isEmpty())
            throw MailError(MailErrorNumber::LoginFailure,
                            QStringLiteral("The mail server %1 was refused: its certificate is not trusted (%2)")
                                .arg(serverName(), problems.join(QStringLiteral("; "))));
        throw MailError(MailErrorNumber::LoginFailure,
                        QStringLiteral("The mail server %1 could not secure the connection: %2")
                            .arg(serverName(), deadline.hasExpired() ? QStringLiteral("no answer within the time allowed")
                                                                     : m_socket->errorString()));
    }
}

void ImapConnection::startTls(QDeadlineTimer deadline)
{
    const ImapResponse greeting = readResponse(deadline);
    // PREAUTH fails here too: IMAP allows STARTTLS only before sign-on, so such a session could no
    // longer be encrypted.
    if (greeting.status != "OK")
        throw MailError(MailErrorNumber::LoginFailure,
                        QStringLiteral("The mail server %1 did not greet as an IMAP server ready to secure the connection: %2")
                            .arg(serverName(), Printable(greeting.status + ' ' + greeting.text)));
    takeCapabilities(greeting.code, 0);
    if (!hasCapability("STARTTLS"))
        refreshCapabilities(Result{}, deadline);
    if (!hasCapability("STARTTLS"))
        throw MailError(MailErrorNumber::LoginFailure,
                        QStringLiteral("The mail server %1 does not offer STARTTLS: the connection cannot be secured")
                            .arg(serverName()));
    const Result result = run("STARTTLS", deadline);
    if (result.status != "OK")
        throw MailError(MailErrorNumber::LoginFailure,
                        QStringLiteral("The mail server %1 refused STARTTLS: %2").arg(serverName(), ServerWords(result)));
    // Whatever came in the clear after the answer could be an attacker's: refuse it.
    if (m_parser.pending() > 0 || m_socket->bytesAvailable() > 0)
        lost(QStringLiteral("it sent data in the clear after agreeing to STARTTLS"));
    // Both hold what came unencrypted. A capability list sent in the clear could have been altered
    // on the way and must not decide how to sign on, so it is asked for again after the handshake.
    m_parser = ImapParser();
    m_capabilities.clear();
    m_socket->startClientEncryption();
    if (!m_socket->waitForEncrypted(Remaining(deadline))) {
        QStringList problems;
        for (const QSslError &error : m_socket->sslHandshakeErrors())
            problems.append(error.errorString());
        m_broken = true;
        m_socket->abort();
        throw MailError(MailErrorNumber::LoginFailure,
                        problems.isEmpty()
                            ? QStringLiteral("The mail server %1 could not secure the connection").arg(serverName())
                            : QStringLiteral("The mail server %1 was refused: its certificate is not trusted (%2)")
                                  .arg(serverName(), problems.join(QStringLiteral("; "))));
    }
    refreshCapabilities(Result{}, deadline);
}

void ImapConnection::authenticate(const QString &user, const QString &password, QDeadlineTimer deadline)
{
    const QByteArray userBytes = user.toUtf8();
    const QByteArray passwordBytes = password.toUtf8();
    Result result;
    if (hasCapability("AUTH=PLAIN")) {
        // PLAIN wants an empty authorization identity, the user and the password, separated by NUL
        // bytes. User "bob" with password "pw" makes 1 + 3 + 1 + 2 = 7 bytes, so 12 characters of
        // base64. Without SASL-IR, run holds this back until the server's continuation request.
        const QByteArray response = (QByteArray() + '\0' + userBytes + '\0' + passwordBytes).toBase64();
        result = hasCapability("SASL-IR") ? run("AUTHENTICATE PLAIN " + response, deadline)
                                          : run({"AUTHENTICATE PLAIN"}, deadline, {response});
    } else if (!hasCapability("LOGINDISABLED")) {
        const auto quotedUser = ImapQuoted(userBytes);
        const auto quotedPassword = ImapQuoted(passwordBytes);
        // run reads entries at even positions as text and at odd ones as literals. Two quotable
        // values stay in one text entry; a user that needs a literal gives "LOGIN ", user, " ",
        // and a quoted password then joins that last entry.
        QList<QByteArray> parts{"LOGIN "};
        // A name or password that cannot be quoted goes as a literal.
        if (quotedUser)
            parts.last() += *quotedUser + ' ';
        else
            parts << userBytes << " ";
        if (quotedPassword)
            parts.last() += *quotedPassword;
        else
            parts << passwordBytes << "";
        result = run(parts, deadline);
    } else {
        throw MailError(MailErrorNumber::LoginFailure,
                        QStringLiteral("The mail server %1 offers no way to sign on that the program knows (AUTH=PLAIN or LOGIN)")
                            .arg(serverName()));
    }
    if (result.status != "OK")
        throw MailError(MailErrorNumber::LoginFailure,
                        QStringLiteral("The mail server %1 refused the sign-on of %2: %3").arg(serverName(), user, ServerWords(result)));
    // A server may offer other capabilities once signed on, so the old set is dropped before the
    // new one is taken.
    m_capabilities.clear();
    refreshCapabilities(result, deadline);
}

// Replaces the whole set, but leaves it untouched if the item at from is not CAPABILITY. The names
// are stored in upper case because hasCapability looks them up that way.
void ImapConnection::takeCapabilities(const QList<ImapValue> &items, qsizetype from)
{
    if (from >= items.size() || !items[from].isAtom("CAPABILITY"))
        return;
    m_capabilities.clear();
    for (qsizetype i = from + 1; i < items.size(); ++i)
        m_capabilities.insert(items[i].toBytes().toUpper());
}

// Looks in the cheapest places first, the code of the tagged reply and its untagged responses, and
// sends a CAPABILITY command when neither holds a list.
void ImapConnection::refreshCapabilities(const Result &result, QDeadlineTimer deadline)
{
    if (!result.code.isEmpty() && result.code.first().isAtom("CAPABILITY")) {
        takeCapabilities(result.code, 0);
        return;
    }
    for (const ImapResponse &response : result.untagged) {
        if (response.name() == "CAPABILITY") {
            takeCapabilities(response.data, 0);
            return;
        }
    }
    const Result asked = expectOk("CAPABILITY", deadline, QStringLiteral("The capabilities of the mail server cannot be read"));
    for (const ImapResponse &response : asked.untagged) {
        if (response.name() == "CAPABILITY")
            takeCapabilities(response.data, 0);
    }
}

bool ImapConnection::isOpen()
{
    if (m_broken || !m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    // Take in what arrived since the last command: a BYE, or the peer's close.
    if (m_socket->bytesAvailable() == 0)
        m_socket->waitForReadyRead(0);
    if (m_socket->bytesAvailable() > 0) {
        try {
            m_parser.feed(m_socket->readAll());
            while (auto response = m_parser.next()) {
                if (response->status == "BYE") {
                    m_broken = true;
                    return false;
                }
                // Kept for the next run, which returns them ahead of its own untagged responses. A
                // tagged or continuation response has no command waiting for it here and is
                // dropped.
                if (response->type == ImapResponse::Untagged)
                    m_unsolicited.append(*response);
            }
        } catch (const ImapProtocolError &) {
            m_broken = true;
            return false;
        }
    }
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void ImapConnection::close(QDeadlineTimer deadline)
{
    // LOGOUT without waiting for the goodbye: the connection goes in any case.
    if (isOpen()) {
        // run would not do here: it takes a BYE, the normal answer to LOGOUT, for a lost
        // connection.
        try {
            write(nextTag() + " LOGOUT\r\n", deadline);
        } catch (const MailError &) {
        }
    }
    if (m_socket) {
        m_socket->abort();
        m_socket.reset();
    }
    m_broken = true;
}

// Also resets m_heard, so a tag has to be taken once per command and before the command is
// written. The first tag is R1, and open does not restart the count.
QByteArray ImapConnection::nextTag()
{
    m_heard = false;
    return "R" + QByteArray::number(++m_tag);
}

void ImapConnection::write(const QByteArray &bytes, QDeadlineTimer deadline)
{
    if (!m_socket || m_socket->write(bytes) != bytes.size())
        lost(m_socket ? m_socket->errorString() : QStringLiteral("not connected"));
    // The socket's write only fills a buffer. No event loop empties it here, so the loop waits
    // until it is drained or the deadline passes.
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(Remaining(deadline)))
            lost(deadline.hasExpired() ? QStringLiteral("it took no data within the time allowed")
                                       : m_socket->errorString());
    }
}

// The socket is read only when the parser has no complete response. One read may bring an untagged
// response and the tagged one; the second call then returns without touching the network.
ImapResponse ImapConnection::readResponse(QDeadlineTimer deadline)
{
    for (;;) {
        try {
            if (auto response = m_parser.next())
                return *response;
        } catch (const ImapProtocolError &error) {
            lost(QStringLiteral("it sent a response the program cannot read (%1)").arg(QString::fromUtf8(error.what())));
        }
        if (m_socket->bytesAvailable() == 0) {
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                lost(QStringLiteral("the server closed the connection"));
            if (!m_socket->waitForReadyRead(Remaining(deadline)) && m_socket->bytesAvailable() == 0) {
                // Tested before the socket's error, so that running out of time is reported in
                // those words.
                if (deadline.hasExpired())
                    lost(QStringLiteral("no answer within the time allowed"));
                if (m_socket->state() != QAbstractSocket::ConnectedState || m_socket->error() != QAbstractSocket::UnknownSocketError)
                    lost(m_socket->error() == QAbstractSocket::RemoteHostClosedError
                             ? QStringLiteral("the server closed the connection")
                             : m_socket->errorString());
                continue;
            }
        }
        const QByteArray bytes = m_socket->readAll();
        m_heard = m_heard || !bytes.isEmpty();
        m_parser.feed(bytes);
    }
}

// NO and BAD come back as results and leave the connection open. A BYE, a foreign tag or a
// continuation request with no answer left ends it through lost.
ImapConnection::Result ImapConnection::run(const QList<QByteArray> &parts, QDeadlineTimer deadline,
                                          const QList<QByteArray> &answers)
{
    if (m_broken || !m_socket)
        lost(QStringLiteral("not connected"));
    Result result;
    // What isOpen took in between commands comes first, which keeps the order of arrival. The
    // clear is needed because a moved-from list has no promised content.
    result.untagged = std::move(m_unsolicited);
    m_unsolicited.clear();
    const QByteArray tag = nextTag();
    const bool nonSynchronizing = hasCapability("LITERAL+");
    QByteArray pending = tag + ' ';
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i % 2 == 0) {
            pending += parts[i];
            continue;
        }
        const QByteArray &literal = parts[i];
        // For tag R2 and the parts "LOGIN ", "bob" and " x", this sends "R2 LOGIN {3}" with a line
        // break, waits for the go-ahead and then sends "bob x". With LITERAL+ the size reads {3+}
        // and the wait falls away.
        pending += '{' + QByteArray::number(literal.size()) + (nonSynchronizing ? "+}\r\n" : "}\r\n");
        write(pending, deadline);
        pending.clear();
        if (!nonSynchronizing) {
            // The server says whether it takes the literal before it is sent.
            for (;;) {
                const ImapResponse reply = readResponse(deadline);
                if (reply.type == ImapResponse::Continuation)
                    break;
                if (reply.type == ImapResponse::Untagged) {
                    if (reply.status == "BYE")
                        lost(QStringLiteral("the server said goodbye: %1").arg(Printable(reply.text)));
                    result.untagged.append(reply);
                    continue;
                }
                if (reply.tag != tag)
                    lost(QStringLiteral("it answered a command that was not sent"));
                // A tagged reply in place of the go-ahead ends the command early: it is returned,
                // and the literal is not sent.
                result.status = reply.status;
                result.code = reply.code;
                result.text = reply.text;
                return result;
            }
        }
        pending = literal;
    }
    write(pending + "\r\n", deadline);
    qsizetype answered = 0;
    for (;;) {
        ImapResponse reply = readResponse(deadline);
        if (reply.type == ImapResponse::Continuation) {
            if (answered == answers.size())
                lost(QStringLiteral("it asked for more of a command that was complete"));
            write(answers[answered++] + "\r\n", deadline);
            continue;
        }
        if (reply.type == ImapResponse::Untagged) {
            if (reply.status == "BYE")
                lost(QStringLiteral("the server said goodbye: %1").arg(Printable(reply.text)));
            result.untagged.append(std::move(reply));
            continue;
        }
        if (reply.tag != tag)
            lost(QStringLiteral("it answered a command that was not sent"));
        result.status = reply.status;
        result.code = std::move(reply.code);
        result.text = std::move(reply.text);
        return result;
    }
}

// The connection stays open after a NO or BAD; an ImapConnectionLost thrown by run passes through
// unchanged.
ImapConnection::Result ImapConnection::expectOk(const QList<QByteArray> &parts, QDeadlineTimer deadline,
                                                const QString &what)
{
    Result result = run(parts, deadline);
    if (result.status != "OK")
        throw MailError(MailErrorNumber::Failure, QStringLiteral("%1: the mail server said %2").arg(what, ServerWords(result)));
    return result;
}
