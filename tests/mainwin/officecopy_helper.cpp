// A copy of the program of one person of the office, in a process of its own with its own
// settings, on the real main window: it sends a slip or opens what it received, as
// officecopy.h says. Not a test of its own: the forwarding tests run it.
#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cstdio>

#include "mail/mapi/profiles.h"
#include "mail/modmail.h"
#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "officecopy.h"
#include "qtprint.h"
#include "scriptedmessagebox.h"

namespace {

using namespace OfficeCopy;

// Indexed by the number of the slip's box, which starts at 1, so entry 0 is unused. The names are
// the JSON keys in both directions.
const char *const SlipFields[] = {nullptr, "date", "time", "to", "caller", "company", "phone", "note"};

void Click(frmMain &window, const char *key)
{
    QTest::mouseClick(window.toolbarMain->widgetForAction(window.ToolbarButton(QLatin1String(key))), Qt::LeftButton);
}

// Reads the slip as shown. The ticked boxes become a string of their digits: boxes 0, 2 and 5 give
// "025".
QJsonObject Slip(const frmMain &window)
{
    QJsonObject slip;
    for (int i = 1; i <= 7; ++i)
        slip.insert(QLatin1String(SlipFields[i]), window.SlipText(i));
    QString ticked;
    for (int i = 0; i < 10; ++i) {
        if (window.chMsg[i]->isChecked())
            ticked += QChar(u'0' + i);
    }
    slip.insert(QStringLiteral("ticked"), ticked);
    slip.insert(QStringLiteral("takenBy"), window.laBy->text());
    return slip;
}

TEST(OfficeCopy, SendsOrOpens)
{
    const QString office = qEnvironmentVariable(OfficeVariable);
    const QString mailbox = qEnvironmentVariable(MailboxVariable);
    // Without both variables there is no mailbox to sign on to, so a run on its own fails here
    // before any profile is written.
    ASSERT_FALSE(office.isEmpty() || mailbox.isEmpty()) << "run by the forwarding tests only";
    ScriptedBoxesScope scope;
    // The profile is named after the mailbox and then made the default, all before LogonMail, so
    // that signing on needs no dialog.
    for (const auto &[key, value] : {std::pair{"Kind", QStringLiteral("postoffice")}, {"PostOffice", office},
                                     {"Mailbox", mailbox}, {"DisplayName", qEnvironmentVariable(NameVariable)}})
        ASSERT_TRUE(SaveProfileValue(mailbox, QLatin1String(key), value));
    ASSERT_TRUE(SaveProfileValue(QStringLiteral("General"), QStringLiteral("Default"), mailbox));
    ASSERT_TRUE(LogonMail());

    frmMain window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    if (qEnvironmentVariableIsSet(SendVariable)) {
        const QJsonObject slip = QJsonDocument::fromJson(qgetenv(SendVariable)).object();
        Click(window, "Compose");
        // Starts at 3 because date and time are not part of a slip to send. A key absent from the
        // JSON gives an empty box.
        for (int i = 3; i <= 7; ++i)
            window.SetSlipText(i, slip.value(QLatin1String(SlipFields[i])).toString());
        Click(window, "Send");
        // Sending clears the slip, so an empty caller box is the sign that it went out.
        EXPECT_EQ(window.SlipText(4), QString()) << "sent";
    } else {
        Click(window, "GetNew");
        QJsonArray slips;
        ListView &list = *window.lvMsgs;
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = list.topLevelItem(i);
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(item).center());
            slips.append(Slip(window));
        }
        // Compact JSON keeps the array on one line, which the prefix marks among the test
        // framework's own output.
        std::printf("%s%s\n", SlipsPrefix, QJsonDocument(slips).toJson(QJsonDocument::Compact).constData());
    }
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(scope.boxes().asked.empty()) << scope.boxes().asked.front().text.toStdString();
    window.close();
    SignOffMail();
}

} // namespace
