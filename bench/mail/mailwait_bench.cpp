// The UI thread's longest stall while the inbox is fetched from a slow IMAP server: the test
// Dovecot behind a relay that holds each piece of its answers back 200 ms. Alternating in each
// round, the same sign-on and fetch two ways:
//   before: the backend made and called on the UI thread, as the program called it before its
//           mail calls had a worker of their own;
//   after:  through the mail session, as the program calls it now (the backend on its worker,
//           the UI thread waiting in its event loop).
// The stall is the longest time the UI thread's event loop went without a turn (a 1 ms timer
// beating) from the start of the sign-on to the end of the fetch.
// Needs the test mail servers: scripts/mailservers start DIR; source DIR/servers.env.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "benchmailbox.h"
#include "mail/imap/imapbackend.h"
#include "mail/mapi/mapisession.h"
#include "mail/mapi/profiles.h"
#include "phonemsg/notetext.h"
#include "privatehome.h"
#include "tcprelay.h"

namespace {

constexpr int PhoneMessages = 50;
constexpr int AnswerDelayMs = 200;
const QString Profile = QStringLiteral("slow");

QString Env(const char *name)
{
    return qEnvironmentVariable(name);
}

struct Account {
    QString user;
    QString password;
    QString address;
};
Account Reader;
std::unique_ptr<TcpRelay> Relay;

bool AddUser(const QString &maildir)
{
    Reader.user = QStringLiteral("stall-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    Reader.password = QUuid::createUuid().toString(QUuid::WithoutBraces);
    Reader.address = Reader.user + QLatin1Char('@') + Env("RINGWELL_TEST_MAIL_DOMAIN");
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(Env("RINGWELL_TEST_MAILSERVERS_SCRIPT"),
                 {QStringLiteral("adduser"), Env("RINGWELL_TEST_MAILSERVERS"), Reader.user, Reader.password, maildir});
    return script.waitForFinished(120000) && script.exitCode() == 0;
}

// A few phone messages, unread, in a Maildir that Dovecot then serves.
void MakeMailbox(const QString &path)
{
    for (const char *sub : {"new", "cur", "tmp"})
        QDir().mkpath(path + QLatin1Char('/') + QLatin1String(sub));
    for (int i = 0; i < PhoneMessages; ++i) {
        QFile file(QStringLiteral("%1/new/%2.bench").arg(path).arg(i));
        if (file.open(QIODevice::WriteOnly))
            file.write(BenchMailbox::Sample(i, true));
    }
}

ImapAccount AccountOf()
{
    ImapAccount imap;
    imap.imap = ServerEndpoint{QStringLiteral("localhost"), Relay->port(), ServerEndpoint::ImplicitTls, Env("RINGWELL_TEST_CA_FILE")};
    imap.smtp = ServerEndpoint{QStringLiteral("localhost"), static_cast<quint16>(Env("RINGWELL_TEST_SMTP_PORT").toUInt()),
                               ServerEndpoint::StartTls, Env("RINGWELL_TEST_CA_FILE")};
    imap.user = Reader.user;
    imap.address = Reader.address;
    imap.displayName = QStringLiteral("Bench");
    imap.timeoutMs = 120000;
    return imap;
}

bool WriteProfile()
{
    const QString values[][2] = {
        {QStringLiteral("Kind"), QStringLiteral("imap")},
        {QStringLiteral("Address"), Reader.address},
        {QStringLiteral("DisplayName"), QStringLiteral("Bench")},
        {QStringLiteral("User"), Reader.user},
        {QStringLiteral("ImapHost"), QStringLiteral("localhost")},
        {QStringLiteral("ImapPort"), QString::number(Relay->port())},
        {QStringLiteral("ImapSecurity"), QStringLiteral("tls")},
        {QStringLiteral("SmtpHost"), QStringLiteral("localhost")},
        {QStringLiteral("SmtpPort"), Env("RINGWELL_TEST_SMTP_PORT")},
        {QStringLiteral("SmtpSecurity"), QStringLiteral("starttls")},
        {QStringLiteral("CaFile"), Env("RINGWELL_TEST_CA_FILE")},
        {QStringLiteral("Timeout"), QStringLiteral("120")},
    };
    for (const auto &value : values) {
        if (!SaveProfileValue(Profile, value[0], value[1]))
            return false;
    }
    return true;
}

struct Measured {
    double stallMs = 0;
    double totalMs = 0;
    int fetched = 0;
};

// Runs work from this thread's event loop and gives the longest time the loop went without a
// turn meanwhile.
Measured LongestStall(const std::function<int()> &work)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer beat;
    beat.setInterval(1);
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    Measured measured;
    bool done = false;
    QTimer::singleShot(0, [&] {
        beat.start();
        last = clock.nsecsElapsed();
        const qint64 started = last;
        measured.fetched = work();
        const qint64 ended = clock.nsecsElapsed();
        longest = std::max(longest, ended - last);
        measured.totalMs = static_cast<double>(ended - started) / 1e6;
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    measured.stallMs = static_cast<double>(longest) / 1e6;
    return measured;
}

int FetchOnTheUiThread()
{
    ImapBackend backend(AccountOf(), SecretBytes::FromText(Reader.password));
    return static_cast<int>(backend.fetch(QString::fromUtf16(PhoneMessageClass)).size());
}

int FetchThroughTheSession()
{
    std::uint32_t session = 0;
    if (MAPILogon(0, Profile, Reader.password, 0, 0, &session) != MapiStatus::Success)
        return -1;
    const int count = static_cast<int>(SessionBackend(session)->fetch(QString::fromUtf16(PhoneMessageClass)).size());
    MAPILogoff(session, 0, 0, 0);
    return count;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_LongestStallDuringASlowFetch(benchmark::State &state)
{
    std::vector<double> before, after, beforeTotal, afterTotal;
    for (auto _ : state) {
        const Measured old = LongestStall(FetchOnTheUiThread);
        const Measured now = LongestStall(FetchThroughTheSession);
        if (old.fetched != PhoneMessages || now.fetched != PhoneMessages) {
            state.SkipWithError("a fetch did not bring every phone message");
            break;
        }
        before.push_back(old.stallMs);
        after.push_back(now.stallMs);
        beforeTotal.push_back(old.totalMs);
        afterTotal.push_back(now.totalMs);
        state.SetIterationTime(now.stallMs / 1000.0);
    }
    state.counters["before_stall_ms"] = Median(before);
    state.counters["after_stall_ms"] = Median(after);
    state.counters["before_fetch_ms"] = Median(beforeTotal);
    state.counters["after_fetch_ms"] = Median(afterTotal);
}

BENCHMARK(BM_LongestStallDuringASlowFetch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const char *name : {"RINGWELL_TEST_MAILSERVERS", "RINGWELL_TEST_IMAPS_PORT", "RINGWELL_TEST_SMTP_PORT", "RINGWELL_TEST_CA_FILE"}) {
        if (qEnvironmentVariableIsEmpty(name)) {
            std::fprintf(stderr, "no test mail servers (%s): scripts/mailservers start DIR; source DIR/servers.env\n", name);
            return 2;
        }
    }
    PrivateHome home;
    QTemporaryDir folder(QStringLiteral("/tmp/rw-bench-XXXXXX"));
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                             | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                             | QFileDevice::ExeGroup);
    const QString maildir = folder.path() + QStringLiteral("/inbox");
    MakeMailbox(maildir);
    Relay = std::make_unique<TcpRelay>(static_cast<quint16>(Env("RINGWELL_TEST_IMAPS_PORT").toUInt()));
    if (Relay->port() == 0 || !AddUser(maildir) || !WriteProfile())
        return 1;
    // Dovecot indexes the folder once, before anything is timed and before answers are slow.
    FetchOnTheUiThread();
    Relay->delayAnswers(AnswerDelayMs);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    Relay.reset();
    return 0;
}
