// A return receipt from end to end, with the real main window on one real post office: Bob
// sends Ann a slip that asks for a receipt, Ann's copy opens it and sends the receipt, and
// Bob's Get Messages takes it into his log. The program's one mail session changes hands
// between them, as the two copies would each hold their own.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <memory>

#include "data/jet/datacontrol.h"
#include "data/datevalue.h"
#include "data/moddata.h"
#include "data/moddatalog.h"
#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "officefixture.h"
#include "scriptedmessagebox.h"
#include "settings/settings.h"
#include "windowuser.h"

namespace {

const QString ReceiptClass = QStringLiteral("IPC.QVR.RgWellReceipt");

class ReceiptRoundTrip : public OfficeFixture
{
protected:
    void SetUp() override
    {
        OfficeFixture::SetUp();
        bobsLog = logs.filePath(QStringLiteral("bob.mdb"));
        annsLog = logs.filePath(QStringLiteral("ann.mdb"));
        ASSERT_TRUE(CreateLogDatabase(bobsLog));
        ASSERT_TRUE(CreateLogDatabase(annsLog));
        Settings::shared().SetMessageLogEnabled(true);
        Settings::shared().SetReturnReceipt(true);
        becomeUser(QStringLiteral("bob"), bobsLog);
        bobWindow = std::make_unique<frmMain>();
        bobWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bobWindow.get()));
    }
    void TearDown() override
    {
        annWindow.reset();
        bobWindow.reset();
        CloseLogDatabase();
        SignOffMail();
        OfficeFixture::TearDown();
    }

    // The program's session and log now belong to that user.
    void becomeUser(const QString &mailbox, const QString &log)
    {
        SignOffMail();
        CloseLogDatabase();
        ASSERT_TRUE(SaveProfileValue(QStringLiteral("General"), QStringLiteral("Default"), mailbox));
        Settings::shared().SetMessageLog(log);
        ASSERT_TRUE(LogonMail());
    }

    static void type(frmMain &window, int box, const QString &text)
    {
        window.tbMsg[box]->setFocus();
        QTest::keyClicks(window.tbMsg[box], text);
    }
    static void clickTab(frmMain &window, const QString &key)
    {
        QTabBar *bar = window.tabMessages->tabBar();
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabData(i).toString() == key)
                ClickTab(window, i);
    }
    static QStringList rows(frmMain &window)
    {
        QStringList list;
        for (int row = 0; row < window.dataLog->rowCount(); ++row)
            list << window.dataLog->data(window.dataLog->index(row)).toString();
        return list;
    }
    static void openFirst(frmMain &window)
    {
        ClickButton(window, QStringLiteral("GetNew"));
        ASSERT_EQ(window.lvMsgs->topLevelItemCount(), 1);
        ClickItem(window, window.lvMsgs->topLevelItem(0));
    }

    // Bob composes and sends a slip to Ann, or to those named; its date and time as the slip
    // had them.
    std::pair<QString, QString> bobSends(const QString &caller, const QString &to = QStringLiteral("Ann Lee"))
    {
        ClickButton(*bobWindow, QStringLiteral("Compose"));
        EXPECT_TRUE(bobWindow->chkReturnReceipt->isChecked());
        type(*bobWindow, 3, to);
        type(*bobWindow, 4, caller);
        type(*bobWindow, 5, QStringLiteral("Acme Tool Supply"));
        type(*bobWindow, 6, QStringLiteral("555-0142"));
        type(*bobWindow, 7, QStringLiteral("Needs the quote"));
        QTest::keyClick(bobWindow->tbMsg[7], Qt::Key_Return);
        QTest::keyClicks(bobWindow->tbMsg[7], QStringLiteral("before Friday."));
        bobWindow->chMsg[5]->setChecked(true);
        const std::pair<QString, QString> stamp{bobWindow->SlipText(1), bobWindow->SlipText(2)};
        ClickButton(*bobWindow, QStringLiteral("Send"));
        return stamp;
    }

    // The log's records as the sqlite3 command shows them.
    static QStringList record(const QString &log, const QString &columns)
    {
        return query(log, QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM Messages ORDER BY ID"));
    }
    static QStringList query(const QString &log, const QString &sql)
    {
        QProcess process;
        process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), log, sql});
        process.waitForFinished();
        return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The receipts waiting in Bob's inbox: their subjects.
    QStringList bobsReceipts()
    {
        MailUser &elsewhere = bobElsewhere();
        elsewhere.messages.SetFetchMsgType(ReceiptClass);
        elsewhere.messages.Fetch();
        QStringList subjects;
        for (int i = 0; i < elsewhere.messages.MsgCount(); ++i) {
            elsewhere.messages.SetMsgIndex(i);
            subjects << elsewhere.messages.MsgSubject();
        }
        elsewhere.messages.SetFetchMsgType(QString::fromUtf16(PhoneMessageClass));
        return subjects;
    }

    // The note text of the only phone message in Ann's store.
    QString annsStored()
    {
        MapiMessages &set = ann->messages;
        set.SetFetchMsgType(QString::fromUtf16(PhoneMessageClass));
        set.Fetch();
        if (set.MsgCount() != 1)
            return QStringLiteral("%1 messages").arg(set.MsgCount());
        return set.MsgNoteText();
    }

    QTemporaryDir logs;
    QString bobsLog;
    QString annsLog;
    ScriptedBoxesScope scope;
    std::unique_ptr<frmMain> bobWindow;
    std::unique_ptr<frmMain> annWindow;
};

TEST_F(ReceiptRoundTrip, SentLoggedOpenedAcknowledgedAndTakenIntoTheLog)
{
    const QString columns = QStringLiteral(
        "ID, DateSent, quote(DateReceived), \"To\", Caller, Company, Phone, replace(Note, char(13) || char(10), '/'), "
        "Action, quote(Sender), ReceiptRequested, ReceiptAcknowledged");
    const auto stamp = bobSends(QStringLiteral("Dana Ruiz"));
    ASSERT_TRUE(scope.boxes().asked.empty());
    const auto sentAt = DateValue(stamp.first + QLatin1Char(' ') + stamp.second);
    ASSERT_TRUE(sentAt.has_value()) << stamp.first.toStdString() << " " << stamp.second.toStdString();
    const QString sent = sentAt->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_EQ(record(bobsLog, columns),
              QStringList{QStringLiteral("1|%1|NULL|Ann Lee|Dana Ruiz|Acme Tool Supply|555-0142|Needs the quote/before Friday.|025|''|1|0").arg(sent)});

    clickTab(*bobWindow, QStringLiteral("ReceiptRequested"));
    ASSERT_EQ(rows(*bobWindow).size(), 1);
    EXPECT_TRUE(rows(*bobWindow)[0].contains(QStringLiteral("Ann Lee     Dana Ruiz     555-0142")));
    clickTab(*bobWindow, QStringLiteral("Pending"));

    // Ann's copy opens it: the receipt goes out, her copy records it, and her log has the
    // message she received.
    becomeUser(QStringLiteral("ann"), annsLog);
    annWindow = std::make_unique<frmMain>();
    annWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(annWindow.get()));
    openFirst(*annWindow);
    // The note text carried the record's ID and the request.
    EXPECT_EQ(frmMain::Tag(annWindow->tbMsg[1]), QStringLiteral("1"));
    EXPECT_TRUE(annWindow->chkReturnReceipt->isChecked());
    EXPECT_EQ(annWindow->lblReceiptStatus->text(), QStringLiteral("(Received)"));
    EXPECT_EQ(frmMain::Tag(annWindow->lblReceiptStatus), QStringLiteral("1"));
    EXPECT_TRUE(annsStored().endsWith(QStringLiteral("\r\n[[1|11]]")));
    EXPECT_EQ(bobsReceipts(), QStringList{QStringLiteral("1")});
    EXPECT_EQ(record(annsLog, columns),
              QStringList{QStringLiteral("1|%1|NULL|Ann Lee|Dana Ruiz|Acme Tool Supply|555-0142|Needs the quote/before Friday.|025|'Bob Roe'|1|1").arg(sent)});
    // Opening it again sends no second receipt and logs nothing more.
    openFirst(*annWindow);
    EXPECT_EQ(annWindow->lblReceiptStatus->text(), QStringLiteral("(Received)"));
    EXPECT_EQ(bobsReceipts(), QStringList{QStringLiteral("1")});
    EXPECT_EQ(record(annsLog, QStringLiteral("count(*)")), QStringList{QStringLiteral("1")});
    annWindow.reset();

    // Back at Bob's: a second slip, which will never be opened.
    becomeUser(QStringLiteral("bob"), bobsLog);
    bobSends(QStringLiteral("Sam Oduya"));
    const QString acknowledged = QStringLiteral("ID, ReceiptAcknowledged");

    // With logging off the receipt waits in the inbox.
    Settings::shared().SetMessageLogEnabled(false);
    ClickButton(*bobWindow, QStringLiteral("GetNew"));
    EXPECT_EQ(bobsReceipts(), QStringList{QStringLiteral("1")});
    EXPECT_EQ(record(bobsLog, acknowledged), (QStringList{QStringLiteral("1|0"), QStringLiteral("2|0")}));

    // Logging on again, Get Messages takes it: the record is received, the receipt gone, and
    // only the second slip still awaits its receipt.
    Settings::shared().SetMessageLogEnabled(true);
    ClickButton(*bobWindow, QStringLiteral("GetNew"));
    EXPECT_TRUE(bobsReceipts().isEmpty());
    EXPECT_EQ(record(bobsLog, acknowledged), (QStringList{QStringLiteral("1|1"), QStringLiteral("2|0")}));
    clickTab(*bobWindow, QStringLiteral("ReceiptRequested"));
    ASSERT_EQ(rows(*bobWindow).size(), 1);
    EXPECT_TRUE(rows(*bobWindow)[0].contains(QStringLiteral("Sam Oduya")));

    // Its missing receipt is ignored.
    QListView *list = bobWindow->dblstMessages;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(bobWindow->dataLog->index(0)).center());
    ASSERT_TRUE(bobWindow->cmdIgnore->isVisible());
    QTest::mouseClick(bobWindow->cmdIgnore, Qt::LeftButton);
    EXPECT_TRUE(rows(*bobWindow).isEmpty());
    EXPECT_EQ(record(bobsLog, acknowledged), (QStringList{QStringLiteral("1|1"), QStringLiteral("2|2")}));
    EXPECT_TRUE(scope.boxes().asked.empty());
}

TEST_F(ReceiptRoundTrip, TheReceiptOfARecipientPastTheLogsCutOfTheToIsTaken)
{
    // Five recipients: the log's To keeps 55 characters, which end inside the fourth name.
    signOn(QStringLiteral("carlos"), QStringLiteral("Carlos Mendez-Ortega"));
    signOn(QStringLiteral("dorothea"), QStringLiteral("Dorothea Quist"));
    signOn(QStringLiteral("elias"), QStringLiteral("Elias Santos"));
    signOn(QStringLiteral("fay"), QStringLiteral("Fay Wu"));
    const QString to = QStringLiteral("Ann Lee; Carlos Mendez-Ortega; Dorothea Quist; Elias Santos; Fay Wu");
    bobSends(QStringLiteral("Dana Ruiz"), to);
    ASSERT_TRUE(scope.boxes().asked.empty());
    EXPECT_EQ(record(bobsLog, QStringLiteral("\"To\"")), QStringList{to.left(55)});
    EXPECT_EQ(query(bobsLog, QStringLiteral("SELECT LogID, Name FROM Recipients ORDER BY rowid")),
              (QStringList{"1|Ann Lee", "1|Carlos Mendez-Ortega", "1|Dorothea Quist", "1|Elias Santos", "1|Fay Wu"}));

    // The fifth opens it in her copy: her receipt goes out to Bob.
    const QString faysLog = logs.filePath(QStringLiteral("fay.mdb"));
    ASSERT_TRUE(CreateLogDatabase(faysLog));
    becomeUser(QStringLiteral("fay"), faysLog);
    {
        frmMain faysWindow;
        faysWindow.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&faysWindow));
        openFirst(faysWindow);
        EXPECT_EQ(faysWindow.lblReceiptStatus->text(), QStringLiteral("(Received)"));
    }
    EXPECT_EQ(bobsReceipts(), QStringList{QStringLiteral("1")});

    // Bob's Get Messages takes it: the record is received and leaves the Receipt Requested tab.
    becomeUser(QStringLiteral("bob"), bobsLog);
    ClickButton(*bobWindow, QStringLiteral("GetNew"));
    EXPECT_TRUE(bobsReceipts().isEmpty());
    EXPECT_EQ(record(bobsLog, QStringLiteral("ID, ReceiptAcknowledged")), QStringList{QStringLiteral("1|1")});
    clickTab(*bobWindow, QStringLiteral("ReceiptRequested"));
    EXPECT_TRUE(rows(*bobWindow).isEmpty());
    EXPECT_TRUE(scope.boxes().asked.empty());
}

} // namespace
