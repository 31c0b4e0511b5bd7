/*
 * Keeps a mailbox in a Maildir, whose folders tmp, new and cur other programs may change at the
 * same time. A message is written whole into tmp and then renamed into place. A fetch loads the
 * index once, lists again the folders that may have changed, merges the listings and answers from
 * the result, so that headers of known messages with a class are not read again. Reading or
 * changing a stored message starts with locate, which tries the merged listing as a hint before it
 * searches the folders; a change ends in forget, so that the next fetch does not trust the old
 * listing.
 */
#include "mail/postoffice/maildir.h"

#include <QAtomicInteger>
#include <QDateTime>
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
#include "platform/paths.h"
#include "platform/plainfile.h"

namespace {

// Header blocks longer than this are not mail.
constexpr qsizetype HeaderLimit = 1024 * 1024;
// Nor are files longer than this.
constexpr qint64 MessageLimit = 64 * 1024 * 1024;

// For trouble with the mailbox or a file. A message that has gone is thrown by locate as
// InvalidMessage instead, and callers tell the two apart by the number.
[[noreturn]] void Fail(const QString &what)
{
    throw MailError(MailErrorNumber::Failure, what);
}

// Looks behind ":2," and nowhere else: "x:2,RS" is read, "S:2,R" is not.
bool HasReadFlag(const char *fileName)
{
    const char *info = strstr(fileName, ":2,");
    return info && strchr(info + 3, 'S');
}

// Kept in two parts because a replacement's name must carry both of them again.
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
        // A number that is too long is refused, not cut short, and twelve digits cannot overflow.
        // On success the position is left behind the last digit, where the caller goes on.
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
    // "1700000000.M000123P7" gives 1700000000 and 123. A name without leading digits, on a file
    // modified at 1700000000123456789, gives 1700000000 and 123456.
    qsizetype at = 0;
    const qint64 seconds = NumberAt(id, at, 12);
    if (seconds < 0)
        return {modified / 1000000000LL, modified % 1000000000LL / 1000};
    qint64 microseconds = 0;
    if (id.mid(at, 2) == ".M") {
        at += 2;
        // A part after ".M" that is no number, or has more than six digits, counts as 0; the
        // seconds still hold.
        microseconds = std::max<qint64>(NumberAt(id, at, 6), 0);
    }
    return {seconds, microseconds};
}

// Message classes compare without regard to case; the stored one is kept trimmed.
bool ClassMatches(const QByteArray &stored, const QByteArray &wanted)
{
    // No wanted class matches everything. The sizes are compared first because the text comparison
    // looks at no more than the wanted length, and "A.B" would otherwise match a stored "A.B.C".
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
    // "RS" and "FS" give "FRS": a flag in both sets is taken once.
    QString flags = one;
    for (const QChar c : other) {
        if (!flags.contains(c))
            flags += c;
    }
    std::sort(flags.begin(), flags.end());
    return flags;
}

// The bytes that system calls take for a name; QFile::decodeName is the way back for names that
// come from a listing.
QByteArray NameOf(const QString &fileName)
{
    return QFile::encodeName(fileName);
}

} // namespace

// The folders as opened for one operation. System calls go through these descriptors, so all steps
// of an operation stay in the same folders even if a path is renamed meanwhile.
struct Maildir::Folders {
    Fd box;
    Fd tmp;
    Fd fresh;  // new/
    Fd cur;
    SharedModes modes;

    // The listings use the same order: index 0 is new/, index 1 is cur/.
    int of(bool inCur) const { return inCur ? cur.get() : fresh.get(); }
};

Maildir::Maildir(QString path)
    : m_path(std::move(path))
{
}

// Goes from the parent folder downwards, each folder relative to the one above: for "/post/anna"
// it opens "/post", then "anna" in it, then the three subfolders. With make set the mailbox and
// its subfolders go through MakeFolder, with the modes taken from the parent; the parent itself is
// not made.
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
    // Both arrays must keep the same order, or a folder would be opened under another's name.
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
    // What a broken-off delivery leaves in tmp/ goes once it has been neither read nor written for
    // 36 hours. The wait keeps a message that another program is still writing.
    constexpr time_t StaleSeconds = 36 * 60 * 60;
    const Folders folders = openFolders();
    DIR *listing = ListFolder(folders.tmp.get());
    if (!listing)
        return;
    const time_t before = ::time(nullptr) - StaleSeconds;
    while (const dirent *entry = ::readdir(listing)) {
        struct stat status {};
        // A link is judged as a link here, so the test for a plain file leaves links and folders
        // alone, "." and ".." among them.
        if (::fstatat(folders.tmp.get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)
            && status.st_atime < before && status.st_mtime < before)
            ::unlinkat(folders.tmp.get(), entry->d_name, 0);
    }
    ::closedir(listing);
}

// Gives a name no other message should have. A negative time means now; replace passes the stored
// message's time instead. With 1700000000 and 123 the name starts "1700000000.M000123P". The
// process number, the counter and the random number keep apart names made for the same moment, and
// the host name those made on different machines.
QString Maildir::UniqueName(qint64 seconds, qint64 microseconds)
{
    static QAtomicInteger<quint32> counter;
    timeval now{};
    gettimeofday(&now, nullptr);
    QString host = QSysInfo::machineHostName();
    // A slash would end the name and a colon would begin the flags, so both are written as octal
    // escapes: "a/b" becomes "a\057b".
    host.replace(QLatin1Char('/'), QStringLiteral("\\057")).replace(QLatin1Char(':'), QStringLiteral("\\072"));
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    // The host name is put in last, so that a percent sign in it cannot be taken for a place
    // marker.
    return QStringLiteral("%1.M%2P%3Q%4R%5.%6")
        .arg(seconds >= 0 ? seconds : qint64(now.tv_sec))
        .arg(seconds >= 0 ? microseconds : qint64(now.tv_usec), 6, 10, QLatin1Char('0'))  // so names of one second sort in delivery order
        .arg(getpid())
        .arg(counter.fetchAndAddRelaxed(1) + 1)
        .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'))
        .arg(host);
}

// An identifier becomes a file name, so it must not lead into another folder. A leading dot would
// hide the message, since listings skip such names, and a colon would be taken for the start of
// the flags.
bool Maildir::IsValidId(const QString &id)
{
    return !id.isEmpty() && !id.startsWith(QLatin1Char('.')) && !id.contains(QLatin1Char('/'))
        && !id.contains(QLatin1Char(':')) && !id.contains(QChar(0)) && id.size() <= 255;
}

// Brings a new file into new/ or cur/ in one step: readers of those folders see either nothing or
// the whole message, because the rename comes after the bytes are written and synced. On failure
// the temporary file is removed and the caller's text is thrown.
void Maildir::writeAndRename(const Folders &folders, const QString &name, bool intoCur, const QString &target,
                             const QByteArray &message, const timespec *modified, const QString &failure) const
{
    const QByteArray temporary = NameOf(name);
    Fd fd = CreateFile(folders.tmp.get(), temporary.constData(), folders.modes);
    if (!fd.isValid())
        Fail(QStringLiteral("The message cannot be written into %1").arg(m_path));
    // Synced before the rename; otherwise a crash could leave the final name on a file whose
    // contents never reached the disk.
    bool written = WriteAll(fd.get(), message) && ::fsync(fd.get()) == 0;
    if (written && modified) {
        // Set after the writing, which would change the modification time again. The access time
        // is left as it is.
        const timespec times[2] = {{0, UTIME_OMIT}, *modified};
        written = ::futimens(fd.get(), times) == 0;
    }
    // Closing comes first in the condition so that it happens whatever went before, and its result
    // counts because some file systems report a failed write only then. The descriptor is released
    // so that Fd does not close it a second time.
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
    // Goes into new/ without flags, which makes it unread, and the bare name is its identifier. No
    // forget is needed: the rename changes the time of new/, which refresh looks at.
    writeAndRename(folders, name, false, name, message, nullptr,
                   QStringLiteral("The message cannot be delivered into %1").arg(m_path));
    return name;
}

namespace {

// A header block as a message file starts; false when the file is gone, a link or not a plain
// file.
struct FileHeaders {
    // Time and size stay 0 when ReadHeaders skips StatOpen, as it does for ordinary mail listed as
    // a plain file.
    qint64 modified = 0;
    qint64 size = 0;
    HeaderScan scan;
};

// Asks about the open descriptor, not the name, so the answer is for the file being read even if
// the name leads elsewhere by now.
bool StatOpen(int fd, FileHeaders &read)
{
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    read.modified = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    read.size = info.st_size;
    return true;
}

// listedAsFile: the folder's listing gave the name as a plain file. Of ordinary mail only the
// header block is read then: opened without following a link and without waiting (a pipe put
// in its place meanwhile gives nothing, and no one but root can make a device), it is not
// looked at again, which spares a call per file.
bool ReadHeaders(int folder, const char *name, bool listedAsFile, FileHeaders &read)
{
    Fd fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return false;  // gone meanwhile, or a link that might lead out of the post office
    if (!listedAsFile && !StatOpen(fd.get(), read))
        return false;

    char small[4096];
    ssize_t got = ::read(fd.get(), small, sizeof small);
    if (got < 0)
        return false;
    read.scan = ScanHeaders(small, got);
    // A first read that does not fill the buffer is taken as the whole file. Otherwise the block
    // grows fourfold, from 4096 to 16384, 65536, 262144 and at last 1048576 bytes, and is scanned
    // again from its start each time. When the limit or the end comes first, what the last scan
    // found is used.
    if (!read.scan.complete && got == static_cast<ssize_t>(sizeof small)) {
        QByteArray block(small, got);
        while (!read.scan.complete && block.size() < HeaderLimit) {
            const qsizetype before = block.size();
            block.resize(std::min<qsizetype>(before * 4, HeaderLimit));
            got = ::read(fd.get(), block.data() + before, block.size() - before);
            if (got <= 0) {
                block.resize(before);
                break;
            }
            block.resize(before + got);
            read.scan = ScanHeaders(block.constData(), block.size());
        }
    }
    // A class of blanks becomes empty here, and the message counts as ordinary mail.
    read.scan.messageClass = read.scan.messageClass.trimmed();
    // A message with a class is remembered by its time and size.
    return !listedAsFile || read.scan.messageClass.isEmpty() || StatOpen(fd.get(), read);
}

MessageHeader HeaderOf(const QByteArray &id, const FileHeaders &read)
{
    MessageHeader header;
    header.id = QString::fromUtf8(id);
    header.subject = DecodeHeaderText(read.scan.subject);
    const MimeAddress from = DecodeMailbox(read.scan.from);
    header.originatorName = from.displayName;
    header.originatorAddress = from.address;
    // Whole seconds are enough: messages of the same second are put in order by their identifiers,
    // which carry the microseconds. The read flag is left to the callers, who know the file name.
    header.received = QDateTime::fromSecsSinceEpoch(DeliveryTimeOf(id, read.modified).seconds, Qt::UTC);
    header.messageClass = QString::fromUtf8(read.scan.messageClass);
    return header;
}

// For messages with a class, whose time and size ReadHeaders has filled in. The entry is shared
// and constant, so the table of known files, the listings and the index can use one copy.
std::shared_ptr<const MaildirEntry> EntryOf(const QByteArray &id, const FileHeaders &read)
{
    auto entry = std::make_shared<MaildirEntry>();
    entry->modified = read.modified;
    entry->size = read.size;
    entry->messageClass = read.scan.messageClass;
    entry->header = HeaderOf(id, read);
    entry->received = entry->header.received.toSecsSinceEpoch();
    return entry;
}

// The part before the colon stays the same when flags change or the file moves from new/ to cur/,
// so "x" and "x:2,S" are one message.
QByteArray IdOf(const char *fileName)
{
    const char *colon = strchr(fileName, ':');
    return QByteArray(fileName, colon ? qsizetype(colon - fileName) : qsizetype(qstrlen(fileName)));
}

// Must stay the same order as the sort in merge, or messages would change places between a fetch
// of all mail and a fetch of one class.
bool Older(const MessageHeader &a, const MessageHeader &b)
{
    const qint64 left = a.received.toSecsSinceEpoch();
    const qint64 right = b.received.toSecsSinceEpoch();
    return left != right ? left < right : a.id < b.id;
}

// From a clock that does not jump when the system time is set, since it is used to measure an
// interval.
qint64 MonotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec;
}

// A changed index is written again at most this often while the program runs, and when the
// mailbox is closed.
constexpr qint64 IndexInterval = 60;

} // namespace

Maildir::~Maildir()
{
    // A fetch may have held back changes for up to IndexInterval seconds; unsaved, they would cost
    // the next start the reading of those files again.
    if (m_indexDirty)
        saveIndex();
}

void Maildir::keepIndexIn(const QString &file)
{
    m_indexPath = file;
    // The next fetch reads the file, not this call.
    m_indexLoaded = false;
}

// A folder that cannot be examined gives an empty state; refresh takes a modification time of 0 as
// a listing not to be relied on.
Maildir::FolderState Maildir::folderState(int folder)
{
    struct stat info{};
    if (::fstat(folder, &info) != 0)
        return {};
    return {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino),
            info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
}

// An empty class asks for all mail. The index has to be loaded before refresh, which would
// otherwise read the headers of every file, and merge has to follow a new listing before anything
// is answered from m_merged.
QList<MessageHeader> Maildir::fetch(const QString &messageClass)
{
    const QByteArray wanted = messageClass.trimmed().toUtf8();
    const Folders folders = openFolders();
    if (!m_indexLoaded)
        loadIndex();
    if (refresh(folders))
        merge();
    // An m_indexSaved of 0 means not yet saved in this run, so a first change is written at once
    // and later ones wait for the interval.
    if (m_indexDirty && !m_indexPath.isEmpty() && (m_indexSaved == 0 || MonotonicSeconds() - m_indexSaved >= IndexInterval))
        saveIndex();

    if (wanted.isEmpty()) {
        // Headers of ordinary mail are not kept, so they are read from the files each time all
        // mail is asked for.
        QList<MessageHeader> found = ordinaryMail(folders);
        for (const Listed &listed : m_merged) {
            found.append(listed.entry->header);
            found.last().read = listed.read;
        }
        std::sort(found.begin(), found.end(), Older);
        return found;
    }
    // In lower case, so that spellings that differ only in case share one answer. The answers stay
    // valid until merge clears them.
    const QByteArray key = wanted.toLower();
    if (const auto done = m_byClass.constFind(key); done != m_byClass.constEnd())
        return *done;
    // Needs no sorting, since m_merged is in order already. The read flag is added per listing
    // because the shared entry does not hold it.
    QList<MessageHeader> found;
    for (const Listed &listed : m_merged) {
        if (!ClassMatches(listed.entry->messageClass, wanted))
            continue;
        found.append(listed.entry->header);
        found.last().read = listed.read;
    }
    m_byClass.insert(key, found);
    return found;
}

// Lists the folders whose listing cannot be relied on and tells whether there was one, in which
// case the caller must merge.
bool Maildir::refresh(const Folders &folders)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const qint64 started = now.tv_sec * 1000000000LL + now.tv_nsec;
    // Files met while listing are stamped with this number; an older stamp then marks a file that
    // was not found.
    ++m_generation;
    int listed = 0;
    for (int i = 0; i < 2; ++i) {
        // Every delivery, flag change, save in place and delete renames or unlinks in new/ or
        // cur/, which changes that folder's time: with its time as it was, its listing is too.
        FolderListing &listing = m_listings[i];
        const FolderState state = folderState(folders.of(i == 1));
        if (listing.usable && listing.state == state)
            continue;
        listFolder(folders, i);
        ++listed;
        // A folder changed during the listing, or so shortly before it that a second change
        // could keep its time, is listed again next time.
        constexpr qint64 Racy = 2000000000LL;
        listing.state = state;
        // The state is taken before the listing and compared after it. A folder changed at second
        // 10 and listed at 11 is listed again next time, since 10 + 2 is not below 11; listed at
        // 13, it can be relied on.
        listing.usable = state.modified != 0 && folderState(folders.of(i == 1)) == state && state.modified + Racy < started;
    }
    // Forget files that have gone.
    if (listed == 2) {
        // Done when both folders were listed, because files in a skipped folder carry an old stamp
        // though they are still there.
        for (auto known = m_known.begin(); known != m_known.end();) {
            if (known->second.generation == m_generation) {
                ++known;
            } else {
                known = m_known.erase(known);
                m_indexDirty = true;
            }
        }
        for (auto ordinary = m_ordinary.begin(); ordinary != m_ordinary.end();) {
            if (ordinary->generation == m_generation) {
                ++ordinary;
            } else {
                ordinary = m_ordinary.erase(ordinary);
                m_indexDirty = true;
            }
        }
    }
    return listed > 0;
}

// Rebuilds the listing of one folder. Files known by inode and identifier are taken from the
// tables and the others are read; ordinary mail gets its stamp but does not enter the listing.
void Maildir::listFolder(const Folders &folders, int index)
{
    FolderListing &listing = m_listings[index];
    listing.messages.clear();
    const bool inCur = index == 1;
    DIR *entries = ListFolder(folders.of(inCur));
    if (!entries)
        Fail(QStringLiteral("The mailbox %1 cannot be read").arg(m_path));
    // This descriptor belongs to the listing and goes with closedir, so it is not closed
    // separately.
    const int folder = ::dirfd(entries);
    QHash<QByteArray, std::size_t> listedAt;  // by identifier, the messages with a class
    while (const dirent *item = ::readdir(entries)) {
        const char *name = item->d_name;
        // Some file systems do not tell the type of an entry; those go on, and are examined when
        // they are opened.
        if (name[0] == '.' || (item->d_type != DT_REG && item->d_type != DT_UNKNOWN))
            continue;
        const QByteArray id = IdOf(name);
        const quint64 nameHash = MailboxIndexNameHash(id);
        // Known ordinary mail is passed over without a system call. The name must fit as well as
        // the inode, because a file system gives the inode of a deleted file to a new one.
        if (const auto ordinary = m_ordinary.find(item->d_ino); ordinary != m_ordinary.end() && ordinary->name == nameHash) {
            ordinary->generation = m_generation;
            continue;
        }
        auto known = m_known.find(item->d_ino);
        bool current = known != m_known.end() && known->second.id == id;
        if (current) {
            // A save in place brings a new file; make sure this is still the one remembered.
            struct stat info{};
            if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            const MaildirEntry &entry = *known->second.entry;
            // The inode is compared too, since the name may have come to lead to another file
            // after readdir returned it.
            current = info.st_ino == item->d_ino && S_ISREG(info.st_mode)
                && info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec == entry.modified && info.st_size == entry.size;
        }
        if (!current) {
            FileHeaders read;
            if (!ReadHeaders(folder, name, item->d_type == DT_REG, read))
                continue;
            m_indexDirty = true;
            // The outdated entry goes before the class is looked at, because the inode may now
            // belong to ordinary mail.
            if (known != m_known.end())
                m_known.erase(known);
            if (read.scan.messageClass.isEmpty()) {
                m_ordinary.insert(item->d_ino, Ordinary{nameHash, m_generation});
                continue;
            }
            // An inode belongs in one of the two tables; left here as well, it would also be saved
            // twice in the index.
            m_ordinary.remove(item->d_ino);
            known = m_known.insert_or_assign(item->d_ino, Known{id, 0, EntryOf(id, read)}).first;
        }
        known->second.generation = m_generation;
        // A file in new/ counts as unread whatever its name says.
        const bool read = inCur && HasReadFlag(name);
        // Two names of one message (a flag change under way): the later one counts.
        if (const auto twice = listedAt.constFind(id); twice != listedAt.constEnd()) {
            // Overwritten in its place, so that the positions in listedAt stay right.
            listing.messages[*twice] = Listed{QByteArray(name), inCur, read, known->second.entry};
            continue;
        }
        listedAt.insert(id, listing.messages.size());
        listing.messages.push_back(Listed{QByteArray(name), inCur, read, known->second.entry});
    }
    ::closedir(entries);
}

void Maildir::merge()
{
    // Everything derived from the old listings goes together; answers kept by class would
    // otherwise outlive the messages they show.
    m_merged.clear();
    m_where.clear();
    m_byClass.clear();
    m_merged.reserve(m_listings[0].messages.size() + m_listings[1].messages.size());
    QHash<QString, std::size_t> mergedAt;
    mergedAt.reserve(static_cast<qsizetype>(m_merged.capacity()));
    // new/ comes before cur/, so of a message listed in both the one in cur/ stays, with its
    // flags.
    for (const FolderListing &listing : m_listings) {
        for (const Listed &listed : listing.messages) {
            // Renamed into cur/ while new/ was listed: listed once, as it is now.
            if (const auto early = mergedAt.constFind(listed.entry->header.id); early != mergedAt.constEnd()) {
                m_merged[*early] = listed;
                continue;
            }
            mergedAt.insert(listed.entry->header.id, m_merged.size());
            m_merged.push_back(listed);
        }
    }
    std::sort(m_merged.begin(), m_merged.end(), [](const Listed &a, const Listed &b) {
        return a.entry->received != b.entry->received ? a.entry->received < b.entry->received : a.entry->header.id < b.entry->header.id;
    });
    // Filled after the sort, which moves the messages and makes the positions in mergedAt useless.
    m_where.reserve(static_cast<qsizetype>(m_merged.size()));
    for (std::size_t i = 0; i < m_merged.size(); ++i)
        m_where.insert(m_merged[i].entry->header.id, i);
}

QList<MessageHeader> Maildir::ordinaryMail(const Folders &folders) const
{
    QList<MessageHeader> found;
    QHash<QByteArray, qsizetype> listedAt;
    // In this order a message met in both folders ends up as cur/ has it.
    for (const bool inCur : {false, true}) {
        DIR *entries = ListFolder(folders.of(inCur));
        if (!entries)
            Fail(QStringLiteral("The mailbox %1 cannot be read").arg(m_path));
        const int folder = ::dirfd(entries);
        while (const dirent *item = ::readdir(entries)) {
            const char *name = item->d_name;
            if (name[0] == '.' || (item->d_type != DT_REG && item->d_type != DT_UNKNOWN))
                continue;
            const QByteArray id = IdOf(name);
            // A message with a class is added by fetch from m_merged and would appear twice.
            if (m_where.contains(QString::fromUtf8(id)))
                continue;
            FileHeaders read;
            // Looked at whole: the received time of a name that does not start with it is the file's.
            if (!ReadHeaders(folder, name, false, read) || !read.scan.messageClass.isEmpty())
                continue;
            MessageHeader header = HeaderOf(id, read);
            header.read = inCur && HasReadFlag(name);
            if (const auto twice = listedAt.constFind(id); twice != listedAt.constEnd()) {
                found[*twice] = header;
                continue;
            }
            listedAt.insert(id, found.size());
            found.append(header);
        }
        ::closedir(entries);
    }
    return found;
}

void Maildir::loadIndex()
{
    // Set before the first return, so that a missing or unusable index is tried once and not at
    // each fetch.
    m_indexLoaded = true;
    if (m_indexPath.isEmpty())
        return;
    const PlainFileRead file = ReadPlainFile(m_indexPath, MailboxIndexLimit);
    if (file.status != PlainFileRead::Read)
        return;
    std::optional<MailboxIndex> index = DecodeMailboxIndex(file.bytes);
    struct stat box{};
    // Entries are found by inode, and inodes mean something in one file system only. An index made
    // for another path, device or folder inode, as after a mailbox was copied or made anew, is
    // therefore dropped whole.
    if (!index || index->mailbox != QFile::encodeName(QFileInfo(m_path).absoluteFilePath())
        || ::stat(QFile::encodeName(m_path).constData(), &box) != 0 || index->device != quint64(box.st_dev)
        || index->inode != quint64(box.st_ino))
        return;
    // Entries start with stamp 0, as not seen yet. Listing stamps those still there, and refresh
    // drops the others once both folders have been listed.
    for (MailboxIndex::Entry &item : index->entries) {
        if (!item.entry)
            m_ordinary.insert(item.inode, Ordinary{item.name, 0});
        else if (item.entry->header.id == QString::fromUtf8(item.id))
            m_known.try_emplace(item.inode, Known{std::move(item.id), 0, std::move(item.entry)});
    }
}

void Maildir::saveIndex()
{
    // Cleared before the attempt, so a write that fails is not repeated until something changes
    // again.
    m_indexDirty = false;
    m_indexSaved = MonotonicSeconds();
    struct stat box{};
    if (m_indexPath.isEmpty() || ::stat(QFile::encodeName(m_path).constData(), &box) != 0)
        return;
    MailboxIndex index;
    index.mailbox = QFile::encodeName(QFileInfo(m_path).absoluteFilePath());
    index.device = box.st_dev;
    index.inode = box.st_ino;
    index.entries.reserve(m_known.size() + static_cast<std::size_t>(m_ordinary.size()));
    for (const auto &[inode, known] : m_known)
        index.entries.push_back(MailboxIndex::Entry{inode, known.id, 0, known.entry});
    for (auto ordinary = m_ordinary.cbegin(); ordinary != m_ordinary.cend(); ++ordinary)
        index.entries.push_back(MailboxIndex::Entry{ordinary.key(), {}, ordinary->name, nullptr});
    // A cache: when it cannot be written, the next start reads the mailbox whole.
    if (EnsureDirectory(QFileInfo(m_indexPath).absolutePath()))
        WritePlainFile(m_indexPath, EncodeMailboxIndex(index), FileAccess::UserOnly);
}

// Makes the next fetch list the message's folder again, or both when its place is not known, and
// takes away the hint so that locate searches the folders.
void Maildir::forget(const QString &id)
{
    const auto where = m_where.constFind(id);
    for (int i = 0; i < 2; ++i) {
        if (where == m_where.constEnd() || m_merged[*where].inCur == (i == 1))
            m_listings[i].usable = false;
    }
    // Comes last because removing the entry ends the use of the iterator above.
    m_where.remove(id);
}

// Finds the file that holds a message now, or throws InvalidMessage when there is none. The
// identifier is checked before it becomes part of a file name.
Maildir::Located Maildir::locate(const Folders &folders, const QString &id)
{
    if (!IsValidId(id))
        Fail(QStringLiteral("\"%1\" is not a message identifier").arg(id));
    // A hint and no more: another program may have renamed the file since the listing, so it
    // counts only if the file is still there.
    if (const auto hint = m_where.constFind(id); hint != m_where.constEnd()) {
        Located listed{m_merged[*hint].inCur, QFile::decodeName(m_merged[*hint].fileName)};
        if (isFile(folders, listed))
            return listed;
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

// Gives every file found for a message, which can be more than one while another program moves it.
// In new/ the bare identifier is tried; cur/ has to be searched, because the flags in the name are
// not known.
QList<Maildir::Located> Maildir::filesOf(const Folders &folders, const QString &id) const
{
    QList<Located> files;
    if (const Located fresh{false, id}; isFile(folders, fresh))
        files.append(fresh);
    DIR *entries = ListFolder(folders.cur.get());
    if (!entries)
        return files;
    // The colon keeps "x1" from matching the file "x12:2,S".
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
    // Examined after opening, so the check and the reading concern the same file.
    if (!fd.isValid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        Fail(QStringLiteral("The message cannot be read"));
    QByteArray bytes;
    // The size is checked before anything is read, and the limit is passed on as well because the
    // file may grow meanwhile.
    if (info.st_size > MessageLimit || !ReadAll(fd.get(), MessageLimit, bytes))
        Fail(info.st_size > MessageLimit ? QStringLiteral("The message is too large to be read")
                                         : QStringLiteral("The message cannot be read"));
    return bytes;
}

void Maildir::markRead(const QString &id)
{
    const Folders folders = openFolders();
    // The first place may come from an old hint. After a failed rename forget removes it, and the
    // second round searches the folders.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Located place = locate(folders, id);
        const QString flags = FlagsOf(place.fileName);
        // A message still in new/ goes on even with the flag in its name, since the flag counts in
        // cur/ only.
        if (place.inCur && flags.contains(QLatin1Char('S')))
            return;
        // "x" in new/ becomes "x:2,S" in cur/, and "x:2,F" becomes "x:2,FS". The identifier does
        // not change.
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

// Stores a new version of a message and returns its new identifier; the old one leads nowhere
// afterwards. The new file is in place before an old one is removed, so a crash in between leaves
// two versions rather than none.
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
    // Collected from all files of the message, so that a flag set on just one of them is not lost.
    for (const Located &file : filesOf(folders, id))
        flags = FlagsJoined(flags, FlagsOf(file.fileName));
    QString newId = UniqueName(received.seconds, received.microseconds);
    // The ":2," is there even without flags, because filesOf finds names in cur/ by the colon.
    const QString saved = newId + QStringLiteral(":2,") + flags;
    writeAndRename(folders, newId, true, saved, message, &stored.st_mtim, QStringLiteral("The message cannot be saved"));

    // Every file of the old message goes, also one another copy renamed meanwhile (a read flag),
    // whose flags the saved message takes.
    bool removedOne = false;
    // A file renamed between the search and the unlink fails with ENOENT, which is no error here:
    // the next round finds it under its new name. The rounds end as soon as a search finds
    // nothing.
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
                // The new version has just been taken back, so that the message does not stand in
                // the mailbox twice.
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
    // Adds flags that turned up during the removal. If this rename fails the message is still
    // saved under the same identifier, without those flags.
    if (const QString withFlags = newId + QStringLiteral(":2,") + flags; withFlags != saved)
        ::renameat(folders.cur.get(), NameOf(saved).constData(), folders.cur.get(), NameOf(withFlags).constData());
    return newId;
}

void Maildir::remove(const QString &id)
{
    const Folders folders = openFolders();
    // Two rounds, as in markRead: the second does without the hint that may have misled the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Located place = locate(folders, id);
        if (::unlinkat(folders.of(place.inCur), NameOf(place.fileName).constData(), 0) == 0) {
            forget(id);
            return;
        }
        forget(id);
    }
    // Reached when the file was found in both rounds but could not be removed. A message that has
    // gone leaves through locate with InvalidMessage.
    Fail(QStringLiteral("The message cannot be deleted"));
}
