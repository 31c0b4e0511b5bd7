// Several copies of the program delivering into one mailbox while its owner fetches.
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include "concurrencybody.h"
#include "phonemsg/notetext.h"
#include "postofficefixture.h"
#include "qtprint.h"

namespace {

using Concurrency = PostOfficeFixture;

// Starts 20 helper processes that each deliver 50 messages to bob, while this process keeps
// fetching from the same mailbox. Each fetch checks subjects and senders, and each body once, so a
// message read half-written would show. When the helpers have ended, a last fetch must find 1000
// messages with different ids and leave nothing in tmp.
TEST_F(Concurrency, TwentyDeliverersAndAFetcherShareOneMailbox)
{
    constexpr int Deliverers = 20;
    constexpr int EachDelivers = 50;
    MailUser &bob = signOn(QStringLiteral("bob"), QStringLiteral("Bob Roe"));
    MapiMessages &set = bob.messages;
    set.SetFetchMsgType(QString::fromUtf16(PhoneMessageClass));

    std::vector<std::unique_ptr<QProcess>> helpers;
    for (int i = 0; i < Deliverers; ++i) {
        auto helper = std::make_unique<QProcess>();
        // A helper's error text goes straight to the test's own error output.
        helper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper->start(QStringLiteral(DELIVER_HELPER),
                      {postOffice, QStringLiteral("bob"), QString::number(EachDelivers), QStringLiteral("d%1").arg(i)});
        helpers.push_back(std::move(helper));
    }

    // The anchors demand the whole subject, so a cut or lengthened one fails. "PHONE: d3-17", a
    // tab and "555" gives the name d3-17.
    static const QRegularExpression subjectForm(QStringLiteral("\\APHONE: (d\\d+-\\d+)\\t555\\z"));
    QSet<QString> bodiesChecked;
    int fetches = 0;
    const auto fetchAndCheck = [&] {
        set.Fetch();
        ++fetches;
        for (int i = 0; i < set.MsgCount(); ++i) {
            set.SetMsgIndex(i);
            const auto match = subjectForm.match(set.MsgSubject());
            ASSERT_TRUE(match.hasMatch()) << "partial or garbled subject: " << set.MsgSubject().toStdString();
            ASSERT_TRUE(set.MsgOrigDisplayName().startsWith(QStringLiteral("Helper d")));
            const QString name = match.captured(1);
            // Later fetches list the same messages again; the set saves comparing their bodies
            // twice and ends up counting the distinct names.
            if (!bodiesChecked.contains(name)) {
                ASSERT_EQ(set.MsgNoteText(), ConcurrencyBody(name)) << "partial body of " << name.toStdString();
                bodiesChecked.insert(name);
            }
        }
    };

    const auto running = [&] {
        return std::any_of(helpers.begin(), helpers.end(),
                           [](const auto &helper) { return helper->state() != QProcess::NotRunning; });
    };
    QElapsedTimer clock;
    clock.start();
    while (running() && clock.elapsed() < 60000) {
        fetchAndCheck();
        // A failed ASSERT inside the lambda returns only from the lambda, so the loop has to look
        // for it here.
        if (HasFatalFailure())
            break;
        // No event loop runs here, so this call with no waiting time is what lets QProcess notice
        // that a helper has ended.
        for (auto &helper : helpers)
            helper->waitForFinished(0);
    }
    for (auto &helper : helpers) {
        if (helper->state() != QProcess::NotRunning) {
            ASSERT_TRUE(helper->waitForFinished(30000));
        }
        EXPECT_EQ(helper->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(helper->exitCode(), 0);
    }
    // Picks up what was delivered between the loop's last fetch and the last helper's exit.
    fetchAndCheck();
    EXPECT_GT(fetches, 1) << "the fetcher ran while the deliverers did";

    EXPECT_EQ(set.MsgCount(), Deliverers * EachDelivers);
    QSet<QString> ids;
    for (int i = 0; i < set.MsgCount(); ++i) {
        set.SetMsgIndex(i);
        ids.insert(set.MsgID());
    }
    EXPECT_EQ(ids.size(), Deliverers * EachDelivers);
    EXPECT_EQ(bodiesChecked.size(), Deliverers * EachDelivers);
    EXPECT_TRUE(filesIn(QStringLiteral("bob"), QStringLiteral("tmp")).isEmpty());
}

} // namespace
