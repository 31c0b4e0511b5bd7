// The clerk's copy of the program in the round-trip tests: a process of its own, with its own
// settings, that signs on to the post office named by RINGWELL_CLERK_OFFICE, composes the
// round-trip slip on the real main window and sends it, by mouse and typing, or by the keyboard
// alone when RINGWELL_CLERK_KEYS is set. It prints the date and time the slip was given.
// Not a test of its own: the round-trip tests run it.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cstdio>

#include "mail/mapi/profiles.h"
#include "mail/modmail.h"
#include "mainwin/frmmain.h"
#include "qtprint.h"
#include "roundtripslip.h"
#include "scriptedmessagebox.h"

namespace {

using namespace RoundTripSlip;

// Keys go where the user's keys go: to the control with the focus.
void Press(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : window, key, modifiers);
}

void Type(QWidget *window, const QString &text)
{
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClicks(focused ? focused : window, text);
}

QString Ticked(const frmMain &window)
{
    QString digits;
    for (int i = 0; i < 10; ++i) {
        if (window.chMsg[i]->isChecked())
            digits += QChar(u'0' + i);
    }
    return digits;
}

TEST(Clerk, ComposesAndSendsTheSlip)
{
    const QString office = qEnvironmentVariable(OfficeVariable);
    ASSERT_FALSE(office.isEmpty()) << "run by the round-trip tests only";
    const bool keysOnly = qEnvironmentVariableIsSet(KeysVariable);
    ScriptedBoxesScope scope;
    for (const auto &[key, value] : {std::pair{"Kind", QStringLiteral("postoffice")}, {"PostOffice", office},
                                     {"Mailbox", ClerkMailbox}, {"DisplayName", Clerk}})
        ASSERT_TRUE(SaveProfileValue(ClerkMailbox, QLatin1String(key), value));
    ASSERT_TRUE(SaveProfileValue(QStringLiteral("General"), QStringLiteral("Default"), ClerkMailbox));
    ASSERT_TRUE(LogonMail());

    frmMain window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto box = [&](int index) { return window.tbMsg[index]; };

    if (keysOnly) {
        // The pick list names the people of the office.
        window.lstRecipients->addItems({QStringLiteral("Anne Lee"), Recipient, QStringLiteral("Bobby Tables")});
        Press(&window, Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(QApplication::focusWidget(), box(3)) << "composing starts in the To box";
        Type(&window, QStringLiteral("bob"));
        ASSERT_EQ(static_cast<QLineEdit *>(box(3))->text(), Recipient) << "completed from the pick list";
        Press(&window, Qt::Key_Return);
        Type(&window, Caller);
        Press(&window, Qt::Key_Return);
        Type(&window, Company);
        Press(&window, Qt::Key_Return);
        Type(&window, Phone);
        Press(&window, Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), box(7));
        Type(&window, NoteLine1);
        Press(&window, Qt::Key_Return);
        Type(&window, NoteLine2);
        Press(&window, Qt::Key_Tab);
        // The access key clicks the box as a mouse would, with the button's short press.
        Press(&window, Qt::Key_U, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.chMsg[5]->isChecked(); }));
    } else {
        QTest::mouseClick(window.toolbarMain->widgetForAction(window.ToolbarButton(QStringLiteral("Compose"))), Qt::LeftButton);
        const std::pair<int, QString> fields[] = {{3, Recipient}, {4, Caller}, {5, Company}, {6, Phone}};
        for (const auto &[index, text] : fields) {
            QTest::mouseClick(box(index), Qt::LeftButton);
            QTest::keyClicks(box(index), text);
        }
        QTest::mouseClick(box(7), Qt::LeftButton);
        QTest::keyClicks(box(7), NoteLine1);
        QTest::keyClick(box(7), Qt::Key_Return);
        QTest::keyClicks(box(7), NoteLine2);
        QCheckBox *urgent = window.chMsg[5];
        QTest::mouseClick(urgent, Qt::LeftButton, {}, QPoint(8, urgent->height() / 2));
    }
    EXPECT_EQ(Ticked(window), QStringLiteral("025")) << "the default actions, and Urgent";
    EXPECT_FALSE(window.SlipText(1).isEmpty());
    EXPECT_FALSE(window.SlipText(2).isEmpty());
    EXPECT_EQ(window.SlipText(7), Note);
    std::printf("DATE=%s\nTIME=%s\n", qPrintable(window.SlipText(1)), qPrintable(window.SlipText(2)));

    if (keysOnly)
        Press(&window, Qt::Key_S, Qt::ControlModifier);
    else
        QTest::mouseClick(window.toolbarMain->widgetForAction(window.ToolbarButton(QStringLiteral("Send"))), Qt::LeftButton);
    EXPECT_TRUE(scope.boxes().asked.empty()) << scope.boxes().asked.front().text.toStdString();
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(window.SlipText(i), QString()) << "the slip is empty after sending: box " << i;
    EXPECT_EQ(Ticked(window), QString());
    window.close();
    SignOffMail();
}

} // namespace
