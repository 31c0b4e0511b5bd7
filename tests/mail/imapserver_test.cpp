// What only a real mail server shows: the sign-on and its refusals, certificates, both kinds
// of TLS, addresses typed in full or collected from what arrived, the servers going away
// between two operations, and passwords kept out of every file.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/resource.h>
#include <unistd.h>

#include "mail/imap/smtpsubmission.h"
#include "mail/mapi/mailerror.h"
#include "mail/mime/mimemessage.h"
#include "mailusercopy.h"
#include "mailworld.h"
#include "phonemsg/notetext.h"
#include "qtprint.h"

namespace {

// PhoneMessageClass holds UTF-16 code units, hence fromUtf16. The tests use this one string both
// as the class a message is sent with and as the filter set before Fetch, so the two cannot drift
// apart.
const QString Phone = QString::fromUtf16(PhoneMessageClass);

// GoogleTest builds a new fixture object for each test, so each one starts with its own ImapWorld
// and shares no accounts held in it with the test before.
class ImapServer : public PostOfficeFixture
{
protected:
    ImapWorld world;
};

// signOn gives 0 on success and otherwise the error number, with the text in the optional last
// argument. Both are checked, because LoginFailure alone does not tell a wrong password from other
// refusals: the certificate test below gets the same number.
TEST_F(ImapServer, AWrongPasswordIsALogonFailureInTheServersWords)
{
    const auto [profile, password] = world.account(QStringLiteral("wrong"), QStringLiteral("W Rong"));
    MailUser user;
    QString description;
    EXPECT_EQ(ImapWorld::signOn(user, profile, password + QLatin1Char('x'), &description), MailErrorNumber::LoginFailure);
    EXPECT_TRUE(description.contains(QLatin1String("Authentication failed"))) << qPrintable(description);
    // The password tried was the right one with an x added, so it contains the right one. This
    // single check therefore catches either of them in the error text.
    EXPECT_FALSE(description.contains(password));
    // Signing on with the right password shows that the account and the servers work, so the
    // refusal above can only come from the added letter.
    MailUser right;
    EXPECT_EQ(ImapWorld::signOn(right, profile, password), 0);
}

TEST_F(ImapServer, BothKindsOfTlsReachTheServers)
{
    // Each row crosses the two kinds of TLS between IMAP and SMTP, so two rows cover all four
    // server ports. The port members hold names of environment variables, not port numbers;
    // ImapWorld::Env looks them up in the loop.
    const struct {
        const char *name;
        const char *what;
        const char *imapPort;
        const char *imapSecurity;
        const char *smtpPort;
        const char *smtpSecurity;
    } rows[] = {
        {"starttls", "IMAP with STARTTLS, SMTP over TLS", "RINGWELL_TEST_IMAP_PORT", "starttls", "RINGWELL_TEST_SMTPS_PORT", "tls"},
        {"tls", "IMAP over TLS, SMTP with STARTTLS", "RINGWELL_TEST_IMAPS_PORT", "tls", "RINGWELL_TEST_SMTP_PORT", "starttls"},
    };
    for (const auto &row : rows) {
        const auto [profile, password] = world.account(QLatin1String(row.name), QStringLiteral("T L S"));
        // signOn is handed only the profile's name and the password, so the ports and kinds of
        // security must be saved in the profile before it is called.
        SaveProfileValue(profile, QStringLiteral("ImapPort"), ImapWorld::Env(row.imapPort));
        SaveProfileValue(profile, QStringLiteral("ImapSecurity"), QLatin1String(row.imapSecurity));
        SaveProfileValue(profile, QStringLiteral("SmtpPort"), ImapWorld::Env(row.smtpPort));
        SaveProfileValue(profile, QStringLiteral("SmtpSecurity"), QLatin1String(row.smtpSecurity));
        MailUser user;
        QString description;
        ASSERT_EQ(ImapWorld::signOn(user, profile, password, &description), 0) << row.what << ": " << qPrintable(description);
        // A message to oneself tests both connections of the row at once: it leaves by SMTP and
        // has to be found again through IMAP.
        SendTo(user.messages, {profile + QLatin1Char('@') + ImapWorld::Env("RINGWELL_TEST_MAIL_DOMAIN")},
               QStringLiteral("PHONE: self\t1"), QStringLiteral("to myself"), Phone);
        ASSERT_TRUE(world.waitForInbox(user, 1)) << row.what;
        user.messages.SetFetchMsgType(Phone);
        user.messages.Fetch();
        ASSERT_EQ(user.messages.MsgCount(), 1) << row.what;
        EXPECT_EQ(user.messages.MsgNoteText(), QStringLiteral("to myself")) << row.what;
    }
}

TEST_F(ImapServer, OnlyTheCertificateOfTheProfilesAuthorityIsTrusted)
{
    const auto [profile, password] = world.account(QStringLiteral("ca"), QStringLiteral("C A"));
    // The last field is caFile. It stays empty here, and the copy named trusted further down
    // differs from this endpoint in that field alone.
    const ServerEndpoint smtp{QStringLiteral("localhost"), static_cast<quint16>(ImapWorld::Env("RINGWELL_TEST_SMTP_PORT").toUInt()),
                              ServerEndpoint::StartTls, QString()};
    const QString address = profile + QLatin1Char('@') + ImapWorld::Env("RINGWELL_TEST_MAIL_DOMAIN");
    // SmtpSubmission takes a finished message, so it is built here by hand. Its subject says
    // untrusted, which is how the end of the test would recognise it if it had been delivered
    // after all.
    const QByteArray message = BuildMimeMessage(MimeFields{{QString(), address}, {{QString(), address}},
                                                           QStringLiteral("PHONE: untrusted\t1"), QStringLiteral("n"),
                                                           Phone, QDateTime::currentDateTime(), QString()});

    // Without the servers' authority as an extra anchor, neither server is trusted.
    SaveProfileValue(profile, QStringLiteral("CaFile"), QString());
    MailUser refused;
    QString description;
    // An untrusted certificate comes back with the same number as a wrong password, so the text
    // has to be checked as well to know which of the two was met.
    EXPECT_EQ(ImapWorld::signOn(refused, profile, password, &description), MailErrorNumber::LoginFailure);
    EXPECT_TRUE(description.contains(QLatin1String("not trusted"))) << qPrintable(description);
    try {
        // The refused sign-on leaves no user to send through, so the SMTP side is tried directly.
        // It must throw: the ADD_FAILURE after it is reached only if the submission went through.
        SmtpSubmission(smtp, ServerSignOn::Make(profile, password)).submit(address, {address}, message, QDeadlineTimer(30000));
        ADD_FAILURE() << "submitted to an untrusted server";
    } catch (const MailError &error) {
        EXPECT_TRUE(error.description().contains(QLatin1String("not trusted"))) << qPrintable(error.description());
    }

    // With it both are, and only what was sent with it arrives.
    SaveProfileValue(profile, QStringLiteral("CaFile"), ImapWorld::Env("RINGWELL_TEST_CA_FILE"));
    MailUser accepted;
    ASSERT_EQ(ImapWorld::signOn(accepted, profile, password, &description), 0) << qPrintable(description);
    ServerEndpoint trusted = smtp;
    trusted.caFile = ImapWorld::Env("RINGWELL_TEST_CA_FILE");
    SmtpSubmission(trusted, ServerSignOn::Make(profile, password))
        .submit(address, {address}, BuildMimeMessage(MimeFields{{QString(), address}, {{QString(), address}},
                                                                QStringLiteral("PHONE: trusted\t1"), QStringLiteral("n"),
                                                                Phone, QDateTime::currentDateTime(), QString()}),
                QDeadlineTimer(30000));
    ASSERT_TRUE(world.waitForInbox(accepted, 1));
    accepted.messages.SetFetchMsgType(Phone);
    accepted.messages.Fetch();
    // A count of one could still mean the wrong message arrived. The subject check that follows
    // settles that it is the trusted one, and the two together show that the first submission
    // delivered nothing by this time.
    ASSERT_EQ(accepted.messages.MsgCount(), 1);
    EXPECT_EQ(accepted.messages.MsgSubject(), QStringLiteral("PHONE: trusted\t1"));
}

TEST_F(ImapServer, AnAddressResolvesToItselfAndSendersAreCollectedForTheReceipt)
{
    const auto [annProfile, annPassword] = world.account(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
    const auto [bobProfile, bobPassword] = world.account(QStringLiteral("bob"), QStringLiteral("Bob Roe"));
    // Bob's address book knows nobody.
    SaveProfileValue(bobProfile, QStringLiteral("AddressBook"), QString());
    MailUser ann;
    MailUser bob;
    ASSERT_EQ(ImapWorld::signOn(ann, annProfile, annPassword), 0);
    ASSERT_EQ(ImapWorld::signOn(bob, bobProfile, bobPassword), 0);
    const QString annAddress = annProfile + QLatin1Char('@') + ImapWorld::Env("RINGWELL_TEST_MAIL_DOMAIN");
    const QString bobAddress = bobProfile + QLatin1Char('@') + ImapWorld::Env("RINGWELL_TEST_MAIL_DOMAIN");

    // One composed message with one recipient, index 0, serves all three lookups: each sets a new
    // display name over the last one and resolves it again.
    bob.messages.Compose();
    bob.messages.SetRecipIndex(0);
    bob.messages.SetRecipDisplayName(QStringLiteral("Ann Lee"));
    EXPECT_THROW(bob.messages.ResolveName(), MailError) << "no one has written yet";
    // The spaces around the address must go while its capitals stay, as the expected value shows.
    // With no owner known for it, the typed text itself becomes the address.
    bob.messages.SetRecipDisplayName(QStringLiteral(" Someone@Elsewhere.test "));
    bob.messages.ResolveName();
    EXPECT_EQ(bob.messages.RecipAddress(), QStringLiteral("Someone@Elsewhere.test")) << "an address nobody knows is itself";
    // Upper case shows that known addresses are matched without regard to case. The address book
    // is empty, so the name Bob Roe has to come from somewhere other than that book.
    bob.messages.SetRecipDisplayName(bobAddress.toUpper());
    bob.messages.ResolveName();
    EXPECT_EQ(bob.messages.RecipDisplayName(), QStringLiteral("Bob Roe")) << "a known address is its owner";

    // This message is what makes Ann known to Bob. The name Ann Lee, which threw above, is
    // resolved again for the receipt below, and that works only if her address was collected from
    // what arrived.
    SendTo(ann.messages, {bobAddress}, QStringLiteral("PHONE: Ann\t1"), QStringLiteral("call"), Phone);
    ASSERT_TRUE(world.waitForInbox(bob, 1));
    bob.messages.SetFetchMsgType(Phone);
    bob.messages.Fetch();
    ASSERT_EQ(bob.messages.MsgCount(), 1);
    // The receipt goes back to the sender by name, as the program sends it.
    SendTo(bob.messages, {bob.messages.MsgOrigDisplayName()}, QStringLiteral("17"), {}, QStringLiteral("IPC.QVR.RgWellReceipt"));
    ASSERT_TRUE(world.waitForInbox(ann, 1));
    // The filter has to change to the receipt's class before Fetch, since Ann is looking for a
    // receipt here and not for a phone message.
    ann.messages.SetFetchMsgType(QStringLiteral("IPC.QVR.RgWellReceipt"));
    ann.messages.Fetch();
    ASSERT_EQ(ann.messages.MsgCount(), 1);
    EXPECT_EQ(ann.messages.MsgOrigAddress(), bobAddress);
    EXPECT_EQ(ann.messages.MsgOrigDisplayName(), QStringLiteral("Bob Roe"));
}

TEST_F(ImapServer, ServersStoppedAndStartedBetweenTwoOperationsAreReachedAgain)
{
    // This test stops and starts its servers, so it runs a pair of its own instead of the ones the
    // other tests use.
    PrivateMailServers servers;
    // A constructor returns nothing to check, so a failure recorded while the servers were being
    // set up is picked up here and ends the test before anything relies on them.
    ASSERT_FALSE(HasFailure());
    const QString user = world.uniqueName(QStringLiteral("restart"));
    const QString password = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ASSERT_TRUE(servers.addUser(user, password));
    // The same unique name serves as the server's user and as the profile. The order matters: the
    // user is added, the profile written, serve is given that profile's name, and only then can
    // the sign-on use it.
    world.writeProfile(user, user, QStringLiteral("Re Start"));
    servers.serve(user);
    MailUser signedOn;
    QString description;
    ASSERT_EQ(ImapWorld::signOn(signedOn, user, password, &description), 0) << qPrintable(description);
    const QString address = user + QLatin1Char('@') + servers.env("RINGWELL_TEST_MAIL_DOMAIN");
    SendTo(signedOn.messages, {address}, QStringLiteral("PHONE: before\t1"), QStringLiteral("n"), Phone);
    ASSERT_TRUE(world.waitForInbox(signedOn, 1));

    ASSERT_TRUE(servers.stop());
    ASSERT_TRUE(servers.start());

    // There is no second signOn after the restart. The same MailUser has to find its way back to
    // the servers on its own, and the message sent before the stop must still be there with its
    // subject and note.
    signedOn.messages.SetFetchMsgType(Phone);
    ASSERT_NO_THROW(signedOn.messages.Fetch());
    ASSERT_EQ(signedOn.messages.MsgCount(), 1);
    EXPECT_EQ(signedOn.messages.MsgSubject(), QStringLiteral("PHONE: before\t1"));
    EXPECT_EQ(signedOn.messages.MsgNoteText(), QStringLiteral("n"));
    // Fetch has shown that reading works again; this send does the same for submission. The inbox
    // must reach two messages, the one from before the restart and this one.
    SendTo(signedOn.messages, {address}, QStringLiteral("PHONE: after\t2"), QStringLiteral("n"), Phone);
    EXPECT_TRUE(world.waitForInbox(signedOn, 2));
}

TEST_F(ImapServer, APasswordChangedOnTheServerIsRefusedOnceAndThatRefusalReportedFromThenOn)
{
    PrivateMailServers servers;
    ASSERT_FALSE(HasFailure());
    const QString user = world.uniqueName(QStringLiteral("changed"));
    const QString password = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ASSERT_TRUE(servers.addUser(user, password));
    world.writeProfile(user, user, QStringLiteral("Chan Ged"));
    servers.serve(user);
    MailUser signedOn;
    QString description;
    ASSERT_EQ(ImapWorld::signOn(signedOn, user, password, &description), 0) << qPrintable(description);
    signedOn.messages.SetFetchMsgType(Phone);
    // A fetch that works before the change shows that the failures further down come from the new
    // password and not from the set-up.
    ASSERT_NO_THROW(signedOn.messages.Fetch());

    // The administrator changes the password and restarts the server.
    ASSERT_TRUE(servers.setPassword(user, QUuid::createUuid().toString(QUuid::WithoutBraces)));
    // The restart ends the connection that was already signed on, so the next Fetch needs a new
    // sign-on and makes it with the old password. The new random password is not kept, because the
    // test only needs the old one to be wrong.
    ASSERT_TRUE(servers.stop());
    ASSERT_TRUE(servers.start());

    // All four fetches must report the refusal, yet the server's log may show just one failed
    // login. The later ones therefore have to repeat the first answer without offering the
    // password again.
    for (int attempt = 1; attempt <= 4; ++attempt) {
        try {
            signedOn.messages.Fetch();
            ADD_FAILURE() << "fetch " << attempt << ": no error";
        } catch (const MailError &error) {
            EXPECT_EQ(error.number(), MailErrorNumber::LoginFailure) << "fetch " << attempt << ": " << qPrintable(error.description());
            EXPECT_TRUE(error.description().contains(QLatin1String("refused the sign-on")))
                << "fetch " << attempt << ": " << qPrintable(error.description());
        }
    }
    // Dovecot logs a refused login when that connection has gone, in its own time.
    const QDeadlineTimer logged(30000);
    // This polls every 50 ms for at most 30 seconds. If the entry never comes the loop simply
    // ends, and the count of 1 expected below fails with 0.
    while (!servers.dovecotLog().contains("auth failed") && !logged.hasExpired())
        QThread::msleep(50);
    // The loop stops at the first entry. The extra half second gives a second refused login time
    // to reach the log, or the count could be taken too early to notice it.
    QThread::msleep(500);
    const QByteArray log = servers.dovecotLog();
    EXPECT_EQ(log.count("auth failed"), 1) << "the refused password was tried again:\n" << log.constData();
    EXPECT_FALSE(log.contains("Too many invalid")) << log.constData();

    // A new logon with the new password is the way back.
    const QString renewed = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ASSERT_TRUE(servers.setPassword(user, renewed));
    QThread::msleep(1100);  // Dovecot reads a changed password file again at most once a second
    MailUser again;
    ASSERT_EQ(ImapWorld::signOn(again, user, renewed, &description), 0) << qPrintable(description);
    again.messages.SetFetchMsgType(Phone);
    EXPECT_NO_THROW(again.messages.Fetch());
}

TEST_F(ImapServer, NoPasswordIsWrittenToAnyFileOfTheUser)
{
    MailUser &ann = world.addUser(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
    MailUser &bob = world.addUser(QStringLiteral("bob"), QStringLiteral("Bob Roe"));
    SendTo(ann.messages, {QStringLiteral("Bob Roe")}, QStringLiteral("PHONE: a\t1"), QStringLiteral("n"), Phone);
    ASSERT_TRUE(world.waitForInbox(bob, 1));
    bob.messages.SetFetchMsgType(Phone);
    bob.messages.Fetch();
    // Copying, changing and saving a message takes the program through its saving path too, so
    // whatever that writes is there when the files are searched.
    bob.messages.Copy();
    bob.messages.SetMsgNoteText(QStringLiteral("saved"));
    bob.messages.Save();
    // Without this check an empty list of passwords would let the loop below pass without
    // searching for anything.
    ASSERT_EQ(world.passwords().size(), 2);
    for (const QString &password : world.passwords())
        EXPECT_EQ(FilesHolding(QDir::homePath(), password.toUtf8()), QStringList());
}

// Whether any part of a process's memory that a core file would hold (everything readable
// but what it marked to be left out) holds one of the texts. Read as a debugger reads it.
bool DumpableMemoryHolds(qint64 pid, const QList<QByteArray> &texts, QString *where)
{
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly)) {
        // The function returns false here and when the memory cannot be opened, which alone would
        // read as nothing found. The recorded failure keeps the test from passing on a scan that
        // never took place.
        ADD_FAILURE() << "cannot read the mappings of " << pid;
        return false;
    }
    struct Mapping {
        quint64 start = 0;
        quint64 end = 0;
        bool readable = false;
        bool leftOut = false;
        QByteArray name;
    };
    QList<Mapping> mappings;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A mapping starts with a line such as "7f10-7f20 rw-p 0 00:00 0", where the first field
        // is a range in hexadecimal. The lines of detail after it begin with a name and a colon,
        // as in "Size: 4 kB", and are told apart by that.
        if (fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':')) {
            Mapping mapping;
            const qsizetype dash = fields[0].indexOf('-');
            mapping.start = fields[0].left(dash).toULongLong(nullptr, 16);
            mapping.end = fields[0].mid(dash + 1).toULongLong(nullptr, 16);
            mapping.readable = fields[1].startsWith('r');
            // A path or label, where there is one, is the sixth field. A mapping without one has
            // five and gets a name of its own, so that a find can still be reported.
            mapping.name = fields.size() > 5 ? fields[5] : QByteArray("[anonymous]");
            mappings.append(mapping);
        } else if (line.startsWith("VmFlags:") && !mappings.isEmpty()) {
            // VmFlags comes among the details after the range line, so it belongs to the mapping
            // added last. The flag dd marks memory that is left out of core dumps, as madvise with
            // MADV_DONTDUMP does.
            mappings.last().leftOut = fields.contains("dd");
        }
    }
    const int memory = ::open(QStringLiteral("/proc/%1/mem").arg(pid).toLocal8Bit().constData(), O_RDONLY);
    if (memory < 0) {
        ADD_FAILURE() << "cannot read the memory of " << pid << ": " << std::strerror(errno);
        return false;
    }
    // The longest text decides how many bytes must be carried from one chunk to the next.
    qsizetype longest = 0;
    for (const QByteArray &text : texts)
        longest = qMax(longest, text.size());
    bool found = false;
    QByteArray chunk(1 << 20, '\0');
    for (const Mapping &mapping : std::as_const(mappings)) {
        if (!mapping.readable || mapping.leftOut || mapping.end - mapping.start > (quint64(1) << 32))
            continue;
        QByteArray carried;  // the end of the chunk before, for a text across two chunks
        for (quint64 at = mapping.start; at < mapping.end && !found;) {
            const size_t wanted = static_cast<size_t>(qMin<quint64>(chunk.size(), mapping.end - at));
            // In /proc/pid/mem the file offset is the address in the process, so a mapping's start
            // can be used directly. A short read is fine, as the position moves on by what was
            // got; an error or end ends this mapping only.
            const ssize_t got = ::pread(memory, chunk.data(), wanted, static_cast<off_t>(at));
            if (got <= 0)
                break;
            const QByteArray seen = carried + QByteArray::fromRawData(chunk.constData(), got);
            for (const QByteArray &text : texts) {
                // The address reported is that of the chunk being read, not of the text within it.
                // Once found is set, the loop condition keeps the remaining mappings from being
                // read.
                if (seen.contains(text)) {
                    found = true;
                    *where = QStringLiteral("%1 at %2").arg(QString::fromUtf8(mapping.name)).arg(at, 0, 16);
                }
            }
            // One byte less than the longest text is enough. With a longest text of 10 bytes, 9
            // are carried, so a text with 9 bytes in one chunk and its last in the next is seen
            // whole.
            carried = seen.right(longest - 1);
            at += static_cast<quint64>(got);
        }
    }
    ::close(memory);
    return found;
}

TEST_F(ImapServer, APasswordHeldIsInNoCoreAndNoOtherProcessOfTheUserMayReadIt)
{
    const auto [profile, password] = world.account(QStringLiteral("held"), QStringLiteral("Hel D"));
    // The copy runs without privileges, as a user's program does; so does the reader below.
    const QStringList withoutPrivileges{QStringLiteral("--bounding-set=-all"), QStringLiteral("--inh-caps=-all"), QStringLiteral("--")};
    // The copy runs in this empty folder, so a core file with a relative name would land here and
    // be found by the last check.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcess copy;
    copy.setWorkingDirectory(folder.path());
    // The modifier runs in the child before the program is started, so the limit is changed for
    // the copy and not for the test. With a core limit of zero the kernel would write no file
    // anyway, and the last check would show nothing.
    copy.setChildProcessModifier([] {
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &unlimited);
    });
    copy.start(QStringLiteral("setpriv"), withoutPrivileges + QStringList{QStringLiteral(MAILUSER_HELPER), profile, QStringLiteral("hold")});
    ASSERT_TRUE(copy.waitForStarted());
    // The password goes in through standard input, because arguments can be read in the process
    // list.
    copy.write(password.toUtf8() + '\n');
    // Waiting also ends when the copy stops running, so an early exit fails at once with its error
    // output instead of using up the full minute.
    ASSERT_TRUE(QTest::qWaitFor([&] { return copy.canReadLine() || copy.state() != QProcess::Running; }, 60000));
    const QByteArray said = copy.readLine();
    ASSERT_TRUE(said.startsWith("holding")) << said.constData() << copy.readAllStandardError().constData();
    // setpriv replaces itself with the program it starts, so this is the id of the copy itself.
    // The line it printed shows that it is holding the password before its memory is looked at.
    const qint64 pid = copy.processId();

    // What a core file or a debugger would see holds no copy of the password.
    QString where;
    // The password is searched for in two forms: as UTF-8, and as the UTF-16 a QString keeps,
    // which takes two bytes a unit, so 36 units make 72 bytes. The test process itself must be
    // allowed to read the copy's memory for this.
    EXPECT_FALSE(DumpableMemoryHolds(pid, {password.toUtf8(), QByteArray(reinterpret_cast<const char *>(password.utf16()), password.size() * 2)},
                                     &where))
        << "the password in clear in " << qPrintable(where);

    // Another process of the same user, without privileges, may not read its memory at all.
    QProcess reader;
    // cat writes its refusal to standard error, so the channels are merged for readAll to see it.
    reader.setProcessChannelMode(QProcess::MergedChannels);
    reader.start(QStringLiteral("setpriv"), withoutPrivileges + QStringList{QStringLiteral("cat"), QStringLiteral("/proc/%1/mem").arg(pid)});
    ASSERT_TRUE(reader.waitForFinished(30000));
    EXPECT_TRUE(reader.readAll().contains("Permission denied")) << "a process of the same user could open its memory";

    // A crash writes no core file.
    QFile pattern(QStringLiteral("/proc/sys/kernel/core_pattern"));
    ASSERT_TRUE(pattern.open(QIODevice::ReadOnly));
    const QByteArray corePattern = pattern.readAll().trimmed();
    ::kill(static_cast<pid_t>(pid), SIGQUIT);
    // SIGQUIT by default ends a process and asks for a core dump. CrashExit confirms that the
    // signal ended the copy, so the search for a core file follows a real crash.
    ASSERT_TRUE(copy.waitForFinished(60000));
    EXPECT_EQ(copy.exitStatus(), QProcess::CrashExit);
    // A pattern starting with a bar pipes the core to a program, and one starting with a slash
    // names a path elsewhere. An empty folder would prove nothing in either case, so the test only
    // says so.
    if (corePattern.startsWith('|') || corePattern.startsWith('/')) {
        std::cout << "core files go to " << corePattern.constData() << ": this machine cannot show that none was written\n";
    } else {
        EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("core*")}, QDir::Files), QStringList()) << "a core file was written";
    }
}

} // namespace

namespace {

// The two copies run one after the other: Ann's has ended before Bob's starts, so the message has
// to be waiting on the server and cannot pass between live processes.
TEST_F(ImapServer, TwoCopiesOfTheProgramPassAPhoneMessageThroughOneServer)
{
    const auto [annProfile, annPassword] = world.account(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
    const auto [bobProfile, bobPassword] = world.account(QStringLiteral("bob"), QStringLiteral("Bob Roe"));
    const QString bobAddress = bobProfile + QLatin1Char('@') + ImapWorld::Env("RINGWELL_TEST_MAIL_DOMAIN");

    int exitCode = 0;
    const QByteArray sent = RunCopy(annPassword, {annProfile, QStringLiteral("send"), bobAddress,
                                                  QStringLiteral("PHONE: ! Ann Lee\t555-1234"),
                                                  QStringLiteral("Please call\r\nback today")}, &exitCode);
    ASSERT_EQ(exitCode, 0) << sent.constData();
    const QByteArray opened = RunCopy(bobPassword, {bobProfile, QStringLiteral("open-save"), QStringLiteral("Called back\r\n")},
                                      &exitCode);
    ASSERT_EQ(exitCode, 0) << opened.constData();
    // The helper prints tabs and line ends as a backslash and a letter, so each value stays on one
    // line. The tab in the subject sent comes back as the two characters \t, which the C++ literal
    // spells with a doubled backslash.
    EXPECT_EQ(QString::fromUtf8(opened), QStringLiteral("fetched PHONE: ! Ann Lee\\t555-1234\n"
                                                      "from Ann Lee\n"
                                                      "note Please call\\r\\nback today\n"
                                                      "saved Called back\\r\\n\n"
                                                      "read yes\n"));
    // Each password is looked for in the output of both copies, not just in that of its owner.
    for (const QString &password : {annPassword, bobPassword}) {
        EXPECT_FALSE(sent.contains(password.toUtf8()));
        EXPECT_FALSE(opened.contains(password.toUtf8()));
    }
}

} // namespace
