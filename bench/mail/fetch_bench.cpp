// The phone-message fetch over a big mailbox, first (nothing remembered) and repeated, beside
// its floors: grep -l for the class header over the same files, and a bare listing.
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <dirent.h>

#include "mail/mapi/mimemessage.h"
#include "mail/postoffice/maildir.h"
#include "phonemsg/notetext.h"

namespace {

constexpr int MessageCount = 10000;
constexpr int PhoneCount = 1000;

QString Mailbox;

QByteArray Sample(int i, bool phone)
{
    MimeFields fields;
    fields.from = MimeAddress{QStringLiteral("Sender %1").arg(i % 37), QStringLiteral("s%1@postoffice").arg(i % 37)};
    fields.to = {MimeAddress{QStringLiteral("Bob Roe"), QStringLiteral("bob@postoffice")}};
    fields.date = QDateTime::currentDateTime();
    fields.messageId = QStringLiteral("bench%1@postoffice").arg(i);
    if (phone) {
        fields.subject = QStringLiteral("PHONE: Caller %1\t555-%2").arg(i).arg(i % 10000, 4, 10, QLatin1Char('0'));
        fields.noteText = QStringLiteral("To: Bob Roe\r\nCaller: Caller %1\r\n").arg(i) + QString(400, QLatin1Char('n'));
        fields.messageClass = QString::fromUtf16(PhoneMessageClass);
    } else {
        fields.subject = QStringLiteral("Ordinary mail %1").arg(i);
        fields.noteText = QString(2000 + (i % 7) * 300, QLatin1Char('m'));
    }
    return BuildMimeMessage(fields);
}

// 10,000 messages, every tenth a phone message, half of them read.
void MakeMailbox(const QString &path)
{
    Maildir(path).ensure();
    const qint64 start = QDateTime::currentSecsSinceEpoch() - MessageCount;
    for (int i = 0; i < MessageCount; ++i) {
        const bool phone = i % (MessageCount / PhoneCount) == 0;
        const bool read = i % 2 == 0;
        const QString name = QStringLiteral("%1.M%2P4242Q%3.bench").arg(start + i).arg(i * 7).arg(i);
        QFile file(path + (read ? QStringLiteral("/cur/") + name + QStringLiteral(":2,S") : QStringLiteral("/new/") + name));
        if (!file.open(QIODevice::WriteOnly) || file.write(Sample(i, phone)) < 0)
            qFatal("cannot write the benchmark mailbox");
    }
}

void BM_FetchFirst(benchmark::State &state)
{
    const QString phone = QString::fromUtf16(PhoneMessageClass);
    for (auto _ : state) {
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
    const QByteArray ordinary = Sample(1, false);
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = box.deliver(ordinary);
        state.ResumeTiming();
        const QList<MessageHeader> found = box.fetch(phone);
        state.PauseTiming();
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
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        grep.setProcessEnvironment(environment);
        grep.start(QStringLiteral("grep"), {QStringLiteral("-l"), QStringLiteral("-r"), QStringLiteral("-F"),
                                            QStringLiteral("X-Message-Class: IPM.QVRRingwell.PhoneMsg"),
                                            QStringLiteral("new"), QStringLiteral("cur")});
        if (!grep.waitForFinished(60000) || grep.exitCode() != 0)
            state.SkipWithError("grep failed");
    }
}
BENCHMARK(BM_GrepFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Listing(benchmark::State &state)
{
    const QByteArray root = QFile::encodeName(Mailbox);
    for (auto _ : state) {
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
    MakeMailbox(Mailbox);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
