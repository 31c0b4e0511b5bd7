// Follow-up receipts on a real post office: those that arrive are taken into the sender's log
// only when genuine; what a copy without them and a plain mail program make of one.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include "data/jet/datacontrol.h"
#include "data/moddata.h"
#include "data/moddatafollowups.h"
#include "data/moddatalog.h"
#include "loggingoffice.h"
#include "phonemsg/followup.h"
#include "scriptedmessagebox.h"
#include "settings/settings.h"

namespace {

const QString FollowUpType = QString::fromUtf16(FollowUpClass);

// Bob, the program's user, logged what he sent Ann; Ann and Cy send him follow-up receipts.
class FollowUpReceipts : public LoggingOffice
{
protected:
    void SetUp() override
    {
        LoggingOffice::SetUp();
        if (HasFatalFailure())
            return;
        // 1: sent to Ann; 2: received from Ann, so no one else's follow-up is Bob's to keep.
        ASSERT_EQ(log(QStringLiteral("Ann Lee")), 1);
        ASSERT_EQ(log(QStringLiteral("Bob Roe"), false, QStringLiteral("Ann Lee")), 2);
    }

    static FollowUp followUp(const QString &logId, FollowUpAction action = FollowUpAction::ReturnedCall)
    {
        FollowUp f;
        f.logId = logId;
        f.action = action;
        f.who = QStringLiteral("Ann Lee");
        f.when = QDateTime(QDate(2026, 12, 31), QTime(9, 15), QTimeZone(0));
        return f;
    }
    static void sendFrom(MailUser &from, const QString &subject, const QString &body, const QString &type = FollowUpType)
    {
        SendTo(from.messages, {QStringLiteral("Bob Roe")}, subject, body, type);
    }

    QStringList sql(const QString &query)
    {
        QProcess process;
        process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path, query});
        process.waitForFinished();
        return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The follow-ups the log keeps, but its start row. The log compares its texts in an order
    // of its own, which the sqlite3 command does not know.
    QStringList kept() { return sql(QStringLiteral("SELECT LogID, Action, Who FROM FollowUps WHERE Action COLLATE BINARY <> 'Start' ORDER BY rowid")); }

    // Subjects of the messages of that class waiting in Bob's inbox.
    QStringList waiting(const QString &type = FollowUpType) { return LoggingOffice::waiting(type); }
};

TEST_F(FollowUpReceipts, OnlyAGenuineOneChangesTheLog)
{
    const QString genuine = FollowUpBody(followUp(QStringLiteral("1")));
    const struct {
        const char *what;
        MailUser *from;
        QString subject;
        QString body;
    } forged[] = {
        {"from someone the message did not go to", cy, QStringLiteral("1"), genuine},
        {"for a message Bob received, not sent", ann, QStringLiteral("2"), FollowUpBody(followUp(QStringLiteral("2")))},
        {"for no record", ann, QStringLiteral("99"), FollowUpBody(followUp(QStringLiteral("99")))},
        {"a subject that is no record number", ann, QStringLiteral("1; DROP TABLE Messages"), genuine},
        {"a body that is none", ann, QStringLiteral("1"), QStringLiteral("Returned Call")},
        {"a time without its zone", ann, QStringLiteral("1"), QString(genuine).replace(QStringLiteral("T09:15:00+00:00"), QStringLiteral("T09:15:00"))},
        {"a huge body", ann, QStringLiteral("1"), genuine + QString(200000, QLatin1Char('x'))},
    };
    for (const auto &row : forged) {
        SCOPED_TRACE(row.what);
        sendFrom(*row.from, row.subject, row.body);
        CheckFollowUpReceipts(&TakeFollowUp);
        EXPECT_TRUE(kept().isEmpty());
        EXPECT_TRUE(waiting().isEmpty()) << "deleted unused";
    }
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM Messages")), QStringList{QStringLiteral("2")});

    // The genuine one is kept, with its time in this machine's zone, and goes from the inbox.
    sendFrom(*ann, QStringLiteral("1"), FollowUpBody(followUp(QStringLiteral("1"), FollowUpAction::LeftMessage)));
    CheckFollowUpReceipts(&TakeFollowUp);
    EXPECT_EQ(kept(), QStringList{QStringLiteral("1|LeftMessage|Ann Lee")});
    EXPECT_TRUE(waiting().isEmpty());

    // With logging off it waits in the inbox for a later check.
    Settings::shared().SetMessageLogEnabled(false);
    sendFrom(*ann, QStringLiteral("1"), genuine);
    CheckFollowUpReceipts(&TakeFollowUp);
    EXPECT_EQ(waiting(), QStringList{QStringLiteral("1")});
    Settings::shared().SetMessageLogEnabled(true);
    CheckFollowUpReceipts(&TakeFollowUp);
    EXPECT_EQ(kept(), (QStringList{QStringLiteral("1|LeftMessage|Ann Lee"), QStringLiteral("1|ReturnedCall|Ann Lee")}));
    for (const AskedBox &box : scope.boxes().asked)
        ADD_FAILURE() << box.text.toStdString();
}

TEST_F(FollowUpReceipts, ALogMadeByACopyWithoutThemGetsTheTableAndKeepsItsOldCallsClosed)
{
    CloseLogDatabase();
    ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path, QStringLiteral("DROP TABLE FollowUps")}), 0);
    ASSERT_TRUE(OpenLogDatabase());
    EXPECT_EQ(sql(QStringLiteral("SELECT LogID FROM FollowUps WHERE Action COLLATE BINARY = 'Start'")), QStringList{QStringLiteral("2")})
        << "the records before the table count among no open calls";
    EXPECT_EQ(log(QStringLiteral("Ann Lee")), 3);
    DataControl view;
    view.SetDatabaseName(path);
    ShowOpenCalls(view);
    ASSERT_EQ(view.rowCount(), 1);
    const auto status = RowCallStatus(view, 0, QDateTime::currentDateTime(), 0);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->tracked);
    EXPECT_EQ(status->state, CallState::Open);
    EXPECT_TRUE(scope.boxes().asked.empty());
}

TEST_F(FollowUpReceipts, ACopyWithoutThemAndAPlainMailProgramSeeNothingBroken)
{
    // The return receipt check and the phone message fetch, as a copy without follow-ups runs
    // them, leave a follow-up receipt alone and see nothing of it.
    sendFrom(*ann, QStringLiteral("1"), FollowUpBody(followUp(QStringLiteral("1"))));
    LogBatch batch;
    CheckReturnReceipts({MarkReceiptAcknowledged, [&batch] { batch.Commit(); }});
    RebuildMessages();
    EXPECT_EQ(Messages::shared().Count(), 0);
    EXPECT_EQ(waiting(), QStringList{QStringLiteral("1")});
    EXPECT_EQ(sql(QStringLiteral("SELECT ID, ReceiptAcknowledged FROM Messages")),
              (QStringList{QStringLiteral("1|0"), QStringLiteral("2|0")}));

    // The stored file is a short text message any mail program reads.
    const QStringList files = QDir(bobsMaildir() + QStringLiteral("/new")).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("import sys, email, email.policy\n"
                                                                                  "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
                                                                                  "print(m['Subject'], m['X-Message-Class'], m.get_content_type(), sep='|')\n"
                                                                                  "print(m.get_content().replace('\\r\\n', '/'))\n"),
                                             bobsMaildir() + QStringLiteral("/new/") + files[0]});
    ASSERT_TRUE(python.waitForFinished());
    const QString shown = QString::fromUtf8(python.readAllStandardOutput());
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("1|IPC.QVR.RgWellFollowUp|text/plain\nFollow-up: Returned Call/By: Ann Lee/On: ")))
        << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/Time: 2026-12-31T09:15:00+00:00/\n"))) << shown.toStdString();
    EXPECT_TRUE(scope.boxes().asked.empty());
}

}  // namespace
