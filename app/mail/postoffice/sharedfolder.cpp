/*
 * Opens, makes, reads, writes and locks files by a name relative to an open folder descriptor, so
 * that a folder already checked is not looked up again by its path. OpenRoot gives the first
 * descriptor, ModesUnder derives the shared modes from it, and both feed the functions that make
 * things below it. The folder openers and OpenPlainFile throw MailError, while CreateFile,
 * ListFolder, WriteAll, ReadAll and FolderLock report failure through their result or state.
 */
#include "mail/postoffice/sharedfolder.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mail/mapi/mailerror.h"

namespace {

[[noreturn]] void Fail(const QString &what)
{
    throw MailError(MailErrorNumber::Failure, what);
}

QString LinkRefused(const QString &shown)
{
    return QStringLiteral("%1 is a symbolic link or not a plain folder or file: the post office follows no links").arg(shown);
}

// The modes asked for, whatever the umask took away, and the root's group.
void Settle(int fd, mode_t mode, const SharedModes &modes)
{
    struct stat info{};
    // The group is changed before the mode, because a change of group can clear the set-group-ID
    // bit that fchmod then puts back.
    if (::fstat(fd, &info) == 0 && modes.group != gid_t(-1) && info.st_gid != modes.group)
        (void)::fchown(fd, uid_t(-1), modes.group);  // only a member of the group can; else the user's group stays
    (void)::fchmod(fd, mode);
}

} // namespace

Fd &Fd::operator=(Fd &&other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

int Fd::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void Fd::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

SharedModes ModesUnder(int rootFd)
{
    struct stat root{};
    // The defaults are private modes, 0700 and 0600, and a group of -1, which Settle takes as
    // "leave the group alone".
    if (::fstat(rootFd, &root) != 0)
        return {};
    SharedModes modes;
    // What the root grants its group and others, less others' write; the owner has it all.
    modes.folder = (root.st_mode & 0775) | 0700 | (root.st_mode & S_ISGID);
    // Drops the execute and set-group-ID bits: a root of 02775 gives folders 02775 and files 0664.
    modes.file = modes.folder & 0666;
    modes.group = root.st_gid;
    return modes;
}

Fd OpenRoot(const QString &path)
{
    Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isValid())
        Fail(QStringLiteral("The post office %1 cannot be opened").arg(path));
    return fd;
}

Fd OpenFolder(int parent, const char *name, const QString &shown)
{
    // O_NOFOLLOW guards only the last part of a name, so name must be one entry of parent and not
    // a longer path.
    Fd fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.isValid())
        return fd;
    if (errno == ELOOP || errno == ENOTDIR)
        Fail(LinkRefused(shown));
    Fail(QStringLiteral("%1 cannot be read").arg(shown));
}

Fd MakeFolder(int parent, const char *name, const SharedModes &modes, const QString &shown)
{
    const bool made = ::mkdirat(parent, name, modes.folder) == 0;
    if (!made && errno != EEXIST)
        Fail(QStringLiteral("%1 cannot be made").arg(shown));
    Fd fd = OpenFolder(parent, name, shown);
    // Only the call that made the folder settles it; one that was there already, or that another
    // process made first, keeps its modes.
    if (made)
        Settle(fd.get(), modes.folder, modes);
    return fd;
}

Fd CreateFile(int folder, const char *name, const SharedModes &modes)
{
    Fd fd(::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modes.file));
    if (fd.isValid())
        Settle(fd.get(), modes.file, modes);
    return fd;
}

Fd OpenPlainFile(int folder, const char *name, const QString &shown)
{
    // O_NONBLOCK lets the open of a pipe return at once, so that the fstat check below can turn it
    // down.
    Fd fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isValid()) {
        if (errno == ENOENT)
            return fd;
        if (errno == ELOOP)
            Fail(LinkRefused(shown));
        Fail(QStringLiteral("%1 cannot be read").arg(shown));
    }
    struct stat info{};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        Fail(LinkRefused(shown));
    return fd;
}

DIR *ListFolder(int folder)
{
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *entries = fd < 0 ? nullptr : ::fdopendir(fd);
    // Once fdopendir succeeds the listing owns the descriptor and closedir frees it; only on
    // failure is it still ours to close.
    if (!entries && fd >= 0)
        ::close(fd);
    return entries;
}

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
        // A write may take fewer bytes than asked, so the next one starts where this one stopped.
        done += n;
    }
    return true;
}

bool ReadAll(int fd, qint64 limit, QByteArray &bytes)
{
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        // A file of exactly limit bytes passes; one byte more fails, and bytes then holds just the
        // blocks read before.
        if (bytes.size() + n > limit)
            return false;
        bytes.append(buffer, n);
    }
}

FolderLock::FolderLock(int folder, const char *name, const SharedModes &modes, int timeoutMs)
{
    m_fd = Fd(::openat(folder, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, modes.file));
    if (!m_fd.isValid() && errno == EACCES)  // another user's, that this one may only read
        m_fd = Fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!m_fd.isValid())
        return;
    struct stat info{};
    if (::fstat(m_fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    if (info.st_uid == ::geteuid())
        Settle(m_fd.get(), modes.file, modes);
    const QDeadlineTimer deadline(timeoutMs);
    // The lock is tried at least once, even with a time-out of 0. It goes when m_fd is closed, and
    // the lock file itself stays in the folder.
    while (!(m_locked = ::flock(m_fd.get(), LOCK_EX | LOCK_NB) == 0) && !deadline.hasExpired())
        QThread::msleep(20);  // flock has no time-out of its own
}
