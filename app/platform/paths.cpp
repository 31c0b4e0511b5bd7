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

bool EnsureDirectory(const QString &path)
{
    return QDir().mkpath(path);
}
