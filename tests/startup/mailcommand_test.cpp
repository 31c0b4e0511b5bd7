// A command carried out in the running copy's main window, whether handed over by a later copy
// or given on the command line, on a real post office: Bob's window lists Ann's message about
// Dana Ruiz; her message about Pat Quinn has come since its last fetch.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "officewindow.h"
#include "platform/systemformats.h"
#include "qtprint.h"
#include "scriptedmessagebox.h"
#include "scriptedsound.h"

namespace {

const QString Listed = QStringLiteral("PHONE: Dana Ruiz\t555-0142");
const QString Arrived = QStringLiteral("PHONE: Pat Quinn\t555-0199");

const AskedBox NotInList{QStringLiteral("Unable to Open Message in Pending Messages List"), MsgBoxStyle::Exclamation,
                         QStringLiteral("DoMailCommand Error")};

class MailCommand : public OfficeWindowFixture
{
protected:
    void SetUp() override
    {
        OfficeWindowFixture::SetUp();
        send(Listed, QStringLiteral("NAME:\t\tDana Ruiz\r\nMESSAGE:\tCall back\r\n"));
        window->FetchPhoneMessages(true, true);
        listed = idOf(Listed);
        send(Arrived, QStringLiteral("NAME:\t\tPat Quinn\r\nMESSAGE:\tCall back\r\n"));
        arrived = storedId(Arrived);
        ASSERT_FALSE(listed.isEmpty() || arrived.isEmpty());
    }

    // The identifier of the message with that subject in Bob's mail store.
    QString storedId(const QString &subject)
    {
        MapiMessages &set = bobElsewhere().messages;
        for (int i = 0; i < set.MsgCount(); ++i) {
            set.SetMsgIndex(i);
            if (set.MsgSubject() == subject)
                return set.MsgID();
        }
        return {};
    }
    bool composing() const
    {
        return window->SlipText(1) == ShortDateText(QDate::currentDate()) && window->MessageID.isEmpty()
            && window->SlipText(4).isEmpty();
    }

    QString listed, arrived;
    ScriptedSoundScope sound;
};

TEST_F(MailCommand, EachOperationDoesItsPartFromThePendingList)
{
    struct Row {
        const char *what;
        std::function<QString(const QString &listed, const QString &arrived)> command;
        const char *caller;  // on the slip afterwards; null: a new slip being composed
        int listedAfter;     // 2 once the command fetched the inbox again
        bool box;
    };
    const Row rows[] = {
        {"compose", [](const QString &, const QString &) { return QStringLiteral("0"); }, nullptr, 1, false},
        {"a letter counts as 0", [](const QString &, const QString &) { return QStringLiteral("X12"); }, nullptr, 1, false},
        {"open a listed message, without a fetch", [](const QString &listed, const QString &) { return QLatin1Char('1') + listed; },
         "Dana Ruiz", 1, false},
        {"a message the list lacks: one quiet fetch brings it", [](const QString &, const QString &arrived) { return QLatin1Char('1') + arrived; },
         "Pat Quinn", 2, false},
        {"still missing after the fetch", [](const QString &, const QString &) { return QStringLiteral("1gone"); }, "", 2, true},
        {"no identifier at all", [](const QString &, const QString &) { return QStringLiteral("1"); }, "", 2, true},
        {"identifiers are matched exactly", [](const QString &listed, const QString &) { return QLatin1Char('1') + listed.toUpper(); }, "", 2, true},
        {"a delivery only brings the pending list forward", [](const QString &listed, const QString &) { return QLatin1Char('7') + listed; }, "", 1,
         false},
        {"any other digit too", [](const QString &listed, const QString &) { return QLatin1Char('9') + listed; }, "", 1, false},
    };
    ASSERT_NE(listed.toUpper(), listed);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // A window that lists the message about Dana Ruiz, and not the one that came since.
        window = std::make_unique<frmMain>();
        window->show();
        if (!storedId(Arrived).isEmpty())
            deleteElsewhere(Arrived);
        window->FetchPhoneMessages(true, true);
        send(Arrived, QStringLiteral("NAME:\t\tPat Quinn\r\nMESSAGE:\tCall back\r\n"));
        arrived = storedId(Arrived);
        window->SelectTab(TabKey::MessageLog);
        window->SetSlipText(4, QStringLiteral("left on the slip"));
        scope.boxes().asked.clear();

        window->DoMailCommand(row.command(listed, arrived));
        EXPECT_EQ(window->SelectedTabKey(), TabKey::Pending);
        if (row.caller) {
            EXPECT_EQ(window->SlipText(4), QLatin1String(row.caller)) << "selecting the pending list clears the slip";
        } else {
            EXPECT_TRUE(composing());
        }
        EXPECT_EQ(window->lvMsgs->topLevelItemCount(), row.listedAfter);
        EXPECT_EQ(scope.boxes().asked, row.box ? std::vector<AskedBox>{NotInList} : std::vector<AskedBox>{});
        EXPECT_EQ(sound.sound().beeps, 0) << "the fetch of a command is a quiet one";
    }
}

TEST_F(MailCommand, OpeningBringsTheWindowForwardInItsNormalState)
{
    window->FetchPhoneMessages(true, true);
    window->showMaximized();
    window->showMinimized();
    window->DoMailCommand(QLatin1Char('1') + arrived);
    EXPECT_FALSE(window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(window->GetSelectedMsgKey(), arrived);
    EXPECT_EQ(window->lvMsgs->selectedItems().size(), 1);
    EXPECT_EQ(window->SlipText(4), QStringLiteral("Pat Quinn"));
}

// A command that comes in while another runs (inside its message box) neither runs inside it
// nor gets lost: each waits its turn, in the order they came.
TEST_F(MailCommand, ACommandPokedWhileAnotherRunsWaitsItsTurn)
{
    QString slipWhileAsked;
    scope.boxes().whileShown = [&] {
        window->txtPoke->setText(QLatin1Char('1') + listed);
        window->txtPoke->setText(QLatin1Char('7') + listed);
        window->txtPoke->setText(QStringLiteral("0"));
        slipWhileAsked = window->SlipText(4);
    };
    window->txtPoke->setText(QStringLiteral("1gone"));
    EXPECT_EQ(scope.boxes().asked, std::vector<AskedBox>{NotInList});
    EXPECT_EQ(slipWhileAsked, QString()) << "nothing ran inside the box";
    EXPECT_EQ(window->lvMsgs->Icon(window->lvMsgs->ItemByKey(listed)), 3) << "the message was opened";
    EXPECT_TRUE(composing()) << "and then the new slip started";
    EXPECT_TRUE(window->txtPoke->text().isEmpty());
}

} // namespace
