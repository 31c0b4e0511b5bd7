// Type-ahead in the main window's caller box over a caller file of 100,000 callers: the time
// from a key press to the completion shown (the box's text, selection and paint, the company and
// phone filled), for 1,000 keystrokes, each the third to sixth letter of a caller's name.
// "completed" counts the keystrokes that completed a name; the seek misses a name whose accented
// letter ("Lee Jö") sorts after a plain one at that place ("Lee John").
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <vector>

#include "benchcallers.h"
#include "data/moddata.h"
#include "mainwin/frmmain.h"
#include "privatehome.h"
#include "settings/settings.h"

namespace {

constexpr int Callers = 100000;
constexpr int Keystrokes = 1000;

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

void BM_TypeAheadKeyToCompletion(benchmark::State &state, frmMain *window, const std::vector<Sample> *samples)
{
    auto *caller = static_cast<QLineEdit *>(window->tbMsg[4]);
    std::vector<double> times;
    int completed = 0;
    for (auto _ : state) {
        times.clear();
        completed = 0;
        for (int i = 0; i < Keystrokes; ++i) {
            const Sample &sample = (*samples)[size_t(i) % samples->size()];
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
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p99_ms"] = times[times.size() * 99 / 100];
    state.counters["worst_ms"] = times.back();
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

    const QString path = home.filePath(QStringLiteral("rgwell.mdb"));
    std::vector<Sample> samples;
    const QStringList names = FillCallerFile(path, Callers);
    if (names.isEmpty())
        qFatal("could not make the caller file");
    for (int i = 0; i < Keystrokes; ++i) {
        const QString &name = names[QRandomGenerator::global()->bounded(int(names.size()))];
        samples.push_back({name, 2 + i % 4});
    }
    Settings::shared().SetCallerMDB(path);
    Settings::shared().SetCallerEnabled(true);

    frmMain window;
    window.show();
    window.ComposeMessage();
    if (!CallerDbOpen())
        qFatal("the caller file did not open");

    benchmark::RegisterBenchmark("BM_TypeAheadKeyToCompletion", BM_TypeAheadKeyToCompletion, &window, &samples)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
