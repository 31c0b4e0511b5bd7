// Opening a message parses its note text; the pending list and printing parse many.
#include <benchmark/benchmark.h>

#include "phonemsg/notetext.h"

namespace {

// A filled-in message in which only the note's length varies, so that differences between the runs
// come from the note.
PhoneMessage sample(int noteLength)
{
    PhoneMessage m;
    m.to = QStringLiteral("Pat Quinn");
    m.date = QStringLiteral("5/14/96");
    m.time = QStringLiteral("2:35 PM");
    m.caller = QStringLiteral("Dana Ruiz");
    m.company = QStringLiteral("Acme Tool Supply");
    m.phone = QStringLiteral("555-0142");
    m.actions.set(0).set(2).set(5);
    m.note = QString(noteLength, QLatin1Char('n'));
    m.logId = QStringLiteral("57");
    m.receiptRequested = true;
    return m;
}

void BM_BuildNoteText(benchmark::State &state)
{
    // range(0) is the note length given by Arg below, 30 or 2,000 characters; the message is built
    // once, outside the timed loop.
    const PhoneMessage m = sample(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildNoteText(m));
}
BENCHMARK(BM_BuildNoteText)->Arg(30)->Arg(2000);

void BM_ParseNoteText(benchmark::State &state)
{
    // The parser's input comes from BuildNoteText, so a change to the text it writes also changes
    // what is measured here.
    const QString text = BuildNoteText(sample(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseNoteText(text));
}
BENCHMARK(BM_ParseNoteText)->Arg(30)->Arg(2000);

} // namespace

BENCHMARK_MAIN();
