// The real program's first start: with no mail profile it offers the setup, whose three
// choices each write a profile the start then signs on with; cancelled, it ends and writes
// nothing. Started at login, it waits minimised.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "copies.h"
#include "desktopentry.h"
#include "mail/mapi/profiles.h"
#include "mail/postoffice/postoffice.h"
#include "mailworld.h"
#include "platform/paths.h"
#include "settings/autostart.h"
#include "startup/frmsetup.h"

namespace {

// Beginnings of events, compared field by field: the first fits the main window under whatever
// caption, the second asks for the setup's caption too.
const QStringList MainShown{"shown", "frmMain"};
const QStringList SetupShown{"shown", "frmSetup", "Set Up Ringwell"};
const QStringList Idle{"idle"};
// The login name the session gives, which is not the account's (the tests run as root).
const QString SessionUser = QStringLiteral("pat.quinn");

// Drives the setup's pages as the user would, through the copy's probe.
class SetupDriver
{
public:
    SetupDriver(Copies &copies, Copy &copy) : m_copies(copies), m_copy(copy) {}

    // Waits for a page to come up and moves m_from past that event. The events of the whole run
    // are kept, so without this a page seen earlier would count again. When the page does not
    // come, m_from stays where it was.
    bool reach(const char *page)
    {
        const bool reached = m_copies.waitForEvent(m_copy, {"page", QLatin1String(page)}, m_from);
        if (reached)
            m_from = m_copy.find({"page", QLatin1String(page)}, m_from) + 1;
        return reached;
    }
    // Sends the text without waiting for an effect; a test that needs one waits for a page or
    // reads a label afterwards.
    void type(const char *box, const QString &text) { m_copies.tell(m_copy, {"type", QLatin1String(box), text}); }
    void click(const char *button) { m_copies.tell(m_copy, {"click", QLatin1String(button)}); }
    void check(const char *box, bool on) { m_copies.tell(m_copy, {"check", QLatin1String(box), on ? "on" : "off"}); }
    QString text(const char *name) { return m_copies.textOf(m_copy, QLatin1String(name)); }
    // Next (or Finish) that the page refuses: it stays, and says why.
    QString refused(const char *button, const char *problem)
    {
        click(button);
        QString said;
        // Asks for the label again and again, because the reason may show up some time after the
        // click, as when a server has to refuse first. Gives an empty text if none came within the
        // bound.
        m_copies.waitFor([&] {
            said = text(problem);
            return !said.isEmpty();
        });
        return said;
    }

private:
    Copies &m_copies;
    Copy &m_copy;
    int m_from = 0;
};

// Reads the profiles from this process, which shares its HOME with the copies. A missing profile
// gives a text that names it, so a failed comparison tells that apart from an empty value.
QString ProfileValue(const QString &profile, const char *key)
{
    for (const MailProfile &found : LoadProfiles()) {
        if (found.name == profile)
            return found.value(QLatin1String(key));
    }
    return QStringLiteral("(no profile %1)").arg(profile);
}

// Lists the users as "ann=Ann Lee", in the order the post office gives them, so one comparison
// covers names, display names and order.
QStringList Mailboxes(const QString &postOffice)
{
    QStringList names;
    for (const AddressEntry &entry : PostOffice(postOffice).users())
        names << entry.name + QLatin1Char('=') + entry.displayName;
    return names;
}

// One way through the setup. drive stops at the last page with Finish not yet pressed; the loop
// presses it, waits for the start to go on, and then calls check with the profile name that drive
// returned.
struct FirstStartRow {
    const char *what;
    // Goes through the pages from the first; gives the profile it makes.
    std::function<QString(SetupDriver &)> drive;
    // Whether a login entry is expected afterwards. The rows that expect one leave the box alone,
    // so they also show that it is ticked to begin with.
    bool startAtLogin;
    std::function<void(const QString &profile)> check;
};

} // namespace

TEST(FirstStart, EachChoiceOfTheSetupWritesTheProfileTheStartSignsOnWith)
{
    // Set in this process before a copy starts, since Copies::start hands the environment on.
    qputenv("USER", SessionUser.toUtf8());
    qputenv("LOGNAME", SessionUser.toUtf8());
    QTemporaryDir office;
    ASSERT_TRUE(office.isValid());
    // A colleague has started once already.
    PostOffice(office.path()).addUser(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
    ImapWorld servers;
    const QString serverUser = servers.uniqueName(QStringLiteral("pat"));
    const QString serverPassword = servers.makeAccount(serverUser);
    const QString serverAddress = serverUser + QLatin1Char('@') + ImapWorld::Env("RINGWELL_TEST_MAIL_DOMAIN");

    const FirstStartRow rows[] = {
        {"joining a shared post office, adding a colleague who has not started yet",
         [&](SetupDriver &setup) {
             setup.click("cmdNext");  // joining is the choice offered first
             EXPECT_TRUE(setup.reach("pagePostOffice"));
             EXPECT_EQ(setup.text("txtMailbox"), SessionUser) << "the session's login name";
             setup.type("txtFolder", office.filePath(QStringLiteral("not-mounted")));
             EXPECT_TRUE(setup.refused("cmdNext", "lblPostOfficeProblem").startsWith(QStringLiteral("There is no folder")));
             EXPECT_FALSE(QFileInfo::exists(office.filePath(QStringLiteral("not-mounted")))) << "nothing made in its place";
             // An empty mount point, its share not mounted.
             const QString mountPoint = office.filePath(QStringLiteral("mnt"));
             EXPECT_TRUE(QDir().mkpath(mountPoint));
             setup.type("txtFolder", mountPoint);
             EXPECT_TRUE(setup.refused("cmdNext", "lblPostOfficeProblem").contains(QStringLiteral("holds no post office")));
             // A post office made in an empty mount point would disappear from view once the share
             // is mounted over it, and colleagues would not see it.
             EXPECT_TRUE(QDir(mountPoint).isEmpty()) << "nothing made in it";
             setup.type("txtFolder", office.path());
             setup.type("txtDisplayName", QStringLiteral("Pat Quinn"));
             setup.click("cmdNext");
             EXPECT_TRUE(setup.reach("pagePeople"));
             // Typed with a capital; the check below expects the mailbox as "bob".
             setup.type("txtPersonMailbox", QStringLiteral("Bob"));
             setup.type("txtPersonName", QStringLiteral("Bob Marsh"));
             setup.click("cmdAddPerson");
             setup.click("cmdNext");
             EXPECT_TRUE(setup.reach("pageFinish"));
             return QStringLiteral("Office");
         },
         true,
         [&](const QString &profile) {
             EXPECT_EQ(ProfileValue(profile, "PostOffice"), office.path());
             EXPECT_EQ(ProfileValue(profile, "Mailbox"), SessionUser);
             EXPECT_EQ(ProfileValue(profile, "DisplayName"), "Pat Quinn");
             // Ann was there before, the user joined next, and the colleague was added last.
             EXPECT_EQ(Mailboxes(office.path()), QStringList({"ann=Ann Lee", "pat.quinn=Pat Quinn", "bob=Bob Marsh"}));
         }},
        {"the office's mail server, after a wrong password",
         [&](SetupDriver &setup) {
             setup.check("optServer", true);
             setup.click("cmdNext");
             EXPECT_TRUE(setup.reach("pageServer"));
             // Port numbers and the certificate file come from the environment, because the test's
             // server is set up outside this test.
             const std::pair<const char *, QString> boxes[] = {
                 {"txtAddress", serverAddress},
                 {"txtServerName", QStringLiteral("Pat Quinn")},
                 {"txtImapHost", QStringLiteral("localhost")},
                 {"txtImapPort", ImapWorld::Env("RINGWELL_TEST_IMAPS_PORT")},
                 {"txtSmtpPort", ImapWorld::Env("RINGWELL_TEST_SMTP_PORT")},
                 {"txtUser", serverUser},
                 {"txtCaFile", ImapWorld::Env("RINGWELL_TEST_CA_FILE")},
                 {"txtPassword", QStringLiteral("not the password")},
             };
             for (const auto &[box, text] : boxes)
                 setup.type(box, text);
             EXPECT_FALSE(setup.refused("cmdNext", "lblServerProblem").isEmpty()) << "the server's refusal";
             // The page stayed after the refusal with its other boxes filled, so the password
             // alone is typed again.
             setup.type("txtPassword", serverPassword);
             setup.click("cmdNext");
             EXPECT_TRUE(setup.reach("pageFinish"));
             return QStringLiteral("Mail");
         },
         true,
         [&](const QString &profile) {
             EXPECT_EQ(ProfileValue(profile, "Kind"), "imap");
             EXPECT_EQ(ProfileValue(profile, "Address"), serverAddress);
             EXPECT_EQ(ProfileValue(profile, "ImapHost"), "localhost");
             EXPECT_EQ(ProfileValue(profile, "User"), serverUser);
             EXPECT_EQ(FilesHolding(qEnvironmentVariable("HOME"), serverPassword.toUtf8()), QStringList())
                 << "the password is in no file";
         }},
        {"a post office of one's own, not started at login",
         [&](SetupDriver &setup) {
             setup.check("optPrivate", true);
             setup.click("cmdNext");
             EXPECT_TRUE(setup.reach("pagePostOffice"));
             // Nothing is typed on this page: its proposals for folder and mailbox are what the
             // check expects. No page for colleagues follows, unlike when joining an office.
             setup.click("cmdNext");
             EXPECT_TRUE(setup.reach("pageFinish"));
             setup.check("chkStartAtLogin", false);
             return QStringLiteral("Private");
         },
         false,
         [&](const QString &profile) {
             EXPECT_EQ(ProfileValue(profile, "PostOffice"), DefaultPostOfficePath());
             EXPECT_EQ(ProfileValue(profile, "Mailbox"), SessionUser);
             // Takes the part before the equals sign, "pat.quinn", and leaves the display name
             // open. value(0) gives an empty text when there is no mailbox, so the comparison
             // fails cleanly.
             EXPECT_EQ(Mailboxes(DefaultPostOfficePath()).value(0).section(QLatin1Char('='), 0, 0), SessionUser);
         }},
    };
    for (const FirstStartRow &row : rows) {
        SCOPED_TRACE(row.what);
        // Makes the row a first start again: a profile left by the row before would keep the setup
        // from showing, and an old login entry would spoil the check of startAtLogin.
        QFile::remove(ProfilesPath());
        QFile::remove(AutostartEntryPath());
        Copies copies(Copies::Start::First);
        Copy &copy = copies.start();
        ASSERT_TRUE(copies.waitForEvent(copy, SetupShown));
        // Events are kept in the order they arrived, so a lower index means shown earlier.
        EXPECT_LT(copy.find(MainShown), copy.find(SetupShown)) << "over the main window";
        SetupDriver setup(copies, copy);
        ASSERT_TRUE(setup.reach("pageChoice"));
        const QString profile = row.drive(setup);
        setup.click("cmdFinish");
        // Finish first hides the setup; the idle event after it shows that the start got through
        // its sign-on with the new profile.
        ASSERT_TRUE(copies.waitForEvent(copy, {"hidden", "frmSetup"}));
        ASSERT_TRUE(copies.waitForEvent(copy, Idle)) << "the start goes on";

        EXPECT_FALSE(copy.saw({"box"}));
        EXPECT_FALSE(copy.saw({"shown", "", "Sign On to Mail"})) << "signed on with what the setup was given";
        EXPECT_EQ(DefaultProfileName(), profile);
        row.check(profile);
        EXPECT_EQ(AutostartEntryPresent(), row.startAtLogin);
        // The copy has to be gone before the next row removes and rewrites the files it uses.
        copies.tell(copy, {"close", "frmMain"});
        EXPECT_EQ(copies.waitForExit(copy), 0);
    }

    // The next start goes straight to the profile written.
    Copies copies(Copies::Start::First);
    // The profile of the last row, "Private", is still in place, and Start::First adds none of its
    // own, so this start depends on what the setup wrote.
    Copy &again = copies.start();
    ASSERT_TRUE(copies.waitForEvent(again, Idle));
    EXPECT_FALSE(again.saw({"shown", "frmSetup"}));
    EXPECT_FALSE(again.saw({"box"}));
}

TEST(FirstStart, CancellingTheSetupEndsTheProgramAndWritesNothing)
{
    // Nothing is removed between the two rounds, so the second runs on whatever the first
    // cancelled setup left behind. The test needs a HOME without a profile, a post office or a
    // login entry to begin with.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "the first start" : "the next start asks again");
        Copies copies(Copies::Start::First);
        Copy &copy = copies.start();
        ASSERT_TRUE(copies.waitForEvent(copy, SetupShown));
        copies.tell(copy, {"cancel", "Set Up Ringwell"});
        EXPECT_EQ(copies.waitForExit(copy), 0);
        EXPECT_FALSE(copy.saw({"box"}));
        EXPECT_FALSE(QFile::exists(ProfilesPath()));
        EXPECT_FALSE(QFileInfo::exists(DefaultPostOfficePath()));
        EXPECT_FALSE(QFileInfo::exists(AutostartEntryPath()));
    }
}

TEST(FirstStart, TheLoginEntryStartsTheProgramMinimisedAndLeavesARunningCopyAlone)
{
    WriteAutostartEntry(QFileInfo(QStringLiteral(RINGWELL_BINARY)).canonicalFilePath());
    // The arguments are read back from the entry itself, so the copies get what the desktop would
    // pass and not a list repeated here.
    const QStringList command = DesktopEntryCommand(AutostartEntryPath());
    ASSERT_EQ(command.value(0), QFileInfo(QStringLiteral(RINGWELL_BINARY)).canonicalFilePath());
    // The program's path is left out because Copies::start supplies it.
    const QStringList arguments = command.mid(1);

    Copies copies;
    Copy &running = copies.start(arguments);
    ASSERT_TRUE(copies.waitForEvent(running, Idle));
    EXPECT_FALSE(running.saw({"shown", "frmSplash"})) << "quietly";
    // No tray here: minimised.
    const int asked = running.events.size();
    copies.tell(running, {"state", "frmMain"});
    ASSERT_TRUE(copies.waitForEvent(running, {"state", "frmMain"}, asked));
    // The answer has the fields "state", the window's name and its state, so the state is field 2.
    EXPECT_EQ(running.events[running.find({"state", "frmMain"}, asked)].value(2), "minimized");

    // Pokes that came before the second copy started are not to be counted.
    const int before = running.events.size();
    Copy &later = copies.start(arguments);
    EXPECT_EQ(copies.waitForExit(later), 0);
    // A single field fits the showing of whatever window, so the second copy must have ended
    // without putting one up.
    EXPECT_FALSE(later.saw({"shown"}));
    EXPECT_FALSE(running.find({"poke"}, before) >= 0) << "no new message composed in the running copy";
    EXPECT_EQ(running.process->state(), QProcess::Running);
}

// Builds the setup form in this process, without a copy or a probe, because it has to look at the
// controls themselves. The keys are collected anew for each page: the same letter may serve on two
// pages, but not twice on one.
TEST(FirstStart, EachPageOfTheSetupHasAnAccessKeyOfItsOwnForEachControl)
{
    QTemporaryDir office;
    ASSERT_TRUE(office.isValid());
    // Gives the shared choice an existing post office, without which it would not get past the
    // folder page.
    PostOffice(office.path()).addUser(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
    const struct {
        // A pointer to the member, since the form whose button it picks is made only later, a new
        // one for each choice.
        QRadioButton *frmSetup::*choice;
        // Counts the page of choices too: joining goes on to post office, people and finish, which
        // makes 4; a private post office skips the people, which makes 3.
        int pages;  // how many pages the choice goes through here
        frmSetup::PageId last;
    } choices[] = {
        {&frmSetup::optShared, 4, frmSetup::FinishPage},
        {&frmSetup::optServer, 2, frmSetup::ServerPage},  // beyond it only with a server that answers
        {&frmSetup::optPrivate, 3, frmSetup::FinishPage},
    };
    for (const auto &choice : choices) {
        frmSetup setup;
        setup.txtFolder->setText(office.path());
        setup.show();
        (setup.*choice.choice)->setChecked(true);
        for (int page = 0; page < choice.pages; ++page) {
            // The first page is up already, so next() is called one time fewer than there are
            // pages.
            if (page > 0)
                setup.next();
            // Lets the page change take effect, because take() passes over controls that are not
            // visible.
            QApplication::processEvents();
            SCOPED_TRACE(setup.currentPage()->objectName().toStdString());
            QMap<QChar, QString> keys;
            // Notes the letter after the ampersand, so "&Next" gives n, in lower case because
            // access keys do not tell capitals apart. A caption without an ampersand, or a control
            // on a page not showing, is passed over.
            const auto take = [&](const QWidget *control, const QString &caption) {
                const qsizetype amp = caption.indexOf(QLatin1Char('&'));
                if (amp < 0 || !control->isVisible())
                    return;
                const QChar key = caption.at(amp + 1).toLower();
                EXPECT_FALSE(keys.contains(key)) << qPrintable(caption) << " and " << qPrintable(keys.value(key));
                keys.insert(key, caption);
            };
            for (const QLabel *label : setup.findChildren<QLabel *>()) {
                take(label, label->text());
                if (label->text().contains(QLatin1Char('&')) && label->isVisible()) {
                    // A label cannot take the focus for its key itself; Qt hands it to the buddy,
                    // so without one the key would lead nowhere.
                    EXPECT_NE(label->buddy(), nullptr) << qPrintable(label->text());
                }
            }
            // Searches the whole form and not just the page, so visible buttons outside the page
            // are held against the page's own keys as well.
            for (const QAbstractButton *button : setup.findChildren<QAbstractButton *>())
                take(button, button->text());
        }
        // A page that refuses keeps the form where it is, so a wrong id here means that some pages
        // were not looked at; the label printed may say why.
        EXPECT_EQ(setup.currentId(), choice.last) << qPrintable(setup.lblPostOfficeProblem->text());
    }
}
