// The post office inbox at 1k, 10k and 100k messages, with 1% and 10% of them phone messages
// (half of those unread), each figure beside its floor in the same run:
//   first fetch            beside a C reader of the same files (readdir, open, read the header);
//   repeated fetch         alone, with the receipt check after it, and both after a delivery;
//   start from the index   (warm) beside a bare Qt reader of the same files.
// Growth: each family fits O(N) over the three sizes (the "_BigO" and "_RMS" rows; a small
// RMS is linear). Rounds alternate with --benchmark_enable_random_interleaving=true.
// With "memory" as the only argument it prints, instead, the resident memory of a process
// ready with the inbox of 100k messages (1k and 50k phone messages) beside the Qt floor's.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "benchmailbox.h"
#include "mail/mime/mimemessage.h"
#include "mail/postoffice/mailboxindex.h"
#include "mail/postoffice/maildir.h"
#include "phonemsg/notetext.h"
#include "privatehome.h"

namespace {

const QString ReceiptClass = QStringLiteral("IPC.QVR.RgWellReceipt");
QString Phone()
{
    return QString::fromUtf16(PhoneMessageClass);
}

QTemporaryDir *Root = nullptr;
std::map<std::pair<int, int>, QString> Made;  // (messages, phone percent) -> Maildir

int PhonesOf(int messages, int percent)
{
    return messages * percent / 100;
}

// messages files; every (100 / percent)th one a phone message, every other of those unread in
// new/; ordinary mail read in cur/ but for one in ten; one receipt.
QString MakeMailbox(int messages, int percent)
{
    const QString path = Root->path() + QStringLiteral("/m%1-%2/bob").arg(messages).arg(percent);
    QDir().mkpath(QFileInfo(path).absolutePath());
    Maildir(path).ensure();
    const qint64 start = QDateTime::currentSecsSinceEpoch() - messages - 100;
    QList<QByteArray> ordinary;
    for (int i = 0; i < 7; ++i)
        ordinary.append(BenchMailbox::Sample(i, false));
    const int every = 100 / percent;
    int phones = 0;
    for (int i = 0; i < messages; ++i) {
        const bool phone = i % every == 0;
        const bool unread = phone ? phones++ % 2 == 0 : i % 10 == 1;
        const QByteArray bytes = phone ? BenchMailbox::Sample(i, true) : ordinary[i % 7];
        const QByteArray name = QStringLiteral("%1.M%2P4242Q%3.bench").arg(start + i).arg(i % 1000000, 6, 10, QLatin1Char('0')).arg(i).toLatin1();
        const QByteArray file = QFile::encodeName(path) + (unread ? "/new/" + name : "/cur/" + name + ":2,S");
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, bytes.constData(), bytes.size()) != bytes.size() || ::close(fd) != 0)
            qFatal("cannot write the benchmark mailbox");
    }
    MimeFields receipt;
    receipt.from = MimeAddress{QStringLiteral("Ann Lee"), QStringLiteral("ann@postoffice")};
    receipt.subject = QStringLiteral("Receipt");
    receipt.messageClass = ReceiptClass;
    Maildir(path).deliver(BuildMimeMessage(receipt));
    const timespec past[2] = {{start, 0}, {start, 0}};
    for (const char *folder : {"/new", "/cur"})
        utimensat(AT_FDCWD, QFile::encodeName(path + QLatin1String(folder)).constData(), past, 0);
    return path;
}

QString Mailbox(int messages, int percent)
{
    auto &path = Made[{messages, percent}];
    if (path.isEmpty())
        path = MakeMailbox(messages, percent);
    return path;
}

void Check(benchmark::State &state, qsizetype found, int messages, int percent)
{
    if (found != PhonesOf(messages, percent))
        state.SkipWithError("wrong count");
}

// The floor of a first fetch: every file's header block read by plain C, the phone messages'
// subject and sender kept.
struct Floored {
    std::string id;
    std::string subject;
    std::string from;
    bool read = false;
};
std::vector<Floored> CReader(const QString &mailbox)
{
    std::vector<Floored> found;
    char block[4096];
    for (const char *sub : {"/new", "/cur"}) {
        const std::string folder = QFile::encodeName(mailbox).toStdString() + sub;
        DIR *dir = opendir(folder.c_str());
        const int dfd = dirfd(dir);
        while (const dirent *item = readdir(dir)) {
            if (item->d_name[0] == '.')
                continue;
            const int fd = openat(dfd, item->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                continue;
            const ssize_t got = read(fd, block, sizeof block - 1);
            close(fd);
            if (got <= 0)
                continue;
            block[got] = '\0';
            if (char *end = strstr(block, "\n\n"))
                *end = '\0';
            const char *cls = strstr(block, "\nX-Message-Class: IPM.QVRRingwell.PhoneMsg");
            if (!cls)
                continue;
            auto field = [&](const char *name) {
                const char *at = strstr(block, name);
                if (!at)
                    return std::string();
                at += strlen(name);
                const char *eol = strchr(at, '\n');
                return std::string(at, eol ? eol - at : strlen(at));
            };
            const char *colon = strchr(item->d_name, ':');
            found.push_back({std::string(item->d_name, colon ? colon - item->d_name : strlen(item->d_name)), field("\nSubject: "),
                             field("\nFrom: "), colon && strchr(colon, 'S')});
        }
        closedir(dir);
    }
    return found;
}

// The floor of a start: a bare Qt program reading the same files, the phone messages kept.
struct QtFloored {
    QString id;
    QString subject;
    QString from;
    bool read = false;
};
QList<QtFloored> QtReader(const QString &mailbox)
{
    QList<QtFloored> found;
    for (const char *sub : {"/new", "/cur"}) {
        QDirIterator it(mailbox + QLatin1String(sub), QDir::Files);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QByteArray block = file.read(4096);
            const qsizetype end = block.indexOf("\n\n");
            if (end >= 0)
                block.truncate(end);
            if (!block.contains("\nX-Message-Class: IPM.QVRRingwell.PhoneMsg"))
                continue;
            auto field = [&](const char *name) {
                const qsizetype at = block.indexOf(name);
                if (at < 0)
                    return QString();
                const qsizetype from = at + qstrlen(name);
                const qsizetype eol = block.indexOf('\n', from);
                return QString::fromUtf8(block.mid(from, eol < 0 ? -1 : eol - from));
            };
            const QString name = it.fileName();
            found.append({name.section(QLatin1Char(':'), 0, 0), field("\nSubject: "), field("\nFrom: "), name.contains(QLatin1String(":2,S"))});
        }
    }
    return found;
}

void FetchFirst(benchmark::State &state, int percent)
{
    const int messages = static_cast<int>(state.range(0));
    const QString path = Mailbox(messages, percent);
    for (auto _ : state) {
        Maildir box(path);
        Check(state, box.fetch(Phone()).size(), messages, percent);
    }
    state.SetComplexityN(messages);
}

void FetchFirstFloor(benchmark::State &state, int percent)
{
    const int messages = static_cast<int>(state.range(0));
    const QString path = Mailbox(messages, percent);
    for (auto _ : state)
        Check(state, static_cast<qsizetype>(CReader(path).size()), messages, percent);
    state.SetComplexityN(messages);
}

void FetchRepeated(benchmark::State &state, int percent)
{
    const int messages = static_cast<int>(state.range(0));
    Maildir box(Mailbox(messages, percent));
    box.fetch(Phone());
    for (auto _ : state)
        Check(state, box.fetch(Phone()).size(), messages, percent);
    state.SetComplexityN(messages);
}

void FetchRepeatedWithReceipts(benchmark::State &state, int percent)
{
    const int messages = static_cast<int>(state.range(0));
    Maildir box(Mailbox(messages, percent));
    box.fetch(Phone());
    for (auto _ : state) {
        Check(state, box.fetch(Phone()).size(), messages, percent);
        benchmark::DoNotOptimize(box.fetch(ReceiptClass));
    }
    state.SetComplexityN(messages);
}

// An alert cycle: one ordinary message delivered (by another copy), then the fetch, with or
// without the receipt check after it.
void Delivered(benchmark::State &state, int percent, bool receipts)
{
    const int messages = static_cast<int>(state.range(0));
    const QString path = Mailbox(messages, percent);
    Maildir box(path);
    Maildir other(path);
    box.fetch(Phone());
    const QByteArray ordinary = BenchMailbox::Sample(1, false);
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = other.deliver(ordinary);
        state.ResumeTiming();
        Check(state, box.fetch(Phone()).size(), messages, percent);
        if (receipts)
            benchmark::DoNotOptimize(box.fetch(ReceiptClass));
        state.PauseTiming();
        QFile::remove(path + QStringLiteral("/new/") + id);
        state.ResumeTiming();
    }
    state.SetComplexityN(messages);
}

void StartFromIndex(benchmark::State &state, int percent)
{
    const int messages = static_cast<int>(state.range(0));
    const QString path = Mailbox(messages, percent);
    const QString index = MailboxIndexPath(path);
    {
        Maildir box(path);
        box.keepIndexIn(index);
        box.fetch(Phone());
    }
    for (auto _ : state) {
        Maildir box(path);
        box.keepIndexIn(index);
        Check(state, box.fetch(Phone()).size(), messages, percent);
    }
    state.SetComplexityN(messages);
}

void StartFloor(benchmark::State &state, int percent)
{
    const int messages = static_cast<int>(state.range(0));
    const QString path = Mailbox(messages, percent);
    for (auto _ : state)
        Check(state, QtReader(path).size(), messages, percent);
    state.SetComplexityN(messages);
}

void Register()
{
    const struct {
        const char *name;
        void (*run)(benchmark::State &, int);
    } families[] = {
        {"FetchFirst", FetchFirst},
        {"FetchFirst_CFloor", FetchFirstFloor},
        {"FetchRepeated", FetchRepeated},
        {"FetchRepeated+Receipts", FetchRepeatedWithReceipts},
        {"AfterDelivery_Fetch", [](benchmark::State &s, int p) { Delivered(s, p, false); }},
        {"AfterDelivery_Fetch+Receipts", [](benchmark::State &s, int p) { Delivered(s, p, true); }},
        {"StartFromIndex", StartFromIndex},
        {"Start_QtFloor", StartFloor},
    };
    for (const int percent : {1, 10}) {
        for (const auto &family : families) {
            const std::string name = std::string(family.name) + "/phones" + std::to_string(percent) + "%";
            benchmark::RegisterBenchmark(name.c_str(), family.run, percent)
                ->Arg(1000)->Arg(10000)->Arg(100000)
                ->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity(benchmark::oN);
        }
    }
}

qint64 ResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// A child process: ready with the inbox as the program is (the phone messages and the
// receipts fetched and held), or as the Qt floor is; prints its resident memory in kB.
int MemoryChild(const QString &how, const QString &path)
{
    if (how == QLatin1String("ours")) {
        Maildir box(path);
        const QList<MessageHeader> phones = box.fetch(Phone());
        const QList<MessageHeader> receipts = box.fetch(ReceiptClass);
        std::printf("%lld %lld\n", ResidentKb(), qint64(phones.size()));
        return 0;
    }
    const QList<QtFloored> phones = QtReader(path);
    std::printf("%lld %lld\n", ResidentKb(), qint64(phones.size()));
    return 0;
}

int Memory(const QString &self)
{
    for (const int phones : {1000, 50000}) {
        const QString path = Mailbox(100000, phones / 1000);
        qint64 figures[2] = {};
        for (int round = 0; round < 6; ++round) {  // alternating, best of three each
            const QString how = round % 2 ? QStringLiteral("floor") : QStringLiteral("ours");
            QProcess child;
            child.start(self, {QStringLiteral("memory-child"), how, path});
            if (!child.waitForFinished(600000))
                return 1;
            const qint64 kb = child.readAllStandardOutput().split(' ').first().toLongLong();
            qint64 &best = figures[round % 2];
            best = best == 0 ? kb : std::min(best, kb);
        }
        std::printf("resident when ready, 100k messages / %d phone messages: ours %.1f MB, Qt floor %.1f MB, ratio %.2f\n",
                    phones, figures[0] / 1024.0, figures[1] / 1024.0, double(figures[0]) / double(figures[1]));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "memory-child") == 0)
        return MemoryChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    PrivateHome home;
    QTemporaryDir root;
    if (!home.isValid() || !root.isValid())
        return 2;
    Root = &root;
    if (argc == 2 && qstrcmp(argv[1], "memory") == 0)
        return Memory(QCoreApplication::applicationFilePath());
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
