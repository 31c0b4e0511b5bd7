// Printing and the log turn whole notes through ReplaceAll; a note may be a megabyte.
#include <benchmark/benchmark.h>

#include "text/modtext.h"

namespace {

// Lines of 70 characters, each ended by CR LF.
QString Note(qsizetype bytes)
{
    const QString line = QString(70, QLatin1Char('n')) + QStringLiteral("\r\n");
    return line.repeated(bytes / line.size());
}

void BM_ReplaceAllRemovesLineBreaks(benchmark::State &state)
{
    const QString note = Note(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReplaceAll(note, QStringLiteral("\r\n"), QString()));
    state.SetBytesProcessed(state.iterations() * note.size() * 2);
}
BENCHMARK(BM_ReplaceAllRemovesLineBreaks)->Arg(2000)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_ReplaceAllTurnsLineBreaksIntoBlanks(benchmark::State &state)
{
    const QString note = Note(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReplaceAll(note, QStringLiteral("\r\n"), QStringLiteral("  ")));
}
BENCHMARK(BM_ReplaceAllTurnsLineBreaksIntoBlanks)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
