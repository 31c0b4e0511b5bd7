/*
 * Runs the program as child processes and follows them over a local socket. The probe loaded into
 * a child connects back and gives its process id in a "hello" line, which ties the socket to its
 * Copy; its later lines are split at tabs and kept as that copy's events, while commands go out
 * over the same socket. Reading hangs on Qt signals, so events grow only while the event loop
 * turns, which the waiting methods see to. Tests remember an index into the events to tell new
 * answers from old ones.
 */
#include "copies.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QProcessEnvironment>

#include "mail/mapi/profiles.h"
#include "settings/settingsstore.h"

namespace {

// Turns backslash t, r and n back into tab, carriage return and newline, which as raw characters
// would break up fields and lines. A backslash before another character gives that character; one
// at the very end stays.
QString Unescaped(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\\') || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        // Stepping i here uses up the escaped character: two backslashes and a t give one
        // backslash and a t, not a tab.
        const QChar next = text[++i];
        out += next == QLatin1Char('t') ? QChar(u'\t') : next == QLatin1Char('r') ? QChar(u'\r') : next == QLatin1Char('n') ? QChar(u'\n') : next;
    }
    return out;
}

// Compares whole fields: {"shown"} fits {"shown", "frmMain"}, but {"show"} does not.
bool Begins(const QStringList &event, const QStringList &prefix)
{
    if (event.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (event[i] != prefix[i])
            return false;
    }
    return true;
}

} // namespace

int Copy::find(const QStringList &prefix, int from) const
{
    for (int i = from; i < events.size(); ++i) {
        if (Begins(events[i], prefix))
            return i;
    }
    return -1;
}

int Copy::count(const QStringList &prefix) const
{
    int n = 0;
    for (const QStringList &event : events)
        n += Begins(event, prefix) ? 1 : 0;
    return n;
}

Copies::Copies(Start start)
{
    if (start == Start::WithProfile)
        EnsureDefaultProfile();
    // Has to be set before listen(), which creates the socket with these access rights.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/probe"));
    connect(&m_server, &QLocalServer::newConnection, this, &Copies::takeConnection);
}

Copies::~Copies()
{
    for (auto &copy : m_copies) {
        if (copy->process->state() != QProcess::NotRunning) {
            copy->process->kill();
            copy->process->waitForFinished(5000);
        }
    }
}

Copy &Copies::start(const QStringList &arguments, const QString &platform)
{
    auto copy = std::make_unique<Copy>();
    copy->process = std::make_unique<QProcess>();
    // Starts from this process's environment, so what a test set with qputenv reaches the copy
    // too.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(RINGWELL_PROBE_PLUGINS));
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("ringwellprobe"));
    environment.insert(QStringLiteral("RINGWELL_PROBE"), m_server.fullServerName());
    copy->process->setProcessEnvironment(environment);
    copy->process->setProcessChannelMode(QProcess::ForwardedChannels);
    copy->process->start(QStringLiteral(RINGWELL_BINARY), arguments);
    copy->process->waitForStarted(BoundMs);
    // The vector holds pointers, so the reference returned stays good when a later start makes it
    // grow.
    m_copies.push_back(std::move(copy));
    return *m_copies.back();
}

bool Copies::waitFor(const std::function<bool()> &condition)
{
    // The condition may itself wait, as in SetupDriver::refused; the inner wait then has a bound
    // of its own.
    QDeadlineTimer deadline(BoundMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

bool Copies::waitForEvent(Copy &copy, const QStringList &prefix, int from)
{
    return waitFor([&] { return copy.find(prefix, from) >= 0; });
}

int Copies::waitForExit(Copy &copy)
{
    const bool ended = waitFor([&] { return copy.process->state() == QProcess::NotRunning; });
    // What the probe sent last is read before the copy counts as ended.
    QCoreApplication::processEvents();
    // A crash gives -1 as well, since its exit code means nothing.
    if (!ended || copy.process->exitStatus() != QProcess::NormalExit)
        return -1;
    return copy.process->exitCode();
}

QString Copies::textOf(Copy &copy, const QString &name)
{
    // Taken before asking, so an earlier answer for the same name is not mistaken for this one.
    const int from = copy.events.size();
    tell(copy, {QStringLiteral("text"), name});
    if (!waitForEvent(copy, {QStringLiteral("text"), name}, from))
        return QStringLiteral("no answer");
    return copy.events[copy.find({QStringLiteral("text"), name}, from)].value(2);
}

void Copies::tell(Copy &copy, const QStringList &command)
{
    // Until the probe has said hello the command is dropped, so wait for an event of the copy
    // first.
    if (!copy.probe)
        return;
    copy.probe->write(command.join(QLatin1Char('\t')).toUtf8() + '\n');
    copy.probe->flush();
}

void Copies::takeConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection())
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
}

void Copies::read(QLocalSocket *socket)
{
    // An incomplete line stays in the socket's buffer until its rest arrives.
    while (socket->canReadLine()) {
        const QString line = QString::fromUtf8(socket->readLine()).chopped(1);
        QStringList event;
        // Split first and unescape after, or a tab inside a field would cut it in two.
        for (const QString &field : line.split(QLatin1Char('\t')))
            event << Unescaped(field);
        if (event.value(0) == QLatin1String("hello")) {
            const qint64 pid = event.value(1).toLongLong();
            for (auto &copy : m_copies) {
                if (copy->process->processId() == pid)
                    copy->probe = socket;
            }
            continue;
        }
        for (auto &copy : m_copies) {
            if (copy->probe == socket)
                copy->events.append(event);
        }
    }
}

QString StoredPokeHandle()
{
    return GetSetting(QStringLiteral("Preferences"), QStringLiteral("PokeHWND"), QStringLiteral("0"));
}
