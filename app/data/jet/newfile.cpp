/*
 * Makes a new database file under a hidden name and moves it to its real name once finished.
 * MakeFileBeside clears old leftovers and creates the empty file; the caller fills it and then
 * calls PlaceNewFile, or DiscardNewFile to give up. Nothing is kept in memory between the calls:
 * the name, .<name>.<random>.part, is what tells a made file from others. Failures to clear
 * leftovers or to sync are passed over, while failing to create or place the file throws.
 */
#include "data/jet/newfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/jet/connection.h"
#include "data/jet/jeterror.h"
#include "platform/plainfile.h"

namespace {

const QByteArray MadeSuffix = QByteArrayLiteral(".part");
const QByteArray JournalSuffix = QByteArrayLiteral("-journal");
// A leftover is left alone this long after its last change: a making in another program may
// not have marked its new file yet.
constexpr time_t LeftoverAge = 60;

JetError CannotWrite(const QString &target)
{
    return JetError(JetErrorNumber::CannotOpen,
                    QStringLiteral("The database engine cannot open the file %1. You may not have permission to write there.").arg(QuotedPath(target)));
}

// Names of the files made for the target begin ".<name>." and end ".part".
QByteArray MadePrefix(const QString &target)
{
    return '.' + QFile::encodeName(QFileInfo(target).fileName()) + '.';
}

// lstat doesn't follow links, so a symbolic link is no regular file here and is left alone. A file
// changed 59 seconds ago stays, one changed 60 seconds ago may go.
bool OldEnough(const QByteArray &path)
{
    struct stat info{};
    return ::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) && std::time(nullptr) - info.st_mtime >= LeftoverAge;
}

// A made file that no open holds (so no making is under way in it) and that has not changed
// for a while is what a killed making left.
bool Abandoned(const QByteArray &path)
{
    if (!OldEnough(path))
        return false;
    // Any result but Taken leaves the file where it is.
    OpenMark mark;
    return mark.take(QFile::decodeName(path), true) == OpenMark::Result::Taken;
}

void RemoveLeftovers(const QString &folder, const QByteArray &prefix)
{
    const QByteArray base = QFile::encodeName(folder) + '/';
    DIR *entries = ::opendir(base.constData());
    if (!entries)
        return;
    const auto closing = qScopeGuard([entries] { ::closedir(entries); });
    while (const dirent *entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(prefix))
            continue;
        const QByteArray path = base + name;
        if (name.endsWith(MadeSuffix)) {
            if (Abandoned(path)) {
                ::unlink(path.constData());
                ::unlink((path + JournalSuffix).constData());
            }
        } else if (name.endsWith(MadeSuffix + JournalSuffix) && OldEnough(path)) {
            // A journal whose file is gone, as when a program was killed between the two unlinks
            // above. Without its suffix the path names that file: x.part-journal asks for x.part.
            struct stat made{};
            if (::lstat(path.chopped(JournalSuffix.size()).constData(), &made) != 0)
                ::unlink(path.constData());
        }
    }
}

// Renames without replacing a file that came to stand there meanwhile; where the file system
// cannot, a hard link does the same.
bool MoveIntoPlace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // These two errors mean the flag isn't supported here; any other is final. When this function
    // returns false, errno still tells why, and PlaceNewFile reads it.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // link fails with EEXIST when the name is taken, so this way replaces nothing either.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    return false;
}

void SyncFile(const QByteArray &path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

QString MakeFileBeside(const QString &target)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    // The folder is held open for both its mode and the creation, so that both concern the same
    // folder even if its path changes meanwhile.
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        throw CannotWrite(target);
    const auto closing = qScopeGuard([folderFd] { ::close(folderFd); });
    struct stat folderInfo{};
    if (::fstat(folderFd, &folderInfo) != 0)
        throw CannotWrite(target);
    const QByteArray prefix = MadePrefix(target);
    RemoveLeftovers(folder, prefix);

    const mode_t mode = NewFileMode(folderInfo.st_mode);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = prefix + QByteArray::number(QRandomGenerator::system()->generate64(), 36) + MadeSuffix;
        // O_EXCL refuses a name that exists, a link included; only then is another random name
        // tried.
        const int fd = ::openat(folderFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw CannotWrite(target);
        }
        (void)::fchmod(fd, mode);   // what the umask took away
        ::close(fd);
        return folder + QLatin1Char('/') + QFile::decodeName(name);
    }
    throw CannotWrite(target);
}

void PlaceNewFile(const QString &made, const QString &target)
{
    const QByteArray from = QFile::encodeName(made);
    const QByteArray to = QFile::encodeName(target);
    // The contents must reach the disk before the name does, or a power cut could leave the name
    // on an unfinished file.
    SyncFile(from, O_RDONLY);
    struct stat there{};
    if (::stat(to.constData(), &there) == 0) {
        // Anything but an empty regular file is kept, and the made file goes instead.
        if (!S_ISREG(there.st_mode) || there.st_size != 0) {
            DiscardNewFile(made);
            throw JetError(JetErrorNumber::DatabaseExists);
        }
        ::unlink(to.constData());
    }
    ::unlink((to + JournalSuffix).constData());
    if (!MoveIntoPlace(from, to)) {
        // Read before DiscardNewFile, whose unlinks may change errno.
        const bool taken = errno == EEXIST;
        DiscardNewFile(made);
        if (taken)
            throw JetError(JetErrorNumber::DatabaseExists);
        throw CannotWrite(target);
    }
    // The new name is an entry of the folder, so the folder is synced too for the move to last.
    SyncFile(QFile::encodeName(QFileInfo(target).absolutePath()), O_RDONLY | O_DIRECTORY);
}

void DiscardNewFile(const QString &made)
{
    const QByteArray path = QFile::encodeName(made);
    ::unlink(path.constData());
    ::unlink((path + JournalSuffix).constData());
}
