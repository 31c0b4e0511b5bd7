// A real Dovecot (the test mail servers that scripts/test starts) serving a post office
// mailbox over IMAP and delivering into it over LMTP, while the post office works in it too.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

#include "mail/mime/mimemessage.h"
#include "mailworld.h"
#include "phonemsg/notetext.h"
#include "postofficefixture.h"
#include "qtprint.h"

namespace {

// Checks that Dovecot and the post office agree about one Maildir, bob's, which both work in. The
// fixture reads the servers' settings from the environment, signs the users on, registers a fresh
// Dovecot user on that folder and leaves an IMAP connection with INBOX selected. Each test then
// delivers over LMTP, reads or saves through bob's messages object, and compares that with the
// stored file, with what IMAP serves, or with the fields sent. The IMAP side is a small blocking
// client whose commands run strictly one at a time.
const QString Phone = QString::fromUtf16(PhoneMessageClass);
constexpr int Wait = 30000;  // bounds a server that does not answer; no test waits for it

// The servers that scripts/test started, from the servers.env it exports.
struct MailServers {
    QString script;
    QString dir;
    QString domain;
    QString caFile;
    quint16 imaps = 0;
    QString lmtp;  // host:port

    static std::optional<MailServers> fromEnvironment()
    {
        MailServers servers;
        servers.script = qEnvironmentVariable("RINGWELL_TEST_MAILSERVERS_SCRIPT");
        servers.dir = qEnvironmentVariable("RINGWELL_TEST_MAILSERVERS");
        servers.domain = qEnvironmentVariable("RINGWELL_TEST_MAIL_DOMAIN");
        servers.caFile = qEnvironmentVariable("RINGWELL_TEST_CA_FILE");
        servers.imaps = quint16(qEnvironmentVariableIntValue("RINGWELL_TEST_IMAPS_PORT"));
        servers.lmtp = qEnvironmentVariable("RINGWELL_TEST_LMTP");
        // A port variable that is unset or no number reads as 0, so 0 counts as missing. The
        // domain and the CA file are not checked here: without them the failure shows later, at
        // delivery or in the TLS handshake.
        if (servers.script.isEmpty() || servers.dir.isEmpty() || servers.imaps == 0 || servers.lmtp.isEmpty())
            return std::nullopt;
        return servers;
    }

    // A Dovecot user whose INBOX is that Maildir folder.
    bool addUser(const QString &name, const QString &password, const QString &maildir) const
    {
        QProcess process;
        process.start(script, {QStringLiteral("adduser"), dir, name, password, maildir});
        // The order matters: the exit status and code mean something only once the process has
        // ended. A script that cannot start, runs over 60 seconds, crashes or returns non-zero
        // gives false, and its error output goes into the test failure.
        const bool done = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
        if (!done)
            ADD_FAILURE() << process.readAllStandardError().constData();
        return done;
    }
};

// A few IMAP commands over TLS, enough to see what Dovecot serves.
class ImapProbe
{
public:
    bool open(const MailServers &servers)
    {
        QSslConfiguration tls = m_socket.sslConfiguration();
        // The test CA is added to the configuration before connecting, because the handshake
        // checks the server's certificate against it. The host name localhost used below must
        // match that certificate as well.
        tls.addCaCertificates(servers.caFile);
        m_socket.setSslConfiguration(tls);
        m_socket.connectToHostEncrypted(QStringLiteral("localhost"), servers.imaps);
        return m_socket.waitForEncrypted(Wait) && readLine().startsWith("* OK");
    }

    // The untagged responses with their literals, and whether the command ended in OK.
    struct Reply {
        QByteArray data;
        bool ok = false;
        QByteArray status;
    };
    // Sends one command under a fresh tag (a1, a2, ...) and collects what comes back until the
    // line that starts with that tag. If the server falls silent or hangs up, the reply holds the
    // data so far, with ok false and an empty status.
    Reply command(const QByteArray &text)
    {
        const QByteArray tag = "a" + QByteArray::number(++m_tag);
        m_socket.write(tag + ' ' + text + "\r\n");
        Reply reply;
        // A line ending in {42} and CR LF announces 42 raw bytes. They are read by count, not by
        // line, since a message may hold line breaks or text that looks like a tagged reply. The
        // loop then goes on with the rest of the same response.
        static const QRegularExpression literal(QStringLiteral("\\{(\\d+)\\}\\r\\n$"));
        for (;;) {
            const QByteArray line = readLine();
            if (line.isEmpty())
                return reply;
            if (line.startsWith(tag + ' ')) {
                reply.status = line.trimmed();
                reply.ok = line.mid(tag.size() + 1).startsWith("OK");
                return reply;
            }
            reply.data += line;
            // Latin-1 turns each byte into one character, so no byte sequence can fail to decode
            // before the match.
            if (const auto match = literal.match(QString::fromLatin1(line)); match.hasMatch())
                reply.data += readBytes(match.captured(1).toLongLong());
        }
    }

    // Turns "* SEARCH 4 7" into the UIDs 4 and 7. A bare "* SEARCH" splits into one empty piece,
    // which is skipped. A failed command also gives an empty list, so a test that expects no hits
    // cannot tell the two apart here.
    QList<qint64> search(const QByteArray &criteria)
    {
        const Reply reply = command("UID SEARCH " + criteria);
        QList<qint64> uids;
        for (const QByteArray &line : reply.data.split('\n')) {
            if (line.startsWith("* SEARCH"))
                for (const QByteArray &uid : line.mid(8).trimmed().split(' '))
                    if (!uid.isEmpty())
                        uids.append(uid.toLongLong());
        }
        return uids;
    }

    // The message whole, and its subject as ENVELOPE gives it (decoded); nothing when Dovecot
    // cannot fetch it.
    struct Fetched {
        QByteArray message;
        QString subject;
    };
    std::optional<Fetched> fetch(qint64 uid)
    {
        // PEEK fetches the body without setting the \Seen flag, so that looking at a message does
        // not change it.
        const Reply reply = command("UID FETCH " + QByteArray::number(uid) + " (ENVELOPE BODY.PEEK[])");
        const QByteArray &data = reply.data;
        const qsizetype body = data.indexOf("BODY[] ");
        const qsizetype envelope = data.indexOf("ENVELOPE (");
        if (!reply.ok || body < 0 || envelope < 0)
            return std::nullopt;
        Fetched fetched;
        // The offsets 7 and 10 are the lengths of "BODY[] " and "ENVELOPE (", so each position
        // lands on the first character of a value, where stringAt must start.
        qsizetype at = body + 7;
        fetched.message = stringAt(data, at);
        at = envelope + 10;
        // ENVELOPE lists the date first and the subject second. Reading the date only moves the
        // position past it, and the step after it skips the space between the two.
        stringAt(data, at);  // the date
        ++at;
        fetched.subject = DecodeHeaderText(stringAt(data, at));
        return fetched;
    }

private:
    // Returns an empty array on a timeout or a closed connection. A real line has at least its
    // line break, so callers can take empty to mean failure.
    QByteArray readLine()
    {
        while (!m_socket.canReadLine()) {
            if (!m_socket.waitForReadyRead(Wait))
                return {};
        }
        return m_socket.readLine();
    }

    QByteArray readBytes(qint64 count)
    {
        QByteArray bytes;
        while (bytes.size() < count) {
            if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(Wait))
                break;
            // Asks for no more than is still missing, so that what follows the literal stays in
            // the socket for readLine. After a timeout the result is shorter than count.
            bytes += m_socket.read(count - bytes.size());
        }
        return bytes;
    }

    // A quoted string, a literal or NIL at the position, which moves past it.
    static QByteArray stringAt(const QByteArray &data, qsizetype &at)
    {
        QByteArray text;
        if (data.mid(at, 3) == "NIL") {
            at += 3;
        } else if (data[at] == '"') {
            for (++at; at < data.size() && data[at] != '"'; ++at) {
                // A backslash is dropped and the character after it taken as it is, so an escaped
                // quote does not end the string.
                if (data[at] == '\\')
                    ++at;
                text += data[at];
            }
            ++at;
        } else if (data[at] == '{') {
            // The text starts three bytes after the brace, past "}" and CR LF. With {5} at
            // position 0 the brace is at 2, the text runs from 5 to 9 and the position ends at 10.
            const qsizetype close = data.indexOf('}', at);
            const qint64 length = data.mid(at + 1, close - at - 1).toLongLong();
            text = data.mid(close + 3, length);
            at = close + 3 + length;
        }
        return text;
    }

    QSslSocket m_socket;
    int m_tag = 0;
};

// Gives each test its own post office, Dovecot user and IMAP session. SetUp uses fatal assertions,
// so a step that fails keeps the later ones and the test body from running.
class DovecotServesThePostOffice : public PostOfficeFixture
{
protected:
    void SetUp() override
    {
        PostOfficeFixture::SetUp();
        const std::optional<MailServers> found = MailServers::fromEnvironment();
        ASSERT_TRUE(found) << "needs the test mail servers: scripts/test starts them (scripts/mailservers start DIR) "
                              "and runs ctest with DIR/servers.env in its environment";
        servers = *found;
        // Dovecot works in bob's Maildir as another user: the folders above it must let it in. A
        // post office the program made would be the user's alone, so it is set up beforehand, as
        // an administrator who lets Dovecot serve it would.
        ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(postOffice).absolutePath()).constData(), 0755), 0);
        ASSERT_TRUE(QDir().mkdir(postOffice));
        ASSERT_EQ(::chmod(QFile::encodeName(postOffice).constData(), 0755), 0);
        ann = &signOn(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
        bob = &signOn(QStringLiteral("bob"), QStringLiteral("Bob Roe"));
        // The process id and eight random hex digits keep the name apart from users that other
        // tests or runs added to the same servers, as in po-bob-4711-00c0ffee.
        imapUser = QStringLiteral("po-bob-%1-%2").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
        password = QStringLiteral("pw %1").arg(QRandomGenerator::system()->generate());
        ASSERT_TRUE(servers.addUser(imapUser, password, maildir(QStringLiteral("bob"))));
        ASSERT_TRUE(imap.open(servers));
        // The password contains a space, so it has to be quoted. It holds no quote or backslash,
        // so it needs no escaping.
        ASSERT_TRUE(imap.command("LOGIN " + imapUser.toUtf8() + " \"" + password.toUtf8() + '"').ok);
        ASSERT_TRUE(imap.command("SELECT INBOX").ok);
    }

    // A phone message from Ann as a mail server hands it on: its note text in 8bit.
    QByteArray PhoneMessageFromAnn(const QString &subject, const QString &noteText) const
    {
        MimeFields fields;
        fields.from = MimeAddress{QStringLiteral("Ann Lee"), QStringLiteral("ann@postoffice")};
        fields.to = {MimeAddress{QStringLiteral("Bob Roe"), QStringLiteral("bob@postoffice")}};
        fields.subject = subject;
        fields.messageClass = Phone;
        fields.date = QDateTime::currentDateTime();
        fields.messageId = QStringLiteral("lmtp-%1@postoffice").arg(QRandomGenerator::global()->generate());
        const QByteArray built = BuildMimeMessage(fields);
        // The message is built without a note text because only its headers are used. The cut
        // falls before the blank line and keeps the line break of the last header.
        const QByteArray headers = built.left(built.indexOf("\n\n") + 1);
        QByteArray head;
        for (const QByteArray &line : headers.split('\n')) {
            // The built Content- headers are left out because the 8bit body added below brings its
            // own. Lines get CR LF, the line ending of mail in transit.
            if (!line.isEmpty() && !line.startsWith("Content-"))
                head += line + "\r\n";
        }
        return head + "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
            + noteText.toUtf8();
    }

    // Finds a message's file by its id. Maildir adds flags to a name after a colon, so id matches
    // both "id" and "id:2,S", but not a longer id that merely begins the same. The result is empty
    // when no file matches or it cannot be opened.
    QByteArray fileOf(const QString &id) const
    {
        for (const char *folder : {"/new/", "/cur/"}) {
            for (const QString &name : filesIn(QStringLiteral("bob"), QLatin1String(folder).mid(1).chopped(1))) {
                if (name == id || name.startsWith(id + QLatin1Char(':'))) {
                    QFile file(maildir(QStringLiteral("bob")) + QLatin1String(folder) + name);
                    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                }
            }
        }
        return {};
    }

    MailServers servers;
    MailUser *ann = nullptr;
    MailUser *bob = nullptr;
    QString imapUser;
    QString password;
    ImapProbe imap;
};

TEST_F(DovecotServesThePostOffice, AMessageSavedInPlaceIsFetchedWholeWithItsNewSubjectEachTime)
{
    ASSERT_TRUE(DeliverByLmtp(servers.lmtp, imapUser + QLatin1Char('@') + servers.domain, PhoneMessageFromAnn(QStringLiteral("PHONE: first\t555"), QStringLiteral("n"))));
    // INBOX was selected before the delivery. NOOP gives Dovecot the occasion to report the new
    // message in the open session.
    ASSERT_TRUE(imap.command("NOOP").ok);
    QList<qint64> uids = imap.search("ALL");
    ASSERT_EQ(uids.size(), 1);
    // Dovecot has now seen the message and keeps its size and envelope.
    const std::optional<ImapProbe::Fetched> first = imap.fetch(uids.first());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->subject, QStringLiteral("PHONE: first\t555"));

    bob->messages.SetFetchMsgType(Phone);
    for (int save = 1; save <= 3; ++save) {
        SCOPED_TRACE(save);
        bob->messages.Fetch();
        ASSERT_EQ(bob->messages.MsgCount(), 1);
        bob->messages.SetMsgIndex(0);
        bob->messages.Copy();
        const QString subject = QStringLiteral("PHONE: saved%1\t555").arg(save);
        bob->messages.SetMsgSubject(subject);
        // Each save has another length: the line is 16 bytes with its CR LF, repeated 50, 100 and
        // 150 times, which makes 800, 1600 and 2400 bytes. A size that Dovecot remembered from an
        // earlier save would not fit.
        bob->messages.SetMsgNoteText(QStringLiteral("note of save %1\r\n").arg(save).repeated(save * 50));
        bob->messages.Save();
        // Fetched again so that MsgID, read below, names the message as it is stored after the
        // save.
        bob->messages.Fetch();
        ASSERT_EQ(bob->messages.MsgCount(), 1);
        const QByteArray stored = fileOf(bob->messages.MsgID());
        ASSERT_FALSE(stored.isEmpty());

        ASSERT_TRUE(imap.command("NOOP").ok);
        uids = imap.search("SUBJECT saved" + QByteArray::number(save));
        ASSERT_EQ(uids.size(), 1);
        EXPECT_EQ(imap.search("ALL"), uids) << "the old version is gone";
        if (save > 1) {
            EXPECT_TRUE(imap.search("SUBJECT saved" + QByteArray::number(save - 1)).isEmpty());
        }
        const std::optional<ImapProbe::Fetched> fetched = imap.fetch(uids.first());
        ASSERT_TRUE(fetched) << "Dovecot could not fetch the saved message";
        EXPECT_EQ(fetched->subject, subject);
        // Line endings are evened out on both sides, because IMAP sends CR LF while the file may
        // hold bare LF. The copies are there because replace changes the array it is called on.
        EXPECT_EQ(QByteArray(fetched->message).replace("\r\n", "\n"), QByteArray(stored).replace("\r\n", "\n"));
        EXPECT_EQ(NoteTextOf(fetched->message), QStringLiteral("note of save %1\r\n").arg(save).repeated(save * 50));
    }
}

TEST_F(DovecotServesThePostOffice, APhoneMessageDeliveredByLmtpOpensWithEveryField)
{
    PhoneMessage slip;
    slip.to = QStringLiteral("Bob Roe");
    slip.date = QStringLiteral("5/14/96");
    slip.time = QStringLiteral("2:35 PM");
    // Letters outside ASCII show that the UTF-8 bytes of the 8bit body come through delivery and
    // storage intact.
    slip.caller = QString::fromUtf8("Jürgen Øster");
    slip.company = QStringLiteral("Acme Tool Supply");
    slip.phone = QStringLiteral("555-0142");
    slip.actions.set(0).set(2);
    slip.note = QStringLiteral("Call back\r\nbefore noon");
    slip.logId = QStringLiteral("57");
    const QString subject = BuildPhoneSubject(slip);
    ASSERT_TRUE(DeliverByLmtp(servers.lmtp, imapUser + QLatin1Char('@') + servers.domain, PhoneMessageFromAnn(subject, BuildNoteText(slip))));

    bob->messages.SetFetchMsgType(Phone);
    bob->messages.Fetch();
    ASSERT_EQ(bob->messages.MsgCount(), 1);
    bob->messages.SetMsgIndex(0);
    EXPECT_FALSE(fileOf(bob->messages.MsgID()).contains("\r\n")) << "Dovecot stores bare LF";
    EXPECT_EQ(bob->messages.MsgSubject(), subject);
    EXPECT_EQ(bob->messages.MsgOrigDisplayName(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(bob->messages.MsgOrigAddress(), QStringLiteral("ann@postoffice"));
    const NoteReading read = ParseNoteText(bob->messages.MsgNoteText());
    EXPECT_EQ(read.message.to, slip.to);
    EXPECT_EQ(read.message.date, slip.date);
    EXPECT_EQ(read.message.time, slip.time);
    EXPECT_EQ(read.message.caller, slip.caller);
    EXPECT_EQ(read.message.company, slip.company);
    EXPECT_EQ(read.message.phone, slip.phone);
    EXPECT_EQ(read.message.actions, slip.actions);
    // The note was sent with CR LF between its lines and the file holds bare LF, so this also
    // checks that reading brings the CR LF back.
    EXPECT_EQ(read.message.note, slip.note);
    EXPECT_EQ(read.message.logId, slip.logId);
}

} // namespace
