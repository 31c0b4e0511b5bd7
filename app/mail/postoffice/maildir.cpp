#include "mail/postoffice/maildir.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSysInfo>

#include <algorithm>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "mail/mapi/mailerror.h"
#include "mail/mapi/mimemessage.h"

namespace {

// Header blocks longer than this are not mail.
constexpr qsizetype HeaderLimit = 1024 * 1024;
// Nor are files longer than this.
constexpr qint64 MessageLimit = 64 * 1024 * 1024;

const char *const Folders[] = {"new", "cur"};

[[noreturn]] void Fail(const QString &what)
{
    throw MailError(MailErrorNumber::Failure, what);
}

bool HasReadFlag(const char *fileName)
{
    const char *info = strstr(fileName, ":2,");
    return info && strchr(info + 3, 'S');
}

// Delivery time: the seconds at the start of the unique name; else the file's time.
QDateTime ReceivedTime(const QByteArray &id, qint64 modified)
{
    qint64 seconds = 0;
    int digits = 0;
    for (char c : id) {
        if (c < '0' || c > '9')
            break;
        seconds = seconds * 10 + (c - '0');
        if (++digits > 12)
            break;
    }
    if (digits == 0 || digits > 12)
        seconds = modified;
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// Message classes compare without regard to case; the stored one is kept trimmed.
bool ClassMatches(const QByteArray &stored, const QByteArray &wanted)
{
    return wanted.isEmpty()
        || (stored.size() == wanted.size() && qstrnicmp(stored.constData(), wanted.constData(), wanted.size()) == 0);
}

class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { if (m_fd >= 0) ::close(m_fd); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    int release() { const int fd = m_fd; m_fd = -1; return fd; }

private:
    int m_fd;
};

bool WriteAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

QString Maildir::Located::filePath() const
{
    return folder + QLatin1Char('/') + fileName;
}

Maildir::Maildir(QString path)
    : m_path(std::move(path))
{
}

void Maildir::ensure() const
{
    for (const char *folder : {"tmp", "new", "cur"}) {
        if (!QDir().mkpath(m_path + QLatin1Char('/') + QLatin1String(folder)))
            Fail(QStringLiteral("The mailbox folder %1 cannot be made").arg(m_path));
    }
}

QString Maildir::UniqueName()
{
    static QAtomicInteger<quint32> counter;
    timeval now{};
    gettimeofday(&now, nullptr);
    QString host = QSysInfo::machineHostName();
    host.replace(QLatin1Char('/'), QStringLiteral("\\057")).replace(QLatin1Char(':'), QStringLiteral("\\072"));
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    return QStringLiteral("%1.M%2P%3Q%4R%5.%6")
        .arg(now.tv_sec)
        .arg(now.tv_usec, 6, 10, QLatin1Char('0'))  // so names of one second sort in delivery order
        .arg(getpid())
        .arg(counter.fetchAndAddRelaxed(1) + 1)
        .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'))
        .arg(host);
}

bool Maildir::IsValidId(const QString &id)
{
    return !id.isEmpty() && !id.startsWith(QLatin1Char('.')) && !id.contains(QLatin1Char('/'))
        && !id.contains(QLatin1Char(':')) && !id.contains(QChar(0)) && id.size() <= 255;
}

void Maildir::writeAndRename(const QString &name, const QByteArray &target, const QByteArray &message,
                             const QString &failure) const
{
    const QByteArray temporary = QFile::encodeName(m_path + QStringLiteral("/tmp/") + name);
    Fd fd(::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660));
    if (fd.get() < 0)
        Fail(QStringLiteral("The message cannot be written into %1").arg(m_path));
    const bool written = WriteAll(fd.get(), message) && ::fsync(fd.get()) == 0;
    if (::close(fd.release()) != 0 || !written || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        Fail(failure);
    }
}

QString Maildir::deliver(const QByteArray &message) const
{
    const QString name = UniqueName();
    writeAndRename(name, QFile::encodeName(m_path + QStringLiteral("/new/") + name), message,
                   QStringLiteral("The message cannot be delivered into %1").arg(m_path));
    return name;
}

bool Maildir::readHeaders(int folder, const char *name, Cached &entry) const
{
    Fd fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return false;  // gone meanwhile, or a link that might lead out of the post office
    struct stat info{};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    entry = Cached{};
    entry.inode = info.st_ino;
    entry.modified = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    entry.size = info.st_size;

    char small[4096];
    ssize_t got = ::read(fd.get(), small, sizeof small);
    if (got < 0)
        return false;
    HeaderScan scan = ScanHeaders(small, got);
    if (!scan.complete && got == static_cast<ssize_t>(sizeof small)) {
        QByteArray block(small, got);
        while (!scan.complete && block.size() < HeaderLimit) {
            const qsizetype before = block.size();
            block.resize(std::min<qsizetype>(before * 4, HeaderLimit));
            got = ::read(fd.get(), block.data() + before, block.size() - before);
            if (got <= 0) {
                block.resize(before);
                break;
            }
            block.resize(before + got);
            scan = ScanHeaders(block.constData(), block.size());
        }
    }
    entry.messageClass = scan.messageClass.isNull() ? QByteArray("") : scan.messageClass.trimmed();
    entry.rawSubject = scan.subject;
    entry.rawFrom = scan.from;
    return true;
}

void Maildir::decode(Cached &entry)
{
    const QByteArray &id = entry.id;
    MessageHeader &header = entry.header;
    header.id = QString::fromUtf8(id);
    header.subject = DecodeHeaderText(entry.rawSubject);
    const MimeAddress from = DecodeMailbox(entry.rawFrom);
    header.originatorName = from.displayName.isEmpty() ? from.address : from.displayName;
    header.originatorAddress = from.address;
    header.received = ReceivedTime(id, entry.modified / 1000000000LL);
    header.messageClass = QString::fromUtf8(entry.messageClass);
    entry.rawSubject.clear();
    entry.rawFrom.clear();
    entry.decoded = true;
}

Maildir::FolderState Maildir::folderState(int index) const
{
    struct stat info{};
    const QByteArray path = QFile::encodeName(m_path) + '/' + Folders[index];
    if (::stat(path.constData(), &info) != 0)
        return FolderState{};
    return FolderState{static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino),
                       info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
}

QList<MessageHeader> Maildir::fetch(const QString &messageClass)
{
    const QByteArray wanted = messageClass.trimmed().toUtf8();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const qint64 started = now.tv_sec * 1000000000LL + now.tv_nsec;
    ++m_generation;
    qsizetype seen = 0;
    bool listedBoth = true;
    for (int i = 0; i < 2; ++i) {
        // Every delivery, flag change, save in place and delete renames or unlinks in new/ or
        // cur/, which changes that folder's time: with its time as it was, its listing is too.
        FolderListing &listing = m_listings[i];
        const FolderState state = folderState(i);
        if (listing.usable && listing.wanted == wanted && listing.state == state) {
            listedBoth = false;
            continue;
        }
        seen += listFolder(i, wanted, listing);
        // A folder changed during the listing, or so shortly before it that a second change
        // could keep its time, is listed again next time.
        constexpr qint64 Racy = 2000000000LL;
        listing.wanted = wanted;
        listing.state = state;
        listing.usable = state.modified != 0 && folderState(i) == state && state.modified + Racy < started;
    }

    QList<MessageHeader> found;
    found.reserve(static_cast<qsizetype>(m_listings[0].headers.size() + m_listings[1].headers.size()));
    found.append(QList<MessageHeader>(m_listings[0].headers.begin(), m_listings[0].headers.end()));
    for (const MessageHeader &header : m_listings[1].headers) {
        // Renamed into cur/ while new/ was listed: listed once, as it is now.
        if (const auto early = m_listings[0].where.constFind(header.id); early != m_listings[0].where.constEnd())
            found[static_cast<qsizetype>(early->match)] = header;
        else
            found.append(header);
    }
    std::sort(found.begin(), found.end(), [](const MessageHeader &a, const MessageHeader &b) {
        const qint64 left = a.received.toSecsSinceEpoch();
        const qint64 right = b.received.toSecsSinceEpoch();
        return left != right ? left < right : a.id < b.id;
    });
    // Forget files that have gone, once they outnumber the ones still there.
    if (listedBoth && m_cache.size() > 2 * seen + 64) {
        for (auto entry = m_cache.begin(); entry != m_cache.end();)
            entry = entry->generation == m_generation ? std::next(entry) : m_cache.erase(entry);
    }
    return found;
}

qsizetype Maildir::listFolder(int index, const QByteArray &wanted, FolderListing &listing)
{
    listing.headers.clear();
    listing.where.clear();
    const bool inCur = index == 1;
    const QByteArray folderPath = QFile::encodeName(m_path) + '/' + Folders[index];
    const int folder = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        Fail(QStringLiteral("The mailbox %1 cannot be read").arg(m_path));
    DIR *entries = ::fdopendir(folder);
    if (!entries) {
        ::close(folder);
        Fail(QStringLiteral("The mailbox %1 cannot be read").arg(m_path));
    }
    qsizetype seen = 0;
    while (const dirent *item = ::readdir(entries)) {
        const char *name = item->d_name;
        if (name[0] == '.' || (item->d_type != DT_REG && item->d_type != DT_UNKNOWN))
            continue;
        const char *colon = strchr(name, ':');
        const QByteArray id = QByteArray::fromRawData(name, colon ? colon - name : qstrlen(name));
        auto cached = m_cache.find(item->d_ino);
        if (cached == m_cache.end() || cached->id != id) {
            Cached entry;
            if (!readHeaders(folder, name, entry))
                continue;
            entry.id = QByteArray(id.constData(), id.size());
            cached = m_cache.insert(entry.inode, entry);
        } else if (ClassMatches(cached->messageClass, wanted)) {
            // A save in place brings a new file; make sure this is still the one remembered.
            struct stat info{};
            if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            const qint64 modified = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
            if (info.st_ino != cached->inode || modified != cached->modified || info.st_size != cached->size) {
                Cached entry;
                if (!readHeaders(folder, name, entry))
                    continue;
                entry.id = cached->id;
                m_cache.erase(cached);
                cached = m_cache.insert(entry.inode, entry);
            }
        }
        cached->generation = m_generation;
        ++seen;
        if (!ClassMatches(cached->messageClass, wanted))
            continue;
        if (!cached->decoded)
            decode(*cached);
        const bool read = inCur && HasReadFlag(name);
        // Two names of one message (a flag change under way): the later one counts.
        if (const auto listed = listing.where.find(cached->header.id); listed != listing.where.end()) {
            *listed = Listed{inCur, QByteArray(name), listed->match};
            listing.headers[listed->match].read = read;
            continue;
        }
        listing.where.insert(cached->header.id, Listed{inCur, QByteArray(name), listing.headers.size()});
        listing.headers.push_back(cached->header);
        listing.headers.back().read = read;
    }
    ::closedir(entries);
    return seen;
}

void Maildir::forget(const QString &id)
{
    for (FolderListing &listing : m_listings) {
        if (listing.where.remove(id) > 0)
            listing.usable = false;
    }
}

Maildir::Located Maildir::locate(const QString &id)
{
    if (!IsValidId(id))
        Fail(QStringLiteral("\"%1\" is not a message identifier").arg(id));
    for (const FolderListing &listing : m_listings) {
        if (const auto hint = listing.where.constFind(id); hint != listing.where.constEnd()) {
            const Located listed{hint->inCur ? QStringLiteral("cur") : QStringLiteral("new"), QFile::decodeName(hint->fileName)};
            if (isFile(listed))
                return listed;
        }
    }
    if (const std::optional<Located> found = otherFileOf(id, Located{}))  // any file of it
        return *found;
    throw MailError(MailErrorNumber::Failure, QStringLiteral("The message is no longer in the mailbox"));
}

bool Maildir::isFile(const Located &place) const
{
    struct stat info{};
    return ::lstat(QFile::encodeName(m_path + QLatin1Char('/') + place.filePath()).constData(), &info) == 0
        && S_ISREG(info.st_mode);
}

QByteArray Maildir::read(const QString &id)
{
    const Located place = locate(id);
    Fd fd(::open(QFile::encodeName(m_path + QLatin1Char('/') + place.filePath()).constData(),
                 O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info{};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        Fail(QStringLiteral("The message cannot be read"));
    if (info.st_size > MessageLimit)
        Fail(QStringLiteral("The message is too large to be read"));
    QByteArray bytes(info.st_size, Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

void Maildir::markRead(const QString &id)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Located place = locate(id);
        QString flags;
        if (const int info = place.fileName.indexOf(QStringLiteral(":2,")); info >= 0)
            flags = place.fileName.mid(info + 3);
        if (place.folder == QLatin1String("cur") && flags.contains(QLatin1Char('S')))
            return;
        flags += QLatin1Char('S');
        std::sort(flags.begin(), flags.end());
        const Located target{QStringLiteral("cur"), id + QStringLiteral(":2,") + flags};
        if (::rename(QFile::encodeName(m_path + QLatin1Char('/') + place.filePath()).constData(),
                     QFile::encodeName(m_path + QLatin1Char('/') + target.filePath()).constData()) == 0) {
            forget(id);
            return;
        }
        forget(id);  // moved by another copy meanwhile: look again
    }
    Fail(QStringLiteral("The message cannot be marked as read"));
}

void Maildir::replace(const QString &id, const QByteArray &message)
{
    const Located place = locate(id);
    writeAndRename(UniqueName(), QFile::encodeName(m_path + QLatin1Char('/') + place.filePath()), message,
                   QStringLiteral("The message cannot be saved"));
    // Another copy may have renamed the old file (a read flag) just before: the saved text then
    // takes that file's place too, so that only the new text is left under the identifier.
    Located saved = place;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::optional<Located> other = otherFileOf(id, saved);
        if (!other)
            break;
        const QByteArray from = QFile::encodeName(m_path + QLatin1Char('/') + saved.filePath());
        const QByteArray to = QFile::encodeName(m_path + QLatin1Char('/') + other->filePath());
        if (::rename(from.constData(), to.constData()) != 0)
            break;
        saved = *other;
    }
}

std::optional<Maildir::Located> Maildir::otherFileOf(const QString &id, const Located &besides) const
{
    const QString prefix = id + QLatin1Char(':');
    const auto isOther = [&](const Located &place) {
        return place.folder != besides.folder || place.fileName != besides.fileName;
    };
    const Located fresh{QStringLiteral("new"), id};
    if (isOther(fresh) && isFile(fresh))
        return fresh;
    const QStringList current = QDir(m_path + QStringLiteral("/cur")).entryList(QDir::Files | QDir::System);
    for (const QString &name : current) {
        if (name.startsWith(prefix) && isOther(Located{QStringLiteral("cur"), name}))
            return Located{QStringLiteral("cur"), name};
    }
    return std::nullopt;
}

void Maildir::remove(const QString &id)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Located place = locate(id);
        if (::unlink(QFile::encodeName(m_path + QLatin1Char('/') + place.filePath()).constData()) == 0) {
            forget(id);
            return;
        }
        forget(id);
    }
    Fail(QStringLiteral("The message cannot be deleted"));
}
