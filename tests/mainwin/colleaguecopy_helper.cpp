// A colleague's copy of the program, in a process of its own with its own settings, on the
// real main window: it composes and sends a slip, or opens what it received, as
// colleaguecopy.h says. Not a test of its own: the tests of several people of one office run it.
#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

#include "colleaguecopy.h"
#include "mail/mapi/profiles.h"
#include "mail/modmail.h"
#include "mainwin/frmmain.h"
#include "qtprint.h"
#include "roundtripslip.h"
#include "scriptedmessagebox.h"
#include "windowuser.h"

namespace {

using namespace ColleagueCopy;

// Signs on to a post office as the person named in the environment variables, opens the real main
// window and does there the one thing asked: compose, send or open. The test at the end drives it:
// it writes the mail profile, logs on, waits for an active window and picks the routine. Results
// go to standard output as prefixed lines for the parent process, and a failed check shows in the
// exit code. The table ties box numbers to JSON keys; boxes count from 1, so entry 0 is null.
const char *const SlipFields[] = {nullptr, "date", "time", "to", "caller", "company", "phone", "note"};

QJsonObject Slip(const frmMain &window)
{
    QJsonObject slip;
    for (int i = 1; i <= 7; ++i)
        slip.insert(QLatin1String(SlipFields[i]), window.SlipText(i));
    slip.insert(QStringLiteral("ticked"), TickedBoxes(window));
    slip.insert(QStringLiteral("takenBy"), window.laBy->text());
    return slip;
}

// Keys go where the user's keys go: to the control with the focus.
void Press(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Looked up anew for each key, since the key before may have moved the focus; the window gets
    // the key when no control has it.
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : window, key, modifiers);
}

void Type(QWidget *window, const QString &text)
{
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClicks(focused ? focused : window, text);
}

// The round-trip slip by the keyboard alone, from Ctrl+N to Urgent.
void ComposeByKeyboard(frmMain &window)
{
    using namespace RoundTripSlip;
    // The pick list names the people of the office.
    window.lstRecipients->addItems({QStringLiteral("Anne Lee"), Recipient, QStringLiteral("Bobby Tables")});
    Press(&window, Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), window.tbMsg[3]) << "composing starts in the To box";
    // Two entries begin with these letters; the recipient stands before the other in the list, so
    // his name is the one filled in.
    Type(&window, QStringLiteral("bob"));
    ASSERT_EQ(static_cast<QLineEdit *>(window.tbMsg[3])->text(), Recipient) << "completed from the pick list";
    // Return leads from one box to the next, so it comes before each text: the first leaves the To
    // box, and one more after the phone number reaches the note.
    for (const QString &field : {Caller, Company, Phone}) {
        Press(&window, Qt::Key_Return);
        Type(&window, field);
    }
    Press(&window, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), window.tbMsg[7]);
    Type(&window, NoteLine1);
    Press(&window, Qt::Key_Return);
    Type(&window, NoteLine2);
    Press(&window, Qt::Key_Tab);
    // The access key clicks the box as a mouse would, with the button's short press.
    Press(&window, Qt::Key_U, Qt::AltModifier);
    // The tick comes only when the button's short press ends, so events must run until then; a
    // plain check here would be too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.chMsg[5]->isChecked(); }));
}

// The round-trip slip with the mouse and typing.
void ComposeWithTheMouse(frmMain &window)
{
    using namespace RoundTripSlip;
    ClickButton(window, QStringLiteral("Compose"));
    const std::pair<int, QString> fields[] = {{3, Recipient}, {4, Caller}, {5, Company}, {6, Phone}};
    for (const auto &[index, text] : fields) {
        QTest::mouseClick(window.tbMsg[index], Qt::LeftButton);
        QTest::keyClicks(window.tbMsg[index], text);
    }
    QTest::mouseClick(window.tbMsg[7], Qt::LeftButton);
    QTest::keyClicks(window.tbMsg[7], NoteLine1);
    QTest::keyClick(window.tbMsg[7], Qt::Key_Return);
    QTest::keyClicks(window.tbMsg[7], NoteLine2);
    ClickBox(window, 5);
}

void ComposeAndSendTheRoundTripSlip(frmMain &window, bool keysOnly)
{
    if (keysOnly)
        ComposeByKeyboard(window);
    else
        ComposeWithTheMouse(window);
    EXPECT_EQ(TickedBoxes(window), QStringLiteral("025")) << "the default actions, and Urgent";
    EXPECT_FALSE(window.SlipText(1).isEmpty());
    EXPECT_FALSE(window.SlipText(2).isEmpty());
    EXPECT_EQ(window.SlipText(7), RoundTripSlip::Note);
    // Printed before sending, because sending empties both boxes; each goes on a line of its own,
    // as Printed reads them.
    std::printf("DATE=%s\nTIME=%s\n", qPrintable(window.SlipText(1)), qPrintable(window.SlipText(2)));

    if (keysOnly)
        Press(&window, Qt::Key_S, Qt::ControlModifier);
    else
        ClickButton(window, QStringLiteral("Send"));
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(window.SlipText(i), QString()) << "the slip is empty after sending: box " << i;
    EXPECT_EQ(TickedBoxes(window), QString());
}

// Fills boxes 3 to 7 from the JSON object, after Compose has emptied the slip and given it date
// and time. A key missing from the object leaves its box empty.
void SendTheSlipGiven(frmMain &window)
{
    const QJsonObject slip = QJsonDocument::fromJson(qgetenv(SlipVariable)).object();
    ClickButton(window, QStringLiteral("Compose"));
    for (int i = 3; i <= 7; ++i)
        window.SetSlipText(i, slip.value(QLatin1String(SlipFields[i])).toString());
    ClickButton(window, QStringLiteral("Send"));
    EXPECT_EQ(window.SlipText(4), QString()) << "sent";
}

void OpenEachPendingMessage(frmMain &window)
{
    ClickButton(window, QStringLiteral("GetNew"));
    QJsonArray slips;
    // Count and item are asked of the list again on each turn, so no item pointer is kept across a
    // click that opens a message.
    for (int i = 0; i < window.lvMsgs->topLevelItemCount(); ++i) {
        ClickItem(window, window.lvMsgs->topLevelItem(i));
        slips.append(Slip(window));
    }
    // Compact JSON has no line breaks, and one inside a note is written as an escape, so the array
    // stays on the single line that Printed looks for.
    std::printf("%s%s\n", SlipsPrefix, QJsonDocument(slips).toJson(QJsonDocument::Compact).constData());
}

TEST(ColleagueCopy, DoesWhatItIsAsked)
{
    const QString office = qEnvironmentVariable(OfficeVariable);
    const QString mailbox = qEnvironmentVariable(MailboxVariable);
    const QByteArray what = qgetenv(DoVariable);
    ASSERT_FALSE(office.isEmpty() || mailbox.isEmpty() || what.isEmpty()) << "run by the tests of an office only";
    ScriptedBoxesScope scope;
    for (const auto &[key, value] : {std::pair{"Kind", QStringLiteral("postoffice")}, {"PostOffice", office},
                                     {"Mailbox", mailbox}, {"DisplayName", qEnvironmentVariable(NameVariable)}})
        ASSERT_TRUE(SaveProfileValue(mailbox, QLatin1String(key), value));
    ASSERT_TRUE(SaveProfileValue(QStringLiteral("General"), QStringLiteral("Default"), mailbox));
    ASSERT_TRUE(LogonMail());

    frmMain window;
    window.show();
    window.activateWindow();
    // Without an active window QApplication::focusWidget() is null, and the keyboard route steers
    // by it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    if (what == ComposeByMouse || what == ComposeByKeys)
        ComposeAndSendTheRoundTripSlip(window, what == ComposeByKeys);
    else if (what == Send)
        SendTheSlipGiven(window);
    else if (what == Open)
        OpenEachPendingMessage(window);
    else
        ADD_FAILURE() << "nothing to do called " << what.constData();
    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(scope.boxes().asked.empty()) << scope.boxes().asked.front().text.toStdString();
    window.close();
    SignOffMail();
}

} // namespace
