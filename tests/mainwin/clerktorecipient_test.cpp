// A phone message from one person of the office to another, each with the real main window of
// a copy of the program of their own, on one post office: the clerk composes and sends it (a
// process of its own), the recipient finds it, opens it, ticks a follow-up box, opens it
// again, and deletes it. Once with the mouse, once by the keyboard alone.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "colleaguecopy.h"
#include "mainwin/statuspanels.h"
#include "phonemsg/notetext.h"
#include "qtprint.h"
#include "roundtripslip.h"
#include "slipfixture.h"

namespace {

using namespace RoundTripSlip;

// Bob's copy is this process's, the clerk Ann's a helper process.
class RoundTrip : public SlipFixture
{
protected:
    // The clerk's copy composes and sends the slip; gives the date and time it was given.
    std::pair<QString, QString> clerkSends(bool keysOnly)
    {
        const QString output = ColleagueCopy::Run(postOffice, ClerkMailbox, Clerk,
                                                  keysOnly ? ColleagueCopy::ComposeByKeys : ColleagueCopy::ComposeByMouse);
        const std::pair<QString, QString> stamp{ColleagueCopy::Printed(output, QStringLiteral("DATE=")),
                                                ColleagueCopy::Printed(output, QStringLiteral("TIME="))};
        EXPECT_FALSE(stamp.first.isEmpty()) << output.toStdString();
        return stamp;
    }

    // Everything the slip shows, for comparing one opening with another.
    QStringList slip() const
    {
        QStringList shown;
        for (int i = 1; i <= 7; ++i)
            shown << window->SlipText(i);
        shown << TickedBoxes(*window) << window->laBy->text() << window->lblReceiptStatus->text();
        return shown;
    }

    void expectTheSentSlip(const std::pair<QString, QString> &stamp, const QString &ticked)
    {
        EXPECT_EQ(slip(), QStringList({stamp.first, stamp.second, Recipient, Caller, Company, Phone, Note, ticked, Clerk, QString()}));
        EXPECT_FALSE(window->MessageID.isEmpty());
        for (int i = 6; i <= 9; ++i)
            EXPECT_TRUE(window->chMsg[i]->isEnabled()) << i;
        EXPECT_TRUE(window->cbForward->isEnabled());
        EXPECT_FALSE(window->chkReturnReceipt->isChecked());
    }

    QWidget *focused() const { return QApplication::focusWidget(); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(focused() ? focused() : window.get(), key, modifiers);
    }
    QString pendingPanel() const { return window->StatusBar1->PanelText(QStringLiteral("Pending")); }
};

TEST_F(RoundTrip, ComposeSendFindOpenFollowUpAndDelete)
{
    logInto();
    const auto stamp = clerkSends(false);
    ListView &list = *window->lvMsgs;

    ClickButton(*window, QStringLiteral("GetNew"));
    ASSERT_EQ(list.topLevelItemCount(), 1);
    QTreeWidgetItem *item = list.topLevelItem(0);
    EXPECT_EQ(item->text(0), Caller);
    EXPECT_EQ(item->text(1), Phone);
    EXPECT_EQ(list.Icon(item), 2) << "unread and urgent";
    EXPECT_EQ(pendingPanel(), QStringLiteral("1 Pending Messages, 1 Unread"));

    ClickItem(*window, item);
    expectTheSentSlip(stamp, QStringLiteral("025"));
    EXPECT_EQ(list.Icon(list.topLevelItem(0)), 4);
    EXPECT_EQ(pendingPanel(), QStringLiteral("1 Pending Messages, 0 Unread"));
    EXPECT_EQ(logged(), QStringList({"1|Dana Ruiz|Bob Roe"})) << "the first opening is logged";

    // A follow-up box saves the message at once.
    ClickBox(*window, 7);
    const PhoneMessage saved = ParseNoteText(stored()).message;
    EXPECT_TRUE(stored().contains(QStringLiteral("\t\t[0257]\r\n")));
    EXPECT_EQ(saved.note, Note);
    EXPECT_EQ(saved.caller, Caller);
    EXPECT_EQ(window->SlipText(4), Caller) << "the slip still shows the message";

    // A fresh fetch and opening shows it ticked; the note keeps its two lines however often
    // the message is opened and saved.
    for (int box : {8, 8, 6, 6}) {
        SCOPED_TRACE(box);
        ClickButton(*window, QStringLiteral("GetNew"));
        ASSERT_EQ(list.topLevelItemCount(), 1);
        ClickItem(*window, list.topLevelItem(0));
        EXPECT_TRUE(window->chMsg[7]->isChecked());
        EXPECT_EQ(window->SlipText(7), Note);
        ClickBox(*window, box);
        EXPECT_EQ(ParseNoteText(stored()).message.note, Note);
    }
    ClickButton(*window, QStringLiteral("GetNew"));
    ClickItem(*window, list.topLevelItem(0));
    expectTheSentSlip(stamp, QStringLiteral("0257"));
    EXPECT_EQ(logged(), QStringList({"1|Dana Ruiz|Bob Roe"})) << "a read message is not logged again";

    // Deleting asks first: No keeps it, Yes removes it from the list and the mail store.
    scope.boxes().answers = {MsgBoxAnswer::No};
    ClickButton(*window, QStringLiteral("Delete"));
    ASSERT_EQ(scope.boxes().asked.size(), 1u);
    EXPECT_EQ(scope.boxes().asked[0], (AskedBox{QStringLiteral("Are You Sure You Want to Delete the Selected Message?"), 35,
                                                QStringLiteral("MAPI Ringwell")}));
    EXPECT_EQ(list.topLevelItemCount(), 1);
    EXPECT_EQ(window->SlipText(4), Caller);
    EXPECT_EQ(bobElsewhere().messages.MsgCount(), 1);

    scope.boxes().answers = {MsgBoxAnswer::Yes};
    ClickButton(*window, QStringLiteral("Delete"));
    EXPECT_EQ(scope.boxes().asked.size(), 2u);
    EXPECT_EQ(list.topLevelItemCount(), 0);
    EXPECT_EQ(window->SlipText(4), QString());
    EXPECT_TRUE(window->MessageID.isEmpty());
    EXPECT_EQ(bobElsewhere().messages.MsgCount(), 0);
    EXPECT_EQ(pendingPanel(), QStringLiteral("0 Pending Messages, 0 Unread"));
}

TEST_F(RoundTrip, ByTheKeyboardAlone)
{
    const auto stamp = clerkSends(true);
    ListView &list = *window->lvMsgs;

    press(Qt::Key_G, Qt::ControlModifier);
    ASSERT_EQ(list.topLevelItemCount(), 1);
    press(Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(focused(), &list);
    press(Qt::Key_Return);
    expectTheSentSlip(stamp, QStringLiteral("025"));
    EXPECT_EQ(list.Icon(list.topLevelItem(0)), 4);

    // From the note box the Tab key reaches the follow-up box; Space ticks it and saves.
    press(Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(focused(), window->tbMsg[7]);
    for (int tabs = 0; focused() != window->chMsg[7] && tabs < 20; ++tabs)
        press(Qt::Key_Tab);
    ASSERT_EQ(focused(), window->chMsg[7]);
    press(Qt::Key_Space);
    EXPECT_TRUE(window->chMsg[7]->isChecked());
    EXPECT_TRUE(stored().contains(QStringLiteral("\t\t[0257]\r\n")));

    press(Qt::Key_G, Qt::ControlModifier);
    press(Qt::Key_P, Qt::AltModifier);
    press(Qt::Key_Home);
    press(Qt::Key_Return);
    expectTheSentSlip(stamp, QStringLiteral("0257"));

    // Edit > Delete Message, answered Yes.
    scope.boxes().answers = {MsgBoxAnswer::Yes};
    press(Qt::Key_E, Qt::AltModifier);
    QWidget *menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_M);
    EXPECT_EQ(scope.boxes().asked.size(), 1u);
    EXPECT_EQ(list.topLevelItemCount(), 0);
    EXPECT_EQ(bobElsewhere().messages.MsgCount(), 0);
}

} // namespace
