// A password kept in the desktop's secret store (a real Secret Service on a private D-Bus,
// see withkeyring.sh): asked once, kept there only, asked again when the server refuses it.
#include <QFile>

#include "fakeimapserver.h"
#include "mail/mapi/mailerror.h"
#include "platform/secretstore.h"
#include "mailworld.h"
#include "qtprint.h"

namespace {

// The accented letter takes two bytes in UTF-8, so the sign-on and the search of the files also
// cover a password that is not plain ASCII.
const QByteArray Password = "kept pass\u00e9 42";

using Keyring = PostOfficeFixture;

TEST_F(Keyring, APasswordKeptInTheSecretStoreIsAskedOnceAndNeverWritten)
{
    ASSERT_TRUE(SecretStoreService().available()) << "no Secret Service: this test runs under withkeyring.sh";
    // One script for each of the three sign-ons below, in order: two accept the password and the
    // third refuses it.
    FakeImapServer server({SignOnScript("bob", Password), SignOnScript("bob", Password),
                           {"S: * OK [CAPABILITY IMAP4rev1 SASL-IR AUTH=PLAIN] ready", "C: R1 AUTHENTICATE PLAIN*",
                            "S: R1 NO [AUTHENTICATIONFAILED] Authentication failed.", "W"}},
                          {Certificates().serverCert, Certificates().serverKey});
    const QList<std::pair<QString, QString>> values{
        {QStringLiteral("Kind"), QStringLiteral("imap")}, {QStringLiteral("Address"), QStringLiteral("bob@example.test")},
        {QStringLiteral("User"), QStringLiteral("bob")}, {QStringLiteral("ImapHost"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("ImapPort"), QString::number(server.port())}, {QStringLiteral("CaFile"), Certificates().caFile},
        {QStringLiteral("Timeout"), QStringLiteral("5")}};
    // The profile gets no password, so the later sign-on can take it only from the store.
    for (const auto &[key, value] : values)
        ASSERT_TRUE(SaveProfileValue(QStringLiteral("fake"), key, value));

    // Gives 0 for success or the number of the mail error, so that a refused sign-on can be
    // compared like a value.
    const auto signOn = [](MapiSession &session) {
        session.SetDownLoadMail(false);
        try {
            session.SignOn();
        } catch (const MailError &error) {
            return error.number();
        }
        // The cast is needed: a lambda without a stated return type must return the same type from
        // each return, here that of error.number().
        return std::int64_t(0);
    };
    // The last field, true, asks for the password to be kept.
    prompts->logonAnswer = LogonChoice{QStringLiteral("fake"), QString::fromUtf8(Password), QStringLiteral("Bob Roe"), true};
    {
        // The block ends the first session before the second begins, so the second has to sign on
        // by itself.
        MapiSession first;
        ASSERT_EQ(signOn(first), 0);
        EXPECT_EQ(prompts->logons, 1);
    }
    {
        MapiSession second;
        ASSERT_EQ(signOn(second), 0);
        EXPECT_EQ(prompts->logons, 1) << "the kept password signs on without the dialog";
    }
    // The server no longer takes it: the dialog comes back with the server's words.
    prompts->logonAnswer.reset();
    MapiSession third;
    // With no answer set, the scripted dialog counts as cancelled. UserAbort therefore shows that
    // the refusal led to the dialog and not straight to an error.
    EXPECT_EQ(signOn(third), MailErrorNumber::UserAbort);
    EXPECT_EQ(prompts->logons, 2);
    EXPECT_TRUE(prompts->lastProblem.contains(QLatin1String("Authentication failed"))) << qPrintable(prompts->lastProblem);
    EXPECT_EQ(server.problems(), QStringList());

    // Both homes are searched for the raw bytes of the password. The variables must be set, since
    // an empty path would make the search prove nothing.
    for (const QString &home : {qEnvironmentVariable("HOME"), qEnvironmentVariable("RINGWELL_KEYRING_HOME")}) {
        ASSERT_FALSE(home.isEmpty());
        EXPECT_EQ(FilesHolding(home, Password), QStringList()) << qPrintable(home);
    }
}

} // namespace
