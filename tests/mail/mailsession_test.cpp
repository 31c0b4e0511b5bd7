// The program's mail session: signing on with the options the settings give, the handle
// handed to both message sets, the failures of a sign-on, signing off, and forced delivery.
#include <QGuiApplication>

#include "officefixture.h"
#include "qtprint.h"
#include "scriptedmessagebox.h"
#include "settings/settingsstore.h"

namespace {

// Checks signing on, signing off and forced delivery by what they leave behind: the handles held
// by the shared session and its two message sets, the running totals in RecordedMail, and the
// boxes and logon dialogs that came up. Settings are saved before the call under test, and totals
// are compared with a copy taken beforehand. The session object outlives a single table row, so
// the loops sign off at the end of a row before the next one signs on. A handle of 0 stands for no
// session throughout.
const QString Prefs = QStringLiteral("Preferences");

class Session : public OfficeFixture
{
protected:
    // A reference to the one session object that LogonMail and SignOffMail work on, so the tests
    // see the handles those calls set.
    MailSession &mail = MailSession::shared();
    ScriptedBoxesScope scope;
};

TEST_F(Session, LogonMailSignsOnWithTheSettingsAndHandsTheHandleToBothSets)
{
    struct Row {
        bool forceDelivery;
        bool newSession;
    };
    // All four combinations, because the two settings must act independently: {true, false} has to
    // give one download and no dialog, {false, true} no download and one dialog.
    const Row rows[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    // With a session of its own the user may pick the profile: the dialog comes up.
    prompts->logonAnswer = LogonChoice{QStringLiteral("bob"), QString(), QString()};
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "ForceDelivery " << row.forceDelivery << ", NewSession " << row.newSession);
        SaveSetting(Prefs, QStringLiteral("ForceDelivery"), row.forceDelivery ? QStringLiteral("True") : QStringLiteral("False"));
        SaveSetting(Prefs, QStringLiteral("NewSession"), row.newSession ? QStringLiteral("True") : QStringLiteral("False"));
        // A copy, not a reference: the record keeps counting across rows, so only the difference
        // from this snapshot belongs to the row.
        const RecordedMail::Record before = RecordedMail::record();
        const int dialogs = prompts->logons;

        ASSERT_TRUE(LogonMail());
        EXPECT_TRUE(mail.MAPISession1.LogonUI());
        EXPECT_EQ(mail.MAPISession1.DownLoadMail(), row.forceDelivery);
        EXPECT_EQ(mail.MAPISession1.NewSession(), row.newSession);
        EXPECT_NE(mail.MAPISession1.SessionID(), 0u);
        EXPECT_EQ(mail.MAPIMessages1.SessionID(), mail.MAPISession1.SessionID());
        EXPECT_EQ(mail.MAPIMessages2.SessionID(), mail.MAPISession1.SessionID());
        EXPECT_EQ(SessionBackend(mail.MAPISession1.SessionID())->self().name, QStringLiteral("bob"));
        EXPECT_EQ(RecordedMail::record().downloads - before.downloads, row.forceDelivery ? 1 : 0);
        EXPECT_EQ(prompts->logons - dialogs, row.newSession ? 1 : 0);
        EXPECT_TRUE(scope.boxes().asked.empty());

        ASSERT_TRUE(SignOffMail());
        EXPECT_EQ(mail.MAPISession1.SessionID(), 0u);
        // Compares whole totals rather than differences, so a session left open by an earlier row
        // would show here too.
        EXPECT_EQ(RecordedMail::record().closed, RecordedMail::record().opened) << "the backend was let go";
    }
}

TEST_F(Session, AFailedLogonIsFalseWithTheMailErrorBoxUnlessTheUserCancelled)
{
    struct Row {
        const char *shows;
        // Runs after the loop has put back the defaults, so a row states only what differs from a
        // sign-on that works.
        std::function<void()> arrange;
        // Empty when the failure must stay silent, as it does for a cancelled dialog.
        std::optional<AskedBox> box;
    };
    const Row rows[] = {
        {"the logon dialog cancelled", [this] {
             SaveSetting(Prefs, QStringLiteral("NewSession"), QStringLiteral("True"));
             // With no answer set, the dialog counts as cancelled; NewSession has to be on as
             // well, or the dialog would not come up at all.
             prompts->logonAnswer.reset();
         }, std::nullopt},
        {"the mail system refuses to download waiting mail", [] {
             SaveSetting(Prefs, QStringLiteral("ForceDelivery"), QStringLiteral("True"));
             RecordedMail::record().refuseDownload = QStringLiteral("The server does not answer");
         }, AskedBox{QStringLiteral("Error Logging Into Mail.The server does not answer"), 48, QStringLiteral("Mail Error")}},
        // Every step runs, and the failure of one decides, even when the sign-on went well.
        {"a setting that reads as no Boolean", [] {
             SaveSetting(Prefs, QStringLiteral("ForceDelivery"), QStringLiteral("maybe"));
         }, AskedBox{QStringLiteral("Error Logging Into Mail.Type mismatch"), 48, QStringLiteral("Mail Error")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shows);
        // Undoes the row before: the first leaves NewSession on, the second leaves ForceDelivery
        // on and the download refused, and either would make a later row fail for the wrong
        // reason.
        SaveSetting(Prefs, QStringLiteral("ForceDelivery"), QStringLiteral("False"));
        SaveSetting(Prefs, QStringLiteral("NewSession"), QStringLiteral("False"));
        RecordedMail::record().refuseDownload.reset();
        scope.boxes().asked.clear();
        // Clears the handle by hand, so that the 0 expected after the failed logon cannot be
        // mistaken for, or spoiled by, a value from earlier.
        mail.MAPIMessages1.SetSessionID(0);
        row.arrange();

        EXPECT_FALSE(LogonMail());
        EXPECT_EQ(mail.MAPIMessages1.SessionID(), 0u) << "no handle for the message sets";
        if (row.box) {
            // Must stop the test when no box was shown, because the next line reads element 0.
            ASSERT_EQ(scope.boxes().asked.size(), 1u);
            EXPECT_EQ(scope.boxes().asked[0], *row.box);
        } else {
            EXPECT_TRUE(scope.boxes().asked.empty());
        }
        // The result is ignored on purpose: a row may end with no session to close, while the row
        // with the unreadable setting can fail after the sign-on itself went well.
        SignOffMail();
    }
}

TEST_F(Session, SignOffMailIsFalseWhenThereIsNoSessionAndShowsNothing)
{
    ASSERT_TRUE(LogonMail());
    EXPECT_TRUE(SignOffMail());
    // The first sign-off used up the session, so the second finds none and answers false without a
    // box.
    EXPECT_FALSE(SignOffMail());
    EXPECT_TRUE(scope.boxes().asked.empty());
}

TEST_F(Session, ForceDeliveryDownloadsOnASessionOfItsOwnWhenTheSettingIsOn)
{
    ASSERT_TRUE(LogonMail());
    // Kept to show at the end that forced delivery leaves the program's own session alone.
    const std::uint32_t session = mail.MAPISession1.SessionID();
    const RecordedMail::Record before = RecordedMail::record();

    ForceDelivery(0);
    EXPECT_EQ(RecordedMail::record().opened, before.opened) << "the setting is off by default";

    SaveSetting(Prefs, QStringLiteral("ForceDelivery"), QStringLiteral("True"));
    ForceDelivery(0);
    // One download, one session opened and one closed for the single call: delivery works on a
    // short-lived session beside the program's own.
    EXPECT_EQ(RecordedMail::record().downloads, before.downloads + 1);
    EXPECT_EQ(RecordedMail::record().opened, before.opened + 1);
    EXPECT_EQ(RecordedMail::record().closed, before.closed + 1) << "signed off again";
    EXPECT_EQ(RecordedMail::record().cursorAtDownload, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the pointer is put back";
    EXPECT_EQ(mail.MAPISession1.SessionID(), session);

    // A logon that fails is not reported: the fetch that follows tells.
    RecordedMail::record().refuseDownload = QStringLiteral("The server does not answer");
    ForceDelivery(0);
    // The refused attempt is counted as well: one download from the call that worked plus one from
    // this call makes two.
    EXPECT_EQ(RecordedMail::record().downloads, before.downloads + 2);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(scope.boxes().asked.empty());
    // Forced delivery has no user to ask, so not even the failed logon may bring up the dialog.
    EXPECT_EQ(prompts->logons, 0);
}

} // namespace
