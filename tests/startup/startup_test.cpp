// The real program started as the user, the mail client and the notifier start it: the first
// copy runs, later ones hand their command over and end.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include <sys/stat.h>

#include "copies.h"
#include "data/moddata.h"
#include "qtprint.h"
#include "mail/mime/mimemessage.h"
#include "mail/mapi/profiles.h"
#include "mail/postoffice/postoffice.h"
#include "mainwin/frmmain.h"
#include "phonemsg/notetext.h"
#include "platform/paths.h"
#include "platform/twips.h"
#include "platform/windowregistry.h"
#include "settings/settings.h"
#include "settings/settingsstore.h"
#include "testusers.h"
#include "text/modtext.h"
#include "xsession.h"

namespace {

const QStringList MainShown{"shown", "frmMain"};
const QStringList NotifierShown{"shown", "frmStubNotifier", "Ringwell Notifier"};
const QStringList Idle{"idle"};

// A running copy that has finished its start-up. It has a message log, so that its log tabs
// show it without asking to make one.
void UseMessageLog()
{
    const QString log = QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("msglog.mdb"));
    EXPECT_TRUE(QFile::exists(log) || CreateLogDatabase(log));
    Settings::shared().SetMessageLog(log);
}

Copy &StartRunning(Copies &copies, const QStringList &arguments = {}, const QString &platform = QStringLiteral("offscreen"))
{
    UseMessageLog();
    Copy &copy = copies.start(arguments, platform);
    EXPECT_TRUE(copies.waitForEvent(copy, Idle)) << "the first copy finishes its start-up";
    return copy;
}

// A later copy: it hands its command over, shows nothing and ends.
void HandOver(Copies &copies, const QStringList &arguments)
{
    Copy &later = copies.start(arguments);
    EXPECT_EQ(copies.waitForExit(later), 0);
    EXPECT_FALSE(later.saw({"shown"})) << "a copy that hands its command over shows nothing";
}

// "normal", "minimized" or "none", then "active" or "inactive", as the copy's probe sees its
// window now.
QString WindowState(Copies &copies, Copy &copy, const char *window)
{
    const int from = copy.events.size();
    copies.tell(copy, {"state", QString::fromLatin1(window)});
    if (!copies.waitForEvent(copy, {"state", QString::fromLatin1(window)}, from))
        return QStringLiteral("no answer");
    const QStringList state = copy.events[copy.find({"state"}, from)];
    return state.value(2) + QLatin1Char(' ') + state.value(3);
}

// Waits for the window to reach the state; activation reaches a window a moment after the
// request that asked for it.
bool ReachesState(Copies &copies, Copy &copy, const char *window, const QString &state)
{
    return copies.waitFor([&] { return WindowState(copies, copy, window) == state; });
}

// Notifier windows of every copy, as the window registry lists them.
int NotifierWindows()
{
    LocalWindowRegistry registry;
    int count = 0;
    for (const qint64 handle : registry.topLevelWindows())
        count += registry.windowText(handle) == QLatin1String("Ringwell Notifier") ? 1 : 0;
    return count;
}

// The sockets in the window registry's folder, through which other copies reach a copy's windows.
QStringList RegistrySockets()
{
    QStringList sockets;
    for (const QFileInfo &entry : QDir(RuntimeDirectory()).entryInfoList(QDir::System | QDir::Files | QDir::Hidden)) {
        struct stat status {};
        if (::lstat(QFile::encodeName(entry.filePath()).constData(), &status) == 0 && S_ISSOCK(status.st_mode))
            sockets << entry.fileName();
    }
    return sockets;
}

// The poke handle as the settings of the user of that home hold it; empty before it is stored.
QString PokeHandleIn(const QString &home)
{
    QFile file(home + QStringLiteral("/.config/Ringwell/Ringwell.ini"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression stored(QStringLiteral("^PokeHWND=\"? ?(-?[0-9]+)\"?\r?$"), QRegularExpression::MultilineOption);
    return stored.match(QString::fromUtf8(file.readAll())).captured(1);
}

// What a copy run as another user of the machine is given: a home of its own and nothing of the
// test's environment but the sanitizers' settings.
QProcessEnvironment SessionOf(const QString &home)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QProcessEnvironment ours = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("UBSAN_OPTIONS"), QStringLiteral("LSAN_OPTIONS")}) {
        if (ours.contains(name))
            environment.insert(name, ours.value(name));
    }
    return environment;
}

// Delivers a phone message into the user's mailbox of the default post office, as a colleague's
// copy would; its identifier.
QString Deliver(const QString &caller)
{
    // Another user's first delivery may come before this user's first logon made the folders.
    QDir().mkpath(DefaultPostOfficePath());
    Maildir box = PostOffice(DefaultPostOfficePath()).mailbox(DefaultMailbox());
    box.ensure();
    MimeFields fields;
    fields.from = MimeAddress{QStringLiteral("Ann Lee"), QStringLiteral("ann@postoffice")};
    fields.to = {MimeAddress{DefaultMailbox(), DefaultMailbox() + QStringLiteral("@postoffice")}};
    fields.subject = QStringLiteral("PHONE: ") + caller + QStringLiteral("\t555-1234");
    fields.noteText = QStringLiteral("Caller: ") + caller + QStringLiteral("\r\n");
    fields.messageClass = QString::fromUtf16(PhoneMessageClass);
    fields.date = QDateTime::currentDateTime();
    return box.deliver(BuildMimeMessage(fields));
}

} // namespace

TEST(SecondCopy, OpenCommandSelectsTheMessageInTheRunningCopy)
{
    struct Row {
        bool beforeStart;
        const char *what;
    };
    const Row rows[] = {
        {true, "a message the start-up fetch listed"},
        {false, "a message that came after it: found by one refresh"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Copies copies;
        const QString early = Deliver(QStringLiteral("Early Caller"));
        const QString id = row.beforeStart ? early : QString();
        Copy &running = StartRunning(copies);
        const QString opened = row.beforeStart ? id : Deliver(QStringLiteral("Late Caller"));
        copies.tell(running, {"tab", "2"});
        copies.tell(running, {"minimize", "frmMain"});
        ASSERT_TRUE(copies.waitForEvent(running, {"tab", "MessageLog"}));
        const int before = running.events.size();

        HandOver(copies, {QStringLiteral("1") + opened});
        ASSERT_TRUE(copies.waitForEvent(running, {"selected", opened}, before));
        EXPECT_LT(running.find({"tab", "Pending"}, before), running.find({"selected", opened}, before));
        EXPECT_TRUE(ReachesState(copies, running, "frmMain", QStringLiteral("normal active")));
        EXPECT_FALSE(running.saw({"box"}));
        copies.tell(running, {"close", "frmMain"});
        EXPECT_EQ(copies.waitForExit(running), 0);
    }
}

// Copies started together, as a mail filter does for a burst of deliveries: one runs, every
// other hands its command over to it and ends, and each command is carried out there.
TEST(SecondCopy, CopiesStartedTogetherLeaveOneRunningThatCarriesOutEveryCommand)
{
    constexpr int Starts = 6;
    QStringList ids;
    for (int i = 0; i < Starts; ++i)
        ids << Deliver(QStringLiteral("Caller %1").arg(i));
    UseMessageLog();
    Copies copies;
    std::vector<Copy *> started;
    for (const QString &id : ids)
        started.push_back(&copies.start({QStringLiteral("1") + id}));
    const auto running = [](const Copy *copy) { return copy->process->state() != QProcess::NotRunning; };
    ASSERT_TRUE(copies.waitFor([&] {
        return std::all_of(started.begin(), started.end(), [&](const Copy *copy) { return !running(copy) || copy->saw(Idle); });
    })) << "each copy has either handed its command over or started";

    std::vector<Copy *> runs;
    for (Copy *copy : started) {
        if (running(copy)) {
            runs.push_back(copy);
            continue;
        }
        EXPECT_EQ(copies.waitForExit(*copy), 0);
        EXPECT_FALSE(copy->saw({"shown"})) << "a copy that hands its command over shows nothing";
    }
    ASSERT_EQ(runs.size(), 1u) << "one copy runs";
    Copy &one = *runs.front();
    EXPECT_TRUE(copies.waitFor([&] {
        return std::all_of(ids.begin(), ids.end(), [&](const QString &id) { return one.saw({"selected", id}); });
    })) << "every command was carried out in the running copy";
    EXPECT_FALSE(one.saw({"box"}));
}

// A command handed over while the first copy is still starting (here asking which profile to
// sign on with) waits until the start-up has finished, and runs after the command line's own.
TEST(SecondCopy, ACommandHandedOverDuringTheStartUpWaitsForIt)
{
    const QString first = Deliver(QStringLiteral("First Caller"));
    const QString second = Deliver(QStringLiteral("Second Caller"));
    ASSERT_TRUE(SaveSetting(QStringLiteral("Preferences"), QStringLiteral("NewSession"), QStringLiteral("True")));
    UseMessageLog();
    Copies copies;
    Copy &starting = copies.start({QStringLiteral("1") + first});
    ASSERT_TRUE(copies.waitForEvent(starting, {"shown", "", "Sign On to Mail"}));
    HandOver(copies, {QStringLiteral("1") + second});
    ASSERT_TRUE(copies.waitFor([&] { return starting.saw({"poke", QStringLiteral("1") + second}) || starting.saw({"box"}); }));
    EXPECT_FALSE(starting.saw({"box"})) << "the command ran before the logon";

    copies.tell(starting, {"accept", "Sign On to Mail"});
    ASSERT_TRUE(copies.waitForEvent(starting, {"selected", second}));
    EXPECT_GE(starting.find({"selected", first}), 0);
    EXPECT_LT(starting.find({"selected", first}), starting.find({"selected", second}));
    EXPECT_FALSE(starting.saw({"box"}));
}

TEST(SecondCopy, WithoutArgumentsTheRunningCopyComposesAndTheSecondEnds)
{
    Copies copies;
    Copy &running = StartRunning(copies);
    EXPECT_EQ(running.count({"shown", "frmSplash"}), 1);
    copies.tell(running, {"tab", "2"});
    ASSERT_TRUE(copies.waitForEvent(running, {"tab", "MessageLog"}));
    copies.tell(running, {"minimize", "frmMain"});
    const int before = running.events.size();

    HandOver(copies, {});
    ASSERT_TRUE(copies.waitForEvent(running, {"poke", "0"}, before));
    // Composing starts on the pending list, in front of the user.
    EXPECT_TRUE(copies.waitForEvent(running, {"tab", "Pending"}, before));
    EXPECT_TRUE(ReachesState(copies, running, "frmMain", QStringLiteral("normal active")));
}

// Commands with a running copy that the pending list cannot carry out: no message to open,
// a delivery, another digit.
TEST(SecondCopy, CommandsReachTheRunningCopy)
{
    struct Row {
        const char *command;
        bool box;
        const char *what;
    };
    const Row rows[] = {
        {"1NOTTHERE", true, "an open command for a message the list does not hold, even after a refresh"},
        {"7ABC", false, "a delivered message only brings the pending list forward"},
        {"5ABC", false, "any other digit does the same"},
    };
    Copies copies;
    Copy &running = StartRunning(copies);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        copies.tell(running, {"tab", "1"});
        ASSERT_TRUE(copies.waitForEvent(running, {"tab", "ReceiptRequested"}));
        const int before = running.events.size();
        HandOver(copies, {QString::fromLatin1(row.command)});
        ASSERT_TRUE(copies.waitForEvent(running, {"tab", "Pending"}, before));
        if (row.box) {
            ASSERT_TRUE(copies.waitForEvent(running, {"box", "DoMailCommand Error", "Unable to Open Message in Pending Messages List"}, before));
            copies.tell(running, {"answer"});
        }
        // A command after it shows that this one has finished.
        copies.tell(running, {"tab", "2"});
        ASSERT_TRUE(copies.waitForEvent(running, {"tab", "MessageLog"}, before));
        EXPECT_EQ(running.find({"box"}, before) >= 0, row.box);
        EXPECT_EQ(running.find({"shown"}, before), -1) << "no other window opens";
    }
}

TEST(SecondCopy, TwoPokesWhileTheFirstShowsABoxRunOneAfterTheOther)
{
    Copies copies;
    Copy &running = StartRunning(copies);
    const QStringList box{"box", "DoMailCommand Error"};
    const int before = running.events.size();
    HandOver(copies, {"1FIRST"});
    ASSERT_TRUE(copies.waitForEvent(running, box, before));
    const int firstBox = running.find(box, before);
    HandOver(copies, {"1SECOND"});
    HandOver(copies, {"7THIRD"});
    // The box of the first is still open: the others wait instead of running inside it.
    ASSERT_TRUE(copies.waitForEvent(running, {"poke", "7THIRD"}, firstBox));
    EXPECT_EQ(running.find(box, firstBox + 1), -1) << "the second command ran inside the first one's box";
    EXPECT_GE(running.find({"poke", "1SECOND"}, firstBox), 0);

    copies.tell(running, {"answer"});
    ASSERT_TRUE(copies.waitForEvent(running, box, firstBox + 1)) << "the second command runs after the first";
    copies.tell(running, {"answer"});
    // The third ran last and the copy is free again.
    copies.tell(running, {"tab", "2"});
    ASSERT_TRUE(copies.waitForEvent(running, {"tab", "MessageLog"}, firstBox));
    EXPECT_EQ(running.count(box), 2);
}

TEST(Delivery, WithNoRunningCopyAndPopupsOffNothingShows)
{
    ASSERT_TRUE(SaveSetting(QStringLiteral("Preferences"), QStringLiteral("Popup"), QStringLiteral("False")));
    Copies copies;
    Copy &copy = copies.start({"7ABC"});
    EXPECT_EQ(copies.waitForExit(copy), 0);
    EXPECT_FALSE(copy.saw({"shown"}));
    EXPECT_EQ(StoredPokeHandle(), QStringLiteral("0")) << "no main window loaded";
}

// Closing the notifier by any means ends its copy, which never logs on nor loads the main
// window.
TEST(Delivery, TheNotifierLivesUntilItIsClosed)
{
    struct Row {
        QStringList command;
        const char *what;
    };
    const Row rows[] = {
        {{"click", "cbOK"}, "the OK button"},
        {{"escape", "frmStubNotifier"}, "Escape, OK being the cancel button"},
        {{"close", "frmStubNotifier"}, "the close box"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Copies copies;
        Copy &notifier = copies.start({"7ABC"});
        ASSERT_TRUE(copies.waitForEvent(notifier, NotifierShown));
        EXPECT_FALSE(notifier.saw(MainShown));
        EXPECT_FALSE(notifier.saw({"shown", "frmSplash"}));
        copies.tell(notifier, row.command);
        EXPECT_EQ(copies.waitForExit(notifier), 0);
        EXPECT_FALSE(notifier.saw(MainShown));
        EXPECT_EQ(StoredPokeHandle(), QStringLiteral("0"));
    }
}

TEST(Delivery, ASecondDeliveryBringsTheOpenNotifierForward)
{
    Copies copies;
    Copy &notifier = copies.start({"7ABC"});
    ASSERT_TRUE(copies.waitForEvent(notifier, NotifierShown));
    copies.tell(notifier, {"minimize", "frmStubNotifier"});
    ASSERT_TRUE(WindowState(copies, notifier, "frmStubNotifier").startsWith(QStringLiteral("minimized")));

    HandOver(copies, {"7DEF"});
    EXPECT_TRUE(ReachesState(copies, notifier, "frmStubNotifier", QStringLiteral("normal active")));
    EXPECT_EQ(NotifierWindows(), 1);
    EXPECT_EQ(notifier.process->state(), QProcess::Running);
}

TEST(Delivery, RingwellButtonStartsTheProgramInTheNotifiersCopy)
{
    Copies copies;
    Copy &notifier = copies.start({"7ABC"});
    ASSERT_TRUE(copies.waitForEvent(notifier, NotifierShown));
    copies.tell(notifier, {"click", "cbRingdesk"});
    ASSERT_TRUE(copies.waitForEvent(notifier, Idle));
    ASSERT_TRUE(copies.waitForEvent(notifier, {"hidden", "frmStubNotifier"}));
    EXPECT_LT(notifier.find(MainShown), notifier.find({"hidden", "frmStubNotifier"}));
    EXPECT_EQ(notifier.process->state(), QProcess::Running) << "the copy goes on as the running program";
    EXPECT_NE(StoredPokeHandle(), QStringLiteral("0"));

    const int before = notifier.events.size();
    HandOver(copies, {"7DEF"});
    EXPECT_TRUE(copies.waitForEvent(notifier, {"poke", "7DEF"}, before));
}

TEST(Delivery, RingwellButtonWithARunningCopyComposesThereAndEnds)
{
    Copies copies;
    ASSERT_TRUE(SaveSetting(QStringLiteral("Preferences"), QStringLiteral("PokeHWND"), QStringLiteral("0")));
    Copy &notifier = copies.start({"7ABC"});
    ASSERT_TRUE(copies.waitForEvent(notifier, NotifierShown));
    Copy &running = StartRunning(copies);
    const int before = running.events.size();
    copies.tell(notifier, {"click", "cbRingdesk"});
    EXPECT_EQ(copies.waitForExit(notifier), 0);
    EXPECT_FALSE(notifier.saw(MainShown));
    EXPECT_TRUE(copies.waitForEvent(running, {"poke", "0"}, before));
}

TEST(FirstCopy, AStalePokeHandleStartsTheProgram)
{
    struct Row {
        const char *arguments;
        const char *what;
    };
    const Row rows[] = {
        {"", "no command"},
        {"1ABC", "an open command"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // A copy that ended without unloading its window left its handle and its socket.
        {
            Copies copies;
            Copy &killed = StartRunning(copies);
            const QString handle = StoredPokeHandle();
            ASSERT_NE(handle, QStringLiteral("0"));
            killed.process->kill();
            killed.process->waitForFinished(Copies::BoundMs);
            ASSERT_EQ(StoredPokeHandle(), handle);
        }
        const QString stale = StoredPokeHandle();
        Copies copies;
        const QStringList arguments = QString::fromLatin1(row.arguments).split(' ', Qt::SkipEmptyParts);
        Copy &copy = StartRunning(copies, arguments);
        EXPECT_TRUE(copy.saw(MainShown));
        EXPECT_NE(StoredPokeHandle(), stale);
        copies.tell(copy, {"close", "frmMain"});
        EXPECT_EQ(copies.waitForExit(copy), 0);
    }
}

TEST(FirstCopy, ALetterCountsAsComposeAndStartsTheProgram)
{
    Copies copies;
    Copy &copy = copies.start({"X123"});
    ASSERT_TRUE(copies.waitForEvent(copy, Idle));
    EXPECT_TRUE(copy.saw(MainShown));
    EXPECT_FALSE(copy.saw({"shown", "frmStubNotifier"}));
    EXPECT_FALSE(copy.saw({"box"}));
    EXPECT_TRUE(copy.saw({"activated", "frmMain"}));
}

TEST(FirstCopy, AFailingStepShowsItsTextAndEndsTheCopy)
{
    // A stored interval that is not a number: the start-up cannot load its settings.
    ASSERT_TRUE(SaveSetting(QStringLiteral("Preferences"), QStringLiteral("FetchInterval"), QStringLiteral("often")));
    Copies copies;
    Copy &copy = copies.start({"1ABC"});
    ASSERT_TRUE(copies.waitForEvent(copy, {"box", "MAPI Ringwell"}));
    const QStringList box = copy.events[copy.find({"box"})];
    EXPECT_EQ(box.value(2), QStringLiteral("Error Executing Command to Load Ringwell\r\n\r\nType mismatch"));
    copies.tell(copy, {"answer"});
    EXPECT_EQ(copies.waitForExit(copy), 1);
    EXPECT_EQ(StoredPokeHandle(), QStringLiteral("0"));
}

TEST(FirstCopy, ACancelledLogonEndsTheProgramWithoutAWord)
{
    // The user asked to choose a profile at each start, and cancels the choice.
    ASSERT_TRUE(SaveSetting(QStringLiteral("Preferences"), QStringLiteral("NewSession"), QStringLiteral("True")));
    Copies copies;
    Copy &copy = copies.start({"1ABC"});
    ASSERT_TRUE(copies.waitForEvent(copy, {"shown", "", "Sign On to Mail"}));
    EXPECT_TRUE(copy.saw(MainShown));
    EXPECT_LT(copy.find({"hidden", "frmSplash"}), copy.find({"shown", "", "Sign On to Mail"})) << "the splash is gone by then";
    copies.tell(copy, {"cancel", "Sign On to Mail"});
    EXPECT_EQ(copies.waitForExit(copy), 0);
    EXPECT_FALSE(copy.saw({"box"}));
    EXPECT_EQ(StoredPokeHandle(), QStringLiteral("0"));
}

// Copies killed on the way leave their sockets behind, and messages half written into tmp/
// (a delivery or a save in place cut short). The next start clears the sockets that no copy
// listens on, and what lies in the user's own tmp/ untouched for 36 hours, as Maildir readers do.
TEST(FirstCopy, WhatKilledCopiesLeftIsClearedAtStart)
{
    QStringList stale;
    for (int i = 0; i < 3; ++i) {
        Copies copies;
        Copy &killed = StartRunning(copies);
        stale += RegistrySockets();
        killed.process->kill();
        ASSERT_TRUE(killed.process->waitForFinished(Copies::BoundMs));
    }
    stale.removeDuplicates();
    ASSERT_GE(stale.size(), 3);

    const PostOffice office(DefaultPostOfficePath());
    struct Row {
        QString mailbox;
        const char *name;
        int hoursOld;
        bool stays;
        const char *what;
    };
    const Row rows[] = {
        {DefaultMailbox(), "1700000000.M1P1Q1Rcut.host", 40, false, "in the user's own tmp/, 40 hours old"},
        {DefaultMailbox(), "1700000000.M2P1Q2Rcut.host", 30, true, "in the user's own tmp/, 30 hours old"},
        {QStringLiteral("ann"), "1700000000.M3P1Q3Rcut.host", 40, true, "in another user's tmp/"},
    };
    for (const Row &row : rows) {
        office.mailbox(row.mailbox).ensure();
        QFile file(office.mailbox(row.mailbox).path() + QStringLiteral("/tmp/") + QLatin1String(row.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.write("From: Ann Lee <ann@postoffice>\r\nSubject: PHONE: half") > 0 && file.flush());
        const QDateTime then = QDateTime::currentDateTime().addSecs(-3600 * row.hoursOld);
        ASSERT_TRUE(file.setFileTime(then, QFileDevice::FileModificationTime) && file.setFileTime(then, QFileDevice::FileAccessTime));
    }

    Copies copies;
    StartRunning(copies);
    const QStringList live = RegistrySockets();
    for (const QString &socket : stale)
        EXPECT_FALSE(live.contains(socket)) << qPrintable(socket) << " of a killed copy is still there";
    EXPECT_FALSE(live.isEmpty()) << "the running copy's own sockets stay";
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(QFileInfo::exists(office.mailbox(row.mailbox).path() + QStringLiteral("/tmp/") + QLatin1String(row.name)), row.stays);
    }
}

// Without XDG_RUNTIME_DIR the copies of one user meet under /tmp, where another user can make
// their folder first. The user's copies then meet in a private folder of the user's own, and
// the other user's folder gets nothing.
TEST(FirstCopy, AFolderAnotherUserMadeFirstInTmpDoesNotCutTheCopiesOff)
{
    if (!TestUsers::available())
        GTEST_SKIP() << "needs root to make a second user";
    TestUsers users(2);
    ASSERT_TRUE(users.isValid());
    const int intruder = 0;
    const int user = 1;
    const QString taken = QStringLiteral("/tmp/ringwell-%1").arg(users.uid(user));
    const QString intruders = users.folder() + QStringLiteral("/intruder");
    ASSERT_TRUE(QDir().mkpath(intruders) && users.give(intruders, intruder));
    ASSERT_TRUE(QFile::setPermissions(intruders, QFileDevice::Permissions(0x7777)));
    struct Row {
        QString made;
        const char *what;
    };
    const Row rows[] = {
        {QStringLiteral("mkdir -m 0777 ") + taken, "a folder open to everyone"},
        {QStringLiteral("mkdir -m 0700 ") + taken, "a folder closed to the user"},
        {QStringLiteral("ln -s %1 %2").arg(intruders, taken), "a link to the other user's folder"},
    };
    int run = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const auto untake = qScopeGuard([&] {
            if (!QFile::remove(taken))
                QDir(taken).removeRecursively();
            // Qt makes its own runtime folder when XDG_RUNTIME_DIR is not set.
            QDir(QStringLiteral("/tmp/runtime-") + users.name(user)).removeRecursively();
        });
        ASSERT_EQ(users.run(intruder, QStringLiteral("/bin/sh"), {QStringLiteral("-c"), row.made}, {}).exitCode, 0);
        const QString home = users.folder() + QStringLiteral("/home%1").arg(++run);
        ASSERT_TRUE(QDir().mkpath(home) && users.give(home, user));
        ASSERT_TRUE(QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        const std::unique_ptr<QProcess> first = users.start(user, QStringLiteral(RINGWELL_BINARY), {}, SessionOf(home));
        Copies copies;
        ASSERT_TRUE(copies.waitFor([&] { return !PokeHandleIn(home).isEmpty() || first->state() == QProcess::NotRunning; }));
        EXPECT_NE(PokeHandleIn(home), QStringLiteral("0")) << "the running copy is reachable";
        const std::unique_ptr<QProcess> second = users.start(user, QStringLiteral(RINGWELL_BINARY), {QStringLiteral("5ABC")}, SessionOf(home));
        EXPECT_TRUE(second->waitForFinished(Copies::BoundMs)) << "the second copy hands its command over and ends";
        EXPECT_EQ(second->exitCode(), 0);
        EXPECT_EQ(first->state(), QProcess::Running);
        EXPECT_TRUE(QDir(intruders).isEmpty());
        EXPECT_TRUE(QFileInfo(taken).isSymLink() || QDir(taken).isEmpty()) << "nothing of the user's is in the other user's folder";

        ::kill(pid_t(first->processId()), SIGTERM);
        EXPECT_TRUE(first->waitForFinished(Copies::BoundMs));
        EXPECT_EQ(first->exitCode(), 0);
        EXPECT_EQ(PokeHandleIn(home), QStringLiteral("0"));
    }
}

// The session ending sends the signals; the copy goes through its shut-down, even from inside
// a message box.
TEST(ShutDown, SignalsEndTheRunningCopyCleanly)
{
    struct Row {
        int signal;
        bool inBox;
        const char *what;
    };
    const Row rows[] = {
        {SIGTERM, false, "SIGTERM"},
        {SIGINT, false, "SIGINT"},
        {SIGHUP, false, "SIGHUP, the terminal or session gone"},
        {SIGTERM, true, "SIGTERM while a message box is open"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Copies copies;
        Copy &running = StartRunning(copies);
        ASSERT_NE(StoredPokeHandle(), QStringLiteral("0"));
        if (row.inBox) {
            HandOver(copies, {"1NOTTHERE"});
            ASSERT_TRUE(copies.waitForEvent(running, {"box"}));
        }
        ::kill(pid_t(running.process->processId()), row.signal);
        EXPECT_EQ(copies.waitForExit(running), 0);
        EXPECT_EQ(StoredPokeHandle(), QStringLiteral("0"));

        Copy &next = StartRunning(copies);
        EXPECT_TRUE(next.saw(MainShown)) << "the next start is a normal one";
        ::kill(pid_t(next.process->processId()), SIGTERM);
        EXPECT_EQ(copies.waitForExit(next), 0);
    }
}

// The desktop session ends: the X server goes away under the running copy, which goes through
// the same shut-down as on SIGTERM, even from inside a message box.
TEST(ShutDown, TheDisplayGoingAwayEndsTheRunningCopyCleanly)
{
    struct Row {
        bool inBox;
        const char *what;
    };
    const Row rows[] = {
        {false, "the main window in front"},
        {true, "a message box open"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        XSession display(false);
        ASSERT_TRUE(display.isValid()) << qPrintable(display.error());
        Copies copies;
        Copy &running = StartRunning(copies, {}, QStringLiteral("xcb"));
        ASSERT_NE(StoredPokeHandle(), QStringLiteral("0"));
        copies.tell(running, {"move", "frmMain", "37", "41"});
        ASSERT_TRUE(copies.waitForEvent(running, {"moved", "frmMain"}));
        const QStringList moved = running.events[running.find({"moved", "frmMain"})];
        if (row.inBox) {
            HandOver(copies, {"1NOTTHERE"});
            ASSERT_TRUE(copies.waitForEvent(running, {"box"}));
        }

        display.killServer();
        EXPECT_EQ(copies.waitForExit(running), 0);
        EXPECT_EQ(StoredPokeHandle(), QStringLiteral("0"));
        const QString place = NumberWithSignSpace(PixelsToTwips(moved.value(2).toInt(), moved.value(4).toInt())) + QLatin1Char(',')
            + NumberWithSignSpace(PixelsToTwips(moved.value(3).toInt(), moved.value(5).toInt())) + QLatin1Char(',');
        EXPECT_TRUE(GetSetting(QStringLiteral("Preferences"), QStringLiteral("Startup")).startsWith(place))
            << "the window's place is kept: " << qPrintable(GetSetting(QStringLiteral("Preferences"), QStringLiteral("Startup")));
        EXPECT_EQ(RegistrySockets(), QStringList()) << "no window of the ended copy is left to reach";
    }
}
