// The IMAP and SMTP backend against the real servers, each beside its floor: the same IMAP
// commands and the same SMTP dialogue done by a minimal raw client in the same run.
//   listing 1,000 phone messages in an INBOX that also holds 9,000 ordinary ones, first (a new
//   session) and repeated (nothing changed); sending 200 phone messages.
// Needs the test mail servers: scripts/mailservers start DIR; source DIR/servers.env.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <memory>

#include "mail/imap/imapbackend.h"
#include "mail/imap/smtpsubmission.h"
#include "mail/mime/mimemessage.h"
#include "benchmailbox.h"
#include "phonemsg/notetext.h"

namespace {

using BenchMailbox::PhoneCount;
constexpr int SendCount = 200;
// The server does the picking, so the answer holds the UIDs of the phone messages and none of the
// ordinary ones.
const QByteArray PhoneSearch = "UID SEARCH UNDELETED HEADER X-Message-Class \"IPM.QVRRingwell.PhoneMsg\"";
// BODY.PEEK reads the header fields without setting \Seen, so one round does not change the flags
// that the next one fetches.
const QByteArray HeaderItems = "(UID FLAGS INTERNALDATE BODY.PEEK[HEADER.FIELDS (FROM SUBJECT X-MESSAGE-CLASS)])";

// A login on the test servers. AddUser fills it in main before any benchmark runs; until then the
// strings are empty.
struct Account {
    QString user;
    QString password;
    QString address;
};

QString Env(const char *name)
{
    return qEnvironmentVariable(name);
}

Account Reader;     // an INBOX of 10,000 messages, 1,000 of them phone messages
Account Sender;
Account Recipient;  // where the sent messages go

// Makes the account on the servers through their script, with a Maildir of its own if one is
// given. False if the script does not start, does not finish within two minutes or exits with
// anything but 0.
bool AddUser(Account &account, const QString &name, const QString &maildir = {})
{
    // Eight random hex digits follow the name, as in reader-1a2b3c4d, so that repeated runs
    // against the same servers do not meet an account that is already there.
    account.user = name + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(8);
    account.password = QUuid::createUuid().toString(QUuid::WithoutBraces);
    account.address = account.user + QLatin1Char('@') + Env("RINGWELL_TEST_MAIL_DOMAIN");
    QStringList arguments{QStringLiteral("adduser"), Env("RINGWELL_TEST_MAILSERVERS"), account.user, account.password};
    if (!maildir.isEmpty())
        arguments.append(maildir);
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(Env("RINGWELL_TEST_MAILSERVERS_SCRIPT"), arguments);
    return script.waitForFinished(120000) && script.exitCode() == 0;
}

// The backend's settings for a test account: TLS from the first byte for IMAP, an upgrade by
// STARTTLS for SMTP, both checked against the test CA. The password is not part of them; callers
// hand it to the backend separately.
ImapAccount AccountOf(const Account &account)
{
    ImapAccount imap;
    imap.imap = ServerEndpoint{QStringLiteral("localhost"), static_cast<quint16>(Env("RINGWELL_TEST_IMAPS_PORT").toUInt()),
                               ServerEndpoint::ImplicitTls, Env("RINGWELL_TEST_CA_FILE")};
    imap.smtp = ServerEndpoint{QStringLiteral("localhost"), static_cast<quint16>(Env("RINGWELL_TEST_SMTP_PORT").toUInt()),
                               ServerEndpoint::StartTls, Env("RINGWELL_TEST_CA_FILE")};
    imap.user = account.user;
    imap.address = account.address;
    imap.displayName = QStringLiteral("Bench");
    imap.timeoutMs = 120000;
    return imap;
}

// The raw client: a TLS socket, lines and literals, nothing more.
class RawConnection
{
public:
    void connectImap(const Account &account)
    {
        open(static_cast<quint16>(Env("RINGWELL_TEST_IMAPS_PORT").toUInt()), true);
        // The server speaks first: its greeting is taken before the first command goes out.
        line();
        // SASL PLAIN is an empty identity, the user and the password, parted by NUL bytes and sent
        // as base64. The NUL is made by count, since a "\0" literal would read as an empty string.
        // Sending it on the command's own line saves a round trip.
        command("AUTHENTICATE PLAIN " + (QByteArray(1, '\0') + account.user.toUtf8() + '\0' + account.password.toUtf8()).toBase64());
        command("SELECT INBOX");
    }

    void connectSmtp(const Account &account)
    {
        // The socket starts in plain text. The greeting, EHLO and STARTTLS must pass, in that
        // order, before the handshake can begin.
        open(static_cast<quint16>(Env("RINGWELL_TEST_SMTP_PORT").toUInt()), false);
        reply();
        say("EHLO bench");
        say("STARTTLS");
        m_socket.startClientEncryption();
        if (!m_socket.waitForEncrypted(30000))
            std::abort();
        // A server forgets what it was told before the handshake, so EHLO is said again. The login
        // comes after it, when the line is encrypted.
        say("EHLO bench");
        say("AUTH PLAIN " + (QByteArray(1, '\0') + account.user.toUtf8() + '\0' + account.password.toUtf8()).toBase64());
    }

    // Sends a command and reads up to its tagged answer: every response, literals skipped over.
    QByteArray command(const QByteArray &text)
    {
        // Each command gets a new tag, b1, b2 and so on, so its own answer can be told from other
        // lines.
        const QByteArray tag = "b" + QByteArray::number(++m_tag);
        write(tag + ' ' + text + "\r\n");
        QByteArray all;
        for (;;) {
            QByteArray current = line();
            all += current;
            // A line ending in {342} announces 342 raw bytes. The text after the brace is "342}"
            // and CRLF; chopping three characters leaves 342. The bytes are taken by count, so
            // nothing inside them can pass for a tagged answer. It is a loop because the line that
            // goes on after one literal may end by announcing another.
            while (current.endsWith("}\r\n") && current.lastIndexOf('{') >= 0) {
                const qsizetype size = current.mid(current.lastIndexOf('{') + 1).chopped(3).toLongLong();
                all += bytes(size);
                current = line();
                all += current;
            }
            // The space matters: without it, tag b1 would also match a line that begins with b10.
            if (current.startsWith(tag + ' '))
                return all;
        }
    }

    // An SMTP command and its (last) reply line.
    QByteArray say(const QByteArray &text)
    {
        write(text + "\r\n");
        return reply();
    }

    // Reads to the end of one reply. "250-SIZE" has a dash in fourth place and goes on; "250 OK"
    // has a space there and is the last line. A line of fewer than four characters ends the reply
    // too.
    QByteArray reply()
    {
        for (;;) {
            const QByteArray current = line();
            if (current.size() < 4 || current[3] != '-')
                return current;
        }
    }

    // Returns when the socket has nothing left to write. No event loop runs during a benchmark, so
    // the waiting itself is what moves the data.
    void write(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        while (m_socket.bytesToWrite() > 0)
            if (!m_socket.waitForBytesWritten(30000))
                std::abort();
    }

private:
    // Connects to the local server with the test CA added to the known ones. With implicit set it
    // also waits out the TLS handshake; otherwise the caller starts that later. Failure ends the
    // program, as a floor without a server has no meaning.
    void open(quint16 port, bool implicit)
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(QSslCertificate::fromPath(Env("RINGWELL_TEST_CA_FILE")));
        m_socket.setSslConfiguration(configuration);
        if (implicit)
            m_socket.connectToHostEncrypted(QStringLiteral("localhost"), port);
        else
            m_socket.connectToHost(QStringLiteral("localhost"), port);
        if (!m_socket.waitForConnected(30000))
            std::abort();
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);  // as libcurl does
        if (implicit && !m_socket.waitForEncrypted(30000))
            std::abort();
    }

    // The next line with its newline, waiting for more data as long as there is none. The search
    // starts from m_start again each time, because more() moves the unread bytes to the front.
    QByteArray line()
    {
        for (;;) {
            const qsizetype newline = m_buffer.indexOf('\n', m_start);
            if (newline >= 0) {
                const QByteArray text = m_buffer.mid(m_start, newline + 1 - m_start);
                m_start = newline + 1;
                return text;
            }
            more();
        }
    }

    // Exactly size bytes, whatever they contain; line() then goes on right behind them.
    QByteArray bytes(qsizetype size)
    {
        while (m_buffer.size() - m_start < size)
            more();
        const QByteArray text = m_buffer.mid(m_start, size);
        m_start += size;
        return text;
    }

    void more()
    {
        // Read bytes are dropped here, once per refill, and not after each line, so a long answer
        // is not shifted a thousand times over.
        if (m_start > 0) {
            m_buffer.remove(0, m_start);
            m_start = 0;
        }
        // It waits only when nothing has arrived yet: waitForReadyRead waits for new data, and
        // would stall if the whole answer were already in the socket.
        if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(60000))
            std::abort();
        m_buffer += m_socket.readAll();
    }

    QSslSocket m_socket;
    // Received bytes; those before m_start have already been handed out.
    QByteArray m_buffer;
    qsizetype m_start = 0;
    quint32 m_tag = 0;
};

// "1:4,7" for sorted UIDs, as the search gave them.
QByteArray UidsOf(const QByteArray &searchAnswer)
{
    QByteArray set;
    for (const QByteArray &line : searchAnswer.split('\n')) {
        if (!line.startsWith("* SEARCH"))
            continue;
        // "* SEARCH 3 4 9" loses its first eight characters and the blanks around the rest, and
        // becomes "3,4,9". Each UID is listed singly, with no ranges. An answer without UIDs
        // leaves the set empty.
        for (const QByteArray &word : line.mid(8).trimmed().split(' '))
            set += (set.isEmpty() ? "" : ",") + word;
    }
    return set;
}

void RawListing(RawConnection &raw, const QByteArray &items)
{
    // NOOP gives the server an occasion to report changes in the mailbox before the search.
    raw.command("NOOP");
    const QByteArray uids = UidsOf(raw.command(PhoneSearch));
    benchmark::DoNotOptimize(raw.command("UID FETCH " + uids + ' ' + items));
}

// Runs ours and the floor by turns, so that the load of a shared machine falls on both alike,
// and reports each one's median and their ratio.
template <typename Ours, typename Floor>
void Paired(benchmark::State &state, Ours ours, Floor floor)
{
    // One entry per iteration in each list. The length of oursMs therefore also counts the
    // finished rounds and decides who goes first.
    std::vector<double> oursMs;
    std::vector<double> floorMs;
    for (auto _ : state) {
        const bool oursFirst = oursMs.size() % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            // In round 0 oursFirst is true, so turn 0 is ours and turn 1 the floor. In round 1 it
            // is false, which swaps the two.
            const bool isOurs = (turn == 0) == oursFirst;
            const double ms = isOurs ? ours() : floor();
            (isOurs ? oursMs : floorMs).push_back(ms);
        }
        // The benchmark's own time column, in seconds, covers our turn alone. This needs
        // UseManualTime at the registration.
        state.SetIterationTime(oursMs.back() / 1000.0);
    }
    // Sorts a copy, so the samples keep their order. For 15 values it takes index 7, the true
    // middle; the iteration counts below are odd for that reason to hold.
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    state.counters["ours_ms"] = median(oursMs);
    state.counters["floor_ms"] = median(floorMs);
    state.counters["ratio"] = median(floorMs) > 0 ? median(oursMs) / median(floorMs) : 0;
}

// Milliseconds that the work took.
template <typename Work>
double Timed(Work work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void BM_FirstListing(benchmark::State &state)
{
    Paired(
        state,
        [&] {
            // A new backend each round, so nothing from an earlier listing can help. It is
            // constructed before the clock starts, as the raw client's login is below.
            ImapBackend backend(AccountOf(Reader), SecretBytes::FromText(Reader.password));
            return Timed([&] {
                // An incomplete listing would be quicker than a real one, so it fails the
                // benchmark.
                if (backend.fetch(QString::fromUtf16(PhoneMessageClass)).size() != PhoneCount)
                    state.SkipWithError("the listing is not complete");
            });
        },
        [] {
            RawConnection raw;
            raw.connectImap(Reader);
            return Timed([&] { RawListing(raw, HeaderItems); });
        });
}

// A repeated listing needs from the server which messages there are, and their flags.
void BM_RepeatedListing(benchmark::State &state)
{
    ImapBackend backend(AccountOf(Reader), SecretBytes::FromText(Reader.password));
    // The first fetch goes untimed; the same backend then serves every round, which makes each
    // timed fetch a repeated one.
    backend.fetch(QString::fromUtf16(PhoneMessageClass));
    RawConnection raw;
    raw.connectImap(Reader);
    Paired(
        state,
        [&] {
            return Timed([&] {
                if (backend.fetch(QString::fromUtf16(PhoneMessageClass)).size() != PhoneCount)
                    state.SkipWithError("the listing is not complete");
            });
        },
        [&] { return Timed([&] { RawListing(raw, "(UID FLAGS)"); }); });
}

// The i-th phone message to send. It uses Recipient.address, so that account has to exist first.
OutgoingMessage Outgoing(int i)
{
    OutgoingMessage message;
    message.subject = QStringLiteral("PHONE: Caller %1\t555-0000").arg(i);
    message.noteText = QStringLiteral("To: Recipient\r\n") + QString(400, QLatin1Char('n'));
    message.messageClass = QString::fromUtf16(PhoneMessageClass);
    message.recipients = {MailRecipient{QStringLiteral("Recipient"), Recipient.address, 1}};
    return message;
}

void BM_Send200(benchmark::State &state)
{
    ImapBackend backend(AccountOf(Sender), SecretBytes::FromText(Sender.password));
    RawConnection raw;
    raw.connectSmtp(Sender);
    // The floor's messages are built once, ahead of the clock, so its time is the SMTP dialogue
    // alone. Ours is timed with the making of each message included.
    QList<QByteArray> messages;
    for (int i = 0; i < SendCount; ++i) {
        const OutgoingMessage message = Outgoing(i);
        MimeFields fields{{QStringLiteral("Bench"), Sender.address}, {{QStringLiteral("Recipient"), Recipient.address}},
                          message.subject, message.noteText, message.messageClass, QDateTime::currentDateTime(),
                          QStringLiteral("floor%1@ringwell.test").arg(i)};
        // SMTP lines end in CRLF, and the closing dot counts only on a line of its own.
        messages.append(WithCrLf(BuildMimeMessage(fields)));
    }
    Paired(
        state,
        [&] {
            return Timed([&] {
                for (int i = 0; i < SendCount; ++i)
                    backend.send(Outgoing(i));
            });
        },
        [&] {
            return Timed([&] {
                for (const QByteArray &message : std::as_const(messages)) {
                    raw.say("MAIL FROM:<" + Sender.address.toUtf8() + '>');
                    raw.say("RCPT TO:<" + Recipient.address.toUtf8() + '>');
                    raw.say("DATA");
                    raw.write(message);
                    // The reply to the dot is where the server accepts the message; 250 means that
                    // it has taken it.
                    if (!raw.say(".").startsWith("250"))
                        state.SkipWithError("the server did not take a message");
                }
            });
        });
}

BENCHMARK(BM_FirstListing)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
BENCHMARK(BM_RepeatedListing)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(31);
BENCHMARK(BM_Send200)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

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
    // The reader's INBOX is a Maildir made here, which Dovecot then serves.
    QTemporaryDir folder(QStringLiteral("/tmp/rw-bench-XXXXXX"));
    // A temporary directory is open to its owner alone. Others need to enter and read it, for the
    // server to reach the INBOX inside.
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                             | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                             | QFileDevice::ExeGroup);
    const QString maildir = folder.path() + QStringLiteral("/inbox");
    // The mailbox is filled before the reader's account is pointed at it. The folder object lives
    // until main returns, so the files outlast the benchmarks.
    BenchMailbox::Make(maildir);
    if (!AddUser(Reader, QStringLiteral("reader"), maildir) || !AddUser(Sender, QStringLiteral("sender"))
        || !AddUser(Recipient, QStringLiteral("recipient")))
        return 1;
    // Dovecot indexes the folder once, before anything is timed.
    {
        ImapBackend warm(AccountOf(Reader), SecretBytes::FromText(Reader.password));
        warm.fetch(QString::fromUtf16(PhoneMessageClass));
    }
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    return 0;
}
