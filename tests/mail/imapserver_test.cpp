// What only a real mail server shows: the sign-on and its refusals, certificates, both kinds
// of TLS, addresses typed in full or collected from what arrived, the servers going away
// between two operations, and passwords kept out of every file.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "mail/imap/smtpsubmission.h"
#include "mail/mapi/mailerror.h"
#include "mail/mapi/mimemessage.h"
#include "mailusercopy.h"
#include "mailworld.h"
#include "phonemsg/notetext.h"
#include "qtprint.h"

namespace {

const QString Phone = QString::fromUtf16(PhoneMessageClass);

class ImapServer : public PostOfficeFixture
{
protected:
    // Each test gets a fixture object of its own and so a world of its own.
    ImapWorld world;
};

TEST_F(ImapServer, AWrongPasswordIsALogonFailureInTheServersWords)
{
    const auto [profile, password] = world.account(QStringLiteral("wrong"), QStringLiteral("W Rong"));
    MailUser user;
    QString description;
    // signOn returns 0 on success and the error number otherwise; the description is filled for
    // the caller that passes one.
    EXPECT_EQ(ImapWorld::signOn(user, profile, password + QLatin1Char('x'), &description), MailErrorNumber::LoginFailure);
    EXPECT_TRUE(description.contains(QLatin1String("Authentication failed"))) << qPrintable(description);
    // The password tried was the right one plus an x, so this check covers both: a text that
    // quoted the wrong one would contain the right one too.
    EXPECT_FALSE(description.contains(password));
    // The same account signs on with the right password, which shows that the password alone
    // caused the refusal above.
    MailUser right;
    EXPECT_EQ(ImapWorld::signOn(right, profile, password), 0);
}

TEST_F(ImapServer, BothKindsOfTlsReachTheServers)
{
    // The rows cross the two kinds, so two sign-ons cover both protocols with both: STARTTLS for
    // IMAP goes with TLS for SMTP, then the other way round. Ports are given as names of
    // environment variables and looked up in the loop.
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
        // A new account for each row keeps the inbox counts below at one message.
        const auto [profile, password] = world.account(QLatin1String(row.name), QStringLiteral("T L S"));
        // The port and the security setting change together, and before the sign-on: a port that
        // expects TLS from the first byte cannot be used with STARTTLS.
        SaveProfileValue(profile, QStringLiteral("ImapPort"), ImapWorld::Env(row.imapPort));
        SaveProfileValue(profile, QStringLiteral("ImapSecurity"), QLatin1String(row.imapSecurity));
        SaveProfileValue(profile, QStringLiteral("SmtpPort"), ImapWorld::Env(row.smtpPort));
        SaveProfileValue(profile, QStringLiteral("SmtpSecurity"), QLatin1String(row.smtpSecurity));
        MailUser user;
        QString description;
        ASSERT_EQ(ImapWorld::signOn(user, profile, password, &description), 0) << row.what << ": " << qPrintable(description);
        // A message to oneself uses both connections, going out over SMTP and coming back over
        // IMAP, so a row passes only if both kinds work.
        SendTo(user.messages, {profile + QLatin1Char('@') + ImapWorld::Env("RINGWELL_TEST_MAIL_DOMAIN")},
               QStringLiteral("PHONE: self\t1"), QStringLiteral("to myself"), Phone);
        // The SMTP server accepts a message before it is delivered, so a Fetch straight after
        // sending could come too early.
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
    // The last field, the authority's file, is left empty here; the copy named trusted further
    // down fills it in.
    const ServerEndpoint smtp{QStringLiteral("localhost"), static_cast<quint16>(ImapWorld::Env("RINGWELL_TEST_SMTP_PORT").toUInt()),
                              ServerEndpoint::StartTls, QString()};
    const QString address = profile + QLatin1Char('@') + ImapWorld::Env("RINGWELL_TEST_MAIL_DOMAIN");
    // Built and submitted directly, because the refused sign-on leaves no session to send through.
    // Its subject differs from the later one, so that the inbox shows which of the two arrived.
    const QByteArray message = BuildMimeMessage(MimeFields{{QString(), address}, {{QString(), address}},
                                                           QStringLiteral("PHONE: untrusted\t1"), QStringLiteral("n"),
                                                           Phone, QDateTime::currentDateTime(), QString()});

    // Without the servers' authority as an extra anchor, neither server is trusted.
    SaveProfileValue(profile, QStringLiteral("CaFile"), QString());
    MailUser refused;
    QString description;
    EXPECT_EQ(ImapWorld::signOn(refused, profile, password, &description), MailErrorNumber::LoginFailure);
    // The wording matters as much as the number: a wrong password gives LoginFailure too, and only
    // the text ties this refusal to the certificate.
    EXPECT_TRUE(description.contains(QLatin1String("not trusted"))) << qPrintable(description);
    // Caught by hand because the description has to be examined. A submit that returns normally
    // reaches ADD_FAILURE, which fails the test but lets it go on.
    try {
        SmtpSubmission(smtp, profile, password).submit(address, {address}, message, QDeadlineTimer(30000));
        ADD_FAILURE() << "submitted to an untrusted server";
    } catch (const MailError &error) {
        EXPECT_TRUE(error.description().contains(QLatin1String("not trusted"))) << qPrintable(error.description());
    }

    // With it both are, and only what was sent with it arrives.
    SaveProfileValue(profile, QStringLiteral("CaFile"), ImapWorld::Env("RINGWELL_TEST_CA_FILE"));
    MailUser accepted;
    ASSERT_EQ(ImapWorld::signOn(accepted, profile, password, &description), 0) << qPrintable(description);
    // A copy that differs in the authority's file alone, so nothing else can explain why this
    // submission succeeds.
    ServerEndpoint trusted = smtp;
    trusted.caFile = ImapWorld::Env("RINGWELL_TEST_CA_FILE");
    SmtpSubmission(trusted, profile, password)
        .submit(address, {address}, BuildMimeMessage(MimeFields{{QString(), address}, {{QString(), address}},
                                                                QStringLiteral("PHONE: trusted\t1"), QStringLiteral("n"),
                                                                Phone, QDateTime::currentDateTime(), QString()}),
                QDeadlineTimer(30000));
    ASSERT_TRUE(world.waitForInbox(accepted, 1));
    accepted.messages.SetFetchMsgType(Phone);
    accepted.messages.Fetch();
    // Exactly one message: had the first submission got through in spite of its error, there would
    // be two.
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

    bob.messages.Compose();
    bob.messages.SetRecipIndex(0);
    bob.messages.SetRecipDisplayName(QStringLiteral("Ann Lee"));
    // A name without an address can only be looked up, and here there is nothing to find it in, so
    // resolving throws instead of leaving the recipient without an address.
    EXPECT_THROW(bob.messages.ResolveName(), MailError) << "no one has written yet";
    bob.messages.SetRecipDisplayName(QStringLiteral(" Someone@Elsewhere.test "));
    bob.messages.ResolveName();
    // The blanks around the address are dropped and its capitals kept.
    EXPECT_EQ(bob.messages.RecipAddress(), QStringLiteral("Someone@Elsewhere.test")) << "an address nobody knows is itself";
    bob.messages.SetRecipDisplayName(bobAddress.toUpper());
    bob.messages.ResolveName();
    // Bob's own address is recognised although it was typed in capitals and his address book is
    // empty.
    EXPECT_EQ(bob.messages.RecipDisplayName(), QStringLiteral("Bob Roe")) << "a known address is its owner";

    SendTo(ann.messages, {bobAddress}, QStringLiteral("PHONE: Ann\t1"), QStringLiteral("call"), Phone);
    ASSERT_TRUE(world.waitForInbox(bob, 1));
    bob.messages.SetFetchMsgType(Phone);
    bob.messages.Fetch();
    ASSERT_EQ(bob.messages.MsgCount(), 1);
    // The receipt goes back to the sender by name, as the program sends it.
    SendTo(bob.messages, {bob.messages.MsgOrigDisplayName()}, QStringLiteral("17"), {}, QStringLiteral("IPC.QVR.RgWellReceipt"));
    // The receipt was addressed to "Ann Lee", the very name that threw above. That it arrives
    // shows that fetching Ann's message was enough to make her name resolvable.
    ASSERT_TRUE(world.waitForInbox(ann, 1));
    // The fetch type selects by message class, so the receipt is asked for by its own class and
    // not as a phone message.
    ann.messages.SetFetchMsgType(QStringLiteral("IPC.QVR.RgWellReceipt"));
    ann.messages.Fetch();
    ASSERT_EQ(ann.messages.MsgCount(), 1);
    EXPECT_EQ(ann.messages.MsgOrigAddress(), bobAddress);
    EXPECT_EQ(ann.messages.MsgOrigDisplayName(), QStringLiteral("Bob Roe"));
}

// The servers' own variables, from the servers.env of a private pair.
QHash<QString, QString> ReadEnv(const QString &path)
{
    QHash<QString, QString> values;
    QFile file(path);
    // A file that cannot be opened gives an empty table, and every value looked up in it is then
    // an empty string.
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.startsWith("export "))
            continue;
        // Skips the seven characters of "export ". A line export A='b=c' leaves A='b=c', is split
        // at its first equals sign and stored as A with the value b=c.
        const QByteArray pair = line.mid(7);
        const qsizetype equals = pair.indexOf('=');
        // All apostrophes are removed, not just the enclosing pair, so a value that contains one
        // would lose it.
        values.insert(QString::fromUtf8(pair.left(equals)), QString::fromUtf8(pair.mid(equals + 1)).remove(QLatin1Char('\'')));
    }
    return values;
}

// Runs the server script and waits for it. The result is true only if the script ended within two
// minutes with exit code 0; the exit code is not looked at before the script has finished.
bool Servers(const QString &verb, const QString &folder, QByteArray *output = nullptr)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(ImapWorld::Env("RINGWELL_TEST_MAILSERVERS_SCRIPT"), {verb, folder});
    const bool ok = script.waitForFinished(120000) && script.exitCode() == 0;
    // Error output is merged in, so a failed assertion can print what the script complained about.
    if (output)
        *output = script.readAll();
    return ok;
}

TEST_F(ImapServer, ServersStoppedAndStartedBetweenTwoOperationsAreReachedAgain)
{
    // A pair of its own: the shared servers go on serving the other tests.
    QTemporaryDir folder(QStringLiteral("/tmp/rw-restart-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    QByteArray output;
    ASSERT_TRUE(Servers(QStringLiteral("start"), folder.path(), &output)) << output.constData();
    // The destructor stops the servers on every way out, a failed assertion included. Declared
    // after the temporary folder, it is destroyed first, so the script still finds the folder that
    // it is given.
    struct Stop {
        QString folder;
        ~Stop() { Servers(QStringLiteral("stop"), folder); }
    } stop{folder.path()};
    // The process environment describes the shared servers; the ports, authority and domain of
    // this pair come from its own file.
    const QHash<QString, QString> env = ReadEnv(folder.path() + QStringLiteral("/servers.env"));

    const QString user = world.uniqueName(QStringLiteral("restart"));
    const QString password = QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QProcess adduser;
        adduser.start(ImapWorld::Env("RINGWELL_TEST_MAILSERVERS_SCRIPT"), {QStringLiteral("adduser"), folder.path(), user, password});
        // An assertion leaves the test at once, and the Stop object then takes the servers down.
        ASSERT_TRUE(adduser.waitForFinished(60000) && adduser.exitCode() == 0);
    }
    world.writeProfile(user, user, QStringLiteral("Re Start"));
    // Saved after writeProfile, so that these values have the last word and the profile leads to
    // the private pair.
    SaveProfileValue(user, QStringLiteral("ImapPort"), env.value(QStringLiteral("RINGWELL_TEST_IMAPS_PORT")));
    SaveProfileValue(user, QStringLiteral("SmtpPort"), env.value(QStringLiteral("RINGWELL_TEST_SMTP_PORT")));
    SaveProfileValue(user, QStringLiteral("CaFile"), env.value(QStringLiteral("RINGWELL_TEST_CA_FILE")));
    MailUser signedOn;
    QString description;
    ASSERT_EQ(ImapWorld::signOn(signedOn, user, password, &description), 0) << qPrintable(description);
    const QString address = user + QLatin1Char('@') + env.value(QStringLiteral("RINGWELL_TEST_MAIL_DOMAIN"));
    SendTo(signedOn.messages, {address}, QStringLiteral("PHONE: before\t1"), QStringLiteral("n"), Phone);
    ASSERT_TRUE(world.waitForInbox(signedOn, 1));

    // The user stays signed on while the servers go down and come back, so its old connections are
    // dead. Neither env nor the profile is read or written again here: the test relies on the pair
    // returning on the same ports with its mail kept.
    ASSERT_TRUE(Servers(QStringLiteral("stop"), folder.path(), &output)) << output.constData();
    ASSERT_TRUE(Servers(QStringLiteral("start"), folder.path(), &output)) << output.constData();

    signedOn.messages.SetFetchMsgType(Phone);
    // No new sign-on precedes this, so Fetch itself has to notice the lost connection and sign on
    // again with what the session still knows.
    ASSERT_NO_THROW(signedOn.messages.Fetch());
    ASSERT_EQ(signedOn.messages.MsgCount(), 1);
    EXPECT_EQ(signedOn.messages.MsgSubject(), QStringLiteral("PHONE: before\t1"));
    EXPECT_EQ(signedOn.messages.MsgNoteText(), QStringLiteral("n"));
    SendTo(signedOn.messages, {address}, QStringLiteral("PHONE: after\t2"), QStringLiteral("n"), Phone);
    // Two, because the first message is still in the inbox. This covers the sending side after the
    // restart as well.
    EXPECT_TRUE(world.waitForInbox(signedOn, 2));
}

TEST_F(ImapServer, NoPasswordIsWrittenToAnyFileOfTheUser)
{
    MailUser &ann = world.addUser(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
    MailUser &bob = world.addUser(QStringLiteral("bob"), QStringLiteral("Bob Roe"));
    SendTo(ann.messages, {QStringLiteral("Bob Roe")}, QStringLiteral("PHONE: a\t1"), QStringLiteral("n"), Phone);
    ASSERT_TRUE(world.waitForInbox(bob, 1));
    bob.messages.SetFetchMsgType(Phone);
    bob.messages.Fetch();
    // Copying, changing and saving a message adds the saving path to the sending and fetching
    // before the files are searched.
    bob.messages.Copy();
    bob.messages.SetMsgNoteText(QStringLiteral("saved"));
    bob.messages.Save();
    // Without this check an empty list would let the loop below pass without having searched for
    // anything.
    ASSERT_EQ(world.passwords().size(), 2);
    for (const QString &password : world.passwords())
        EXPECT_EQ(FilesHolding(QDir::homePath(), password.toUtf8()), QStringList());
}

} // namespace

namespace {

TEST_F(ImapServer, TwoCopiesOfTheProgramPassAPhoneMessageThroughOneServer)
{
    const auto [annProfile, annPassword] = world.account(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
    const auto [bobProfile, bobPassword] = world.account(QStringLiteral("bob"), QStringLiteral("Bob Roe"));
    const QString bobAddress = bobProfile + QLatin1Char('@') + ImapWorld::Env("RINGWELL_TEST_MAIL_DOMAIN");

    int exitCode = 0;
    // The password is handed over apart from the argument list, which holds the profile, the verb
    // and the verb's own values.
    const QByteArray sent = RunCopy(annPassword, {annProfile, QStringLiteral("send"), bobAddress,
                                                  QStringLiteral("PHONE: ! Ann Lee\t555-1234"),
                                                  QStringLiteral("Please call\r\nback today")}, &exitCode);
    ASSERT_EQ(exitCode, 0) << sent.constData();
    // The first copy has already ended with its exit code, so the message can reach the second one
    // only through the server.
    const QByteArray opened = RunCopy(bobPassword, {bobProfile, QStringLiteral("open-save"), QStringLiteral("Called back\r\n")},
                                      &exitCode);
    ASSERT_EQ(exitCode, 0) << opened.constData();
    // The output is compared whole, so a missing, extra or reordered line fails. Tabs and line
    // breaks inside a value are printed as escapes, which keeps the two-line note on one line of
    // output.
    EXPECT_EQ(QString::fromUtf8(opened), QStringLiteral("fetched PHONE: ! Ann Lee\\t555-1234\n"
                                                      "from Ann Lee\n"
                                                      "note Please call\\r\\nback today\n"
                                                      "saved Called back\\r\\n\n"
                                                      "read yes\n"));
    // Both outputs are searched for both passwords, four checks in all.
    for (const QString &password : {annPassword, bobPassword}) {
        EXPECT_FALSE(sent.contains(password.toUtf8()));
        EXPECT_FALSE(opened.contains(password.toUtf8()));
    }
}

} // namespace
