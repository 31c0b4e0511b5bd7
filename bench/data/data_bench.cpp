// The caller type-ahead seek over 100,000 callers, through the database layer and through the
// raw sqlite3 C API on the same file; and the time from Refresh of the log list over 100,000
// records to its first screenful of rows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <vector>

#include <sqlite3.h>

#include "benchcallers.h"
#include "data/jet/datacontrol.h"
#include "data/jet/dbengine.h"
#include "data/jet/generalorder.h"
#include "data/moddata.h"
#include "settings/settings.h"

namespace {

constexpr int Records = 100000;
constexpr int ScreenRows = 30;

// MakeFiles fills these before the benchmarks run, and they only read them. The folder is on the
// heap so that main decides when its files go.
QTemporaryDir *Folder;
QString CallerPath;
QString LogPath;
std::vector<QString> TypedTexts;   // what a user types: the first 3 to 6 letters of a name

// Takes a copy, because nth_element reorders the values. There must be at least one; for an even
// count the upper of the middle two is returned, so 20 values give the eleventh smallest.
double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void MakeFiles()
{
    Folder = new QTemporaryDir;
    CallerPath = Folder->filePath(QStringLiteral("rgwell.mdb"));
    LogPath = Folder->filePath(QStringLiteral("msglog.mdb"));
    const QStringList names = FillCallerFile(CallerPath, Records);
    if (names.isEmpty() || !CreateLogDatabase(LogPath))
        qFatal("could not make the files");
    // Every 97th name gives 1,031 texts. As 97 leaves 1 when divided by 4, the lengths run 3, 4,
    // 5, 6 and start again.
    for (int i = 0; i < Records; i += 97)
        TypedTexts.push_back(names[i].left(3 + i % 4).toLower());

    Database logDb = DBEngine::Workspaces(0).OpenDatabase(LogPath);
    Recordset log = logDb.OpenRecordset(QStringLiteral("Messages"));
    const QDateTime start(QDate(1996, 1, 1), QTime(8, 0));
    // One transaction for all the records: SQLite would otherwise commit them one by one, which
    // takes far longer.
    logDb.BeginTrans();
    for (int i = 0; i < Records; ++i) {
        log.AddNew();
        // Mixed order, as records of sent and received messages come.
        log.SetValue(QStringLiteral("DateSent"), start.addSecs(qint64(QRandomGenerator::global()->bounded(Records)) * 600));
        log.SetValue(QStringLiteral("To"), QStringLiteral("Recipient %1").arg(i % 50));
        log.SetValue(QStringLiteral("Caller"), names[i]);
        log.SetValue(QStringLiteral("Phone"), QStringLiteral("555-%1").arg(i));
        log.SetValue(QStringLiteral("Note"), QStringLiteral("Please call back about the order."));
        log.SetValue(QStringLiteral("Action"), QStringLiteral("025"));
        // Every sixth record is acknowledged and every third requested, so an acknowledged record
        // always has a request and about half the requests are still open.
        log.SetValue(QStringLiteral("ReceiptRequested"), i % 3 == 0 ? 1 : 0);
        log.SetValue(QStringLiteral("ReceiptAcknowledged"), i % 6 == 0 ? 1 : 0);
        log.Update();
    }
    logDb.CommitTrans();
    logDb.Close();
}

void BM_CallerSeekLayer(benchmark::State &state)
{
    // Opening the file and choosing the index stay outside the loop, so only the seek and the
    // reading of the name are timed.
    Database db = DBEngine::Workspaces(0).OpenDatabase(CallerPath, dbOpenExclusive);
    Recordset callers = db.OpenRecordset(QStringLiteral("Caller"));
    callers.SetIndex(QStringLiteral("PrimaryKey"));
    std::vector<double> times;
    size_t next = 0;
    for (auto _ : state) {
        // 20,000 iterations go round the 1,031 texts about 19 times.
        const QString &typed = TypedTexts[next++ % TypedTexts.size()];
        const auto begin = std::chrono::steady_clock::now();
        callers.Seek(QStringLiteral(">="), typed);
        QString name;
        if (!callers.NoMatch())
            name = callers.Value(QStringLiteral("Name")).toString();
        const auto end = std::chrono::steady_clock::now();
        // Keeps the compiler from dropping a name that nothing else uses.
        benchmark::DoNotOptimize(name);
        times.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
    }
    // The median of the loop's own stopwatch; the time the library reports also covers the
    // bookkeeping around it.
    state.counters["median_us"] = Median(times);
    DBEngine::Idle(dbFreeLocks);
    db.Close();
}

void BM_CallerSeekRawSqlite(benchmark::State &state)
{
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(CallerPath.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        qFatal("raw open failed");
    // Comes before the prepare, since SQLite looks up the collations a statement uses while
    // compiling it.
    RegisterGeneralOrder(handle);
    // Matches the exclusive open of the layer's benchmark, so that the two can be compared.
    sqlite3_exec(handle, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
    sqlite3_stmt *seek = nullptr;
    // The first name not below the typed text; among equal names the lowest rowid wins.
    sqlite3_prepare_v2(handle, "SELECT rowid, Name, Company, Phone FROM Caller WHERE Name >= ? ORDER BY Name, rowid LIMIT 1",
                       -1, &seek, nullptr);
    std::vector<double> times;
    size_t next = 0;
    for (auto _ : state) {
        const QString &typed = TypedTexts[next++ % TypedTexts.size()];
        const auto begin = std::chrono::steady_clock::now();
        // The length is in bytes, two for each UTF-16 unit. SQLITE_STATIC makes no copy, which
        // holds because the text stays in TypedTexts throughout.
        sqlite3_bind_text16(seek, 1, typed.utf16(), int(typed.size() * 2), SQLITE_STATIC);
        QString name;
        // Copied into the QString before the reset, which ends the life of SQLite's buffer. Six
        // bytes make three characters.
        if (sqlite3_step(seek) == SQLITE_ROW)
            name = QString(reinterpret_cast<const QChar *>(sqlite3_column_text16(seek, 1)), sqlite3_column_bytes16(seek, 1) / 2);
        // Without the reset the next bind would be refused, as the statement would still be
        // running.
        sqlite3_reset(seek);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(name);
        times.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
    }
    state.counters["median_us"] = Median(times);
    // The statement goes first: sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(seek);
    sqlite3_close(handle);
}

// A new list on the file, as when a log tab is first opened: Refresh, then the rows a view
// shows first.
void BM_RefreshToFirstRows(benchmark::State &state, const QString &query)
{
    std::vector<double> times;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        // A new list for each round, so none starts with rows an earlier one fetched. It is
        // destroyed after the end time is taken and does not count in the median.
        DataControl list;
        list.SetDatabaseName(LogPath);
        list.SetRecordSource(query);
        list.Refresh();
        QString text;
        // A query with fewer than 30 rows ends the loop early.
        for (int row = 0; row < ScreenRows && row < list.rowCount(); ++row)
            text = list.data(list.index(row)).toString();
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(text);
        times.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
    }
    state.counters["median_ms"] = Median(times);
}

// Fixed iteration counts set the number of samples behind each median: 20,000 for the seeks, 20
// for the slower refreshes.
BENCHMARK(BM_CallerSeekLayer)->Iterations(20000);
BENCHMARK(BM_CallerSeekRawSqlite)->Iterations(20000);
BENCHMARK_CAPTURE(BM_RefreshToFirstRows, LogQuery, LogQuery)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_RefreshToFirstRows, ReceiptQuery, ReceiptQuery)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    // Keep the user's settings and files out of it.
    QTemporaryDir home;
    // Set before QApplication and before any settings are read, so that both see the temporary
    // folders.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    // Runs without a display unless the caller has chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Has to come before the benchmarks run: they open these files and divide by the number of
    // typed texts.
    MakeFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Deleting the QTemporaryDir removes both database files with it.
    delete Folder;
    return 0;
}
