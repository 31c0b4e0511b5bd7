// Delivery to alert on the real program: this process delivers phone messages one at a time
// into the user's post office while the program runs, and times each from the message's
// arrival in new/ to the desktop notification that NotifyNewMessages sends as its last step;
// then the program's CPU use over a minute of an idle inbox, watched and (in a second run of
// the program) not watched. Needs a session bus of its own:
//   bench/startup/alert_bench.sh [deliveries] [idle seconds]
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

#include <unistd.h>

#include "mail/mapi/mailerror.h"
#include "mail/mime/mimemessage.h"
#include "mail/mapi/profiles.h"
#include "mail/postoffice/postoffice.h"
#include "phonemsg/notetext.h"
#include "privatehome.h"
#include "settings/settings.h"

namespace {

QElapsedTimer Clock;

// The desktop's notification service: notes when each notification came.
class Recorder : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    std::vector<qint64> arrivals;  // nanoseconds on Clock
public Q_SLOTS:
    uint Notify(const QString &, uint, const QString &, const QString &, const QString &, const QStringList &,
                const QVariantMap &, int)
    {
        arrivals.push_back(Clock.nsecsElapsed());
        return uint(arrivals.size());
    }
    void CloseNotification(uint) {}
};

// Runs the event loop until the recorder has more than count notifications; false on time-out.
bool WaitForNotification(const Recorder &recorder, std::size_t count, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (recorder.arrivals.size() <= count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return recorder.arrivals.size() > count;
}

void Pause(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, int(std::max<qint64>(1, deadline.remainingTime())));
}

void Deliver(const Maildir &box, int i)
{
    MimeFields fields;
    fields.from = MimeAddress{QStringLiteral("Ann Lee"), QStringLiteral("ann@postoffice")};
    fields.to = {MimeAddress{QStringLiteral("Bob Roe"), QStringLiteral("bob@postoffice")}};
    fields.subject = QStringLiteral("PHONE: Caller %1\t555-%2").arg(i).arg(1000 + i);
    fields.noteText = QStringLiteral("Please call back.\r\n");
    fields.messageClass = QString::fromUtf16(PhoneMessageClass);
    fields.date = QDateTime::currentDateTime();
    box.deliver(BuildMimeMessage(fields));
}

// User and system CPU time of a process, in seconds.
double CpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The program's CPU use while nothing happens, in seconds over the time given.
double IdleCpu(const QProcess &program, int seconds)
{
    const double before = CpuSeconds(program.processId());
    QThread::sleep(seconds);
    return CpuSeconds(program.processId()) - before;
}

void Start(QProcess &program)
{
    program.setStandardErrorFile(QProcess::nullDevice());
    program.start(QStringLiteral(RINGWELL_BINARY), {});
    if (!program.waitForStarted(10000))
        throw MailError(MailErrorNumber::Failure, QStringLiteral("the program did not start"));
}

void Stop(QProcess &program)
{
    ::kill(pid_t(program.processId()), SIGTERM);
    if (!program.waitForFinished(10000))
        program.kill();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    PrivateHome home;
    if (!home.isValid())
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");

    QCoreApplication app(argc, argv);
    const int deliveries = app.arguments().value(1, QStringLiteral("50")).toInt();
    const int idleSeconds = app.arguments().value(2, QStringLiteral("60")).toInt();
    Clock.start();

    QDBusConnection bus = QDBusConnection::sessionBus();
    Recorder recorder;
    if (!bus.isConnected() || !bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &recorder, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "no session bus of its own: run bench/startup/alert_bench.sh\n");
        return 2;
    }

    const QString postOffice = home.filePath(QStringLiteral("postoffice"));
    const QString values[][2] = {{QStringLiteral("Kind"), QStringLiteral("postoffice")},
                                 {QStringLiteral("PostOffice"), postOffice},
                                 {QStringLiteral("Mailbox"), QStringLiteral("bob")},
                                 {QStringLiteral("DisplayName"), QStringLiteral("Bob Roe")}};
    for (const auto &value : values)
        SaveProfileValue(QStringLiteral("Office"), value[0], value[1]);
    SaveProfileValue(QStringLiteral("General"), QStringLiteral("Default"), QStringLiteral("Office"));

    QProcess program;
    int status = 0;
    try {
        Start(program);
        QDir().mkpath(postOffice);
        const Maildir box = PostOffice(postOffice).mailbox(QStringLiteral("bob"));
        // Messages that come before the program watches are fetched quietly at its start: the
        // first alert says it is watching.
        int sent = 0;
        const QDeadlineTimer ready(60000);
        while (recorder.arrivals.empty() && !ready.hasExpired()) {
            if (QFileInfo::exists(postOffice + QStringLiteral("/bob/new")))
                Deliver(box, sent++);
            WaitForNotification(recorder, 0, 300);
        }
        if (recorder.arrivals.empty())
            throw MailError(MailErrorNumber::Failure, QStringLiteral("the program never alerted"));

        std::vector<double> latencies;
        for (int i = 0; i < deliveries; ++i) {
            Pause(200);
            const std::size_t before = recorder.arrivals.size();
            Deliver(box, sent++);
            const qint64 arrived = Clock.nsecsElapsed();
            if (!WaitForNotification(recorder, before, 10000))
                throw MailError(MailErrorNumber::Failure, QStringLiteral("delivery %1 gave no alert within 10 s").arg(i + 1));
            latencies.push_back(double(recorder.arrivals[before] - arrived) / 1e6);
        }
        std::printf("delivery to alert, %d deliveries (ms): median %.1f  min %.1f  worst %.1f\n", deliveries,
                    Median(latencies), *std::min_element(latencies.begin(), latencies.end()),
                    *std::max_element(latencies.begin(), latencies.end()));

        const double watched = IdleCpu(program, idleSeconds);
        Stop(program);
        // The same program and inbox without the watch, for comparison.
        Settings::shared().SetWatchInbox(false);
        Start(program);
        Pause(5000);
        const double unwatched = IdleCpu(program, idleSeconds);
        std::printf("CPU of the program over %d s of an idle inbox: watched %.3f s (%.3f%% of one core), "
                    "not watched %.3f s (%.3f%%)\n",
                    idleSeconds, watched, 100.0 * watched / idleSeconds, unwatched, 100.0 * unwatched / idleSeconds);
    } catch (const MailError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.description()));
        status = 1;
    }
    if (program.state() != QProcess::NotRunning)
        Stop(program);
    return status;
}

#include "alert_bench.moc"
