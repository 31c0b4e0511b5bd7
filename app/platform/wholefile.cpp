/*
 * Replaces a file by filling a temporary one in the same folder and renaming it into place.
 * Creation, rename and clean-up go through one open folder descriptor, so they stay in the same
 * folder even if its path changes meanwhile.
 */
#include "platform/wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAllBytes(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // A signal came before anything was written, so the same offset is tried again. A short
        // write only moves the offset on.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool Fail(QString *reason, const QString &what)
{
    if (reason)
        *reason = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

bool WriteWholeFile(const QString &path, const QByteArray &bytes, mode_t mode, QString *reason)
{
    const QFileInfo info(path);
    const QByteArray folderName = QFile::encodeName(info.absolutePath());
    const QByteArray name = QFile::encodeName(info.fileName());
    const int folder = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return Fail(reason, QStringLiteral("The folder %1 cannot be opened").arg(info.absolutePath()));
    // For "a.conf" this is ".a.conf." and 12 hex digits. O_EXCL makes a name clash fail instead of
    // overwriting.
    const QByteArray temporary = '.' + name + '.' + QUuid::createUuid().toString(QUuid::Id128).left(12).toLatin1();
    const int fd = ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        // The reason is composed before the folder is closed, because close may change errno.
        const bool failed = Fail(reason, QStringLiteral("%1 cannot be written").arg(path));
        ::close(folder);
        return failed;
    }
    // The mode asked for, whatever the umask took away.
    bool written = ::fchmod(fd, mode) == 0 && WriteAllBytes(fd, bytes) && ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even after a failed step.
    written = ::close(fd) == 0 && written;
    if (!written || ::renameat(folder, temporary.constData(), folder, name.constData()) != 0) {
        const bool failed = Fail(reason, QStringLiteral("%1 cannot be written").arg(path));
        ::unlinkat(folder, temporary.constData(), 0);
        ::close(folder);
        return failed;
    }
    // The rename itself lasts once the folder is on disk.
    ::fsync(folder);
    ::close(folder);
    return true;
}
