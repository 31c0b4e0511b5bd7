// The message log at size, each figure beside its floor in alternating rounds:
// - a click on the "Message Log" and the "Receipt Requested" tab of the real window to its first
//   rows painted, over logs of 10,000, 100,000 and 1,000,000 records, beside the raw sqlite3
//   query of the same list's first 100 rows;
// - CheckReturnReceipts taking 1,000 and 10,000 waiting receipts into the log, beside raw sqlite3
//   updates of as many records in one transaction and the unlinks of the same receipts' files.
// The growth between sizes is printed at the end: flat for the tabs, linear for the receipts.
#include <QApplication>
#include <QFile>
#include <QListView>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <dirent.h>
#include <unistd.h>
#include <vector>

#include <sqlite3.h>

#include "data/jet/dbengine.h"
#include "data/moddata.h"
#include "data/moddatalog.h"
#include "floorrounds.h"
#include "mail/mailsession.h"
#include "mail/mapi/profiles.h"
#include "mail/modmail.h"
#include "mainwin/frmmain.h"
#include "privatehome.h"
#include "settings/settings.h"

namespace {

const QString ReceiptClass = QStringLiteral("IPC.QVR.RgWellReceipt");
const int LogSizes[] = {10000, 100000, 1000000};

QTemporaryDir *Folder;
frmMain *Window = nullptr;

double MillisecondsSince(std::chrono::steady_clock::time_point begin)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

QString LogPath(int records)
{
    return Folder->filePath(QStringLiteral("msglog-%1.mdb").arg(records));
}

// A log of as many records as asked, each with its names beside it. With a To, every record
// went to that one name with a receipt requested; without, to one of 50 names, and a sixth of
// them wait for their receipt (a third asked for one, half of those came back).
void FillLog(const QString &path, int count, const QString &to)
{
    // A file left by an earlier repetition would make the making ask, in a box no one answers.
    CloseLogDatabase();
    QFile::remove(path);
    if (!CreateLogDatabase(path))
        qFatal("could not make the log");
    Database db = DBEngine::Workspaces(0).OpenDatabase(path);
    Recordset log = db.OpenRecordset(QStringLiteral("Messages"));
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
        log.SetValue(QStringLiteral("DateSent"), start.addSecs(qint64(qint64(i) * 7919 % count) * 60));
        log.SetValue(QStringLiteral("To"), recordTo);
        log.SetValue(QStringLiteral("Caller"), QStringLiteral("Caller %1").arg(i));
        log.SetValue(QStringLiteral("Phone"), QStringLiteral("555-%1").arg(i));
        log.SetValue(QStringLiteral("Note"), QStringLiteral("Please call back about the order."));
        log.SetValue(QStringLiteral("Action"), QStringLiteral("025"));
        const bool asked = !to.isEmpty() || i % 3 == 0;
        log.SetValue(QStringLiteral("ReceiptRequested"), asked ? 1 : 0);
        log.SetValue(QStringLiteral("ReceiptAcknowledged"), !to.isEmpty() || (i / 3) % 2 == 0 ? 0 : 1);
        log.Update();
    }
    db.CommitTrans();
    db.Close();
}

sqlite3 *RawOpen(const QString &path)
{
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        qFatal("raw open failed");
    return handle;
}

// The first 100 rows of the list, read as the list shows them.
double RawFirstRows(sqlite3_stmt *query)
{
    const auto begin = std::chrono::steady_clock::now();
    QString text;
    while (sqlite3_step(query) == SQLITE_ROW) {
        text.clear();
        for (int column = 0; column < 4; ++column)
            text += QString(static_cast<const QChar *>(sqlite3_column_text16(query, column)),
                            sqlite3_column_bytes16(query, column) / 2);
    }
    sqlite3_reset(query);
    benchmark::DoNotOptimize(text);
    return MillisecondsSince(begin);
}

// From the click on the tab to its first rows painted.
double ClickTab(const QString &key)
{
    Window->SelectTab(QStringLiteral("Pending"));
    QCoreApplication::processEvents();
    const auto begin = std::chrono::steady_clock::now();
    Window->SelectTab(key);
    Window->dblstMessages->repaint();
    return MillisecondsSince(begin);
}

void BM_LogTab(benchmark::State &state, const char *key, const char *where)
{
    const int records = int(state.range(0));
    const QString path = LogPath(records);
    // Made when first needed, so that a run of one size makes only its own.
    static QSet<int> made;
    if (!made.contains(records)) {
        FillLog(path, records, QString());
        made.insert(records);
    }
    CloseLogDatabase();
    Window->SelectTab(QStringLiteral("Pending"));
    Settings::shared().SetMessageLog(path);
    sqlite3 *raw = RawOpen(path);
    sqlite3_stmt *query = nullptr;
    const QByteArray sql = QByteArray("SELECT DateSent, \"To\", Caller, Phone FROM Messages ") + where
        + " ORDER BY DateSent DESC LIMIT 100";
    if (sqlite3_prepare_v2(raw, sql.constData(), -1, &query, nullptr) != SQLITE_OK)
        qFatal("raw prepare failed: %s", sqlite3_errmsg(raw));
    FloorRounds rounds;
    int round = 0;
    for (auto _ : state) {
        // Which goes first alternates too.
        if (round++ % 2 == 0) {
            rounds.floor.push_back(RawFirstRows(query));
            rounds.measured.push_back(ClickTab(QLatin1String(key)));
        } else {
            rounds.measured.push_back(ClickTab(QLatin1String(key)));
            rounds.floor.push_back(RawFirstRows(query));
        }
        if (Window->dblstMessages->model()->rowCount() == 0)
            state.SkipWithError("no rows shown");
    }
    sqlite3_finalize(query);
    sqlite3_close(raw);
    ReportBesideFloor(state, rounds, std::string(key) + " tab click, ms", records);
}

// The floor of taking receipts in: each record marked with one prepared update in one
// transaction, and each receipt's file unlinked from the folders, each folder opened once.
double RawReceipts(const QString &path, int count, const QString &mailbox)
{
    const auto begin = std::chrono::steady_clock::now();
    sqlite3 *raw = RawOpen(path);
    sqlite3_stmt *update = nullptr;
    sqlite3_prepare_v2(raw, "UPDATE Messages SET ReceiptAcknowledged = 1 WHERE ID = ?", -1, &update, nullptr);
    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
    for (int id = 1; id <= count; ++id) {
        sqlite3_bind_int(update, 1, id);
        if (sqlite3_step(update) != SQLITE_DONE)
            qFatal("raw update failed");
        sqlite3_reset(update);
    }
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(update);
    sqlite3_close(raw);
    int unlinked = 0;
    for (const char *folder : {"/new", "/cur"}) {
        DIR *dir = ::opendir(QFile::encodeName(mailbox + QLatin1String(folder)).constData());
        if (!dir)
            qFatal("no mailbox folder");
        while (const dirent *entry = ::readdir(dir))
            if (entry->d_name[0] != '.' && ::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
                ++unlinked;
        ::closedir(dir);
    }
    if (unlinked != count)
        qFatal("the floor found %d receipts, not %d", unlinked, count);
    return MillisecondsSince(begin);
}

// Ann's receipts for the first n records of Bob's log, then Bob's check.
void BM_CheckReturnReceipts(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QString path = Folder->filePath(QStringLiteral("receipts-%1.mdb").arg(count));
    const QString mailbox = Folder->filePath(QStringLiteral("postoffice/bob"));
    FillLog(path, count, QStringLiteral("Ann Lee"));
    Settings::shared().SetMessageLog(path);
    MapiSession ann;
    ann.SetLogonUI(false);
    ann.SetUserName(QStringLiteral("ann"));
    ann.SignOn();
    MapiMessages anns;
    anns.SetSessionID(ann.SessionID());
    FloorRounds rounds;
    auto sendReceipts = [&] {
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
    };
    for (auto _ : state) {
        state.PauseTiming();
        sendReceipts();
        CloseLogDatabase();
        rounds.floor.push_back(RawReceipts(path, count, mailbox));
        sendReceipts();
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        {
            LogBatch batch;
            CheckReturnReceipts({MarkReceiptAcknowledged, [&batch] { batch.Commit(); }});
        }
        rounds.measured.push_back(MillisecondsSince(begin));
        state.PauseTiming();
        MapiMessages &left = MailSession::shared().MAPIMessages2;
        left.Fetch();
        if (left.MsgCount() != 0)
            state.SkipWithError("receipts left");
        state.ResumeTiming();
    }
    ReportBesideFloor(state, rounds, "CheckReturnReceipts, ms", count);
    state.counters["us_per_receipt"] = Median(rounds.measured) * 1000 / count;
    ann.SignOff();
}

void Sizes(benchmark::internal::Benchmark *benchmark)
{
    for (const int records : LogSizes)
        benchmark->Arg(records);
}

BENCHMARK_CAPTURE(BM_LogTab, MessageLog, "MessageLog", "")->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK_CAPTURE(BM_LogTab, ReceiptRequested, "ReceiptRequested", "WHERE ReceiptRequested = 1 AND ReceiptAcknowledged = 0")
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21);
BENCHMARK(BM_CheckReturnReceipts)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    benchmark::Initialize(&argc, argv);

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

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintGrowth();
    delete Window;
    SignOffMail();
    delete Folder;
    return 0;
}
