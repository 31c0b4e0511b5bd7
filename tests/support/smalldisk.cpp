/*
 * Mounts a tmpfs of limited size and fills it until a write fails for lack of space. Without root,
 * a folder or a successful mount the object stays invalid, and the destructor then unmounts
 * nothing.
 */
#include "smalldisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

SmallDisk::SmallDisk(const QString &mountPoint, int kilobytes)
    : m_own(QDir::tempPath() + QStringLiteral("/ringwell-disk-XXXXXX"))
    , m_path(mountPoint.isEmpty() ? m_own.path() : mountPoint)
{
    if (geteuid() != 0 || !QDir().mkpath(m_path))
        return;
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
    m_mounted = ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                        options.constData()) == 0;
}

SmallDisk::~SmallDisk()
{
    // Detached: a descriptor a failed check left open must not keep the mount.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}

bool SmallDisk::fill(qint64 room)
{
    const int fd = ::open(QFile::encodeName(m_path + QStringLiteral("/.filler")).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'x');
    ssize_t n = 0;
    while ((n = ::write(fd, block.constData(), block.size())) > 0) {
    }
    // Only ENOSPC counts as full; a write that fails for another reason makes fill() return false.
    const bool full = n < 0 && errno == ENOSPC;
    // The last bytes of a page that did not fit whole.
    while (full && ::write(fd, "x", 1) == 1) {
    }
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // The filler must be longer than the room asked for: one of 262144 bytes with a room of 4096
    // is cut to 258048.
    const bool left = room == 0 || (size > room && ::ftruncate(fd, size - room) == 0);
    ::close(fd);
    return full && left;
}
