/*
 * Plays the server side of scripted IMAP conversations on a local port, over TLS with certificates
 * made by the openssl command. The constructor starts a thread that listens, then takes one client
 * connection per script and hands it to converse, which sends, reads and compares step by step.
 * That thread has no event loop, so its socket work is done through short blocking waits that also
 * notice m_stop. What the client sent and where it left the script are collected under a mutex,
 * and the test's thread gets copies.
 */
#include "fakeimapserver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>

namespace {

// Hands over the bare descriptor of each connection, for a QSslSocket to take.
class DescriptorServer : public QTcpServer
{
public:
    QList<qintptr> descriptors;

protected:
    // Replaces QTcpServer's own handling, which would wrap the descriptor in a plain QTcpSocket.
    // Descriptors queue here in order of arrival until the thread takes them.
    void incomingConnection(qintptr descriptor) override { descriptors.append(descriptor); }
};

// Runs openssl inside the folder, so the file names in the arguments can be relative. A program
// that cannot start, fails or runs over 30 seconds gives false.
bool Openssl(const QStringList &arguments, const QString &folder)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.start(QStringLiteral("openssl"), arguments);
    return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

bool MakeCertificates(const QString &folder, TestCertificates &made)
{
    const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // Makes a key with a signing request, then lets the CA sign it. The host names go through an
    // extension file because x509 -req does not take extensions over from the request unless told
    // to.
    const auto signedFor = [&](const QString &name, const QString &altNames) {
        QFile extensions(folder + QLatin1Char('/') + name + QStringLiteral(".ext"));
        if (!extensions.open(QIODevice::WriteOnly))
            return false;
        extensions.write("subjectAltName=" + altNames.toUtf8() + "\n");
        // Closing writes out the buffered text before openssl opens the file.
        extensions.close();
        return Openssl(QStringList{QStringLiteral("req")} + ecKey
                           + QStringList{QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                                         name + QStringLiteral(".csr"), QStringLiteral("-subj"), QStringLiteral("/CN=") + name},
                       folder)
            && Openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), name + QStringLiteral(".csr"),
                        QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                        QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"),
                        QStringLiteral("-extfile"), name + QStringLiteral(".ext"), QStringLiteral("-out"), name + QStringLiteral(".pem")},
                       folder);
    };
    // The CA comes first because signedFor needs ca.pem and ca.key, and the first failure skips
    // the rest. The elsewhere certificate has a trusted signer but the wrong host; the stranger
    // has the right host but no trusted signer. Each thus gives a client just one reason to refuse
    // it.
    const bool ok =
        Openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey
                    + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"), QStringLiteral("ca.pem"),
                                  QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                  QStringLiteral("/CN=Ringwell test CA"), QStringLiteral("-addext"),
                                  QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                                  QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
                folder)
        && signedFor(QStringLiteral("localhost"), QStringLiteral("DNS:localhost,IP:127.0.0.1"))
        && signedFor(QStringLiteral("elsewhere"), QStringLiteral("DNS:mail.elsewhere.invalid"))
        && Openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey
                       + QStringList{QStringLiteral("-keyout"), QStringLiteral("stranger.key"), QStringLiteral("-out"),
                                     QStringLiteral("stranger.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                     QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                                     QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")},
                   folder);
    const QString base = folder + QLatin1Char('/');
    // The values follow the order of the fields in TestCertificates. The paths are filled in even
    // when openssl failed; only the return value tells.
    made = TestCertificates{base + QStringLiteral("ca.pem"),        base + QStringLiteral("localhost.pem"),
                            base + QStringLiteral("localhost.key"), base + QStringLiteral("elsewhere.pem"),
                            base + QStringLiteral("elsewhere.key"), base + QStringLiteral("stranger.pem"),
                            base + QStringLiteral("stranger.key")};
    return ok;
}

} // namespace

const TestCertificates &Certificates()
{
    // The statics are set up in this order on the first call, and the folder lasts until the
    // process ends. A failure is not retried, but the check below runs on each call, so every test
    // that asks for the certificates reports it.
    static QTemporaryDir folder;
    static TestCertificates made;
    static const bool ok = folder.isValid() && MakeCertificates(folder.path(), made);
    EXPECT_TRUE(ok) << "openssl could not make the test certificates";
    return made;
}

FakeImapServer::FakeImapServer(QList<QList<QByteArray>> connections, Identity identity, bool plainStart)
    : m_connections(std::move(connections))
    , m_identity(std::move(identity))
    , m_plainStart(plainStart)
{
    // Carries the port from the thread back to the constructor. The lambda holds it by reference,
    // so it must not touch it after set_value, when the constructor may already have returned.
    std::promise<quint16> listening;
    std::future<quint16> port = listening.get_future();
    m_thread.reset(QThread::create([this, &listening] {
        DescriptorServer server;
        // Port 0 lets the system pick a free one. If listening fails, port() returns 0.
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            listening.set_value(0);
            return;
        }
        listening.set_value(server.serverPort());
        for (const QList<QByteArray> &script : std::as_const(m_connections)) {
            // Each script has 30 seconds for its client to connect, looked at in steps of 50 ms so
            // that m_stop is noticed soon. If none comes, the thread ends and the later scripts
            // are not played.
            QDeadlineTimer wait(30000);
            while (!m_stop && server.descriptors.isEmpty() && !wait.hasExpired())
                server.waitForNewConnection(50);
            if (server.descriptors.isEmpty())
                return;
            QSslSocket socket;
            socket.setSocketDescriptor(server.descriptors.takeFirst());
            ++m_accepted;
            converse(socket, script);
            socket.abort();
        }
    }));
    m_thread->start();
    // Blocks until the thread listens, so a client can connect as soon as the constructor returns.
    m_port = port.get();
}

FakeImapServer::~FakeImapServer()
{
    // The flag must be set before waiting, as a conversation may otherwise last until the client
    // goes. The wait must end before the members are destroyed, because the thread uses them.
    m_stop = true;
    m_thread->wait();
}

bool FakeImapServer::finish(int ms)
{
    return m_thread->wait(QDeadlineTimer(ms));
}

QList<QByteArray> FakeImapServer::received() const
{
    QMutexLocker lock(&m_mutex);
    return m_received;
}

QStringList FakeImapServer::problems() const
{
    QMutexLocker lock(&m_mutex);
    return m_problems;
}

// Takes m_mutex itself, and a QMutex is not recursive, so the caller must not hold it.
void FakeImapServer::note(const QString &problem)
{
    QMutexLocker lock(&m_mutex);
    m_problems.append(problem);
}

namespace {

// Takes the server's part in the handshake and asks the client for no certificate. The key is read
// as an EC key, the kind MakeCertificates makes. Unreadable files and a failed handshake both give
// false.
bool StartTls(QSslSocket &socket, const FakeImapServer::Identity &identity)
{
    QFile certificate(identity.certificate);
    QFile key(identity.key);
    if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return false;
    socket.setLocalCertificate(QSslCertificate(certificate.readAll()));
    socket.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.startServerEncryption();
    return socket.waitForEncrypted(10000);
}

} // namespace

void FakeImapServer::converse(QSslSocket &socket, const QList<QByteArray> &script)
{
    if (!m_plainStart && !StartTls(socket, m_identity))
        return;  // the client refused the certificate: nothing to converse about
    QByteArray buffer;
    const auto alive = [&] { return !m_stop && socket.state() == QAbstractSocket::ConnectedState; };
    // True does not mean that bytes came: after 50 ms of silence it only says the client is still
    // there. Callers therefore loop and keep their own deadline.
    const auto readMore = [&] {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(50))
            return alive();
        buffer += socket.readAll();
        return true;
    };
    // One line of the client's, with the literals it announces.
    const auto readCommand = [&](QByteArray &command) {
        // The 20 seconds cover the whole command, its literals included.
        QDeadlineTimer wait(20000);
        for (;;) {
            const qsizetype newline = buffer.indexOf('\n');
            if (newline >= 0) {
                QByteArray line = buffer.left(newline + 1);
                buffer.remove(0, newline + 1);
                command += line;
                const QByteArray trimmed = line.trimmed();
                if (!trimmed.endsWith('}') || trimmed.lastIndexOf('{') < 0)
                    return true;
                // For {12} the client waits, so it gets a "+" line before its 12 bytes are read.
                // For {12+} it sends them unasked, and the plus sign is cut off before the number
                // is read.
                const QByteArray size = trimmed.mid(trimmed.lastIndexOf('{') + 1).chopped(1);
                const bool waits = !size.endsWith('+');
                const qsizetype length = (waits ? size : size.chopped(1)).toLongLong();
                if (waits) {
                    socket.write("+ go on\r\n");
                    socket.flush();
                }
                while (buffer.size() < length) {
                    if (wait.hasExpired() || !readMore())
                        return false;
                }
                command += buffer.left(length);
                buffer.remove(0, length);
                // The command goes on after a literal, perhaps with another one, so the next line
                // is added to it.
                continue;
            }
            if (wait.hasExpired() || !readMore())
                return false;
        }
    };
    const auto send = [&](const QByteArray &bytes) {
        socket.write(bytes);
        // Without an event loop nothing is written in the background, so this waits until the
        // bytes are out or the client is gone.
        while (socket.bytesToWrite() > 0 && alive())
            socket.waitForBytesWritten(50);
    };

    for (const QByteArray &step : script) {
        if (step.startsWith("S: ")) {
            send(step.mid(3) + "\r\n");
        } else if (step.startsWith("P: ")) {
            send(step.mid(3));
        } else if (step.startsWith("F: ")) {
            const qsizetype count = step.mid(3).toLongLong();
            const QByteArray chunk(64 * 1024, 'x');
            // The last chunk is cut to size: a count of 100000 is sent as 65536 and then 34464
            // bytes.
            for (qsizetype sent = 0; sent < count && alive(); sent += chunk.size())
                send(chunk.left(qMin<qsizetype>(chunk.size(), count - sent)));
        } else if (step == "D") {
            while (alive()) {
                send("x");
                // This wait is also the pause between two bytes, and it ends early when the client
                // sends something.
                socket.waitForReadyRead(20);
                socket.readAll();
            }
        } else if (step == "X") {
            socket.disconnectFromHost();
            if (socket.state() != QAbstractSocket::UnconnectedState)
                socket.waitForDisconnected(2000);
            return;
        } else if (step == "W") {
            // Unanswered, but what the client still sends is kept, to show it did not go on.
            while (alive()) {
                socket.waitForReadyRead(50);
                buffer += socket.readAll();
            }
            buffer += socket.readAll();
            QMutexLocker lock(&m_mutex);
            for (const QByteArray &line : buffer.split('\n')) {
                if (!line.trimmed().isEmpty())
                    m_received.append(line + '\n');
            }
            return;
        } else if (step == "STARTTLS") {
            if (!StartTls(socket, m_identity)) {
                note(QStringLiteral("the client did not take the certificate after STARTTLS"));
                return;
            }
        } else if (step.startsWith("C: ")) {
            QByteArray command;
            if (!readCommand(command)) {
                note(QStringLiteral("expected \"%1\", the client sent nothing more").arg(QString::fromUtf8(step.mid(3))));
                return;
            }
            {
                // The lock sits in a block of its own so that it is released before note() locks
                // the same mutex.
                QMutexLocker lock(&m_mutex);
                m_received.append(command);
            }
            const QByteArray expected = step.mid(3);
            // Only the first line is compared; literals and what follows them are kept in
            // m_received for the test to look at. A step "C: R3 FETCH*" accepts any line that
            // starts with "R3 FETCH".
            const QByteArray line = command.left(command.indexOf('\n')).trimmed();
            const bool matches = expected.endsWith('*') ? line.startsWith(expected.chopped(1)) : line == expected;
            if (!matches) {
                note(QStringLiteral("expected \"%1\", the client sent \"%2\"")
                         .arg(QString::fromUtf8(expected), QString::fromUtf8(line)));
                return;
            }
        }
    }
    // The script is done: stay until the client goes, as a server would.
    while (alive()) {
        socket.waitForReadyRead(50);
        socket.readAll();
    }
}

QList<QByteArray> SignOnScript(const QByteArray &user, const QByteArray &password, const QByteArray &capabilities)
{
    // PLAIN joins an empty authorization name, the user and the password with NUL bytes and
    // encodes them in base64: user u with password p gives AHUAcA==.
    const QByteArray plain = (QByteArray(1, '\0') + user + '\0' + password).toBase64();
    return {"S: * OK [CAPABILITY " + capabilities + "] fake ready",
            "C: R1 AUTHENTICATE PLAIN " + plain,
            "S: R1 OK [CAPABILITY " + capabilities + "] signed on",
            "C: R2 SELECT INBOX",
            "S: * 1 EXISTS",
            "S: * OK [UIDVALIDITY 7] UIDs valid",
            "S: R2 OK [READ-WRITE] selected"};
}
