/*
 * Carries one IMAP connection over a QSslSocket: it connects, secures, signs on, sends tagged
 * commands and collects the answers. open() does the first three in one blocking call, or takes
 * over a socket that connectInBackground() has connected already. After that run() sends a command
 * and reads until its tagged answer, while send(), onArrival() and takeArrived() serve a caller
 * that works from the event loop. Responses that come between commands wait in m_unsolicited for
 * the next reader. Once m_broken is set, commands fail until open() or connectInBackground()
 * starts afresh.
 */
#include "mail/imap/imapconnection.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include "mail/mapi/mailworker.h"

namespace {

// Writes parsed values back as protocol text, with nested lists in brackets, so that a response
// code can be shown in a message.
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

// An expired deadline gives 0, which makes the socket waits a mere poll. The cap of one day,
// 86,400,000 ms, keeps the value within an int.
int Remaining(QDeadlineTimer deadline)
{
    const qint64 left = deadline.remainingTime();
    return left < 0 ? 0 : static_cast<int>(qMin<qint64>(left, 24 * 3600 * 1000));
}

// A wait is cut into slices of this, so that a call the user cancelled ends within one.
constexpr int WaitSliceMs = 50;

// Runs wait (a socket's waitFor..., given the milliseconds it may take) in slices until it
// gives true, the deadline passes, the socket fails or the call is cancelled.
template <class Wait>
bool WaitInSlices(const QAbstractSocket &socket, QDeadlineTimer deadline, Wait wait)
{
    for (;;) {
        if (MailCallCancelled())
            return false;
        // Tried before the deadline is judged, so that even an expired deadline gets one look at
        // what is there already.
        if (wait(qMin(Remaining(deadline), WaitSliceMs)))
            return true;
        // A slice that runs out reports SocketTimeoutError, and UnknownSocketError is what a
        // socket holds before any error. Neither ends the wait; another error does.
        const QAbstractSocket::SocketError error = socket.error();
        if (deadline.hasExpired() || socket.state() != QAbstractSocket::ConnectedState
            || (error != QAbstractSocket::SocketTimeoutError && error != QAbstractSocket::UnknownSocketError))
            return false;
    }
}

const QString Cancelled = QStringLiteral("the wait for it was cancelled");

} // namespace

// Makes server text fit for a message on one line: at most 300 bytes are taken, and control
// characters such as line breaks become spaces.
QString Printable(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes.left(300));
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return text.trimmed();
}

std::shared_ptr<ServerSignOn> ServerSignOn::Make(const QString &user, QStringView password)
{
    auto signOn = std::make_shared<ServerSignOn>();
    signOn->user = user;
    signOn->password = SecretBytes::FromText(password);
    return signOn;
}

ImapConnectionLost::ImapConnectionLost(const QString &description, bool unanswered)
    : MailError(MailErrorNumber::Failure, description)
    , m_unanswered(unanswered)
{
}

// Gives the text with the response code in front, as in "[UNAVAILABLE] Try later". When the server
// sent neither, the bare status, such as "NO", stands in, so that a message does not end in
// nothing.
QString ImapConnection::serverWords(const Result &result)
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

// Defined here, where QSslSocket is a complete type, as deleting it through the unique_ptr
// requires.
ImapConnection::~ImapConnection() = default;

QString ImapConnection::serverName() const
{
    return QStringLiteral("%1:%2").arg(m_endpoint.host).arg(m_endpoint.port);
}

// Always throws, so callers put no return after it. The flag passed on says that nothing has been
// read since the last command got its tag: nextTag() clears m_heard and readResponse() sets it.
// That lets a catcher tell a connection that died silently from one that broke off in the middle
// of an answer.
void ImapConnection::lost(const QString &why)
{
    m_broken = true;
    if (m_socket)
        m_socket->abort();
    throw ImapConnectionLost(QStringLiteral("The connection to the mail server %1 failed: %2").arg(serverName(), why), !m_heard);
}

bool ImapConnection::hasCapability(const QByteArray &name) const
{
    // Names are stored in upper case by takeCapabilities(), hence the conversion.
    return m_capabilities.contains(name.toUpper());
}

// The parser is replaced too, since half a response from the old connection would garble the first
// one of the new. The tag counter is left alone, so tags go on counting across connections.
void ImapConnection::reset()
{
    m_socket.reset();
    m_parser = ImapParser();
    m_capabilities.clear();
    m_unsolicited.clear();
    m_broken = false;
    m_connectedAhead = false;
}

void ImapConnection::open(ServerSignOn &signOn, QDeadlineTimer deadline)
{
    // A refusal recorded earlier is thrown again without connecting, so a wrong password is not
    // sent to the server over and over.
    if (signOn.refusal)
        throw *signOn.refusal;
    try {
        // A socket connected by connectInBackground() is used as it is; reset() would throw it
        // away.
        if (!m_connectedAhead) {
            reset();
            connectSecurely(deadline);
        }
        // Cleared before signing on, so that after a failure the next open() makes a new
        // connection.
        m_connectedAhead = false;
        greetAndSignOn(signOn, deadline);
    } catch (const MailError &) {
        // A connection that did not get as far as signing on is of no use to anyone: a later
        // command on it would only meet the server's refusals.
        m_broken = true;
        if (m_socket)
            m_socket->abort();
        throw;
    }
}

void ImapConnection::greetAndSignOn(ServerSignOn &signOn, QDeadlineTimer deadline)
{
    // With STARTTLS the greeting is read inside secureWithStartTls(), as it comes before
    // encryption; reading one here as well would wait for a second that does not come.
    if (m_endpoint.security == ServerEndpoint::StartTls) {
        secureWithStartTls(deadline);
    } else {
        const ImapResponse greeting = readResponse(deadline);
        if (greeting.status == "BYE")
            throw MailError(MailErrorNumber::LoginFailure, QStringLiteral("The mail server %1 refused the connection: %2")
                                                               .arg(serverName(), Printable(greeting.text)));
        if (greeting.status != "OK" && greeting.status != "PREAUTH")
            lost(QStringLiteral("it did not greet as an IMAP server"));
        takeCapabilities(greeting.code, 0);
        // PREAUTH means that the server regards the connection as signed on already, so
        // authenticate() is skipped. The empty Result makes refreshCapabilities() ask with a
        // command.
        if (greeting.status == "PREAUTH") {
            refreshCapabilities(Result{}, deadline);
            return;
        }
        // Hands over the greeting's code: if it lists the capabilities, no CAPABILITY command is
        // needed.
        refreshCapabilities(Result{{}, greeting.code, {}, {}}, deadline);
    }
    authenticate(signOn, deadline);
}

// Starts the connection but does not wait for it; connectSecurely() and connectInBackground() each
// wait in their own way. The TLS settings and the name to verify have to be in place before
// connecting, because with implicit TLS the handshake follows by itself.
void ImapConnection::makeSocket()
{
    m_socket = std::make_unique<QSslSocket>();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (!m_endpoint.caFile.isEmpty()) {
        const QList<QSslCertificate> anchors = QSslCertificate::fromPath(m_endpoint.caFile, QSsl::Pem);
        // Stops here, since going on without the named certificates would show up later as a
        // certificate error that does not mention the file.
        if (anchors.isEmpty())
            throw MailError(MailErrorNumber::LoginFailure,
                            QStringLiteral("The certificate file %1 of the mail profile (CaFile=) holds no certificate "
                                           "that can be read").arg(m_endpoint.caFile));
        // Adds to the default authorities and does not replace them, so a server with a publicly
        // issued certificate still passes.
        configuration.addCaCertificates(anchors);
    }
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    configuration.setProtocol(QSsl::SecureProtocols);
    m_socket->setSslConfiguration(configuration);
    m_socket->setPeerVerifyName(m_endpoint.host);
    if (m_endpoint.security == ServerEndpoint::ImplicitTls)
        m_socket->connectToHostEncrypted(m_endpoint.host, m_endpoint.port);
    else
        m_socket->connectToHost(m_endpoint.host, m_endpoint.port);
}

// Chooses the message by how far the attempt got: no connection at all, a certificate that failed
// verification, or another failure to secure it. Certificate problems come before the timeout, as
// they say more.
QString ImapConnection::unreachable(bool connected, bool timedOut) const
{
    if (!connected)
        return QStringLiteral("The mail server %1 cannot be reached: %2")
            .arg(serverName(), timedOut ? QStringLiteral("no connection within the time allowed") : m_socket->errorString());
    QStringList problems;
    for (const QSslError &error : m_socket->sslHandshakeErrors())
        problems.append(error.errorString());
    if (!problems.isEmpty())
        return QStringLiteral("The mail server %1 was refused: its certificate is not trusted (%2)")
            .arg(serverName(), problems.join(QStringLiteral("; ")));
    return QStringLiteral("The mail server %1 could not secure the connection: %2")
        .arg(serverName(), timedOut ? QStringLiteral("no answer within the time allowed") : m_socket->errorString());
}

void ImapConnection::connectSecurely(QDeadlineTimer deadline)
{
    makeSocket();
    // Not cut into slices: WaitInSlices() gives up on a socket that is not in ConnectedState,
    // which one still connecting is not.
    if (!m_socket->waitForConnected(Remaining(deadline))) {
        m_broken = true;
        throw MailError(MailErrorNumber::LoginFailure, unreachable(false, deadline.hasExpired()));
    }
    // A command goes out in pieces (a literal after its size): no waiting for the peer's ACK.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (m_endpoint.security == ServerEndpoint::ImplicitTls
        && !WaitInSlices(*m_socket, deadline, [this](int ms) { return m_socket->waitForEncrypted(ms); })) {
        m_broken = true;
        const bool cancelled = MailCallCancelled();
        // Put together before abort(), while the socket still shows how the attempt failed.
        const QString why = cancelled ? QStringLiteral("The mail server %1: %2").arg(serverName(), Cancelled)
                                      : unreachable(true, deadline.hasExpired());
        m_socket->abort();
        // A cancelled call is a plain failure, so that it is not taken for a problem with the
        // logon.
        throw MailError(cancelled ? MailErrorNumber::Failure : MailErrorNumber::LoginFailure, why);
    }
}

// Needs a running event loop in the socket's thread. One of the two callbacks is called, once,
// unless the socket is destroyed first, and then neither is. After ready, open() goes on with the
// socket, reading the greeting and signing on.
void ImapConnection::connectInBackground(std::function<void()> ready, std::function<void(const QString &)> failed,
                                         int timeoutMs)
{
    reset();
    makeSocket();
    QSslSocket *socket = m_socket.get();
    // Shared by the lambdas below, which outlive this call. The first outcome sets over, and later
    // signals or the timer then find nothing left to do.
    struct Attempt {
        bool connected = false;
        bool over = false;
        QList<QMetaObject::Connection> connections;
    };
    const auto attempt = std::make_shared<Attempt>();
    // The outcome is told from the event loop, never from inside the socket's own signals: the
    // one told goes on to use the socket, or drops it.
    const auto finish = [this, socket, attempt, ready = std::move(ready), failed = std::move(failed)](bool timedOut) {
        if (attempt->over)
            return;
        attempt->over = true;
        for (const QMetaObject::Connection &connection : std::as_const(attempt->connections))
            QObject::disconnect(connection);
        // STARTTLS needs no more than the plain connection at this point, as encryption follows in
        // secureWithStartTls(). With implicit TLS the handshake must be complete. An error signal
        // also arrives with timedOut false, so it is this state that decides.
        const bool secured = m_endpoint.security == ServerEndpoint::StartTls ? attempt->connected : socket->isEncrypted();
        if (secured && !timedOut) {
            m_connectedAhead = true;
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            // With the socket as context, the queued call is dropped if the socket is deleted
            // before the event loop gets to it.
            QMetaObject::invokeMethod(socket, ready, Qt::QueuedConnection);
            return;
        }
        const QString why = unreachable(attempt->connected, timedOut);
        m_broken = true;
        socket->abort();
        QMetaObject::invokeMethod(socket, [failed, why] { failed(why); }, Qt::QueuedConnection);
    };
    attempt->connections << QObject::connect(socket, &QAbstractSocket::connected, socket, [attempt, finish, this] {
        attempt->connected = true;
        if (m_endpoint.security == ServerEndpoint::StartTls)
            finish(false);
    });
    attempt->connections << QObject::connect(socket, &QSslSocket::encrypted, socket, [finish] { finish(false); });
    attempt->connections << QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, [finish] { finish(false); });
    // Covers connecting and the handshake together. It is not stopped on success; over makes it
    // harmless.
    QTimer::singleShot(timeoutMs, socket, [finish] { finish(true); });
}

// Goes from the clear greeting to an encrypted connection, or throws; there is no falling back to
// clear text. The sign-on comes after this, so the password is not sent before encryption.
void ImapConnection::secureWithStartTls(QDeadlineTimer deadline)
{
    const ImapResponse greeting = readResponse(deadline);
    // PREAUTH is turned away here too: STARTTLS is allowed only before sign-on, so such a
    // connection could not be secured.
    if (greeting.status != "OK")
        throw MailError(MailErrorNumber::LoginFailure,
                        QStringLiteral("The mail server %1 did not greet as an IMAP server ready to secure the connection: %2")
                            .arg(serverName(), Printable(greeting.status + ' ' + greeting.text)));
    takeCapabilities(greeting.code, 0);
    // The server is asked only if its greeting did not already list STARTTLS.
    if (!hasCapability("STARTTLS"))
        refreshCapabilities(Result{}, deadline);
    if (!hasCapability("STARTTLS"))
        throw MailError(MailErrorNumber::LoginFailure,
                        QStringLiteral("The mail server %1 does not offer STARTTLS: the connection cannot be secured")
                            .arg(serverName()));
    const Result result = startTls(deadline);
    if (result.status != "OK")
        throw MailError(MailErrorNumber::LoginFailure,
                        QStringLiteral("The mail server %1 refused STARTTLS: %2").arg(serverName(), serverWords(result)));
    // Whatever came in the clear after the answer could be an attacker's: refuse it.
    if (m_parser.pending() > 0 || m_socket->bytesAvailable() > 0)
        lost(QStringLiteral("it sent data in the clear after agreeing to STARTTLS"));
    // What the server said in the clear must not count once TLS is up: both parser and
    // capabilities start empty, and the list is asked for again over the encrypted connection at
    // the end.
    m_parser = ImapParser();
    m_capabilities.clear();
    m_socket->startClientEncryption();
    if (!WaitInSlices(*m_socket, deadline, [this](int ms) { return m_socket->waitForEncrypted(ms); })) {
        if (MailCallCancelled())
            lost(Cancelled);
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

namespace {

// A refusal the server gives while it cannot check the password (RFC 5530) says nothing of it.
bool Temporary(const QList<ImapValue> &code)
{
    return !code.isEmpty() && code.first().isAtom("UNAVAILABLE");
}

} // namespace

// Prefers AUTHENTICATE PLAIN and falls back to LOGIN unless the server forbids it with
// LOGINDISABLED. Needs an up-to-date capability list, which greetAndSignOn() has fetched by then.
void ImapConnection::authenticate(ServerSignOn &signOn, QDeadlineTimer deadline)
{
    Result result;
    if (hasCapability("AUTH=PLAIN"))
        result = authenticatePlain(signOn, deadline);
    else if (!hasCapability("LOGINDISABLED"))
        result = login(signOn, deadline);
    else
        throw MailError(MailErrorNumber::LoginFailure,
                        QStringLiteral("The mail server %1 offers no way to sign on that the program knows (AUTH=PLAIN or LOGIN)")
                            .arg(serverName()));
    if (result.status != "OK") {
        const MailError refused(MailErrorNumber::LoginFailure, QStringLiteral("The mail server %1 refused the sign-on of %2: %3")
                                                                   .arg(serverName(), signOn.user, serverWords(result)));
        // Only a NO that is not temporary is remembered, and from then on open() throws it for
        // every connection sharing this sign-on. After "NO [UNAVAILABLE]" or a BAD nothing is
        // stored, so a later open() tries the password again.
        if (result.status == "NO" && !Temporary(result.code))
            signOn.refusal = refused;
        throw refused;
    }
    // A server may offer more after sign-on than before it, so the old list is dropped and taken
    // from the answer or asked for anew.
    m_capabilities.clear();
    refreshCapabilities(result, deadline);
}

// Replaces the whole set, but only if the item at from is the word CAPABILITY; otherwise the set
// stays as it was. "CAPABILITY IMAP4rev1 IDLE" gives IMAP4REV1 and IDLE.
void ImapConnection::takeCapabilities(const QList<ImapValue> &items, qsizetype from)
{
    if (from >= items.size() || !items[from].isAtom("CAPABILITY"))
        return;
    m_capabilities.clear();
    for (qsizetype i = from + 1; i < items.size(); ++i)
        m_capabilities.insert(items[i].toBytes().toUpper());
}

// Looks for a list in the result's code, then in its untagged responses, and sends a CAPABILITY
// command only when neither has one, which saves a round trip.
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
    capability(deadline);
}

// More than a query: it reads what has arrived, keeps untagged responses for the next command, and
// marks the connection broken on a BYE or unreadable data. It does not throw for these but gives
// false.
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
                if (response->type == ImapResponse::Untagged)
                    m_unsolicited.append(*response);
            }
        } catch (const ImapProtocolError &) {
            m_broken = true;
            return false;
        }
    }
    // Looked at again, because the poll above may have found that the peer closed the connection.
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void ImapConnection::close(QDeadlineTimer deadline)
{
    // LOGOUT is a courtesy: if it fails, the socket is dropped all the same, so the error is
    // swallowed.
    if (isOpen()) {
        try {
            logout(deadline);
        } catch (const MailError &) {
        }
    }
    if (m_socket) {
        m_socket->abort();
        m_socket.reset();
    }
    // Makes later commands fail as not connected until the connection is opened again.
    m_broken = true;
}

// Starts a new command: tags run R1, R2 and so on, and m_heard is cleared so that lost() can tell
// whether anything came back since.
QByteArray ImapConnection::nextTag()
{
    m_heard = false;
    return "R" + QByteArray::number(++m_tag);
}

// Only fills the socket's buffer; flush() sees it sent. This way the pieces of a command can go
// out together.
void ImapConnection::queue(QByteArrayView bytes)
{
    if (!m_socket || m_socket->write(bytes.data(), bytes.size()) != bytes.size())
        lost(m_socket ? m_socket->errorString() : QStringLiteral("not connected"));
}

void ImapConnection::flush(QDeadlineTimer deadline)
{
    // A wait returns once some bytes are written, not all of them, hence the loop.
    while (m_socket->bytesToWrite() > 0) {
        if (!WaitInSlices(*m_socket, deadline, [this](int ms) { return m_socket->waitForBytesWritten(ms); }))
            lost(MailCallCancelled()        ? Cancelled
                 : deadline.hasExpired() ? QStringLiteral("it took no data within the time allowed")
                                       : m_socket->errorString());
    }
}

void ImapConnection::write(QByteArrayView bytes, QDeadlineTimer deadline)
{
    queue(bytes);
    flush(deadline);
}

// Blocks until one whole response is there or throws through lost(). The caller has to make sure
// that m_socket exists.
ImapResponse ImapConnection::readResponse(QDeadlineTimer deadline)
{
    for (;;) {
        try {
            // The parser comes first: one read can bring several responses, and waiting on the
            // socket while one is in hand could last until the deadline.
            if (auto response = m_parser.next())
                return *response;
        } catch (const ImapProtocolError &error) {
            lost(QStringLiteral("it sent a response the program cannot read (%1)").arg(QString::fromUtf8(error.what())));
        }
        if (m_socket->bytesAvailable() == 0) {
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                lost(QStringLiteral("the server closed the connection"));
            // The wait can fail although data came in, for instance just before the peer closed;
            // those bytes are still read, so that a last BYE is not lost.
            if (!WaitInSlices(*m_socket, deadline, [this](int ms) { return m_socket->waitForReadyRead(ms); })
                && m_socket->bytesAvailable() == 0) {
                if (MailCallCancelled())
                    lost(Cancelled);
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

// Gives back whatever tagged status the server sent, NO and BAD included; judging it is the
// caller's part. It throws only when the connection can no longer be used. The answers are sent
// one by one, each when the server asks for more after the complete command.
ImapConnection::Result ImapConnection::run(const QList<Piece> &pieces, QDeadlineTimer deadline,
                                           const QList<QByteArrayView> &answers)
{
    if (m_broken || !m_socket)
        lost(QStringLiteral("not connected"));
    Result result;
    // Responses that arrived between commands are put in front of this command's own, so they
    // reach a caller in the order they came.
    result.untagged = std::move(m_unsolicited);
    m_unsolicited.clear();
    const QByteArray tag = nextTag();
    const bool nonSynchronizing = hasCapability("LITERAL+");
    queue(tag + ' ');
    for (const Piece &piece : pieces) {
        if (!piece.literal) {
            queue(piece.bytes);
            continue;
        }
        // Five bytes are announced as "{5}", after which the server must agree before they are
        // sent. With LITERAL+ it is "{5+}" and the bytes follow at once.
        queue('{' + QByteArray::number(piece.bytes.size()) + (nonSynchronizing ? "+}\r\n" : "}\r\n"));
        if (!nonSynchronizing) {
            flush(deadline);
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
                // A tagged answer at this point means that the server turned the literal down and
                // the command is over. Sending the rest would be read as a new command.
                result.status = reply.status;
                result.code = reply.code;
                result.text = reply.text;
                return result;
            }
        }
        queue(piece.bytes);
    }
    queue("\r\n");
    flush(deadline);
    qsizetype answered = 0;
    for (;;) {
        ImapResponse reply = readResponse(deadline);
        if (reply.type == ImapResponse::Continuation) {
            // AUTHENTICATE PLAIN without an initial response brings one answer, for example. A
            // request beyond those supplied cannot be met, and waiting on would hang until the
            // deadline.
            if (answered == answers.size())
                lost(QStringLiteral("it asked for more of a command that was complete"));
            queue(answers[answered++]);
            queue("\r\n");
            flush(deadline);
            continue;
        }
        if (reply.type == ImapResponse::Untagged) {
            if (reply.status == "BYE")
                lost(QStringLiteral("the server said goodbye: %1").arg(Printable(reply.text)));
            result.untagged.append(std::move(reply));
            continue;
        }
        // A foreign tag shows that commands and answers are out of step, so no later answer could
        // be matched either.
        if (reply.tag != tag)
            lost(QStringLiteral("it answered a command that was not sent"));
        result.status = reply.status;
        result.code = std::move(reply.code);
        result.text = std::move(reply.text);
        return result;
    }
}

// Returns once the command is written, without waiting for an answer. The caller keeps the tag to
// recognise the tagged answer among what takeArrived() gives later.
QByteArray ImapConnection::send(const QByteArray &command, QDeadlineTimer deadline)
{
    if (m_broken || !m_socket)
        lost(QStringLiteral("not connected"));
    QByteArray tag = nextTag();
    write(tag + ' ' + command + "\r\n", deadline);
    return tag;
}

// The handler is told of data, a close and an error alike, and finds out which from takeArrived().
// The connections belong to the present socket: once reset() or close() drops it, they are gone
// and have to be made again.
void ImapConnection::onArrival(const std::function<void()> &handler)
{
    if (!m_socket)
        return;
    QObject::connect(m_socket.get(), &QIODevice::readyRead, m_socket.get(), handler);
    QObject::connect(m_socket.get(), &QAbstractSocket::disconnected, m_socket.get(), handler);
    QObject::connect(m_socket.get(), &QAbstractSocket::errorOccurred, m_socket.get(), handler);
}

// Takes what is there without waiting, so an empty list is a normal result. It starts with the
// responses that isOpen() set aside.
QList<ImapResponse> ImapConnection::takeArrived()
{
    if (m_broken || !m_socket)
        lost(QStringLiteral("not connected"));
    QList<ImapResponse> arrived = std::move(m_unsolicited);
    m_unsolicited.clear();
    try {
        if (m_socket->bytesAvailable() > 0)
            m_parser.feed(m_socket->readAll());
        while (auto response = m_parser.next()) {
            arrived.append(std::move(*response));
            // Nothing comes after a goodbye.
            if (arrived.last().type == ImapResponse::Untagged && arrived.last().status == "BYE") {
                m_broken = true;
                return arrived;
            }
        }
    } catch (const ImapProtocolError &error) {
        lost(QStringLiteral("it sent a response the program cannot read (%1)").arg(QString::fromUtf8(error.what())));
    }
    // A close is reported only when there is nothing left to hand over, so the last responses
    // reach the caller first and the next call throws.
    if (arrived.isEmpty() && m_socket->state() != QAbstractSocket::ConnectedState)
        lost(QStringLiteral("the server closed the connection"));
    return arrived;
}

// For commands where anything but OK is a failure. The MailError for a NO or BAD leaves the
// connection usable, unlike the ImapConnectionLost that run() may throw.
ImapConnection::Result ImapConnection::expectOk(const QList<Piece> &pieces, QDeadlineTimer deadline, const QString &what)
{
    Result result = run(pieces, deadline);
    if (result.status != "OK")
        throw MailError(MailErrorNumber::Failure, QStringLiteral("%1: the mail server said %2").arg(what, serverWords(result)));
    return result;
}
