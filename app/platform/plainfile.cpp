/*
 * Reads, replaces, removes and locks files while refusing anything that is not a plain file.
 * Writing and removing first open the folder, then work on the name relative to that descriptor,
 * so the steps keep to the same folder even if its path changes meanwhile. A write fills a
 * temporary file beside the target and renames it into place, so readers find either the old
 * content or the new. Reading checks the opened descriptor itself and keeps to a size limit.
 * Failures come back as a result with a reason in words, apart from the lock, which just stays
 * unlocked.
 */
#include "platform/plainfile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

const QString NotPlain = QStringLiteral("It is a symbolic link or not a plain file, and was left as it is.");

// Owns one descriptor.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(Descriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        // The old descriptor moves into the other object, which closes it when it is destroyed.
        std::swap(m_fd, other.m_fd);
        return *this;
    }

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    // Closes it, saying whether the close (which may report a delayed write error) went well.
    bool close()
    {
        // The number is forgotten before closing, so the destructor cannot close it a second time,
        // even when the close reports an error.
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool Fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

bool FailWithErrno(QString *error)
{
    return Fail(error, qt_error_string(errno));
}

// One write may take fewer bytes than asked, so the loop goes on from where it stopped: of 10000
// bytes with 4096 taken, the next call offers the remaining 5904.
bool WriteAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            // A write of zero bytes sets no errno, and the caller builds its message from errno.
            errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

struct Place {
    Descriptor folder;
    QByteArray name;
};

// The folder (links on the way followed) and the file's name in it.
bool OpenPlace(const QString &path, Place &place, QString *error)
{
    const QFileInfo info(path);
    place.name = QFile::encodeName(info.fileName());
    if (place.name.isEmpty() || place.name == "." || place.name == "..")
        return Fail(error, QStringLiteral("The path names no file."));
    place.folder = Descriptor(::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return place.folder.isValid() || FailWithErrno(error);
}

// What stands at the file's place, without following a link: false with the reason when that
// is anything but a plain file; missing is recorded in exists.
bool PlainOrMissing(const Place &place, struct stat &info, bool &exists, QString *error)
{
    exists = ::fstatat(place.folder.get(), place.name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    // A missing file is a success here with exists false; other errors fail with their reason.
    if (!exists)
        return errno == ENOENT || FailWithErrno(error);
    return S_ISREG(info.st_mode) || Fail(error, NotPlain);
}

// The defaults suit a file for the user alone; a group of -1 means the group is left as it is.
struct Modes {
    mode_t mode = 0600;
    gid_t group = gid_t(-1);
};

Modes ModesFor(FileAccess access, const Place &place, bool exists, const struct stat &old)
{
    if (access == FileAccess::UserOnly)
        return {};
    // A replaced file keeps its group and its read and write bits, but loses execute and write for
    // others: 0755 becomes 0644 and 0666 becomes 0664.
    if (exists)
        return {mode_t(old.st_mode & 0666 & ~S_IWOTH), old.st_gid};
    struct stat folder{};
    if (::fstat(place.folder.get(), &folder) == 0)
        return {mode_t(NewFileMode(folder.st_mode)), gid_t(-1)};
    return {};
}

// A new file beside the one it will replace, under a name no one else has.
Descriptor CreateTemporary(const Place &place, QByteArray &name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = '.' + place.name + '.' + QByteArray::number(QRandomGenerator::system()->generate(), 36) + ".new";
        // O_EXCL makes the call fail if the name is taken, and only that failure leads to another
        // random name. The file starts as 0600, so nobody else can open it while its final mode is
        // still unset.
        Descriptor fd(::openat(place.folder.get(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.isValid() || errno != EEXIST)
            return fd;
    }
    return Descriptor();
}

} // namespace

unsigned NewFileMode(unsigned folderMode)
{
    // A folder of mode 0775 gives 0660, one of 0755 gives 0600.
    return (folderMode & S_IWGRP) ? 0660 : 0600;
}

bool WritePlainFile(const QString &path, const QByteArray &bytes, FileAccess access, QString *error)
{
    Place place;
    if (!OpenPlace(path, place, error))
        return false;
    struct stat old{};
    bool exists = false;
    if (!PlainOrMissing(place, old, exists, error))
        return false;
    const Modes modes = ModesFor(access, place, exists, old);

    QByteArray temporary;
    Descriptor fd = CreateTemporary(place, temporary);
    if (!fd.isValid())
        return FailWithErrno(error);
    if (modes.group != gid_t(-1))
        (void)::fchown(fd.get(), uid_t(-1), modes.group);  // only a member of the group can
    // The modes asked for exactly: the umask has no say in them.
    const auto lastError = [] { return errno ? errno : EIO; };
    int failure = 0;
    // The content must reach the disk before the rename; otherwise a crash could leave the final
    // name on an incomplete file. The first error is kept in failure because later calls may
    // change errno.
    if (::fchmod(fd.get(), modes.mode) != 0 || !WriteAll(fd.get(), bytes) || ::fsync(fd.get()) != 0)
        failure = lastError();
    // The close is done even after an earlier failure, but its own error counts only when there
    // was none before.
    if (!fd.close() && !failure)
        failure = lastError();
    if (!failure && ::renameat(place.folder.get(), temporary.constData(), place.folder.get(), place.name.constData()) != 0)
        failure = lastError();
    if (failure) {
        ::unlinkat(place.folder.get(), temporary.constData(), 0);
        return Fail(error, qt_error_string(failure));
    }
    (void)::fsync(place.folder.get());  // the rename itself lasts through a crash
    return true;
}

bool RemovePlainFile(const QString &path, QString *error)
{
    Place place;
    if (!OpenPlace(path, place, error))
        return errno == ENOENT;  // no folder, no file
    struct stat info{};
    bool exists = false;
    if (!PlainOrMissing(place, info, exists, error))
        return false;
    if (!exists)
        return true;
    // A file that someone else removed since the check counts as removed.
    if (::unlinkat(place.folder.get(), place.name.constData(), 0) == 0 || errno == ENOENT)
        return true;
    return FailWithErrno(error);
}

PlainFileRead ReadPlainFile(const QString &path, qint64 limit)
{
    PlainFileRead result;
    // Without O_NONBLOCK, opening a named pipe that has no writer would hang before its type could
    // be checked. Links are followed here, unlike in writing and removing.
    Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isValid() && errno == ENOENT)
        return result;
    // From here on every early return is a refusal; only the end of the function changes the
    // status to Read.
    result.status = PlainFileRead::Refused;
    if (!fd.isValid()) {
        FailWithErrno(&result.error);
        return result;
    }
    struct stat info{};
    if (::fstat(fd.get(), &info) != 0) {
        FailWithErrno(&result.error);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.error = QStringLiteral("It is not a plain file.");
        return result;
    }
    const QString tooLarge = QStringLiteral("It is larger than %1 bytes.").arg(limit);
    if (info.st_size > limit) {
        result.error = tooLarge;
        return result;
    }
    // The size may have changed since: read to the end, never past the limit.
    QByteArray bytes(qsizetype(qMin<qint64>(info.st_size, limit)) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        // The buffer has one byte more than expected, so growth shows. With a limit of 100, a file
        // of exactly 100 bytes leaves one byte free and the next read finds the end; a 101st byte
        // fills the buffer and is refused.
        if (done == bytes.size()) {
            if (done > limit) {
                result.error = tooLarge;
                return result;
            }
            // A file reported as empty that still yields data grows the buffer from 1 to 4096,
            // then 8192 bytes, and at most to limit + 1, the size that reveals an excess.
            bytes.resize(qMin<qsizetype>(qMax<qsizetype>(done * 2, 4096), qsizetype(limit) + 1));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            FailWithErrno(&result.error);
            return result;
        }
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    result.status = PlainFileRead::Read;
    result.bytes = std::move(bytes);
    return result;
}

PlainFileLock::PlainFileLock(const QString &path, int timeoutMs)
{
    // The file is made when missing and its content is left alone, as only the lock on it matters.
    // When it is not a plain file, no lock is tried.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    struct stat info{};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))
        return;
    // flock belongs to the open file, not to a number written into it: it goes with its holder.
    const QDeadlineTimer deadline(timeoutMs);
    // The lock is tried at least once, so a time-out of 0 means a single attempt. Only a lock held
    // elsewhere is waited for; other errors end the loop at once.
    while (!(m_locked = ::flock(m_fd, LOCK_EX | LOCK_NB) == 0) && errno == EWOULDBLOCK && !deadline.hasExpired())
        QThread::msleep(10);  // flock has no time-out of its own
}

PlainFileLock::~PlainFileLock()
{
    // Closing also gives up the lock, so no separate unlock is needed.
    if (m_fd >= 0)
        ::close(m_fd);
}
