// Signing on: profiles, the default profile of a first start, the logon dialog and the
// functions MAPILogon and MAPILogoff.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <sys/stat.h>

#include "mail/ui/logondialog.h"
#include "mail/ui/qtmailprompts.h"
#include "mail/mapi/mailerror.h"
#include "mail/postoffice/postoffice.h"
#include "platform/paths.h"
#include "platform/profilefile.h"
#include "postofficefixture.h"
#include "qtprint.h"

namespace {

using Logon = PostOfficeFixture;

// Turns the outcome of a sign-on into a number the tests can compare: the MailError's number, or 0
// if nothing was thrown. An exception of another type is not caught and fails the test. The
// error's text is lost here, so tests that check the wording catch the error themselves.
std::int64_t SignOnError(MapiSession &session)
{
    try {
        session.SignOn();
    } catch (const MailError &error) {
        return error.number();
    }
    return 0;
}

TEST_F(Logon, FirstStartMakesTheDefaultProfileAndAddsTheUser)
{
    // The test is about a first start, so it is worthless if the fixture already left a profiles
    // file.
    ASSERT_FALSE(QFile::exists(ProfilesPath()));
    MapiSession session;
    ASSERT_EQ(SignOnError(session), 0);
    EXPECT_NE(session.SessionID(), 0u);
    EXPECT_EQ(prompts->logons, 0) << "no dialog when the default profile opens";

    // Read back from the file, which shows that the new profile was saved and not merely used for
    // this session.
    const QList<MailProfile> profiles = LoadProfiles();
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_EQ(DefaultProfileName(), profiles.first().name);
    EXPECT_EQ(profiles.first().kind, QStringLiteral("postoffice"));
    const QString office = DataDirectory() + QStringLiteral("/postoffice");
    EXPECT_EQ(profiles.first().value(QStringLiteral("PostOffice")), office);
    // The mailbox is the login name in lower case, while the display name is taken from the
    // account as it is; the two must not be mixed up.
    const QString mailbox = LoginName().toLower();
    EXPECT_EQ(profiles.first().value(QStringLiteral("Mailbox")), mailbox);
    EXPECT_EQ(profiles.first().value(QStringLiteral("DisplayName")), AccountDisplayName());

    // A separate PostOffice object on the same folder sees what the logon stored there,
    // independent of the session.
    const QList<AddressEntry> users = PostOffice(office).users();
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users.first().name, mailbox);
    EXPECT_EQ(users.first().displayName, AccountDisplayName());
    // The three folders of a maildir: a message is written in tmp, appears in new and moves to cur
    // once it has been seen.
    for (const char *folder : {"tmp", "new", "cur"})
        EXPECT_TRUE(QDir(office + QLatin1Char('/') + mailbox + QLatin1Char('/') + QLatin1String(folder)).exists());

    // A second logon leaves the address book as it is.
    session.SignOff();
    ASSERT_EQ(SignOnError(session), 0);
    EXPECT_EQ(PostOffice(office).users().size(), 1);
}

TEST_F(Logon, AHandWrittenProfilesFileReadsAsTheProfileFunctionsReadIt)
{
    // QFile does not create missing folders, so the configuration directory has to exist before
    // the file is opened for writing.
    ASSERT_TRUE(EnsureDirectory(ConfigDirectory()));
    QFile file(ProfilesPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Packs the loose forms of a hand-written file into one: CRLF and LF line ends, names in
    // differing case, blanks around the equals sign, a commented-out key, a value that holds an
    // equals sign, a key given twice and a section that is opened a second time.
    file.write("; the office's mail\r\n"
               "[general]\r\n"
               "DEFAULT=mail\r\n"
               "\r\n"
               "[Office]\r\n"
               "PostOffice = /srv/po \r\n"
               "mailbox=alice\r\n"
               "Mailbox=bob\r\n"
               ";DisplayName=Commented Out\r\n"
               "DisplayName=A = B\r\n"
               "[Mail]\n"
               "Kind=IMAP\n"
               "[office]\n"
               "Mailbox=carol\n");
    file.close();

    const QList<MailProfile> profiles = LoadProfiles();
    // Four section headers give two profiles: [general] holds settings and is none, and [office]
    // continues [Office].
    ASSERT_EQ(profiles.size(), 2);
    EXPECT_EQ(profiles[0].name, QStringLiteral("Office"));
    // The section has no Kind key; a profile without one is a post office profile.
    EXPECT_EQ(profiles[0].kind, QStringLiteral("postoffice"));
    EXPECT_EQ(profiles[0].value(QStringLiteral("PostOffice")), QStringLiteral("/srv/po"));
    // Three lines compete: alice, then bob in the same section, then carol in the reopened one.
    // Neither a repeat in other case nor a later section of the same name replaces the first.
    EXPECT_EQ(profiles[0].value(QStringLiteral("Mailbox")), QStringLiteral("alice")) << "the first key counts";
    // The line is split at its first equals sign, so the second stays in the value. The commented
    // line above it must not count as the first DisplayName.
    EXPECT_EQ(profiles[0].value(QStringLiteral("DisplayName")), QStringLiteral("A = B"));
    EXPECT_EQ(profiles[1].name, QStringLiteral("Mail"));
    EXPECT_EQ(profiles[1].kind, QStringLiteral("imap"));
    // The file says DEFAULT=mail; the name is matched without regard to case and comes back as the
    // section spells it.
    EXPECT_EQ(DefaultProfileName(), QStringLiteral("Mail"));

    // Two readers handle the same file, LoadProfiles and ProfileFile, and they must agree on each
    // value found. A key that ProfileFile does not find reads as "?", so it cannot pass for an
    // empty value.
    const ProfileFile reference(ProfilesPath());
    for (const MailProfile &profile : profiles) {
        for (auto value = profile.values.cbegin(); value != profile.values.cend(); ++value)
            EXPECT_EQ(value.value(), reference.read(profile.name, value.key()).value_or(QStringLiteral("?")))
                << qPrintable(profile.name + QLatin1Char('/') + value.key());
    }
}

TEST_F(Logon, ASectionWithoutANameIsNoProfile)
{
    ASSERT_TRUE(EnsureDirectory(ConfigDirectory()));
    QFile file(ProfilesPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first section's name is a single blank. Its keys must neither form a profile nor slip
    // into [Office], which would then have the mailbox nobody.
    file.write("[ ]\nKind=postoffice\nMailbox=nobody\n[Office]\nMailbox=alice\n");
    file.close();
    const QList<MailProfile> profiles = LoadProfiles();
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_EQ(profiles[0].name, QStringLiteral("Office"));
    // No Default key is given, so the first real profile is the default; the nameless section must
    // not take that place.
    EXPECT_EQ(DefaultProfileName(), QStringLiteral("Office"));
}

// Some editors begin the file they save with a byte-order mark: its first section still counts.
TEST_F(Logon, AByteOrderMarkDoesNotHideTheFirstSection)
{
    ASSERT_TRUE(EnsureDirectory(ConfigDirectory()));
    // In the first row, a hidden [General] would lose Default=Mail, and Office, as the first
    // profile, would become the default. In the second row, a hidden [Office] would leave no
    // profile to list.
    const struct {
        const char *first;
        QByteArray bytes;
        QString defaultProfile;
        QStringList profiles;
    } rows[] = {
        {"the general section", "\xEF\xBB\xBF[General]\r\nDefault=Mail\r\n[Office]\r\nMailbox=alice\r\n[Mail]\r\nKind=imap\r\n",
         QStringLiteral("Mail"), {QStringLiteral("Office"), QStringLiteral("Mail")}},
        {"a profile", "\xEF\xBB\xBF[Office]\nMailbox=alice\n", QStringLiteral("Office"), {QStringLiteral("Office")}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.first);
        QFile file(ProfilesPath());
        // Opening with WriteOnly empties the file, so the second row replaces the first one's
        // contents.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.bytes);
        file.close();
        QStringList names;
        for (const MailProfile &profile : LoadProfiles())
            names << profile.name;
        EXPECT_EQ(names, row.profiles);
        EXPECT_EQ(DefaultProfileName(), row.defaultProfile);
        EXPECT_EQ(LoadProfiles().first().value(QStringLiteral("Mailbox")), QStringLiteral("alice"));
    }
}

// A profiles file that is no plain file (a pipe would hold the start up for ever, a device would
// never end) or is far too large for one fails the logon with a reason, and is left as it is.
TEST_F(Logon, AProfilesFileThatIsNoPlainFileFailsTheLogonAndIsLeftAlone)
{
    ASSERT_TRUE(EnsureDirectory(ConfigDirectory()));
    const QByteArray path = QFile::encodeName(ProfilesPath());
    // The rows hold functions because they all use the same path: a file can be made only when its
    // row's turn has come and the one before is gone.
    const struct {
        const char *what;
        std::function<void()> make;
        const char *reason;
    } rows[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(path.constData(), 0600), 0); }, "It is not a plain file."},
        {"a link to a device without end", [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), ProfilesPath())); },
         "It is not a plain file."},
        {"a file larger than a profiles file can be", [&] {
             QFile file(ProfilesPath());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // One byte over the limit, 1048577 bytes, is the smallest size that must be refused.
             // Growing the file by resize avoids writing a megabyte.
             ASSERT_TRUE(file.resize(MaxProfileFileBytes + 1));
         }, "It is larger than 1048576 bytes."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        row.make();
        const QFileInfo before(ProfilesPath());
        // Tried with and without the logon dialog allowed: another choice in the dialog could not
        // mend an unreadable file, so both must end in the same error.
        for (const bool ui : {false, true}) {
            MapiSession session;
            session.SetLogonUI(ui);
            try {
                session.SignOn();
                ADD_FAILURE() << "signed on";
            } catch (const MailError &error) {
                EXPECT_EQ(error.number(), MailErrorNumber::LoginFailure);
                // The whole text is compared, as it has to name the file and the reason for the
                // user to act on it.
                EXPECT_EQ(error.description(), QStringLiteral("The mail profiles file %1 cannot be read. %2")
                                                   .arg(ProfilesPath(), QLatin1String(row.reason)));
            }
        }
        const QFileInfo after(ProfilesPath());
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(after.lastModified(), before.lastModified());
        // Not asked even in the round that allowed the dialog.
        EXPECT_EQ(prompts->logons, 0);
        // Clears the path for the next row: mkfifo and link fail on a name that exists. Removing a
        // link takes away the link and not the device it leads to.
        QFile::remove(ProfilesPath());
    }
}

TEST_F(Logon, ANewSessionAsksForTheProfileAndCancelIs32001)
{
    addProfile(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
    addProfile(QStringLiteral("bob"), QStringLiteral("Bob Roe"));
    MapiSession session;
    // Without this the default profile, ann, would open without a question; a new session has to
    // ask even though it would work.
    session.SetNewSession(true);
    // The scripted prompts have no answer set yet, which stands for the user's cancel.
    EXPECT_EQ(SignOnError(session), MailErrorNumber::UserAbort);
    EXPECT_EQ(prompts->logons, 1);
    EXPECT_EQ(prompts->lastProfiles.size(), 2);
    EXPECT_EQ(prompts->lastCurrent, QStringLiteral("ann")) << "the first profile is the default";
    EXPECT_EQ(session.SessionID(), 0u);

    // Bob's profile says Bob Roe; the name given in the dialog differs, so the check below shows
    // that the dialog's name wins for the session.
    prompts->logonAnswer = LogonChoice{QStringLiteral("bob"), {}, QStringLiteral("Robert Roe")};
    // The same object signs on after the cancel, so a cancelled try must leave it usable.
    ASSERT_EQ(SignOnError(session), 0);
    EXPECT_EQ(SessionBackend(session.SessionID())->self().name, QStringLiteral("bob"));
    EXPECT_EQ(SessionBackend(session.SessionID())->self().displayName, QStringLiteral("Robert Roe"));
}

TEST_F(Logon, AProfileThatFailsToOpenShowsTheDialogOrFails32003)
{
    addProfile(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
    // A file where the post office folder should be.
    QFile blocker(postOffice);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    MapiSession quiet;
    // With the dialog forbidden there is nobody to ask, so the failure goes straight to the
    // caller.
    quiet.SetLogonUI(false);
    EXPECT_EQ(SignOnError(quiet), MailErrorNumber::LoginFailure);
    EXPECT_EQ(prompts->logons, 0);

    MapiSession asking;
    // With the dialog allowed, the same failure leads to the prompt, which is cancelled. The
    // caller therefore gets the cancel and not the failure that caused the question.
    EXPECT_EQ(SignOnError(asking), MailErrorNumber::UserAbort);
    EXPECT_EQ(prompts->logons, 1);
    // The dialog is told why it appears, and the reason names the path that could not be used.
    EXPECT_TRUE(prompts->lastProblem.contains(postOffice)) << prompts->lastProblem.toStdString();
}

TEST_F(Logon, MapiLogonAndLogoffGiveTheirStatus)
{
    addProfile(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
    std::uint32_t handle = 0;
    ASSERT_EQ(MAPILogon(0, QString(), QString(), 0x1001, 0, &handle), MapiStatus::Success);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(prompts->logons, 0);
    EXPECT_EQ(MAPILogoff(handle, 0, 0, 0), MapiStatus::Success);
    // The handle is passed by value, so the variable still holds the old number. The first logoff
    // ended that session, and a second one has to be told so.
    EXPECT_EQ(MAPILogoff(handle, 0, 0, 0), MapiStatus::InvalidSession);
    EXPECT_THROW(SessionBackend(handle), MailError);

    EXPECT_EQ(MAPILogon(0, QString(), QString(), MapiFlag::LogonUI | MapiFlag::NewSession, 0, &handle),
              MapiStatus::UserAbort);
    // The variable still held the ended session's handle before this call; a failed logon sets it
    // to 0, so the caller is not left with a stale number.
    EXPECT_EQ(handle, 0u);
    // A profile that does not exist fails with a status when no dialog was asked for, and does not
    // fall back to the default profile.
    EXPECT_EQ(MAPILogon(0, QStringLiteral("nobody"), QString(), 0, 0, &handle), MapiStatus::LoginFailure);
}

TEST_F(Logon, TheLogonDialogOffersTheProfiles)
{
    addProfile(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
    addProfile(QStringLiteral("bob"), QStringLiteral("Bob Roe"));
    LogonDialog dialog;
    // The current profile is given as BOB and must select bob, since profile names match without
    // regard to case.
    dialog.setProfiles(LoadProfiles(), QStringLiteral("BOB"));
    dialog.setPasswordNeeded(false);
    dialog.show();
    // The key presses below go to the dialog's boxes, so its window has to be on the screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.profileBox()->count(), 2);
    EXPECT_EQ(dialog.profileBox()->currentText(), QStringLiteral("bob"));
    EXPECT_EQ(dialog.displayNameBox()->text(), QStringLiteral("Bob Roe"));
    EXPECT_FALSE(dialog.passwordBox()->isVisible());

    dialog.profileBox()->setFocus();
    // One step up from bob, the second entry, selects ann, and the display name must follow the
    // selection.
    QTest::keyClick(dialog.profileBox(), Qt::Key_Up);
    EXPECT_EQ(dialog.profileBox()->currentText(), QStringLiteral("ann"));
    EXPECT_EQ(dialog.displayNameBox()->text(), QStringLiteral("Ann Lee"));
    dialog.displayNameBox()->clear();
    // keyClicks types into what is there, so the box is cleared first; otherwise the name would be
    // added to Ann Lee.
    QTest::keyClicks(dialog.displayNameBox(), QStringLiteral("Ann M. Lee"));
    QTest::keyClick(dialog.displayNameBox(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.choice().profile, QStringLiteral("ann"));
    // What the user typed comes back, not the display name stored in the profile.
    EXPECT_EQ(dialog.choice().displayName, QStringLiteral("Ann M. Lee"));

    // Return closed the dialog, so it is shown again to try the other way out.
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(Logon, TheQtPromptCancelledIsTheUsersCancel)
{
    addProfile(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
    // Returns the prompts installed until now, the fixture's scripted ones, which are kept to be
    // put back at the end.
    auto scripted = InstallMailPrompts(std::make_unique<QtMailPrompts>());
    bool shown = false;
    // SignOn blocks in the dialog's own event loop, so the click must be queued before it. The
    // timer has no loop to fire in until the dialog runs one.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<LogonDialog *>(QApplication::activeModalWidget());
        shown = dialog != nullptr;
        if (dialog)
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    MapiSession session;
    // Forces the question; with ann as a working default profile no dialog would open.
    session.SetNewSession(true);
    EXPECT_EQ(SignOnError(session), MailErrorNumber::UserAbort);
    EXPECT_TRUE(shown);
    // Ends the use of the Qt prompts with this test, so no real dialog can appear after it.
    InstallMailPrompts(std::move(scripted));
}

} // namespace
