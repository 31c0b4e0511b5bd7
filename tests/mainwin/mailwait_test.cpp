// A mail server that stops answering: Bob's real main window, signed on to the test IMAP
// server through a relay that can be made to hang (take the bytes, answer nothing), keeps
// painting and answering another copy's poke while it waits; Cancel and Escape end the wait
// with a mail error, and once the server answers again the window works as before.
#include <QElapsedTimer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTimer>

#include <chrono>
#include <functional>
#include <future>

#include "imapoffice.h"
#include "mail/mailsession.h"
#include "mail/messages.h"
#include "mainwin/listview.h"
#include "mainwin/statuspanels.h"
#include "platform/windowregistry.h"
#include "tcprelay.h"

namespace {

// Paints of a widget, timed.
class PaintClock : public QObject
{
public:
    explicit PaintClock(QWidget *widget) : m_widget(widget) { widget->installEventFilter(this); }
    // Asks for a paint; painted() then tells whether it came, and how long after.
    void ask()
    {
        m_painted = false;
        m_asked.start();
        m_widget->update();
    }
    std::optional<qint64> painted() const { return m_painted ? std::optional(m_took) : std::nullopt; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_asked.isValid() && !m_painted) {
            m_painted = true;
            m_took = m_asked.elapsed();
        }
        return false;
    }

private:
    QWidget *m_widget;
    QElapsedTimer m_asked;
    bool m_painted = false;
    qint64 m_took = 0;
};

// Another copy's poke, from a thread of its own while this thread's event loop turns; gives how
// long the window took to answer, none when it did not take the command.
std::optional<qint64> PokeFromAnotherCopy(qint64 handle, const QString &command)
{
    std::future<std::optional<qint64>> poke = std::async(std::launch::async, [handle, command]() -> std::optional<qint64> {
        QElapsedTimer timer;
        timer.start();
        if (!LocalWindowRegistry().setWindowText(handle, command))
            return std::nullopt;
        return timer.elapsed();
    });
    while (poke.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return poke.get();
}

class MailWait : public ImapOffice
{
protected:
    void SetUp() override
    {
        ImapOffice::SetUp();
        relay = std::make_unique<TcpRelay>(qEnvironmentVariable("RINGWELL_TEST_IMAPS_PORT").toUShort());
        ASSERT_NE(relay->port(), 0);
        ASSERT_TRUE(SaveProfileValue(bob.first, QStringLiteral("ImapPort"), QString::number(relay->port())));
    }
    void TearDown() override
    {
        ImapOffice::TearDown();
        relay.reset();
    }

    void getMessages()
    {
        QTest::mouseClick(window->toolbarMain->widgetForAction(window->ToolbarButton(QStringLiteral("GetNew"))),
                          Qt::LeftButton);
    }
    // Get Messages until the list shows that many.
    void getMessagesUntilListed(int count)
    {
        const QDeadlineTimer deadline(30000);
        while (window->lvMsgs->topLevelItemCount() < count && !deadline.hasExpired()) {
            getMessages();
            QTest::qWait(20);
        }
        ASSERT_EQ(window->lvMsgs->topLevelItemCount(), count);
    }
    // Whether the slip shows a message.
    bool slipShown() const
    {
        for (int i = 1; i <= 7; ++i) {
            if (!window->SlipText(i).isEmpty())
                return true;
        }
        return false;
    }
    QPushButton *cancelButton() const
    {
        auto *button = window->findChild<QPushButton *>(QStringLiteral("mailWaitCancel"));
        return button && button->isVisible() ? button : nullptr;
    }

    std::unique_ptr<TcpRelay> relay;
};

TEST_F(MailWait, AHangingServerLeavesTheWindowAnsweringAndCancelOrEscapeEndsTheWaitWithAMailError)
{
    ASSERT_NO_FATAL_FAILURE(startBobsProgram());
    ASSERT_NO_FATAL_FAILURE(annSends(QStringLiteral("PHONE: Ann Lee\t555-1234"), QStringLiteral("Call back")));
    ASSERT_NO_FATAL_FAILURE(getMessagesUntilListed(1));
    const QString id = Messages::shared().Item(1)->ID();
    // Opened once while the server answers: its note text is the program's from then on, and
    // opening it again needs no mail call.
    ASSERT_TRUE(PokeFromAnotherCopy(window->PokeHandle(), QStringLiteral("1") + id).has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return slipShown(); }, 10000));
    window->ClearMessage();
    ASSERT_FALSE(slipShown());

    struct Row {
        const char *ends;
        std::function<void()> cancel;
    };
    const Row rows[] = {
        {"Cancel", [this] { QTest::mouseClick(cancelButton(), Qt::LeftButton); }},
        {"Escape", [this] { QTest::keyClick(window.get(), Qt::Key_Escape); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.ends);
        relay->hang(true);
        PaintClock clock(window.get());
        std::optional<qint64> fastestPaint;
        std::optional<qint64> fastestPoke;
        bool shownLate = false;
        bool openedMeanwhile = false;
        bool cancelled = false;
        // What happens while Get Messages waits: paints asked for and pokes from another copy,
        // a few times so that one slow turn of a loaded machine does not decide it; then the
        // wait shows, and is ended.
        QTimer during;
        int turn = 0;
        QObject::connect(&during, &QTimer::timeout, [&] {
            ++turn;
            if (const auto took = clock.painted())
                fastestPaint = std::min(fastestPaint.value_or(*took), *took);
            if (turn <= 5) {
                clock.ask();
                if (const auto took = PokeFromAnotherCopy(window->PokeHandle(), QStringLiteral("1") + id))
                    fastestPoke = std::min(fastestPoke.value_or(*took), *took);
                openedMeanwhile = openedMeanwhile || slipShown();
                if (turn == 1)
                    shownLate = cancelButton() == nullptr;  // not before a second has gone
            } else if (cancelButton() && !cancelled) {
                cancelled = true;
                row.cancel();
            }
        });
        during.start(150);
        QElapsedTimer waited;
        waited.start();
        getMessages();
        during.stop();

        EXPECT_TRUE(cancelled) << "the wait showed a way to cancel it";
        EXPECT_LT(waited.elapsed(), 20000) << "ended by the user, not by the profile's Timeout of 30 s";
        EXPECT_TRUE(shownLate);
        ASSERT_TRUE(fastestPaint.has_value()) << "the window painted while it waited";
        EXPECT_LT(*fastestPaint, 100);
        ASSERT_TRUE(fastestPoke.has_value()) << "the window answered the other copy";
        EXPECT_LT(*fastestPoke, 100);
        EXPECT_FALSE(openedMeanwhile) << "no second mail operation inside the first";
        EXPECT_TRUE(window->StatusBar1->toolTip().contains(QStringLiteral("cancelled")))
            << qPrintable(window->StatusBar1->toolTip());
        EXPECT_EQ(cancelButton(), nullptr);
        EXPECT_EQ(window->lvMsgs->topLevelItemCount(), 1) << "the list keeps what it showed";

        // What the command went on to ask of the mail system failed at once, in the same words.
        for (const AskedBox &box : boxes.boxes().asked)
            EXPECT_TRUE(box.text.contains(QStringLiteral("cancelled"))) << qPrintable(box.text);
        boxes.boxes().asked.clear();

        // The poked command ran once the wait was over: it opened the message.
        QTest::qWait(50);
        EXPECT_TRUE(slipShown());
        window->ClearMessage();
        relay->hang(false);
    }

    // The server answers again: the window works as before, on the same session.
    ASSERT_NO_FATAL_FAILURE(annSends(QStringLiteral("PHONE: Ann Lee\t555-9876"), QStringLiteral("Again")));
    ASSERT_NO_FATAL_FAILURE(getMessagesUntilListed(2));
    EXPECT_FALSE(window->StatusBar1->toolTip().contains(QStringLiteral("cancelled")));
    const QString again = Messages::shared().Item(1)->ID() == id ? Messages::shared().Item(2)->ID()
                                                                 : Messages::shared().Item(1)->ID();
    EXPECT_EQ(GetNoteText(again), QStringLiteral("Again"));
    for (const AskedBox &box : boxes.boxes().asked)
        ADD_FAILURE() << "a box on the way: " << qPrintable(box.title) << ": " << qPrintable(box.text);
}

} // namespace
