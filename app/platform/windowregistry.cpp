/*
 * Lets copies of the program reach each other's windows and text boxes by number over local
 * sockets. A registered widget gets a server whose socket, named after its handle, lies in the
 * runtime folder, so the folder's listing is the registry. Calls first look for a server on their
 * own thread and act on it directly; otherwise they connect, send an operation letter with a
 * length-prefixed text and wait for the acknowledgement. Registering and clearing out abandoned
 * sockets take the same lock file.
 */
#include "platform/windowregistry.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/paths.h"

namespace {

constexpr int ConnectTimeoutMs = 2000;
constexpr int ReplyTimeoutMs = 5000;
constexpr int PeerIdleTimeoutMs = 5000;
const char accepted = '1';
const char *const HandleProperty = "ringwellWindowHandle";

// What another copy can ask of a registered window.
namespace Op {
constexpr char SetText = 'T';
constexpr char Caption = 'C';
constexpr char ShowNormal = 'N';
constexpr char Activate = 'A';
}

bool PeerIsSameUser(QLocalSocket *socket)
{
    // The kernel fills these in, so the peer cannot state them itself. A failed query counts as
    // another user.
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
}

// Serves one registered box or window: one request per connection, answered before it is
// carried out, so that a command that opens a dialog here does not leave the other copy waiting.
class HandleServer : public QLocalServer
{
public:
    // The widget is the server's parent, so destroying the widget also ends the server and its
    // socket.
    HandleServer(QWidget *target, qint64 handle, bool textBox)
        : QLocalServer(target), m_target(target), m_handle(handle), m_textBox(textBox)
    {
        connect(this, &QLocalServer::newConnection, this, &HandleServer::takeConnections);
    }

    qint64 handle() const { return m_handle; }
    bool textBox() const { return m_textBox; }

    QString caption() const
    {
        return m_target ? m_target->windowTitle().left(LocalWindowRegistry::MaxCaptionLength) : QString();
    }

    void carryOut(char op, const QString &text)
    {
        // Callers on the same thread come here without passing through read(), so the operation is
        // checked again.
        if (!m_target || !allowed(op))
            return;
        switch (op) {
        case Op::SetText:
            if (auto *box = qobject_cast<QLineEdit *>(m_target.data()))
                box->setText(text);
            break;
        case Op::ShowNormal:
            m_target->setWindowState(m_target->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
            m_target->show();
            break;
        case Op::Activate:
            m_target->raise();
            m_target->activateWindow();
            break;
        // A caption request ends here, its answer having gone out with the reply.
        default:
            break;
        }
    }

private:
    void takeConnections()
    {
        while (QLocalSocket *socket = nextPendingConnection()) {
            if (!PeerIsSameUser(socket)) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            // The timer is not restarted when bytes arrive, so it limits the whole request to five
            // seconds. As the socket's child it goes away with it.
            auto *idle = new QTimer(socket);
            idle->setSingleShot(true);
            connect(idle, &QTimer::timeout, socket, &QLocalSocket::abort);
            idle->start(PeerIdleTimeoutMs);
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        }
    }

    bool allowed(char op) const
    {
        if (m_textBox)
            return op == Op::SetText;
        return op == Op::Caption || op == Op::ShowNormal || op == Op::Activate;
    }

    void read(QLocalSocket *socket)
    {
        // Peeking leaves the bytes in the socket, so an incomplete request is simply parsed from
        // its start at the next readyRead and no state is kept per connection. Setting the text
        // "Hi" takes 7 bytes: 'T', the length 0 0 0 2, then 'H' and 'i'. With only 5 of them here,
        // TakeSized() yields nothing and the function returns.
        QByteArray buffer = socket->peek(socket->bytesAvailable());
        if (buffer.isEmpty())
            return;
        const char op = buffer.at(0);
        if (!allowed(op)) {
            socket->abort();
            return;
        }
        buffer.remove(0, 1);
        bool tooLong = false;
        const std::optional<QByteArray> payload = TakeSized(buffer, tooLong);
        if (tooLong) {
            socket->abort();
            return;
        }
        if (!payload)
            return;
        // Takes the peeked request out of the socket, with anything sent after it.
        socket->readAll();
        QByteArray reply(1, accepted);
        if (op == Op::Caption)
            reply += Sized(caption().toUtf8());
        socket->write(reply);
        socket->flush();
        socket->disconnectFromServer();
        // This comes last because the action can run other code, even a dialog's event loop;
        // nothing after it touches the server or the socket.
        carryOut(op, QString::fromUtf8(*payload));
    }

    QPointer<QWidget> m_target;
    qint64 m_handle;
    bool m_textBox;
};

// A server dies with its widget without leaving this list, so its entry turns null. Code walking
// the list has to expect that.
QList<QPointer<HandleServer>> &servers()
{
    static QList<QPointer<HandleServer>> list;
    return list;
}

// A box or window served by this thread: asking it over its socket would wait on the very
// thread that has to answer.
HandleServer *OwnServer(qint64 handle, bool textBox)
{
    for (const QPointer<HandleServer> &server : servers()) {
        if (server && server->handle() == handle && server->textBox() == textBox && server->thread() == QThread::currentThread())
            return server;
    }
    return nullptr;
}

// Registers a box or window under a handle that no live box or window of any copy holds.
qint64 Register(QWidget *target, bool textBox)
{
    // The folder is the user's own and closed to everyone else, or another user could stand in
    // for a running copy or read its windows.
    const QString folder = RuntimeDirectory();
    if (!target || folder.isEmpty())
        return 0;
    // Listening replaces a live socket of the same name without a word: choosing a free name
    // and listening on it happen under one lock.
    QLockFile lock(folder + QStringLiteral("/registry.lock"));
    if (!lock.tryLock(ConnectTimeoutMs))
        return 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The upper bound is exclusive, giving 1 to 2147483646; 0 stays free to mean failure.
        const qint64 handle = QRandomGenerator::global()->bounded(1, 0x7fffffff);
        // Both names are checked so that one number never stands for a box and a window at once.
        // An abandoned socket file also counts as taken.
        if (QFileInfo::exists(LocalWindowRegistry::socketPath(handle))
            || QFileInfo::exists(LocalWindowRegistry::windowSocketPath(handle)))
            continue;
        auto *server = new HandleServer(target, handle, textBox);
        // This has to be set before listening, as it governs the access rights the socket is
        // created with.
        server->setSocketOptions(QLocalServer::UserAccessOption);
        const QString path = textBox ? LocalWindowRegistry::socketPath(handle) : LocalWindowRegistry::windowSocketPath(handle);
        if (server->listen(path)) {
            servers().append(server);
            return handle;
        }
        delete server;
    }
    return 0;
}

// A registry socket that nothing listens on any more: its copy ended without closing it.
// A live copy's socket takes the connection, or is too busy to (its backlog full).
bool Abandoned(const QByteArray &folderPath, int folder, const char *name)
{
    struct stat status {};
    // Links are not followed, and whatever is not a socket is left alone.
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(status.st_mode))
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = folderPath + '/' + name;
    // The path needs room for its closing zero, which the zeroed structure supplies: in a field of
    // 108 bytes, 107 are the most that fit. A longer path is reported as not abandoned, so its
    // file stays.
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Only a refusal proves that nobody listens; with a full backlog this non-blocking connect
    // fails with EAGAIN instead. The result is settled before close can change errno.
    const bool refused = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 && errno == ECONNREFUSED;
    ::close(fd);
    return refused;
}

// "123" and "w123" pass, while "w" alone and "registry.lock" do not, which keeps the clean-up from
// deleting the lock file it holds.
bool IsHandleName(const QByteArray &name)
{
    const QByteArray digits = name.startsWith('w') ? name.mid(1) : name;
    return !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Sends one request; the reply after the acknowledgement, or nothing when the window did not
// take it.
std::optional<QByteArray> Request(const QString &path, char op, const QString &text = {})
{
    const QByteArray payload = text.toUtf8();
    // The limit counts UTF-8 bytes, not characters. The receiver would drop a longer text anyway.
    if (path.isEmpty() || payload.size() > LocalWindowRegistry::MaxTextBytes)
        return std::nullopt;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return std::nullopt;
    socket.write(QByteArray(1, op) + Sized(payload));
    if (!socket.waitForBytesWritten(ReplyTimeoutMs))
        return std::nullopt;
    // The acknowledgement; for a caption, the caption after it.
    QByteArray reply;
    // For the caption "Hi" the full reply is '1', 0 0 0 2, 'H', 'i'. The first pass has no bytes
    // yet and goes on to wait; later passes skip the acknowledgement and retry the whole remainder
    // until the block is complete. Each wait has its own timeout.
    for (;;) {
        if (!reply.isEmpty() && reply.at(0) != accepted)
            return std::nullopt;
        if (!reply.isEmpty() && op != Op::Caption)
            return QByteArray();
        QByteArray rest = reply.mid(1);
        bool tooLong = false;
        if (std::optional<QByteArray> caption = TakeSized(rest, tooLong))
            return caption;
        if (tooLong)
            return std::nullopt;
        // The server disconnects right after replying, so a wait can fail although the last bytes
        // have already arrived. It is an error only when nothing is left to read.
        if (!socket.waitForReadyRead(ReplyTimeoutMs) && socket.bytesAvailable() == 0)
            return std::nullopt;
        reply += socket.readAll();
    }
}

// Popups and tooltips are windows to Qt too, but they fall to the default and get no handle.
bool Trackable(const QWidget *widget)
{
    switch (widget->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
    case Qt::SplashScreen:
        return true;
    default:
        return false;
    }
}

// Registers each top-level window of this copy the first time it shows.
class TopLevelTracker : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            // The property is stored even when Register() returns 0, so a window that could not be
            // registered is not tried again each time it shows.
            if (widget->isWindow() && Trackable(widget) && !widget->property(HandleProperty).isValid())
                widget->setProperty(HandleProperty, Register(widget, false));
        }
        return false;
    }
};

// True means that the request was taken, not that its effect is complete: the other copy
// acknowledges before it acts.
bool WindowRequest(qint64 handle, char op)
{
    if (HandleServer *own = OwnServer(handle, false)) {
        own->carryOut(op, QString());
        return true;
    }
    return handle > 0 && Request(LocalWindowRegistry::windowSocketPath(handle), op).has_value();
}

} // namespace

// Puts a four-byte big-endian length before the bytes, so "Hi" becomes 0 0 0 2 'H' 'i'.
// TakeSized() is its counterpart.
QByteArray Sized(const QByteArray &bytes)
{
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(bytes.size()), frame.data());
    return frame + bytes;
}

// Cuts one complete block off the front of the buffer. No value with tooLong unset means that more
// bytes are needed, and the buffer is then unchanged. tooLong is only ever set to true here, so
// the caller must start it as false.
std::optional<QByteArray> TakeSized(QByteArray &buffer, bool &tooLong)
{
    if (buffer.size() < 4)
        return std::nullopt;
    const quint32 size = qFromBigEndian<quint32>(buffer.constData());
    // The announced length is judged before its bytes arrive, so an oversized block is turned down
    // without waiting for it.
    if (size > quint32(LocalWindowRegistry::MaxTextBytes)) {
        tooLong = true;
        return std::nullopt;
    }
    if (buffer.size() < 4 + qsizetype(size))
        return std::nullopt;
    const QByteArray block = buffer.mid(4, size);
    buffer.remove(0, 4 + size);
    return block;
}

QString LocalWindowRegistry::socketPath(qint64 handle)
{
    const QString folder = RuntimeDirectory();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QString::number(handle);
}

// The "w" sets windows apart from text boxes, whose sockets bear the bare number, so that
// topLevelWindows() can list windows alone.
QString LocalWindowRegistry::windowSocketPath(qint64 handle)
{
    const QString folder = RuntimeDirectory();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/w") + QString::number(handle);
}

qint64 LocalWindowRegistry::registerTextBox(QLineEdit *box)
{
    return Register(box, true);
}

void LocalWindowRegistry::unregisterTextBox(qint64 handle)
{
    QList<QPointer<HandleServer>> &list = servers();
    for (auto it = list.begin(); it != list.end();) {
        // Entries of boxes destroyed earlier are swept out along the way.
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
    if (HandleServer *own = OwnServer(handle, true)) {
        // The same limit as in Request(), so a text is accepted or refused alike whichever copy
        // owns the box.
        if (text.toUtf8().size() > MaxTextBytes)
            return false;
        own->carryOut(Op::SetText, text);
        return true;
    }
    return handle > 0 && Request(socketPath(handle), Op::SetText, text).has_value();
}

void LocalWindowRegistry::trackTopLevelWindows()
{
    static TopLevelTracker *tracker = nullptr;
    if (tracker || !qApp)
        return;
    tracker = new TopLevelTracker;
    tracker->setParent(qApp);
    // On the application object the filter sees the events of its widgets. A window already on
    // screen is registered only when it next shows.
    qApp->installEventFilter(tracker);
}

QList<qint64> LocalWindowRegistry::topLevelWindows()
{
    QList<qint64> handles;
    const QString folder = RuntimeDirectory();
    if (folder.isEmpty())
        return handles;
    // Sockets are listed only with QDir::System. The order is by modification time, newest first.
    // A copy that ended abruptly can leave its socket here, so a handle in the list does not prove
    // that its window still exists.
    const QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral("w*")}, QDir::System | QDir::Files, QDir::Time);
    for (const QFileInfo &entry : entries) {
        bool ok = false;
        const qint64 handle = entry.fileName().mid(1).toLongLong(&ok);
        if (ok && handle > 0)
            handles.append(handle);
    }
    return handles;
}

QString LocalWindowRegistry::windowText(qint64 handle)
{
    if (HandleServer *own = OwnServer(handle, false))
        return own->caption();
    if (handle <= 0)
        return {};
    // A window that does not answer and one without a title both give the empty text.
    return QString::fromUtf8(Request(windowSocketPath(handle), Op::Caption).value_or(QByteArray()));
}

bool LocalWindowRegistry::showWindowNormal(qint64 handle)
{
    return WindowRequest(handle, Op::ShowNormal);
}

bool LocalWindowRegistry::setActiveWindow(qint64 handle)
{
    return WindowRequest(handle, Op::Activate);
}

void LocalWindowRegistry::unregisterAll()
{
    // The list is emptied before the servers are deleted, so code run by their destruction finds
    // no entry half gone. The windows keep their handle property and are not registered again when
    // shown.
    for (const QPointer<HandleServer> &server : std::exchange(servers(), {}))
        delete server.data();
}

void LocalWindowRegistry::removeStaleHandles()
{
    const QString folder = RuntimeDirectory();
    if (folder.isEmpty())
        return;
    // Under the lock of registering: a socket being set up does not listen yet.
    QLockFile lock(folder + QStringLiteral("/registry.lock"));
    if (!lock.tryLock(ConnectTimeoutMs))
        return;
    const QByteArray path = QFile::encodeName(folder);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // On success the listing owns the descriptor and closedir closes it; only the failed case
    // closes it directly. Until then it also anchors the checks and deletions to this folder.
    if (DIR *listing = ::fdopendir(fd)) {
        while (const dirent *entry = ::readdir(listing)) {
            if (IsHandleName(entry->d_name) && Abandoned(path, fd, entry->d_name))
                ::unlinkat(fd, entry->d_name, 0);
        }
        ::closedir(listing);
    } else {
        ::close(fd);
    }
}

WindowRegistry &Windows()
{
    static LocalWindowRegistry registry;
    return registry;
}
