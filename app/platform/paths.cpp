#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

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
    return base + QStringLiteral("/ringwell-") + QString::number(getuid());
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
