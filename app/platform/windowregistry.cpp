#include "platform/windowregistry.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

#include "platform/paths.h"

namespace {

constexpr int ConnectTimeoutMs = 2000;
constexpr int ReplyTimeoutMs = 5000;
constexpr int PeerIdleTimeoutMs = 5000;
const char accepted = '1';

std::unique_ptr<WindowRegistry> &installedRegistry()
{
    static std::unique_ptr<WindowRegistry> registry = std::make_unique<LocalWindowRegistry>();
    return registry;
}

// The runtime directory must be ours and closed to everyone else, or another user could
// stand in for a running copy.
bool PrivateRuntimeDirectory()
{
    const QString path = RuntimeDirectory();
    if (!EnsureDirectory(path))
        return false;
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink() || info.ownerId() != getuid())
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool PeerIsSameUser(QLocalSocket *socket)
{
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
}

// Serves one registered box: reads one framed text per connection, acknowledges it, then sets
// the box's text. The acknowledgement goes first, so that a command that opens a dialog here
// does not leave the other copy waiting.
class PokeServer : public QLocalServer
{
public:
    PokeServer(QLineEdit *box, qint64 handle)
        : QLocalServer(box), m_box(box), m_handle(handle)
    {
        connect(this, &QLocalServer::newConnection, this, &PokeServer::takeConnections);
    }

    qint64 handle() const { return m_handle; }

private:
    void takeConnections()
    {
        while (QLocalSocket *socket = nextPendingConnection()) {
            if (!PeerIsSameUser(socket)) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            auto *idle = new QTimer(socket);
            idle->setSingleShot(true);
            connect(idle, &QTimer::timeout, socket, &QLocalSocket::abort);
            idle->start(PeerIdleTimeoutMs);
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        }
    }

    void read(QLocalSocket *socket)
    {
        const PokeFrame frame = ReadPokeFrame(socket->peek(4 + LocalWindowRegistry::MaxTextBytes));
        if (frame.state == PokeFrame::Refused) {
            socket->abort();
            return;
        }
        if (frame.state == PokeFrame::Incomplete)
            return;
        socket->read(frame.size);
        socket->write(&accepted, 1);
        socket->flush();
        socket->disconnectFromServer();
        if (m_box)
            m_box->setText(frame.text);
    }

    QPointer<QLineEdit> m_box;
    qint64 m_handle;
};

QList<QPointer<PokeServer>> &servers()
{
    static QList<QPointer<PokeServer>> list;
    return list;
}

} // namespace

QByteArray WritePokeFrame(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(bytes.size()), frame.data());
    return frame + bytes;
}

PokeFrame ReadPokeFrame(const QByteArray &received, int maxTextBytes)
{
    PokeFrame frame;
    if (received.size() < 4)
        return frame;
    const quint32 size = qFromBigEndian<quint32>(received.constData());
    if (size > quint32(maxTextBytes)) {
        frame.state = PokeFrame::Refused;
        return frame;
    }
    if (received.size() < qsizetype(4 + size))
        return frame;
    frame.state = PokeFrame::Complete;
    frame.text = QString::fromUtf8(received.constData() + 4, qsizetype(size));
    frame.size = 4 + qsizetype(size);
    return frame;
}

QString LocalWindowRegistry::socketPath(qint64 handle)
{
    return RuntimeDirectory() + QLatin1Char('/') + QString::number(handle);
}

qint64 LocalWindowRegistry::registerTextBox(QLineEdit *box)
{
    if (!box || !PrivateRuntimeDirectory())
        return 0;
    // Listening replaces a live socket of the same name without a word: choosing a free name
    // and listening on it happen under one lock.
    QLockFile lock(RuntimeDirectory() + QStringLiteral("/registry.lock"));
    if (!lock.tryLock(ConnectTimeoutMs))
        return 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const qint64 handle = QRandomGenerator::global()->bounded(1, 0x7fffffff);
        const QString path = socketPath(handle);
        if (QFileInfo::exists(path))
            continue;
        auto *server = new PokeServer(box, handle);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (server->listen(path)) {
            servers().append(server);
            return handle;
        }
        delete server;
    }
    return 0;
}

void LocalWindowRegistry::unregisterTextBox(qint64 handle)
{
    QList<QPointer<PokeServer>> &list = servers();
    for (auto it = list.begin(); it != list.end();) {
        if (!*it) {
            it = list.erase(it);
        } else if ((*it)->handle() == handle) {
            (*it)->close();
            delete it->data();
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

bool LocalWindowRegistry::setWindowText(qint64 handle, const QString &text)
{
    if (handle <= 0)
        return false;
    const QByteArray frame = WritePokeFrame(text);
    if (frame.size() - 4 > MaxTextBytes)
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath(handle));
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    socket.write(frame);
    if (!socket.waitForBytesWritten(ReplyTimeoutMs))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(ReplyTimeoutMs))
            return false;
    }
    char reply = 0;
    return socket.read(&reply, 1) == 1 && reply == accepted;
}

std::unique_ptr<WindowRegistry> InstallWindowRegistry(std::unique_ptr<WindowRegistry> registry)
{
    std::unique_ptr<WindowRegistry> previous = std::move(installedRegistry());
    installedRegistry() = std::move(registry);
    return previous;
}

WindowRegistry &Windows()
{
    return *installedRegistry();
}
