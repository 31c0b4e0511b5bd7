// Type-ahead in the real main window's caller box, with the real settings, over caller files of
// 10,000, 100,000 and 1,000,000 callers: the time from a key press to the completion shown (the
// box's text, selection and paint, the company and phone filled), for 1,000 keystrokes, each the
// third to sixth letter of a caller's name; beside it, in alternating rounds, the floor: the raw
// sqlite3 seek of the same typed texts on a copy of the file. The growth between sizes is
// printed at the end.
// "completed" counts the keystrokes that completed a name; the seek misses a name whose accented
// letter ("Lee Jö") sorts after a plain one at that place ("Lee John").
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <vector>

#include <sqlite3.h>

#include "benchcallers.h"
#include "data/jet/generalorder.h"
#include "data/moddata.h"
#include "floorrounds.h"
#include "mainwin/frmmain.h"
#include "privatehome.h"
#include "settings/settings.h"

namespace {

constexpr int Keystrokes = 1000;
const int CallerSizes[] = {10000, 100000, 1000000};

// A key with its letter, as the keyboard gives it; QTest's letter keys know only part of Latin-1.
void TypeKey(QWidget *widget, QChar letter)
{
    const char16_t upper = letter.toUpper().unicode();
    QTest::sendKeyEvent(QTest::Click, widget, upper < 0x100 ? Qt::Key(upper) : Qt::Key_unknown, QString(letter),
                        Qt::NoModifier);
}

struct Sample {
    QString name;
    int letters;   // typed before the timed key
};

struct CallerSet {
    QString path;
    int callers;
    std::vector<Sample> samples;   // empty until the file is made
};

// Made when first needed, so that a run of one size makes only its own.
void MakeCallers(CallerSet &file)
{
    if (!file.samples.empty())
        return;
    const QStringList names = FillCallerFile(file.path, file.callers);
    if (names.isEmpty())
        qFatal("could not make the caller file");
    for (int i = 0; i < Keystrokes; ++i) {
        const QString &name = names[QRandomGenerator::global()->bounded(int(names.size()))];
        file.samples.push_back({name, 2 + i % 4});
    }
}

// One round of keystrokes in the window: the time of each timed key, and how many completed.
std::vector<double> TypeRound(frmMain *window, const std::vector<Sample> &samples, int &completed)
{
    auto *caller = static_cast<QLineEdit *>(window->tbMsg[4]);
    std::vector<double> times;
    completed = 0;
    for (int i = 0; i < Keystrokes; ++i) {
        const Sample &sample = samples[size_t(i) % samples.size()];
        window->ComposeMessage();
        caller->setFocus();
        for (const QChar letter : sample.name.left(sample.letters))
            TypeKey(caller, letter);
        const QChar key = sample.name[sample.letters];
        const auto begin = std::chrono::steady_clock::now();
        TypeKey(caller, key);
        caller->repaint();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
        // A completion: the typed letters, then the rest of a stored name selected.
        completed += caller->text().startsWith(sample.name.left(sample.letters + 1), Qt::CaseInsensitive)
            && caller->selectionStart() == sample.letters + 1;
    }
    return times;
}

// The floor: the same typed texts sought with raw sqlite3 on the same file.
std::vector<double> SeekRound(sqlite3_stmt *seek, const std::vector<Sample> &samples)
{
    std::vector<double> times;
    for (int i = 0; i < Keystrokes; ++i) {
        const Sample &sample = samples[size_t(i) % samples.size()];
        const QString typed = sample.name.left(sample.letters + 1);
        const auto begin = std::chrono::steady_clock::now();
        sqlite3_bind_text16(seek, 1, typed.utf16(), int(typed.size() * 2), SQLITE_STATIC);
        QString name;
        if (sqlite3_step(seek) == SQLITE_ROW)
            name = QString(reinterpret_cast<const QChar *>(sqlite3_column_text16(seek, 1)), sqlite3_column_bytes16(seek, 1) / 2);
        sqlite3_reset(seek);
        const auto end = std::chrono::steady_clock::now();
        if (name.isEmpty())
            qFatal("the raw seek found nothing for %s", qPrintable(typed));
        benchmark::DoNotOptimize(name);
        times.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
    }
    return times;
}

void BM_TypeAheadKeyToCompletion(benchmark::State &state, frmMain *window, CallerSet *file)
{
    const int callers = int(state.range(0));
    MakeCallers(*file);
    CloseCallerDatabase();
    Settings::shared().SetCallerMDB(file->path);
    window->ComposeMessage();
    if (!CallerDbOpen())
        qFatal("the caller file did not open");
    // The window holds its file locked: the floor reads a copy of the same bytes.
    const QString copy = file->path + QStringLiteral(".floor");
    QFile::remove(copy);
    if (!QFile::copy(file->path, copy))
        qFatal("cannot copy the caller file");
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(copy.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        qFatal("raw open failed");
    RegisterGeneralOrder(handle);
    sqlite3_stmt *seek = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT rowid, Name, Company, Phone FROM Caller WHERE Name >= ? ORDER BY Name, rowid LIMIT 1",
                           -1, &seek, nullptr) != SQLITE_OK)
        qFatal("raw prepare failed: %s", sqlite3_errmsg(handle));
    std::vector<double> keys, seeks;
    FloorRounds rounds;
    int completed = 0;
    int round = 0;
    for (auto _ : state) {
        if (round++ % 2 == 0) {
            seeks = SeekRound(seek, file->samples);
            keys = TypeRound(window, file->samples, completed);
        } else {
            keys = TypeRound(window, file->samples, completed);
            seeks = SeekRound(seek, file->samples);
        }
        rounds.measured.push_back(Median(keys));
        rounds.floor.push_back(Median(seeks));
    }
    sqlite3_finalize(seek);
    sqlite3_close(handle);
    ReportBesideFloor(state, rounds, "type-ahead key to completion, ms", callers);
    std::sort(keys.begin(), keys.end());
    state.counters["p99_ms"] = keys[keys.size() * 99 / 100];
    state.counters["worst_ms"] = keys.back();
    state.counters["completed"] = completed;
}

} // namespace

int main(int argc, char **argv)
{
    // Keep the user's settings and files out of it.
    PrivateHome home;
    if (!home.isValid())
        return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    std::vector<CallerSet> files;
    for (const int callers : CallerSizes)
        files.push_back({home.filePath(QStringLiteral("rgwell-%1.mdb").arg(callers)), callers, {}});
    Settings::shared().SetCallerEnabled(true);

    frmMain window;
    window.show();
    for (size_t i = 0; i < files.size(); ++i)
        benchmark::RegisterBenchmark("BM_TypeAheadKeyToCompletion", BM_TypeAheadKeyToCompletion, &window, &files[i])
            ->Arg(CallerSizes[i])
            ->Unit(benchmark::kMillisecond)
            ->Iterations(4);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintGrowth();
    return 0;
}
