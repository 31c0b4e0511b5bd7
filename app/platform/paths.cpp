#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder for this user alone: the user's own, a folder and not a link to one, closed to
// everyone else. It is made 0700 when missing; one of the user's own that nobody else could
// write into is closed to 0700. One that others could have filled is refused.
bool PrivateFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != getuid())
        return false;
    if ((status.st_mode & 07777) == 0700)
        return true;
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return false;
    return ::chmod(name.constData(), 0700) == 0;
}

// In place of a shared folder that another user took first (anyone can make a name in /tmp):
// one under the user's own cache folder, named after the machine, since a home folder may be
// shared between machines and these sockets reach this machine's programs only.
QString OwnRuntimeDirectory()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Ringwell");
    QString host = QSysInfo::machineHostName().replace(QLatin1Char('/'), QLatin1Char('_'));
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    const QString path = cache + QStringLiteral("/runtime-") + host;
    return EnsureDirectory(cache) && PrivateFolder(path) ? path : QString();
}

} // namespace

QString ConfigDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Ringwell");
}

QString DataDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Ringwell");
}

QString RuntimeDirectory()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QDir(base).exists())
        base = QStringLiteral("/tmp");
    const QString shared = base + QStringLiteral("/ringwell-") + QString::number(getuid());
    return PrivateFolder(shared) ? shared : OwnRuntimeDirectory();
}

bool EnsureDirectory(const QString &path, QString *error)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    // Each missing folder from the top down; those already there are left as they are.
    qsizetype from = 1;
    for (;;) {
        const qsizetype slash = clean.indexOf(QLatin1Char('/'), from);
        const bool last = slash < 0;
        const QByteArray name = QFile::encodeName(last ? clean : clean.left(slash));
        // The folders on the way may be links; the directory itself only through a link of the
        // user's own (a data folder moved to another disk), never one another user left there.
        const auto isFolder = [&] {
            struct stat info{};
            errno = 0;
            if (!last)
                return ::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode);
            if (::lstat(name.constData(), &info) != 0)
                return false;
            if (S_ISLNK(info.st_mode) && info.st_uid == ::geteuid())
                return ::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode);
            return S_ISDIR(info.st_mode);
        };
        bool folder = isFolder();
        if (!folder && errno == ENOENT) {
            if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
                if (error)
                    *error = qt_error_string(errno);
                return false;
            }
            folder = isFolder();
        }
        if (!folder) {
            if (error)
                *error = QStringLiteral("%1 is not a folder, or is a link that another user made.").arg(QFile::decodeName(name));
            return false;
        }
        if (last)
            return true;
        from = slash + 1;
    }
}
