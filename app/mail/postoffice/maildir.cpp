#include "mail/postoffice/maildir.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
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
#include "mail/mime/mimemessage.h"
#include "mail/postoffice/sharedfolder.h"

namespace {

// Header blocks longer than this are not mail.
constexpr qsizetype HeaderLimit = 1024 * 1024;
// Nor are files longer than this.
constexpr qint64 MessageLimit = 64 * 1024 * 1024;

[[noreturn]] void Fail(const QString &what)
{
    throw MailError(MailErrorNumber::Failure, what);
}

bool HasReadFlag(const char *fileName)
{
    const char *info = strstr(fileName, ":2,");
    return info && strchr(info + 3, 'S');
}

struct DeliveryTime {
    qint64 seconds = 0;
    qint64 microseconds = 0;
};

// The digits at the start of text from position at (at most maxDigits), or -1 for none.
qint64 NumberAt(const QByteArray &text, qsizetype &at, int maxDigits)
{
    qint64 number = 0;
    int digits = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        if (++digits > maxDigits)
            return -1;
        number = number * 10 + (text[at] - '0');
    }
    return digits == 0 ? -1 : number;
}

// Delivery time: as the unique name starts, "<seconds>.M<microseconds>" (ours and Dovecot's
// names); else the file's modification time, given in nanoseconds.
DeliveryTime DeliveryTimeOf(const QByteArray &id, qint64 modified)
{
    qsizetype at = 0;
    const qint64 seconds = NumberAt(id, at, 12);
    if (seconds < 0)
        return {modified / 1000000000LL, modified % 1000000000LL / 1000};
    qint64 microseconds = 0;
    if (id.mid(at, 2) == ".M") {
        at += 2;
        microseconds = std::max<qint64>(NumberAt(id, at, 6), 0);
    }
    return {seconds, microseconds};
}

// Message classes compare without regard to case; the stored one is kept trimmed.
bool ClassMatches(const QByteArray &stored, const QByteArray &wanted)
{
    return wanted.isEmpty()
        || (stored.size() == wanted.size() && qstrnicmp(stored.constData(), wanted.constData(), wanted.size()) == 0);
}

// The flags of a file name ("S" in "x:2,S"), empty for a name without them.
QString FlagsOf(const QString &fileName)
{
    const qsizetype info = fileName.indexOf(QStringLiteral(":2,"));
    return info < 0 ? QString() : fileName.mid(info + 3);
}

// Both sets of flags, in ASCII order as Maildir keeps them.
QString FlagsJoined(const QString &one, const QString &other)
{
    QString flags = one;
    for (const QChar c : other) {
        if (!flags.contains(c))
            flags += c;
    }
    std::sort(flags.begin(), flags.end());
    return flags;
}

QByteArray NameOf(const QString &fileName)
{
    return QFile::encodeName(fileName);
}

} // namespace

struct Maildir::Folders {
    Fd box;
    Fd tmp;
    Fd fresh;  // new/
    Fd cur;
    SharedModes modes;

    int of(bool inCur) const { return inCur ? cur.get() : fresh.get(); }
};

Maildir::Maildir(QString path)
    : m_path(std::move(path))
{
}

Maildir::Folders Maildir::openFolders(bool make) const
{
    const QFileInfo info(m_path);
    const Fd root = OpenRoot(info.absolutePath());
    Folders folders;
    folders.modes = ModesUnder(root.get());
    const QByteArray name = QFile::encodeName(info.fileName());
    const QString shownBox = QStringLiteral("The mailbox %1").arg(m_path);
    folders.box = make ? MakeFolder(root.get(), name.constData(), folders.modes, shownBox)
                       : OpenFolder(root.get(), name.constData(), shownBox);
    Fd *const subfolders[] = {&folders.tmp, &folders.fresh, &folders.cur};
    const char *const names[] = {"tmp", "new", "cur"};
    for (int i = 0; i < 3; ++i) {
        const QString shown = QStringLiteral("The mailbox folder %1/%2").arg(m_path, QLatin1String(names[i]));
        *subfolders[i] = make ? MakeFolder(folders.box.get(), names[i], folders.modes, shown)
                              : OpenFolder(folders.box.get(), names[i], shown);
    }
    return folders;
}

void Maildir::ensure() const
{
    openFolders(true);
}

void Maildir::removeStaleTemporaries() const
{
    constexpr time_t StaleSeconds = 36 * 60 * 60;
    const Folders folders = openFolders();
    DIR *listing = ListFolder(folders.tmp.get());
    if (!listing)
        return;
    const time_t before = ::time(nullptr) - StaleSeconds;
    while (const dirent *entry = ::readdir(listing)) {
        struct stat status {};
        if (::fstatat(folders.tmp.get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)
            && status.st_atime < before && status.st_mtime < before)
            ::unlinkat(folders.tmp.get(), entry->d_name, 0);
    }
    ::closedir(listing);
}

QString Maildir::UniqueName(qint64 seconds, qint64 microseconds)
{
    static QAtomicInteger<quint32> counter;
    timeval now{};
    gettimeofday(&now, nullptr);
    QString host = QSysInfo::machineHostName();
    host.replace(QLatin1Char('/'), QStringLiteral("\\057")).replace(QLatin1Char(':'), QStringLiteral("\\072"));
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    return QStringLiteral("%1.M%2P%3Q%4R%5.%6")
        .arg(seconds >= 0 ? seconds : qint64(now.tv_sec))
        .arg(seconds >= 0 ? microseconds : qint64(now.tv_usec), 6, 10, QLatin1Char('0'))  // so names of one second sort in delivery order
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

void Maildir::writeAndRename(const Folders &folders, const QString &name, bool intoCur, const QString &target,
                             const QByteArray &message, const timespec *modified, const QString &failure) const
{
    const QByteArray temporary = NameOf(name);
    Fd fd = CreateFile(folders.tmp.get(), temporary.constData(), folders.modes);
    if (!fd.isValid())
        Fail(QStringLiteral("The message cannot be written into %1").arg(m_path));
    bool written = WriteAll(fd.get(), message) && ::fsync(fd.get()) == 0;
    if (written && modified) {
        const timespec times[2] = {{0, UTIME_OMIT}, *modified};
        written = ::futimens(fd.get(), times) == 0;
    }
    if (::close(fd.release()) != 0 || !written
        || ::renameat(folders.tmp.get(), temporary.constData(), folders.of(intoCur), NameOf(target).constData()) != 0) {
        ::unlinkat(folders.tmp.get(), temporary.constData(), 0);
        Fail(failure);
    }
}

QString Maildir::deliver(const QByteArray &message) const
{
    const Folders folders = openFolders();
    QString name = UniqueName();
    writeAndRename(folders, name, false, name, message, nullptr,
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
    header.originatorName = from.displayName;
    header.originatorAddress = from.address;
    header.received = QDateTime::fromSecsSinceEpoch(DeliveryTimeOf(id, entry.modified).seconds, Qt::UTC);
    header.messageClass = QString::fromUtf8(entry.messageClass);
    entry.rawSubject.clear();
    entry.rawFrom.clear();
    entry.decoded = true;
}

Maildir::FolderState Maildir::folderState(int folder)
{
    struct stat info{};
    if (::fstat(folder, &info) != 0)
        return {};
    return {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino),
            info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
}

QList<MessageHeader> Maildir::fetch(const QString &messageClass)
{
    const QByteArray wanted = messageClass.trimmed().toUtf8();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const qint64 started = now.tv_sec * 1000000000LL + now.tv_nsec;
    ++m_generation;
    const Folders folders = openFolders();
    qsizetype seen = 0;
    bool listedBoth = true;
    for (int i = 0; i < 2; ++i) {
        // Every delivery, flag change, save in place and delete renames or unlinks in new/ or
        // cur/, which changes that folder's time: with its time as it was, its listing is too.
        FolderListing &listing = m_listings[i];
        const FolderState state = folderState(folders.of(i == 1));
        if (listing.usable && listing.wanted == wanted && listing.state == state) {
            listedBoth = false;
            continue;
        }
        seen += listFolder(folders, i, wanted, listing);
        // A folder changed during the listing, or so shortly before it that a second change
        // could keep its time, is listed again next time.
        constexpr qint64 Racy = 2000000000LL;
        listing.wanted = wanted;
        listing.state = state;
        listing.usable = state.modified != 0 && folderState(folders.of(i == 1)) == state && state.modified + Racy < started;
    }

    QList<MessageHeader> found;
    found.reserve(qsizetype(m_listings[0].headers.size()) + qsizetype(m_listings[1].headers.size()));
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

qsizetype Maildir::listFolder(const Folders &folders, int index, const QByteArray &wanted, FolderListing &listing)
{
    listing.headers.clear();
    listing.where.clear();
    const bool inCur = index == 1;
    DIR *entries = ListFolder(folders.of(inCur));
    if (!entries)
        Fail(QStringLiteral("The mailbox %1 cannot be read").arg(m_path));
    const int folder = ::dirfd(entries);
    qsizetype seen = 0;
    while (const dirent *item = ::readdir(entries)) {
        const char *name = item->d_name;
        if (name[0] == '.' || (item->d_type != DT_REG && item->d_type != DT_UNKNOWN))
            continue;
        const char *colon = strchr(name, ':');
        const QByteArray id = QByteArray::fromRawData(name, colon ? colon - name : qsizetype(qstrlen(name)));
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

Maildir::Located Maildir::locate(const Folders &folders, const QString &id)
{
    if (!IsValidId(id))
        Fail(QStringLiteral("\"%1\" is not a message identifier").arg(id));
    for (const FolderListing &listing : m_listings) {
        if (const auto hint = listing.where.constFind(id); hint != listing.where.constEnd()) {
            Located listed{hint->inCur, QFile::decodeName(hint->fileName)};
            if (isFile(folders, listed))
                return listed;
        }
    }
    const QList<Located> files = filesOf(folders, id);
    if (files.isEmpty())
        throw MailError(MailErrorNumber::InvalidMessage, QStringLiteral("The message is no longer in the mailbox"));
    return files.first();
}

bool Maildir::isFile(const Folders &folders, const Located &place) const
{
    struct stat info{};
    return ::fstatat(folders.of(place.inCur), NameOf(place.fileName).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(info.st_mode);
}

QList<Maildir::Located> Maildir::filesOf(const Folders &folders, const QString &id) const
{
    QList<Located> files;
    if (const Located fresh{false, id}; isFile(folders, fresh))
        files.append(fresh);
    DIR *entries = ListFolder(folders.cur.get());
    if (!entries)
        return files;
    const QByteArray prefix = QFile::encodeName(id) + ':';
    while (const dirent *item = ::readdir(entries)) {
        if (qstrncmp(item->d_name, prefix.constData(), prefix.size()) != 0)
            continue;
        if (const Located place{true, QFile::decodeName(item->d_name)}; isFile(folders, place))
            files.append(place);
    }
    ::closedir(entries);
    return files;
}

QByteArray Maildir::read(const QString &id)
{
    const Folders folders = openFolders();
    const Located place = locate(folders, id);
    const Fd fd(::openat(folders.of(place.inCur), NameOf(place.fileName).constData(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info{};
    if (!fd.isValid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        Fail(QStringLiteral("The message cannot be read"));
    QByteArray bytes;
    if (info.st_size > MessageLimit || !ReadAll(fd.get(), MessageLimit, bytes))
        Fail(info.st_size > MessageLimit ? QStringLiteral("The message is too large to be read")
                                         : QStringLiteral("The message cannot be read"));
    return bytes;
}

void Maildir::markRead(const QString &id)
{
    const Folders folders = openFolders();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Located place = locate(folders, id);
        const QString flags = FlagsOf(place.fileName);
        if (place.inCur && flags.contains(QLatin1Char('S')))
            return;
        const QString target = id + QStringLiteral(":2,") + FlagsJoined(flags, QStringLiteral("S"));
        if (::renameat(folders.of(place.inCur), NameOf(place.fileName).constData(), folders.cur.get(),
                       NameOf(target).constData()) == 0) {
            forget(id);
            return;
        }
        forget(id);  // moved by another copy meanwhile: look again
    }
    Fail(QStringLiteral("The message cannot be marked as read"));
}

QString Maildir::replace(const QString &id, const QByteArray &message)
{
    const Folders folders = openFolders();
    const Located place = locate(folders, id);
    struct stat stored{};
    if (::fstatat(folders.of(place.inCur), NameOf(place.fileName).constData(), &stored, AT_SYMLINK_NOFOLLOW) != 0)
        Fail(QStringLiteral("The message cannot be saved"));
    // The saved message was received when the stored one was: its name starts with that time,
    // so that it keeps its date and its place among messages of the same second, and its file
    // keeps the stored file's time (Dovecot takes a message's date from that).
    const DeliveryTime received = DeliveryTimeOf(QFile::encodeName(id), stored.st_mtim.tv_sec * 1000000000LL + stored.st_mtim.tv_nsec);
    QString flags;
    for (const Located &file : filesOf(folders, id))
        flags = FlagsJoined(flags, FlagsOf(file.fileName));
    QString newId = UniqueName(received.seconds, received.microseconds);
    const QString saved = newId + QStringLiteral(":2,") + flags;
    writeAndRename(folders, newId, true, saved, message, &stored.st_mtim, QStringLiteral("The message cannot be saved"));

    // Every file of the old message goes, also one another copy renamed meanwhile (a read flag),
    // whose flags the saved message takes.
    bool removedOne = false;
    for (int round = 0; round < 3; ++round) {
        const QList<Located> files = filesOf(folders, id);
        if (files.isEmpty())
            break;
        for (const Located &file : files) {
            if (::unlinkat(folders.of(file.inCur), NameOf(file.fileName).constData(), 0) == 0) {
                removedOne = true;
                flags = FlagsJoined(flags, FlagsOf(file.fileName));
            } else if (errno != ENOENT) {
                ::unlinkat(folders.cur.get(), NameOf(saved).constData(), 0);
                forget(id);
                Fail(QStringLiteral("The message cannot be saved: the stored one cannot be removed"));
            }
        }
    }
    forget(id);
    if (!removedOne) {
        // Another copy saved or deleted the message first: its change stands, not a second copy.
        ::unlinkat(folders.cur.get(), NameOf(saved).constData(), 0);
        Fail(QStringLiteral("The message was changed or deleted meanwhile by another copy of the program"));
    }
    if (const QString withFlags = newId + QStringLiteral(":2,") + flags; withFlags != saved)
        ::renameat(folders.cur.get(), NameOf(saved).constData(), folders.cur.get(), NameOf(withFlags).constData());
    return newId;
}

void Maildir::remove(const QString &id)
{
    const Folders folders = openFolders();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Located place = locate(folders, id);
        if (::unlinkat(folders.of(place.inCur), NameOf(place.fileName).constData(), 0) == 0) {
            forget(id);
            return;
        }
        forget(id);
    }
    Fail(QStringLiteral("The message cannot be deleted"));
}
