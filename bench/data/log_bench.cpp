// The message log at size: opening the "Message Log" tab of the real window over 100,000
// records to its first rows painted, and taking 250, 500 and 1,000 waiting return receipts into
// the log (CheckReturnReceipts), whose time should grow no faster than their number.
#include <QApplication>
#include <QListView>
#include <QTabWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "data/jet/dbengine.h"
#include "data/moddata.h"
#include "data/moddatalog.h"
#include "mail/mailsession.h"
#include "mail/mapi/profiles.h"
#include "mail/modmail.h"
#include "mainwin/frmmain.h"
#include "privatehome.h"
#include "settings/settings.h"

namespace {

constexpr int Records = 100000;
const QString ReceiptClass = QStringLiteral("IPC.QVR.RgWellReceipt");

QTemporaryDir *Folder;
QString BigLog;
frmMain *Window = nullptr;

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void FillLog(const QString &path, int count, const QString &to)
{
    if (!CreateLogDatabase(path))
        qFatal("could not make the log");
    Database db = DBEngine::Workspaces(0).OpenDatabase(path);
    Recordset log = db.OpenRecordset(QStringLiteral("Messages"));
    // Each record's names beside it, as the program writes them.
    Recordset recipients = db.OpenRecordset(QStringLiteral("Recipients"));
    const QDateTime start(QDate(1996, 1, 1), QTime(8, 0), Qt::UTC);
    db.BeginTrans();
    for (int i = 0; i < count; ++i) {
        const QString recordTo = to.isEmpty() ? QStringLiteral("Recipient %1").arg(i % 50) : to;
        recipients.AddNew();
        recipients.SetValue(QStringLiteral("LogID"), i + 1);
        recipients.SetValue(QStringLiteral("Name"), recordTo);
        recipients.Update();
        log.AddNew();
        log.SetValue(QStringLiteral("DateSent"), start.addSecs(qint64(i * 7919 % count) * 600));
        log.SetValue(QStringLiteral("To"), recordTo);
        log.SetValue(QStringLiteral("Caller"), QStringLiteral("Caller %1").arg(i));
        log.SetValue(QStringLiteral("Phone"), QStringLiteral("555-%1").arg(i));
        log.SetValue(QStringLiteral("Note"), QStringLiteral("Please call back about the order."));
        log.SetValue(QStringLiteral("Action"), QStringLiteral("025"));
        log.SetValue(QStringLiteral("ReceiptRequested"), 1);
        log.SetValue(QStringLiteral("ReceiptAcknowledged"), 0);
        log.Update();
    }
    db.CommitTrans();
    db.Close();
}

// From the click on the tab to its first rows painted.
void BM_MessageLogTab(benchmark::State &state)
{
    CloseLogDatabase();
    Settings::shared().SetMessageLog(BigLog);
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        Window->SelectTab(QStringLiteral("Pending"));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        Window->SelectTab(QStringLiteral("MessageLog"));
        Window->dblstMessages->repaint();
        const auto end = std::chrono::steady_clock::now();
        state.PauseTiming();
        if (Window->dblstMessages->model()->rowCount() == 0)
            state.SkipWithError("no rows shown");
        times.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
        state.ResumeTiming();
    }
    state.counters["median_ms"] = Median(times);
}

// Ann's receipts for the first n records of Bob's log, then Bob's check.
void BM_CheckReturnReceipts(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QString path = Folder->filePath(QStringLiteral("receipts-%1.mdb").arg(count));
    FillLog(path, count, QStringLiteral("Ann Lee"));
    CloseLogDatabase();
    Settings::shared().SetMessageLog(path);
    MapiSession ann;
    ann.SetLogonUI(false);
    ann.SetUserName(QStringLiteral("ann"));
    ann.SignOn();
    MapiMessages anns;
    anns.SetSessionID(ann.SessionID());
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        for (int id = 1; id <= count; ++id) {
            anns.Compose();
            anns.SetRecipIndex(0);
            anns.SetRecipDisplayName(QStringLiteral("Bob Roe"));
            anns.ResolveName();
            anns.SetRecipType(1);
            anns.SetMsgSubject(QString::number(id));
            anns.SetMsgType(ReceiptClass);
            anns.Send(false);
        }
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        {
            LogBatch batch;
            CheckReturnReceipts({MarkReceiptAcknowledged, [&batch] { batch.Commit(); }});
        }
        const auto end = std::chrono::steady_clock::now();
        state.PauseTiming();
        MapiMessages &left = MailSession::shared().MAPIMessages2;
        left.Fetch();
        if (left.MsgCount() != 0)
            state.SkipWithError("receipts left");
        times.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
        state.ResumeTiming();
    }
    state.counters["median_ms"] = Median(times);
    state.counters["us_per_receipt"] = Median(times) * 1000 / count;
    ann.SignOff();
}

BENCHMARK(BM_MessageLogTab)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_CheckReturnReceipts)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    PrivateHome home;
    if (!home.isValid())
        return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ringwell"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    Folder = new QTemporaryDir;
    const QString postOffice = Folder->filePath(QStringLiteral("postoffice"));
    for (const auto &[mailbox, name] : {std::pair{"bob", "Bob Roe"}, std::pair{"ann", "Ann Lee"}}) {
        const QString profile = QLatin1String(mailbox);
        SaveProfileValue(profile, QStringLiteral("Kind"), QStringLiteral("postoffice"));
        SaveProfileValue(profile, QStringLiteral("PostOffice"), postOffice);
        SaveProfileValue(profile, QStringLiteral("Mailbox"), profile);
        SaveProfileValue(profile, QStringLiteral("DisplayName"), QLatin1String(name));
    }
    SaveProfileValue(QStringLiteral("General"), QStringLiteral("Default"), QStringLiteral("bob"));
    Settings::shared().SetMessageLogEnabled(true);
    BigLog = Folder->filePath(QStringLiteral("msglog.mdb"));
    FillLog(BigLog, Records, QString());
    if (!LogonMail())
        qFatal("no logon");
    // Ann signs on once, so the address book knows her.
    {
        MapiSession ann;
        ann.SetLogonUI(false);
        ann.SetUserName(QStringLiteral("ann"));
        ann.SignOn();
        ann.SignOff();
    }

    Window = new frmMain;
    Window->show();
    QCoreApplication::processEvents();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete Window;
    SignOffMail();
    delete Folder;
    return 0;
}
