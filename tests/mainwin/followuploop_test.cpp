// The follow-ups loop from end to end, through the real main windows of three users of one
// post office: Bob sends, Ann opens, tries and calls back, or forwards to Cy, who calls back;
// Bob's log tabs follow each step. The program's one mail session changes hands between them,
// as their three copies would each hold their own.
#include <QAccessible>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "data/jet/datacontrol.h"
#include "data/moddata.h"
#include "data/moddatalog.h"
#include "mainwin/frmmain.h"
#include "mainwin/frmnotify.h"
#include "mainwin/listview.h"
#include "mainwin/notifications.h"
#include "officefixture.h"
#include "platform/clock.h"
#include "platform/systemformats.h"
#include "scriptedmessagebox.h"
#include "settings/settings.h"
#include "windowuser.h"

namespace {

class FollowUpLoop : public OfficeFixture
{
protected:
    void SetUp() override
    {
        OfficeFixture::SetUp();
        signOn(QStringLiteral("cy"), QStringLiteral("Cy Dunn"));
        for (const char *user : {"bob", "ann", "cy"}) {
            logs[user] = folder.filePath(QLatin1String(user) + QStringLiteral(".mdb"));
            ASSERT_TRUE(CreateLogDatabase(logs[user]));
        }
        Settings::shared().SetMessageLogEnabled(true);
        Settings::shared().SetReturnReceipt(true);
        SetClock([this] { return now; });
        for (const char *user : {"bob", "ann", "cy"}) {
            switchTo(QLatin1String(user));
            windows[user] = std::make_unique<frmMain>();
            windows[user]->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(windows[user].get()));
        }
    }
    void TearDown() override
    {
        windows.clear();
        SetClock({});
        CloseLogDatabase();
        SignOffMail();
        OfficeFixture::TearDown();
    }

    // The program's session and log now belong to that user.
    void switchTo(const QString &mailbox)
    {
        SignOffMail();
        CloseLogDatabase();
        EXPECT_TRUE(SaveProfileValue(QStringLiteral("General"), QStringLiteral("Default"), mailbox));
        Settings::shared().SetMessageLog(logs[mailbox]);
        EXPECT_TRUE(LogonMail());
    }
    // The same, and that user's window fetches its mail.
    frmMain &becomeUser(const QString &mailbox)
    {
        switchTo(mailbox);
        frmMain &window = *windows.at(mailbox);
        selectTab(window, TabKey::Pending);
        ClickButton(window, QStringLiteral("GetNew"));
        return window;
    }

    static void selectTab(frmMain &window, const QString &key)
    {
        QTabBar *bar = window.tabMessages->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
            if (bar->tabData(i).toString() == key) {
                bar->setCurrentIndex(i);
                QTest::qWait(0);
            }
        }
    }
    // The rows of a log tab, as the list shows them and as a screen reader reads them.
    static QStringList rows(frmMain &window, const QString &tab)
    {
        selectTab(window, tab);
        QStringList list;
        for (int row = 0; row < window.dataLog->rowCount(); ++row) {
            const QModelIndex index = window.dataLog->index(row);
            EXPECT_EQ(index.data(Qt::AccessibleTextRole), index.data(Qt::DisplayRole));
            list << index.data().toString();
        }
        selectTab(window, TabKey::Pending);
        return list;
    }
    // The state each row of Bob's Message Log shows after its own text, oldest record first.
    QStringList bobsStates()
    {
        frmMain &bob = becomeUser(QStringLiteral("bob"));
        QStringList states;
        for (const QString &row : rows(bob, TabKey::MessageLog))
            states.prepend(row.section(QStringLiteral("     "), 4));
        return states;
    }

    // Bob's open calls, oldest first: the caller and the state of each.
    QStringList openCalls()
    {
        frmMain &bob = becomeUser(QStringLiteral("bob"));
        QStringList calls;
        for (const QString &row : rows(bob, TabKey::OpenCalls))
            calls << row.section(QStringLiteral("     "), 2, 2) + QLatin1Char('|') + row.section(QStringLiteral("     "), 4);
        return calls;
    }

    void bobSends(const QString &caller)
    {
        frmMain &bob = becomeUser(QStringLiteral("bob"));
        ClickButton(bob, QStringLiteral("Compose"));
        type(bob, 3, QStringLiteral("Ann Lee"));
        type(bob, 4, caller);
        type(bob, 6, QStringLiteral("555-0142"));
        ClickButton(bob, QStringLiteral("Send"));
    }
    static void type(frmMain &window, int box, const QString &text)
    {
        window.tbMsg[box]->setFocus();
        QTest::keyClicks(window.tbMsg[box], text);
    }
    // That user opens the pending message from that caller.
    frmMain &opens(const QString &user, const QString &caller)
    {
        frmMain &window = becomeUser(user);
        for (int i = 0; i < window.lvMsgs->topLevelItemCount(); ++i)
            if (window.lvMsgs->topLevelItem(i)->text(0) == caller)
                ClickItem(window, window.lvMsgs->topLevelItem(i));
        EXPECT_EQ(window.SlipText(4), caller);
        return window;
    }

    static QString at(const QDateTime &time) { return ShortDateText(time.date()) + QLatin1Char(' ') + ShortTimeText(time.time()); }

    QDateTime now = QDateTime(QDate(2026, 12, 31), QTime(9, 0));
    QTemporaryDir folder;
    std::map<QString, QString> logs;
    std::map<QString, std::unique_ptr<frmMain>> windows;
    ScriptedBoxesScope scope;
};

TEST_F(FollowUpLoop, TheSenderSeesEachStepAndAForwardClosedByItsNewOwner)
{
    bobSends(QStringLiteral("Dana Ruiz"));
    EXPECT_EQ(bobsStates(), QStringList{QString()}) << "no news yet";
    now = now.addSecs(20 * 60);
    EXPECT_EQ(openCalls(), QStringList{QStringLiteral("Dana Ruiz|Open, open 20 min")});

    opens(QStringLiteral("ann"), QStringLiteral("Dana Ruiz"));
    EXPECT_EQ(bobsStates(), QStringList{QStringLiteral("Received")});
    EXPECT_EQ(openCalls(), QStringList{QStringLiteral("Dana Ruiz|Received, open 20 min")});

    now = now.addSecs(10 * 60);
    const QDateTime leftAt = now;
    ClickBox(opens(QStringLiteral("ann"), QStringLiteral("Dana Ruiz")), Action::LeftMessage);
    now = now.addSecs(30 * 60);
    EXPECT_EQ(bobsStates(), QStringList{QStringLiteral("Left message %1").arg(at(leftAt))});
    EXPECT_EQ(openCalls(), QStringList{QStringLiteral("Dana Ruiz|Left message %1, open 1 h 0 min").arg(at(leftAt))});

    now = now.addSecs(5 * 60);
    const QDateTime calledAt = now;
    frmMain &ann = opens(QStringLiteral("ann"), QStringLiteral("Dana Ruiz"));
    ClickBox(ann, Action::FollowUpReturnedCall);
    // Opening it again tells nothing twice.
    opens(QStringLiteral("ann"), QStringLiteral("Dana Ruiz"));
    EXPECT_EQ(bobsStates(), QStringList{QStringLiteral("Called back %1").arg(at(calledAt))});
    EXPECT_TRUE(openCalls().isEmpty());

    // A second call, which Ann forwards to Cy.
    bobSends(QStringLiteral("Sam Oduya"));
    EXPECT_EQ(openCalls(), QStringList{QStringLiteral("Sam Oduya|Open, open 0 min")});
    frmMain &forwarder = opens(QStringLiteral("ann"), QStringLiteral("Sam Oduya"));
    scope.boxes().inputs = {QStringLiteral("Cy Dunn")};
    QTest::mouseClick(forwarder.cbForward, Qt::LeftButton);
    EXPECT_EQ(bobsStates().value(1), QStringLiteral("Forwarded to Cy Dunn"));
    EXPECT_EQ(openCalls(), QStringList{QStringLiteral("Sam Oduya|Forwarded to Cy Dunn, open 0 min")})
        << "open until the call is returned";

    now = now.addSecs(15 * 60);
    const QDateTime cyCalledAt = now;
    ClickBox(opens(QStringLiteral("cy"), QStringLiteral("Sam Oduya")), Action::FollowUpReturnedCall);
    // Ann's copy passes Cy's follow-up on when it next checks its mail.
    becomeUser(QStringLiteral("ann"));
    EXPECT_EQ(bobsStates(), (QStringList{QStringLiteral("Called back %1").arg(at(calledAt)), QStringLiteral("Called back %1").arg(at(cyCalledAt))}));
    EXPECT_TRUE(openCalls().isEmpty());
    for (const AskedBox &box : scope.boxes().asked)
        EXPECT_EQ(box.title, QStringLiteral("Forward Message")) << "only the forward's question: " << box.text.toStdString();
}

}  // namespace

namespace {

TEST_F(FollowUpLoop, WithEscalationOnAnUnansweredCallBecomesOverdueAndAlertsOnce)
{
    // Off by default: a call is open however long it waits.
    bobSends(QStringLiteral("Dana Ruiz"));
    now = now.addSecs(3 * 3600);
    EXPECT_EQ(openCalls(), QStringList{QStringLiteral("Dana Ruiz|Open, open 3 h 0 min")});
    EXPECT_TRUE(scope.boxes().asked.empty());

    Settings::shared().SetEscalate(true);
    Settings::shared().SetEscalateMinutes(30);
    bobSends(QStringLiteral("Sam Oduya"));
    now = now.addSecs(29 * 60);
    EXPECT_EQ(openCalls(), (QStringList{QStringLiteral("Dana Ruiz|Overdue: Open, open 3 h 29 min"), QStringLiteral("Sam Oduya|Open, open 29 min")}));
    const AskedBox first{QStringLiteral("These calls you sent have not been returned in 30 minutes:\r\n\r\nDana Ruiz for Ann Lee"),
                         MsgBoxStyle::Exclamation, QStringLiteral("Calls Not Returned")};
    EXPECT_EQ(scope.boxes().asked, std::vector<AskedBox>{first}) << "once, however often Bob looks";

    // The overdue call has its own icon and colour, and says so in words to a screen reader.
    frmMain &bob = *windows["bob"];
    selectTab(bob, TabKey::OpenCalls);
    ASSERT_EQ(bob.dataLog->rowCount(), 2);
    const QModelIndex overdue = bob.dataLog->index(0), open = bob.dataLog->index(1);
    EXPECT_EQ(overdue.data(Qt::ForegroundRole).value<QColor>(), OverdueColour);
    EXPECT_FALSE(overdue.data(Qt::DecorationRole).value<QPixmap>().toImage().pixelColor(8, 8).alpha() == 0);
    EXPECT_TRUE(overdue.data(Qt::AccessibleTextRole).toString().contains(QStringLiteral("Overdue")));
    EXPECT_TRUE(overdue.data(Qt::AccessibleDescriptionRole).toString().startsWith(QStringLiteral("Overdue")));
    EXPECT_FALSE(open.data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(open.data(Qt::DecorationRole).value<QPixmap>().toImage().pixelColor(8, 8).alpha(), 0) << "room kept, nothing shown";
    // In the Message Log the same calls have no news.
    EXPECT_EQ(rows(bob, TabKey::MessageLog).value(0).section(QStringLiteral("     "), 4), QString());

    scope.boxes().asked.clear();
    now = now.addSecs(2 * 60);
    openCalls();
    EXPECT_EQ(scope.boxes().asked.size(), 1u);
    EXPECT_TRUE(scope.boxes().asked.at(0).text.endsWith(QStringLiteral("\r\n\r\nSam Oduya for Ann Lee")));

    // Ann has not read them: her copy alerts again once they have waited the same minutes.
    frmMain &ann = becomeUser(QStringLiteral("ann"));
    delete ann.Alerts().Popup();
    now = now.addSecs(29 * 60);
    becomeUser(QStringLiteral("ann"));
    EXPECT_EQ(ann.Alerts().Popup(), nullptr);
    now = now.addSecs(2 * 60);
    becomeUser(QStringLiteral("ann"));
    ASSERT_NE(ann.Alerts().Popup(), nullptr);
    EXPECT_EQ(ann.Alerts().Popup()->Label1->text(), QStringLiteral("You have 2 new phone message(s)"));
}

TEST_F(FollowUpLoop, OverdueCallsBeyondTheFirstPageOfTheListAlertToo)
{
    // More overdue calls than the list reads at first: the box counts every one of them.
    Settings::shared().SetEscalate(true);
    Settings::shared().SetEscalateMinutes(30);
    bobSends(QStringLiteral("Dana Ruiz"));
    constexpr int Logged = 150;
    for (int i = 0; i < Logged; ++i) {
        LogSlip slip;
        const QDateTime sent = now.addSecs(60 * (i + 1));
        slip.date = ShortDateText(sent.date());
        slip.time = ShortTimeText(sent.time());
        slip.to = QStringLiteral("Ann Lee");
        slip.caller = QStringLiteral("Caller %1").arg(i);
        QString errorText;
        ASSERT_GT(LogMessage(slip, errorText), 0);
        ASSERT_TRUE(errorText.isEmpty()) << errorText.toStdString();
    }
    now = now.addSecs(6 * 3600);
    openCalls();
    ASSERT_EQ(scope.boxes().asked.size(), 1u);
    EXPECT_TRUE(scope.boxes().asked.at(0).text.contains(QStringLiteral("\r\n\r\nDana Ruiz for Ann Lee\r\nCaller 0 for Ann Lee\r\n")));
    EXPECT_TRUE(scope.boxes().asked.at(0).text.endsWith(QStringLiteral("\r\nand %1 more").arg(Logged + 1 - 10)));
    scope.boxes().asked.clear();
    openCalls();
    EXPECT_TRUE(scope.boxes().asked.empty()) << "each call alerts once";
}

}  // namespace
