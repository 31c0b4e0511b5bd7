// Watching the inbox: each mail system tells of a delivery and of the user's own changes as
// they happen (the post office through its Maildir folders, the real server through IDLE), a
// server that offers no IDLE is not watched, and a watch whose connection breaks says so.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTest>

#include <functional>

#include "fakeimapserver.h"
#include "mail/imap/imapwatch.h"
#include "mail/inboxwatcher.h"
#include "mail/mailsession.h"
#include "mail/modmail.h"
#include "mailworld.h"
#include "phonemsg/notetext.h"
#include "qtprint.h"

namespace {

// The message class as a QString, built once from the UTF-16 constant, so the message sent and the
// fetch filter in the first test name the same class.
const QString Phone = QString::fromUtf16(PhoneMessageClass);

// What a watch has told so far.
struct Told {
    // Plain counters, raised from the callbacks while the event loop runs. The tests compare them
    // with zero, with an earlier value or with an exact count, so a call made twice shows as a
    // higher number.
    int changes = 0;
    int lost = 0;
    int live = 0;
    QString why;
    InboxWatchCalls calls()
    {
        // The callbacks hold this, so a Told must stay where it is and outlive the watch it was
        // given to. The tests declare it before the watch, which makes it the later of the two to
        // be destroyed. A second loss would raise lost to 2 and replace the reason kept in why.
        return {[this] { ++changes; }, [this](const QString &reason) { ++lost, why = reason; }, [this] { ++live; }};
    }
};

// An empty subclass gives this suite a name of its own, so the instantiation below applies to the
// tests written for it and not to whatever else is built on EveryBackend.
class WatchEveryBackend : public EveryBackend
{
};

// Runs each TEST_P of the suite once for the post office and once for the IMAP server; BackendName
// supplies the ending that tells the two runs apart in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, WatchEveryBackend, ::testing::Values(Backend::PostOffice, Backend::Imap), BackendName);

TEST_P(WatchEveryBackend, ADeliveryAndTheUsersOwnReadingAreToldAsTheyHappen)
{
    MailUser &ann = world->addUser(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
    MailUser &bob = world->addUser(QStringLiteral("bob"), QStringLiteral("Bob Roe"));
    Told told;
    // The watch belongs to Bob's session, so what Ann does reaches it through the mail system and
    // not through a shared object. It is declared after told and so is destroyed before it.
    const std::unique_ptr<InboxWatch> watch = SessionBackend(bob.session.SessionID())->watchInbox(told.calls());
    ASSERT_NE(watch, nullptr);
    // The server's watch is made in the background; it tells of what comes after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch->live(); }, 20000)) << qPrintable(told.why);

    // Sent after the watch is live: a delivery made earlier could lie before the point from which
    // the server's watch tells.
    SendTo(ann.messages, {world->mailboxOf(QStringLiteral("bob"))}, QStringLiteral("PHONE: Ann Lee\t555-1234"),
           QStringLiteral("Please call."), Phone);
    // qWaitFor keeps the event loop running, which a plain sleep would not, so queued notices can
    // arrive. The test asks for more than zero and not for one, as a single delivery may be told
    // in several calls.
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.changes > 0; }, 20000)) << "the delivery was not told";

    // The count so far becomes the baseline: if the delivery was told once, the reading has to
    // bring the count to at least 2.
    const int beforeReading = told.changes;
    bob.messages.SetFetchMsgType(Phone);
    bob.messages.Fetch();
    ASSERT_EQ(bob.messages.MsgCount(), 1);
    bob.messages.SetMsgIndex(0);
    // The text itself is dropped. Asking for it is the step that counts as the user's reading and
    // sets the read flag, which the watch must then tell of.
    bob.messages.MsgNoteText();
    EXPECT_TRUE(QTest::qWaitFor([&] { return told.changes > beforeReading; }, 20000)) << "the read flag was not told";
    EXPECT_EQ(told.lost, 0);
}

class WatchPostOffice : public PostOfficeFixture
{
};

TEST_F(WatchPostOffice, AMailboxFolderThatIsALinkIsNotWatched)
{
    MailUser &bob = signOn(QStringLiteral("bob"), QStringLiteral("Bob Roe"));
    const QString cur = maildir(QStringLiteral("bob")) + QStringLiteral("/cur");
    // The real folder is moved aside and a link with its old name leads to it. Its contents can
    // still be reached under the same path, so the link is the one thing the watch can object to.
    ASSERT_TRUE(QDir().rename(cur, maildir(QStringLiteral("bob")) + QStringLiteral("/elsewhere")));
    ASSERT_TRUE(QFile::link(maildir(QStringLiteral("bob")) + QStringLiteral("/elsewhere"), cur));
    Told told;
    try {
        // Expected to throw a MailError before it returns. A watch that did come back would be
        // destroyed at once, and the next line would record the failure.
        SessionBackend(bob.session.SessionID())->watchInbox(told.calls());
        ADD_FAILURE() << "a watch through a link";
    } catch (const MailError &error) {
        EXPECT_TRUE(error.description().contains(QStringLiteral("cannot be watched"))) << qPrintable(error.description());
    }
}

// The scripted server of the IMAP fault tests, for the watch's own connection.
class ImapWatchFaults : public PostOfficeFixture
{
protected:
    // Handed to the watch's account below. The row with no answer to DONE needs such a limit to
    // end, and 2 seconds stay well inside the 20 seconds the tests wait.
    static constexpr int TimeoutMs = 2000;
    // The client signs on with this value and the scripts compute the expected AUTHENTICATE line
    // from it, so changing it here keeps both sides in step.
    static inline const QByteArray Password = "fake secret 7";

    static ImapAccount Account(quint16 port)
    {
        ImapAccount account;
        // The loopback address with TLS from the first byte. The CA file comes from the same
        // Certificates() that supply the server's identity in Trusted(), so the client can verify
        // it.
        account.imap = ServerEndpoint{QStringLiteral("127.0.0.1"), port, ServerEndpoint::ImplicitTls, Certificates().caFile};
        account.user = QStringLiteral("bob");
        account.timeoutMs = TimeoutMs;
        return account;
    }
    // Opening lines of a script: "S:" lines are sent by the server, "C:" lines are expected from
    // the client. The client's tags count up, so what follows this part must go on with R2. The
    // capabilities appear both in the greeting and in the answer to the sign-on, so the client
    // meets the same offer whichever it reads.
    static QList<QByteArray> SignOn(const QByteArray &capabilities)
    {
        // SASL PLAIN is an empty authorization identity, the user and the password, parted by NUL
        // bytes. The leading NUL is made by the constructor, since a C string literal beginning
        // with NUL would count as empty.
        const QByteArray plain = (QByteArray(1, '\0') + "bob" + '\0' + Password).toBase64();
        return {"S: * OK [CAPABILITY " + capabilities + "] fake ready", "C: R1 AUTHENTICATE PLAIN " + plain,
                "S: R1 OK [CAPABILITY " + capabilities + "] signed on"};
    }
    static QList<QByteArray> Examined()
    {
        // Takes up tag R2, right after SignOn, so a script that adds to it starts with R3. EXAMINE
        // opens the inbox read-only, and the mailbox begins with one message; a later "2 EXISTS"
        // therefore means a new one.
        return {"C: R2 EXAMINE INBOX", "S: * 1 EXISTS", "S: * OK [UIDVALIDITY 7] UIDs valid", "S: R2 OK [READ-ONLY] examined"};
    }
    static FakeImapServer::Identity Trusted() { return {Certificates().serverCert, Certificates().serverKey}; }
    // The default profile "fake", on the scripted server.
    static void writeFakeProfile(quint16 port)
    {
        const QString name = QStringLiteral("fake");
        // Key and value pairs of one profile section. The port is known only once the scripted
        // server listens, so the profile has to be written after the server is made.
        const QString values[][2] = {{QStringLiteral("Kind"), QStringLiteral("imap")},
                                     {QStringLiteral("Address"), QStringLiteral("bob@example.test")},
                                     {QStringLiteral("User"), QStringLiteral("bob")},
                                     {QStringLiteral("ImapHost"), QStringLiteral("127.0.0.1")},
                                     {QStringLiteral("ImapPort"), QString::number(port)},
                                     {QStringLiteral("ImapSecurity"), QStringLiteral("tls")},
                                     {QStringLiteral("CaFile"), Certificates().caFile},
                                     {QStringLiteral("Timeout"), QStringLiteral("2")}};
        // A failed ASSERT here returns from this function but not from the test that called it,
        // though the test is still marked as failed.
        for (const auto &value : values)
            ASSERT_TRUE(SaveProfileValue(name, value[0], value[1]));
        ASSERT_TRUE(SaveProfileValue(QStringLiteral("General"), QStringLiteral("Default"), name));
    }
};

TEST_F(ImapWatchFaults, IdleIsRenewedAndChangesAndAGoodbyeAreTold)
{
    // One connection with two IDLEs. In R3, "2 EXISTS" after the one message of the EXAMINE is the
    // new message, and "Still here" is mere chatter. The client then sends DONE, which has no tag,
    // and renews with R4, in which "1 EXPUNGE" removes a message and BYE ends the session.
    FakeImapServer server({SignOn("IMAP4rev1 SASL-IR AUTH=PLAIN IDLE") + Examined()
                               + QList<QByteArray>{"C: R3 IDLE", "S: + idling", "S: * 2 EXISTS", "S: * 2 RECENT",
                                                   "S: * OK Still here", "C: DONE", "S: R3 OK IDLE terminated",
                                                   "C: R4 IDLE", "S: + idling", "S: * 1 EXPUNGE", "S: * BYE going away", "X"}},
                          Trusted());
    Told told;
    // The last argument is how long one IDLE may run before it is ended with DONE and begun again;
    // 100 ms brings the renewal about within the test.
    const auto watch = ImapIdleWatch::Start(Account(server.port()), ServerSignOn::Make(QStringLiteral("bob"), QString::fromUtf8(Password)), told.calls(),
                                            std::chrono::milliseconds(100));
    ASSERT_NE(watch, nullptr);
    // The loss stands last in the script, so by the time it is told both changes have gone by.
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.lost > 0; }, 20000));
    EXPECT_GE(told.changes, 2) << "the new message and the expunged one";
    // BYE and the closing of the connection after it are two signs of the same end and must count
    // as one loss.
    EXPECT_EQ(told.lost, 1);
    EXPECT_TRUE(server.finish());
    EXPECT_EQ(server.problems(), QStringList());
}

// Four ways to fail at different steps: on entering IDLE, while idling, on a line that does not
// parse (the FETCH has one closing parenthesis too many), and on leaving IDLE, where the client
// has to give up waiting by itself.
TEST_F(ImapWatchFaults, EachWayAnIdleFailsEndsTheWatchOnce)
{
    const struct {
        const char *what;
        QList<QByteArray> afterExamine;
    } rows[] = {
        {"IDLE refused", {"C: R3 IDLE", "S: R3 NO not now", "W"}},
        {"the connection closed while idle", {"C: R3 IDLE", "S: + idling", "X"}},
        {"nonsense while idle", {"C: R3 IDLE", "S: + idling", "S: * 3 FETCH (UID 5))", "W"}},
        {"no answer to DONE", {"C: R3 IDLE", "S: + idling", "C: DONE", "W"}},
    };
    for (const auto &row : rows) {
        FakeImapServer server({SignOn("IMAP4rev1 SASL-IR AUTH=PLAIN IDLE") + Examined() + row.afterExamine}, Trusted());
        Told told;
        const auto watch = ImapIdleWatch::Start(Account(server.port()), ServerSignOn::Make(QStringLiteral("bob"), QString::fromUtf8(Password)), told.calls(),
                                                std::chrono::milliseconds(100));
        ASSERT_NE(watch, nullptr) << row.what;
        EXPECT_TRUE(QTest::qWaitFor([&] { return told.lost > 0; }, 20000)) << row.what;
        // Three renewal intervals more, so that a second report of the same failure has time to
        // arrive before the count is compared with 1.
        QTest::qWait(300);
        EXPECT_EQ(told.lost, 1) << row.what;
        EXPECT_EQ(server.problems(), QStringList()) << row.what;
    }
}

TEST_F(ImapWatchFaults, AServerWithoutIdleIsNotWatchedAndNotAskedAgain)
{
    // The program's own connection says what the server offers: no connection for a watch.
    const QList<QByteArray> program = SignOnScript("bob", Password) + QList<QByteArray>{"X"};
    // A single script means a single expected connection, the program's own, which the count of
    // accepted connections confirms further down.
    FakeImapServer server({program}, Trusted());
    writeFakeProfile(server.port());
    prompts->logonAnswer = LogonChoice{QStringLiteral("fake"), QString::fromUtf8(Password), QStringLiteral("Bob Roe"), false};
    ASSERT_TRUE(LogonMail());

    InboxWatcher watcher([] {});
    // The first call learns from the signed-on session that IDLE is not offered and records this
    // as Unwatchable; the second must give the same answer without turning to the server.
    EXPECT_FALSE(watcher.Watch());
    EXPECT_TRUE(watcher.Unwatchable());
    EXPECT_FALSE(watcher.Watch());
    EXPECT_TRUE(server.finish());
    // Twice the first retry interval: had the refusal been treated as a lost connection, a retry
    // would have connected by now.
    QTest::qWait(InboxWatcher::FirstRetryMs * 2);
    EXPECT_EQ(server.accepted(), 1) << "not asked at all";
    EXPECT_EQ(server.problems(), QStringList());
    SignOffMail();
}

// The server restarts under the watch: the watch is tried again by itself, at growing
// intervals, past a server that is not ready yet, and tells what came in meanwhile.
TEST_F(ImapWatchFaults, AWatchWhoseServerWentAwayIsSetUpAgainByItself)
{
    // Offered to the program's connection as well as to the watch's. The watcher goes by what the
    // program's session was told, so without IDLE here no watch would be started.
    const QByteArray idle = "IMAP4rev1 SASL-IR AUTH=PLAIN UIDPLUS IDLE";
    const QList<QByteArray> program = SignOnScript("bob", Password, idle) + QList<QByteArray>{"X"};
    const QList<QByteArray> watched = SignOn(idle) + Examined() + QList<QByteArray>{"C: R3 IDLE", "S: + idling"};
    const QList<QByteArray> startingUp = {"S: * BYE not ready yet", "X"};
    // Scripts are used in the order of the connections: the program, the first watch that is cut
    // off, two tries that meet a BYE for a greeting, and the watch that lasts. Hence the count of
    // 5 awaited below.
    FakeImapServer server({program, watched + QList<QByteArray>{"S: * BYE restarting", "X"}, startingUp, startingUp,
                           watched + QList<QByteArray>{"S: * 2 EXISTS", "W"}},
                          Trusted());
    writeFakeProfile(server.port());
    prompts->logonAnswer = LogonChoice{QStringLiteral("fake"), QString::fromUtf8(Password), QStringLiteral("Bob Roe"), false};
    ASSERT_TRUE(LogonMail());

    int changes = 0;
    QStringList states;  // Live or the reason it is down, each time either changed
    // The state callback needs the watcher whose constructor it is passed to, so it goes through
    // this pointer. It is null until the constructor has returned, and the callback must not run
    // before then.
    InboxWatcher *watcherAt = nullptr;
    InboxWatcher watcher([&] { ++changes; }, [&] { states << (watcherAt->Live() ? QStringLiteral("live") : watcherAt->DownReason()); });
    watcherAt = &watcher;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(watcher.Watch());
    // Both conditions are needed: the watch is also live on its first connection, and the fifth
    // connection is accepted before its sign-on and IDLE are through.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.accepted() == 5 && watcher.Live(); }, 30000))
        << qPrintable(states.join(QLatin1Char('\n')));
    // Tried again after one second, then two, then four (Qt's coarse timers may fire up to 5%
    // early).
    EXPECT_GE(clock.elapsed(), InboxWatcher::FirstRetryMs * 7 * 95 / 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes > 0; }, 20000)) << "what came in meanwhile";
    EXPECT_FALSE(watcher.Down());
    // Live, down, live again is the least. The two failed tries may add reasons of their own in
    // between, so the checks look at the first two entries and the last.
    ASSERT_GE(states.size(), 3) << qPrintable(states.join(QLatin1Char('\n')));
    EXPECT_EQ(states.first(), QStringLiteral("live"));
    EXPECT_TRUE(states[1].contains(QLatin1String("restarting"))) << qPrintable(states[1]);
    EXPECT_EQ(states.last(), QStringLiteral("live"));
    EXPECT_EQ(server.problems(), QStringList());
    // Stopped before the sign-off, while the session it watches is still open.
    watcher.Stop();
    SignOffMail();
}

} // namespace
