// The phone-message fetch over a big mailbox, first (nothing remembered) and repeated, beside
// its floors: grep -l for the class header over the same files, and a bare listing.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <dirent.h>

#include "benchmailbox.h"
#include "mail/postoffice/maildir.h"
#include "phonemsg/notetext.h"

namespace {

using BenchMailbox::MessageCount;
using BenchMailbox::PhoneCount;
using BenchMailbox::Sample;

// Set once in main before the benchmarks run; the BENCHMARK registrations happen earlier, at
// static initialisation, but read nothing from it.
QString Mailbox;

void BM_FetchFirst(benchmark::State &state)
{
    const QString phone = QString::fromUtf16(PhoneMessageClass);
    for (auto _ : state) {
        // A new Maildir object in every timed iteration keeps this the first fetch; moved above
        // the loop, it would measure the repeated one.
        Maildir box(Mailbox);
        const QList<MessageHeader> found = box.fetch(phone);
        if (found.size() != PhoneCount)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FetchFirst)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FetchRepeated(benchmark::State &state)
{
    const QString phone = QString::fromUtf16(PhoneMessageClass);
    Maildir box(Mailbox);
    // This untimed fetch uses up the first-fetch cost, so that the loop below sees only fetches by
    // an object that has already read the mailbox.
    box.fetch(phone);
    for (auto _ : state) {
        const QList<MessageHeader> found = box.fetch(phone);
        if (found.size() != PhoneCount)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FetchRepeated)->Unit(benchmark::kMillisecond)->UseRealTime();

// A repeated fetch after one new message arrived: the folder is listed again, and only the new
// file is read.
void BM_FetchAfterADelivery(benchmark::State &state)
{
    const QString phone = QString::fromUtf16(PhoneMessageClass);
    Maildir box(Mailbox);
    box.fetch(phone);
    // An ordinary message, so the expected count stays at PhoneCount although the mailbox has
    // grown by one file.
    const QByteArray ordinary = Sample(1, false);
    for (auto _ : state) {
        // Delivery and clean-up are kept off the clock; only the fetch between ResumeTiming and
        // the next PauseTiming is measured.
        state.PauseTiming();
        const QString id = box.deliver(ordinary);
        state.ResumeTiming();
        const QList<MessageHeader> found = box.fetch(phone);
        state.PauseTiming();
        // Takes the delivered file out again, so that each iteration starts from the same 10,000
        // messages and BM_Listing, which insists on exactly that number, still passes afterwards.
        QFile::remove(Mailbox + QStringLiteral("/new/") + id);
        if (found.size() != PhoneCount)
            state.SkipWithError("wrong count");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FetchAfterADelivery)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GrepFloor(benchmark::State &state)
{
    for (auto _ : state) {
        QProcess grep;
        grep.setWorkingDirectory(Mailbox);
        grep.setStandardOutputFile(QProcess::nullDevice());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The C locale makes grep compare plain bytes, without the cost of decoding multibyte
        // text, which keeps the floor low.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        grep.setProcessEnvironment(environment);
        // -l lets grep leave a file at its first match, and -F takes the dots in the class name
        // literally.
        grep.start(QStringLiteral("grep"), {QStringLiteral("-l"), QStringLiteral("-r"), QStringLiteral("-F"),
                                            QStringLiteral("X-Message-Class: IPM.QVRRingwell.PhoneMsg"),
                                            QStringLiteral("new"), QStringLiteral("cur")});
        // grep exits with 0 when at least one file matched, so this catches a missing header but
        // does not check the number of matches.
        if (!grep.waitForFinished(60000) || grep.exitCode() != 0)
            state.SkipWithError("grep failed");
    }
}
// Real time matters here: the work is done in a child process, whose CPU time the benchmark's own
// CPU clock would not count.
BENCHMARK(BM_GrepFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Listing(benchmark::State &state)
{
    const QByteArray root = QFile::encodeName(Mailbox);
    for (auto _ : state) {
        // Counts the entries of new and cur together, leaving out names that start with a dot,
        // among them "." and "..".
        int names = 0;
        for (const char *folder : {"/new", "/cur"}) {
            DIR *listing = opendir((root + folder).constData());
            while (const dirent *item = readdir(listing))
                names += item->d_name[0] != '.';
            closedir(listing);
        }
        if (names != MessageCount)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(names);
    }
}
BENCHMARK(BM_Listing)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid())
        return 2;
    Mailbox = folder.path() + QStringLiteral("/bob");
    // The mailbox must be complete before RunSpecifiedBenchmarks; it is removed with the temporary
    // folder when main returns.
    BenchMailbox::Make(Mailbox);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
