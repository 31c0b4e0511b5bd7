// The mail calls of a session on its worker thread, against the test mail servers behind a
// relay that can be made to hang: a wait the user cancels ends in a mail error long before the
// profile's Timeout, for a fetch and for a send alike, and the session works again once the
// server answers; a mail call made while another is waited for is refused, not nested.
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <functional>

#include "mail/mapi/mailerror.h"
#include "mail/mapi/mailworker.h"
#include "mailworld.h"
#include "phonemsg/notetext.h"
#include "tcprelay.h"

namespace {

// Counts the waits shown, and cancels each as soon as it shows while armed.
class CancelWhenShown : public MailWaitView
{
public:
    void show(std::function<void()> cancel) override
    {
        ++shown;
        if (armed)
            cancel();
    }
    void hide() override { ++hidden; }
    bool lets(QObject *, QEvent *) override { return false; }

    bool armed = false;
    int shown = 0;
    int hidden = 0;
};

class MailWorkerCalls : public PostOfficeFixture
{
protected:
    void TearDown() override
    {
        if (waits)
            InstallMailWaitView(std::move(m_previousView));
        PostOfficeFixture::TearDown();
    }
    void cancelEveryWait()
    {
        auto view = std::make_unique<CancelWhenShown>();
        waits = view.get();
        m_previousView = InstallMailWaitView(std::move(view));
    }

    ImapWorld world;
    CancelWhenShown *waits = nullptr;

private:
    std::unique_ptr<MailWaitView> m_previousView;
};

std::optional<MailError> FailureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const MailError &error) {
        return error;
    }
    return std::nullopt;
}

TEST_F(MailWorkerCalls, ACancelledWaitOnAHangingServerIsAMailErrorAndTheSessionWorksAgainAfter)
{
    struct Row {
        const char *server;
        const char *user;
        QString portKey;
        const char *portVariable;
        std::function<void(MapiMessages &, const QString &self)> call;
    };
    const Row rows[] = {
        {"IMAP, a fetch", "hangimap", QStringLiteral("ImapPort"), "RINGWELL_TEST_IMAPS_PORT",
         [](MapiMessages &set, const QString &) { set.Fetch(); }},
        {"SMTP, a send", "hangsmtp", QStringLiteral("SmtpPort"), "RINGWELL_TEST_SMTP_PORT",
         [](MapiMessages &set, const QString &self) {
             set.Compose();
             set.SetRecipIndex(0);
             set.SetRecipDisplayName(self);
             set.ResolveName();
             set.SetMsgSubject(QStringLiteral("PHONE: Hang Ing"));
             set.SetMsgNoteText(QStringLiteral("Call back"));
             set.SetMsgType(QString::fromUtf16(PhoneMessageClass));
             set.Send();
         }},
    };
    cancelEveryWait();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.server);
        const auto [profile, password] = world.account(QString::fromLatin1(row.user), QStringLiteral("Hang Ing"));
        TcpRelay relay(qEnvironmentVariable(row.portVariable).toUShort());
        ASSERT_NE(relay.port(), 0);
        ASSERT_TRUE(SaveProfileValue(profile, row.portKey, QString::number(relay.port())));
        MailUser user;
        QString description;
        ASSERT_EQ(ImapWorld::signOn(user, profile, password, &description), 0) << qPrintable(description);
        const QString self = SessionBackend(user.session.SessionID())->self().address;

        relay.hang(true);
        waits->armed = true;
        const int shownBefore = waits->shown;
        QElapsedTimer waited;
        waited.start();
        const auto failure = FailureOf([&] { row.call(user.messages, self); });
        waits->armed = false;
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->number(), MailErrorNumber::Failure);
        EXPECT_TRUE(failure->description().contains(QStringLiteral("cancelled"))) << qPrintable(failure->description());
        EXPECT_EQ(waits->shown, shownBefore + 1);
        EXPECT_EQ(waits->hidden, waits->shown);
        EXPECT_GE(waited.elapsed(), MailWaitShownAfterMs);
        EXPECT_LT(waited.elapsed(), 15000) << "ended by the cancel, not by the profile's Timeout of 30 s";

        // The server answers again: the next call goes through on the same session.
        QTest::qWait(0);  // the rest of the cancelled command's turn
        relay.hang(false);
        EXPECT_FALSE(FailureOf([&] { user.messages.Fetch(); }).has_value());
    }
}

TEST_F(MailWorkerCalls, AMailCallMadeWhileAnotherIsWaitedForIsRefusedAsBusy)
{
    const auto [profile, password] = world.account(QStringLiteral("busy"), QStringLiteral("Bu Sy"));
    TcpRelay relay(qEnvironmentVariable("RINGWELL_TEST_IMAPS_PORT").toUShort());
    ASSERT_TRUE(SaveProfileValue(profile, QStringLiteral("ImapPort"), QString::number(relay.port())));
    MailUser user;
    ASSERT_EQ(ImapWorld::signOn(user, profile, password), 0);
    // The first fetch waits on a slow server; a timer fires meanwhile and tries a second.
    relay.delayAnswers(300);
    std::optional<MailError> inner;
    bool waitingSeen = false;
    QTimer::singleShot(100, [&] {
        waitingSeen = MailCallWaiting();
        inner = FailureOf([&] { SessionBackend(user.session.SessionID())->fetch(QString()); });
    });
    EXPECT_FALSE(FailureOf([&] { user.messages.Fetch(); }).has_value()) << "the first goes on to its answer";
    EXPECT_TRUE(waitingSeen);
    ASSERT_TRUE(inner.has_value());
    EXPECT_TRUE(inner->description().contains(QStringLiteral("busy"))) << qPrintable(inner->description());
    EXPECT_FALSE(MailCallWaiting());
}

} // namespace
