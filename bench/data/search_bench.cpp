// Finding in a message log of a million records: each kind of search as the log tab's data
// control runs it (the query, every record number found, the first rows read), beside the raw
// query of the full-text index alone on the same file, and the count of a caller's earlier calls.
// Adding the index to the log, once, is timed and printed at the start.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

#include "data/jet/connection.h"
#include "data/jet/datacontrol.h"
#include "data/jet/dbengine.h"
#include "data/jet/jettypes.h"
#include "data/logsearch.h"
#include "data/moddata.h"
#include "privatehome.h"
#include "settings/settings.h"

namespace {

constexpr int Records = 1000000;
QString BigLog;

// Made-up words of two or three syllables: the names, companies and notes of the office.
QString Word(int n)
{
    static const char *const syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "te", "vi", "do", "ar",
                                            "bel", "cor", "dan", "fer", "gol", "han", "jor", "mar", "nor", "pel"};
    QString word;
    do {
        word += QLatin1String(syllables[n % 20]);
        n /= 20;
    } while (n > 0);
    return word;
}

QString Capital(QString word)
{
    word[0] = word[0].toUpper();
    return word;
}

// Caller i is one of 100 first names and 400 last names; each record has a company of 2,000, a
// number of its own and six of 3,000 words in its note; the dates fall over ten years.
QString Caller(int i) { return Capital(Word(i % 100 + 20)) + QLatin1Char(' ') + Capital(Word(i / 100 % 400 + 400)); }
QString Company(int i) { return Capital(Word(i * 7 % 2000 + 8000)) + QStringLiteral(" Ltd"); }
QString Phone(int i) { return QStringLiteral("(5%1) %2-%3").arg(i % 100, 2, 10, QLatin1Char('0')).arg(i / 100 % 1000, 3, 10, QLatin1Char('0')).arg(i * 7 % 10000, 4, 10, QLatin1Char('0')); }
QString Note(QRandomGenerator &random)
{
    QStringList words;
    for (int k = 0; k < 6; ++k)
        words << Word(int(random.bounded(3000)) + 20000);
    return words.join(QLatin1Char(' '));
}
QDateTime Sent(int i) { return QDateTime(QDate(2016, 1, 1), QTime(8, 0), Qt::UTC).addSecs(qint64(i) * 315); }

void FillLog(const QString &path)
{
    if (!CreateLogDatabase(path))
        qFatal("could not make the log");
    Database db = DBEngine::Workspaces(0).OpenDatabase(path);
    QRandomGenerator random(27);
    db.BeginTrans();
    {
        Statement add(*db.connection(), QStringLiteral(
            "INSERT INTO Messages (DateSent, \"To\", Caller, Company, Phone, Note, Action, Sender, ReceiptRequested, ReceiptAcknowledged) "
            "VALUES (?, 'Pat Quinn', ?, ?, ?, ?, '025', '', 0, 0)"));
        for (int i = 0; i < Records; ++i) {
            add.bind(1, StoredDateText(Sent(i)));
            add.bind(2, Caller(i));
            add.bind(3, Company(i));
            add.bind(4, Phone(i));
            add.bind(5, Note(random));
            add.step();
            add.reset();
        }
    }
    db.CommitTrans();
    db.Close();
}

struct Search {
    const char *name;
    LogSearch search;
    QString rawMatch;   // the same words as the raw query of the index gives them
};

const std::vector<Search> &Searches()
{
    static const std::vector<Search> searches = [] {
        const int someone = 123457;
        QRandomGenerator random(27);
        QString note;
        for (int i = 0; i <= someone; ++i)
            note = Note(random);
        const QString twoWords = note.section(QLatin1Char(' '), 0, 1);
        const QString lastName = Caller(someone).section(QLatin1Char(' '), 1);
        return std::vector<Search>{
            {"caller's full name", LogSearch{.caller = Caller(someone)},
             QStringLiteral("Caller : (\"%1\"* \"%2\"*)").arg(Caller(someone).section(QLatin1Char(' '), 0, 0), lastName)},
            {"caller's last name", LogSearch{.caller = lastName}, QStringLiteral("Caller : (\"%1\"*)").arg(lastName)},
            {"two words of the note", LogSearch{.note = twoWords},
             QStringLiteral("Note : (\"%1\"* \"%2\"*)").arg(twoWords.section(QLatin1Char(' '), 0, 0), twoWords.section(QLatin1Char(' '), 1))},
            {"company and a month", LogSearch{.company = Company(someone), .from = QDate(2019, 3, 1), .to = QDate(2019, 3, 31)},
             QStringLiteral("Company : (\"%1\"* \"ltd\"*)").arg(Company(someone).section(QLatin1Char(' '), 0, 0))},
            {"seven digits of a number", LogSearch{.phone = Phone(someone).right(8)}, {}},
            {"one day", LogSearch{.from = Sent(someone).date(), .to = Sent(someone).date()}, {}},
        };
    }();
    return searches;
}

// The search as the log tab runs it, to its first rows read, newest first.
void BM_Search(benchmark::State &state)
{
    const Search &search = Searches()[size_t(state.range(0))];
    state.SetLabel(search.name);
    const FoundQuery query = FoundMessagesQuery(search.search);
    DataControl control;
    control.SetDatabaseName(BigLog);
    control.SetRecordSource(query.recordSource, query.values);
    for (auto _ : state)
        control.Refresh();
    while (control.canFetchMore({}))
        control.fetchMore({});
    state.counters["found"] = control.rowCount();
}
BENCHMARK(BM_Search)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The index's own query for the same words, read to its last record number.
void BM_RawIndexQuery(benchmark::State &state)
{
    const Search &search = Searches()[size_t(state.range(0))];
    state.SetLabel(search.name);
    Database db = DBEngine::Workspaces(0).OpenDatabase(BigLog);
    int found = 0;
    {
        Statement match(*db.connection(), QStringLiteral("SELECT rowid FROM LogText WHERE LogText MATCH ?"));
        for (auto _ : state) {
            match.bind(1, search.rawMatch);
            found = 0;
            while (match.step())
                ++found;
            match.reset();
        }
    }
    db.Close();
    state.counters["found"] = found;
}
BENCHMARK(BM_RawIndexQuery)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The count of a caller's earlier calls that a slip shows, by name and by number.
void BM_EarlierCalls(benchmark::State &state)
{
    const int someone = 123457;
    const CallerHistory history{Caller(someone), Phone(someone), Sent(someone), 0};
    int count = 0;
    for (auto _ : state)
        count = EarlierCalls(BigLog, history);
    state.counters["found"] = count;
}
BENCHMARK(BM_EarlierCalls)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    PrivateHome home;
    if (!home.isValid())
        return 2;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Ringwell"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTemporaryDir folder;
    BigLog = folder.filePath(QStringLiteral("msglog.mdb"));
    Settings::shared().SetMessageLog(BigLog);
    QElapsedTimer timer;
    timer.start();
    FillLog(BigLog);
    std::fprintf(stderr, "a log of %d records made in %.1f s\n", Records, timer.elapsed() / 1000.0);
    timer.restart();
    AddLogSearchIndex(BigLog);
    std::fprintf(stderr, "its index added in %.1f s\n", timer.elapsed() / 1000.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
